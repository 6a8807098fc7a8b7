/*
 * Checks that every session of the database layer reads dates day first and works in the client's
 * time zone, whatever the server role says. It also checks that values, nulls, parameters,
 * filters, sorts and refreshes behave alike on both drivers. Each case gets a new database from
 * init() and releases it in cleanup(), so cases share no tables. conn() is the fixture's
 * connection, and scalar() runs one statement on it to read a single value. Cases that must see a
 * role-level setting open their own Connection with the fixture's settings.
 */
#include "db/db_error.h"
#include "db/query.h"
#include "db/statement.h"
#include "db/table.h"
#include "support/test_db.h"
#include "support/test_registry.h"

#include <QTest>
#include <QTimeZone>
#include <memory>

using namespace Qt::StringLiterals;
using namespace tabel;
using namespace tabel::db;

// What every session is pinned to, and how values travel both ways, the same on both drivers.
class SessionAndParityTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> db_;

    Connection& conn() { return db_->connection(); }

    // Runs the statement on the fixture's connection and returns its one value; most checks below
    // read server state this way.
    db::Value scalar(const QString& sql) { return test::scalar(conn(), sql); }

private slots:
    void init()
    {
        // A new database per case, so the probe tables that several cases create never clash.
        db_ = std::make_unique<test::FreshDatabase>();
        // the tables of these cases go into the login's own schema, first on its search_path
        db::Connection dba;
        // A separate admin session creates the login's schema; conn() stays the login's own
        // session.
        dba.open(test::adminSettings(db_->name()));
        dba.execute(u"create schema sys authorization sys"_s);
    }
    // Releases the fixture so the next init() starts from a new one.
    void cleanup() { db_.reset(); }

    void dayFirstDateTextsWhateverTheServerSays()
    {
        // the role of the test server reads dates month first, as a stock server does
        conn().execute(u"alter role sys in database "_s + db_->name() + u" set datestyle = 'ISO, MDY'"_s);
        // A role setting applies only to sessions opened after it, which is why the check runs on
        // a second Connection and not on conn().
        Connection other;
        other.open(db_->settings());
        // Read month first, '13.12.2026' would fail because there is no month 13, and '05.11.2026'
        // would be 11 May. Only a session that reads dates day first yields 13 December and 5
        // November.
        Query q(other, u"select '13.12.2026'::date as a, '05.11.2026'::date as b, to_char(now(), 'x') as c"_s);
        q.open();
        QCOMPARE(q.field(u"a"_s).toDate(), QDate(2026, 12, 13));
        QCOMPARE(q.field(u"b"_s).toDate(), QDate(2026, 11, 5));
        // and the reconnect of a dropped session is pinned again
        other.open(db_->settings());
        Query again(other, u"select '05.11.2026'::date as b"_s);
        again.open();
        QCOMPARE(again.field(u"b"_s).toDate(), QDate(2026, 11, 5));
    }

    void sessionTimeZoneIsTheClients()
    {
        // Kiritimati is UTC+14, so if the role's zone leaked into the session, today and local
        // times would move by up to a day.
        conn().execute(u"alter role sys in database "_s + db_->name() + u" set timezone = 'Pacific/Kiritimati'"_s);
        Connection other;
        other.open(db_->settings());
        Query q(
            other, u"select now()::t_date as today, now() as stamp, timestamptz '2026-03-01 10:00:00+00' as fixed"_s);
        q.open();
        // now() cast to a date falls on the client's current date only if the session's zone is
        // the client's.
        QCOMPARE(q.field(u"today"_s).toDate(), QDate::currentDate());
        const QDateTime stamp = q.field(u"stamp"_s).toDateTime();
        // Two minutes of slack for the round trip; on failure the message shows the stamp.
        QVERIFY2(qAbs(stamp.secsTo(QDateTime::currentDateTime())) < 120, qPrintable(stamp.toString(Qt::ISODate)));
        // The fixed instant 10:00 UTC must come back as the same instant in the client's local
        // time, not in the role's zone.
        QCOMPARE(q.field(u"fixed"_s).toDateTime(), QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC).toLocalTime());
    }

    void nullParametersAreNull_data()
    {
        // Each row binds a null-like value into a column of the given type, and every one must
        // land as SQL NULL.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("type");
        QTest::newRow("invalid variant as text") << QVariant() << u"text"_s;
        QTest::newRow("invalid variant as date") << QVariant() << u"date"_s;
        QTest::newRow("null date") << QVariant(QDate()) << u"date"_s;
        QTest::newRow("null date-time") << QVariant(QDateTime()) << u"timestamp"_s;
        QTest::newRow("null string") << QVariant(QString()) << u"text"_s;
        // A null string bound into an int column must become NULL rather than fail to parse as a
        // number.
        QTest::newRow("null number text") << QVariant(QString()) << u"int"_s;
    }
    void nullParametersAreNull()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, type);
        conn().execute(u"create table probe (v "_s + type + u")"_s);
        Command ins(conn(), u"insert into probe (v) values (:v)"_s);
        ins.setParam(u"v"_s, value);
        ins.execute();
        QCOMPARE(scalar(u"select count(*) from probe where v is null"_s).toInt(), 1);
        // read back as null and written back, it stays null
        Query q(conn(), u"select v from probe"_s);
        q.open();
        QVERIFY(q.field(u"v"_s).isNull());
        Command again(conn(), u"insert into probe (v) values (:v)"_s);
        // The value read is bound back unchanged, so a null read must also bind as null; the count
        // goes from one to two.
        again.setParam(u"v"_s, q.field(u"v"_s).variant());
        again.execute();
        QCOMPARE(scalar(u"select count(*) from probe where v is null"_s).toInt(), 2);
    }

    void emptyTextIsNotNull()
    {
        conn().execute(u"create table probe (v text)"_s);
        Command ins(conn(), u"insert into probe (v) values (:v)"_s);
        // An empty but non-null QString; had it been sent as NULL, the equality count would be
        // zero.
        ins.setParam(u"v"_s, QString(u""_s));
        ins.execute();
        QCOMPARE(scalar(u"select count(*) from probe where v = ''"_s).toInt(), 1);
    }

    void numbersAndTimesTravelExactly()
    {
        conn().execute(u"create table probe (n numeric, f float8, at timestamp)"_s);
        conn().execute(u"insert into probe values (0.1, 0.1, timestamp '2026-12-10 08:15:30.123456')"_s);
        // One parameter is compared against both a numeric and a float8 column. The count of one
        // shows that 0.1 binds so that it equals both stored values.
        Query q(conn(), u"select count(*) as c from probe where n = :x and f = :x"_s);
        q.setParam(u"x"_s, 0.1);
        q.open();
        QCOMPARE(q.field(u"c"_s).toInt(), 1);

        // a timestamp read and bound back finds its row: the microseconds survive both ways
        Query at(conn(), u"select at, n, at as again from probe"_s);
        at.open();
        Query back(conn(), u"select count(*) as c from probe where at = :at"_s);
        // The variant as read is bound back, not a QDateTime. It must keep the microseconds
        // .123456, or the equality finds no row.
        back.setParam(u"at"_s, at.field(u"at"_s).variant());
        back.open();
        QCOMPARE(back.field(u"c"_s).toInt(), 1);
        // toDateTime() gives milliseconds only, so 30.123456 seconds reads as 30.123.
        QCOMPARE(at.field(u"at"_s).toDateTime(), QDateTime(QDate(2026, 12, 10), QTime(8, 15, 30, 123)));
        QCOMPARE(at.field(u"n"_s).toDouble(), 0.1);
        // Two reads of the same column compare equal as Timestamp values, which keep the full
        // precision.
        QCOMPARE(at.field(u"again"_s).variant().value<Timestamp>(), at.field(u"at"_s).variant().value<Timestamp>());

        // a keyless table whose row holds such values is updated, not reported as changed by others
        Table t(conn(), u"probe"_s);
        t.open();
        t.edit();
        t.setField(u"f"_s, 0.2);
        t.post();
        QCOMPARE(scalar(u"select f from probe"_s).toDouble(), 0.2);
    }

    void odbcReadsLikeLibpq()
    {
        // generate_series yields two rows, so setSort below has rows to reorder.
        Query q(conn(),
            u"select 1.5::real as r, true as t, false as f, null::boolean as n, 2.25::float4 as r2 "
            "from generate_series(1, 2)"_s);
        q.open();
        QVERIFY(q.field(u"r"_s).isNumeric());
        QCOMPARE(q.field(u"r"_s).toDouble(), 1.5);
        // The text form of 1.5 is expected with a decimal comma.
        QCOMPARE(q.field(u"r"_s).toText(), u"1,5"_s);
        // Booleans must arrive as Bool variants, not as text or integers.
        QCOMPARE(q.field(u"t"_s).variant().typeId(), QMetaType::Bool);
        QCOMPARE(q.field(u"t"_s).variant().toBool(), true);
        QCOMPARE(q.field(u"f"_s).variant().typeId(), QMetaType::Bool);
        QCOMPARE(q.field(u"f"_s).variant().toBool(), false);
        QVERIFY(q.field(u"n"_s).isNull());
        // Sorting on a float4 column must leave the value 2.25 readable unchanged.
        q.setSort(u"r2 DESC"_s);
        QCOMPARE(q.field(u"r2"_s).toDouble(), 2.25);
    }

    void droppedConnectionIsNotOpenAndReopens()
    {
        QVERIFY(conn().isOpen());
        // The backend process id of conn(), so that another session can end exactly that session.
        const int pid = scalar(u"select pg_backend_pid()"_s).toInt();
        Connection killer;
        killer.open(db_->settings());
        killer.execute(u"select pg_terminate_backend("_s + QString::number(pid) + u")"_s);
        // The first statement after the kill throws DbError, and after that conn() must report
        // itself not open.
        QVERIFY_THROWS_EXCEPTION(DbError, scalar(u"select 1"_s));
        QVERIFY(!conn().isOpen());
        // Reopening the same Connection object with the same settings makes it usable again.
        conn().open(db_->settings());
        QCOMPARE(scalar(u"select 7"_s).toInt(), 7);
    }

    void innerTransactionFailureRollsBackTheOuter()
    {
        conn().execute(u"create table probe (v int)"_s);
        // The outer transaction must throw, even though its lambda returns normally after catching
        // the inner error.
        QVERIFY_THROWS_EXCEPTION(DbError, conn().transaction([&] {
            conn().execute(u"insert into probe values (1)"_s);
            try {
                conn().transaction([&] {
                    conn().execute(u"insert into probe values (2)"_s);
                    throw DbError(u"inner"_s);
                });
            } catch (const DbError&) {
                // the outer code goes on, but the transaction is doomed
            }
            // This insert still runs, yet none of rows 1, 2 or 3 may survive: the count below is
            // zero.
            conn().execute(u"insert into probe values (3)"_s);
        }));
        QCOMPARE(scalar(u"select count(*) from probe"_s).toInt(), 0);
        // No transaction may be left open after the failed outer one.
        QVERIFY(!conn().inTransaction());
        // the connection works on afterwards
        conn().transaction([&] { conn().execute(u"insert into probe values (4)"_s); });
        QCOMPARE(scalar(u"select count(*) from probe"_s).toInt(), 1);
    }

    void parameterNamesInsideCommentsAndStringsAreText_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        // In every row :x sits only inside a comment or a string, so it is no parameter, while :v
        // is bound to ok.
        QTest::newRow("block comment") << u"select /* :x here */ :v::text as r"_s << u"ok"_s;
        // Block comments nest here, so :y is still inside the outer comment.
        QTest::newRow("nested block comment") << u"select /* a /* :x */ :y */ :v::text as r"_s << u"ok"_s;
        QTest::newRow("dollar quote") << u"select $$:x$$ || :v::text as r"_s << u":xok"_s;
        QTest::newRow("tagged dollar quote") << u"select $q$it's :x$q$ || :v::text as r"_s << u"it's :xok"_s;
        // The backslash escapes the quote inside E'', so the literal is a':x and the text goes on
        // after it.
        QTest::newRow("escape string") << u"select E'a\\':x' || :v::text as r"_s << u"a':xok"_s;
        // The line comment runs to the newline and takes :x with it.
        QTest::newRow("line comment") << u"select :v::text as r -- :x\n"_s << u"ok"_s;
    }
    void parameterNamesInsideCommentsAndStringsAreText()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        Query q(conn(), sql);
        q.setParam(u"v"_s, u"ok"_s);
        // Setting an unknown parameter throws, which shows the parser did not take :x as one.
        QVERIFY_THROWS_EXCEPTION(DbError, q.setParam(u"x"_s, 1));
        q.open();
        QCOMPARE(q.field(u"r"_s).toText(), expected);
    }

    void failedChangesLeaveTheDataSetAsItWas()
    {
        // In id order the rows are 1 б, 2 а, 3 в. Sorting the name descending gives в, б, а, so id
        // 3 comes first.
        Query q(conn(), u"select * from (values (1, 'б'), (2, 'а'), (3, 'в')) t(id, \"имя\") order by id"_s);
        q.open();
        q.setSort(u"имя DESC"_s); // Cyrillic field names sort like they filter
        q.first();
        QCOMPARE(q.field(u"id"_s).toInt(), 3);
        // With id 2 filtered out, two rows remain.
        q.setFilter(u"id <> 2"_s);
        q.setFiltered(true);
        QCOMPARE(q.recordCount(), 2);
        // A filter naming no field throws and keeps the previous filter with its two rows.
        QVERIFY_THROWS_EXCEPTION(DbError, q.setFilter(u"nosuch = 1"_s));
        QCOMPARE(q.filter(), u"id <> 2"_s);
        QCOMPARE(q.recordCount(), 2);
        // A failing sort keeps the old sort and the current row, still id 3.
        QVERIFY_THROWS_EXCEPTION(DbError, q.setSort(u"nosuch ASC"_s));
        QCOMPARE(q.sort(), u"имя DESC"_s);
        QCOMPARE(q.field(u"id"_s).toInt(), 3);
        // Ids 1 and 2 remain, so the count is again two.
        q.setFilter(u"id <> 3"_s); // later calls work
        QCOMPARE(q.recordCount(), 2);

        // Replacing the SQL and failing to open it leaves the query closed with no rows.
        q.setSql(u"select * from no_such_table"_s);
        QVERIFY_THROWS_EXCEPTION(DbError, q.open());
        QVERIFY(!q.isOpen());
        QCOMPARE(q.recordCount(), 0);
    }

    void tablePostShowsWhatTheServerStored()
    {
        // The trigger adds one to changed on each update, so the posted row must show what the
        // server wrote, not only what was set.
        conn().execute(u"create table probe (id serial primary key, price float8, note text default 'x', "
                       "changed int default 0)"_s);
        conn().execute(u"create function probe_touch() returns trigger language plpgsql as "
                       "$$ begin new.changed := old.changed + 1; return new; end $$"_s);
        conn().execute(
            u"create trigger probe_touch before update on probe for each row execute function probe_touch()"_s);
        conn().execute(u"insert into probe (price) values (10), (3)"_s);
        Table t(conn(), u"probe"_s);
        t.open();
        t.setSort(u"price ASC"_s);
        t.first();
        QCOMPARE(t.field(u"price"_s).toDouble(), 3.0);
        t.edit();
        // A text value is posted into a float8 column. Afterwards the field must read as the
        // server's number 20.5, not as the string.
        t.setField(u"price"_s, u"20.50"_s); // as typed
        t.post();
        QVERIFY(t.field(u"price"_s).isNumeric());
        QCOMPARE(t.field(u"price"_s).toDouble(), 20.5);
        // changed was 0 by default; the update trigger made it 1, and the field shows this after
        // post().
        QCOMPARE(t.field(u"changed"_s).toInt(), 1);
        t.setSort(u"price DESC"_s);
        t.first();
        QCOMPARE(t.field(u"price"_s).toDouble(), 20.5); // sorts as a number

        // append while editing posts the edit first
        t.first();
        t.edit();
        t.setField(u"price"_s, 30);
        t.append();
        t.setField(u"price"_s, 1);
        t.post();
        QCOMPARE(scalar(u"select string_agg(price::text, ',' order by price) from probe"_s).toText(), u"1,10,30"_s);
    }

    void filterComparesDatesAsDates()
    {
        Query q(conn(),
            u"select * from (values (1, date '2021-12-31'), (2, date '2022-03-02'), (3, date '2022-03-01')) t(id, day)"_s);
        q.open();
        // The literal is read day first as 1 March 2022, so only 2 March is later: one row, id 2.
        q.setFilter(u"day > '01.03.2022'"_s);
        q.setFiltered(true);
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.field(u"id"_s).toInt(), 2);
        // Changing the filter while filtered applies it at once; only id 3 falls on 1 March.
        q.setFilter(u"day = '01.03.2022'"_s);
        QCOMPARE(q.field(u"id"_s).toInt(), 3);
    }

    void locateWithTextThatIsNoNumberFindsNothing()
    {
        Query q(conn(), u"select * from (values (0), (5)) t(n)"_s);
        q.open();
        // On the last row, recNo() is 2.
        q.last();
        // abc is no number and must not match the row holding 0; the failed locate leaves the
        // cursor on row 2.
        QVERIFY(!q.locate(u"n"_s, u"abc"_s));
        QCOMPARE(q.recNo(), 2);
        // The text 5 matches the number 5, and the int 0 then moves the cursor to row 1.
        QVERIFY(q.locate(u"n"_s, u"5"_s));
        QVERIFY(q.locate(u"n"_s, 0));
        QCOMPARE(q.recNo(), 1);
    }

    void refreshKeepsTheRowNumberOrGoesToTheFirst()
    {
        conn().execute(u"create table probe (id int)"_s);
        conn().execute(u"insert into probe select generate_series(1, 5)"_s);
        Query q(conn(), u"select id from probe order by id"_s);
        q.open();
        // Descending order is 5, 4, 3, 2, 1, so row 4 holds id 2.
        q.setSort(u"id DESC"_s);
        q.setRecNo(4);
        // Refresh keeps both the sort and the row number.
        q.refresh();
        QCOMPARE(q.sort(), u"id DESC"_s);
        QCOMPARE(q.recNo(), 4);
        QCOMPARE(q.field(u"id"_s).toInt(), 2);
        conn().execute(u"delete from probe where id > 2"_s);
        // Only ids 1 and 2 remain, ordered 2, 1, so row 4 no longer exists.
        q.refresh();
        QCOMPARE(q.recNo(), 1); // fewer rows than the number: the first row, not the last
        QCOMPARE(q.field(u"id"_s).toInt(), 2);
    }
};

TABEL_TEST(SessionAndParityTest)
#include "test_session_and_parity.moc"
