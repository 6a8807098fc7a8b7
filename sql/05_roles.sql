-- Roles and the owner. Loaded by the site's database administrator (a superuser, or a role with
-- CREATEROLE that is a member of tabel_owner), before everything else; every later file creates
-- its objects as tabel_owner ("set role tabel_owner" at its top).
--
-- tabel_owner owns the program's schemas, tables and functions. It cannot log in, is no superuser
-- and no login is a member of it: the code that runs with its rights (history, hours cells,
-- acceptance, division, summaries) is the only way a login reaches what only the server writes.
-- Group roles give each kind of program login the least it needs:
--   tabel_read    every program login: reads, stamps the version row
--   tabel_enter   masters: enter and change records, their materials and team, the catalogues
--   tabel_accept  those who also accept records and reverse accepted ones, and close months
--   tabel_reopen  the pay office's right to reopen a closed month (granted on its own)
-- Roles belong to the whole server: they are made once, the rights are given in every database.
do $$
begin
    if not exists (select from pg_catalog.pg_roles where rolname = 'tabel_owner') then
        create role tabel_owner nologin nosuperuser nocreatedb nocreaterole noinherit;
    end if;
    if not exists (select from pg_catalog.pg_roles where rolname = 'tabel_read') then
        create role tabel_read nologin;
    end if;
    if not exists (select from pg_catalog.pg_roles where rolname = 'tabel_enter') then
        create role tabel_enter nologin in role tabel_read;
    end if;
    if not exists (select from pg_catalog.pg_roles where rolname = 'tabel_accept') then
        create role tabel_accept nologin in role tabel_enter;
    end if;
    if not exists (select from pg_catalog.pg_roles where rolname = 'tabel_reopen') then
        create role tabel_reopen nologin;
    end if;
end
$$;

do $$
begin
    -- The database is the owner's: a login that owned it could set its defaults (a search_path
    -- for an administrator's sessions, read-only transactions), give itself temporary objects,
    -- make schemas or drop it.
    execute pg_catalog.format('alter database %I owner to tabel_owner', pg_catalog.current_database());
    -- The owner makes the schemas. Nobody gets temporary objects: the program uses none, and a
    -- session's temporary schema is where a login would put look-alikes of the owner's objects.
    execute pg_catalog.format('grant create on database %I to tabel_owner', pg_catalog.current_database());
    execute pg_catalog.format('revoke temporary on database %I from public', pg_catalog.current_database());
    -- The program's statements name its tables and the ERP's domain types without a schema.
    execute pg_catalog.format('alter database %I set search_path = "$user", public, accounts_dep',
                              pg_catalog.current_database());
end
$$;

-- The ERP's domain types and helpers live in public: the owner keeps it, so no login (not even the
-- database's owner) may drop or replace what the owner's code uses there.
alter schema public owner to tabel_owner;
revoke create on schema public from public;
