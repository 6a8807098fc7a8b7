-- A large enterprise for the benchmarks, at a scale (psql variable scale, 1 unless given): per unit
-- of scale 1,000 workers, 500 products, 2,000 operations, 200 requisitions of 10 lines and 2 million
-- production records, over two years at scale 1 and over as many years as the scale above that (ten
-- years at scale 10), ending with 2026; the materials every fourth record used, and the timesheet
-- the records give. Records older than the last three months are accepted, a tenth of the newer
-- ones not yet. Loaded into a copy of the template database (schema and demo data), whose
-- production data it replaces.
\if :{?scale}
\else
\set scale 1
\endif
\timing on
select setseed(0.5);
select 1000 * :scale as workers, 500 * :scale as products, 2000 * :scale as operations,
       200 * :scale as requisitions, 2000000 * :scale as records,
       make_date(2027 - greatest(2, :scale), 1, 1) as first_day,
       date '2027-01-01' - make_date(2027 - greatest(2, :scale), 1, 1) as days \gset
select ceil(:records::numeric / :days)::int as per_day \gset
-- a bulk load: none of the per-row rules, history, hours cells or summaries (the timesheet and the
-- summaries are filled whole at the end)
set session_replication_role = replica;
truncate accounts_dep.smena, accounts_dep.h_tabel, accounts_dep.smena_line_made, accounts_dep.smena_gds_pending, accounts_dep.smena_gds_use, accounts_dep.person_temp,
         accounts_dep.norm, accounts_dep.oper, accounts_dep.izdel restart identity;

insert into cmn_contractor.person (id, s_code, s_caption, b_employee)
select 200000000000 + n, (20000 + n)::text,
       (array['Иванов','Петров','Сидоров','Кузнецов','Смирнов','Попов','Васильев','Соколов','Михайлов','Новиков'])[1 + n % 10]
         || ' ' || (array['Иван','Пётр','Сергей','Андрей','Олег','Николай','Дмитрий','Алексей'])[1 + (n / 10) % 8]
         || ' ' || (array['Иванович','Петрович','Сергеевич','Андреевич','Олегович'])[1 + (n / 80) % 5] || ' №' || n,
       true
from generate_series(1, :workers) n;
insert into hrms_movement.movement (id, id_employee, id_staffpos, d_begin, d_end)
select 10000 + n, 200000000000 + n, 1 + n % 8, date '2010-01-01', null from generate_series(1, :workers) n;

insert into cmn_gds_and_srv.gds_and_srv (id, s_caption, s_unit)
select 30000 + n, 'Изделие ' || n, 'шт.' from generate_series(1, :products) n;
insert into accounts_dep.izdel (id, marka, nom, massa)
select 30000 + n, 'ИЗД-' || lpad(n::text, 4, '0'), 'Группа ' || (n % 25), round((0.05 + (n % 20) * 0.05)::numeric, 2)
from generate_series(1, :products) n;

-- what the products are made of: two materials of the demo each, and paint for every other one
insert into mnf_operation.operation (id, id_gds_to, id_gds_from, f_qty_from)
select 900000 + n * 2 + k, 30000 + n, 5001 + (n + k) % 5, 0.5 + k
from generate_series(1, :products) n, generate_series(0, 1) k;
insert into cmn_gds_and_srv.gds_attr (id, i_id, f_color_qty)
select 30000 + n, 30000 + n, 0.25 from generate_series(1, :products) n where n % 2 = 0;

-- four operations per product, in product order (operation 4 (n - 1) + k is product n's k-th)
insert into accounts_dep.oper (vid, naimen, i_id, cena)
select 1 + k % 12, (n % 2)::smallint, 30000 + n, 10 + k * 2
from generate_series(1, :products) n cross join lateral generate_series(1, 4) k
order by n, k;
insert into accounts_dep.norm (o_id, norma, prize, price)
select o.id, k * 50, (k - 1) * 5, 10 + (o.id % 40) + k
from accounts_dep.oper o cross join generate_series(1, 1 + o.id % 3) k;

-- requisitions of 10 lines over the period, four lines per product, each line taking about 250
-- records per operation of its product; their quantities are set once the records are in
insert into mnf_doc.doc (id, s_number, d_date)
select 410000 + d, (5000 + d)::text, :'first_day'::date + d * :days / :requisitions
from generate_series(0, :requisitions - 1) d;
insert into mnf_doc.doc_item (id, id_doc, id_gds, id_gds_color, f_qty)
select 420000000000 + l, 410000 + l / 10, 30001 + l / 4, 0, 3000 + (l % 4) * 1500
from generate_series(0, :requisitions * 10 - 1) l;

insert into accounts_dep.smena (w_id, i_id, o_id, kol_vo, brak, data, smena, cena, color, time, vvod, ok, prize,
                                id_doc, id_doc_item, f_gds_qty_use, id_gds_use, id_cons_use)
select 20001 + g % :workers, o.i_id, o.id, 1 + g % 37, (g % 23 = 0)::int, d.data,
       1 + (g / 1000) % 4, 10 + o.id % 40, case when g % 3 = 0 then 9003 else 0 end, 2 + g % 7,
       d.data::timestamp + interval '18 hours',
       case when g % 10 = 0 and d.data >= date '2026-10-01' then 'no' else 'ok' end, 0,
       410000 + ((o.i_id - 30001) * 4 + (g / 7) % 4) / 10, 420000000000 + (o.i_id - 30001) * 4 + (g / 7) % 4,
       0, o.i_id, 0
from generate_series(0, :records - 1) g
cross join lateral (select :'first_day'::date + (g / :per_day) % :days as data) d
join accounts_dep.oper o on o.id = 1 + (g * 7) % :operations;

-- every fourth record used one of its product's materials
insert into accounts_dep.smena_gds_use (id_smena, id_gds_use, f_qty_use)
select s.id, 5001 + (s.i_id - 30000 + s.id / 4 % 2) % 5, 0.5
from accounts_dep.smena s where s.id % 4 = 0;

select demo.fill_timesheet();
set session_replication_role = origin;
select accounts_dep.rebuild_summaries();
-- lines of requisitions older than the last three months are made in full, newer ones are still
-- open by 1,000 to 2,500 pieces
update mnf_doc.doc_item item
   set f_qty = coalesce((select p.qty from accounts_dep.smena_line_progress p where p.id_doc_item = item.id::bigint), 0)
               + case when doc.d_date >= date '2026-10-01' then 1000 + (item.id % 4) * 500 else 0 end
  from mnf_doc.doc doc
 where doc.id = item.id_doc and item.id >= 420000000000;
vacuum analyze;
select (select count(*) from cmn_contractor.person where b_employee) as workers,
       (select count(*) from accounts_dep.izdel) as products,
       (select count(*) from accounts_dep.oper) as operations,
       (select count(*) from accounts_dep.smena) as records,
       (select count(*) from accounts_dep.smena where ok = 'no') as pending,
       (select count(*) from accounts_dep.smena_gds_use) as materials_used,
       (select count(*) from accounts_dep.v_mnf_requisition_item where f_qty > 0) as open_lines,
       (select count(*) from accounts_dep.h_tabel) as timesheet_rows;
