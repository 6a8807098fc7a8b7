#pragma once
// Corrections after acceptance, kept by the server for every client: a reversal (сторно) cancels
// an accepted record with its exact negative and a reason, and puts its materials back on stock;
// the pay office closes a month after payroll, after which nothing of a record dated in it
// changes until a login with the right to reopen it does so with a reason. Refusals come as
// DbError with the server's words (TB012 closed month, TB013 reversal, TB014 reopening).
#include "core/ids.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVector>

namespace tabel::db {
class TDataModule6;
}

namespace tabel {

// Writes the reversal of an accepted record; its number.
Id reverseRecord(db::TDataModule6& dm, Id id, const QString& reason);

struct ClosedMonth {
    QDate month; // its first day
    QDateTime closedAt;
    QString closedBy;
    QString reason;
};

void closeMonth(db::TDataModule6& dm, int year, int month, const QString& reason);
void reopenMonth(db::TDataModule6& dm, int year, int month, const QString& reason);
// The closed months, the latest first.
QVector<ClosedMonth> closedMonths(db::TDataModule6& dm);
bool isMonthClosed(db::TDataModule6& dm, int year, int month);
// Whether the login holds the pay office's right to reopen a closed month.
bool mayReopenMonths(db::TDataModule6& dm);

// Which of the records shown are reversals (and of what) and which were reversed (and by what).
struct Reversals {
    QHash<Id, Id> reversalOf; // reversal → original
    QHash<Id, Id> reversedBy; // original → reversal
};
// The reversals among records of one date and shift, and the originals they cancel.
Reversals reversalsOn(db::TDataModule6& dm, const QDate& date, int shift);

} // namespace tabel
