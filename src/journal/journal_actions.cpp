// The journal's record actions: add, change and view in the record editor, delete, accept.
#include "db/data_module.h"
#include "domain/production_records.h"
#include "entry/record_editor.h"
#include "journal/journal_window.h"
#include "ui/db_grid.h"

#include <QDateEdit>

using namespace Qt::StringLiterals;

namespace tabel::app {
namespace {

bool isAccepted(const db::Query& q)
{
    // The test is an exact match with "ok". Any other text in the "ok" field counts as not
    // accepted.
    return q.field(u"ok"_s).toText() == u"ok"_s;
}

} // namespace

void TForm1::reread()
{
    db::Query& q = currentQuery();
    // The sort is read before close() and set again after open(), so the user's column sort
    // survives the reopening.
    const QString sort = q.sort();
    q.close();
    q.open();
    readReversals(currentShift_);
    if (!sort.isEmpty())
        q.setSort(sort);
    q.first(); // the sort keeps the row it stood on: the list starts at its top again
}

void TForm1::Button1Click()
{
    if (!editor_)
        return;
    // A new record is set up for the date in the picker.
    editor_->setUpAdd(DateT->date());
    prompter().exec(*editor_);
    // The list is reread whether the editor saved or was cancelled.
    reread();
}

void TForm1::Button2Click()
{
    db::Query& q = currentQuery();
    // Only an unaccepted record opens for change. Otherwise the click just rereads the list.
    if (editor_ && !q.isEmpty() && !isAccepted(q)) {
        editor_->setUpChange(q);
        prompter().exec(*editor_);
        editor_->afterChange();
    }
    reread();
}

void TForm1::DBGrid2DblClick()
{
    // For an accept-only login, a double click accepts instead of opening the record.
    if (rights_.acceptOnly) {
        Button5Click();
        return;
    }
    db::Query& q = currentQuery();
    const int row = q.recNo();
    if (!editor_ || q.isEmpty())
        return;
    editor_->setUpView(q);
    prompter().exec(*editor_);
    editor_->afterView();
    // The row is restored after viewing, so the cursor stays where the user was.
    q.setRecNo(row);
}

void TForm1::Button3Click()
{
    db::Query& q = currentQuery();
    // Accepted rows and rows without an id are never deleted.
    if (q.isEmpty() || isAccepted(q) || q.field(u"id"_s).isNull())
        return;
    const bool yes
        = prompter().message(u"Удалить позицию из списка?"_s, u"Удаление"_s, ui::QuestionYesNo) == ui::Answer::Yes;
    if (yes) {
        try {
            deleteRecord(dm_, q.field(u"id"_s).toId());
        } catch (const StaleRecord&) {
            // On a stale record the list is reopened before the error goes on, so the user sees
            // the current rows.
            q.close();
            q.open(); // the list as it is now
            throw;
        }
    }
    q.close();
    q.open();
    readReversals(currentShift_);
}

void TForm1::Button5Click()
{
    // With more than one row selected, the batch path replaces the single acceptance.
    if (const QList<int> rows = DBGrid2->selectedRows(); rows.size() > 1) {
        acceptSelected(rows);
        return;
    }
    db::Query& q = currentQuery();
    const QString sort = q.sort();
    if (q.isEmpty() || isAccepted(q))
        return;
    const Id id = q.field(u"id"_s).toId();
    // A record with no materials entry is refused with a message and stays unaccepted.
    if (materialCount(dm_, id) == 0) {
        prompter().message(u"Не заведен расход ТМЦ!"_s, u"Ошибка"_s, ui::ErrorOk);
        return;
    }
    acceptRecord(dm_, id);
    const int row = q.recNo();
    q.close();
    q.open();
    readReversals(currentShift_);
    if (!sort.isEmpty())
        q.setSort(sort);
    // The row number is restored after the reopening, so the cursor stays on the same position in
    // the list.
    q.setRecNo(row);
}

} // namespace tabel::app
