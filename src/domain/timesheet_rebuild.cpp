#include "domain/timesheet_rebuild.h"

#include "db/data_module.h"

#include <QDate>

using namespace Qt::StringLiterals;

namespace tabel {

void rebuildMonth(db::TDataModule6& dm, int month, int year, const std::function<void(int day)>& progress)
{
    const QDate first(year, month, 1);
    const int days = first.daysInMonth();
    const QString m = QString::number(month);
    const QString y = QString::number(year);
    dm.H_Tabel_1.close();
    dm.H_Tabel_2.close();
    dm.H_Tabel_3.close();
    db::Connection& c = dm.ADO_DB;
    c.transaction([&] {
        // Writers of the timesheet (other rebuilds, the hours cell of a save) wait until this
        // one commits; readers go on.
        c.execute(u"lock table accounts_dep.h_tabel in share row exclusive mode"_s);
        // The month's rows computed by the server in one statement from the month's records,
        // and only the rows that differ written: the rows of keys without records (and a second
        // row of one key) deleted, changed rows updated, missing ones inserted. Since the server
        // keeps the cells as records change, a rebuild usually writes nothing.
        QString columns; // d1, …, d31
        QString sums;
        for (int d = 1; d <= 31; ++d) {
            const QString col = u"d"_s + QString::number(d);
            columns += (d > 1 ? u", "_s : QString()) + col;
            sums += u", coalesce(sum(time) filter (where day = "_s + QString::number(d) + u"), 0) as "_s + col;
        }
        const auto prefixed = [&](const QString& alias) -> QString {
            return alias + QString(columns).replace(u", "_s, u", "_s + alias);
        };
        QString set;
        for (int d = 1; d <= 31; ++d)
            set += (d > 1 ? u", "_s : QString()) + u"d"_s + QString::number(d) + u" = f.d"_s + QString::number(d);
        // the day as a whole number from a date constant: a cast of extract(), or a date parsed, per
        // record costs more than the sums
        const auto literal = [](const QDate& d) -> QString { return u"date '"_s + d.toString(Qt::ISODate) + u"'"_s; };
        const QString fresh = u"select smena, w_id"_s + sums + u" from (select smena, w_id, data - "_s + literal(first)
            + u" + 1 as day, time from accounts_dep.smena where data between "_s + literal(first) + u" and "_s
            + literal(first.addDays(days - 1)) + u") k group by smena, w_id"_s;
        const QString month = u"h.month = "_s + m + u" and h.year = "_s + y;
        const QString key = u"h.smena = f.smena and h.w_id = f.w_id"_s;
        // a key's row with the lowest id is the one kept (a site's table may hold a second)
        const QString kept = u"not exists (select 1 from accounts_dep.h_tabel o where o.month = h.month and "
                             "o.year = h.year and o.smena = h.smena and o.w_id = h.w_id and o.id < h.id)"_s;
        c.execute(u"with fresh as ("_s + fresh + u"), "_s + u"gone as (delete from accounts_dep.h_tabel h where "_s
            + month + u" and (not exists (select 1 from fresh f where "_s + key + u") or not "_s + kept + u")), "_s
            + u"changed as (update accounts_dep.h_tabel h set "_s + set + u" from fresh f where "_s + month + u" and "_s
            + key + u" and "_s + kept + u" and ("_s + prefixed(u"h."_s) + u") is distinct from ("_s + prefixed(u"f."_s)
            + u")) insert into accounts_dep.h_tabel (smena, w_id, month, year, "_s + columns
            + u") select f.smena, f.w_id, "_s + m + u", "_s + y + u", "_s + prefixed(u"f."_s)
            + u" from fresh f where not exists (select 1 from accounts_dep.h_tabel h where "_s + month + u" and "_s
            + key + u")"_s);
        if (progress)
            for (int day = 1; day <= days; ++day)
                progress(day);
    });
}

} // namespace tabel
