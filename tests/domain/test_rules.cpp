/*
 * Tests the server-side rules for production records on a fresh database per test, using the demo
 * logins. A table-driven test runs one statement per login and compares the SQLSTATE or "ok".
 * Other tests check the refusal text, the history each action writes, and the line limits. They
 * also check that hours cells and line summaries stay equal to the records while several data
 * modules, each on its own thread, move, delete, accept and save records at once. init reads the
 * first operation of product 1001 and its price. record() copies both into each record, so worker
 * threads need not ask the server.
 */
#include "db/data_module.h"
#include "db/db_error.h"
#include "db/query.h"
#include "domain/production_records.h"
#include "domain/record_parts.h"
#include "support/at_once.h"
#include "support/server_checks.h"
#include "support/test_db.h"
#include "support/test_registry.h"

#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;
using namespace tabel;

// The rules of a payable record as the server holds them for any client: each demo login through
// a plain connection, the history, and the hours cells and requisition lines under several
// copies of the program at once.
class RulesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> db_;

    // The connection the fresh database opens with its own settings, used to read results; tests
    // open other connections per login.
    db::Connection& sys() { return db_->connection(); }
    db::Value scalar(const QString& sql) { return test::scalar(sys(), sql); }
    db::ConnectionSettings as(const QString& login) const { return db_->settingsAs(login); }
    // The SQLSTATE a statement fails with (its text when it has none), or "ok".
    static QString outcome(db::Connection& c, const QString& sql)
    {
        // Runs the statement and reports its result as one text for comparison.
        return test::outcome([&] { c.execute(sql); });
    }
    // Every hours cell of the worker's two months equals the sum of its records, in one row each.
    void cellsEqualTheRecords(int worker)
    {
        // For shifts 1 and 2 and each day around the month's end, reads that day's column by name
        // through to_jsonb from every matching month row. It compares the column with the records'
        // hour sum. A missing row counts as 0, and two rows join as "a,b", which never equals a
        // sum.
        const QString mismatches = scalar(uR"(
select string_agg(format('%s %s: cell %s, records %s', k.smena, k.day, k.cell, k.hours), '; ')
from (select d.smena, d.day,
             (select string_agg((to_jsonb(h) ->> ('d' || extract(day from d.day)))::text, ',')
                from accounts_dep.h_tabel h
               where h.w_id = %1 and h.smena = d.smena and h.month = extract(month from d.day)
                 and h.year = extract(year from d.day)) as cell,
             (select coalesce(sum(time), 0) from accounts_dep.smena s
               where s.w_id = %1 and s.smena = d.smena and s.data = d.day) as hours
        from (select s, day::date from generate_series(1, 2) s,
                     generate_series(date '2022-01-25', date '2022-02-05', interval '1 day') day) d(smena, day)) k
where coalesce(k.cell, '0') <> k.hours::text)"_s.arg(worker))
                                       .toText();
        QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches));
    }
    void summariesEqualTheRecords()
    {
        // Empty when the helper finds no summary row out of step with the records.
        const QString mismatches = test::summaryMismatches(sys());
        QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches));
    }
    Id operation_ = 0; // the first operation of product 1001
    double price_ = 0; // its price on a working day in the first shift
    // A record of product 1001 (callable from any thread: it asks the server nothing).
    ProductionRecord record(int worker, const QDate& day, int hours) const
    {
        ProductionRecord r;
        r.worker = worker;
        r.product = 1001;
        r.operation = operation_;
        r.price = price_;
        r.quantity = 1;
        r.date = day;
        r.shift = 1;
        r.hours = hours;
        return r;
    }

private slots:
    void init()
    {
        db_ = std::make_unique<test::FreshDatabase>();
        operation_ = scalar(u"select min(id) from accounts_dep.oper where i_id = 1001"_s).toId();
        // Rounded to four places, and 0 when the operation has no norm; records built here carry
        // this value.
        price_ = scalar(u"select coalesce(round(min(price)::numeric, 4), 0) from accounts_dep.norm where o_id = "_s
            + QString::number(operation_))
                     .toDouble();
    }
    void cleanup() { db_.reset(); }

    void eachLoginMayDoWhatItsRoleMay_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char* name, const char* login, const QString& sql, const char* expected) {
            QTest::newRow(name) << QString::fromUtf8(login) << sql << QString::fromUtf8(expected);
        };
        // The test replaces {open} and {accepted} with the ids of a record not yet accepted and of
        // an accepted one.
        const QString accept = u"select accounts_dep.smena__accept_row_hwo({open})"_s;
        // Expected is "ok" or the SQLSTATE the server refuses with; 42501 is PostgreSQL's
        // insufficient privilege.
        row("master accepts", "master", accept, "TB002");
        row("master marks accepted", "master",
            u"update accounts_dep.smena set kol_vo = 500, ok = 'ok' where id = {open}"_s, "TB002");
        row("master takes acceptance back", "master",
            u"update accounts_dep.smena set ok = 'no' where id = {accepted}"_s, "TB001");
        row("master corrects hours", "master", u"update accounts_dep.smena set time = 3 where id = {open}"_s, "ok");
        row("master adds a type", "master", u"insert into accounts_dep.vid_oper (vid) values ('Ъ')"_s, "ok");
        row("master changes stock", "master", u"update cmn_gds_and_srv.consignment set f_qty = 0"_s, "42501");
        row("master frees reservations", "master", u"delete from mnf_doc.reserve"_s, "42501");
        row("master changes a requisition", "master", u"update mnf_doc.doc_item set f_qty = 1e6"_s, "42501");
        row("master rewrites history", "master", u"delete from accounts_dep.smena_history"_s, "42501");
        row("econom stamps the version", "econom", u"update accounts_dep.ver set d = d"_s, "ok");
        row("econom writes a record", "econom", u"update accounts_dep.smena set time = 1 where id = {open}"_s, "42501");
        row("econom adds a material", "econom",
            u"insert into accounts_dep.smena_gds_use (id_smena, id_gds_use, f_qty_use) values ({open}, 5001, 1)"_s,
            "42501");
        row("econom accepts", "econom", accept, "TB002");
        row("kontrol1 accepts", "kontrol1", accept, "ok");
        row("glavmaster accepts", "glavmaster", accept, "ok");
        // sys connects with the fresh database's own settings rather than a demo login, yet these
        // rows expect the same code as master's change of an accepted record.
        row("sys changes an accepted record", "sys",
            u"update accounts_dep.smena set kol_vo = 1 where id = {accepted}"_s, "TB001");
        row("sys marks it accepted again", "sys", u"update accounts_dep.smena set ok = 'да' where id = {accepted}"_s,
            "TB001");
        row("sys deletes an accepted record", "sys", u"delete from accounts_dep.smena where id = {accepted}"_s,
            "TB001");
        row("sys adds a material to it", "sys",
            u"insert into accounts_dep.smena_gds_use (id_smena, id_gds_use, f_qty_use) values ({accepted}, 5001, 1)"_s,
            "TB001");
        row("sys changes its materials", "sys",
            u"update accounts_dep.smena_gds_use set f_qty_use = 0 where id_smena = {accepted}"_s, "TB001");
        row("sys removes its materials", "sys", u"delete from accounts_dep.smena_gds_use where id_smena = {accepted}"_s,
            "TB001");
        row("sys adds it a team member", "sys",
            u"insert into accounts_dep.person_temp (id_smena, id_person) select {accepted}, min(id) from cmn_contractor.person"_s,
            "TB001");
        row("sys rewrites history", "sys", u"update accounts_dep.smena_history set login = 'x'"_s, "42501");
        row("sys clears history", "sys", u"truncate accounts_dep.smena_history"_s, "42501");
    }
    void eachLoginMayDoWhatItsRoleMay()
    {
        QFETCH(QString, login);
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        // a record not accepted that has materials, and an accepted one with materials
        const QString open = scalar(u"select min(s.id) from accounts_dep.smena s where s.ok = 'no' and exists "
                                    "(select 1 from accounts_dep.smena_gds_use u where u.id_smena = s.id)"_s)
                                 .toText();
        const QString accepted = scalar(u"select min(s.id) from accounts_dep.smena s where s.ok = 'ok' and exists "
                                        "(select 1 from accounts_dep.smena_gds_use u where u.id_smena = s.id)"_s)
                                     .toText();
        // A digest of the whole records table in id order, to tell whether a refused statement
        // changed any record.
        const QString before
            = scalar(u"select md5(string_agg(s::text, '' order by id)) from accounts_dep.smena s"_s).toText();
        db::Connection c;
        c.open(login == u"sys"_s ? db_->settings() : as(login));
        const QString got = outcome(c, QString(sql).replace(u"{open}"_s, open).replace(u"{accepted}"_s, accepted));
        QCOMPARE(got, expected);
        if (expected != u"ok"_s) // a refusal changes nothing
            QCOMPARE(scalar(u"select md5(string_agg(s::text, '' order by id)) from accounts_dep.smena s"_s).toText(),
                before);
    }

    void refusalsReadInTheProgramsWords()
    {
        db::Connection master;
        master.open(as(u"master"_s));
        // Read through the sys connection, while the refusal comes on master's own connection.
        const QString accepted = scalar(u"select min(id) from accounts_dep.smena where ok = 'ok'"_s).toText();
        try {
            master.execute(u"delete from accounts_dep.smena where id = "_s + accepted);
            QFAIL("an accepted record was deleted");
        } catch (const db::DbError& e) {
            // The error is recognised as a closed record, and its text names the record by id.
            QVERIFY(e.isRecordClosed());
            QCOMPARE(e.text(), u"Запись "_s + accepted + u" уже принята: изменить или удалить её нельзя."_s);
        }
    }

    void historyNamesWhoActedAndStays()
    {
        db::TDataModule6 master;
        master.ADO_DB.open(as(u"master"_s));
        // One 4-hour record of quantity 1; the change to 3 below must appear in the history as 1 →
        // 3.
        ProductionRecord r = record(1001, QDate(2022, 3, 9), 4);
        const Id id = insertRecord(master, r, QDate::currentDate());
        r.quantity = 3;
        updateRecord(master, id, r, QDate::currentDate());
        // A material added by plain SQL is still logged, as a material action under master's
        // login.
        master.ADO_DB.execute(u"insert into accounts_dep.smena_gds_use (id_smena, id_gds_use, f_qty_use) values ("_s
            + QString::number(id) + u", 5001, 0.5)"_s);
        db::Connection kontrol;
        kontrol.open(as(u"kontrol1"_s));
        // Acceptance through the server function, logged under kontrol1.
        kontrol.execute(u"select accounts_dep.smena__accept_row_hwo("_s + QString::number(id) + u")"_s);
        QCOMPARE(scalar(u"select string_agg(login || ' ' || action, '; ' order by id) from accounts_dep.smena_history "
                        "where id_smena = "_s
                     + QString::number(id))
                     .toText(),
            u"master добавление; master изменение; master материал: добавление; kontrol1 приёмка"_s);
        QCOMPARE(scalar(u"select changes from accounts_dep.v_smena_history where id_smena = "_s + QString::number(id)
                     + u" and action = 'изменение'"_s)
                     .toText(),
            u"kol_vo: 1 → 3"_s);
        // Even the accepting login may not erase the history.
        QCOMPARE(outcome(kontrol, u"delete from accounts_dep.smena_history"_s), u"42501"_s);
    }

    void movesAndDeletesOfEightCopiesKeepTheCells()
    {
        // Copies A and B show the record on 31.01; A moves it to 01.02, then B deletes it or moves
        // it on, from its stale journal: the cells follow what the database holds.
        db::TDataModule6 a, b;
        a.ADO_DB.open(as(u"master"_s));
        b.ADO_DB.open(as(u"master"_s));
        const QDate jan31(2022, 1, 31), feb1(2022, 2, 1), feb2(2022, 2, 2);
        // Runs both endings in turn, each on a fresh record: B deleting it, then B moving it to
        // the 2nd.
        for (const bool deletes : { true, false }) {
            const Id id = insertRecord(a, record(1011, jan31, 5), jan31);
            updateRecord(a, id, record(1011, feb1, 5), jan31);
            // B acts on the record as it stood on the 31st; the server must take the hours from
            // where they are now, on the 1st.
            if (deletes)
                deleteRecord(b, id);
            else
                updateRecord(b, id, record(1011, feb2, 5), jan31);
            cellsEqualTheRecords(1011);
        }

        // Eight copies move records of one worker across the month's end both ways and delete
        // some meanwhile: no deadlock, no raw server text, every cell the sum of its records.
        std::vector<Id> pool;
        // Sixteen records that alternate between the 31st with 1 hour and the 1st with 0 hours.
        for (int i = 0; i < 16; ++i)
            pool.push_back(insertRecord(a, record(1012, i % 2 ? jan31 : feb1, i % 2), jan31));
        std::atomic<int> failures { 0 };
        std::atomic<int> stale { 0 };
        const auto copy = [&](int n) {
            db::TDataModule6 dm;
            try {
                dm.ADO_DB.open(as(u"master"_s));
                for (int i = 0; i < 40; ++i) {
                    // Copy n walks the pool from index 3n in steps of 7 modulo 16, so the copies
                    // meet on the same records.
                    const Id id = pool[(i * 7 + n * 3) % pool.size()];
                    try {
                        // Copy 7 deletes at rounds 9, 19, 29 and 39; every other step moves a
                        // record.
                        if (n == 7 && i % 10 == 9)
                            deleteRecord(dm, id);
                        else
                            // at most one hour each: the day holds them all wherever they move
                            updateRecord(dm, id, record(1012, (i + n) % 2 ? jan31 : feb1, (i + n) % 2), jan31);
                    } catch (const StaleRecord&) {
                        ++stale; // deleted by another copy meanwhile: said in the program's words
                    }
                }
            } catch (const std::exception& e) {
                qWarning("copy %d: %s", n, e.what());
                ++failures;
            }
        };
        test::atOnce(8, copy);
        QCOMPARE(failures.load(), 0);
        // Later moves of deleted records must have been refused as stale at least once.
        QVERIFY(stale.load() > 0);
        cellsEqualTheRecords(1012);
        // No worker, shift and month key may end with more than one row.
        QCOMPARE(scalar(u"select max(n) from (select count(*) as n from accounts_dep.h_tabel where w_id = 1012 "
                        "group by w_id, smena, month, year) k"_s)
                     .toInt(),
            1);
    }

    void summariesFollowEightCopies()
    {
        summariesEqualTheRecords(); // the demo's records, written through the rules
        // The demo data already has made and pending quantities to keep in step.
        QVERIFY(scalar(u"select count(*) from accounts_dep.smena_line_made where qty > 0"_s).toInt() > 0);
        QVERIFY(scalar(u"select count(*) from accounts_dep.smena_gds_pending where qty > 0"_s).toInt() > 0);

        // Two lines of product 1001 with room for all; records on them with a material each.
        db_->load(u"update mnf_doc.doc_item set f_qty = 1000000 where id_gds = 1001"_s);
        db::Query lines(sys(), u"select id, id_doc from mnf_doc.doc_item where id_gds = 1001 order by id limit 2"_s);
        lines.open();
        QCOMPARE(lines.recordCount(), 2);
        const auto onLine = [&](int n, double quantity) {
            // Workers 1014 to 1016 on days 1 to 20, alternating between the two lines and their
            // requisitions, at 1 hour each.
            ProductionRecord r = record(1014 + n % 3, QDate(2022, 4, 1 + n % 20), 1);
            r.line = lines.value(n % 2, 0).toId();
            r.requisition = lines.value(n % 2, 1).toId();
            r.quantity = quantity;
            return r;
        };
        db::TDataModule6 a;
        a.ADO_DB.open(as(u"master"_s));
        std::vector<Id> pool;
        // Sixteen records, each with 0.125 of material 5001. Records inserted during the run are
        // not added to the pool, so the copies' changes, deletes and accepts touch only these.
        for (int i = 0; i < 16; ++i) {
            pool.push_back(insertRecord(a, onLine(i, 1.5 + i), QDate::currentDate()));
            addMaterial(a, pool.back(), 5001, 0.125);
        }
        // Eight copies at once: six masters add records with materials, change quantities and
        // operations, add materials and delete; one accepts, one deletes records and materials.
        const Id otherOperation = scalar(
            u"select max(id) from accounts_dep.oper where i_id = 1001 and id <> "_s + QString::number(operation_))
                                      .toId();
        QVERIFY(otherOperation != 0);
        const double otherPrice
            = scalar(u"select coalesce(round(min(price)::numeric, 4), 0) from accounts_dep.norm where o_id = "_s
                + QString::number(otherOperation))
                  .toDouble();
        std::atomic<int> failures { 0 }, stale { 0 };
        const auto copy = [&](int n) {
            db::TDataModule6 dm;
            try {
                dm.ADO_DB.open(as(n == 6 ? u"kontrol1"_s : u"master"_s));
                for (int i = 0; i < 30; ++i) {
                    // Steps of 5 from index 3n, modulo 16.
                    const Id id = pool[(i * 5 + n * 3) % pool.size()];
                    try {
                        if (n == 6) {
                            try {
                                // The kontrol1 copy tries to accept every third pool record it
                                // visits.
                                if (i % 3 == 0)
                                    acceptRecord(dm, id);
                            } catch (const db::DbError& e) {
                                // accepted before, deleted, or its materials removed: the server says so
                                if (e.sqlState() != u"TB001"_s && e.sqlState() != u"TB005"_s)
                                    throw;
                                ++stale;
                            }
                        } else if (n == 7) {
                            // Copy 7 deletes at rounds 5, 11, 17, 23 and 29. Otherwise it removes
                            // the record's lowest-id material, passing 0 when none is left.
                            if (i % 6 == 5)
                                deleteRecord(dm, id);
                            else
                                removeMaterial(dm, id,
                                    test::scalar(dm.ADO_DB,
                                        u"select coalesce(min(id), 0) from accounts_dep.smena_gds_use where id_smena = "_s
                                            + QString::number(id))
                                        .toId());
                        } else if (i % 3 == 0) {
                            const Id added = insertRecord(dm, onLine(n + i, 0.25 * (1 + i % 7)), QDate::currentDate());
                            addMaterial(dm, added, 5001 + i % 2, 0.5);
                        } else if (i % 3 == 1) {
                            ProductionRecord changed = onLine(n + i, 2.75 + i % 4);
                            changed.operation = i % 2 ? otherOperation : operation_;
                            // The price stays paired with the chosen operation.
                            changed.price = i % 2 ? otherPrice : price_;
                            updateRecord(dm, id, changed, QDate::currentDate());
                        } else {
                            addMaterial(dm, id, 5001 + n % 2, 0.375);
                        }
                    } catch (const StaleRecord&) {
                        ++stale; // accepted or deleted by another copy meanwhile
                    }
                }
            } catch (const std::exception& e) {
                qWarning("copy %d: %s", n, e.what());
                ++failures;
            }
        };
        test::atOnce(8, copy);
        QCOMPARE(failures.load(), 0);
        QVERIFY(stale.load() > 0);
        summariesEqualTheRecords();

        // A pending record moved to another requisition, then deleted with its materials left:
        // the pending count follows each.
        const Id moved = insertRecord(a, onLine(0, 1), QDate::currentDate());
        addMaterial(a, moved, 5003, 2);
        // The pending quantity of material 5003 counted under requisition 0.
        const auto pendingWithout = [&] {
            return scalar(
                u"select coalesce(sum(qty), 0) from accounts_dep.smena_gds_pending where id_gds = 5003 and id_doc = 0"_s)
                .toDouble();
        };
        const double before = pendingWithout();
        // Clearing the record's requisition moves its 2 into the requisition-0 count.
        sys().execute(u"update accounts_dep.smena set id_doc = null where id = "_s + QString::number(moved));
        QCOMPARE(pendingWithout(), before + 2);
        summariesEqualTheRecords();
        deleteRecord(a, moved);
        // Deleting the record removes its 2 even though its material rows were not removed first.
        QCOMPARE(pendingWithout(), before);
        summariesEqualTheRecords();
        // A new operation in the product's route: its lines have made nothing of it yet.
        const Id added = scalar(u"insert into accounts_dep.oper (vid, naimen, i_id, cena) values (1, 0, 1001, 5) "
                                "returning id"_s)
                             .toId();
        QCOMPARE(scalar(u"select count(*) from accounts_dep.smena_line_progress p join mnf_doc.doc_item i "
                        "on i.id = p.id_doc_item where i.id_gds = 1001 and p.qty <> 0"_s)
                     .toInt(),
            0);
        summariesEqualTheRecords();
        sys().execute(u"delete from accounts_dep.oper where id = "_s + QString::number(added));
        summariesEqualTheRecords();
        // A full recount of the summaries must agree with what the rules kept up step by step.
        db_->load(u"select accounts_dep.rebuild_summaries()"_s);
        summariesEqualTheRecords();
    }

    void twoCopiesNeverTakeALineBeyondItself()
    {
        // Each round the line gets 5 pieces more; two copies each try to take those 5 at once.
        const Id line = 400000000001;
        ProductionRecord r = record(1013, QDate(2022, 3, 1), 1);
        r.line = line;
        r.requisition = scalar(u"select id_doc from mnf_doc.doc_item where id = "_s + QString::number(line)).toId();
        // The quantity still open on the line for the record's operation, from the server's own
        // function.
        const auto open = [&] {
            return scalar(u"select accounts_dep.line_open_qty("_s + QString::number(line) + u", "_s
                + QString::number(r.operation) + u", 0)"_s)
                .toDouble();
        };
        // Lowers the line's ordered quantity by what is open, so the line starts with nothing left
        // to take.
        db_->load(u"update mnf_doc.doc_item set f_qty = f_qty - "_s + QString::number(open()) + u" where id = "_s
            + QString::number(line));
        QCOMPARE(open(), 0.0);
        std::atomic<int> saved { 0 }, refused { 0 }, failures { 0 };
        for (int round = 0; round < 10; ++round) {
            // Each round opens exactly 5 pieces, one record's worth.
            db_->load(u"update mnf_doc.doc_item set f_qty = f_qty + 5 where id = "_s + QString::number(line));
            std::atomic<int> ready { 0 };
            const auto copy = [&] {
                db::TDataModule6 dm;
                try {
                    dm.ADO_DB.open(as(u"master"_s));
                    ProductionRecord mine = r;
                    mine.quantity = 5;
                    // Both threads wait for each other, so their two saves of 5 pieces race.
                    ++ready;
                    while (ready.load() < 2)
                        std::this_thread::yield();
                    insertRecord(dm, mine, QDate::currentDate());
                    ++saved;
                } catch (const BeyondLine&) {
                    ++refused;
                } catch (const std::exception& e) {
                    qWarning("copy: %s", e.what());
                    ++failures;
                }
            };
            std::unique_ptr<QThread> one(QThread::create(copy)), two(QThread::create(copy));
            one->start();
            two->start();
            one->wait();
            two->wait();
            // One of the two took the 5, and none is left open.
            QCOMPARE(open(), 0.0);
        }
        QCOMPARE(failures.load(), 0);
        // Over ten rounds there is exactly one save and one refusal each round.
        QCOMPARE(saved.load(), 10);
        QCOMPARE(refused.load(), 10);
    }
};

TABEL_TEST(RulesTest)
#include "test_rules.moc"
