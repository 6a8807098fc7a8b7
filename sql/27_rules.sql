-- The rules that make a record payable, held by the server for every client: a record's figures
-- within what a record can have, acceptance only by the acceptance function, nothing of an accepted
-- record changed, the hours cells equal to the records, and a history of every change that no
-- program login can alter.
--
-- The code here runs with its owner's rights (it writes what no login may write) and is written so
-- that no login can make it run anything else: every such function sets its own search_path
-- (pg_catalog first, the session's temporary schema last) and names every object with its schema.
-- What only the server's own functions may do (accept, divide, reverse) they announce in
-- accounts_dep.server_write, which no login may write; a setting a session can make counts for
-- nothing.
--
-- Refusals carry their own SQLSTATE so that the program can say them in its own words:
--   TB001  the record is accepted (or gone): nothing of it may change
--   TB002  the login may not accept records
--   TB003  history rows are never changed
--   TB004  a day's hours beyond what a timesheet cell holds
--   TB007  a figure no record may have (quantity, defects, hours, price, bonus, mark, date, number)
--   TB008  a price that the price rule does not give
--   TB009  a worker's hours of one day over 24
--   TB010  a write only the server's own functions make (acceptance, hours cells)
--   TB012  the record's month is closed
--   TB013  a reversal that may not be made
--   TB014  the login may not reopen a closed month
--   TB015  a write outside a READ COMMITTED transaction, whose checks would read an old snapshot
set role tabel_owner;

create function accounts_dep.is_accepted(p_ok text) returns boolean
language sql immutable as $$ select coalesce(p_ok in ('ok', 'да'), false) $$;

create function accounts_dep.may_accept() returns boolean
language sql stable as $$ select pg_catalog.pg_has_role(session_user, 'tabel_accept', 'member') $$;

-- The lookups below run for every write of a record: in PL/pgSQL their plans are kept for the
-- session, where a SQL function holding a query is planned anew at every call.

-- What the server's own function running in this transaction is doing, or null for a login's own
-- write.
create function accounts_dep.server_action() returns varchar
language plpgsql stable as $$
begin
    return (select w.action from accounts_dep.server_write w where w.xact = pg_catalog.pg_current_xact_id());
end
$$;

-- Why the server's function running in this transaction writes, where its user gave a reason.
create function accounts_dep.server_reason() returns text
language plpgsql stable as $$
begin
    return (select w.reason from accounts_dep.server_write w where w.xact = pg_catalog.pg_current_xact_id());
end
$$;

-- Names the server's write in progress; returns what was named before, for end_server_write.
create function accounts_dep.begin_server_write(p_action varchar, p_reason text default null) returns varchar
language plpgsql as $$
declare
    v_before varchar := accounts_dep.server_action();
begin
    insert into accounts_dep.server_write (xact, action, reason) values (pg_catalog.pg_current_xact_id(), p_action, p_reason)
    on conflict (xact) do update set action = excluded.action, reason = excluded.reason;
    return v_before;
end
$$;

create function accounts_dep.end_server_write(p_before varchar) returns void
language plpgsql as $$
begin
    if p_before is null then
        delete from accounts_dep.server_write where xact = pg_catalog.pg_current_xact_id();
    else
        update accounts_dep.server_write set action = p_before, reason = null where xact = pg_catalog.pg_current_xact_id();
    end if;
end
$$;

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
    after    jsonb,
    reason   text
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

-- Closed months -----------------------------------------------------------------------------------
-- Whether the pay office has closed the month of a date (sql/28_corrections.sql closes and reopens).
create function accounts_dep.month_closed(p_data date) returns boolean
language plpgsql stable as $$
begin
    return exists (select from accounts_dep.closed_month c where c.month = date_trunc('month', p_data)::date);
end
$$;

-- The checks read what other writers committed, after waiting for their locks: a transaction that
-- reads one snapshot throughout would check against a stale one, so writes are refused there.
create function accounts_dep.require_read_committed() returns void
language plpgsql as $$
begin
    if current_setting('transaction_isolation') <> 'read committed' then
        raise exception 'Записи пишутся только в транзакции READ COMMITTED (сейчас %).',
            current_setting('transaction_isolation') using errcode = 'TB015';
    end if;
end
$$;

create function accounts_dep.refuse_closed_month(p_data date) returns void
language plpgsql as $$
begin
    raise exception 'Месяц % закрыт: записи за него не добавляются, не меняются и не удаляются.',
        to_char(p_data, 'mm.yyyy') using errcode = 'TB012';
end
$$;

-- Hours cells ------------------------------------------------------------------------------------
-- Locks a worker's month (made when missing): whoever writes the worker's records or cells of the
-- month holds it, and several are taken in (worker, month) order, so two writers never wait for
-- each other in a circle. A rebuild of the month holds the cells' table against writers; this
-- waits for it first.
create function accounts_dep.lock_hours_month(p_w_id integer, p_data date) returns void
language plpgsql as $$
declare
    v_month date := date_trunc('month', p_data)::date;
begin
    lock table accounts_dep.h_tabel in row exclusive mode;
    insert into accounts_dep.hours_lock (w_id, month) values (p_w_id, v_month) on conflict do nothing;
    perform 1 from accounts_dep.hours_lock where w_id = p_w_id and month = v_month for update;
end
$$;

-- Sets a worker's hours cell of one date and shift to the hours of the records, under the lock
-- above, which the caller holds. A worker's month row is made when there is none and p_create is
-- set or the day has hours. A day's hours beyond what a cell holds are refused in words.
create function accounts_dep.write_hours_cell(p_w_id integer, p_smena integer, p_data date, p_create boolean)
returns void
language plpgsql as $$
declare
    v_hours bigint;
    v_rows bigint;
    v_col text := 'd' || extract(day from p_data)::int;
begin
    select coalesce(sum(s.time), 0) into v_hours from accounts_dep.smena s
     where s.w_id = p_w_id and s.smena = p_smena and s.data = p_data;
    if v_hours > 32767 then
        raise exception 'Часы работника % за % (смена %) — %: больше, чем вмещает день табеля.',
            p_w_id, to_char(p_data, 'dd.mm.yyyy'), p_smena, v_hours using errcode = 'TB004';
    end if;
    execute format('update accounts_dep.h_tabel set %I = $1 where w_id = $2 and smena = $3 and month = $4 and year = $5', v_col)
      using v_hours, p_w_id, p_smena, extract(month from p_data)::int, extract(year from p_data)::int;
    get diagnostics v_rows = row_count; -- EXECUTE leaves FOUND as it was
    if v_rows = 0 and (p_create or v_hours <> 0) then
        execute format('insert into accounts_dep.h_tabel (w_id, smena, month, year, %I) values ($1, $2, $3, $4, $5)', v_col)
          using p_w_id, p_smena, extract(month from p_data)::int, extract(year from p_data)::int, v_hours;
    end if;
end
$$;

-- The hours cells of a record's old and new worker, shift and date follow a write, and the new
-- worker's hours of that day over all shifts stay within a day.
create function accounts_dep.follow_hours(p_op text, o accounts_dep.smena, n accounts_dep.smena) returns void
language plpgsql as $$
declare
    v_key record;
    v_day bigint;
begin
    for v_key in select distinct k.w_id, date_trunc('month', k.data)::date as month
                   from (select o.w_id, o.data where p_op <> 'INSERT'
                         union all select n.w_id, n.data where p_op <> 'DELETE') k
                  order by 1, 2 loop
        perform accounts_dep.lock_hours_month(v_key.w_id, v_key.month);
    end loop;
    if p_op <> 'INSERT' then
        perform accounts_dep.write_hours_cell(o.w_id, o.smena, o.data, false);
    end if;
    if p_op <> 'DELETE' then
        perform accounts_dep.write_hours_cell(n.w_id, n.smena, n.data, true);
        if n.time > 0 then
            select coalesce(sum(s.time), 0) into v_day from accounts_dep.smena s where s.w_id = n.w_id and s.data = n.data;
            if v_day > 24 then
                raise exception 'У работника % за % набирается % ч по всем сменам: в сутках не больше 24 часов.',
                    n.w_id, to_char(n.data, 'dd.mm.yyyy'), v_day using errcode = 'TB009';
            end if;
        end if;
    end if;
end
$$;

-- A month's cells anew from its records, all or nothing: the rows of workers and shifts without
-- records (and a second row of one key) deleted, changed rows updated, missing ones inserted, the
-- rows that already agree left alone. Writers of the cells wait until it commits; readers go on.
create function accounts_dep.rebuild_hours_month(p_year integer, p_month integer) returns void
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
declare
    v_first date := make_date(p_year, p_month, 1);
    v_columns text;
    v_sums text;
    v_set text;
    v_fresh text;
    v_held text;
    v_kept text := 'not exists (select 1 from accounts_dep.h_tabel o where o.month = h.month and o.year = h.year '
                   'and o.smena = h.smena and o.w_id = h.w_id and o.id < h.id)';
begin
    perform accounts_dep.require_read_committed();
    lock table accounts_dep.h_tabel in share row exclusive mode;
    if accounts_dep.month_closed(v_first) then
        perform accounts_dep.refuse_closed_month(v_first);
    end if;
    select string_agg(format('d%s', d), ', ' order by d),
           string_agg(format('coalesce(sum(time) filter (where day = %s), 0) as d%s', d, d), ', ' order by d),
           string_agg(format('d%s = f.d%s', d, d), ', ' order by d),
           string_agg(format('f.d%s', d), ', ' order by d),
           string_agg(format('h.d%s', d), ', ' order by d)
      into v_columns, v_sums, v_set, v_fresh, v_held
      from generate_series(1, 31) d;
    execute format(
        'with fresh as (select smena, w_id, %2$s from (select smena, w_id, data - $1 + 1 as day, time from accounts_dep.smena '
        '                where data >= $1 and data < $2) k group by smena, w_id), '
        'gone as (delete from accounts_dep.h_tabel h where h.month = $3 and h.year = $4 and '
        '         (not exists (select 1 from fresh f where h.smena = f.smena and h.w_id = f.w_id) or not %6$s)), '
        'changed as (update accounts_dep.h_tabel h set %3$s from fresh f where h.month = $3 and h.year = $4 '
        '            and h.smena = f.smena and h.w_id = f.w_id and %6$s and (%5$s) is distinct from (%4$s)) '
        'insert into accounts_dep.h_tabel (smena, w_id, month, year, %1$s) select f.smena, f.w_id, $3, $4, %4$s '
        '  from fresh f where not exists (select 1 from accounts_dep.h_tabel h where h.month = $3 and h.year = $4 '
        '                                    and h.smena = f.smena and h.w_id = f.w_id)',
        v_columns, v_sums, v_set, v_fresh, v_held, v_kept)
    using v_first, (v_first + interval '1 month')::date, p_month, p_year;
end
$$;

-- Records ------------------------------------------------------------------------------------------
-- What is wrong with the figures of a record a login writes, or null: each within what a record can
-- have, the price what the price rule gives for the operation's lowest norm price and the record's
-- shift (on a working day or a day off), the bonus as the program writes it, dated at the latest
-- tomorrow.
create function accounts_dep.record_fault(p_op text, o accounts_dep.smena, n accounts_dep.smena) returns text
language plpgsql as $$
declare
    v_base numeric;
    v_factor numeric;
    v_price numeric;
begin
    if not (n.kol_vo >= 0 and n.kol_vo <= 1e9) then
        return format('количество %s вне пределов (от 0 до 1 000 000 000)', n.kol_vo);
    end if;
    if not (n.brak >= 0 and n.brak <= n.kol_vo) then
        return format('брак %s вне пределов (от 0 до количества %s)', n.brak, n.kol_vo);
    end if;
    if not (n.smena between 1 and 4) then
        return format('смена %s — их четыре', n.smena);
    end if;
    if not (n.time between 0 and 24) then
        return format('время %s ч вне пределов (от 0 до 24)', n.time);
    end if;
    if not (n.cena >= 0 and n.cena <= 1e9) then
        return format('расценка %s вне пределов', n.cena);
    end if;
    if not (coalesce(n.prize, 0) = 0 or p_op = 'UPDATE' and n.prize = o.prize) then
        return format('премию %s%% запись получает не от пользователя', n.prize);
    end if;
    if n.data > current_date + 1 then
        return format('дата %s позже завтрашней', to_char(n.data, 'dd.mm.yyyy'));
    end if;
    if n.storno_of is not null and (p_op = 'INSERT' or n.storno_of is distinct from o.storno_of) then
        return 'сторно пишет только функция сторно';
    end if;
    if p_op = 'INSERT' and n.ok <> 'no' then
        return format('новая запись получает отметку «no», а не «%s»', n.ok);
    end if;
    if p_op = 'UPDATE' and n.ok <> o.ok then
        return format('отметку «%s» меняет только приёмка', o.ok);
    end if;
    if p_op = 'UPDATE' and o.ok <> 'no' then
        return format('запись с отметкой «%s» пользователь не меняет', o.ok);
    end if;
    if (p_op = 'INSERT' or (n.i_id, n.o_id) is distinct from (o.i_id, o.o_id))
       and not exists (select from accounts_dep.oper op where op.id = n.o_id and n.i_id in (op.i_id, op.i_id_old)) then
        return format('операция %s не относится к изделию %s', n.o_id, n.i_id);
    end if;
    -- (the program writes 0 for no line and no requisition)
    if coalesce(n.id_doc_item, 0) <> 0 and (p_op = 'INSERT' or (n.id_doc_item, n.id_doc) is distinct from (o.id_doc_item, o.id_doc))
       and not exists (select from mnf_doc.doc_item item where item.id = n.id_doc_item
                        and (coalesce(n.id_doc, 0) = 0 or item.id_doc = n.id_doc)) then
        return format('строка заявки %s не из заявки %s', n.id_doc_item, n.id_doc);
    end if;
    if p_op = 'INSERT' or (n.cena, n.o_id, n.smena) is distinct from (o.cena, o.o_id, o.smena) then
        select round(coalesce(min(nr.price), 0)::numeric, 4) into v_base from accounts_dep.norm nr where nr.o_id = n.o_id;
        v_factor := case n.smena when 3 then 1.2 when 4 then 1.5 else 1 end;
        -- the program rounds the base and the final price to 4 places, half to even
        if not exists (select from (values (1), (2)) d(day_off)
                        where abs(n.cena::numeric - v_base * d.day_off * v_factor) <= 0.0001 * d.day_off * v_factor + 0.00005) then
            v_price := v_base * v_factor;
            return format('TB008:расценка %s не та, что даёт норма операции: %s (в выходной %s)', n.cena,
                          trim_scale(round(v_price, 4)), trim_scale(round(v_price * 2, 4)));
        end if;
    end if;
    return null;
end
$$;

-- One trigger for every write of a record, after the row is written: it refuses what no write may
-- do, keeps the hours cells and the summaries, and writes the history row — in the statement's
-- own transaction, so a refused write leaves nothing and a write that fails later takes its
-- history row with it.
create function accounts_dep.smena_rules() returns trigger
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
declare
    v_action varchar := accounts_dep.server_action();
    v_fault text;
    v_before jsonb; -- the row before and after an update, for the history
    v_after jsonb;
    v_unmarked accounts_dep.smena; -- the accepted row with its old mark
begin
    perform accounts_dep.require_read_committed();
    if tg_op = 'UPDATE' then
        v_before := to_jsonb(old);
        v_after := to_jsonb(new);
    end if;
    if tg_op = 'UPDATE' and new.id <> old.id then
        raise exception 'Номер записи % не меняется.', old.id using errcode = 'TB007';
    end if;
    if tg_op = 'INSERT' and v_action is null
       and (new.id > (select s.last_value from accounts_dep.smena_id_seq s)
            or exists (select from accounts_dep.smena_history h where h.id_smena = new.id)) then
        -- a number the sequence has not given, or one a record had before
        raise exception 'Номер новой записи даёт сервер: % не годится.', new.id using errcode = 'TB007';
    end if;

    if tg_op <> 'INSERT' and accounts_dep.is_accepted(old.ok) then
        raise exception 'Запись % уже принята: изменить или удалить её нельзя.', old.id using errcode = 'TB001';
    end if;
    if tg_op = 'DELETE' and old.ok <> 'no' and v_action is null then
        raise exception 'Запись % с отметкой «%» пользователь не удаляет.', old.id, old.ok using errcode = 'TB007';
    end if;
    if tg_op <> 'INSERT' and accounts_dep.month_closed(old.data) then
        perform accounts_dep.refuse_closed_month(old.data);
    end if;
    if tg_op <> 'DELETE' and (tg_op = 'INSERT' or new.data <> old.data) and accounts_dep.month_closed(new.data) then
        perform accounts_dep.refuse_closed_month(new.data);
    end if;
    if tg_op = 'INSERT' and new.storno_of is not null then
        -- only the reversal function writes a reversal: the exact negative of its original
        if v_action is distinct from 'сторно' or not exists (
               select from accounts_dep.smena s
                where s.id = new.storno_of and s.storno_of is null and accounts_dep.is_accepted(s.ok)
                  and (s.w_id, s.i_id, s.o_id, s.cena, s.data, s.smena, s.color, s.prize, s.id_doc, s.id_doc_item)
                      is not distinct from (new.w_id, new.i_id, new.o_id, new.cena, new.data, new.smena, new.color,
                                            new.prize, new.id_doc, new.id_doc_item)
                  and s.kol_vo = -new.kol_vo and s.brak = -new.brak and s.time = -new.time) then
            raise exception 'Запись %: сторно пишет только функция сторно, точной противоположностью принятой записи.',
                new.id using errcode = 'TB013';
        end if;
    end if;
    if tg_op <> 'DELETE' then
        if accounts_dep.is_accepted(new.ok) and v_action is null then
            if not accounts_dep.may_accept() then
                raise exception 'Пользователь % не может принимать записи.', session_user using errcode = 'TB002';
            end if;
            raise exception 'Запись % принимается только приёмкой, которая списывает её материалы.', new.id
                using errcode = 'TB010';
        end if;
        if tg_op = 'UPDATE' and v_action = 'приёмка' then
            v_unmarked := new;
            v_unmarked.ok := old.ok;
            if v_unmarked is distinct from old then
                raise exception 'Приёмка записи % меняет только её отметку.', new.id using errcode = 'TB010';
            end if;
        end if;
        if v_action is null then
            v_fault := accounts_dep.record_fault(tg_op, old, new);
            if v_fault like 'TB008:%' then
                raise exception '%: %.', case when tg_op = 'INSERT' then 'Новая запись' else 'Запись ' || new.id end,
                    substr(v_fault, 7) using errcode = 'TB008';
            elsif v_fault is not null then
                raise exception '%: %.', case when tg_op = 'INSERT' then 'Новая запись' else 'Запись ' || new.id end,
                    v_fault using errcode = 'TB007';
            end if;
        end if;
    end if;
    -- the line's rows before the worker's month: a save takes its line first, under the program's
    -- check of the line
    perform accounts_dep.follow_summaries(tg_op, old, new);
    if tg_op <> 'DELETE' and v_action is null and coalesce(new.id_doc_item, 0) <> 0
       and (tg_op = 'INSERT' or new.kol_vo > old.kol_vo or (new.id_doc_item, new.o_id) is distinct from (old.id_doc_item, old.o_id))
       and exists (select from accounts_dep.smena_line_made m join mnf_doc.doc_item item on item.id = m.id_doc_item
                    where m.id_doc_item = new.id_doc_item and m.o_id = new.o_id and m.qty > item.f_qty + 0.000001) then
        raise exception 'Количество изделий не может быть больше требуемого!' using errcode = 'TB007';
    end if;
    if tg_op <> 'UPDATE' or (old.w_id, old.smena, old.data, old.time) is distinct from (new.w_id, new.smena, new.data, new.time) then
        perform accounts_dep.follow_hours(tg_op, old, new);
    end if;
    if tg_op = 'INSERT' then
        insert into accounts_dep.smena_history (action, id_smena, after, reason)
        values (coalesce(v_action, 'добавление'), new.id, to_jsonb(new),
                case when v_action is not null then accounts_dep.server_reason() end);
    elsif tg_op = 'DELETE' then
        insert into accounts_dep.smena_history (action, id_smena, before) values ('удаление', old.id, to_jsonb(old));
    elsif old is distinct from new then
        insert into accounts_dep.smena_history (action, id_smena, before, after)
        values (coalesce(v_action, 'изменение'), new.id, v_before, v_after);
    end if;
    return null;
end
$$;
create trigger smena_rules after insert or update or delete on accounts_dep.smena
for each row execute function accounts_dep.smena_rules();

-- Materials and team -------------------------------------------------------------------------------
-- Rows of a record that is accepted (or gone) are never added, changed or removed. The record is
-- locked while its row is written, so an acceptance waits for the write or the write for it. The
-- change goes into the record's history, and a material of a record not yet written off into
-- the pending summary.
create function accounts_dep.record_part_rules() returns trigger
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
declare
    v_id bigint;
    v_ok text;
    v_doc bigint;
    v_data date;
    v_what text := case tg_table_name when 'smena_gds_use' then 'материал' else 'бригада' end;
begin
    perform accounts_dep.require_read_committed();
    if tg_op = 'UPDATE' and new.id_smena <> old.id_smena then
        raise exception 'Строку записи % не переносят в запись %: удалите её и добавьте там.', old.id_smena, new.id_smena
            using errcode = 'TB007';
    end if;
    if tg_table_name = 'smena_gds_use' and tg_op <> 'DELETE' then
        if not (new.f_qty_use >= 0 and new.f_qty_use <= 1e9) then
            raise exception 'Расход материала % вне пределов (от 0 до 1 000 000 000).', new.f_qty_use using errcode = 'TB007';
        end if;
    end if;
    if tg_op = 'UPDATE' and new.id <> old.id then
        raise exception 'Номер строки % не меняется.', old.id using errcode = 'TB007';
    end if;
    for v_id in select distinct x from unnest(array[(to_jsonb(old) ->> 'id_smena')::bigint,
                                                    (to_jsonb(new) ->> 'id_smena')::bigint]) x
                where x is not null order by x loop
        select s.ok, s.id_doc, s.data into v_ok, v_doc, v_data from accounts_dep.smena s where s.id = v_id for share;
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
        if accounts_dep.month_closed(v_data) then
            perform accounts_dep.refuse_closed_month(v_data);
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

-- The version row -----------------------------------------------------------------------------------
-- Every copy of the program stamps the build that ran last; a stamp from the future would stop
-- every copy older than it.
create function accounts_dep.ver_rules() returns trigger
language plpgsql set search_path = pg_catalog, pg_temp as $$
begin
    if accounts_dep.server_action() is not null then
        return coalesce(new, old); -- the administrator's own load
    end if;
    if tg_op = 'DELETE' or (new.d, new.t) < (old.d, old.t) then
        raise exception 'Метку сборки не снимают и не понижают: её поднимает только более новая сборка.'
            using errcode = 'TB007';
    end if;
    if new.d > to_char(current_date + 1, 'YYYYMMDD')::integer or new.d < 19000101 or new.t not between 0 and 235959 then
        raise exception 'Метка сборки %.% невозможна: сборки позже завтрашнего дня не бывает.', new.d, new.t
            using errcode = 'TB007';
    end if;
    return new;
end
$$;
create trigger ver_rules before insert or update or delete on accounts_dep.ver
for each row execute function accounts_dep.ver_rules();
