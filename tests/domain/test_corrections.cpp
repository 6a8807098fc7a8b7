/*
 * Checks how the server handles corrections to accepted production records. A reversal must net
 * every stored figure to zero, only some logins and record states may be reversed, a closed month
 * refuses writes until it is reopened, and eight concurrent sessions must keep the figures
 * consistent. init() builds a new database and picks the operation, price, requisition line and
 * requisition that record() puts into every record it builds. saved() inserts such a record and
 * adds 0.5 of material 5001 to it. Each case opens sessions under different logins and compares
 * server state, or the outcome text from test::outcome, with ok or an error state.
 */
#include "db/data_module.h"
#include "db/db_error.h"
#include "db/query.h"
#include "domain/corrections.h"
#include "domain/production_records.h"
#include "domain/record_parts.h"
#include "domain/timesheet_rebuild.h"
#include "support/at_once.h"
#include "support/server_checks.h"
#include "support/test_db.h"
#include "support/test_registry.h"

#include <QTest>
#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;
using namespace tabel;

// Corrections after acceptance as the server keeps them: a reversal nets every figure to zero, and
// a closed month refuses every write for every login.
class CorrectionsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> db_;

    db::Connection& sys() { return db_->connection(); }
    db::Value scalar(const QString& sql) { return test::scalar(sys(), sql); }
    // Settings for another login on the same database, so the server's per-login rules apply to
    // each session opened with them.
    db::ConnectionSettings as(const QString& login) const { return db_->settingsAs(login); }
    void everyFigureEqualsTheRecords()
    {
        // Each helper returns empty text when every figure matches the records; otherwise the
        // mismatches become the failure message.
        const QString summaries = test::summaryMismatches(sys());
        QVERIFY2(summaries.isEmpty(), qPrintable(summaries));
        const QString hours = test::hoursMismatches(sys());
        QVERIFY2(hours.isEmpty(), qPrintable(hours));
    }
    // A record of product 1001 on one of its requisition lines, priced by the rule, with a material.
    Id line_ = 0;
    Id requisition_ = 0;
    Id operation_ = 0;
    double price_ = 0;
    // Shift 1 and 2 hours are fixed here, so the reversal of a record with quantity 3 reads -3 0
    // -2 below.
    ProductionRecord record(int worker, const QDate& day, double quantity) const
    {
        ProductionRecord r;
        r.worker = worker;
        r.product = 1001;
        r.operation = operation_;
        r.price = price_;
        r.quantity = quantity;
        r.date = day;
        r.shift = 1;
        r.hours = 2;
        r.line = line_;
        r.requisition = requisition_;
        return r;
    }
    // Inserts the record through the given session, adds 0.5 of material 5001 to it, and returns
    // the new record's id.
    Id saved(db::TDataModule6& master, int worker, const QDate& day, double quantity)
    {
        const Id id = insertRecord(master, record(worker, day, quantity), QDate::currentDate());
        addMaterial(master, id, 5001, 0.5);
        return id;
    }

private slots:
    void init()
    {
        db_ = std::make_unique<test::FreshDatabase>();
        // The lowest operation of product 1001 that has a norm with a positive price.
        operation_ = scalar(u"select min(o.id) from accounts_dep.oper o where o.i_id = 1001 and exists "
                            "(select 1 from accounts_dep.norm n where n.o_id = o.id and n.price > 0)"_s)
                         .toId();
        // The lowest norm price of that operation, rounded to four places.
        price_ = scalar(u"select round(min(price)::numeric, 4) from accounts_dep.norm where o_id = "_s
            + QString::number(operation_))
                     .toDouble();
        // The lowest requisition line of goods 1001; the next line reads its document.
        line_ = scalar(u"select min(id) from mnf_doc.doc_item where id_gds = 1001"_s).toId();
        requisition_ = scalar(u"select id_doc from mnf_doc.doc_item where id = "_s + QString::number(line_)).toId();
        // Adds 1000 to every consignment of goods 5001, the material saved() adds to each record.
        db_->load(u"update cmn_gds_and_srv.consignment set f_qty = f_qty + 1000 where id_gds = 5001"_s);
    }
    void cleanup() { db_.reset(); }

    // The hours cell, the line's made quantity, the period summaries and the stock are as before
    // the record once it is reversed; the line is open again for the right record.
    void reversalNetsEveryFigureToZero()
    {
        // master writes the records, and kontrol1 accepts and reverses them.
        db::TDataModule6 master, kontrol;
        master.ADO_DB.open(as(u"master"_s));
        kontrol.ADO_DB.open(as(u"kontrol1"_s));
        const QDate day(2022, 3, 9);
        // Five figures joined with ' | ': worker 1001's d9 hours cell for shift 1 in March 2022,
        // the line's open quantity for the operation, the March made quantity of product 1001, and
        // the stock and reserve of goods 5001.
        const auto figures = [&] {
            return scalar(uR"(select concat_ws(' | ',
                coalesce((select d9 from accounts_dep.h_tabel where w_id = 1001 and smena = 1 and month = 3 and year = 2022), 0),
                accounts_dep.line_open_qty(%1, %2, 0),
                coalesce((select sum(qty) from accounts_dep.smena_made_period where since = '2022-03-01' and i_id = 1001), 0),
                (select sum(f_qty) from cmn_gds_and_srv.consignment where id_gds = 5001),
                (select sum(f_qty) from mnf_doc.reserve where id_gds = 5001)))"_s.arg(line_)
                              .arg(operation_))
                .toText();
        };
        const QString before = figures();
        const Id id = saved(master, 1001, day, 3);
        acceptRecord(kontrol, id);
        // Acceptance must change at least one figure, or the equality after the reversal would
        // prove nothing.
        QVERIFY(figures() != before);
        // The accepting login reverses with a reason and gets back the id of the new reversing
        // record.
        const Id reversal = reverseRecord(kontrol, id, u"двойной ввод"_s);
        QCOMPARE(figures(), before);
        everyFigureEqualsTheRecords();
        // The reversing record negates quantity 3 and 2 hours, carries ok, and points at the
        // original through storno_of.
        QCOMPARE(
            scalar(u"select concat_ws(' ', kol_vo, brak, time, ok, storno_of) from accounts_dep.smena where id = "_s
                + QString::number(reversal))
                .toText(),
            u"-3 0 -2 ok "_s + QString::number(id));
        // Two history rows, one for the reversing record and one for the reversed record, both by
        // kontrol1 with the reason.
        QCOMPARE(scalar(u"select string_agg(concat_ws(' ', id_smena, login, action, reason), '; ' order by id) from "
                        "accounts_dep.smena_history where action like 'сторн%'"_s)
                     .toText(),
            u"%1 kontrol1 сторно двойной ввод; %2 kontrol1 сторнирована двойной ввод"_s.arg(reversal).arg(id));
        // the right record then takes the line as the first one did
        const Id right = saved(master, 1002, day, 3);
        acceptRecord(kontrol, right);
        everyFigureEqualsTheRecords();
    }

    void reversalsThatMayNotBeMade_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("expected");
        // kontrol1 is refused for the record's state or a blank reason, master and econom are
        // refused with TB002, and glavmaster succeeds.
        QTest::newRow("a second reversal") << u"kontrol1"_s << u"reversed"_s << u"x"_s << u"TB013"_s;
        QTest::newRow("a reversal of a reversal") << u"kontrol1"_s << u"reversal"_s << u"x"_s << u"TB013"_s;
        QTest::newRow("a reversal of an open record") << u"kontrol1"_s << u"open"_s << u"x"_s << u"TB013"_s;
        QTest::newRow("a reversal without a reason") << u"kontrol1"_s << u"accepted"_s << u"  "_s << u"TB013"_s;
        QTest::newRow("a reversal by a master") << u"master"_s << u"accepted"_s << u"x"_s << u"TB002"_s;
        QTest::newRow("a reversal by econom") << u"econom"_s << u"accepted"_s << u"x"_s << u"TB002"_s;
        QTest::newRow("a reversal by glavmaster") << u"glavmaster"_s << u"accepted"_s << u"x"_s << u"ok"_s;
    }
    void reversalsThatMayNotBeMade()
    {
        QFETCH(QString, login);
        QFETCH(QString, what);
        QFETCH(QString, reason);
        QFETCH(QString, expected);
        db::TDataModule6 master, kontrol, dm;
        master.ADO_DB.open(as(u"master"_s));
        kontrol.ADO_DB.open(as(u"kontrol1"_s));
        const QDate day(2022, 3, 9);
        // Workers 1001 to 1004 cover each kind of record: one reversed with its reversal, one
        // accepted, one still open, and a spare accepted one for the hand-written reversal below.
        const Id reversed = saved(master, 1001, day, 1);
        acceptRecord(kontrol, reversed);
        const Id reversal = reverseRecord(kontrol, reversed, u"ошибка"_s);
        const Id accepted = saved(master, 1002, day, 1);
        acceptRecord(kontrol, accepted);
        const Id open = saved(master, 1003, day, 1);
        const Id spare = saved(master, 1004, day, 1);
        acceptRecord(kontrol, spare);
        const QHash<QString, Id> ids = { { u"reversed"_s, reversed }, { u"reversal"_s, reversal },
            { u"accepted"_s, accepted }, { u"open"_s, open } };
        dm.ADO_DB.open(as(login));
        // An md5 over every record row in id order, so any change made by a refused reversal
        // shows.
        const auto recordsDigest = [&] {
            return scalar(u"select md5(string_agg(s::text, '' order by id)) from accounts_dep.smena s"_s).toText();
        };
        const QString digest = recordsDigest();
        // The reversal runs in the session of the row's login.
        QCOMPARE(test::outcome([&] { reverseRecord(dm, ids.value(what), reason); }), expected);
        // A successful reversal changes the records, so the digest is compared only on refusal.
        if (expected != u"ok"_s)
            QCOMPARE(recordsDigest(), digest);
        // a reversal a login writes itself, even the exact negative, is refused
        QCOMPARE(test::outcome([&] {
            // sys inserts the exact negative of the spare accepted record with storno_of set, and
            // the server still refuses it with TB013.
            sys().execute(
                u"insert into accounts_dep.smena (w_id, i_id, o_id, cena, kol_vo, brak, data, smena, time, ok, "
                "storno_of) select w_id, i_id, o_id, cena, -kol_vo, -brak, data, smena, -time, 'ok', id from "
                "accounts_dep.smena where id = "_s
                + QString::number(spare));
        }),
            u"TB013"_s);
    }

    // Every write into a closed month is refused, for every login that could otherwise make it,
    // sys included; the month's records, cells and materials stay as they were.
    void aClosedMonthRefusesEveryWrite_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("write");
        // Nine record writes for three logins and two control writes for three others make 33
        // rows, and every one is expected to fail with TB012.
        for (const char* login : { "sys", "glavmaster", "master" })
            for (const char* write : { "add", "change", "move in", "delete", "add material", "change material",
                     "add team member", "divide", "rebuild" })
                QTest::addRow("%s: %s", login, write) << QString::fromUtf8(login) << QString::fromUtf8(write);
        for (const char* login : { "sys", "kontrol1", "glavmaster" })
            for (const char* write : { "accept", "reverse" })
                QTest::addRow("%s: %s", login, write) << QString::fromUtf8(login) << QString::fromUtf8(write);
    }
    void aClosedMonthRefusesEveryWrite()
    {
        QFETCH(QString, login);
        QFETCH(QString, write);
        db::TDataModule6 master, kontrol, dm;
        master.ADO_DB.open(as(u"master"_s));
        kontrol.ADO_DB.open(as(u"kontrol1"_s));
        const QDate day(2022, 3, 9);
        // An open record, an accepted one, and an April record that the move in write tries to
        // bring into March.
        const Id open = saved(master, 1001, day, 1);
        const Id accepted = saved(master, 1002, day, 1);
        acceptRecord(kontrol, accepted);
        const Id april = saved(master, 1003, QDate(2022, 4, 1), 1);
        addTeamMember(master, open,
            scalar(u"select id from cmn_contractor.person where s_code = '1030'"_s).toId()); // before the closing
        // From here on, every write that touches March must fail.
        closeMonth(kontrol, 2022, 3, u"зарплата за март"_s);
        const auto digest = [&] {
            // The digest covers the March records plus the April one, all material uses, all team
            // rows and the March hours cells. A refused write that still changed any of them would
            // show.
            return scalar(uR"(select md5(concat(
                (select string_agg(s::text, '' order by id) from accounts_dep.smena s where data < '2022-04-01' or id = %1),
                (select string_agg(u::text, '' order by id) from accounts_dep.smena_gds_use u),
                (select string_agg(p::text, '' order by id) from accounts_dep.person_temp p),
                (select string_agg(h::text, '' order by id) from accounts_dep.h_tabel h where year = 2022 and month = 3))))"_s
                              .arg(april))
                .toText();
        };
        const QString before = digest();
        dm.ADO_DB.open(as(login));
        // Each write runs in the session of the row's login. change, delete, the material writes
        // and divide target the open record, move in targets the April record, and reverse targets
        // the accepted one.
        const QHash<QString, std::function<void()>> writes = {
            { u"add"_s, [&] { insertRecord(dm, record(1004, day, 1), QDate::currentDate()); } },
            { u"change"_s, [&] { updateRecord(dm, open, record(1001, day, 2), QDate::currentDate()); } },
            { u"move in"_s, [&] { updateRecord(dm, april, record(1003, day, 1), QDate::currentDate()); } },
            { u"delete"_s, [&] { deleteRecord(dm, open); } },
            { u"add material"_s, [&] { addMaterial(dm, open, 5001, 1); } },
            { u"change material"_s,
                [&] {
                    dm.ADO_DB.execute(u"update accounts_dep.smena_gds_use set f_qty_use = 2 where id_smena = "_s
                        + QString::number(open));
                } },
            { u"add team member"_s,
                [&] {
                    addTeamMember(
                        dm, open, scalar(u"select id from cmn_contractor.person where s_code = '1031'"_s).toId());
                } },
            { u"divide"_s, [&] { divideRecord(dm, open); } },
            { u"rebuild"_s, [&] { rebuildMonth(dm, 3, 2022); } },
            { u"accept"_s, [&] { acceptRecord(dm, open); } },
            { u"reverse"_s, [&] { reverseRecord(dm, accepted, u"ошибка"_s); } },
        };
        // A write that throws nothing yields empty text or ok; both read as ok, which the next
        // check rejects.
        QString got = test::outcome(writes.value(write));
        if (got.isEmpty() || got == u"ok"_s)
            got = u"ok"_s;
        QCOMPARE(got, u"TB012"_s);
        // Besides the refusal, nothing the digest covers may have changed.
        QCOMPARE(digest(), before);
    }

    // Closing and reopening: the accepting role closes, only the reopening right reopens, with a
    // reason; both are in the history, and the month takes writes again once reopened.
    void closingAndReopening()
    {
        db::TDataModule6 kontrol, sysDm, master;
        kontrol.ADO_DB.open(as(u"kontrol1"_s));
        sysDm.ADO_DB.open(as(u"sys"_s));
        master.ADO_DB.open(as(u"master"_s));
        // master may not close a month, so this fails with TB002 before any closing.
        QCOMPARE(test::outcome([&] { closeMonth(master, 2022, 3, {}); }), u"TB002"_s);
        closeMonth(kontrol, 2022, 3, u"зарплата"_s);
        // Closing a month that is already closed fails with TB012.
        QCOMPARE(test::outcome([&] { closeMonth(kontrol, 2022, 3, {}); }), u"TB012"_s);
        QVERIFY(isMonthClosed(master, 2022, 3));
        QVERIFY(!isMonthClosed(master, 2022, 4));
        // Exactly one closed month is listed, and it names the login that closed it.
        QCOMPARE(closedMonths(master).size(), 1);
        QCOMPARE(closedMonths(master).front().closedBy, u"kontrol1"_s);
        // The closing login lacks the reopening right (TB014); sys has it, but a blank reason
        // gives TB013.
        QCOMPARE(test::outcome([&] { reopenMonth(kontrol, 2022, 3, u"ошибка в марте"_s); }), u"TB014"_s);
        QCOMPARE(test::outcome([&] { reopenMonth(sysDm, 2022, 3, u" "_s); }), u"TB013"_s);
        reopenMonth(sysDm, 2022, 3, u"ошибка в марте"_s);
        QVERIFY(!isMonthClosed(master, 2022, 3));
        // The history keeps both actions in order, with login, month and reason.
        QCOMPARE(scalar(u"select string_agg(concat_ws(' ', login, action, to_char(month, 'mm.yyyy'), reason), '; ' "
                        "order by id) from accounts_dep.closed_month_history"_s)
                     .toText(),
            u"kontrol1 закрытие 03.2022 зарплата; sys открытие 03.2022 ошибка в марте"_s);
        // A record of 9 March saves again once the month is open.
        QVERIFY(saved(master, 1001, QDate(2022, 3, 9), 1) > 0);
    }

    // Eight copies at once: masters save and change records, controllers accept and reverse; every
    // figure the server keeps stays the sum of the records, and the stock what was written off.
    void eightCopiesReverseAcceptAndSave()
    {
        // Raises the line's quantity to one million, far above what the saves below add up to.
        db_->load(u"update mnf_doc.doc_item set f_qty = 1000000 where id = "_s + QString::number(line_));
        db::TDataModule6 master;
        master.ADO_DB.open(as(u"master"_s));
        std::vector<Id> pool;
        // Every record saved from here on has an id of at least this value; the material check at
        // the end counts only these.
        const QString first = QString::number(scalar(u"select max(id) + 1 from accounts_dep.smena"_s).toId());
        // 24 open records: workers 1010 to 1013, days 2 to 21 May, quantities 1 to 3.
        for (int i = 0; i < 24; ++i)
            pool.push_back(saved(master, 1010 + i % 4, QDate(2022, 5, 2 + i % 20), 1 + i % 3));
        // Total stock before any concurrent writes, balanced against the write-offs at the end.
        const double stock = scalar(u"select sum(f_qty) from cmn_gds_and_srv.consignment"_s).toDouble();
        std::atomic<int> failures { 0 };
        std::atomic<int> refused { 0 };
        // Copy n works as master for n from 0 to 3 and as kontrol1 for n from 4 to 7.
        const auto copy = [&](int n) {
            db::TDataModule6 dm;
            try {
                dm.ADO_DB.open(as(n < 4 ? u"master"_s : u"kontrol1"_s));
                for (int i = 0; i < 24; ++i) {
                    // Each copy walks the pool in its own order; for example, copy 1 at i = 2
                    // takes record (10 + 7) % 24 = 17.
                    const Id id = pool[(i * 5 + n * 7) % pool.size()];
                    try {
                        // Copies 0 to 2 save new records for workers 1014 to 1016, copy 3 changes
                        // pool records, copies 4 and 5 accept them, and copies 6 and 7 reverse
                        // them.
                        if (n < 3) {
                            saved(dm, 1014 + n, QDate(2022, 5, 2 + (i + n) % 20), 1 + i % 2);
                        } else if (n == 3) {
                            updateRecord(
                                dm, id, record(1010 + i % 4, QDate(2022, 5, 2 + i % 20), 2), QDate::currentDate());
                        } else if (n < 6) {
                            acceptRecord(dm, id);
                        } else {
                            reverseRecord(dm, id, u"проверка"_s);
                        }
                    } catch (const StaleRecord&) {
                        // A stale record is an expected refusal when copies collide.
                        ++refused;
                    } catch (const db::DbError& e) {
                        // Only states that start with TB0 count as refusals; any other database
                        // error is rethrown and ends this copy's loop.
                        if (!e.sqlState().startsWith(u"TB0"_s))
                            throw;
                        ++refused; // accepted, reversed or not yet accepted: the server says so in words
                    }
                }
            } catch (const std::exception& e) {
                // Whatever ends a copy early is logged and counted as a failure, which the check
                // after the run forbids.
                qWarning("copy %d: %s", n, e.what());
                ++failures;
            }
        };
        test::atOnce(8, copy);
        QCOMPARE(failures.load(), 0);
        // The copies must have been refused at least once, and at least one reversal must have
        // gone through.
        QVERIFY(refused.load() > 0);
        QVERIFY(scalar(u"select count(*) from accounts_dep.smena where storno_of is not null"_s).toInt() > 0);
        everyFigureEqualsTheRecords();
        const double written
            = scalar(u"select coalesce(sum(qty), 0) from accounts_dep.smena_write_off where id_cons is not null"_s)
                  .toDouble();
        // The stock now, plus everything written off against a consignment, must equal the stock
        // before.
        QCOMPARE(scalar(u"select sum(f_qty) from cmn_gds_and_srv.consignment"_s).toDouble() + written, stock);
        // The materials of accepted, unreversed records from the first pool id on must add up, to
        // six places, to the written-off total.
        QCOMPARE(
            scalar(
                u"select round(sum(f_qty_use)::numeric, 6) from accounts_dep.smena_gds_use u join accounts_dep.smena s "
                "on s.id = u.id_smena where s.id >= "_s
                + first
                + u" and s.ok = 'ok' and not exists (select 1 from accounts_dep.smena r "
                  "where r.storno_of = s.id)"_s)
                .toDouble(),
            written);
    }
};

TABEL_TEST(CorrectionsTest)
#include "test_corrections.moc"
