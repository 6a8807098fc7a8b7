/*
 * Tests rebuildMonth, which rewrites a month's hours cells from the records. init fills two months
 * with generated records. planPerRow builds the expected table day by day over an administrator
 * connection, and the tests compare table texts. They check that a damaged table comes back equal
 * to the plan and that a second run changes nothing. They also check that a throw from the
 * progress callback leaves the month untouched and that rebuilds running beside saves end equal to
 * the records.
 */
#include "db/data_module.h"
#include "db/query.h"
#include "domain/production_records.h"
#include "domain/timesheet_rebuild.h"
#include "support/at_once.h"
#include "support/test_db.h"
#include "support/test_registry.h"

#include <QTest>
#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;
using namespace tabel;

// The month's rebuild against the statement-per-row plan (one grouped query per day, one count
// and one write per worker and shift), its transaction, and its meeting with other copies.
class RebuildTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> db_;
    std::unique_ptr<db::TDataModule6> dm_;

    db::Connection& conn() { return dm_->ADO_DB; }
    // The month's rows as text, one line per worker and shift.
    QString table(int month, int year)
    {
        // Joins d1 to d31 for every month, so shorter months keep their unused day columns in the
        // text and two tables compare column by column.
        QString days;
        for (int d = 1; d <= 31; ++d)
            days += u" || ',' || d"_s + QString::number(d);
        db::Query q(conn(),
            u"select w_id || '/' || smena || ':'"_s + days + u" from accounts_dep.h_tabel where month = "_s
                + QString::number(month) + u" and year = "_s + QString::number(year) + u" order by w_id, smena"_s);
        q.open();
        QStringList lines;
        for (int r = 0; r < q.recordCount(); ++r)
            lines << q.value(r, 0).toText();
        return lines.join(u'\n');
    }
    // The statement-per-row plan, as the window of the original did it.
    void planPerRow(int month, int year)
    {
        const QString m = QString::number(month);
        const QString y = QString::number(year);
        db::Connection dba; // the cells by hand: only the administrator may still write them so
        dba.open(test::adminSettings(db_->name()));
        dba.execute(u"delete from accounts_dep.h_tabel where month="_s + m + u" and year="_s + y);
        // One grouped sum of hours per shift and worker for the bound date.
        db::Query dt(dba,
            u" select smena, w_id, sum(time) as tim from accounts_dep.smena where data=:data group by smena,w_id;"_s);
        for (int i = 1; i <= QDate(year, month, 1).daysInMonth(); ++i) {
            // Closed before the date is rebound, so each day's query runs afresh.
            dt.close();
            dt.setParam(u"data"_s, QDate(year, month, i));
            dt.open();
            for (int r = 0; r < dt.recordCount(); ++r) {
                const QString s = dt.value(r, 0).toText(), w = dt.value(r, 1).toText(), tim = dt.value(r, 2).toText();
                const QString key
                    = u" where w_id="_s + w + u" and smena="_s + s + u" and month="_s + m + u" and year="_s + y;
                // Counts the key's rows to choose between updating one day column and inserting a
                // new row.
                db::Query cnt(dba, u"select count(w_id) as cnt from accounts_dep.h_tabel h_tabel"_s + key);
                cnt.open();
                if (cnt.value(0, 0).toInt() != 0)
                    dba.execute(
                        u"update accounts_dep.h_tabel set d"_s + QString::number(i) + u"='"_s + tim + u"'"_s + key);
                else
                    dba.execute(u"insert into accounts_dep.h_tabel(smena, w_id, month, year, d"_s + QString::number(i)
                        + u") values("_s + s + u", "_s + w + u", "_s + m + u", "_s + y + u", "_s + tim + u")"_s);
            }
        }
    }
    void records(const QDate& from, int days, int seed)
    {
        // workers 1001…1006 in shifts 1…4, some days twice, some with 0 hours
        db_->load(u"insert into accounts_dep.smena (w_id, i_id, o_id, kol_vo, data, smena, cena, time, ok) "
                  "select 1001 + (n * 7 + "_s
            + QString::number(seed) + u") % 6, 1001, (select min(id) from accounts_dep.oper), 1, "_s + u"date '"_s
            + from.toString(Qt::ISODate) + u"' + (n * 3) % "_s + QString::number(days)
            + u", 1 + n % 4, 10, (n * 5) % 11, 'no' from generate_series(1, 120) n"_s);
    }

private slots:
    void init()
    {
        db_ = std::make_unique<test::FreshDatabase>();
        dm_ = std::make_unique<db::TDataModule6>();
        conn().open(db_->settings());
        records(QDate(2022, 3, 1), 31, 0);
        records(QDate(2024, 2, 1), 29, 3); // a leap February
    }
    void cleanup()
    {
        dm_.reset();
        db_.reset();
    }

    void sameTableAsThePlanAndTwice_data()
    {
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("year");
        QTest::newRow("March 2022") << 3 << 2022;
        QTest::newRow("February 2024, 29 days") << 2 << 2024;
    }
    void sameTableAsThePlanAndTwice()
    {
        QFETCH(int, month);
        QFETCH(int, year);
        // The table the plan writes is the expected result.
        planPerRow(month, year);
        const QString plan = table(month, year);
        // More than ten newlines means more than eleven worker-and-shift rows.
        QVERIFY(plan.count(u'\n') > 10);
        // stale: a changed cell, a row of a worker without records, a row missing, and (at a site
        // without the table's unique key) a second row of one key
        const QString m = QString::number(month), y = QString::number(year);
        db_->load(u"update accounts_dep.h_tabel set d2 = 99 where month = "_s + m);
        db_->load(u"insert into accounts_dep.h_tabel (w_id, smena, month, year, d3) values (99999, 1, "_s + m + u", "_s
            + y + u", 5)"_s);
        db_->load(
            u"delete from accounts_dep.h_tabel where id = (select min(id) from accounts_dep.h_tabel where month = "_s
            + m + u" and year = "_s + y + u" and w_id <> 99999)"_s);
        // Without the unique index, the next insert can add a second row with an existing key.
        db_->load(u"drop index accounts_dep.h_tabel_key"_s);
        db_->load(u"insert into accounts_dep.h_tabel (w_id, smena, month, year, d1) select w_id, smena, month, year, 7 "
                  "from accounts_dep.h_tabel where month = "_s
            + m + u" and year = "_s + y + u" and w_id <> 99999 order by id desc limit 1"_s);
        QVERIFY(table(month, year) != plan);
        std::vector<int> days;
        // Collects the day numbers the rebuild reports, one call per day.
        rebuildMonth(*dm_, month, year, [&](int day) { days.push_back(day); });
        QCOMPARE(table(month, year), plan);
        QCOMPARE(int(days.size()), QDate(year, month, 1).daysInMonth()); // progress per day
        // A second run over a correct table must leave it as it is.
        rebuildMonth(*dm_, month, year);
        QCOMPARE(table(month, year), plan);
        if (month == 2)
            QVERIFY(plan.contains(u','));
    }

    void failureLeavesTheMonthAsItWas()
    {
        planPerRow(3, 2022);
        // Makes the stored table differ from what a rebuild writes, so a partly applied rebuild
        // would show.
        db_->load(u"update accounts_dep.h_tabel set d5 = 77 where month = 3 and year = 2022 and w_id = 1001"_s);
        const QString before = table(3, 2022);
        // The callback throws at day 15, midway. The rebuild must pass the error on with none of
        // the earlier days kept.
        QVERIFY_THROWS_EXCEPTION(Error, rebuildMonth(*dm_, 3, 2022, [](int day) {
            if (day == 15)
                throw Error(u"прервано"_s);
        }));
        QCOMPARE(table(3, 2022), before);
    }

    void twoRebuildsAndSavesAtOnce()
    {
        // Two copies rebuild the month while a third saves records into it: the table ends equal
        // to the records, no row doubled.
        std::atomic<bool> failed { false };
        const auto copy = [&](int what) {
            db::TDataModule6 dm;
            try {
                dm.ADO_DB.open(db_->settings());
                // Copies numbered below 2 rebuild eight times. The other saves eight 3-hour
                // records on days 1 to 8, for workers 1001 to 1003, in shifts 1 and 2.
                for (int i = 0; i < 8; ++i) {
                    if (what < 2) {
                        rebuildMonth(dm, 3, 2022);
                    } else {
                        ProductionRecord r;
                        r.worker = 1001 + i % 3;
                        r.product = 1001;
                        r.operation = 1;
                        // The price the test helper reads from the server for operation 1.
                        r.price = test::rulePrice(dm.ADO_DB, r.operation);
                        r.quantity = 1;
                        r.date = QDate(2022, 3, 1 + i);
                        r.shift = 1 + i % 2;
                        r.hours = 3;
                        insertRecord(dm, r, QDate::currentDate());
                    }
                }
            } catch (const std::exception& e) {
                qWarning("copy: %s", e.what());
                failed = true;
            }
        };
        test::atOnce(3, copy);
        QVERIFY(!failed);
        const QString result = table(3, 2022);
        // Rebuilds by the plan from the records now held, to compare with what the concurrent run
        // left.
        planPerRow(3, 2022);
        QCOMPARE(result, table(3, 2022));
    }
};

TABEL_TEST(RebuildTest)
#include "test_rebuild.moc"
