/*
 * Shows one record's change history in a read-only modal window, and writes a list of history
 * entries to a spreadsheet. The window reads the entries through ChangeHistory on the data
 * module's connection, copies them into its row set, whose four column names the grid refers to,
 * and runs until closed. writeHistoryWorkbook needs no window: it takes entries already read and
 * adds the record number as a column of its own.
 */
#include "journal/record_history.h"

#include "db/data_module.h"
#include "excel/excel_link.h"
#include "ui/db_grid.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tabel::app {

RecordHistory::RecordHistory(ui::Prompter& prompter, db::TDataModule6& dm, QWidget* parent)
    : ui::Form(prompter, parent)
    , Label1(new QLabel(this))
    , DBGrid1(new ui::DBGrid(this))
    , Button1(new QPushButton(u"Закрыть"_s, this))
    , history({ u"at_text"_s, u"login"_s, u"action"_s, u"changes"_s })
    , changes_(dm.ADO_DB)
{
    setWindowTitle(u"История записи"_s);
    resize(980, 420);
    // Each column's first value is a row-set column name from the constructor's initialiser, so
    // the two lists must keep the same names.
    DBGrid1->setColumns({
        { u"at_text"_s, u"Когда"_s, 140 },
        { u"login"_s, u"Пользователь"_s, 110 },
        { u"action"_s, u"Действие"_s, 170 },
        { u"changes"_s, u"Что изменилось"_s, 520 },
    });
    DBGrid1->setWrapping(true); // a change is told whole, never cut at the column's edge
    DBGrid1->setDataSet(&history);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(DBGrid1, 1);
    layout->addWidget(Button1, 0, Qt::AlignRight);
    on(Button1, &QPushButton::clicked, [this] { accept(); });
}

void RecordHistory::showFor(Id record)
{
    const std::vector<HistoryEntry> entries = changes_.ofRecord(record);
    std::vector<std::vector<QVariant>> rows;
    rows.reserve(entries.size());
    // The values go in the order of the row set's columns: at, login, action, changes.
    for (const HistoryEntry& e : entries)
        rows.push_back({ e.at, e.login, e.action, e.changes });
    history.setRows(rows);
    Label1->setText(
        u"Запись № "_s + QString::number(record) + u": изменений — "_s + QString::number(history.recordCount()));
    prompter().exec(*this);
    // exec returns only once the window is closed; the row set is closed then, and the next
    // showFor fills it anew.
    history.close();
}

bool writeHistoryWorkbook(excel::ExcelLink& excel, const std::vector<HistoryEntry>& history)
{
    // -1 from OpenWorkbook means no workbook was made: nothing is written and the caller gets
    // false.
    if (excel.OpenWorkbook(QString()) == -1)
        return false;
    const QStringList titles = { u"Когда"_s, u"Пользователь"_s, u"Запись"_s, u"Действие"_s, u"Что изменилось"_s };
    for (int c = 0; c < titles.size(); ++c)
        excel.WriteCell(1, c + 1, 1, titles[c], false, true, true);
    // Row 1 holds the titles, so the entries start at row 2 and the third entry lands on row 4.
    int row = 2;
    for (const HistoryEntry& e : history) {
        const QString cells[] = { e.at, e.login, QString::number(e.record), e.action, e.changes };
        for (int c = 0; c < 5; ++c)
            excel.WriteCell(1, c + 1, row, cells[c], c != 2, true, false);
        ++row;
    }
    excel.SetVisible(true);
    return true;
}

} // namespace tabel::app
