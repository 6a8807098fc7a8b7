-- The catalogues that set the pay of every later record — products, operation types, operations
-- and their norms (prices and bonuses) — leave a history of every insert, change and delete:
-- when, which login, the row before and after. Written only by the trigger below, with its owner's
-- rights; no program login may write or change it.
set role tabel_owner;

create table accounts_dep.catalog_history (
    id      bigserial primary key,
    at      timestamptz not null default clock_timestamp(),
    login   name not null default session_user,
    tbl     varchar(30) not null,
    action  varchar(30) not null,
    row_id  bigint not null,
    before  jsonb,
    after   jsonb
);
create index catalog_history_at on accounts_dep.catalog_history (at);
create index catalog_history_row on accounts_dep.catalog_history (tbl, row_id, id);

create trigger catalog_history_kept before update or delete on accounts_dep.catalog_history
for each row execute function accounts_dep.history_is_kept();
create trigger catalog_history_kept_truncate before truncate on accounts_dep.catalog_history
for each statement execute function accounts_dep.history_is_kept();

create function accounts_dep.catalog_changed() returns trigger
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
begin
    if tg_op = 'INSERT' then
        insert into accounts_dep.catalog_history (tbl, action, row_id, after)
        values (tg_table_name, 'добавление', new.id, to_jsonb(new));
    elsif tg_op = 'DELETE' then
        insert into accounts_dep.catalog_history (tbl, action, row_id, before)
        values (tg_table_name, 'удаление', old.id, to_jsonb(old));
    elsif old is distinct from new then
        insert into accounts_dep.catalog_history (tbl, action, row_id, before, after)
        values (tg_table_name, 'изменение', new.id, to_jsonb(old), to_jsonb(new));
    end if;
    return null;
end
$$;

do $$
declare
    v_table text;
begin
    foreach v_table in array array['izdel', 'vid_oper', 'oper', 'norm'] loop
        execute format('create trigger %I after insert or update or delete on accounts_dep.%I '
                       'for each row execute function accounts_dep.catalog_changed()', v_table || '_history', v_table);
    end loop;
end
$$;
