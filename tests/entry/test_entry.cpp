/*
 * Drives the journal and the record editor through a fresh application fixture for each test, then
 * checks three things: what the forms show, what the scripted prompter collected, and what reached
 * the smena and h_tabel tables. init builds the fixture, binds the shift queries, shows the
 * journal and sets it to a fixed past day; cleanup hides the journal and drops the fixture. A
 * modal form is driven inside a prompter().whileOpen callback that is registered just before the
 * click that opens it. Nested callbacks drive the worker and operation catalogs that the editor
 * opens. Row counts of smena taken before and after each path show whether a save reached the
 * server.
 */
#include "catalog/operation_list.h"
#include "catalog/worker_list.h"
#include "core/numbers.h"
#include "db/data_module.h"
#include "domain/production_records.h"
#include "entry/record_editor.h"
#include "journal/journal_window.h"
#include "support/app_fixture.h"
#include "support/gui.h"
#include "support/test_registry.h"
#include "ui/db_grid.h"
#include "ui/lookup_combo.h"

#include <QApplication>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWheelEvent>
#include <memory>

using namespace Qt::StringLiterals;
using namespace tabel;

// The road of one production record from the journal through the record editor, on the demo
// data: a date of its own, shift 1.
class EntryTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::AppFixture> fx_;
    // The same date appears as literal text in the SQL below (date '2021-03-01', month = 3, year =
    // 2021, column d1), so changing it means changing those strings too.
    const QDate day { 2021, 3, 1 }; // a day of the past: the server takes no record dated after tomorrow

    // These shortcuts all read through fx_, so they are valid only between init and cleanup.
    app::Forms& forms() { return fx_->forms(); }
    db::TDataModule6& dm() { return forms().dataModule(); }
    app::TForm1& journal() { return forms().journal(); }
    entry::TForm11& editor() { return forms().editor(); }
    test::ScriptedPrompter& prompter() { return fx_->prompter(); }

    // Runs on the data module's own connection, so it sees at once what the forms wrote through
    // ADO_DB.
    db::Value scalar(const QString& sql) { return test::scalar(dm().ADO_DB, sql); }
    // Counts every row of the table whatever its date or shift; the tests compare it before and
    // after, so only the difference matters.
    qint64 records() { return scalar(u"select count(*) from accounts_dep.smena"_s).toInt64(); }

    // Picks the entry of a lookup box whose row has this key, from its open list.
    static void chooseKey(ui::LookupCombo* box, const QString& field, const QVariant& key)
    {
        // Relies on the box's data set rows lining up with its items, so that row r is shown as
        // itemText(r).
        db::DataSet& rows = *box->dataSet();
        for (int r = 0; r < rows.recordCount(); ++r)
            if (rows.value(r, rows.fieldIndex(field)).toText() == key.toString()) {
                test::choose(box, box->itemText(r));
                return;
            }
        // Reached only when no row of the open list carries the key.
        QFAIL(qPrintable(u"no entry with "_s + field + u" = "_s + key.toString()));
    }
    static void pickFirst(catalog::CatalogList& list, const QString& typed)
    {
        // An empty filter leaves the list as it opened, which is how the operation catalog is
        // used, since the editor already filters it.
        if (!typed.isEmpty())
            test::typeInto(list.Edit1, typed);
        // Fails when the filter leaves no rows; otherwise a double-click on the first cell takes
        // that row as the catalog's choice.
        QVERIFY(list.DBGrid1->model()->rowCount() > 0);
        test::doubleClickCell(list.DBGrid1, 0, 0);
    }
    static void retype(QLineEdit* box, const QString& text)
    {
        // Focus plus select-all makes the typed text replace the old text instead of being
        // appended, and the text passes through the box's key handling, which drops letters (see
        // the "7x" case).
        box->setFocus();
        box->selectAll();
        test::typeText(box, text);
    }
    // In the editor: goods 1001 in colour 6005, its first line, a worker and an operation.
    void fillGoodsMode(const QString& worker)
    {
        entry::TForm11& e = editor();
        // Choosing by colour key in goods mode must also set the goods to 1001, which is checked
        // at once.
        chooseKey(e.LCB_id_doc, u"id_gds_color"_s, 6005);
        QCOMPARE(e.values().goods, 1001);
        chooseKey(e.LCB_id_doc_item, u"id"_s, qint64(400000000001));
        // The worker catalog's handler is registered before Button3 opens that catalog.
        prompter().whileOpen([&](QDialog&) { pickFirst(forms().workers(), worker); });
        test::click(e.Button3);
        prompter().whileOpen([&](QDialog&) {
            db::Query& ops = dm().Oper;
            // The operation rows must be limited to goods 1001, under either its current or its
            // old product id.
            QVERIFY(ops.filtered()); // the requisition's goods only
            for (int r = 0; r < ops.recordCount(); ++r)
                QVERIFY(ops.value(r, ops.fieldIndex(u"i_id"_s)).toInt() == 1001
                    || ops.value(r, ops.fieldIndex(u"i_id_old"_s)).toInt() == 1001);
            pickFirst(forms().operations(), {});
        });
        // Button4 opens the operation catalog, and the handler registered above runs while it is
        // open.
        test::click(e.Button4);
    }

private slots:
    void init()
    {
        // A new fixture per test, dropped in cleanup, so no form or query state survives from one
        // test to the next.
        fx_ = std::make_unique<test::AppFixture>();
        for (int shift = 1; shift <= 4; ++shift) // as the login binds them
            dm().smenaQuery(shift).setParam(u"ok"_s, u"ta"_s);
        journal().show();
        // The editor takes its date from this box: roadOfOneRecord checks that DTimeP equals day
        // for a new record.
        test::chooseDay(journal().DateT, day);
    }
    void cleanup()
    {
        journal().hide();
        fx_.reset();
    }

    // The server's refusal of a save reaches the user in its words, and nothing is saved: here a
    // worker's day that would hold more than 24 hours over all shifts.
    void aRefusedSaveIsSaidInTheServersWords()
    {
        // The worker's code is read from the demo data so the expected server message can quote
        // it.
        const QString code
            = scalar(u"select s_code from cmn_contractor.person where s_caption like 'Абрамов%'"_s).toText();
        // Seeds 20 hours in shift 2 on the same date for that worker, written through the
        // fixture's connection rather than the forms, so any later save of extra hours on that day
        // counts them.
        fx_->db().load(u"insert into accounts_dep.smena (w_id, i_id, o_id, kol_vo, data, smena, cena, time, ok) "
                       "select "_s
            + code + u", 1001, min(id), 1, date '2021-03-01', 2, 1, 20, 'no' from accounts_dep.oper"_s);
        entry::TForm11& e = editor();
        const qint64 before = records();
        prompter().whileOpen([&](QDialog&) {
            fillGoodsMode(u"Абрамов"_s);
            // Quantity 1 and 5 hours: 20 seeded + 5 = 25, the figure the expected message names,
            // over the 24-hour limit.
            retype(e.Edit3, u"1"_s);
            retype(e.Edit6, u"5"_s);
            test::click(e.Button1);
            // Exactly one message, worded by the server, with the worker's code and the date
            // 01.03.2021.
            QCOMPARE(prompter().texts(),
                QStringList { u"У работника "_s + code
                    + u" за 01.03.2021 набирается 25 ч по всем сменам: в сутках не больше 24 часов."_s });
            QVERIFY(e.Button1->isEnabled()); // the user may correct the hours and save again
            // Button2 ends each editor callback in these tests.
            test::click(e.Button2);
        });
        // Journal Button1 opens the editor for a new record; the callback registered above runs
        // inside it.
        test::click(journal().Button1);
        // The seeded row was already counted in before, so an equal count means the refused save
        // wrote nothing.
        QCOMPARE(records(), before);
    }

    void roadOfOneRecord()
    {
        entry::TForm11& e = editor();
        Id id = 0;
        const qint64 before = records();
        prompter().whileOpen([&](QDialog&) {
            // A new record opens titled for creation, in goods mode, on the journal's date, with 0
            // defects.
            QCOMPARE(e.windowTitle(), u"Заведение новой позиции"_s);
            QVERIFY(e.RG1Goods->isChecked());
            QCOMPARE(e.Label13->text(), u"Продукция"_s);
            QCOMPARE(e.DTimeP->date(), day);
            QCOMPARE(e.Edit4->text(), u"0"_s);
            fillGoodsMode(u"Абрамов"_s);
            // what the chosen operation may still make on the line, which the save allows
            const double open = openQuantity(dm(), e.values().line, e.values().operation, 0);
            QCOMPARE(e.Edit3->text(), formatGeneral(open));
            QVERIFY(open <= e.get_doc_by_gds.field(u"f_qty_need"_s).toDouble());
            QCOMPARE(e.Edit1->text(), u"Абрамов Сергей Петрович"_s);
            QVERIFY(!e.Edit2->text().isEmpty());
            // Edit5 is enabled exactly when the chosen operation's name contains КРАСКА in upper
            // case.
            QCOMPARE(e.Edit5->isEnabled(), e.Edit2->text().toUpper().contains(u"КРАСКА"_s));
            retype(e.Edit3, u"2.5"_s);
            // The quantity box shows the decimal separator as a comma, whichever one was typed.
            QCOMPARE(e.Edit3->text(), u"2,5"_s);
            retype(e.Edit6, u"7x"_s); // the hours box takes no letters
            QCOMPARE(e.Edit6->text(), u"7"_s);
            test::click(e.Button1);
            // An empty prompter means the save raised no message at all.
            QVERIFY(prompter().texts().isEmpty());
            id = e.values().record;
            QVERIFY(id > 0);
            QCOMPARE(e.Label10->text(), QString::number(id));
            // After a save the entry group and the save button lock, while Button9 and the
            // materials grid open up.
            QVERIFY(!e.GroupBox1->isEnabled() && !e.Button1->isEnabled());
            QVERIFY(e.Button9->isEnabled() && e.DBGrid2->isEnabled());
            // The journal's current row follows the new record.
            QCOMPARE(dm().Smena1.field(u"id"_s).toId(), id); // the journal stands on it
            test::click(e.Button2);
        });
        test::click(journal().Button1);
        QCOMPARE(records(), before + 1);
        QCOMPARE(
            scalar(
                u"select kol_vo || '|' || time || '|' || id_doc_item || '|' || id_gds_use || '|' || color || '|' || ok "
                "from accounts_dep.smena where id = "_s
                + QString::number(id))
                .toText(),
            u"2.5|7|400000000001|1001|6005|no"_s);
        // The timesheet row of worker 1001, shift 1, March 2021 holds the record's 7 hours in d1,
        // the column of the 1st.
        QCOMPARE(
            scalar(
                u"select d1 from accounts_dep.h_tabel where w_id = 1001 and smena = 1 and month = 3 and year = 2021"_s)
                .toInt(),
            7);

        // change: the quantity, within what the operation may still take on the line
        const int row = [&] {
            // The record's place in Smena1 is looked up by id, since the journal's order is not
            // fixed.
            for (int r = 0; r < dm().Smena1.recordCount(); ++r)
                if (dm().Smena1.value(r, dm().Smena1.fieldIndex(u"id"_s)).toId() == id)
                    return r;
            return -1;
        }();
        QVERIFY(row >= 0);
        // Selects the record's row so that journal Button2 edits it.
        test::clickCell(journal().DBGrid2, row, 0);
        prompter().whileOpen([&](QDialog&) {
            // Change mode hides the mode radios and locks the worker button and the requisition
            // box, so only quantities and hours can change.
            QCOMPARE(e.windowTitle(), u"Изменение данных о позиции"_s);
            QVERIFY(!e.RG1->isVisible() && !e.Button3->isEnabled() && !e.LCB_id_doc->isEnabled());
            QCOMPARE(e.Edit3->text(), u"2,5"_s);
            QCOMPARE(e.LCB_id_doc_item->shownText().isEmpty(), false);
            // Passing the record's own id, as for a change, and then typing one thousandth more
            // than this result must be refused.
            const double open = openQuantity(dm(), 400000000001, e.values().operation, id);
            // QString::number writes a point; it is swapped for a comma to match how the box shows
            // numbers.
            retype(e.Edit3, QString::number(open + 0.001).replace(u'.', u','));
            test::click(e.Button1);
            QCOMPARE(prompter().texts(), QStringList { u"Количество изделий не может быть больше требуемого!"_s });
            prompter().clear();
            // 3 pieces and 5 hours, within the open quantity, so this save passes.
            retype(e.Edit3, u"3"_s);
            retype(e.Edit6, u"5"_s);
            test::click(e.Button1);
            QVERIFY(prompter().texts().isEmpty());
            QVERIFY(e.Button1->isEnabled()); // a change can be saved again
        });
        // Journal Button2 opens the change callback registered above.
        test::click(journal().Button2);
        // After the change the mode radios are visible again for the next new record.
        QVERIFY(editor().RG1->isVisibleTo(&editor()));
        // A change keeps the status at no and stores the new quantity and hours.
        QCOMPARE(scalar(u"select kol_vo || '|' || time || '|' || ok from accounts_dep.smena where id = "_s
                     + QString::number(id))
                     .toText(),
            u"3|5|no"_s);
        // d1 goes from 7 to 5: the day's hours follow the changed record instead of adding to it.
        QCOMPARE(
            scalar(
                u"select d1 from accounts_dep.h_tabel where w_id = 1001 and smena = 1 and month = 3 and year = 2021"_s)
                .toInt(),
            5);

        // view, then accept: refused without materials, done with one; then it is locked
        test::clickCell(journal().DBGrid2, 0, 0);
        // Registered for the double-click below, which opens the record read-only.
        prompter().whileOpen([&](QDialog&) {
            QCOMPARE(e.windowTitle(), u"Просмотр данных о позиции"_s);
            QVERIFY(!e.GroupBox1->isEnabled() && !e.Button1->isEnabled());
        });
        // After the view closes, the row stays current for the acceptance by Button5.
        test::doubleClickCell(journal().DBGrid2, 0, 0);
        test::click(journal().Button5);
        // Acceptance is refused while the record has no materials usage rows.
        QCOMPARE(prompter().texts(), QStringList { u"Не заведен расход ТМЦ!"_s });
        // One usage row of 0.001 of an input of an operation that makes goods 1001, written
        // directly, is enough for acceptance.
        dm().ADO_DB.execute(u"insert into accounts_dep.smena_gds_use (id_smena, id_gds_use, f_qty_use) select "_s
            + QString::number(id)
            + u", id_gds_from, 0.001 from mnf_operation.operation where id_gds_to = 1001 limit 1"_s);
        test::click(journal().Button5);
        // Status ok marks the record accepted.
        QCOMPARE(dm().Smena1.field(u"ok"_s).toText(), u"ok"_s);
        // execCount counts modal runs, so an unchanged count shows that neither change nor delete
        // opened a form or asked a question.
        const int execs = prompter().execCount();
        test::click(journal().Button2); // an accepted record is not changed
        test::click(journal().Button3); // nor deleted, without a question
        QCOMPARE(prompter().execCount(), execs);
        QCOMPARE(records(), before + 1);
    }

    void requisitionModeAndValidation()
    {
        entry::TForm11& e = editor();
        const qint64 before = records();
        prompter().whileOpen([&](QDialog&) {
            test::click(e.RG1Requisition);
            QCOMPARE(e.Label13->text(), u"Заявка"_s);
            // An empty line box at this point shows that lines are listed only once a requisition
            // is chosen.
            QCOMPARE(e.LCB_id_doc_item->count(), 0); // "id_doc=0": nothing before a requisition
            chooseKey(e.LCB_id_doc, u"id"_s, qint64(300000000151));
            // The line box lists exactly the requisition's items with a positive f_qty.
            QCOMPARE(e.LCB_id_doc_item->count(),
                scalar(
                    u"select count(*) from accounts_dep.v_mnf_requisition_item where id_doc = 300000000151 and f_qty > 0"_s)
                    .toInt());
            test::click(e.Button1);
            // Checked first: with no line chosen the save is refused as incomplete.
            QCOMPARE(prompter().texts(), QStringList { u"Все поля должны быть заполнены!"_s }); // no line yet
            prompter().clear();
            chooseKey(e.LCB_id_doc_item, u"id"_s, qint64(400000000002));
            // In requisition mode the line's required quantity is the item's f_qty.
            const double required = e.v_mnf_requisition_item.field(u"f_qty"_s).toDouble();
            QCOMPARE(e.values().required, required);
            QCOMPARE(e.values().line, 400000000002);
            // Worker and operation stay empty until they are picked from their catalogs.
            QVERIFY(e.Edit1->text().isEmpty() && e.Edit2->text().isEmpty());
            prompter().whileOpen([&](QDialog&) { pickFirst(forms().workers(), u"Александров"_s); });
            test::click(e.Button3);
            prompter().whileOpen([&](QDialog&) { pickFirst(forms().operations(), {}); });
            test::click(e.Button4);

            // each empty box refuses the save
            for (QLineEdit* box : { e.Edit3, e.Edit6 }) {
                // Each box is restored after its case, so every round tests exactly one empty box.
                const QString keep = box->text();
                box->clear();
                test::click(e.Button1);
                QCOMPARE(prompter().texts(), QStringList { u"Все поля должны быть заполнены!"_s });
                prompter().clear();
                box->setText(keep);
            }
            // an emptied defects box that still has the focus when Enter saves counts as empty
            e.Edit4->setFocus();
            e.Edit4->clear();
            QTest::keyClick(e.Edit4, Qt::Key_Return);
            QCOMPARE(prompter().texts(), QStringList { u"Все поля должны быть заполнены!"_s });
            prompter().clear();
            e.Edit4->setText(u"0"_s);

            // hostile numbers: a clear error, nothing written
            const struct {
                QLineEdit* box;
                QString text;
            } hostile[] = {
                { e.Edit3, u"1,2,3"_s },
                { e.Edit3, u"-1"_s },
                { e.Edit6, u"99999999999"_s },
                { e.Edit4, u"1; drop table accounts_dep.smena"_s },
                { e.Edit4, u"40000"_s },
            };
            for (const auto& h : hostile) {
                const QString keep = h.box->text();
                h.box->setText(h.text); // pasted past the key filter
                test::click(e.Button1);
                QCOMPARE(prompter().shown().size(), size_t(1));
                QVERIFY2(prompter().shown()[0].text.contains(u'«'), qPrintable(prompter().shown()[0].text));
                prompter().clear();
                h.box->setText(keep);
            }
            // None of the five refused saves reached the table.
            QCOMPARE(records(), before);

            // One thousandth over the requisition line's required quantity is refused; exactly the
            // required quantity passes.
            retype(e.Edit3, QString::number(required + 0.001).replace(u'.', u','));
            test::click(e.Button1);
            QCOMPARE(prompter().texts(), QStringList { u"Количество изделий не может быть больше требуемого!"_s });
            prompter().clear();
            e.Edit3->setText(QString::number(required).replace(u'.', u',')); // the line's whole quantity passes
            test::click(e.Button1);
            QVERIFY(prompter().texts().isEmpty());
            QVERIFY(e.values().record > 0);
        });
        test::click(journal().Button1);
        QCOMPARE(records(), before + 1);
        // The new row is the one with the greatest id, and it carries the requisition and line
        // that were chosen.
        QCOMPARE(
            scalar(
                u"select id_doc || '/' || id_doc_item from accounts_dep.smena where id = (select max(id) from accounts_dep.smena)"_s)
                .toText(),
            u"300000000151/400000000002"_s);
    }

    // What the operation may still make on the line is proposed only while the user has typed no
    // quantity since the line was chosen; a typed quantity beyond it is refused at the save.
    void aTypedQuantityOutlivesTheOperationChoice_data()
    {
        // after the line, before the operation; "above": beyond the line; "erased": typed, then erased
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("lineAgain"); // the line chosen anew after the typing
        // Expected text: the typed value survives unless nothing was typed or the line was chosen
        // again; in those cases the open quantity is proposed.
        QTest::newRow("typed") << u"10"_s << false;
        QTest::newRow("nothing typed") << QString() << false;
        QTest::newRow("typed, then the line anew") << u"10"_s << true;
        QTest::newRow("typed beyond the line") << u"above"_s << false;
        QTest::newRow("typed, then erased") << u"erased"_s << false;
    }
    void aTypedQuantityOutlivesTheOperationChoice()
    {
        QFETCH(QString, typed);
        QFETCH(bool, lineAgain);
        entry::TForm11& e = editor();
        const qint64 before = records();
        prompter().whileOpen([&](QDialog&) {
            test::click(e.RG1Requisition);
            chooseKey(e.LCB_id_doc, u"id"_s, qint64(300000000151));
            chooseKey(e.LCB_id_doc_item, u"id"_s, qint64(400000000002));
            // "above" becomes the line's required quantity plus 1, which the save must refuse when
            // it exceeds the open quantity.
            if (typed == u"above"_s)
                typed = formatGeneral(e.values().required + 1);
            // Typing 10 and then erasing it with Backspace on the selection must count as nothing
            // typed.
            if (typed == u"erased"_s) {
                retype(e.Edit3, u"10"_s);
                e.Edit3->selectAll();
                QTest::keyClick(e.Edit3, Qt::Key_Backspace);
                QVERIFY(e.Edit3->text().isEmpty());
                typed.clear();
            }
            if (!typed.isEmpty())
                retype(e.Edit3, typed);
            if (lineAgain)
                chooseKey(e.LCB_id_doc_item, u"id"_s, qint64(400000000002));
            prompter().whileOpen([&](QDialog&) { pickFirst(forms().workers(), u"Александров"_s); });
            test::click(e.Button3);
            prompter().whileOpen([&](QDialog&) { pickFirst(forms().operations(), {}); });
            test::click(e.Button4);
            const double open = openQuantity(dm(), e.values().line, e.values().operation, 0);
            // The test needs open > 10, so a typed 10 differs from the proposal and still passes
            // the save.
            QVERIFY(open > 10);
            // For example, typed "10" with lineAgain false expects "10"; the same with lineAgain
            // true expects formatGeneral(open).
            const QString expected = typed.isEmpty() || lineAgain ? formatGeneral(open) : typed;
            QCOMPARE(e.Edit3->text(), expected);
            // Edit5 is the quantity times the final price, rounded half-even to 4 places; for
            // example 10 × 0.12345 gives 1.2345.
            QCOMPARE(e.Edit5->text(), formatGeneral(roundHalfEven(parseNumber(expected) * e.values().finalPrice, 4)));
            test::click(e.Button1);
            // A quantity over what the operation may still make must be refused, with the count
            // unchanged; otherwise it is saved exactly as shown.
            if (parseNumber(expected) > open) {
                QCOMPARE(prompter().texts(), QStringList { u"Количество изделий не может быть больше требуемого!"_s });
                prompter().clear();
                QCOMPARE(records(), before);
            } else {
                QCOMPARE(prompter().texts(), QStringList {});
                QCOMPARE(
                    scalar(u"select kol_vo from accounts_dep.smena where id = "_s + QString::number(e.values().record))
                        .toDouble(),
                    parseNumber(expected));
            }
        });
        test::click(journal().Button1);
    }

    // Hours and defects are whole numbers: a typed fraction is refused with the conversion
    // message, never read as another number.
    void aFractionInAWholeNumberBoxIsRefused_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("hours, comma") << u"Edit6"_s << u"1,5"_s << u"1,5"_s;
        // A typed point is shown as a comma, and the error message quotes the shown form.
        QTest::newRow("hours, point") << u"Edit6"_s << u"7.5"_s << u"7,5"_s;
        QTest::newRow("defects, comma") << u"Edit4"_s << u"2,5"_s << u"2,5"_s;
    }
    void aFractionInAWholeNumberBoxIsRefused()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        entry::TForm11& e = editor();
        const qint64 before = records();
        prompter().whileOpen([&](QDialog&) {
            fillGoodsMode(u"Абрамов"_s);
            retype(e.Edit3, u"1"_s);
            QLineEdit* whole = box == u"Edit6"_s ? e.Edit6 : e.Edit4;
            retype(whole, typed);
            QCOMPARE(whole->text(), shown);
            // Tab leaves the box so its leave handling runs before the save.
            QTest::keyClick(whole, Qt::Key_Tab); // leaving the box
            test::click(e.Button1);
            QVERIFY(!prompter().shown().empty());
            for (const auto& message : prompter().shown()) {
                // Every message is a general error that quotes the shown text in «».
                QVERIFY(message.generalError);
                QVERIFY2(message.text.contains(u"«"_s + shown + u"»"_s), qPrintable(message.text));
            }
            // The box still holds the fraction as shown; it is neither rounded nor replaced.
            QCOMPARE(whole->text(), shown);
            QCOMPARE(e.values().record, 0);
            prompter().clear();
        });
        test::click(journal().Button1);
        QCOMPARE(records(), before);
    }

    void wheelChoosesALineAndALostConnectionKeepsTheBoxes()
    {
        entry::TForm11& e = editor();
        prompter().whileOpen([&](QDialog&) {
            chooseKey(e.LCB_id_doc, u"id_gds_color"_s, 6005);
            QVERIFY(e.LCB_id_doc_item->count() > 0);
            e.LCB_id_doc_item->setFocus();
            // A notch of -120 (one step down) is sent to the editor itself while the line box has
            // focus; the editor must pass it on as a choice.
            QWheelEvent notch(QPointF(5, 5), e.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&e, &notch);
            // One notch selects the first entry, and it is handled like a pick: the line id and
            // the proposed quantity follow it.
            QCOMPARE(e.LCB_id_doc_item->currentIndex(), 0); // one entry a notch, a choice like a pick
            QCOMPARE(e.values().line, e.get_doc_by_gds.value(0, e.get_doc_by_gds.fieldIndex(u"id"_s)).toId());
            QCOMPARE(e.Edit3->text(), e.get_doc_by_gds.value(0, e.get_doc_by_gds.fieldIndex(u"f_qty_need"_s)).toText());
            prompter().whileOpen([&](QDialog&) { pickFirst(forms().workers(), u"Абрамов"_s); });
            test::click(e.Button3);
            prompter().whileOpen([&](QDialog&) { pickFirst(forms().operations(), {}); });
            test::click(e.Button4);
            e.Edit3->setText(u"1"_s);
            // Closing the data module's connection makes the save fail on the database.
            dm().ADO_DB.close(); // the connection is lost
            test::click(e.Button1);
            QCOMPARE(prompter().shown().size(), size_t(1));
            QVERIFY(prompter().shown()[0].generalError);
            QCOMPARE(e.values().record, 0);
            // A failed save leaves the typed values and the save button in place, so the user can
            // retry.
            QCOMPARE(e.Edit3->text(), u"1"_s); // what was typed stays
            QVERIFY(!e.Edit1->text().isEmpty() && e.Button1->isEnabled());
        });
        test::click(journal().Button1);
        // Drops the connection error message before the next test.
        prompter().clear();
    }

    void leaveHandlersWaitForARealMoveAndEscapeExits()
    {
        entry::TForm11& e = editor();
        prompter().whileOpen([&](QDialog&) {
            // The materials query is open while the editor shows.
            QVERIFY(e.smena_gds_use.isOpen());
            e.Edit4->clear();
            // a message box or a popup takes the focus for a moment: the box is left as typed
            for (const Qt::FocusReason passing : { Qt::ActiveWindowFocusReason, Qt::PopupFocusReason }) {
                QFocusEvent out(QEvent::FocusOut, passing);
                QApplication::sendEvent(e.Edit4, &out);
                QCOMPARE(e.Edit4->text(), QString());
            }
            // A Tab leave is a real one, and the emptied defects box falls back to 0.
            QFocusEvent tab(QEvent::FocusOut, Qt::TabFocusReason); // the user moves on
            QApplication::sendEvent(e.Edit4, &tab);
            QCOMPARE(e.Edit4->text(), u"0"_s);
            // Escape hides the editor.
            QTest::keyClick(&e, Qt::Key_Escape);
            QVERIFY(!e.isVisible());
        });
        test::click(journal().Button1);
        // The materials query is closed after the editor is left with Escape.
        QVERIFY(!e.smena_gds_use.isOpen()); // closed as "Выход" closes it
        QVERIFY(prompter().texts().isEmpty());
    }

    void restrictedLoginAcceptsByDoubleClickOnly()
    {
        // A record of worker 1003 is written directly, at the rule price of goods 1001's first
        // operation, without the editor.
        ProductionRecord r;
        r.worker = 1003;
        r.product = 1001;
        r.operation = scalar(u"select min(id) from accounts_dep.oper where i_id = 1001"_s).toId();
        r.quantity = 1;
        r.price = test::rulePrice(dm().ADO_DB, r.operation);
        r.date = day;
        r.line = 400000000001;
        const Id id = insertRecord(dm(), r, day);
        // acceptOnly together with accept gives the journal a login that may accept but not edit.
        app::JournalRights rights;
        rights.accept = true;
        rights.acceptOnly = true;
        journal().applyRights(rights);
        // Button8 is clicked after records are written outside the journal, before the grid is
        // read.
        test::click(journal().Button8);
        test::doubleClickCell(journal().DBGrid2, 0, 0);
        // The double-click tries to accept; without materials it is refused, and no editor opens
        // for this login.
        QCOMPARE(prompter().texts(), QStringList { u"Не заведен расход ТМЦ!"_s });
        QCOMPARE(prompter().execCount(), 0); // no editor for them
        dm().ADO_DB.execute(u"insert into accounts_dep.smena_gds_use (id_smena, id_gds_use, f_qty_use) select "_s
            + QString::number(id)
            + u", id_gds_from, 0.001 from mnf_operation.operation where id_gds_to = 1001 limit 1"_s);
        // Enter on the row is no acceptance: nothing happens
        test::clickCell(journal().DBGrid2, 0, 0);
        // Enter on the selected row must leave the status at no and open nothing.
        QTest::keyClick(journal().DBGrid2, Qt::Key_Return);
        QCOMPARE(scalar(u"select ok from accounts_dep.smena where id = "_s + QString::number(id)).toText(), u"no"_s);
        QCOMPARE(prompter().execCount(), 0);
        // With materials present, the double-click accepts the record.
        test::doubleClickCell(journal().DBGrid2, 0, 0);
        QCOMPARE(scalar(u"select ok from accounts_dep.smena where id = "_s + QString::number(id)).toText(), u"ok"_s);
    }

    void deleteFromTheJournal()
    {
        // two records of one worker on the journal's date; the first deleted after a sort by sum
        ProductionRecord r;
        // Two records of worker 1002 at the same price: 1 piece in 3 hours, then 2 pieces in 4
        // hours.
        r.worker = 1002;
        r.product = 1001;
        r.operation = scalar(u"select min(id) from accounts_dep.oper where i_id = 1001"_s).toId();
        r.price = test::rulePrice(dm().ADO_DB, r.operation);
        r.quantity = 1;
        r.date = day;
        r.shift = 1;
        r.hours = 3;
        r.line = 400000000001;
        r.requisition = 300000000151;
        const Id first = insertRecord(dm(), r, day);
        r.hours = 4;
        r.quantity = 2;
        const Id second = insertRecord(dm(), r, day);
        // d1 sums both records of the day: 3 + 4 = 7.
        QCOMPARE(
            scalar(
                u"select d1 from accounts_dep.h_tabel where w_id = 1002 and smena = 1 and month = 3 and year = 2021"_s)
                .toInt(),
            7);
        test::click(journal().Button8);
        // Column 8 is the sum column; a second click covers a first click that did not give
        // ascending order.
        test::clickTitle(journal().DBGrid2, 8); // "Итого (р.)"
        if (dm().Smena1.sort() != u"summa ASC"_s)
            test::clickTitle(journal().DBGrid2, 8);
        QCOMPARE(dm().Smena1.sort(), u"summa ASC"_s);
        // At equal price, 1 piece sums less than 2, so the first record heads the ascending list.
        QCOMPARE(dm().Smena1.value(0, dm().Smena1.fieldIndex(u"id"_s)).toId(), first); // the smaller sum first
        test::clickCell(journal().DBGrid2, 0, 0);
        // Answering No keeps both records; the list is still re-read, and its sort is dropped.
        prompter().answer(ui::Answer::No);
        test::click(journal().Button3);
        QCOMPARE(dm().Smena1.recordCount(), 2);
        QVERIFY(dm().Smena1.sort().isEmpty()); // re-read in the query's own order
        // After the re-read the first record's row is found again, which is either row 0 or row 1.
        test::clickCell(
            journal().DBGrid2, dm().Smena1.value(0, dm().Smena1.fieldIndex(u"id"_s)).toId() == first ? 0 : 1, 0);
        prompter().answer(ui::Answer::Yes);
        test::click(journal().Button3);
        // Deleting the 3-hour record leaves d1 at 7 − 3 = 4.
        QCOMPARE(dm().Smena1.recordCount(), 1);
        QCOMPARE(
            scalar(
                u"select d1 from accounts_dep.h_tabel where w_id = 1002 and smena = 1 and month = 3 and year = 2021"_s)
                .toInt(),
            4);

        // another copy accepted the record meanwhile: refused with a message, nothing deleted
        fx_->db().load(u"update accounts_dep.smena set ok = 'ok' where id = "_s + QString::number(second));
        prompter().clear();
        prompter().answer(ui::Answer::Yes);
        test::click(journal().Button3);
        // The delete is refused with the stale-record message for a delete, which ends by saying
        // the list was refreshed.
        QCOMPARE(prompter().texts().back(), StaleRecord(StaleRecord::Change::Delete).text()); // says the list is new
        QVERIFY(prompter().texts().back().endsWith(u"Список обновлён."_s));
        // The row is still in the table, and the refreshed list shows its accepted status.
        QCOMPARE(scalar(u"select count(*) from accounts_dep.smena where id = "_s + QString::number(second)).toInt(), 1);
        QCOMPARE(dm().Smena1.field(u"ok"_s).toText(), u"ok"_s); // the list shows it as it is now
    }
};

TABEL_TEST(EntryTest)
#include "test_entry.moc"
