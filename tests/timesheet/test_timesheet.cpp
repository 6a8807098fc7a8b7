/*
 * Drives the timesheet window as a user would, through the journal's date picker and menu item. It
 * checks the month the window opens on, how the grids show and style hours, what a failed rebuild
 * leaves on screen, and the spreadsheet and printed output. init gives each test a new AppFixture
 * with these records loaded, and cleanup destroys it, so nothing carries over from one test to the
 * next. The window arrives as a dialog through the prompter, and the checks run while it is open.
 */
#include "db/data_module.h"
#include "journal/journal_window.h"
#include "support/app_fixture.h"
#include "support/gui.h"
#include "support/test_registry.h"
#include "support/xlsx_reader.h"
#include "timesheet/printed_timesheet.h"
#include "timesheet/timesheet_window.h"
#include "ui/db_grid.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using namespace tabel;

// The timesheet window from the journal's menu, over records of March 2022 of its own: Saturday
// the 5th and Monday the 7th.
class TimesheetTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::AppFixture> fx_;

    app::Forms& forms() { return fx_->forms(); }
    db::TDataModule6& dm() { return forms().dataModule(); }
    app::TForm1& journal() { return forms().journal(); }
    timesheet::TForm19& window() { return forms().timesheet(); }
    test::ScriptedPrompter& prompter() { return fx_->prompter(); }

    // The journal's date is chosen first because the window takes its month and year from it. The
    // callback is registered before the trigger so that it is in place when the window opens.
    void open(const QDate& day, const std::function<void(timesheet::TForm19&)>& fn)
    {
        test::chooseDay(journal().DateT, day);
        prompter().whileOpen([&](QDialog&) { fn(window()); });
        test::trigger(journal().N11);
    }
    // Finds the row by a linear search on w_id; -1 tells a test the worker has no row.
    static int rowOf(db::DataSet& rows, int worker)
    {
        for (int r = 0; r < rows.recordCount(); ++r)
            if (rows.value(r, rows.fieldIndex(u"w_id"_s)).toInt() == worker)
                return r;
        return -1;
    }
    // Gives an invalid QColor when the header sets no foreground, as on an ordinary weekday.
    QColor title(ui::DBGrid* grid, int column)
    {
        return grid->gridModel().headerData(column, Qt::Horizontal, Qt::ForegroundRole).value<QColor>();
    }

private slots:
    // 99101 has a record of 0 hours on the 7th, which makes a zero cell. 99103 has 3 hours in
    // shift 2 and 5 in shift 4 on the same day. The 2024-02-29 record is for the leap-day check.
    void init()
    {
        fx_ = std::make_unique<test::AppFixture>();
        // two persons of one name (99101, 99102); hours in shift 2 on the Saturday and the Monday,
        // overtime on the Monday
        fx_->db().load(uR"(
insert into cmn_contractor.person (id, s_code, s_caption, b_employee) values
  (990000000101, '99101', 'Ъ-Двойник Иван', true), (990000000102, '99102', 'Ъ-Двойник Иван', true),
  (990000000103, '99103', 'Ъ-Третий Пётр', true);
insert into accounts_dep.smena (w_id, i_id, o_id, kol_vo, data, smena, cena, time, ok)
select w, 1001, (select min(id) from accounts_dep.oper), 1, d, s, 10, t, 'no'
from (values (99101, date '2022-03-05', 2, 8), (99102, date '2022-03-05', 2, 10), (99101, date '2022-03-07', 2, 0),
             (99103, date '2022-03-07', 2, 3), (99103, date '2022-03-07', 4, 5), (99101, date '2024-02-29', 1, 7)) v(w, d, s, t);
)"_s);
        // Shown because the gui helpers fail on hidden controls.
        journal().show();
    }
    void cleanup()
    {
        journal().hide();
        fx_.reset();
    }

    // A journal date of 10 February 2024 selects February 2024, and the year list runs from 2007
    // to the year after the current one.
    void opensOnTheJournalsMonth()
    {
        open(QDate(2024, 2, 10), [&](timesheet::TForm19& w) {
            QCOMPARE(w.ComboBox1->currentText(), u"Февраль"_s);
            QCOMPARE(w.ComboBox2->currentText(), u"2024"_s);
            QCOMPARE(w.ComboBox2->itemText(w.ComboBox2->count() - 1), QString::number(QDate::currentDate().year() + 1));
            QCOMPARE(w.ComboBox2->itemText(0), u"2007"_s);
            QCOMPARE(title(w.DBGrid1, 29), QColor()); // the 29th of a leap February is a day
            QCOMPARE(title(w.DBGrid1, 30), QColor(192, 192, 192));
            QCOMPARE(title(w.DBGrid1, 3), QColor(255, 0, 0)); // Saturday the 3rd
            QCOMPARE(title(w.DBGrid1, 5), QColor());
            test::click(w.Button1); // rebuild February: the 29th is counted
            QVERIFY(!w.PB->isVisible());
            // Worker 99101's 7 hours on 29 February land in its shift-1 row once the rebuild
            // counts that day.
            const int row = rowOf(dm().H_Tabel_1, 99101);
            QVERIFY(row >= 0);
            QCOMPARE(w.DBGrid1->cellText(row, 29), u"7"_s);
        });
        QVERIFY(!dm().H_Tabel_1.isOpen()); // closed after the window
    }

    // After the rebuild, the shift-2 grid has rows for 99101 (8 on Saturday the 5th, 0 on Monday
    // the 7th), 99102 (10 on the 5th) and 99103 (3 on the 7th). 99103's shift-4 hours are not in
    // the shift-1 grid.
    void rebuiltGridsAndTheirStyling()
    {
        open(QDate(2022, 3, 20), [&](timesheet::TForm19& w) {
            test::click(w.Button1);
            db::Query& shift2 = dm().H_Tabel_2;
            const int eight = rowOf(shift2, 99101);
            const int ten = rowOf(shift2, 99102);
            const int three = rowOf(shift2, 99103);
            QVERIFY(eight >= 0 && ten >= 0 && three >= 0);
            QCOMPARE(rowOf(dm().H_Tabel_1, 99103), -1); // overtime has no tab
            // The selection is cleared so that a selected cell's highlight does not enter the
            // compared style.
            w.DBGrid2->selectionModel()->clearSelection();
            const auto style = [&](int row, int day) { return w.DBGrid2->cellStyle(row, day); };
            QCOMPARE(w.DBGrid2->cellText(eight, 5), u"8"_s);
            QCOMPARE(style(eight, 5).text, QColor(255, 0, 0)); // Saturday: red, 8 bold
            QVERIFY(style(eight, 5).font.bold());
            QVERIFY(style(ten, 5).font.bold()); // above 8: bold on green
            QCOMPARE(style(ten, 5).background, QColor(192, 220, 192));
            QCOMPARE(style(eight, 7).text, QColor(192, 192, 192)); // a weekday zero: silver
            QCOMPARE(style(eight, 6).text, QColor(255, 0, 0)); // a Sunday zero stays red
            QVERIFY(!style(three, 7).font.bold());
            QCOMPARE(w.DBGrid2->cellText(three, 32), u"3"_s); // "Итого"
            QVERIFY(style(three, 32).font.bold());
            QCOMPARE(style(three, 32).background, QColor(225, 228, 255));
        });
    }

    // The trigger makes every write to h_tabel raise an error, so the rebuild fails. The error
    // text must reach the prompter, and the grid must still show the row as the load left it: 4 on
    // day 1 from the record, and an 8 in the 30th, a day February does not have.
    void aFailedRebuildShowsTheMonthAsItStays()
    {
        // February 2022 has a stored row with an 8 on the 30th, and the rebuild fails on the way
        fx_->db().load(uR"(
insert into accounts_dep.smena (w_id, i_id, o_id, kol_vo, data, smena, cena, time, ok)
select 99103, 1001, min(id), 1, date '2022-02-01', 1, 10, 4, 'no' from accounts_dep.oper;
update accounts_dep.h_tabel set d30 = 8 where w_id = 99103 and smena = 1 and month = 2 and year = 2022;
create function public.refuse() returns trigger language plpgsql as $$
begin raise exception 'Ъ-сбой перестроения'; end $$;
create trigger refuse before insert or update or delete on accounts_dep.h_tabel for each row execute function public.refuse();
)"_s);
        open(QDate(2022, 2, 10), [&](timesheet::TForm19& w) {
            const int row = rowOf(dm().H_Tabel_1, 99103);
            QVERIFY(row >= 0);
            w.DBGrid1->selectionModel()->clearSelection();
            // past the month's end an 8 is drawn in the window-text colour, as a day's 8 is
            QCOMPARE(w.DBGrid1->cellStyle(row, 30).text, w.DBGrid1->palette().color(QPalette::Text));
            test::click(w.Button1);
            QVERIFY(!fx_->prompter().texts().isEmpty());
            QVERIFY2(fx_->prompter().texts().back().contains(u"Ъ-сбой перестроения"_s),
                qPrintable(fx_->prompter().texts().back()));
            // Cleared so that later checks of the prompter start empty.
            fx_->prompter().clear();
            QVERIFY(dm().H_Tabel_1.isOpen());
            QCOMPARE(w.DBGrid1->cellText(rowOf(dm().H_Tabel_1, 99103), 1), u"4"_s); // rolled back, shown
        });
    }

    // The back-reference in the pattern requires the two counts in Button2's caption to be equal.
    // In the sheet, row 1 is the caption and row 2 the titles; column 1 holds the name, columns 2
    // to 32 days 1 to 31, and column 33 the total. Both workers of one name share a line: 8 + 10 =
    // 18 on the 5th, in column 6. 99103's 3 hours in shift 2 and 5 in shift 4 on the 7th give 8 in
    // column 8.
    void spreadsheetOfTheMonth()
    {
        open(QDate(2022, 3, 20), [&](timesheet::TForm19& w) {
            test::click(w.Button1);
            test::click(w.Button2);
            const QRegularExpression counted(uR"(^Excel \((\d+) из \1\)$)"_s); // every row counted
            QVERIFY2(counted.match(w.Button2->text()).hasMatch(), qPrintable(w.Button2->text()));
        });
        QCOMPARE(fx_->openedSpreadsheets().size(), 1);
        const test::XlsxSheet sheet = test::readXlsx(fx_->openedSpreadsheets()[0]);
        QVERIFY(sheet.ok);
        QCOMPARE(sheet.at(1, 1)->text, u"Март 2022"_s);
        QVERIFY(sheet.at(1, 1)->bold && sheet.at(1, 1)->textFormat);
        QCOMPARE(sheet.at(2, 1)->text, u"Фамилия И.О."_s);
        QCOMPARE(sheet.at(2, 2)->text, u"1"_s);
        QCOMPARE(sheet.at(2, 33)->text, u"Итого"_s);
        int twins = -1;
        int third = -1;
        // Rows are found by name because their order is not checked.
        for (int r = 3; r <= sheet.rows(); ++r) {
            if (sheet.at(r, 1)->text == u"Ъ-Двойник Иван"_s)
                twins = r;
            if (sheet.at(r, 1)->text == u"Ъ-Третий Пётр"_s)
                third = r;
        }
        QVERIFY(twins > 0 && third > 0);
        QCOMPARE(sheet.at(twins, 6)->text.toInt(), 18); // one name: both workers' hours
        QVERIFY(sheet.at(twins, 6)->number);
        QCOMPARE(sheet.at(twins, 33)->text.toInt(), 18);
        QCOMPARE(sheet.at(third, 8)->text.toInt(), 8); // shift 2 and overtime
        QCOMPARE(sheet.at(third, 33)->text.toInt(), 8);
        QCOMPARE(sheet.at(third, 32)->text, u"0"_s); // all 31 days written
    }
    // Worker n gets n mod 9 hours on the 1st and 4 on the 31st in shift 1; 99201 also has 5 in
    // shift 4 on the 1st.
    void printedTimesheet()
    {
        // 40 names in the month: two landscape pages, the caption and the day titles on both
        fx_->db().load(uR"(
insert into cmn_contractor.person (id, s_code, s_caption, b_employee)
select 990000000200 + n, (99200 + n)::text, 'Ъ-Работник ' || lpad(n::text, 2, '0'), true from generate_series(1, 40) n;
insert into accounts_dep.h_tabel (w_id, smena, month, year, d1, d31)
select 99200 + n, 1, 3, 2022, n % 9, 4 from generate_series(1, 40) n;
insert into accounts_dep.h_tabel (w_id, smena, month, year, d1) values (99201, 4, 3, 2022, 5);
)"_s);
        const QString pdf = fx_->appData() + u"/timesheet.pdf"_s;
        open(QDate(2022, 3, 20), [&](timesheet::TForm19& w) {
            // The nested callback handles the print preview opened from inside the timesheet
            // dialog. saveAs supplies the answer to the file dialog that the save action raises.
            prompter().whileOpen([&](QDialog& preview) {
                QVERIFY(preview.windowState() & Qt::WindowMaximized);
                QAction* save = test::actionByText(preview, u"Сохранить в PDF…"_s);
                QVERIFY(save);
                prompter().saveAs(pdf);
                save->trigger();
            });
            test::click(w.Button6);
        });
        timesheet::TForm15& printed = forms().printedTimesheet();
        QCOMPARE(printed.definition().orientation, QPageLayout::Landscape);
        // The report's query is closed again once printing is over.
        QVERIFY(!printed.H_Tabel.isOpen());
        const std::vector<report::Page> pages = printed.prepare(3, 2022);
        QVERIFY(pages.size() >= 2);
        for (size_t p = 0; p < pages.size(); ++p) {
            const QStringList texts = pages[p].texts();
            QCOMPARE(texts.value(0), u"Март 2022 г."_s); // repeated on every page
            QVERIFY(texts.contains(u"31"_s) && texts.contains(u"Итого"_s));
            QCOMPARE(texts.last(), QString::number(p + 1)); // the page number
        }
        // Ъ-Работник 01: 1 hour in shift 1 and 5 of overtime on the 1st, 4 on the 31st: 10
        const QStringList first = pages[0].texts();
        const qsizetype at = first.indexOf(u"Ъ-Работник 01"_s);
        QVERIFY(at > 0);
        // In a page's texts a name is followed by its 31 day values and then its total. So at + 1
        // is day 1 (1 + 5 = 6) and at + 32 is the total (1 + 5 + 4 = 10).
        QCOMPARE(first.value(at + 1), u"6"_s);
        QCOMPARE(first.value(at + 32), u"10"_s);
        QVERIFY(QFile::exists(pdf));
        // The external tools qpdf and pdftotext must be on PATH, and each is given 30 seconds.
        QProcess check;
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(u"qpdf"_s, { u"--check"_s, pdf });
        QVERIFY(check.waitForFinished(30000));
        QVERIFY2(check.exitCode() == 0, check.readAll().constData());
        QProcess text;
        text.start(u"pdftotext"_s, { pdf, u"-"_s });
        QVERIFY(text.waitForFinished(30000));
        const QString written = QString::fromUtf8(text.readAllStandardOutput());
        // The caption appears once per page, so the saved PDF must hold as many captions as
        // prepare gave pages.
        QCOMPARE(written.count(u"Март 2022 г."_s), int(pages.size()));
        // an empty month still prints its page
        const std::vector<report::Page> empty = printed.prepare(3, 2007);
        QCOMPARE(empty.size(), size_t(1));
        QVERIFY(empty[0].texts().contains(u"Итого"_s));
    }
};

TABEL_TEST(TimesheetTest)
#include "test_timesheet.moc"
