/*
 * Checks, through the journal window, the corrections a user makes after records are accepted:
 * reversing a record from the grid's context menu, closing and reopening a month, which actions
 * each role gets, and accepting several selected rows at once. Each test function gets a fresh
 * AppFixture in init, which also picks the material with the most free stock, and cleanup hides
 * the journal and destroys the fixture. Records are inserted straight into the database by
 * record(), and accepted() accepts one as well. showJournalAs then applies a login's rights and
 * loads the records' day. Any dialog an action opens is answered by a prompter().whileOpen
 * callback, which must be registered before the action is triggered.
 */
#include "app/login_window.h"
#include "db/data_module.h"
#include "db/db_error.h"
#include "db/query.h"
#include "domain/production_records.h"
#include "domain/record_parts.h"
#include "journal/corrections_dialogs.h"
#include "journal/journal_window.h"
#include "support/app_fixture.h"
#include "support/gui.h"
#include "support/test_registry.h"
#include "timesheet/timesheet_window.h"
#include "ui/appearance.h"
#include "ui/db_grid.h"

#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>
#include <memory>

using namespace Qt::StringLiterals;
using namespace tabel;

// Corrections after acceptance as a user makes them in the journal: a reversal from the grid's
// menu, closing a month and the closed months, many records accepted at once. The records are
// its own, on Monday 2 March 2026, each with the price its operation's norm gives.
class CorrectionsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::AppFixture> fx_;
    // Every record inserted by record() carries this date, and showJournalAs chooses it in the
    // date picker, so the grid loads exactly the test's own records.
    const QDate day_ { 2026, 3, 2 };
    // Set in init, which fails the test when the query yields 0.
    Id goods_ = 0; // a material with free stock

    app::TForm1& journal() { return fx_->forms().journal(); }
    db::TDataModule6& dm() { return fx_->forms().dataModule(); }
    test::ScriptedPrompter& prompter() { return fx_->prompter(); }
    // Reads one value straight from the database on the data module's connection, so a check does
    // not depend on what the grid happens to display.
    db::Value scalar(const QString& sql) { return test::scalar(dm().ADO_DB, sql); }

    // An open record of the worker (personnel code) on the day, shift 1, with or without material.
    Id record(int worker, double quantity, bool material = true)
    {
        // Inserts one row for product 1001 on shift 1, using the lowest operation id of that
        // product that has a norm priced above zero. The price is the smallest norm price of that
        // operation, rounded to four places. The mark is 'no', so every record starts unaccepted,
        // and the returning clause hands back the new id.
        db::Query insert(dm().ADO_DB, uR"(
insert into accounts_dep.smena (w_id, i_id, o_id, kol_vo, brak, data, smena, cena, color, time, vvod, ok, prize)
select :w, 1001, o.id, :q, 0, :d, 1, (select round(min(n.price)::numeric, 4) from accounts_dep.norm n where n.o_id = o.id),
       0, 8, :d, 'no', 0
from accounts_dep.oper o
where o.id = (select min(o2.id) from accounts_dep.oper o2 where o2.i_id = 1001 and exists
              (select from accounts_dep.norm n2 where n2.o_id = o2.id and n2.price > 0))
returning id)"_s);
        insert.setParam(u"w"_s, worker);
        insert.setParam(u"q"_s, quantity);
        insert.setParam(u"d"_s, day_);
        insert.open();
        const Id id = insert.field(u"id"_s).toId();
        // A record made with material false has no material consumption; it is the case that
        // acceptance refuses with "Не заведен расход ТМЦ!". Any other record consumes 0.5 of
        // goods_.
        if (material)
            addMaterial(dm(), id, goods_, 0.5);
        return id;
    }
    Id accepted(int worker, double quantity)
    {
        // The record gets its material first, because accepting it needs one; an accepted record
        // is what a reversal applies to.
        const Id id = record(worker, quantity);
        acceptRecord(dm(), id);
        return id;
    }

    // The journal as a login of the given kind sees it, on the records' day.
    void showJournalAs(const QString& login)
    {
        // Rights are applied before the window is shown and before the day is chosen, so the menu
        // items are already set for this login when the grid loads.
        journal().applyRights(app::rightsFor(login, fx_->options().site));
        for (int shift = 1; shift <= 4; ++shift) // as the login binds it
            dm().smenaQuery(shift).setParam(u"ok"_s, u"ta"_s);
        journal().show();
        // Choosing the day is what loads the shift queries, so every parameter above must be set
        // before this step.
        test::chooseDay(journal().DateT, day_);
    }
    int rowOf(Id id)
    {
        // Looks up the id by a linear scan of the shift-1 query in its current order and returns
        // -1 when the id is absent. Sorting and reloading move rows, so callers look a row up
        // again each time instead of keeping its number.
        db::Query& q = dm().Smena1;
        for (int r = 0; r < q.recordCount(); ++r)
            if (q.value(r, q.fieldIndex(u"id"_s)).toId() == id)
                return r;
        return -1;
    }
    // Id of the record under the shift-1 query's cursor, which is the grid's current row.
    Id currentId() { return dm().Smena1.field(u"id"_s).toId(); }
    // Grid column of the acceptance mark: it holds the colour, the strike-out and the tooltip that
    // the reversal tests check.
    static constexpr int okColumn = 10;

private slots:
    void init()
    {
        // A new fixture for every test function and every data row, so records made by one test
        // never reach the next.
        fx_ = std::make_unique<test::AppFixture>();
        // Ranks materials by their consignment quantity minus their reserved quantity and takes
        // the largest. coalesce counts a material with no reserves as having zero reserved.
        goods_ = scalar(uR"(
select c.id_gds from cmn_gds_and_srv.consignment c group by c.id_gds
order by sum(c.f_qty) - coalesce((select sum(r.f_qty) from mnf_doc.reserve r where r.id_gds = c.id_gds), 0) desc
limit 1)"_s)
                     .toId();
        QVERIFY(goods_ != 0);
    }
    void cleanup()
    {
        // The journal is hidden before the fixture that owns it is destroyed.
        journal().hide();
        fx_.reset();
    }

    void reversalFromTheGridsMenu()
    {
        // Both records go to shift 1, because record() always inserts smena 1, so both appear in
        // Smena1 and in the grid.
        const Id original = accepted(1001, 10);
        const Id open = record(1002, 5);
        showJournalAs(u"sys"_s);
        test::clickTitle(journal().DBGrid2, 6); // by quantity: the sort stays after the reversal
        const QString sort = dm().Smena1.sort();
        QVERIFY(journal().NStorno->isVisible());
        QCOMPARE(journal().DBGrid2->actions(), (QList<QAction*> { journal().NHistory, journal().NStorno }));
        // The reversal action must be disabled on an open record. No prompter callback is pending
        // yet, so the action is not triggered here.
        test::clickCell(journal().DBGrid2, rowOf(open), 0);
        QVERIFY(!journal().NStorno->isEnabled()); // an open record is not reversed
        test::clickCell(journal().DBGrid2, rowOf(original), 0);
        QVERIFY(journal().NStorno->isEnabled());

        // the user thinks again: nothing happens
        prompter().whileOpen([&](QDialog& d) { test::click(dynamic_cast<app::ReasonDialog&>(d).Button2); });
        test::trigger(journal().NStorno);
        QCOMPARE(scalar(u"select count(*) from accounts_dep.smena where storno_of is not null"_s).toInt(), 0);

        // a reason is required: the window refuses an empty one and stays open
        prompter().whileOpen([&](QDialog& d) {
            auto& w = dynamic_cast<app::ReasonDialog&>(d);
            QCOMPARE(w.windowTitle(), u"Сторно записи"_s);
            QVERIFY2(w.Label1->text().startsWith(u"Сторно записи № "_s + QString::number(original) + u": "_s),
                qPrintable(w.Label1->text()));
            test::typeInto(w.Edit1, u"   "_s);
            test::click(w.Button1);
            QVERIFY(w.isVisible());
            test::typeInto(w.Edit1, u"Количество введено дважды"_s);
            test::click(w.Button1);
        });
        test::trigger(journal().NStorno);
        // Only that error goes through the prompter: the reversal itself asks for no confirmation
        // once a reason is given.
        QCOMPARE(prompter().texts(), QStringList { u"Укажите причину."_s });
        QCOMPARE(prompter().shown().front().flags, int(ui::ErrorOk));

        // The reversal is the row whose storno_of points at the original; an id of 0 would mean
        // that no reversal row was written.
        const Id reversal
            = scalar(u"select id from accounts_dep.smena where storno_of = "_s + QString::number(original)).toId();
        QVERIFY(reversal != 0);
        // The grid reloads with three rows: the original, the open record and the new reversal,
        // all on the same day and shift.
        QCOMPARE(dm().Smena1.recordCount(), 3);
        QCOMPARE(dm().Smena1.sort(), sort);
        QCOMPARE(currentId(), original); // the journal keeps its place
        // The reason is written twice to the history, once for the new reversal and once for the
        // record it cancels, listed in id order.
        QCOMPARE(
            scalar(u"select string_agg(action || ': ' || reason, '; ' order by id) from accounts_dep.smena_history "
                   "where reason is not null"_s)
                .toText(),
            u"сторно: Количество введено дважды; сторнирована: Количество введено дважды"_s);

        // the marks: a reversal says so in a colour of its own, the record it cancels is struck out
        ui::DBGrid* grid = journal().DBGrid2;
        // Rows are looked up by id after the reload, because the reversal has moved them.
        const ui::CellStyle reversed = grid->cellStyle(rowOf(original), okColumn);
        const ui::CellStyle storno = grid->cellStyle(rowOf(reversal), okColumn);
        QCOMPARE(grid->cellText(rowOf(reversal), okColumn), u"сторно"_s);
        QCOMPARE(storno.text, QColor(128, 0, 160));
        QCOMPARE(storno.toolTip, u"Сторно записи № "_s + QString::number(original));
        // A real tooltip event at the cell's centre, sent to the viewport, checks that the tooltip
        // is actually shown and not only stored in the cell style.
        const QPoint at = grid->visualRect(grid->model()->index(rowOf(reversal), okColumn)).center();
        QHelpEvent rest(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at)); // the mouse rests on it
        QCoreApplication::sendEvent(grid->viewport(), &rest);
        QCOMPARE(QToolTip::text(), storno.toolTip);
        QCOMPARE(grid->cellText(rowOf(original), okColumn), u"ok"_s);
        QVERIFY(reversed.font.strikeOut());
        QCOMPARE(reversed.toolTip, u"Сторнирована: сторно — запись № "_s + QString::number(reversal));
        // The struck-out original uses none of the other mark colours: not the accepted green, not
        // the unaccepted red, not the reversal colour.
        for (const QColor& c : { QColor(0, 128, 0), QColor(255, 0, 0), storno.text })
            QVERIFY(reversed.text != c);
        QVERIFY(!grid->cellStyle(rowOf(open), okColumn).font.strikeOut());
        QVERIFY(grid->cellStyle(rowOf(open), okColumn).toolTip.isEmpty());
        // The reversal carries the original's quantity negated, so 10 becomes -10 in the quantity
        // column.
        QCOMPARE(grid->cellText(rowOf(reversal), 6), u"-10"_s);
        // a reversal and the record it cancels are not reversed again
        QVERIFY(!journal().NStorno->isEnabled());
        test::clickCell(grid, rowOf(reversal), 0);
        QVERIFY(!journal().NStorno->isEnabled());
        // on a dark theme the reversal's colour stays readable
        test::clickCell(grid, rowOf(open), 0);
        // Under the dark Carbon theme the reversal colour changes from (128, 0, 160) to the
        // lighter (205, 150, 255). The theme is set back to Windows afterwards.
        test::choose(journal().ComboBox1, u"Carbon"_s);
        QCoreApplication::processEvents(); // the grid takes the theme's palette
        QCOMPARE(grid->cellStyle(rowOf(reversal), okColumn).text, QColor(205, 150, 255));
        fx_->forms().appearance().apply(u"Windows"_s);
        // and the next load of the date shows the same
        test::click(journal().Button8);
        QCOMPARE(grid->cellText(rowOf(reversal), okColumn), u"сторно"_s);
    }

    void correctionsFollowTheRole_data()
    {
        // Each row gives a login and whether its role accepts records. The first three expect the
        // reversal action, month closing and multi-row selection; master expects none of them.
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("accepting");
        QTest::newRow("sys") << u"sys"_s << true;
        QTest::newRow("extra rights") << u"glavmaster"_s << true;
        QTest::newRow("restricted") << u"kontrol1"_s << true;
        QTest::newRow("master") << u"master"_s << false;
    }
    void correctionsFollowTheRole()
    {
        QFETCH(QString, login);
        QFETCH(bool, accepting);
        const Id original = accepted(1001, 10);
        record(1002, 5);
        showJournalAs(login);
        test::clickCell(journal().DBGrid2, rowOf(original), 0);
        QCOMPARE(journal().NStorno->isVisible(), accepting);
        QCOMPARE(journal().NStorno->isEnabled(), accepting);
        QCOMPARE(journal().NCloseMonth->isEnabled(), accepting);
        // Calculation and the list of closed months stay enabled for every role; only the
        // accepting actions follow the role.
        QVERIFY(journal().NCalc->menuAction()->isEnabled());
        QVERIFY(journal().NClosedMonths->isEnabled());
        // Ctrl + click selects a second row only for the accepting role
        test::clickCell(journal().DBGrid2, rowOf(original) == 0 ? 1 : 0, 0, Qt::ControlModifier);
        QCOMPARE(journal().DBGrid2->selectedRows().size(), accepting ? 2 : 1);
    }

    void closingAMonthAndReopeningIt()
    {
        const Id original = accepted(1001, 10);
        showJournalAs(u"sys"_s);
        QVERIFY(!journal().LabelClosed->isVisible());
        // The dialog's default is the month before today's: day 1 of the current month minus one
        // month. In January, for example, this gives December of the year before.
        const QDate previous = QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1).addMonths(-1);
        prompter().whileOpen([&](QDialog& d) {
            auto& w = dynamic_cast<app::CloseMonthDialog&>(d);
            QCOMPARE(w.monthNumber(), previous.month()); // the previous month at first
            QCOMPARE(w.yearNumber(), previous.year());
            test::choose(w.ComboBox1, u"Март"_s);
            test::choose(w.ComboBox2, u"2026"_s);
            test::typeInto(w.Edit1, u"Зарплата за март выплачена"_s);
            // Yes is queued before Button1 is clicked, so it answers the confirmation the close
            // asks for; that confirmation is the only message recorded.
            prompter().answer(ui::Answer::Yes);
            test::click(w.Button1);
        });
        test::trigger(journal().NCloseMonth);
        QCOMPARE(prompter().shown().size(), size_t(1));
        QVERIFY(prompter().shown()[0].text.startsWith(u"Закрыть месяц Март 2026?"_s));
        QCOMPARE(prompter().shown()[0].flags, int(ui::WarningYesNo));
        // A closed month is stored under its first day, together with the login that closed it and
        // the reason.
        QCOMPARE(scalar(u"select closed_by || ': ' || reason from accounts_dep.closed_month "
                        "where month = date '2026-03-01'"_s)
                     .toText(),
            u"sys: Зарплата за март выплачена"_s);
        QVERIFY(journal().LabelClosed->isVisible());
        QCOMPARE(journal().LabelClosed->text(), u"Месяц закрыт"_s);
        // Clears the recorded messages, so the next checks see only the refusals.
        prompter().clear();

        // closing it again, and a reversal in it, are refused in the server's words
        prompter().whileOpen([&](QDialog& d) {
            auto& w = dynamic_cast<app::CloseMonthDialog&>(d);
            test::choose(w.ComboBox1, u"Март"_s);
            test::choose(w.ComboBox2, u"2026"_s);
            prompter().answer(ui::Answer::Yes);
            test::click(w.Button1);
            QVERIFY(w.isVisible()); // refused: the user may choose another month
        });
        test::trigger(journal().NCloseMonth);
        // The refusal text comes from the server and names the month as MM.yyyy.
        QCOMPARE(prompter().shown().back().text, u"Месяц 03.2026 уже закрыт."_s);
        test::clickCell(journal().DBGrid2, rowOf(original), 0);
        prompter().whileOpen([&](QDialog& d) {
            auto& w = dynamic_cast<app::ReasonDialog&>(d);
            test::typeInto(w.Edit1, u"Ошибка"_s);
            test::click(w.Button1);
        });
        test::trigger(journal().NStorno);
        // The reversal of a record in the closed month is refused, and no storno row appears.
        QVERIFY2(prompter().shown().back().text.startsWith(u"Месяц 03.2026 закрыт"_s),
            qPrintable(prompter().shown().back().text));
        QCOMPARE(scalar(u"select count(*) from accounts_dep.smena where storno_of is not null"_s).toInt(), 0);
        prompter().clear();

        // the timesheet says so for that month only
        timesheet::TForm19& sheet = fx_->forms().timesheet();
        // The timesheet opens modally, so its checks run inside the callback. Its label shows
        // today's date, because the month was closed during this test, followed by the login and
        // the reason. The label hides for April and comes back for March.
        prompter().whileOpen([&](QDialog&) {
            QVERIFY(sheet.LabelClosed->isVisible());
            QVERIFY2(sheet.LabelClosed->text().startsWith(
                         u"Месяц закрыт "_s + QDate::currentDate().toString(u"dd.MM.yyyy"_s)),
                qPrintable(sheet.LabelClosed->text()));
            QVERIFY(sheet.LabelClosed->text().endsWith(u", sys: Зарплата за март выплачена"_s));
            test::choose(sheet.ComboBox1, u"Апрель"_s);
            QVERIFY2(!sheet.LabelClosed->isVisible(), qPrintable(sheet.LabelClosed->text()));
            test::choose(sheet.ComboBox1, u"Март"_s);
            QVERIFY(sheet.LabelClosed->isVisible());
        });
        test::trigger(journal().N11);

        // the list of closed months; sys may reopen one, with a reason
        prompter().whileOpen([&](QDialog& d) {
            // The list has one row. Button1 reopens the month through a nested reason dialog,
            // which refuses an empty reason first. After reopening the list is empty, and Button2
            // closes the window.
            auto& w = dynamic_cast<app::ClosedMonthsDialog&>(d);
            QCOMPARE(w.Grid1->rowCount(), 1);
            QCOMPARE(w.Grid1->item(0, 0)->text(), u"Март 2026"_s);
            QCOMPARE(w.Grid1->item(0, 2)->text(), u"sys"_s);
            QCOMPARE(w.Grid1->item(0, 3)->text(), u"Зарплата за март выплачена"_s);
            QVERIFY(w.Button1->isVisible());
            prompter().whileOpen([&](QDialog& r) {
                auto& reason = dynamic_cast<app::ReasonDialog&>(r);
                QCOMPARE(reason.windowTitle(), u"Открытие месяца"_s);
                test::click(reason.Button1);
                QVERIFY(reason.isVisible());
                test::typeInto(reason.Edit1, u"Перерасчёт премии"_s);
                test::click(reason.Button1);
            });
            test::click(w.Button1);
            QCOMPARE(w.Grid1->rowCount(), 0);
            test::click(w.Button2);
        });
        test::trigger(journal().NClosedMonths);
        // The empty reason gave the only message of this step.
        QCOMPARE(prompter().texts(), QStringList { u"Укажите причину."_s });
        QVERIFY(!journal().LabelClosed->isVisible());
        // The history of closed months keeps both actions, closing and opening, each with its
        // login and reason, in id order.
        QCOMPARE(scalar(u"select string_agg(login || ' ' || action || ' ' || coalesce(reason, ''), '; ' order by id) "
                        "from accounts_dep.closed_month_history"_s)
                     .toText(),
            u"sys закрытие Зарплата за март выплачена; sys открытие Перерасчёт премии"_s);
    }

    // Reopening takes the pay office's own right: sys holds it in the demo, a controller does not.
    void reopeningTakesItsOwnRight_data()
    {
        // Each row logs in through the login form with its own credentials and states whether that
        // login may reopen a month.
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("mayReopen");
        QTest::newRow("controller") << u"kontrol1"_s << u"kontrol1"_s << false;
        QTest::newRow("sys") << u"sys"_s << u"tovmask"_s << true;
    }
    void reopeningTakesItsOwnRight()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(bool, mayReopen);
        // This test needs a real login, so the default fixture is replaced by one that does not
        // start. The arguments naming the server and the test database are set before start.
        fx_.reset();
        test::AppFixture::Setup setup;
        setup.start = false;
        fx_ = std::make_unique<test::AppFixture>(setup);
        fx_->options().arguments = QStringList { fx_->options().site.defaultServer, fx_->db().name() };
        fx_->start();
        db::Connection& sys = fx_->db().connection();
        // The month is closed on the fixture's own connection before anyone logs in, so both
        // logins find it closed.
        sys.execute(u"select accounts_dep.close_month(2026, 3, 'Зарплата выплачена')"_s);
        app::TForm23& form = fx_->forms().login();
        form.Edit1->setText(login);
        form.Edit2->setText(password);
        prompter().whileOpen([&](QDialog&) {
            // Inside the login's modal flow, the data module's connection runs as the logged-in
            // user.
            QCOMPARE(scalar(u"select session_user::text"_s).toText(), login);
            prompter().whileOpen([&](QDialog& d) {
                auto& w = dynamic_cast<app::ClosedMonthsDialog&>(d);
                QCOMPARE(w.Grid1->rowCount(), 1); // every login reads the list
                QCOMPARE(w.Button1->isVisible(), mayReopen);
                if (!mayReopen)
                    return;
                prompter().whileOpen([&](QDialog& r) {
                    auto& reason = dynamic_cast<app::ReasonDialog&>(r);
                    test::typeInto(reason.Edit1, u"Перерасчёт"_s);
                    test::click(reason.Button1);
                });
                test::click(w.Button1);
            });
            test::trigger(journal().NClosedMonths);
            // what the window does not offer, the server refuses too
            if (!mayReopen)
                QVERIFY_THROWS_EXCEPTION(db::DbError, reopenMonth(dm(), 2026, 3, u"Перерасчёт"_s));
            test::click(journal().Button4);
        });
        test::click(form.Button1);
        // Neither case shows a message: for the controller the server's refusal arrives as a
        // db::DbError, which the check above catches.
        QCOMPARE(prompter().texts(), QStringList {});
        // Counted on the fixture's own connection, because the data module now runs as the
        // logged-in user. The month is gone only when it was reopened.
        QCOMPARE(test::scalar(sys, u"select count(*) from accounts_dep.closed_month"_s).toInt(), mayReopen ? 0 : 1);
    }

    void manyRecordsAcceptedAtOnce_data()
    {
        // Each row names how the third of five selected records is refused, and a piece of text
        // its refusal line must contain.
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no materials") << u"no materials"_s << u"Не заведен расход ТМЦ!"_s;
        QTest::newRow("accepted meanwhile") << u"accepted"_s << u"уже принята"_s;
        QTest::newRow("deleted meanwhile") << u"deleted"_s << u"удал"_s;
        QTest::newRow("not enough stock") << u"stock"_s << u"Недостаточно ТМЦ"_s;
    }
    void manyRecordsAcceptedAtOnce()
    {
        QFETCH(QString, refusal);
        QFETCH(QString, reason);
        QList<Id> ids;
        // Five records, for workers 1001 to 1005, with quantities 2 to 6; the third (index 2) is
        // the one made to fail.
        for (int k = 0; k < 5; ++k)
            ids << record(1001 + k, 2 + k, !(k == 2 && refusal == u"no materials"_s));
        const Id refused = ids[2];
        if (refusal == u"stock"_s)
            addMaterial(dm(), refused, goods_, 1e8);
        const Id other = record(1010, 1); // not selected: stays open
        showJournalAs(u"sys"_s);
        // Six rows: the five to be selected and the one left out.
        QCOMPARE(dm().Smena1.recordCount(), 6);
        test::clickCell(journal().DBGrid2, rowOf(ids[0]), 0);
        for (int k = 1; k < 5; ++k)
            test::clickCell(journal().DBGrid2, rowOf(ids[k]), 0, Qt::ControlModifier);
        QCOMPARE(journal().DBGrid2->selectedRows().size(), 5);

        // meanwhile, in another copy of the program
        db::Connection otherCopy;
        db::ConnectionSettings as = fx_->db().settings();
        as.login = as.password = u"kontrol1"_s;
        otherCopy.open(as);
        if (refusal == u"accepted"_s)
            otherCopy.execute(u"select accounts_dep.smena__accept_row_hwo("_s + QString::number(refused) + u")"_s);
        if (refusal == u"deleted"_s)
            fx_->db().connection().execute(u"delete from accounts_dep.smena where id = "_s + QString::number(refused));

        // The sum is read from the rows loaded before the other connection acted, so it includes
        // the refused record.
        double sum = 0; // of the rows as the journal shows them
        for (const Id id : ids)
            sum += dm().Smena1.value(rowOf(id), dm().Smena1.fieldIndex(u"summa"_s)).toDouble();
        QVERIFY(sum > 0);
        prompter().answer(ui::Answer::Yes);
        test::click(journal().Button5);
        QCOMPARE(prompter().shown().size(), size_t(2));
        // The question counts all five and shows the sum with two decimals and a comma, so 123.4
        // appears as "123,40".
        QCOMPARE(prompter().shown()[0].text,
            u"Принять 5 записей на сумму "_s + QString::number(sum, 'f', 2).replace(u'.', u',') + u" р.?"_s);
        QCOMPARE(prompter().shown()[0].flags, int(ui::WarningYesNo));
        const QString listed = prompter().shown()[1].text;
        QCOMPARE(prompter().shown()[1].flags, int(ui::ErrorOk));
        // the count, then the reason and the record under it
        QVERIFY2(listed.startsWith(u"Не приняты записи: 1 из 5.\n\n"_s), qPrintable(listed));
        const QStringList lines = listed.split(u'\n');
        QCOMPARE(lines.size(), 4);
        QVERIFY2(lines[2].contains(reason), qPrintable(listed));
        QVERIFY2(lines[3].startsWith(u"№ "_s + QString::number(refused) + u" "_s), qPrintable(listed));
        // Every other selected record is accepted: one refusal does not stop the rest.
        for (const Id id : ids) {
            if (id == refused)
                continue;
            QCOMPARE(
                scalar(u"select ok from accounts_dep.smena where id = "_s + QString::number(id)).toText(), u"ok"_s);
        }
        QCOMPARE(scalar(u"select ok from accounts_dep.smena where id = "_s + QString::number(other)).toText(), u"no"_s);
        // the journal shows them accepted, one row selected again
        QCOMPARE(journal().DBGrid2->cellText(rowOf(ids[0]), okColumn), u"ok"_s);
        // After the batch, the selection collapses to one row.
        QCOMPARE(journal().DBGrid2->selectedRows().size(), 1);
    }

    // One row selected: "Принять" as ever, no question. Several and No: nothing is accepted.
    void oneRowAsEverSeveralOnlyAfterTheQuestion()
    {
        const Id first = record(1001, 2);
        const Id second = record(1002, 3);
        const Id bare = record(1003, 4, false);
        showJournalAs(u"sys"_s);
        test::clickCell(journal().DBGrid2, rowOf(bare), 0);
        test::click(journal().Button5);
        // The record without material is refused on its own, with the caption "Ошибка".
        QCOMPARE(prompter().texts(), QStringList { u"Не заведен расход ТМЦ!"_s });
        QCOMPARE(prompter().shown().front().caption, u"Ошибка"_s);
        test::clickCell(journal().DBGrid2, rowOf(first), 0);
        test::click(journal().Button5);
        // Still one message, the earlier error: accepting a single row asked nothing.
        QCOMPARE(prompter().shown().size(), size_t(1));
        // The cursor stays on the record just accepted.
        QCOMPARE(currentId(), first);
        QCOMPARE(journal().DBGrid2->cellText(rowOf(first), okColumn), u"ok"_s);
        prompter().clear();

        test::clickCell(journal().DBGrid2, 0, 0);
        // Shift+click selects rows 0 to 2, which include the accepted first record, so the
        // question counts only the two that are still open.
        test::clickCell(journal().DBGrid2, 2, 0, Qt::ShiftModifier);
        QCOMPARE(journal().DBGrid2->selectedRows(), (QList<int> { 0, 1, 2 }));
        // With No, both open records keep the mark 'no'.
        prompter().answer(ui::Answer::No);
        test::click(journal().Button5);
        QCOMPARE(prompter().shown().size(), size_t(1));
        QVERIFY2(prompter().texts().value(0).startsWith(u"Принять 2 записи на сумму "_s), // the accepted one left out
            qPrintable(prompter().texts().join(u" | "_s)));
        QCOMPARE(scalar(u"select count(*) from accounts_dep.smena where ok = 'no' and id in ("_s
                     + QString::number(second) + u", "_s + QString::number(bare) + u")"_s)
                     .toInt(),
            2);
    }
};

TABEL_TEST(CorrectionsTest)
#include "test_corrections.moc"
