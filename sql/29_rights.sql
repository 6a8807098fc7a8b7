-- What each kind of program login may do (the group roles of sql/05_roles.sql). Reading is open
-- to every login; writing only what the login's kind enters itself; everything else — stock,
-- reservations, requisitions, hours cells, acceptance, history, summaries — only through the
-- owner's functions, each granted to the kind that may call it.
set role tabel_owner;

do $$
declare
    v_schema text;
begin
    foreach v_schema in array array['accounts_dep', 'cmn_contractor', 'hrms_movement', 'hrms_staffpos',
                                    'cmn_gds_and_srv', 'mnf_doc', 'mnf_operation'] loop
        execute format('grant usage on schema %I to tabel_read', v_schema);
        execute format('grant select on all tables in schema %I to tabel_read', v_schema);
        execute format('revoke execute on all functions in schema %I from public', v_schema);
    end loop;
end
$$;
revoke execute on all functions in schema public from public;

-- The version check stamps the build that ran last: every program login writes that one row.
grant insert, update, delete on accounts_dep.ver to tabel_read;
-- Records, their materials and team, and the catalogues; never the hours cells, which only the
-- server's code writes.
grant insert, update, delete on accounts_dep.smena, accounts_dep.smena_gds_use, accounts_dep.person_temp,
    accounts_dep.izdel, accounts_dep.vid_oper, accounts_dep.oper, accounts_dep.norm to tabel_enter;
grant usage on sequence accounts_dep.smena_id_seq, accounts_dep.smena_gds_use_id_seq, accounts_dep.person_temp_id_seq,
    accounts_dep.izdel_id_seq, accounts_dep.vid_oper_id_seq, accounts_dep.oper_id_seq, accounts_dep.norm_id_seq
    to tabel_enter;

-- What the program's statements and views call, and the owner's functions each kind may call.
grant execute on function public.fmt_qty(numeric), public.iif(boolean, text, text),
    accounts_dep.is_accepted(text), accounts_dep.history_text(jsonb, jsonb), accounts_dep.round_half_even(numeric, integer),
    accounts_dep.line_open_qty(bigint, bigint, bigint), accounts_dep.get_doc_item_by_gds(bigint, bigint),
    accounts_dep.get_doc_item_caption_by_smena(bigint), accounts_dep.get_gds_from_by_smena(bigint),
    accounts_dep.material_balance(bigint, bigint), accounts_dep.get_reminder_qty_by_smena(bigint, bigint, text),
    accounts_dep.show_consignment(bigint),
    accounts_dep.month_closed(date), accounts_dep.server_action(),
    -- each refuses, in words, a login without the right it needs
    accounts_dep.smena__accept_row_hwo(bigint), accounts_dep.reverse_record(bigint, text),
    accounts_dep.close_month(integer, integer, text), accounts_dep.reopen_month(integer, integer, text)
    to tabel_read;
grant execute on function accounts_dep.divide_between_person(bigint), accounts_dep.lock_line(bigint),
    accounts_dep.rebuild_hours_month(integer, integer)
    to tabel_enter;
