/*
 * Accepts each record in turn and collects the refusals instead of stopping. materialCount decides
 * whether the server is asked at all, withoutMaterials words a record that has no materials, and a
 * DbError from acceptRecord is kept only when isRefusal counts its SQL state as a refusal.
 */
#include "domain/batch_acceptance.h"

#include "db/data_module.h"
#include "db/db_error.h"
#include "domain/production_records.h"

using namespace Qt::StringLiterals;

namespace tabel {
namespace {

// Why a record without materials is not accepted: it may be gone or accepted by now.
QString withoutMaterials(db::TDataModule6& dm, Id id)
{
    db::Query mark(dm.ADO_DB, u"select ok from accounts_dep.smena where id = :id"_s);
    mark.setParam(u"id"_s, id);
    mark.open();
    // No row means the id no longer exists.
    if (mark.isEmpty())
        return u"запись удалена другим пользователем"_s;
    if (isAcceptedMark(mark.field(u"ok"_s).toText()))
        return u"запись уже принята другим пользователем"_s;
    return u"Не заведен расход ТМЦ!"_s;
}

} // namespace

QList<RefusedAcceptance> acceptRecords(db::TDataModule6& dm, const QList<Id>& ids)
{
    QList<RefusedAcceptance> refused;
    for (const Id id : ids) {
        if (materialCount(dm, id) == 0) {
            refused.push_back({ id, withoutMaterials(dm, id) });
            continue;
        }
        try {
            acceptRecord(dm, id);
        } catch (const db::DbError& e) {
            // Any other error leaves the loop, and the refusals gathered so far go with it.
            if (!db::isRefusal(e.sqlState()))
                throw;
            refused.push_back({ id, e.text() });
        }
    }
    return refused;
}

} // namespace tabel
