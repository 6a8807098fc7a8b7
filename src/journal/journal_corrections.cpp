// The journal's corrections after acceptance: the reversal of an accepted record, its marks in the
// grid, many records accepted at once, closing a month and the list of closed months.
#include "core/dates.h"
#include "core/numbers.h"
#include "db/data_module.h"
#include "db/db_error.h"
#include "domain/batch_acceptance.h"
#include "domain/production_records.h"
#include "journal/corrections_dialogs.h"
#include "journal/journal_window.h"
#include "ui/db_grid.h"

#include <QApplication>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace tabel::app {
namespace {

// The marks' own colours, readable on the theme's light or dark grid and on the selection: a
// reversal violet, the record it cancels between the text and the grid's background.
QColor reversalColour(const QPalette& p, bool selected)
{
    // Lightness below 128 means a dark background. Light violet (205,150,255) is used there and
    // dark violet (128,0,160) on a light one.
    const QColor under = p.color(selected ? QPalette::Highlight : QPalette::Base);
    return under.lightness() < 128 ? QColor(205, 150, 255) : QColor(128, 0, 160);
}

QColor reversedColour(const QPalette& p)
{
    // Each channel is the mean of text and background. Black on white gives (127,127,127), a grey
    // that reads as faded.
    const QColor text = p.color(QPalette::Text);
    const QColor base = p.color(QPalette::Base);
    return { (text.red() + base.red()) / 2, (text.green() + base.green()) / 2, (text.blue() + base.blue()) / 2 };
}

QString number(Id id)
{
    return QString::number(id);
}

// "Иванов И. И., Шкафы архивные, Резка": a row as the user knows it.
QString rowText(const db::Query& q, int row)
{
    // row is 0-based. NStornoClick passes recNo() - 1 because recNo() counts from 1.
    const auto text = [&](const QString& field) { return q.value(row, q.fieldIndex(field)).toText().trimmed(); };
    return text(u"fio"_s) + u", "_s + text(u"marka"_s) + u", "_s + text(u"vid"_s);
}

// 1 запись, 2 записи, 5 записей.
QString records(qsizetype n)
{
    // The Russian plural by the last two digits: 1, 21 → "запись"; 2–4, 22 → "записи"; 5, 11–14,
    // 112 → "записей".
    const qsizetype tens = n % 100;
    const qsizetype ones = n % 10;
    const QString word = (tens >= 11 && tens <= 14) ? u"записей"_s
        : ones == 1                                 ? u"запись"_s
        : (ones >= 2 && ones <= 4)                  ? u"записи"_s
                                                    : u"записей"_s;
    return QString::number(n) + u" "_s + word;
}

} // namespace

const Reversals& TForm1::shownReversals() const
{
    // The shift is found by comparing the grid's data set with each shift's query. When none
    // matches, shift 1's links are used.
    for (int shift = 1; shift <= 4; ++shift)
        if (DBGrid2->dataSet() == &dm_.smenaQuery(shift))
            return reversals_[shift - 1];
    return reversals_[0];
}

void TForm1::readReversals(int shift)
{
    // shift runs from 1 to 4 and indexes reversals_[shift - 1]. The viewport repaint makes the
    // marks follow the new links.
    reversals_[shift - 1] = reversalsOn(dm_, loadedDate_, shift);
    updateStorno();
    DBGrid2->viewport()->update();
}

void TForm1::markCell(int row, ui::CellStyle& style) const
{
    const db::DataSet* ds = DBGrid2->dataSet();
    const Reversals& links = shownReversals();
    // Without any reversal links for the shown shift, nothing is marked.
    if (!ds || (links.reversalOf.isEmpty() && links.reversedBy.isEmpty()))
        return;
    const Id id = ds->value(row, ds->fieldIndex(u"id"_s)).toId();
    const QPalette& palette = DBGrid2->palette();
    // A row that is itself a reversal shows "сторно" in violet. Otherwise a row cancelled by a
    // reversal is struck out in the faded colour. The first case wins if both apply.
    if (const auto original = links.reversalOf.constFind(id); original != links.reversalOf.constEnd()) {
        style.display = u"сторно"_s;
        style.text = reversalColour(palette, style.selected);
        style.toolTip = u"Сторно записи № "_s + number(*original);
    } else if (const auto reversal = links.reversedBy.constFind(id); reversal != links.reversedBy.constEnd()) {
        style.font.setStrikeOut(true);
        style.text = reversedColour(palette);
        style.toolTip = u"Сторнирована: сторно — запись № "_s + number(*reversal);
    }
}

bool TForm1::mayReverse() const
{
    const db::Query& q = currentQuery();
    // Reversal needs the accept right, a current row with an id, and an accepted mark in "ok".
    if (!rights_.accept || q.isEmpty() || q.field(u"id"_s).isNull() || !isAcceptedMark(q.field(u"ok"_s).toText()))
        return false;
    const Id id = q.field(u"id"_s).toId();
    const Reversals& links = reversals_[currentShift_ - 1];
    // A reversal record, or a record already reversed, cannot be reversed again.
    return !links.reversalOf.contains(id) && !links.reversedBy.contains(id);
}

void TForm1::updateStorno()
{
    NStorno->setEnabled(mayReverse());
}

void TForm1::NStornoClick()
{
    // The check is repeated because the action may still fire after the current row changed.
    if (!mayReverse())
        return;
    db::Query& q = currentQuery();
    const Id id = q.field(u"id"_s).toId();
    const QString reason = reason_->ask(u"Сторно записи"_s,
        u"Сторно записи № "_s + number(id) + u": "_s + rowText(q, q.recNo() - 1) + u", кол-во "_s
            + formatGeneral(q.field(u"kol_vo"_s).toDouble()) + u", сумма "_s
            + formatDecimals(q.field(u"summa"_s).toDouble(), 2, 2)
            + u".\nЗапись с обратными количеством, браком и часами отменит её; списанные материалы вернутся на склад."_s);
    if (reason.isEmpty())
        return;
    // reread() moves the list to its top, so locate() then puts the cursor back on the record by
    // its id.
    const auto backToTheRecord = [&] {
        reread();
        q.locate(u"id"_s, id);
    };
    try {
        reverseRecord(dm_, id, reason);
    } catch (const db::DbError&) {
        backToTheRecord(); // the list as it is now (another copy may have reversed it)
        throw;
    }
    backToTheRecord();
}

void TForm1::acceptSelected(const QList<int>& rows)
{
    db::Query& q = currentQuery();
    QList<Id> ids;
    QHash<Id, QString> described;
    double sum = 0;
    // rows are 0-based data-set rows. Accepted ones are skipped, so the count and the sum in the
    // question cover only the rows that will be accepted.
    for (const int row : rows) {
        if (q.value(row, q.fieldIndex(u"ok"_s)).toText() == u"ok"_s)
            continue; // accepted already: as "Принять" on one such row, nothing to do
        const Id id = q.value(row, q.fieldIndex(u"id"_s)).toId();
        ids << id;
        described.insert(id, rowText(q, row));
        sum += q.value(row, q.fieldIndex(u"summa"_s)).toDouble();
    }
    if (ids.isEmpty())
        return;
    if (prompter().message(
            u"Принять "_s + records(ids.size()) + u" на сумму "_s + formatDecimals(sum, 2, 2) + u" р.?"_s, u"Запрос"_s,
            ui::WarningYesNo)
        != ui::Answer::Yes)
        return;
    const QString sort = q.sort();
    const int at = q.recNo();
    // Unlike the member reread(), this restores the previous row number rather than the top of the
    // list.
    const auto reread = [&] {
        q.close();
        q.open();
        readReversals(currentShift_);
        if (!sort.isEmpty())
            q.setSort(sort);
        q.setRecNo(at);
    };
    QList<RefusedAcceptance> refused;
    try {
        refused = acceptRecords(dm_, ids);
    } catch (...) {
        reread(); // what was accepted before the error is shown so
        throw;
    }
    reread();
    if (refused.isEmpty())
        return;
    // each reason once, with the records it refused under it (a closed month refuses them all)
    QStringList reasons;
    QHash<QString, QStringList> refusedFor;
    for (const RefusedAcceptance& r : refused) {
        if (!refusedFor.contains(r.reason))
            reasons << r.reason;
        refusedFor[r.reason] << u"№ "_s + number(r.id) + u" "_s + described.value(r.id);
    }
    QString text
        = u"Не приняты записи: "_s + QString::number(refused.size()) + u" из "_s + QString::number(ids.size()) + u"."_s;
    for (const QString& reason : reasons)
        text += u"\n\n"_s + reason + u"\n"_s + refusedFor.value(reason).join(u"\n"_s);
    prompter().message(text, u"Ошибка"_s, ui::ErrorOk);
}

void TForm1::showMonthClosed()
{
    // Compared with the first day of the loaded date's month.
    const QDate month(loadedDate_.year(), loadedDate_.month(), 1);
    for (const ClosedMonth& m : closedMonths(dm_)) {
        if (m.month != month)
            continue;
        // The tooltip gives when and by whom the month was closed; ": reason" is added only when a
        // reason exists.
        LabelClosed->setToolTip(u"Закрыт "_s + m.closedAt.toString(u"dd.MM.yyyy hh:mm"_s) + u", "_s + m.closedBy
            + (m.reason.isEmpty() ? QString() : u": "_s + m.reason));
        LabelClosed->show();
        return;
    }
    LabelClosed->hide();
}

void TForm1::NCloseMonthClick()
{
    // The menu item is already disabled without the right; this check covers a call that comes
    // anyway.
    if (!rights_.accept)
        return;
    // The "Месяц закрыт" label is refreshed only when a month was actually closed.
    if (closeMonth_->showFor(QDate::currentDate()))
        showMonthClosed();
}

void TForm1::NClosedMonthsClick()
{
    if (closedMonths_->showList())
        showMonthClosed();
}

} // namespace tabel::app
