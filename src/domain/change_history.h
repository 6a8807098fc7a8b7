#pragma once
// The history the server keeps of every change of a record, its materials and its team, told in
// the journal's words: each field by the caption a master knows it by, each id by the name it
// stands for. The window "История записи" and `tabel history` tell the same texts.
//
// Telling is general over source tables: a table of field captions per table says how each field
// reads; a field the table does not list is told by its own name, so a column added later is never
// lost, and rows of other tables are told once their captions are listed here.
#include "core/ids.h"

#include <QDate>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tabel::db {
class Connection;
class Query;
} // namespace tabel::db

namespace tabel {

// How a field's value reads.
enum class Reads {
    Hidden, // never told: the row's own id, the record a part belongs to
    Text,
    Number,
    Date,
    Moment, // a date and a time of day
    Shift, // 1–3, 4 "Переработка"
    Record, // a record's number, "№ 123"
    // ids told by their names (0 or empty: none)
    Worker, // a personnel code
    Person,
    Product,
    Operation,
    Goods, // a colour, a material or goods
    Requisition,
    RequisitionLine,
};

struct FieldCaption {
    QString field;
    QString caption;
    Reads reads;
    bool listed = true; // told of a row added or removed, not only when it changes
};

// The fields of a source table in the order they are told; empty for a table not listed.
const std::vector<FieldCaption>& fieldCaptions(const QString& table);

// One change of a row of a source table: the row before (none when it was added) and after (none
// when it was removed), as the server's to_jsonb gives them.
struct RowChange {
    QString table;
    std::optional<QJsonObject> before;
    std::optional<QJsonObject> after;
};

// One history row in words.
struct HistoryEntry {
    Id id = 0;
    QString at; // "DD.MM.YYYY HH:MM:SS", the client's time zone
    QString login;
    QString action; // "изменение", "материал: добавление" …
    Id record = 0;
    QString changes; // what changed, and why where the server's function was given a reason
};

class ChangeHistory {
public:
    explicit ChangeHistory(db::Connection& connection);

    // A record's history, oldest first.
    std::vector<HistoryEntry> ofRecord(Id record);
    // The history of every record in a period (the end date excluded), oldest first.
    std::vector<HistoryEntry> ofPeriod(const QDate& from, const QDate& to);
    // The catalogues' history in a period (products, operation types, operations, norms), each
    // action named by its catalogue ("норма: изменение"), the row's number in place of a record's.
    std::vector<HistoryEntry> ofCatalogues(const QDate& from, const QDate& to);

    // Each change in words: "Caption: before → after" for each field that changed, "Caption:
    // value" for each field of a row added or removed, joined by "; ". The names of every id in
    // all the changes are read in one statement, however many changes there are.
    QStringList tell(const std::vector<RowChange>& changes);

private:
    std::vector<HistoryEntry> read(db::Query& rows);

    db::Connection& connection_;
};

} // namespace tabel
