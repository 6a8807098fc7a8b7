#include "domain/timesheet_rebuild.h"

#include "core/dates.h"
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
        dm.DelSmena.setSql(u"delete from accounts_dep.h_tabel where month="_s + m + u" and year="_s + y);
        dm.DelSmena.execute();
        // The month's rows made by the server in one statement from the month's records, each
        // row whole: no record crosses the connection and no row is rewritten once per day.
        QString columns = u"smena, w_id, month, year"_s;
        QString sums;
        for (int d = 1; d <= 31; ++d) {
            columns += u", d"_s + QString::number(d);
            sums += u", coalesce(sum(time) filter (where day = "_s + QString::number(d) + u"), 0)"_s;
        }
        c.execute(u"insert into accounts_dep.h_tabel("_s + columns + u") select smena, w_id, "_s + m + u", "_s + y
            + sums
            + u" from (select smena, w_id, extract(day from data)::int as day, time from accounts_dep.smena "
              "where data between "_s
            + sqlDate(first) + u" and "_s + sqlDate(first.addDays(days - 1)) + u") k group by smena, w_id"_s);
        if (progress)
            for (int day = 1; day <= days; ++day)
                progress(day);
    });
}

} // namespace tabel
