/*
 * Turns the server's history rows into HistoryEntry texts. read opens a statement and builds one
 * entry per row. From the row's before_row and after_row JSON it builds one RowChange, and it
 * keeps the row's reason beside it. It then closes the rows and passes every change to tell. tell
 * gathers the ids held by name-kind fields and resolves them through readNames in one statement.
 * tellOne then words each change field by field from the caption tables, and valueText picks each
 * value's form by its Reads. Entries, reasons and texts stay aligned by index throughout.
 */
#include "domain/change_history.h"

#include "core/dates.h"
#include "core/numbers.h"
#include "db/query.h"
#include "db/statements.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <map>
#include <set>

using namespace Qt::StringLiterals;

namespace tabel {
namespace {

// Shown for any absent value: null, undefined, an empty string, or an id 0 of a name kind.
const QString none = u"—"_s;

// The captions are the journal's column titles, then the record editor's, the materials' and the
// team's (the windows a master reads them in).
const std::map<QString, std::vector<FieldCaption>>& captionTables()
{
    // Built once on first use and returned by reference, so fieldCaptions can hand out references
    // that stay valid.
    static const std::map<QString, std::vector<FieldCaption>> tables = {
        { u"smena"_s,
            {
                { u"id"_s, {}, Reads::Hidden },
                { u"w_id"_s, u"Фамилия И.О."_s, Reads::Worker },
                { u"i_id"_s, u"Марка изделия"_s, Reads::Product },
                { u"o_id"_s, u"Операция"_s, Reads::Operation },
                { u"color"_s, u"Цвет"_s, Reads::Goods },
                { u"time"_s, u"Часы"_s, Reads::Number },
                { u"kol_vo"_s, u"Кол-во"_s, Reads::Number },
                { u"brak"_s, u"Брак"_s, Reads::Number },
                { u"cena"_s, u"Цена"_s, Reads::Number },
                { u"prize"_s, u"Премия (%)"_s, Reads::Number },
                { u"ok"_s, u"OK"_s, Reads::Text },
                { u"data"_s, u"Дата"_s, Reads::Date },
                { u"smena"_s, u"Смена"_s, Reads::Shift },
                { u"vvod"_s, u"Заведен"_s, Reads::Moment },
                { u"id_doc"_s, u"Заявка"_s, Reads::Requisition },
                { u"id_doc_item"_s, u"Строка"_s, Reads::RequisitionLine },
                { u"id_gds_use"_s, u"Продукция"_s, Reads::Goods },
                // what the editor writes 0 into: told only when it changes
                { u"f_gds_qty_use"_s, u"Кол-во продукции"_s, Reads::Number, false },
                { u"id_cons_use"_s, u"Партия"_s, Reads::Number, false },
                { u"storno_of"_s, u"Сторно записи"_s, Reads::Record },
                // the history row of a record reversed names its reversal
                { u"storno"_s, u"Сторнирована записью"_s, Reads::Record },
            } },
        { u"smena_gds_use"_s,
            {
                { u"id"_s, {}, Reads::Hidden },
                { u"id_smena"_s, {}, Reads::Hidden },
                { u"id_gds_use"_s, u"ТМЦ"_s, Reads::Goods },
                { u"f_qty_use"_s, u"Расход"_s, Reads::Number },
                { u"id_cons_use"_s, u"Партия"_s, Reads::Number },
            } },
        { u"person_temp"_s,
            {
                { u"id"_s, {}, Reads::Hidden },
                { u"id_smena"_s, {}, Reads::Hidden },
                { u"id_person"_s, u"Фамилия Имя Отчество"_s, Reads::Person },
            } },
        // the catalogues, in the words of their windows
        { u"izdel"_s,
            {
                { u"id"_s, {}, Reads::Hidden },
                { u"marka"_s, u"Марка"_s, Reads::Text },
                { u"nom"_s, u"Наименование"_s, Reads::Text },
                { u"massa"_s, u"Масса"_s, Reads::Number },
            } },
        { u"vid_oper"_s,
            {
                { u"id"_s, {}, Reads::Hidden },
                { u"vid"_s, u"Вид операции"_s, Reads::Text },
            } },
        { u"oper"_s,
            {
                { u"id"_s, {}, Reads::Hidden },
                { u"i_id"_s, u"Изделие"_s, Reads::Product },
                { u"vid"_s, u"Вид операции (номер)"_s, Reads::Number },
                { u"naimen"_s, u"Заготовка (1) или готовая продукция (0)"_s, Reads::Number },
                { u"cena"_s, u"Цена"_s, Reads::Number },
                { u"cena_new"_s, u"Цена новой операции"_s, Reads::Number },
                { u"i_id_old"_s, u"Прежнее изделие"_s, Reads::Product },
            } },
        { u"norm"_s,
            {
                { u"id"_s, {}, Reads::Hidden },
                { u"o_id"_s, u"Операция"_s, Reads::Operation },
                { u"norma"_s, u"Норматив"_s, Reads::Number },
                { u"price"_s, u"Цена"_s, Reads::Number },
                { u"prize"_s, u"Премия, %"_s, Reads::Number },
            } },
    };
    return tables;
}

// Rests on the enum's order: every kind from Worker to the end is an id read by name, so a new
// kind that is not a name must be declared before Worker.
bool isName(Reads reads)
{
    return reads >= Reads::Worker;
}

// A whole non-negative JSON number, or a string that parses as a whole number, is an id. 17 and
// "17" give 17, while 17.5, -3 and "x" give nothing. A negative number inside a string, "-3",
// still passes.
std::optional<qint64> idOf(const QJsonValue& v)
{
    if (v.isDouble()) {
        const qint64 id = v.toInteger(-1);
        if (id >= 0)
            return id;
    } else if (v.isString()) {
        bool ok = false;
        const qint64 id = v.toString().toLongLong(&ok);
        if (ok)
            return id;
    }
    return std::nullopt;
}

// A value as it is written, for a field without a caption or a value of an unexpected form.
QString plain(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return none;
    case QJsonValue::Bool:
        return v.toBool() ? u"да"_s : u"нет"_s;
    case QJsonValue::Double:
        return formatGeneral(v.toDouble());
    case QJsonValue::String:
        return v.toString().isEmpty() ? none : v.toString();
    case QJsonValue::Array:
        // Arrays and objects are shown as compact JSON text.
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    }
    return none;
}

// The names the ids stand for, per kind of id.
using Names = std::map<std::pair<Reads, qint64>, QString>;

// For kinds not told by name, 0 is a real value: a quantity 0 is shown, while a worker id 0 shows
// the dash.
bool isNone(Reads reads, const QJsonValue& v)
{
    if (v.isNull() || v.isUndefined() || (v.isString() && v.toString().isEmpty()))
        return true;
    return isName(reads) && idOf(v) == 0;
}

QString valueText(Reads reads, const QJsonValue& v, const Names& names)
{
    if (isNone(reads, v))
        return none;
    switch (reads) {
    case Reads::Date: {
        // A date is expected as ISO text; text that does not parse is shown as written.
        const QDate d = QDate::fromString(v.toString(), Qt::ISODate);
        return d.isValid() ? formatDate(d) : plain(v);
    }
    case Reads::Moment: {
        const QDateTime t = QDateTime::fromString(v.toString(), Qt::ISODate);
        if (!t.isValid())
            return plain(v);
        // A midnight time is dropped, so a moment stored without a time of day shows only the
        // date.
        return formatDate(t.date()) + (t.time() == QTime(0, 0) ? QString() : t.time().toString(u" HH:mm"_s));
    }
    case Reads::Shift:
        // Only 4 has a word; any other value is shown as written.
        return idOf(v) == 4 ? u"Переработка"_s : plain(v);
    case Reads::Record:
        // Any value idOf can read gets the "№ " prefix; other text is shown as written.
        return idOf(v) ? u"№ "_s + QString::number(*idOf(v)) : plain(v);
    default:
        break;
    }
    // Names are looked up by kind and id together, since one number can be a worker in one field
    // and a product in another.
    if (isName(reads)) {
        const std::optional<qint64> id = idOf(v);
        if (!id)
            return plain(v);
        const auto found = names.find({ reads, *id });
        return found != names.end() ? found->second : QString::number(*id); // a name gone: its number
    }
    return plain(v);
}

// What the server's history rows belong to: the action names the part ("материал: добавление").
QString sourceTable(const QString& action)
{
    // Actions are matched by their prefix; anything else, such as a bare "изменение", belongs to
    // the record's own row.
    if (action.startsWith(u"материал:"_s))
        return u"smena_gds_use"_s;
    if (action.startsWith(u"бригада:"_s))
        return u"person_temp"_s;
    return u"smena"_s;
}

// A null column means that side is absent (the row was added or removed). Text that is not a JSON
// object yields an empty object.
std::optional<QJsonObject> row(const db::Value& text)
{
    if (text.isNull())
        return std::nullopt;
    return QJsonDocument::fromJson(text.toText().toUtf8()).object();
}

// The names of every id the changes hold, in one statement: each kind of id is bound as an array.
Names readNames(db::Connection& connection, const std::vector<RowChange>& changes)
{
    // The sets keep each id once per kind, however many changes name it, and 0 is skipped because
    // it names nothing.
    std::map<Reads, std::set<qint64>> wanted;
    for (const RowChange& change : changes)
        for (const FieldCaption& f : fieldCaptions(change.table))
            if (isName(f.reads))
                for (const auto& side : { change.before, change.after })
                    if (side)
                        if (const std::optional<qint64> id = idOf(side->value(f.field)); id && *id != 0)
                            wanted[f.reads].insert(*id);
    Names names;
    // With no ids, the names statement is not run at all.
    if (wanted.empty())
        return names;
    // The statement's kind column is a 1-based position in this array, because the loop below
    // reads params[kind - 1]. The order here must therefore match the numbering historyNames uses.
    const std::pair<Reads, QString> params[] = {
        { Reads::Worker, u"workers"_s },
        { Reads::Person, u"persons"_s },
        { Reads::Product, u"products"_s },
        { Reads::Operation, u"operations"_s },
        { Reads::Goods, u"goods"_s },
        { Reads::Requisition, u"docs"_s },
        { Reads::RequisitionLine, u"lines"_s },
    };
    db::Query q(connection);
    q.setSql(db::statements::historyNames());
    // Every parameter is bound, and a kind without ids is bound as the empty array "{}", so the
    // statement always receives all seven.
    for (const auto& [reads, param] : params) {
        QStringList ids;
        for (const qint64 id : wanted[reads])
            ids << QString::number(id);
        // Bound as a PostgreSQL array literal: workers 12 and 40 become "{12,40}".
        q.setParam(param, QString(u"{"_s + ids.join(u',') + u"}"_s));
    }
    q.open();
    const int kind = q.fieldIndex(u"kind"_s);
    const int id = q.fieldIndex(u"id"_s);
    const int name = q.fieldIndex(u"name"_s);
    for (int r = 0; r < q.recordCount(); ++r) // the first name of an id holds (a code shared by two persons)
        names.emplace(std::pair { params[q.value(r, kind).toInt() - 1].first, q.value(r, id).toInt64() },
            q.value(r, name).toText().trimmed());
    q.close();
    return names;
}

QString tellOne(const RowChange& change, const Names& names)
{
    const std::vector<FieldCaption>& captions = fieldCaptions(change.table);
    // the listed fields in their order, then any other field the row has, by its own name
    std::vector<FieldCaption> fields = captions;
    QStringList known;
    for (const FieldCaption& f : captions)
        known << f.field;
    QStringList others;
    for (const auto& side : { change.before, change.after })
        if (side)
            for (const QString& key : side->keys())
                if (!known.contains(key) && !others.contains(key))
                    others << key;
    // Sorted so that the order of the extra fields does not depend on which side a key first
    // appeared in.
    others.sort();
    // An unlisted field is captioned by its own name and read as Text, so plain shows it as
    // written.
    for (const QString& key : others)
        fields.push_back({ key, key, Reads::Text });

    QStringList parts;
    // With one side missing, the row was added or removed, and the side present is told field by
    // field. Otherwise only the fields that differ are told.
    const bool whole = !change.before || !change.after;
    for (const FieldCaption& f : fields) {
        if (f.reads == Reads::Hidden)
            continue;
        if (whole) {
            const QJsonValue v = (change.after ? *change.after : *change.before).value(f.field);
            // Fields marked not listed, and empty values, are left out of an added or removed row.
            if (f.listed && !isNone(f.reads, v))
                parts << f.caption + u": "_s + valueText(f.reads, v, names);
            continue;
        }
        const QJsonValue was = change.before->value(f.field);
        const QJsonValue is = change.after->value(f.field);
        // QJsonValue compares type as well as value, so a number 5 and a string "5" count as a
        // change.
        if (was != is)
            parts << f.caption + u": "_s + valueText(f.reads, was, names) + u" → "_s + valueText(f.reads, is, names);
    }
    return parts.join(u"; "_s);
}

} // namespace

const std::vector<FieldCaption>& fieldCaptions(const QString& table)
{
    // The empty vector is static, so the returned reference stays valid for any caller.
    static const std::vector<FieldCaption> unknown;
    const auto found = captionTables().find(table);
    return found != captionTables().end() ? found->second : unknown;
}

// Only the reference is stored, so the connection must outlive this object.
ChangeHistory::ChangeHistory(db::Connection& connection)
    : connection_(connection)
{
}

QStringList ChangeHistory::tell(const std::vector<RowChange>& changes)
{
    const Names names = readNames(connection_, changes);
    QStringList out;
    for (const RowChange& change : changes)
        out << (change.before || change.after ? tellOne(change, names) : QString());
    return out;
}

std::vector<HistoryEntry> ChangeHistory::ofRecord(Id record)
{
    db::Query rows(connection_);
    rows.setSql(db::statements::recordHistory());
    rows.setParam(u"id"_s, record);
    return read(rows);
}

std::vector<HistoryEntry> ChangeHistory::ofPeriod(const QDate& from, const QDate& to)
{
    db::Query rows(connection_);
    rows.setSql(db::statements::periodHistory());
    rows.setParam(u"data1"_s, from);
    rows.setParam(u"data2"_s, to);
    return read(rows);
}

std::vector<HistoryEntry> ChangeHistory::ofCatalogues(const QDate& from, const QDate& to)
{
    db::Query rows(connection_);
    rows.setSql(db::statements::periodCatalogHistory());
    rows.setParam(u"data1"_s, from);
    rows.setParam(u"data2"_s, to);
    return read(rows);
}

std::vector<HistoryEntry> ChangeHistory::read(db::Query& rows)
{
    rows.open();
    std::vector<HistoryEntry> entries;
    std::vector<RowChange> changes;
    QStringList reasons;
    entries.reserve(rows.recordCount());
    changes.reserve(rows.recordCount());
    for (int r = 0; r < rows.recordCount(); ++r) {
        const auto field = [&](const QString& name) { return rows.value(r, rows.fieldIndex(name)); };
        HistoryEntry e;
        e.id = field(u"id"_s).toId();
        e.at = field(u"at_text"_s).toText();
        e.login = field(u"login"_s).toText();
        e.action = field(u"action"_s).toText();
        e.record = field(u"id_smena"_s).toId();
        // Reasons are kept in their own list, parallel to the entries, and are joined in only
        // after tell has worded the changes.
        reasons << field(u"reason"_s).toText().trimmed();
        // a catalogue's row names its table; a record's part is named by its action
        QString table = sourceTable(e.action);
        // Only a catalogue statement has a tbl column. There the table comes from it, and the
        // action gains the catalogue's word, or the raw table name for one not in the map;
        // "изменение" on vid_oper becomes "вид операции: изменение".
        if (rows.fieldIndex(u"tbl"_s) >= 0) {
            static const std::map<QString, QString> words = { { u"izdel"_s, u"изделие"_s },
                { u"vid_oper"_s, u"вид операции"_s }, { u"oper"_s, u"операция"_s }, { u"norm"_s, u"норма"_s } };
            table = field(u"tbl"_s).toText();
            const auto word = words.find(table);
            e.action = (word != words.end() ? word->second : table) + u": "_s + e.action;
        }
        // The table chosen here selects the captions tellOne uses for both sides.
        changes.push_back({ table, row(field(u"before_row"_s)), row(field(u"after_row"_s)) });
        entries.push_back(std::move(e));
    }
    // The rows are closed before tell, which runs its own names statement on the same connection.
    rows.close();
    const QStringList texts = tell(changes);
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto at = static_cast<qsizetype>(i);
        QStringList told;
        // The reason comes first, then the wording; an entry with neither gets an empty text.
        if (!reasons[at].isEmpty())
            told << u"Причина: "_s + reasons[at];
        if (!texts[at].isEmpty())
            told << texts[at];
        entries[i].changes = told.join(u"; "_s);
    }
    return entries;
}

} // namespace tabel
