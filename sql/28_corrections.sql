-- Corrections after acceptance: a reversal (сторно) cancels an accepted record with a reason, and
-- the pay office closes a month after payroll. Both run with their owner's rights: the reversal
-- puts the written-off materials back on stock, which no login writes; the closed months are a
-- table no login writes. The record rules (sql/27_rules.sql) refuse every write into a closed
-- month, the server's own included.
set role tabel_owner;

create trigger closed_month_history_kept before update or delete on accounts_dep.closed_month_history
for each row execute function accounts_dep.history_is_kept();
create trigger closed_month_history_kept_truncate before truncate on accounts_dep.closed_month_history
for each statement execute function accounts_dep.history_is_kept();

create function accounts_dep.required_reason(p_reason text) returns text
language plpgsql as $$
begin
    if coalesce(btrim(p_reason), '') = '' then
        raise exception 'Укажите причину.' using errcode = 'TB013';
    end if;
    return btrim(p_reason);
end
$$;

-- Reverses an accepted record: writes its exact negative (quantity, defects and hours negated;
-- worker, product, operation, colour, shift, date, price, bonus, requisition and line the same),
-- accepted at once and linked to it, and puts what its acceptance wrote off back on the
-- consignments and reservations it came from. The hours cells, the line's made quantity and the
-- period summaries follow the new record as they follow any, so every figure nets to zero for the
-- pair. A record is reversed at most once, a reversal never, an open record never. Returns the
-- reversal's number.
create function accounts_dep.reverse_record(p_id bigint, p_reason text) returns bigint
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
declare
    v_rec accounts_dep.smena%rowtype;
    v_reason text;
    v_new bigint;
    v_back record;
    v_before varchar;
begin
    if not accounts_dep.may_accept() then
        raise exception 'Пользователь % не может сторнировать записи.', session_user using errcode = 'TB002';
    end if;
    v_reason := accounts_dep.required_reason(p_reason);
    perform accounts_dep.require_read_committed();
    select * into v_rec from accounts_dep.smena where id = p_id for update;
    if not found then
        raise exception 'Запись % не найдена: её удалили.', p_id using errcode = 'TB001';
    end if;
    if v_rec.storno_of is not null then
        raise exception 'Запись % — сторно записи %: сторно не сторнируют.', p_id, v_rec.storno_of using errcode = 'TB013';
    end if;
    if not accounts_dep.is_accepted(v_rec.ok) then
        raise exception 'Запись % не принята: сторнируют только принятую запись.', p_id using errcode = 'TB013';
    end if;
    select s.id into v_new from accounts_dep.smena s where s.storno_of = p_id;
    if found then
        raise exception 'Запись % уже сторнирована (сторно — запись %).', p_id, v_new using errcode = 'TB013';
    end if;
    if accounts_dep.month_closed(v_rec.data) then
        perform accounts_dep.refuse_closed_month(v_rec.data);
    end if;
    -- the stock and reservations the acceptance took, locked in the acceptance's order
    perform 1 from cmn_gds_and_srv.consignment c
     where c.id in (select w.id_cons from accounts_dep.smena_write_off w where w.id_smena = p_id)
     order by c.id_gds, c.id for update;
    perform 1 from mnf_doc.reserve r
     where r.id in (select w.id_reserve from accounts_dep.smena_write_off w where w.id_smena = p_id)
     order by r.id_gds, r.id for update;
    v_before := accounts_dep.begin_server_write('сторно', v_reason);
    insert into accounts_dep.smena (w_id, i_id, o_id, cena, kol_vo, brak, data, smena, color, time, vvod, ok, prize,
                                    id_doc, id_doc_item, f_gds_qty_use, id_gds_use, id_cons_use, storno_of)
    values (v_rec.w_id, v_rec.i_id, v_rec.o_id, v_rec.cena, -v_rec.kol_vo, -v_rec.brak, v_rec.data, v_rec.smena,
            v_rec.color, -v_rec.time, now()::timestamp(0), 'ok', v_rec.prize, v_rec.id_doc, v_rec.id_doc_item,
            v_rec.f_gds_qty_use, v_rec.id_gds_use, v_rec.id_cons_use, p_id)
    returning id into v_new;
    for v_back in select w.id_gds, w.id_cons, w.id_reserve, sum(w.qty) as qty
                    from accounts_dep.smena_write_off w where w.id_smena = p_id
                   group by 1, 2, 3 order by 1, 2, 3 loop
        if v_back.id_cons is not null then
            update cmn_gds_and_srv.consignment set f_qty = f_qty + v_back.qty where id = v_back.id_cons;
        else
            update mnf_doc.reserve set f_qty = f_qty + v_back.qty where id = v_back.id_reserve;
        end if;
        insert into accounts_dep.smena_write_off (id_smena, id_gds, id_cons, id_reserve, qty)
        values (v_new, v_back.id_gds, v_back.id_cons, v_back.id_reserve, -v_back.qty);
    end loop;
    insert into accounts_dep.smena_history (action, id_smena, after, reason)
    values ('сторнирована', p_id, jsonb_build_object('storno', v_new), v_reason);
    perform accounts_dep.end_server_write(v_before);
    return v_new;
end
$$;

-- Closes a month after payroll. Writers of records, their parts and the cells are held while it
-- closes, so a write either committed before it or sees the month closed.
create function accounts_dep.close_month(p_year integer, p_month integer, p_reason text default null) returns void
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
declare
    v_month date := make_date(p_year, p_month, 1);
begin
    if not accounts_dep.may_accept() then
        raise exception 'Пользователь % не может закрывать месяцы.', session_user using errcode = 'TB002';
    end if;
    if v_month >= date_trunc('month', current_date) then
        raise exception 'Месяц % ещё не кончился: закрывают только прошедший месяц.', to_char(v_month, 'mm.yyyy')
            using errcode = 'TB012';
    end if;
    perform accounts_dep.require_read_committed();
    lock table accounts_dep.smena, accounts_dep.smena_gds_use, accounts_dep.person_temp, accounts_dep.h_tabel
        in share mode;
    if accounts_dep.month_closed(v_month) then
        raise exception 'Месяц % уже закрыт.', to_char(v_month, 'mm.yyyy') using errcode = 'TB012';
    end if;
    insert into accounts_dep.closed_month (month, reason) values (v_month, nullif(btrim(p_reason), ''));
    insert into accounts_dep.closed_month_history (action, month, reason)
    values ('закрытие', v_month, nullif(btrim(p_reason), ''));
end
$$;

-- Reopens a closed month: a right of its own, and a reason.
create function accounts_dep.reopen_month(p_year integer, p_month integer, p_reason text) returns void
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
declare
    v_month date := make_date(p_year, p_month, 1);
    v_reason text;
begin
    if not pg_has_role(session_user, 'tabel_reopen', 'member') then
        raise exception 'Пользователь % не может открывать закрытые месяцы.', session_user using errcode = 'TB014';
    end if;
    v_reason := accounts_dep.required_reason(p_reason);
    delete from accounts_dep.closed_month where month = v_month;
    if not found then
        raise exception 'Месяц % не закрыт.', to_char(v_month, 'mm.yyyy') using errcode = 'TB012';
    end if;
    insert into accounts_dep.closed_month_history (action, month, reason) values ('открытие', v_month, v_reason);
end
$$;
