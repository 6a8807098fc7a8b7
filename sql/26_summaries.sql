-- Summaries the server keeps as records change: made quantities per requisition line and
-- operation, each line's progress, what was made per month and year, and what records not yet
-- written off used of their materials. The record rules (sql/27_rules.sql) call
-- follow_summaries for every write of a record, with the owner's rights.
set role tabel_owner;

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

create function accounts_dep.follow_summaries(p_op text, o accounts_dep.smena, n accounts_dep.smena) returns void
language plpgsql as $$
declare
    v_key record;
    v_old_line bigint := case when p_op <> 'INSERT' then o.id_doc_item end;
    v_new_line bigint := case when p_op <> 'DELETE' then n.id_doc_item end;
begin
    -- the line's made quantity and progress: the progress rows first in line order, then the
    -- made rows in (line, operation) order
    if p_op <> 'UPDATE' or (o.id_doc_item, o.o_id, o.kol_vo) is distinct from (n.id_doc_item, n.o_id, n.kol_vo) then
        if v_old_line is not null and v_new_line is not null and (v_old_line, o.o_id) = (v_new_line, n.o_id) then
            perform accounts_dep.lock_line_progress(v_new_line);
            perform accounts_dep.add_line_made(v_new_line, n.o_id, n.kol_vo::numeric - o.kol_vo::numeric);
            perform accounts_dep.write_line_progress(v_new_line);
        elsif v_old_line is not null or v_new_line is not null then
            perform accounts_dep.lock_line_progress(x)
               from (select distinct x from unnest(array[v_old_line, v_new_line]) x where x is not null order by 1) k;
            if v_new_line is null or v_old_line is not null and (v_old_line, o.o_id) < (v_new_line, n.o_id) then
                perform accounts_dep.add_line_made(v_old_line, o.o_id, -o.kol_vo::numeric);
                v_old_line := null; -- written
            end if;
            if v_new_line is not null then
                perform accounts_dep.add_line_made(v_new_line, n.o_id, n.kol_vo::numeric);
            end if;
            if v_old_line is not null then
                perform accounts_dep.add_line_made(v_old_line, o.o_id, -o.kol_vo::numeric);
            end if;
            perform accounts_dep.write_line_progress(x)
               from (select distinct x from unnest(array[o.id_doc_item, n.id_doc_item]) x where x is not null) k;
        end if;
    end if;
    if p_op <> 'UPDATE' or (o.data, o.i_id, o.o_id, o.color, o.kol_vo, o.brak)
                            is distinct from (n.data, n.i_id, n.o_id, n.color, n.kol_vo, n.brak) then
        perform accounts_dep.move_made_period(o, n);
    end if;
    -- a new record has no materials yet; a pending record's count when it is written off, deleted
    -- or moved to another requisition
    if p_op = 'UPDATE' and o.ok is distinct from 'ok' and n.ok = 'ok' and o.id_doc is not distinct from n.id_doc then
        -- written off (the acceptance): its materials leave the pending count
        for v_key in select u.id_gds_use as gds, sum(u.f_qty_use::numeric) as qty from accounts_dep.smena_gds_use u
                      where u.id_smena = n.id group by 1 order by 1 loop
            perform accounts_dep.add_gds_pending(v_key.gds, coalesce(n.id_doc, 0), -v_key.qty);
        end loop;
    elsif p_op = 'DELETE' and o.ok is distinct from 'ok'
       or p_op = 'UPDATE' and ((o.ok is distinct from 'ok') <> (n.ok is distinct from 'ok')
                                or o.ok is distinct from 'ok' and o.id_doc is distinct from n.id_doc) then
        for v_key in select k.gds, k.doc, sum(k.qty) as qty
                       from (select u.id_gds_use as gds, coalesce(o.id_doc, 0) as doc, -u.f_qty_use::numeric as qty
                               from accounts_dep.smena_gds_use u
                              where u.id_smena = o.id and o.ok is distinct from 'ok'
                             union all
                             select u.id_gds_use, coalesce(n.id_doc, 0), u.f_qty_use::numeric
                               from accounts_dep.smena_gds_use u
                              where p_op = 'UPDATE' and u.id_smena = n.id and n.ok is distinct from 'ok') k
                      group by 1, 2 order by 1, 2 loop
            perform accounts_dep.add_gds_pending(v_key.gds, v_key.doc, v_key.qty);
        end loop;
    end if;
end
$$;

-- A product's route changed (an operation added, removed or moved to another product): the
-- progress of its lines follows.
create function accounts_dep.oper_line_progress() returns trigger
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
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
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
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
select accounts_dep.rebuild_summaries();

