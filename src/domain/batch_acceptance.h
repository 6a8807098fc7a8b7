#pragma once
// Many records accepted at once, each as the journal accepts one: its materials counted first,
// then the server's acceptance, each in a statement of its own, so that a record refused leaves
// the others accepted. What was refused comes back with the reason in words.
#include "core/ids.h"

#include <QList>
#include <QString>

namespace tabel::db {
class TDataModule6;
}

namespace tabel {

struct RefusedAcceptance {
    Id id = 0;
    QString reason;
};

// Accepts the records in the order given. A record without materials, one accepted or deleted
// meanwhile, and one the server refuses (a closed month, not enough stock) is listed; any other
// error of the server ends the run (what was accepted stays accepted).
QList<RefusedAcceptance> acceptRecords(db::TDataModule6& dm, const QList<Id>& ids);

} // namespace tabel
