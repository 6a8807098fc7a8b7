/*
 * Qt GUI tests that drive the journal window, the record editor and the materials dialog against a
 * database that init seeds with its own goods, requisition and operations. Each test makes a
 * production record with newRecord and opens it in the editor through inEditor, which uses the
 * journal's change mode. Materials are added through addMaterial, while a scripted prompter
 * answers the message boxes and records them. Results are then checked with SQL against the
 * tables. The fixture is rebuilt in init and dropped in cleanup, so no state carries over between
 * tests. Further tests accept records from two connections at once and divide a record among a
 * work team.
 */
#include "catalog/operation_list.h"
#include "catalog/worker_list.h"
#include "db/data_module.h"
#include "db/db_error.h"
#include "domain/production_records.h"
#include "entry/material_dialog.h"
#include "entry/record_editor.h"
#include "journal/journal_window.h"
#include "support/app_fixture.h"
#include "support/gui.h"
#include "support/test_registry.h"
#include "ui/db_grid.h"
#include "ui/lookup_combo.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;
using namespace tabel;

// The materials a record consumed and its work team, over goods of their own: product 9101 takes
// 0.25 of paint 9102 a piece and 2 of sheet 9103; the requisition 9100 reserves some paint.
class MaterialsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::AppFixture> fx_;
    // Every record's date. init shows the journal on this day, and the hours check in
    // teamDividesTheRecord reads column d1 of month 3, year 2021 to match it.
    const QDate day { 2021, 3, 1 };

    // These accessors reach into fx_, so they are valid only between init and cleanup.
    app::Forms& forms() { return fx_->forms(); }
    db::TDataModule6& dm() { return forms().dataModule(); }
    app::TForm1& journal() { return forms().journal(); }
    entry::TForm11& editor() { return forms().editor(); }
    entry::TForm24& dialog() { return forms().materials(); }
    test::ScriptedPrompter& prompter() { return fx_->prompter(); }

    // Runs a single-value query on the data module's own connection.
    db::Value scalar(const QString& sql) { return test::scalar(dm().ADO_DB, sql); }
    // A record of 10 pieces on the requisition's line; colour 0 as a record entered by requisition.
    Id newRecord(int worker = 1001, double quantity = 10, int defects = 0)
    {
        ProductionRecord r;
        r.worker = worker;
        r.product = 9101;
        r.operation = 9101;
        r.price = test::rulePrice(dm().ADO_DB, r.operation);
        r.quantity = quantity;
        r.defects = defects;
        r.date = day;
        r.hours = 6;
        r.requisition = 9100;
        r.line = 9100;
        r.goods = 9101;
        // The new record's id is returned, and the tests use it both to find the row in the
        // journal and in their SQL.
        return insertRecord(dm(), r, day);
    }
    // Sets paint batch 9102's quantity and the requisition's reserve of paint. The dialog then
    // shows the free part and the reserved part apart: stock(0.7, 0.3) gives 0.4 free and 0.3
    // reserved, as remaindersAndTheStockQuestion asserts.
    void stock(double total, double reserved)
    {
        fx_->db().load(
            u"update cmn_gds_and_srv.consignment set f_qty = "_s + QString::number(total) + u" where id = 9102"_s);
        fx_->db().load(u"update mnf_doc.reserve set f_qty = "_s + QString::number(reserved) + u" where id = 9102"_s);
    }
    // Opens the record in the editor from the journal (change mode) and runs fn.
    void inEditor(Id id, const std::function<void(entry::TForm11&)>& fn)
    {
        // The editor must be opened in change mode, because the materials buttons are enabled only
        // there, as proposalAndTheNormQuestion checks.
        test::click(journal().Button8);
        db::Query& q = dm().Smena1;
        int row = -1;
        // The journal row holding the id is found by scanning Smena1, and the grid row with that
        // index is then clicked, so grid and query rows are taken to be in the same order.
        for (int r = 0; r < q.recordCount(); ++r)
            if (q.value(r, q.fieldIndex(u"id"_s)).toId() == id)
                row = r;
        QVERIFY(row >= 0);
        test::clickCell(journal().DBGrid2, row, 0);
        // The handler is registered before Button2 opens the editor, so fn runs while the editor
        // dialog is open.
        prompter().whileOpen([&](QDialog&) { fn(editor()); });
        test::click(journal().Button2);
    }
    // In the editor: "Добавить", the material chosen; then fn in the dialog.
    void addMaterial(entry::TForm11& e, Id material, const std::function<void(entry::TForm24&)>& fn)
    {
        // The handler is set before Button5 opens the materials dialog. The material's row in
        // v_cmn_gds_in is used as the combo index, so the combo is taken to list the offered goods
        // in the query's order.
        prompter().whileOpen([&](QDialog&) {
            entry::TForm24& d = dialog();
            db::Query& offered = d.v_cmn_gds_in;
            int row = -1;
            for (int r = 0; r < offered.recordCount(); ++r)
                if (offered.value(r, offered.fieldIndex(u"id"_s)).toId() == material)
                    row = r;
            QVERIFY2(row >= 0, "the material is not offered");
            // Choosing the material is what fills Edit7 with the proposed quantity that the tests
            // compare.
            test::choose(d.LCB_id_gds_use, d.LCB_id_gds_use->itemText(row));
            fn(d);
        });
        test::click(e.Button5);
    }
    // Clicks into the box and types, as a user does after choosing the material.
    static void retype(QLineEdit* box, const QString& text)
    {
        // The existing text is selected first so that typing replaces the proposed quantity rather
        // than appending to it.
        box->setFocus();
        box->selectAll();
        test::typeText(box, text);
    }
    double recorded(Id id, Id material)
    {
        // The sum covers every row of the pair, because one material can be recorded twice.
        // coalesce turns "no rows" into 0 instead of null.
        return scalar(u"select coalesce(sum(f_qty_use), 0) from accounts_dep.smena_gds_use where id_smena = "_s
            + QString::number(id) + u" and id_gds_use = "_s + QString::number(material))
            .toDouble();
    }

private slots:
    void init()
    {
        // A fresh fixture is made for each test, so the seeded ids below never clash with data
        // from an earlier test.
        fx_ = std::make_unique<test::AppFixture>();
        // Operation 9101 turns sheet 9103 into the product at 2 a piece. Operation 9102 takes
        // screw 9104 with a quantity of 0, so it has no norm. The paint batch holds 100 with
        // nothing reserved, until stock() changes that.
        fx_->db().load(uR"(
insert into cmn_gds_and_srv.gds_and_srv (id, s_caption, s_unit) values
  (9101, 'Ъ-изделие', 'шт.'), (9102, 'Ъ-краска', 'кг'), (9103, 'Ъ-лист', 'шт.'), (9104, 'Ъ-винт', 'шт.');
insert into cmn_gds_and_srv.gds_attr (id, i_id, f_color_qty) values (9101, 9101, 0.25);
insert into mnf_operation.operation (id, id_gds_to, id_gds_from, f_qty_from) values (9101, 9101, 9103, 2), (9102, 9101, 9104, 0);
insert into cmn_gds_and_srv.consignment (id, id_gds, s_caption, s_stock, f_qty) values
  (9102, 9102, 'партия 1', 'склад ЛКМ', 100), (9103, 9103, 'партия 2', 'склад', 1000), (9104, 9104, 'партия 3', 'склад', 1000);
insert into mnf_doc.doc (id, s_number, d_date) values (9100, '9100', date '2021-02-01');
insert into mnf_doc.doc_item (id, id_doc, id_gds, id_gds_color, f_qty) values (9100, 9100, 9101, 9102, 100);
insert into mnf_doc.reserve (id, id_doc, id_gds, f_qty) values (9102, 9100, 9102, 0);
insert into accounts_dep.izdel (id, marka, nom, massa) values (9101, 'Ъ-изделие', 'т', 1);
insert into accounts_dep.oper (id, vid, naimen, i_id, cena_new) values (9101, 5, 0, 9101, 10);
)"_s);
        // All four shift queries get their ok parameter before the journal is shown, so its first
        // load already uses it.
        for (int shift = 1; shift <= 4; ++shift)
            dm().smenaQuery(shift).setParam(u"ok"_s, u"ta"_s);
        journal().show();
        // The journal then lists the records of `day`, which newRecord writes to.
        test::chooseDay(journal().DateT, day);
    }
    void cleanup()
    {
        // The window is hidden before the fixture that owns the forms is destroyed.
        journal().hide();
        fx_.reset();
    }

    void proposalAndTheNormQuestion_data()
    {
        QTest::addColumn<int>("answer"); // 0 No, 1 Yes
        // The amount added on top of the 1.5 already recorded: Yes records the rest of the norm,
        // 0.25 × 10 − 1.5 = 1.
        QTest::addColumn<double>("written");
        QTest::newRow("No records nothing") << 0 << 0.0;
        QTest::newRow("Yes records the rest of the norm") << 1 << 1.0;
    }
    void proposalAndTheNormQuestion()
    {
        QFETCH(int, answer);
        QFETCH(double, written);
        const Id id = newRecord();
        // The 1.5 already consumed lowers the proposal from 2.5 to 1.
        dm().ADO_DB.execute(u"insert into accounts_dep.smena_gds_use (id_smena, id_gds_use, f_qty_use) values ("_s
            + QString::number(id) + u", 9102, 1.5)"_s);
        inEditor(id, [&](entry::TForm11& e) {
            QVERIFY(e.Button5->isEnabled() && e.DBGrid1->isEnabled()); // materials in change mode
            QVERIFY(!e.Button7->isEnabled() && !e.Button9->isEnabled()); // not the team
            addMaterial(e, 9102, [&](entry::TForm24& d) { // offered to a record entered by requisition
                QCOMPARE(d.Edit7->text(), u"1"_s); // 0.25 × 10 − 1.5
                QVERIFY(d.DBText1->text().contains(u"свободно"_s));
                // 2 is above the 1 left of the norm, so saving asks the question. Yes records the
                // proposed amount; No keeps the dialog open and records nothing.
                retype(d.Edit7, u"2"_s);
                prompter().answer(answer ? ui::Answer::Yes : ui::Answer::No);
                test::click(d.Button1);
                QVERIFY(!prompter().shown().empty());
                QCOMPARE(prompter().shown().back().text,
                    u"Расход ТМЦ не может быть больше остатка по партии! Расходовать весь остаток по партии?"_s);
                QCOMPARE(prompter().shown().back().flags, 52);
                // The dialog closes only when the answer is Yes.
                QCOMPARE(d.isVisible(), answer == 0);
            });
            // The editor's list holds the seeded row, plus the new one only on Yes.
            QCOMPARE(e.smena_gds_use.recordCount(), answer ? 2 : 1);
        });
        QCOMPARE(recorded(id, 9102), 1.5 + written);
    }

    void remaindersAndTheStockQuestion()
    {
        stock(0.7, 0.3); // 0.4 free, 0.3 reserved for the requisition
        // A second record for worker 1002 on the same requisition line. It is made first so it can
        // later show that the paint used by `id` is not offered to it again.
        const Id other = newRecord(1002);
        fx_->db().load(u"insert into mnf_doc.doc (id, s_number, d_date) values (9200, '9200', date '2021-02-01')"_s);
        const Id id = newRecord();
        inEditor(id, [&](entry::TForm11& e) {
            addMaterial(e, 9102, [&](entry::TForm24& d) {
                // v_id_cons_use shows the free part of the batch and v_id_cons_use1 the part
                // reserved for the requisition.
                QCOMPARE(d.v_id_cons_use.field(u"f_qty_free"_s).toDouble(), 0.4);
                QCOMPARE(d.v_id_cons_use1.field(u"f_qty_free"_s).toDouble(), 0.3);
                // Nothing is recorded yet, so the proposal is the whole norm, 0.25 × 10 = 2.5,
                // written with a decimal comma.
                QCOMPARE(d.Edit7->text(), u"2,5"_s);
                // 1 is more than the 0.4 free plus 0.3 reserved. No keeps the dialog open; Yes
                // records the whole 0.7 that remains.
                retype(d.Edit7, u"1"_s);
                prompter().answer(ui::Answer::No);
                test::click(d.Button1);
                QVERIFY(!prompter().texts().isEmpty());
                QCOMPARE(prompter().texts().back(),
                    u"Расход ТМЦ не может быть больше партии! Расходовать весь остаток по партии?"_s);
                QVERIFY(d.isVisible());
                prompter().answer(ui::Answer::Yes);
                test::click(d.Button1);
                QVERIFY(!d.isVisible());
            });
        });
        QCOMPARE(recorded(id, 9102), 0.7);
        // what that record took is no longer free or reserved for the next one: nothing counted twice
        db::Query rest(dm().ADO_DB, u"select f_qty from accounts_dep.get_reminder_qty_by_smena(:id, 9102, 'free')"_s);
        // The other record's remaining free paint is asked for through the same function.
        rest.setParam(u"id"_s, other);
        rest.open();
        QCOMPARE(rest.field(u"f_qty"_s).toDouble(), 0.0);
    }

    void materialWithoutNormAndTheSameMaterialTwice()
    {
        const Id id = newRecord();
        inEditor(id, [&](entry::TForm11& e) {
            addMaterial(e, 9104, [&](entry::TForm24& d) {
                QCOMPARE(d.Edit7->text(), u"0"_s); // no norm
                retype(d.Edit7, u"1"_s);
                prompter().answer(ui::Answer::Yes);
                test::click(d.Button1);
                QVERIFY(!prompter().texts().isEmpty());
                QCOMPARE(prompter().texts().back(), u"Расход ТМЦ не может быть 0!"_s);
                d.Edit7->setText(u"1,2,3"_s); // pasted past the key filter
                test::click(d.Button1);
                QCOMPARE(prompter().texts().back(), u"«1,2,3» не является числом"_s);
                // Button2 leaves the dialog, so no row for screw 9104 is kept.
                test::click(d.Button2);
            });
            addMaterial(e, 9103, [&](entry::TForm24& d) {
                QCOMPARE(d.Edit7->text(), u"20"_s); // 2 × 10
                // Only 12 of the 20 is taken here, so the next proposal for sheet drops to the 8
                // that remains.
                retype(d.Edit7, u"12"_s);
                test::click(d.Button1);
            });
            addMaterial(e, 9103, [&](entry::TForm24& d) { QCOMPARE(d.Edit7->text(), u"8"_s); }); // the rest only
            QCOMPARE(e.smena_gds_use.recordCount(), 1);
            // delete: the last row leaves the list on its first row; an empty list does nothing
            addMaterial(e, 9103, [&](entry::TForm24& d) {
                // Adding 3 more of the same material makes a second row rather than raising the
                // first.
                retype(d.Edit7, u"3"_s);
                test::click(d.Button1);
            });
            QCOMPARE(e.smena_gds_use.recordCount(), 2);
            // The second row is selected and deleted. recNo then reports 1, the first row,
            // counting from one.
            test::clickCell(e.DBGrid1, 1, 0);
            test::click(e.Button6);
            QCOMPARE(e.smena_gds_use.recordCount(), 1);
            QCOMPARE(e.smena_gds_use.recNo(), 1);
            // Two more deletions: the first removes the last row and the second, on an empty list,
            // leaves it unchanged.
            test::click(e.Button6);
            test::click(e.Button6);
            QCOMPARE(e.smena_gds_use.recordCount(), 0);
        });
        // Deleted rows are removed from the table too, so nothing of sheet stays recorded.
        QCOMPARE(recorded(id, 9103), 0.0);
    }

    void aRecordAcceptedMeanwhileKeepsItsMaterials()
    {
        const Id id = newRecord();
        // The message a stale record gets, so it can be compared below.
        const QString stale = StaleRecord().text();
        inEditor(id, [&](entry::TForm11& e) {
            addMaterial(e, 9103, [&](entry::TForm24& d) {
                retype(d.Edit7, u"12"_s);
                test::click(d.Button1);
            });
            // another copy of the program accepts the record while this editor shows it
            db::Connection other;
            // A second connection on the same settings stands for another copy of the program
            // working on the record.
            other.open(dm().ADO_DB.settings());
            other.execute(u"select accounts_dep.smena__accept_row_hwo("_s + QString::number(id) + u")"_s);
            // The record was accepted on the other connection, so adding 3 more is refused with
            // the stale message. Button2 then closes the dialog.
            addMaterial(e, 9103, [&](entry::TForm24& d) {
                retype(d.Edit7, u"3"_s);
                test::click(d.Button1);
                QCOMPARE(prompter().texts().back(), stale);
                test::click(d.Button2);
            });
            // Deleting the material on the accepted record is refused as well, so the row remains.
            test::clickCell(e.DBGrid1, 0, 0);
            test::click(e.Button6);
            QCOMPARE(prompter().texts().back(), stale);
            QCOMPARE(e.smena_gds_use.recordCount(), 1);
        });
        QCOMPARE(recorded(id, 9103), 12.0);
        // Acceptance wrote off the 12 of sheet recorded before it: 1000 − 12 = 988.
        QCOMPARE(scalar(u"select f_qty from cmn_gds_and_srv.consignment where id = 9103"_s).toDouble(), 988.0);
    }

    void acceptanceWritesOffOnceAndRefusesBeyondTheStock()
    {
        // One batch of 1.0, with 0.6 of it reserved. Both records below consume 0.8, and 1.6 is
        // more than 1.0, so only one of them can be accepted.
        stock(1.0, 0.6);
        const Id first = newRecord();
        const Id second = newRecord(1002);
        for (const Id id : { first, second })
            dm().ADO_DB.execute(u"insert into accounts_dep.smena_gds_use (id_smena, id_gds_use, f_qty_use) values ("_s
                + QString::number(id) + u", 9102, 0.8)"_s);
        // two copies accept at the same moment: one takes the stock, the other is refused
        std::atomic<int> accepted { 0 };
        std::atomic<int> refused { 0 };
        // Each thread builds its own data module and connection. Only the shortage message about
        // the paint counts as a refusal, so any other error leaves both counters short and fails
        // the test.
        const auto client = [&](Id id) {
            db::TDataModule6 other;
            other.ADO_DB.open(fx_->db().settings());
            try {
                acceptRecord(other, id);
                ++accepted;
            } catch (const db::DbError& e) {
                if (e.text().contains(u"Недостаточно ТМЦ «Ъ-краска»"_s))
                    ++refused;
            }
        };
        std::unique_ptr<QThread> one(QThread::create(client, first));
        std::unique_ptr<QThread> two(QThread::create(client, second));
        // Both threads are started before either is waited on, so the two acceptances overlap.
        one->start();
        two->start();
        one->wait();
        two->wait();
        QCOMPARE(accepted.load(), 1);
        QCOMPARE(refused.load(), 1);
        // 1.0 − 0.8 = 0.2. The value is rounded to six places and compared as text, so a second
        // write-off or a float rounding error would both show.
        QCOMPARE(scalar(u"select round(f_qty::numeric, 6)::text from cmn_gds_and_srv.consignment where id = 9102"_s)
                     .toText(),
            u"0.200000"_s); // written off once
        QCOMPARE(
            scalar(u"select f_qty from mnf_doc.reserve where id = 9102"_s).toDouble(), 0.0); // the reservation first
        QCOMPARE(scalar(u"select count(*) from accounts_dep.smena where ok = 'ok' and id in ("_s
                     + QString::number(first) + u", "_s + QString::number(second) + u")"_s)
                     .toInt(),
            1);
    }

    void teamDividesTheRecord_data()
    {
        // Team members are picked one by one through the worker list.
        QTest::addColumn<QStringList>("members"); // typed into the worker list's filter
        QTest::addColumn<int>("records"); // after the division
        QTest::newRow("empty team") << QStringList {} << 1;
        // Abramov as the record's worker, plus Aleksandrov and Belova as team members, gives 3
        // records. Belova's second entry is removed before the division.
        QTest::newRow("two members, one listed twice then removed")
            << QStringList { u"Александров"_s, u"Белова"_s, u"Белова"_s } << 3;
    }
    void teamDividesTheRecord()
    {
        QFETCH(QStringList, members);
        QFETCH(int, records);
        // This editor is the one that journal Button1 opens below, in new-record mode. The handler
        // registered next runs while it is open.
        entry::TForm11& e = editor();
        Id id = 0;
        prompter().whileOpen([&](QDialog&) {
            // Before the record is saved, the team buttons and grid are disabled.
            QVERIFY(!e.Button7->isEnabled() && !e.Button9->isEnabled() && !e.DBGrid2->isEnabled());
            e.LCB_id_doc->setFocus();
            test::typeText(e.LCB_id_doc, u"Ъ"_s); // the keyboard finds the goods by their first letter
            QCOMPARE(e.values().goods, 9101);
            // The first line of the chosen requisition is taken.
            test::choose(e.LCB_id_doc_item, e.LCB_id_doc_item->itemText(0));
            // Button3 opens the worker list; filtering by name and double-clicking the first row
            // picks the record's worker.
            prompter().whileOpen([&](QDialog&) {
                test::typeInto(forms().workers().Edit1, u"Абрамов"_s);
                test::doubleClickCell(forms().workers().DBGrid1, 0, 0);
            });
            test::click(e.Button3);
            // Button4 opens the operation list, and its first row is taken.
            prompter().whileOpen([&](QDialog&) { test::doubleClickCell(forms().operations().DBGrid1, 0, 0); });
            test::click(e.Button4);
            // Quantity 7, defects 2 and hours 6; the totals and hours checked after the division
            // come from these values.
            e.Edit3->setText(u"7"_s);
            e.Edit4->setText(u"2"_s);
            e.Edit6->setText(u"6"_s);
            // Saving gives the record an id, and only then does the team section become enabled.
            test::click(e.Button1);
            id = e.values().record;
            QVERIFY(id > 0);
            QVERIFY(e.Button7->isEnabled() && e.Button9->isEnabled() && e.DBGrid2->isEnabled());
            for (const QString& name : members) {
                prompter().whileOpen([&](QDialog&) {
                    test::typeInto(forms().workers().Edit1, name);
                    test::doubleClickCell(forms().workers().DBGrid1, 0, 0);
                });
                // Each picked worker is added to the team with Button7.
                test::click(e.Button7);
            }
            QCOMPARE(e.fio_smena_gds.recordCount(), members.size()); // the same worker twice is listed twice
            if (!members.isEmpty()) {
                int twice = -1; // one of the two rows of the member listed twice
                for (int r = 0; r < e.fio_smena_gds.recordCount(); ++r)
                    if (e.fio_smena_gds.value(r, e.fio_smena_gds.fieldIndex(u"s_caption"_s))
                            .toText()
                            .startsWith(members.last()))
                        twice = r;
                // A row of the member who was listed twice is removed with Button8, leaving one of
                // that member's two rows.
                test::clickCell(e.DBGrid2, twice, 0);
                test::click(e.Button8); // removes that member only
                QCOMPARE(e.fio_smena_gds.recordCount(), members.size() - 1);
            }
            // Button9 divides the record among the team and closes the editor.
            test::click(e.Button9);
            QVERIFY(!e.isVisible()); // divided and closed
        });
        test::click(journal().Button1);
        // The whole division ran without a single message.
        QCOMPARE(prompter().texts(), QStringList {});
        const QString line = u" from accounts_dep.smena where id_doc_item = 9100"_s;
        // The total quantity is compared as rounded text, so the shares of 7 must add up exactly.
        // Defects keep their total of 2, and the record's person_temp rows are cleared.
        QCOMPARE(scalar(u"select count(*)"_s + line).toInt(), records);
        QCOMPARE(
            scalar(u"select round(sum(kol_vo)::numeric, 6)::text"_s + line).toText(), u"7.000000"_s); // exact totals
        QCOMPARE(scalar(u"select sum(brak)"_s + line).toInt(), 2);
        QCOMPARE(
            scalar(u"select count(*) from accounts_dep.person_temp where id_smena = "_s + QString::number(id)).toInt(),
            0);
        // every member's hours cell of the day holds the record's hours
        db::Query workers(dm().ADO_DB, u"select w_id"_s + line);
        workers.open();
        // Each worker on the divided line has 6 hours in shift 1, day column d1 of March 2021, the
        // month of `day`.
        for (int r = 0; r < workers.recordCount(); ++r)
            QCOMPARE(
                scalar(
                    u"select d1 from accounts_dep.h_tabel where smena = 1 and month = 3 and year = 2021 and w_id = "_s
                    + workers.value(r, 0).toText())
                    .toInt(),
                6);
        // change and view keep the team section disabled
        test::click(journal().Button8);
        // The first journal row is opened in change mode.
        test::clickCell(journal().DBGrid2, 0, 0);
        prompter().whileOpen([&](QDialog&) { QVERIFY(!e.Button7->isEnabled() && !e.Button9->isEnabled()); });
        test::click(journal().Button2);
        // The next opening, by double-clicking the row, is in view mode; there the materials grid
        // is disabled as well.
        prompter().whileOpen([&](QDialog&) { QVERIFY(!e.Button7->isEnabled() && !e.DBGrid1->isEnabled()); });
        test::doubleClickCell(journal().DBGrid2, 0, 0);
    }
};

TABEL_TEST(MaterialsTest)
#include "test_materials.moc"
