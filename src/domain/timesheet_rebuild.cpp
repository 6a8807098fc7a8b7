#include "domain/timesheet_rebuild.h"

#include "db/data_module.h"

#include <QDate>

using namespace Qt::StringLiterals;

namespace tabel {

void rebuildMonth(db::TDataModule6& dm, int month, int year, const std::function<void(int day)>& progress)
{
    const int days = QDate(year, month, 1).daysInMonth();
    dm.H_Tabel_1.close();
    dm.H_Tabel_2.close();
    dm.H_Tabel_3.close();
    db::Connection& c = dm.ADO_DB;
    c.transaction([&] {
        // The server computes the month's rows from its records in one statement and writes only
        // the rows that differ, with its own rights: no login writes the cells itself. Writers of
        // the timesheet wait until it commits; readers go on.
        c.execute(u"select accounts_dep.rebuild_hours_month("_s + QString::number(year) + u", "_s
            + QString::number(month) + u")"_s);
        if (progress)
            for (int day = 1; day <= days; ++day)
                progress(day);
    });
}

} // namespace tabel
