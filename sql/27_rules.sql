-- The rules that make a record payable, held by the server for every client: group roles with the
-- least rights each kind of login needs, triggers that refuse acceptance by a login outside the
-- accepting role and any change of an accepted record, its materials or its team, the hours cells
-- kept equal to the records, and a history of every change that no program login can alter.
--
-- The trigger functions run with their owner's rights (they write the history no program login may
-- write) and name every object with its schema; they set no search_path of their own, which would
-- cost every row a configuration change (the system catalog is searched first in any case, and no
-- program login may create objects in these schemas).
--
-- Refusals carry their own SQLSTATE so that the program can say them in its own words:
--   TB001  the record is accepted (or gone): nothing of it may change
--   TB002  the login may not accept records
--   TB003  history rows are never changed

-- Roles -------------------------------------------------------------------------------------------
-- tabel_read: every program login (econom only this); tabel_enter: masters; tabel_accept: those
-- who also accept (sys, the extra-rights login, the restricted logins). Roles belong to the whole
-- server, so they are made once and the grants below are given in every database.
do $$
begin
    if not exists (select from pg_roles where rolname = 'tabel_read') then
        create role tabel_read nologin;
    end if;
    if not exists (select from pg_roles where rolname = 'tabel_enter') then
        create role tabel_enter nologin in role tabel_read;
    end if;
    if not exists (select from pg_roles where rolname = 'tabel_accept') then
        create role tabel_accept nologin in role tabel_enter;
    end if;
end
$$;

do $$
declare
    v_schema text;
begin
    foreach v_schema in array array['accounts_dep', 'cmn_contractor', 'hrms_movement', 'hrms_staffpos',
                                    'cmn_gds_and_srv', 'mnf_doc', 'mnf_operation'] loop
        execute format('grant usage on schema %I to tabel_read', v_schema);
        execute format('grant select on all tables in schema %I to tabel_read', v_schema);
    end loop;
end
$$;
-- The version check stamps the build that ran last: every program login writes that one row.
grant insert, update, delete on accounts_dep.ver to tabel_read;
-- Records, their materials and team, hours cells and the catalogues; never the ERP's stock,
-- reservations or requisitions.
grant insert, update, delete on accounts_dep.smena, accounts_dep.smena_gds_use, accounts_dep.person_temp,
    accounts_dep.h_tabel, accounts_dep.izdel, accounts_dep.vid_oper, accounts_dep.oper, accounts_dep.norm
    to tabel_enter;
grant usage on all sequences in schema accounts_dep to tabel_enter;

create function accounts_dep.is_accepted(p_ok text) returns boolean
language sql immutable as $$ select coalesce(p_ok in ('ok', 'да'), false) $$;

create function accounts_dep.may_accept() returns boolean
language sql stable as $$ select pg_has_role(session_user, 'tabel_accept', 'member') $$;

-- Acceptance writes stock off, which no program login may write itself: it runs with the rights of
-- its owner and refuses, in words, a login outside the accepting role.
alter function accounts_dep.smena__accept_row_hwo(bigint) security definer set search_path = public, accounts_dep;
revoke execute on function accounts_dep.smena__accept_row_hwo(bigint) from public;
grant execute on function accounts_dep.smena__accept_row_hwo(bigint) to tabel_read;

-- History -----------------------------------------------------------------------------------------
-- One row per change of a record, of its materials or of its team: when, which login, what, and
-- the row before and after. Written only by the triggers below (with their owner's rights).
create table accounts_dep.smena_history (
    id       bigserial primary key,
    at       timestamptz not null default clock_timestamp(),
    login    name not null default session_user,
    action   varchar(30) not null,
    id_smena bigint not null,
    before   jsonb,
    after    jsonb
);
create index smena_history_smena on accounts_dep.smena_history (id_smena, id);
create index smena_history_at on accounts_dep.smena_history (at);

create function accounts_dep.history_is_kept() returns trigger
language plpgsql as $$
begin
    raise exception 'История записей не изменяется и не удаляется.' using errcode = 'TB003';
end
$$;
create trigger smena_history_kept before update or delete on accounts_dep.smena_history
for each row execute function accounts_dep.history_is_kept();
create trigger smena_history_kept_truncate before truncate on accounts_dep.smena_history
for each statement execute function accounts_dep.history_is_kept();

-- What a history row changed, in words: "field: before → after" for a change, the fields of the
-- row for an insert or a delete.
create function accounts_dep.history_text(p_before jsonb, p_after jsonb) returns text
language sql immutable as $$
    select string_agg(case
                          when p_before is null then k || ': ' || coalesce(p_after ->> k, '—')
                          when p_after is null then k || ': ' || coalesce(p_before ->> k, '—')
                          else k || ': ' || coalesce(p_before ->> k, '—') || ' → ' || coalesce(p_after ->> k, '—')
                      end, '; ' order by k)
    from (select jsonb_object_keys(coalesce(p_after, p_before)) as k) keys
    where k not in ('id', 'id_smena')
      and (p_before is null or p_after is null or p_before -> k is distinct from p_after -> k)
$$;

create view accounts_dep.v_smena_history as
select h.id, h.at, h.login, h.action, h.id_smena, accounts_dep.history_text(h.before, h.after) as changes
from accounts_dep.smena_history h;

-- Records ------------------------------------------------------------------------------------------
-- One trigger both refuses and writes the history row: a refused write leaves none, and a write
-- that fails later takes its history row with it (the same statement).
create function accounts_dep.smena_rules() returns trigger
language plpgsql security definer as $$
declare
    v_dividing boolean;
begin
    if tg_op <> 'INSERT' and accounts_dep.is_accepted(old.ok) then
        raise exception 'Запись % уже принята: изменить или удалить её нельзя.', old.id using errcode = 'TB001';
    end if;
    if tg_op <> 'DELETE' and accounts_dep.is_accepted(new.ok) and not accounts_dep.may_accept() then
        raise exception 'Пользователь % не может принимать записи.', session_user using errcode = 'TB002';
    end if;
    v_dividing := current_setting('tabel.dividing', true) = 'on';
    if tg_op = 'INSERT' then
        insert into accounts_dep.smena_history (action, id_smena, after)
        values (case when v_dividing then 'деление' else 'добавление' end, new.id, to_jsonb(new));
        return new;
    elsif tg_op = 'DELETE' then
        insert into accounts_dep.smena_history (action, id_smena, before) values ('удаление', old.id, to_jsonb(old));
        return old;
    end if;
    if old is distinct from new then
        insert into accounts_dep.smena_history (action, id_smena, before, after)
        values (case when accounts_dep.is_accepted(new.ok) then 'приёмка'
                     when v_dividing then 'деление' else 'изменение' end,
                new.id, to_jsonb(old), to_jsonb(new));
    end if;
    return new;
end
$$;
create trigger smena_rules before insert or update or delete on accounts_dep.smena
for each row execute function accounts_dep.smena_rules();

-- Hours cells: whoever writes a record, its cells (before and after) equal the hours of their
-- records. The rows are locked in the one order before any is written.
create function accounts_dep.smena_hours() returns trigger
language plpgsql security definer as $$
declare
    v_key record;
begin
    if tg_op = 'UPDATE' and (old.w_id, old.smena, old.data, old.time) = (new.w_id, new.smena, new.data, new.time) then
        return null;
    end if;
    for v_key in select distinct k.w_id, k.smena, extract(year from k.data) as y, extract(month from k.data) as m
                   from (select old.w_id, old.smena, old.data where tg_op <> 'INSERT'
                         union all select new.w_id, new.smena, new.data where tg_op <> 'DELETE') k
                  order by 1, 2, 3, 4 loop
        perform accounts_dep.lock_hours_row(v_key.w_id, v_key.smena, make_date(v_key.y::int, v_key.m::int, 1));
    end loop;
    if tg_op <> 'INSERT' then
        perform accounts_dep.write_hours_cell(old.w_id, old.smena, old.data, false);
    end if;
    if tg_op <> 'DELETE' then
        perform accounts_dep.write_hours_cell(new.w_id, new.smena, new.data, true);
    end if;
    return null;
end
$$;
create trigger smena_hours after insert or delete or update of w_id, smena, data, time on accounts_dep.smena
for each row execute function accounts_dep.smena_hours();

-- Summaries ---------------------------------------------------------------------------------------
-- The made quantity of a record's line and operation, the line's progress, what it made in its
-- month and year, and what a record not yet written off used of its materials follow every write
-- of the record in the same transaction. Every writer takes the summary rows in key order (a
-- line's progress row before its made rows), so two writers never wait for each other in a
-- circle; the rows are held until the write commits, as the records are.
create function accounts_dep.add_gds_pending(p_id_gds bigint, p_id_doc bigint, p_qty numeric) returns void
language plpgsql as $$
begin
    insert into accounts_dep.smena_gds_pending as p (id_gds, id_doc, qty) values (p_id_gds, coalesce(p_id_doc, 0), p_qty)
    on conflict (id_gds, id_doc) do update set qty = p.qty + excluded.qty;
end
$$;

create function accounts_dep.add_line_made(p_line bigint, p_o_id integer, p_qty numeric) returns void
language plpgsql as $$
begin
    insert into accounts_dep.smena_line_made as m (id_doc_item, o_id, qty) values (p_line, p_o_id, p_qty)
    on conflict (id_doc_item, o_id) do update set qty = m.qty + excluded.qty;
end
$$;

-- A line's progress row, locked (made when missing): whoever changes what the line made holds it
-- first, so the progress written is computed from what the others committed.
create function accounts_dep.lock_line_progress(p_line bigint) returns void
language plpgsql as $$
begin
    insert into accounts_dep.smena_line_progress (id_doc_item) values (p_line) on conflict do nothing;
    perform 1 from accounts_dep.smena_line_progress where id_doc_item = p_line for update;
end
$$;

-- Sets the line's progress from its made quantities, under the lock above: the operation of its
-- product furthest behind, or everything made on it when the product has no operations.
create function accounts_dep.write_line_progress(p_line bigint) returns void
language plpgsql as $$
begin
    update accounts_dep.smena_line_progress
       set qty = coalesce((select min(coalesce(m.qty, 0))
                             from mnf_doc.doc_item item
                             join accounts_dep.oper o on o.i_id = item.id_gds::bigint
                             left join accounts_dep.smena_line_made m on m.id_doc_item = p_line and m.o_id = o.id
                            where item.id = p_line),
                          (select sum(m.qty) from accounts_dep.smena_line_made m where m.id_doc_item = p_line), 0)
     where id_doc_item = p_line;
end
$$;

-- Adds to the month's or the year's made quantity of a product, operation and colour.
create function accounts_dep.add_made_period(p_kind char, p_data date, p_i_id integer, p_o_id integer, p_color bigint,
                                             p_qty numeric, p_records integer) returns void
language plpgsql as $$
begin
    insert into accounts_dep.smena_made_period as p (kind, since, i_id, o_id, color, qty, records)
    values (p_kind, (case p_kind when 'm' then date_trunc('month', p_data) else date_trunc('year', p_data) end)::date,
            p_i_id, p_o_id, coalesce(p_color, -1), p_qty, p_records)
    on conflict (kind, since, i_id, o_id, color)
    do update set qty = p.qty + excluded.qty, records = p.records + excluded.records;
end
$$;

-- The period rows of the old and the new record, the months before the years, each in key order.
create function accounts_dep.move_made_period(p_old accounts_dep.smena, p_new accounts_dep.smena) returns void
language plpgsql as $$
declare
    v_kind char;
    v_old record;
    v_new record;
begin
    foreach v_kind in array array['m', 'y'] loop
        v_old := null;
        v_new := null;
        if p_old.id is not null then
            select (case v_kind when 'm' then date_trunc('month', p_old.data) else date_trunc('year', p_old.data) end)::date as since,
                   p_old.i_id, p_old.o_id, coalesce(p_old.color, -1) as color into v_old;
        end if;
        if p_new.id is not null then
            select (case v_kind when 'm' then date_trunc('month', p_new.data) else date_trunc('year', p_new.data) end)::date as since,
                   p_new.i_id, p_new.o_id, coalesce(p_new.color, -1) as color into v_new;
        end if;
        if v_old is not null and v_new is not null and v_old = v_new then
            perform accounts_dep.add_made_period(v_kind, p_new.data, p_new.i_id, p_new.o_id, p_new.color,
                (p_new.kol_vo::numeric - p_new.brak) - (p_old.kol_vo::numeric - p_old.brak), 0);
        elsif v_new is null or v_old is not null and v_old < v_new then
            perform accounts_dep.add_made_period(v_kind, p_old.data, p_old.i_id, p_old.o_id, p_old.color,
                -(p_old.kol_vo::numeric - p_old.brak), -1);
            if v_new is not null then
                perform accounts_dep.add_made_period(v_kind, p_new.data, p_new.i_id, p_new.o_id, p_new.color,
                    p_new.kol_vo::numeric - p_new.brak, 1);
            end if;
        else
            perform accounts_dep.add_made_period(v_kind, p_new.data, p_new.i_id, p_new.o_id, p_new.color,
                p_new.kol_vo::numeric - p_new.brak, 1);
            if v_old is not null then
                perform accounts_dep.add_made_period(v_kind, p_old.data, p_old.i_id, p_old.o_id, p_old.color,
                    -(p_old.kol_vo::numeric - p_old.brak), -1);
            end if;
        end if;
    end loop;
end
$$;

create function accounts_dep.smena_summaries() returns trigger
language plpgsql security definer as $$
declare
    v_key record;
    v_old_line bigint := case when tg_op <> 'INSERT' then old.id_doc_item end;
    v_new_line bigint := case when tg_op <> 'DELETE' then new.id_doc_item end;
begin
    -- the line's made quantity and progress: the progress rows first in line order, then the
    -- made rows in (line, operation) order
    if tg_op <> 'UPDATE' or (old.id_doc_item, old.o_id, old.kol_vo) is distinct from (new.id_doc_item, new.o_id, new.kol_vo) then
        if v_old_line is not null and v_new_line is not null and (v_old_line, old.o_id) = (v_new_line, new.o_id) then
            perform accounts_dep.lock_line_progress(v_new_line);
            perform accounts_dep.add_line_made(v_new_line, new.o_id, new.kol_vo::numeric - old.kol_vo::numeric);
            perform accounts_dep.write_line_progress(v_new_line);
        elsif v_old_line is not null or v_new_line is not null then
            perform accounts_dep.lock_line_progress(x)
               from (select distinct x from unnest(array[v_old_line, v_new_line]) x where x is not null order by 1) k;
            if v_new_line is null or v_old_line is not null and (v_old_line, old.o_id) < (v_new_line, new.o_id) then
                perform accounts_dep.add_line_made(v_old_line, old.o_id, -old.kol_vo::numeric);
                v_old_line := null; -- written
            end if;
            if v_new_line is not null then
                perform accounts_dep.add_line_made(v_new_line, new.o_id, new.kol_vo::numeric);
            end if;
            if v_old_line is not null then
                perform accounts_dep.add_line_made(v_old_line, old.o_id, -old.kol_vo::numeric);
            end if;
            perform accounts_dep.write_line_progress(x)
               from (select distinct x from unnest(array[old.id_doc_item, new.id_doc_item]) x where x is not null) k;
        end if;
    end if;
    if tg_op <> 'UPDATE' or (old.data, old.i_id, old.o_id, old.color, old.kol_vo, old.brak)
                            is distinct from (new.data, new.i_id, new.o_id, new.color, new.kol_vo, new.brak) then
        perform accounts_dep.move_made_period(case when tg_op <> 'INSERT' then old end, case when tg_op <> 'DELETE' then new end);
    end if;
    -- a new record has no materials yet; a pending record's count when it is written off, deleted
    -- or moved to another requisition
    if tg_op = 'DELETE' and old.ok is distinct from 'ok'
       or tg_op = 'UPDATE' and ((old.ok is distinct from 'ok') <> (new.ok is distinct from 'ok')
                                or old.ok is distinct from 'ok' and old.id_doc is distinct from new.id_doc) then
        for v_key in select k.gds, k.doc, sum(k.qty) as qty
                       from (select u.id_gds_use as gds, coalesce(old.id_doc, 0) as doc, -u.f_qty_use::numeric as qty
                               from accounts_dep.smena_gds_use u
                              where u.id_smena = old.id and old.ok is distinct from 'ok'
                             union all
                             select u.id_gds_use, coalesce(new.id_doc, 0), u.f_qty_use::numeric
                               from accounts_dep.smena_gds_use u
                              where tg_op = 'UPDATE' and u.id_smena = new.id and new.ok is distinct from 'ok') k
                      group by 1, 2 order by 1, 2 loop
            perform accounts_dep.add_gds_pending(v_key.gds, v_key.doc, v_key.qty);
        end loop;
    end if;
    return null;
end
$$;
create trigger smena_summaries after insert or delete or update of id_doc_item, o_id, kol_vo, ok, id_doc, data, i_id,
color, brak on accounts_dep.smena for each row execute function accounts_dep.smena_summaries();

-- A product's route changed (an operation added, removed or moved to another product): the
-- progress of its lines follows.
create function accounts_dep.oper_line_progress() returns trigger
language plpgsql security definer as $$
declare
    v_line bigint;
begin
    for v_line in select item.id::bigint from mnf_doc.doc_item item
                   where item.id_gds in (select old.i_id where tg_op <> 'INSERT' union select new.i_id where tg_op <> 'DELETE')
                   order by 1 loop
        perform accounts_dep.lock_line_progress(v_line);
        perform accounts_dep.write_line_progress(v_line);
    end loop;
    return null;
end
$$;
create trigger oper_line_progress after insert or delete or update of i_id on accounts_dep.oper
for each row execute function accounts_dep.oper_line_progress();

-- The summaries anew from the records, the records held against writers meanwhile: for a
-- database whose records were written before the server kept them, or loaded in bulk.
create function accounts_dep.rebuild_summaries() returns void
language plpgsql security definer as $$
begin
    lock table accounts_dep.smena, accounts_dep.smena_gds_use, accounts_dep.oper in share mode;
    delete from accounts_dep.smena_line_made;
    insert into accounts_dep.smena_line_made (id_doc_item, o_id, qty)
    select s.id_doc_item, s.o_id, sum(s.kol_vo::numeric)
      from accounts_dep.smena s where s.id_doc_item is not null group by 1, 2;
    delete from accounts_dep.smena_line_progress;
    insert into accounts_dep.smena_line_progress (id_doc_item) select distinct id_doc_item from accounts_dep.smena_line_made;
    perform accounts_dep.write_line_progress(id_doc_item) from accounts_dep.smena_line_progress;
    delete from accounts_dep.smena_made_period;
    insert into accounts_dep.smena_made_period (kind, since, i_id, o_id, color, qty, records)
    select p.kind, (case p.kind when 'm' then date_trunc('month', s.data) else date_trunc('year', s.data) end)::date,
           s.i_id, s.o_id, coalesce(s.color, -1), sum(s.kol_vo::numeric - s.brak), count(*)
      from accounts_dep.smena s cross join (values ('m'), ('y')) p(kind)
     group by 1, 2, 3, 4, 5;
    delete from accounts_dep.smena_gds_pending;
    insert into accounts_dep.smena_gds_pending (id_gds, id_doc, qty)
    select u.id_gds_use, coalesce(s.id_doc, 0), sum(u.f_qty_use::numeric)
      from accounts_dep.smena_gds_use u join accounts_dep.smena s on s.id = u.id_smena
     where s.ok is distinct from 'ok' group by 1, 2;
end
$$;
revoke execute on function accounts_dep.rebuild_summaries() from public;
select accounts_dep.rebuild_summaries();

-- Materials and team -------------------------------------------------------------------------------
-- Rows of a record that is accepted (or gone) are never added, changed or removed. The record is
-- locked while its row is written, so an acceptance waits for the write or the write for it. The
-- change goes into the record's history, and a material of a record not yet written off into
-- the pending summary.
create function accounts_dep.record_part_rules() returns trigger
language plpgsql security definer as $$
declare
    v_id bigint;
    v_ok text;
    v_doc bigint;
    v_what text := case tg_table_name when 'smena_gds_use' then 'материал' else 'бригада' end;
begin
    for v_id in select distinct x from unnest(array[(to_jsonb(old) ->> 'id_smena')::bigint,
                                                    (to_jsonb(new) ->> 'id_smena')::bigint]) x
                where x is not null order by x loop
        select s.ok, s.id_doc into v_ok, v_doc from accounts_dep.smena s where s.id = v_id for share;
        if not found then
            -- a record's leftover rows may go once the record is gone; nothing is added to it
            if tg_op = 'DELETE' then
                continue;
            end if;
            raise exception 'Запись % удалена: изменить её нельзя.', v_id using errcode = 'TB001';
        end if;
        if accounts_dep.is_accepted(v_ok) then
            raise exception 'Запись % уже принята: изменить её нельзя.', v_id using errcode = 'TB001';
        end if;
        if tg_table_name = 'smena_gds_use' and v_ok is distinct from 'ok' then
            if tg_op <> 'INSERT' and old.id_smena = v_id then
                perform accounts_dep.add_gds_pending(old.id_gds_use, v_doc, -old.f_qty_use::numeric);
            end if;
            if tg_op <> 'DELETE' and new.id_smena = v_id then
                perform accounts_dep.add_gds_pending(new.id_gds_use, v_doc, new.f_qty_use::numeric);
            end if;
        end if;
    end loop;
    if tg_op = 'INSERT' then
        insert into accounts_dep.smena_history (action, id_smena, after)
        values (v_what || ': добавление', new.id_smena, to_jsonb(new));
    elsif tg_op = 'DELETE' then
        insert into accounts_dep.smena_history (action, id_smena, before)
        values (v_what || ': удаление', old.id_smena, to_jsonb(old));
    elsif old is distinct from new then
        insert into accounts_dep.smena_history (action, id_smena, before, after)
        values (v_what || ': изменение', new.id_smena, to_jsonb(old), to_jsonb(new));
    end if;
    return coalesce(new, old);
end
$$;
create trigger smena_gds_use_rules before insert or update or delete on accounts_dep.smena_gds_use
for each row execute function accounts_dep.record_part_rules();
create trigger person_temp_rules before insert or update or delete on accounts_dep.person_temp
for each row execute function accounts_dep.record_part_rules();

revoke all on accounts_dep.smena_history from public;
grant select on accounts_dep.smena_history, accounts_dep.v_smena_history to tabel_read;
