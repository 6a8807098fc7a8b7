/*
 * Each call runs one statement on dm.ADO_DB. Writes call server functions in accounts_dep, which
 * enforce the rules, and reads select from its tables or functions. closeMonth and reopenMonth
 * differ only in the function name they pass to monthCall.
 */
#include "domain/corrections.h"

#include "db/data_module.h"
#include "db/query.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace tabel {

Id reverseRecord(db::TDataModule6& dm, Id id, const QString& reason)
{
    db::Command reverse(dm.ADO_DB, u"select accounts_dep.reverse_record(:id, :reason)"_s);
    reverse.setParam(u"id"_s, id);
    reverse.setParam(u"reason"_s, reason);
    return reverse.executeReturning().toId();
}

namespace {

void monthCall(db::TDataModule6& dm, const QString& function, int year, int month, const QString& reason)
{
    // The function name is joined into the SQL text, while year, month and reason are bound; only
    // the two fixed names from the callers reach it.
    db::Command call(dm.ADO_DB, u"select accounts_dep."_s + function + u"(:y, :m, :reason)"_s);
    call.setParam(u"y"_s, year);
    call.setParam(u"m"_s, month);
    call.setParam(u"reason"_s, reason);
    call.execute();
}

} // namespace

void closeMonth(db::TDataModule6& dm, int year, int month, const QString& reason)
{
    monthCall(dm, u"close_month"_s, year, month, reason);
}

void reopenMonth(db::TDataModule6& dm, int year, int month, const QString& reason)
{
    monthCall(dm, u"reopen_month"_s, year, month, reason);
}

QVector<ClosedMonth> closedMonths(db::TDataModule6& dm)
{
    db::Query q(dm.ADO_DB,
        u"select month, closed_at, closed_by::text as closed_by, coalesce(reason, '') as reason "
        "from accounts_dep.closed_month order by month desc"_s);
    q.open();
    QVector<ClosedMonth> months;
    // Columns are read by position in select order; closed_by is cast to text, and a null reason
    // comes back as an empty string.
    for (int i = 0; i < q.recordCount(); ++i)
        months.push_back(
            { q.value(i, 0).toDate(), q.value(i, 1).toDateTime(), q.value(i, 2).toText(), q.value(i, 3).toText() });
    return months;
}

bool isMonthClosed(db::TDataModule6& dm, int year, int month)
{
    db::Query q(dm.ADO_DB, u"select accounts_dep.month_closed(:day) as closed"_s);
    // The month is passed as its first day: month 3 becomes the 1st of March of that year.
    q.setParam(u"day"_s, QDate(year, month, 1));
    q.open();
    return q.field(u"closed"_s).toBool();
}

bool mayReopenMonths(db::TDataModule6& dm)
{
    // pg_has_role tests whether session_user is a member of the tabel_reopen role, directly or
    // through other roles.
    db::Query q(dm.ADO_DB, u"select pg_has_role(session_user, 'tabel_reopen', 'member') as may"_s);
    q.open();
    return q.field(u"may"_s).toBool();
}

Reversals reversalsOn(db::TDataModule6& dm, const QDate& date, int shift)
{
    // Only reversals dated on that day and shift are read; the originals they cancel may be dated
    // elsewhere and are still keys of reversedBy.
    db::Query q(dm.ADO_DB,
        u"select id, storno_of from accounts_dep.smena where storno_of is not null and data = :day and smena = :shift"_s);
    q.setParam(u"day"_s, date);
    q.setParam(u"shift"_s, shift);
    q.open();
    Reversals r;
    for (int i = 0; i < q.recordCount(); ++i) {
        const Id reversal = q.value(i, 0).toId();
        const Id original = q.value(i, 1).toId();
        r.reversalOf.insert(reversal, original);
        r.reversedBy.insert(original, reversal);
    }
    return r;
}

} // namespace tabel
