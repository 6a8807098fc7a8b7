/*
 * Recounts the server's derived data from the records it is derived from, and reduces a write to a
 * short result text, so that a test can check either with one string comparison. Each mismatch
 * check is a single query run through scalar. That query ends in string_agg, which gives one row
 * with null when nothing differs. outcome runs any callable and catches only db::DbError, so any
 * other exception still reaches the test.
 */
#include "support/server_checks.h"

#include "db/db_error.h"
#include "support/test_db.h"

using namespace Qt::StringLiterals;

namespace tabel::test {

// The SQLSTATE is preferred so that tests compare stable codes and not message wording; the text
// is used only when the error carries no state.
QString outcome(const std::function<void()>& write)
{
    try {
        write();
        return u"ok"_s;
    } catch (const db::DbError& e) {
        // An empty sqlState decides the choice, so a DbError with neither state nor text gives an
        // empty string, not "ok".
        return e.sqlState().isEmpty() ? e.text() : e.sqlState();
    }
}

// Each of the four branches full-joins a stored summary with the same totals recomputed from the
// records. A summary with no records behind it and records with no summary both surface, and
// coalesce treats the missing side as 0, so a zero summary with no records is not a difference.
QString summaryMismatches(db::Connection& connection)
{
    // The pending branch counts only records whose ok is not 'ok', and files a record without a
    // requisition under id_doc 0. The period branch counts each record twice, for its month and
    // its year, with a null colour taken as -1 and brak subtracted. A line's progress is the
    // smallest quantity made over its goods' operations, where an operation with no records counts
    // as 0; for example, 5 and 3 give 3. Goods with no operations fall back to the line's total.
    return scalar(connection, uR"(
select string_agg(k.what, '; ')
from (select format('line %s operation %s: summary %s, records %s', id_doc_item, o_id, m.qty, r.qty) as what
        from accounts_dep.smena_line_made m
        full join (select id_doc_item, o_id, sum(kol_vo::numeric) as qty from accounts_dep.smena
                    where id_doc_item is not null group by 1, 2) r using (id_doc_item, o_id)
       where coalesce(m.qty, 0) <> coalesce(r.qty, 0)
      union all
      select format('goods %s requisition %s: summary %s, materials %s', id_gds, id_doc, p.qty, u.qty)
        from accounts_dep.smena_gds_pending p
        full join (select u.id_gds_use as id_gds, coalesce(s.id_doc, 0) as id_doc, sum(u.f_qty_use::numeric) as qty
                     from accounts_dep.smena_gds_use u join accounts_dep.smena s on s.id = u.id_smena
                    where s.ok is distinct from 'ok' group by 1, 2) u using (id_gds, id_doc)
       where coalesce(p.qty, 0) <> coalesce(u.qty, 0)
      union all
      select format('%s %s product %s operation %s colour %s: summary %s in %s, records %s in %s', kind, since, i_id,
                    o_id, color, p.qty, p.records, r.qty, r.n)
        from accounts_dep.smena_made_period p
        full join (select k.kind, (case k.kind when 'm' then date_trunc('month', data) else date_trunc('year', data) end)::date
                            as since, i_id, o_id, coalesce(color, -1) as color, sum(kol_vo::numeric - brak) as qty, count(*) as n
                     from accounts_dep.smena cross join (values ('m'), ('y')) k(kind) group by 1, 2, 3, 4, 5) r
             using (kind, since, i_id, o_id, color)
       where coalesce(p.qty, 0) <> coalesce(r.qty, 0) or coalesce(p.records, 0) <> coalesce(r.n, 0)
      union all
      select format('line %s: progress %s, records %s', l.id, p.qty, l.made)
        from (select item.id::bigint as id,
                     coalesce((select min(coalesce((select sum(s.kol_vo::numeric) from accounts_dep.smena s
                                                     where s.id_doc_item = item.id and s.o_id = o.id), 0))
                                 from accounts_dep.oper o where o.i_id = item.id_gds),
                              (select sum(s.kol_vo::numeric) from accounts_dep.smena s where s.id_doc_item = item.id),
                              0) as made
                from mnf_doc.doc_item item) l
        left join accounts_dep.smena_line_progress p on p.id_doc_item = l.id
       where coalesce(p.qty, 0) <> l.made) k)"_s)
        .toText();
}

// Each h_tabel row is unrolled into one line per day of its month, reading d1..d31 by name through
// to_jsonb, so February 2024 gives 29 lines and its d30 and d31 are not compared. The second
// branch adds records whose worker, shift and month have no row at all, with a null cell, unless
// their hours sum to 0. IS DISTINCT FROM makes a null cell beside 0 hours a difference. A month
// with duplicated rows reports every one of its days.
QString hoursMismatches(db::Connection& connection)
{
    return scalar(connection, uR"(
select string_agg(format('worker %s shift %s %s-%s day %s: cell %s, records %s', w_id, smena, year, month, day, cell,
                         hours), '; ')
from (select h.w_id, h.smena, h.year, h.month, d.day, (to_jsonb(h) ->> ('d' || d.day))::int as cell,
             coalesce((select sum(s.time) from accounts_dep.smena s
                        where s.w_id = h.w_id and s.smena = h.smena and s.data = make_date(h.year, h.month, d.day)), 0) as hours
        from accounts_dep.h_tabel h
        cross join generate_series(1, 31) d(day)
       where d.day <= extract(day from make_date(h.year, h.month, 1) + interval '1 month - 1 day')
      union all
      select s.w_id, s.smena, extract(year from s.data)::int, extract(month from s.data)::int,
             extract(day from s.data)::int, null, sum(s.time)
        from accounts_dep.smena s
       where not exists (select 1 from accounts_dep.h_tabel h where h.w_id = s.w_id and h.smena = s.smena
                           and h.month = extract(month from s.data) and h.year = extract(year from s.data))
       group by 1, 2, 3, 4, 5 having sum(s.time) <> 0) k
where cell is distinct from hours
   or exists (select 1 from accounts_dep.h_tabel h2 where h2.w_id = k.w_id and h2.smena = k.smena and h2.year = k.year
                and h2.month = k.month group by h2.w_id having count(*) > 1))"_s)
        .toText();
}

} // namespace tabel::test
