/*
 * Checks the journal window against nine records on 1 March 2021 and one on 6 March 2021, loaded
 * in init: the per-shift queries, how columns are shown, record history, sorting by title clicks,
 * refresh, switching shifts, column widths, colours under themes, the day-off box, and when a date
 * change loads records. init loads the rows in one SQL script, sets each shift query's ok
 * parameter to 'ta', shows the journal and chooses 1 March. Each test then acts through the grid,
 * the buttons and the date picker, and reads the results back from the shift queries. cleanup
 * hides the window and drops the fixture, so every test starts from the same data.
 */
#include "core/dates.h"
#include "db/data_module.h"
#include "db/query.h"
#include "journal/journal_window.h"
#include "journal/record_history.h"
#include "support/app_fixture.h"
#include "support/gui.h"
#include "support/test_db.h"
#include "support/test_registry.h"
#include "ui/appearance.h"
#include "ui/db_grid.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <memory>

using namespace Qt::StringLiterals;
using namespace tabel;

// The journal over records of its own on two dates of its own: Monday 1 and Saturday 6 March 2021.
class JournalTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::AppFixture> fx_;

    app::TForm1& journal() { return fx_->forms().journal(); }
    db::TDataModule6& dm() { return fx_->forms().dataModule(); }

    // Collects one field of every row of a shift query as text, in the query's current order, so
    // sorting and filtering can be compared as whole lists.
    QStringList column(int shift, const QString& field)
    {
        QStringList out;
        db::Query& q = dm().smenaQuery(shift);
        for (int r = 0; r < q.recordCount(); ++r)
            out << q.value(r, q.fieldIndex(field)).toText();
        return out;
    }

    void showDate(const QDate& day) { test::chooseDay(journal().DateT, day); }
    void clickTitle(int column) { test::clickTitle(journal().DBGrid2, column); }

private slots:
    void init()
    {
        // A new fixture per test, so the updates and inserts one test makes are never seen by the
        // next.
        fx_ = std::make_unique<test::AppFixture>();
        // worker, product, operation, quantity, defects, shift, mark, price, colour
        fx_->db().load(uR"(
insert into accounts_dep.smena (w_id, i_id, o_id, kol_vo, brak, data, smena, cena, color, time, vvod, ok, prize, id_doc, id_doc_item)
select w, p, (select min(id) from accounts_dep.oper where i_id = p), q, b, date '2021-03-01', s, c, col, 8,
       timestamp '2021-03-01 17:00', ok, 0, d, 400000000001
from (values
  (1001, 1001, 10, 1, 1, 'no', 12.5, 9003, 300000000152),
  (1002, 1005, 5, 0, 1, 'ok', 20.0, 0, 300000000151),
  (1003, 1009, 7, 0, 1, 'да', 3.3333, 1, 300000000154),
  (1004, 1001, 1, 0, 1, 'ta', 1.0, 0, 300000000151),
  (1012, 1002, 4, 0, 1, 'no', 9.0, 0, 300000000155),
  (1006, 1003, 2, 0, 2, 'no', 15.0, 0, 300000000152),
  (1007, 1004, 3, 0, 2, 'ok', 15.0, 0, 300000000152),
  (1008, 1013, 6, 0, 3, 'no', 18.0, 0, 300000000152),
  (1009, 1014, 1, 0, 4, 'no', 30.0, 0, 300000000152)
) v(w, p, q, b, s, ok, c, col, d);
insert into accounts_dep.smena (w_id, i_id, o_id, kol_vo, brak, data, smena, cena, color, time, vvod, ok, prize, id_doc, id_doc_item)
select 1010, 1001, (select min(id) from accounts_dep.oper where i_id = 1001), 2, 0, date '2021-03-06', 1, 25.0, 0, 8,
       timestamp '2021-03-06 12:00', 'no', 0, 300000000152, 400000000001;
)"_s);
        // Every shift query gets 'ta' as its ok parameter before the first load. The row marked
        // 'ta' is then missing from shift 1, which the shift test counts on.
        for (int shift = 1; shift <= 4; ++shift)
            dm().smenaQuery(shift).setParam(u"ok"_s, u"ta"_s);
        journal().show();
        // Choosing 1 March loads the four shifts; every test starts from this day.
        showDate(QDate(2021, 3, 1));
    }
    void cleanup()
    {
        journal().hide();
        fx_.reset();
    }

    void eachShiftInItsQueryHiddenMarksLeftOut()
    {
        QCOMPARE(column(1, u"fio"_s).size(), 4); // "ta" is left out (the server allows no record without a mark)
        QVERIFY(!column(1, u"ok"_s).contains(u"ta"_s));
        QCOMPARE(column(1, u"w_id"_s), (QStringList { u"1001"_s, u"1002"_s, u"1003"_s, u"1012"_s })); // by name
        QCOMPARE(column(2, u"w_id"_s), (QStringList { u"1006"_s, u"1007"_s }));
        QCOMPARE(column(3, u"w_id"_s), QStringList { u"1008"_s });
        QCOMPARE(column(4, u"w_id"_s), QStringList { u"1009"_s });
        QCOMPARE(journal().DBGrid2->dataSet(), &dm().Smena1);
        QCOMPARE(journal().DBGrid2->cellText(0, 8), u"112,5"_s); // (10 - 1) × 12,5
        QCOMPARE(journal().DBGrid2->cellText(0, 4), u"RAL 9003 Сигнальный белый"_s);
        QCOMPARE(journal().DBGrid2->cellText(0, 11), u"01.03.2021"_s);
        QVERIFY(journal().DBGrid2->isColumnHidden(9));
        QCOMPARE(journal().DBGrid2->columnWidth(0), 250);
        QCOMPARE(journal().DBGrid2->gridModel().headerData(12, Qt::Horizontal, Qt::DisplayRole).toString(), u"№ ЗВП"_s);
        // A date without records leaves the grid empty, and a title click on the empty grid keeps
        // it empty.
        showDate(QDate(2021, 3, 2)); // a date without records
        QCOMPARE(journal().DBGrid2->gridModel().rowCount(), 0);
        clickTitle(0);
        QCOMPARE(journal().DBGrid2->gridModel().rowCount(), 0);
    }

    // Changes one record on the data module's connection in several ways, then opens its history
    // from the grid's menu. The history shows five entries: the load, two changes, a material and
    // a crew member.
    void recordHistoryInTheJournalsWords()
    {
        const QString record = dm().Smena1.value(0, dm().Smena1.fieldIndex(u"id"_s)).toText();
        const QDate day = dm().Smena1.value(0, dm().Smena1.fieldIndex(u"data"_s)).toDate();
        db::Connection& c = dm().ADO_DB;
        const QString entered = test::scalar(
            c, u"select to_char(vvod, 'DD.MM.YYYY HH24:MI') from accounts_dep.smena where id = "_s + record)
                                    .toText();
        // Two separate updates give two history entries: the first for the quantity alone, the
        // second for worker, colour and date together.
        c.execute(u"update accounts_dep.smena set kol_vo = 11 where id = "_s + record);
        c.execute(u"update accounts_dep.smena set w_id = 1002, color = 5015, data = "_s + sqlDate(day.addDays(1))
            + u" where id = "_s + record);
        // Adding a material use and a person gives two more entries, five in all counting the
        // load.
        c.execute(u"insert into accounts_dep.smena_gds_use (id_smena, id_gds_use, f_qty_use) values ("_s + record
            + u", 5001, 1.25)"_s);
        c.execute(
            u"insert into accounts_dep.person_temp (id_smena, id_person) values ("_s + record + u", 100000000010)"_s);
        test::clickCell(journal().DBGrid2, 0, 0);
        QVERIFY(journal().DBGrid2->actions().contains(journal().NHistory));
        QCOMPARE(journal().DBGrid2->contextMenuPolicy(), Qt::ActionsContextMenu);
        QStringList seen;
        // The callback is registered before NHistory is triggered. It reads the modal history
        // dialog and closes it with Button1.
        fx_->prompter().whileOpen([&](QDialog& d) {
            auto& h = dynamic_cast<app::RecordHistory&>(d);
            QCOMPARE(h.Label1->text(), u"Запись № "_s + record + u": изменений — 5"_s);
            for (int r = 0; r < h.DBGrid1->gridModel().rowCount(); ++r)
                seen << h.DBGrid1->cellText(r, 1) + u" "_s + h.DBGrid1->cellText(r, 2) + u" "_s
                        + h.DBGrid1->cellText(r, 3);
            // the whole text of a long change: wrapped within its column, and in a tooltip
            const QString added = h.DBGrid1->cellText(0, 3);
            const QFontMetrics metrics = h.DBGrid1->fontMetrics();
            // A lower bound on the wrapped lines: the text's width divided by the column's width,
            // plus one. For example, 900 pixels of text in a 300-pixel column gives 4 lines, and
            // the row must be at least 4 font heights tall.
            const int lines = metrics.horizontalAdvance(added) / h.DBGrid1->columnWidth(3) + 1; // at least
            QVERIFY(lines > 2);
            QVERIFY2(h.DBGrid1->rowHeight(0) >= lines * metrics.height(),
                qPrintable(
                    QString::number(h.DBGrid1->rowHeight(0)) + u" for "_s + QString::number(lines) + u" lines"_s));
            const QModelIndex cell = h.DBGrid1->gridModel().index(0, 3);
            QCOMPARE(h.DBGrid1->gridModel().data(cell, Qt::ToolTipRole).toString(), added);
            test::click(h.Button1);
        });
        journal().NHistory->trigger();
        QCOMPARE(seen.size(), 5);
        // The load entry lists display values (names, colour names, decimals with a comma) rather
        // than ids.
        QVERIFY2(seen[0].startsWith(u"tabel_dba загрузка Фамилия И.О.: Абрамов Сергей Петрович; Марка изделия: ШРМ-22; "
                                    "Операция: Резка (Готовая продукция); Цвет: RAL 9003 Сигнальный белый; Часы: 8; "
                                    "Кол-во: 10; Брак: 1; Цена: 12,5; "_s),
            qPrintable(seen[0]));
        QVERIFY2(seen[0].contains(
                     u"; Дата: "_s + formatDate(day) + u"; Смена: 1; Заведен: "_s + entered + u"; Заявка: № 152 от "_s),
            qPrintable(seen[0]));
        QCOMPARE(seen[1], u"sys изменение Кол-во: 10 → 11"_s);
        QCOMPARE(seen[2],
            u"sys изменение Фамилия И.О.: Абрамов Сергей Петрович → Белова Ирина Викторовна; "
            "Цвет: RAL 9003 Сигнальный белый → RAL 5015 Небесно-синий; Дата: "_s
                + formatDate(day) + u" → "_s + formatDate(day.addDays(1)));
        QCOMPARE(seen[3], u"sys материал: добавление ТМЦ: Лист стальной х/к 0,8 мм; Расход: 1,25"_s);
        QCOMPARE(seen[4], u"sys бригада: добавление Фамилия Имя Отчество: Ковалёв Дмитрий Андреевич"_s);
        // No raw column name such as w_id or id_doc appears, only captions.
        for (const QString& column : { u"w_id"_s, u"i_id"_s, u"o_id"_s, u"color"_s, u"id_doc"_s, u"id_doc_item"_s,
                 u"id_person"_s, u"id_gds_use"_s, u"f_gds_qty_use"_s })
            QVERIFY2(!seen.join(u'\n').contains(column + u":"_s), qPrintable(column));
        // Opening the history does not reload the journal. The date was moved to the next day, yet
        // the four rows loaded before stay.
        QCOMPARE(dm().Smena1.recordCount(), 4); // the journal as it was
    }

    void changeReReadsOntoTheFirstRow()
    {
        clickTitle(6); // "Кол-во"
        const QString sort = dm().Smena1.sort();
        QVERIFY(!sort.isEmpty());
        const QStringList marks = column(1, u"ok"_s);
        const int accepted = int(marks.indexOf(u"ok"_s)); // "Изменить" on it only re-reads
        QVERIFY(accepted > 0);
        test::clickCell(journal().DBGrid2, accepted, 0);
        // On an accepted row, Button2 only re-reads the query: the sort stays, the cursor goes to
        // the first record (recNo counts from 1) and the grid's current row goes to 0.
        test::click(journal().Button2);
        QCOMPARE(dm().Smena1.sort(), sort);
        QCOMPARE(dm().Smena1.recNo(), 1);
        QCOMPARE(journal().DBGrid2->currentIndex().row(), 0);
    }

    void acceptanceMarksInColour()
    {
        // The mark column is green for 'ok' and 'да' and red for any other mark, bold in both
        // cases; column 0 gets no colour of its own.
        const QStringList marks = column(1, u"ok"_s);
        for (int r = 0; r < marks.size(); ++r) {
            const ui::CellStyle style = journal().DBGrid2->cellStyle(r, 10);
            const bool accepted = marks[r] == u"ok"_s || marks[r] == u"да"_s;
            QCOMPARE(style.text, accepted ? QColor(0, 128, 0) : QColor(255, 0, 0));
            QVERIFY(style.font.bold());
            QVERIFY(!journal().DBGrid2->cellStyle(r, 0).text.isValid()); // other columns as they are
        }
        QVERIFY(marks.contains(u"да"_s) && marks.contains(u"no"_s) && marks.contains(u"ok"_s));
    }

    void titleClicksSort()
    {
        db::Query& q = dm().Smena1;
        // Each step clicks one title and checks the sort string that results. Column 12 adds fio
        // ASC as a second key, and a second click on column 12 reverses only id_doc.
        const struct {
            int column;
            const char16_t* sort;
        } steps[] = {
            { 0, u"fio ASC" },
            { 0, u"fio DESC" },
            { 1, u"marka ASC" },
            { 1, u"marka DESC" },
            { 5, u"marka DESC" },
            { 12, u"id_doc ASC, fio ASC" },
            { 12, u"id_doc DESC, fio ASC" },
            { 2, u"vid DESC" },
            { 3, u"naimen ASC" },
            { 7, u"naimen ASC" },
            { 6, u"kol_vo DESC" },
            { 8, u"summa ASC" },
            { 10, u"ok DESC" },
            { 11, u"vvod ASC" },
            { 4, u"vvod ASC" },
        };
        for (const auto& step : steps) {
            clickTitle(step.column);
            QCOMPARE(q.sort(), QString::fromUtf16(step.sort));
        }
        clickTitle(0); // "vvod ASC" holds ASC: the other way
        QCOMPARE(q.sort(), u"fio DESC"_s);
        // fio DESC on 1 March lists the shift-1 workers in reverse order of name.
        QCOMPARE(column(1, u"w_id"_s), (QStringList { u"1012"_s, u"1003"_s, u"1002"_s, u"1001"_s }));
        clickTitle(12);
        QCOMPARE(q.sort(), u"id_doc ASC, fio ASC"_s);
        QCOMPARE(column(1, u"id_doc"_s).first(), u"300000000151"_s);
        clickTitle(6);
        // kol_vo DESC gives 10, 7, 5, 4; the 'ta' row, with quantity 1, is not in the query.
        QCOMPARE(column(1, u"kol_vo"_s), (QStringList { u"10"_s, u"7"_s, u"5"_s, u"4"_s }));
    }

    void refreshRestoresTheQuerysOwnOrder()
    {
        // Two clicks on the sum column give summa DESC. Button8 then clears the sort, goes back to
        // the first record and restores the query's own order.
        clickTitle(8);
        clickTitle(8);
        QCOMPARE(dm().Smena1.sort(), u"summa DESC"_s);
        dm().Smena1.setRecNo(3);
        test::click(journal().Button8);
        QCOMPARE(dm().Smena1.sort(), QString());
        QCOMPARE(dm().Smena1.recNo(), 1);
        QCOMPARE(column(1, u"w_id"_s), (QStringList { u"1001"_s, u"1002"_s, u"1003"_s, u"1012"_s }));
        // The fio column is compared with a sorted copy of itself, which checks that the query's
        // own order is by name.
        QCOMPARE(column(1, u"fio"_s), [&] {
            QStringList f = column(1, u"fio"_s);
            std::sort(f.begin(), f.end());
            return f;
        }());
    }

    void shiftsKeepTheirOwnSortAndColours()
    {
        // Each shift query keeps its own sort across switches. The checked shift button is green
        // and bold; the unchecked ones are neither.
        clickTitle(0); // shift 1: fio ASC
        test::click(journal().RadioButton2);
        QCOMPARE(journal().currentShift(), 2);
        QCOMPARE(journal().DBGrid2->dataSet(), &dm().Smena2);
        QCOMPARE(journal().RadioButton2->palette().color(QPalette::Window), QColor(0, 128, 0));
        QVERIFY(journal().RadioButton2->font().bold());
        QVERIFY(!journal().RadioButton1->font().bold());
        QVERIFY(journal().RadioButton1->palette().color(QPalette::Window) != QColor(0, 128, 0));
        clickTitle(6);
        QCOMPARE(dm().Smena2.sort(), u"kol_vo ASC"_s);
        QCOMPARE(dm().Smena1.sort(), u"fio ASC"_s);
        test::click(journal().RadioButton4);
        QCOMPARE(journal().currentShift(), 4);
        QCOMPARE(journal().DBGrid2->gridModel().rowCount(), 1);
        journal().RadioButton3Click(); // not checked: nothing happens
        QCOMPARE(journal().currentShift(), 4);
        test::click(journal().RadioButton1);
        QCOMPARE(dm().Smena1.sort(), u"fio ASC"_s);
        QCOMPARE(dm().Smena2.sort(), u"kol_vo ASC"_s);
    }

    void gridKeepsDraggedWidthsAndFitsTheWindow()
    {
        QHeaderView* header = journal().DBGrid2->horizontalHeader();
        // Sizes are read after processEvents, so the layout has run. The visible sections must fit
        // in the viewport, leaving no horizontal scroll bar.
        QCoreApplication::processEvents();
        int total = 0;
        for (int c = 0; c < header->count(); ++c)
            total += header->isSectionHidden(c) ? 0 : header->sectionSize(c);
        QVERIFY2(total <= journal().DBGrid2->viewport()->width(), qPrintable(QString::number(total)));
        QVERIFY(!journal().DBGrid2->horizontalScrollBar()->isVisible());
        QVERIFY(journal().DBGrid2->columnWidth(5) > 0); // "Часы" has a width of its own
        header->resizeSection(1, 200); // the user drags "Марка изделия" narrower
        // A width dragged on one shift carries over to the others: the grid keeps it when it
        // switches to another data set.
        test::click(journal().RadioButton2);
        QCOMPARE(journal().DBGrid2->columnWidth(1), 200);
        QCOMPARE(journal().DBGrid2->columnWidth(0), 250);
        test::click(journal().RadioButton1);
        QCOMPARE(journal().DBGrid2->columnWidth(1), 200);
    }

    void restoringFromMinimisedKeepsTheUsersView()
    {
        // Comes back to 1 March after visiting 6 March, then sorts and moves to the third row
        // (recNo counts from 1).
        showDate(QDate(2021, 3, 6));
        showDate(QDate(2021, 3, 1));
        clickTitle(6);
        test::clickCell(journal().DBGrid2, 2, 0);
        const int row = dm().Smena1.recNo();
        QCOMPARE(row, 3);
        // the window system hides the minimised window and shows it again on restore
        QHideEvent hide;
        QSpontaneKeyEvent::setSpontaneous(&hide);
        QApplication::instance()->notify(&journal(), &hide); // notify keeps the event spontaneous
        QShowEvent show;
        QSpontaneKeyEvent::setSpontaneous(&show);
        QApplication::instance()->notify(&journal(), &show);
        // After a hide and show that came from the window system, the date, the sort and the
        // cursor are all unchanged.
        QCOMPARE(journal().DateT->date(), QDate(2021, 3, 1));
        QCOMPARE(dm().Smena1.sort(), u"kol_vo ASC"_s);
        QCOMPARE(dm().Smena1.recNo(), row);
        // a new display (hidden and shown by the program) activates the window again
        journal().hide();
        journal().show();
        // A show done by the program resets the date picker to today.
        QCOMPARE(journal().DateT->date(), QDate::currentDate());
    }

    void enterPressesNoButton()
    {
        // No button is default or auto-default, so Return, in the grid or in the window, clicks
        // nothing and leaves the window open, even with Button1 focused.
        QSignalSpy added(journal().Button1, &QPushButton::clicked);
        for (QPushButton* b : { journal().Button1, journal().Button2, journal().Button3, journal().Button5,
                 journal().Button8, journal().Button4 })
            QVERIFY(!b->autoDefault() && !b->isDefault());
        journal().Button1->setFocus();
        QTest::keyClick(journal().DBGrid2, Qt::Key_Return);
        QTest::keyClick(&journal(), Qt::Key_Return);
        QCOMPARE(added.count(), 0);
        QVERIFY(journal().isVisible());
    }

    void themeChangeRepaintsTheColouredControls()
    {
        // Under the dark Carbon theme, the unchecked shift button takes the theme's window colour,
        // while the checked shift keeps its green and the ticked day-off box its red. Text colours
        // follow the theme in every case, and the theme is set back to Windows at the end.
        test::click(journal().RadioButton2);
        showDate(QDate(2021, 3, 6)); // "Выходной" ticked, red
        test::choose(journal().ComboBox1, u"Carbon"_s);
        QCoreApplication::processEvents();
        const QPalette theme = QApplication::palette();
        QVERIFY(theme.color(QPalette::Window).lightness() < 128); // a dark theme
        QCOMPARE(journal().RadioButton1->palette().color(QPalette::Window), theme.color(QPalette::Window));
        QCOMPARE(journal().RadioButton1->palette().color(QPalette::WindowText), theme.color(QPalette::WindowText));
        QCOMPARE(journal().RadioButton2->palette().color(QPalette::Window), QColor(0, 128, 0));
        QCOMPARE(journal().RadioButton2->palette().color(QPalette::WindowText), theme.color(QPalette::WindowText));
        QCOMPARE(journal().CBox1->palette().color(QPalette::Window), QColor(255, 0, 0));
        QCOMPARE(journal().CBox1->palette().color(QPalette::WindowText), theme.color(QPalette::WindowText));
        fx_->forms().appearance().apply(u"Windows"_s);
    }

    void weekendTicksTheDayOff()
    {
        // 6 March 2021 is a Saturday, so the day-off box is ticked, red and bold; 1 March, a
        // Monday, clears it again.
        QVERIFY(!journal().CBox1->isChecked());
        showDate(QDate(2021, 3, 6));
        QVERIFY(journal().CBox1->isChecked());
        QCOMPARE(journal().CBox1->palette().color(QPalette::Window), QColor(255, 0, 0));
        QVERIFY(journal().CBox1->font().bold());
        QCOMPARE(column(1, u"w_id"_s), QStringList { u"1010"_s });
        showDate(QDate(2021, 3, 1));
        QVERIFY(!journal().CBox1->isChecked());
        QVERIFY(!journal().CBox1->font().bold());

        // a day chosen in the calendar reloads the records
        showDate(QDate(2021, 3, 6));
        QCOMPARE(column(1, u"w_id"_s), QStringList { u"1010"_s });
        QVERIFY(journal().CBox1->isChecked());
        showDate(QDate(2021, 3, 1));

        // a date typed in reloads with Enter
        journal().DateT->setFocus();
        // Typing 06 into the day section changes the picker's date, but the records load only on
        // Return. loadedDate reports the day actually loaded.
        journal().DateT->setSelectedSection(QDateTimeEdit::DaySection);
        QTest::keyClicks(journal().DateT, u"06"_s);
        QCOMPARE(journal().DateT->date(), QDate(2021, 3, 6));
        QTest::keyClick(journal().DateT, Qt::Key_Return);
        QCOMPARE(column(1, u"w_id"_s), QStringList { u"1010"_s });
        QCOMPARE(journal().loadedDate(), QDate(2021, 3, 6));
    }

    void dateChangedByKeyboardIsLoadedOnceCommitted()
    {
        journal().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&journal()));
        journal().DateT->setFocus();
        journal().DateT->setSelectedSection(QDateTimeEdit::DaySection);
        // Each arrow key moves the date by one day, and loading waits until the user has finished
        // choosing. QTRY_COMPARE keeps polling until the load has happened.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(journal().DateT, Qt::Key_Up); // 1 → 6 March, one day per key
        QCOMPARE(journal().DateT->date(), QDate(2021, 3, 6));
        QCOMPARE(journal().loadedDate(), QDate(2021, 3, 1)); // not yet: the user is still choosing
        QTRY_COMPARE(journal().loadedDate(), QDate(2021, 3, 6));
        QCOMPARE(column(1, u"w_id"_s), QStringList { u"1010"_s });
        QVERIFY(journal().CBox1->isChecked());
        // leaving the picker commits at once
        QVERIFY(journal().DBGrid2->hasFocus()); // the load moved the focus to the grid
        journal().DateT->setFocus();
        // Down gives 5 March. Moving the focus out of the picker loads that day at once, without
        // the wait.
        QTest::keyClick(journal().DateT, Qt::Key_Down);
        QCOMPARE(journal().DateT->date(), QDate(2021, 3, 5));
        test::clickCell(journal().DBGrid2, 0, 0); // the user clicks into the grid
        QVERIFY(!journal().DateT->hasFocus());
        QCOMPARE(journal().loadedDate(), QDate(2021, 3, 5));
    }

    void exitClosesTheJournal()
    {
        QVERIFY(journal().isVisible());
        test::trigger(journal().N5);
        QVERIFY(!journal().isVisible());
        QCOMPARE(journal().result(), int(QDialog::Rejected));
    }
};

TABEL_TEST(JournalTest)
#include "test_journal.moc"
