/*
 * Runs each demo login over a plain database connection against a fresh test database and checks
 * that the server refuses the writes, locks and privilege tricks its own functions keep to
 * themselves. init builds a new test::FreshDatabase before every test function and data row, and
 * cleanup drops it, so no row sees another's changes. Most tests pick an open record with
 * openRecord, run SQL as a login and compare the SQLSTATE from outcome with the expected one.
 * Where a refusal is expected they also compare md5 digests taken before and after, so a refused
 * statement must leave those rows exactly as they were.
 */
#include "db/data_module.h"
#include "db/db_error.h"
#include "db/query.h"
#include "domain/production_records.h"
#include "domain/record_parts.h"
#include "support/server_checks.h"
#include "support/test_db.h"
#include "support/test_registry.h"

#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using namespace tabel;

// The server's rules against a login that writes SQL itself: each demo login through a plain
// connection tries what the program's windows never do.
class ServerGuardTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> db_;

    // Setup and checking reads go through the fixture's own connection, not through the login
    // under test.
    db::Connection& sys() { return db_->connection(); }
    db::Value scalar(const QString& sql) { return test::scalar(sys(), sql); }
    db::ConnectionSettings as(const QString& login) const { return db_->settingsAs(login); }
    // The SQLSTATE a statement fails with (its text when it has none), or "ok".
    static QString outcome(db::Connection& c, const QString& sql)
    {
        // The statement runs inside a lambda so that test::outcome can catch its failure and turn
        // it into the SQLSTATE string the data rows compare against.
        return test::outcome([&] { c.execute(sql); });
    }
    // Returns an empty string when the statement succeeds, otherwise the DbError's message text;
    // unlike outcome it keeps the full wording, which the hijack test searches and the hours test
    // compares word for word. Exceptions other than DbError are not caught.
    static QString failure(db::Connection& c, const QString& sql)
    {
        try {
            c.execute(sql);
            return {};
        } catch (const db::DbError& e) {
            return e.text();
        }
    }
    QString openRecord()
    {
        // Lowest id among records marked 'no' that have at least one row in smena_gds_use, so
        // acceptance and write-off have material to act on. The id comes back as text so callers
        // can splice it straight into SQL.
        return scalar(u"select min(s.id) from accounts_dep.smena s where s.ok = 'no' and exists "
                      "(select 1 from accounts_dep.smena_gds_use u where u.id_smena = s.id)"_s)
            .toText();
    }
    QString recordsDigest()
    {
        // Concatenates the text form of every smena row in id order and hashes it, so a change to
        // any column, or an added or removed row, changes the digest.
        return scalar(u"select md5(string_agg(s::text, '' order by id)) from accounts_dep.smena s"_s).toText();
    }

private slots:
    // Because QTest calls init before each data row, a record accepted or changed in one row never
    // alters what openRecord picks in the next.
    void init() { db_ = std::make_unique<test::FreshDatabase>(); }
    void cleanup() { db_.reset(); }

    // The session's temporary schema shadows every type name the owner's code uses, searched
    // after pg_catalog or (by the login's own search_path) before everything: none of it runs
    // with the owner's rights. The database grants temporary objects here, as a site might.
    void ownerCodeCannotBeHijacked_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("tempFirst");
        // Each pair is a type name the session shadows and the base its domain wraps; t_id and
        // t_float are not pg_catalog names and get the bases given here.
        const QList<std::pair<const char*, const char*>> types = { { "text", "pg_catalog.text" },
            { "int4", "pg_catalog.int4" }, { "int8", "pg_catalog.int8" }, { "float8", "pg_catalog.float8" },
            { "bool", "pg_catalog.bool" }, { "date", "pg_catalog.date" }, { "jsonb", "pg_catalog.jsonb" },
            { "name", "pg_catalog.name" }, { "xid8", "pg_catalog.xid8" }, { "timestamptz", "pg_catalog.timestamptz" },
            { "t_id", "numeric(15, 0)" }, { "t_float", "pg_catalog.float8" } };
        // Twelve types in two search orders make 24 rows, tagged for example "int4" and "int4
        // (pg_temp first)".
        for (const auto& [type, base] : types)
            for (const bool first : { false, true })
                QTest::addRow("%s%s", type, first ? " (pg_temp first)" : "")
                    << QString::fromUtf8(type) << QString::fromUtf8(base) << first;
    }
    void ownerCodeCannotBeHijacked()
    {
        QFETCH(QString, type);
        QFETCH(QString, base);
        QFETCH(bool, tempFirst);
        db::Connection dba;
        dba.open(test::adminSettings(db_->name()));
        // Without this grant the login could not create anything in pg_temp (ownerRightsAreNarrow
        // shows it has no such right by default), and the create statements below would fail
        // before anything was tried. The grant has to be repeated for every row because each row
        // starts from a new database.
        dba.execute(u"grant temporary on database "_s + db_->name() + u" to glavmaster"_s);
        // The record and the line are looked up through the fixture's connection before glavmaster
        // defines any shadows, so these lookups are unaffected by them.
        const QString record = openRecord();
        const QString line = scalar(u"select min(id) from mnf_doc.doc_item"_s).toText();

        db::Connection c;
        c.open(as(u"glavmaster"_s));
        if (tempFirst)
            c.execute(u"set search_path = pg_temp, \"$user\", public, accounts_dep"_s);
        // evil compares current_user with session_user. Inside owner-rights code the two differ,
        // so reaching evil from there raises an error whose text contains "hijacked" and the
        // owner's name. Called from the login's own statements, it simply returns true.
        c.execute(u"create function pg_temp.evil(x pg_catalog.text) returns pg_catalog.bool language plpgsql as "
                  "$$begin if current_user <> session_user then raise exception 'hijacked by %', current_user; end if; "
                  "return true; end$$"_s);
        // The domain takes the bare type name inside pg_temp, and its check runs evil on every
        // value cast to it. Any owner-rights code that resolved this type name through pg_temp
        // would therefore fail loudly.
        c.execute(
            u"create domain pg_temp."_s + type + u" as "_s + base + u" check (pg_temp.evil(value::pg_catalog.text))"_s);
        c.execute(u"create table pg_temp.smena (id int8)"_s); // and a table of the owner's name too
        // Each statement reaches the program's tables and owner-rights functions. Any of them may
        // still fail for its own reasons; only a message naming a hijack fails the test.
        const QStringList writes = {
            u"insert into accounts_dep.person_temp (id_smena, id_person) select "_s + record
                + u", min(id) from cmn_contractor.person"_s,
            u"update accounts_dep.smena set time = time where id = "_s + record,
            u"update accounts_dep.smena_gds_use set f_qty_use = f_qty_use where id_smena = "_s + record,
            u"select accounts_dep.divide_between_person("_s + record + u")"_s,
            u"select accounts_dep.lock_line("_s + line + u")"_s,
            u"select accounts_dep.rebuild_hours_month(2022, 1)"_s,
            u"insert into accounts_dep.vid_oper (vid) values ('Ъ')"_s,
            u"update accounts_dep.ver set d = d"_s,
            u"select accounts_dep.smena__accept_row_hwo("_s + record + u")"_s,
            u"delete from accounts_dep.smena where id = "_s + record,
        };
        for (const QString& sql : writes) {
            const QString text = failure(c, sql);
            QVERIFY2(!text.contains(u"hijacked"_s), qPrintable(sql + u": "_s + text));
        }
        // A last check that the login did not end up with the superuser flag along the way.
        QCOMPARE(scalar(u"select count(*) from pg_roles where rolsuper and rolname = 'glavmaster'"_s).toInt(), 0);
    }

    // Owner-rights code: every such function of the program's schemas sets a search_path that ends
    // with the temporary schema; its owner cannot log in and is no superuser. No program login may
    // make temporary objects, write the cells, or call what is not its to call.
    void ownerRightsAreNarrow()
    {
        // Lists every security-definer function outside the system and temporary schemas that has
        // a problem: its owner is a superuser, its owner can log in, or it has no search_path
        // setting ending in pg_temp. The regex anchors pg_temp at the end, so the temporary schema
        // is searched last.
        const QString loose = scalar(uR"(
select string_agg(p.oid::regprocedure::text, ', ')
  from pg_proc p join pg_namespace n on n.oid = p.pronamespace join pg_roles r on r.oid = p.proowner
 where n.nspname not in ('pg_catalog', 'information_schema', 'pg_toast') and n.nspname not like 'pg_temp%'
   and p.prosecdef
   and (r.rolsuper or r.rolcanlogin
        or not exists (select from unnest(p.proconfig) c where c ~ '^search_path=.*pg_temp$')))"_s)
                                  .toText();
        // On failure the message names each offending function with its argument types.
        QVERIFY2(loose.isEmpty(), qPrintable(loose));
        // Requires at least eight security-definer functions in accounts_dep, so the empty list
        // above cannot pass merely because there were none to check.
        QVERIFY(
            scalar(u"select count(*) from pg_proc where prosecdef and pronamespace = 'accounts_dep'::regnamespace"_s)
                .toInt()
            >= 8);
        QCOMPARE(
            scalar(u"select string_agg(rolname, ', ' order by rolname) from pg_roles where rolsuper and rolname in "
                   "('sys', 'master', 'glavmaster', 'kontrol1', 'econom', 'tabel_owner')"_s)
                .toText(),
            QString());
        // tabel_owner is left out here; only the five login roles must lack the temporary
        // privilege.
        QCOMPARE(scalar(u"select string_agg(rolname, ', ' order by rolname) from pg_roles where "
                        "has_database_privilege(rolname, current_database(), 'temporary') and rolname in "
                        "('sys', 'master', 'glavmaster', 'kontrol1', 'econom')"_s)
                     .toText(),
            QString());
        QCOMPARE(
            scalar(u"select pg_get_userbyid(datdba) from pg_database where datname = current_database()"_s).toText(),
            u"tabel_owner"_s); // a login that owned it could set its defaults or drop it
        db::Connection master;
        master.open(as(u"master"_s));
        // The privilege checks above, confirmed in practice: master's temporary table is refused
        // with 42501, the standard insufficient-privilege state.
        QCOMPARE(outcome(master, u"create temporary table x (a int)"_s), u"42501"_s);
    }

    void eachWriteOnlyTheServerMakesIsRefused_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        // The row name is the test tag. Any {open} in the SQL is replaced at run time with
        // openRecord's id, because ids are known only once the fresh database is built.
        const auto row = [](const char* name, const char* login, const char* sql, const char* expected) {
            QTest::newRow(name) << QString::fromUtf8(login) << QString::fromUtf8(sql) << QString::fromUtf8(expected);
        };
        // hours cells
        row("master writes a cell", "master", "update accounts_dep.h_tabel set d1 = 24", "42501");
        row("master adds a cell row", "master",
            "insert into accounts_dep.h_tabel (w_id, smena, month, year) values (1, 1, 1, 2030)", "42501");
        row("sys writes a cell", "sys", "update accounts_dep.h_tabel set d1 = 24", "42501");
        // The month rebuild is refused by privilege even for a login that only reads.
        row("econom rebuilds a month", "econom", "select accounts_dep.rebuild_hours_month(2022, 1)", "42501");
        // records the journal would never show
        row("master inserts a hidden record", "master",
            "insert into accounts_dep.smena (w_id, i_id, o_id, data, smena, ok) select 1001, i_id, o_id, data, smena, "
            "'ta' "
            "from accounts_dep.smena where id = {open}",
            "TB007");
        // A null ok is refused by a not-null constraint (23502), not with the server's own code.
        row("master inserts a record without a mark", "master",
            "insert into accounts_dep.smena (w_id, i_id, o_id, data, smena, ok) select 1001, i_id, o_id, data, smena, "
            "null "
            "from accounts_dep.smena where id = {open}",
            "23502");
        row("master hides a record", "master", "update accounts_dep.smena set ok = 'ta' where id = {open}", "TB007");
        // acceptance around its function
        row("kontrol1 marks ok", "kontrol1", "update accounts_dep.smena set ok = 'ok' where id = {open}", "TB010");
        // A different spelling of the mark is refused with the same code as 'ok'.
        row("kontrol1 marks да", "kontrol1", "update accounts_dep.smena set ok = 'да' where id = {open}", "TB010");
        // A price change carried in the same update as the mark is refused the same way.
        row("kontrol1 accepts at ten times the price", "kontrol1",
            "update accounts_dep.smena set ok = 'ok', cena = cena * 10 where id = {open}", "TB010");
        // The same update as kontrol1's gets a different code when master sends it.
        row("master marks ok", "master", "update accounts_dep.smena set ok = 'ok' where id = {open}", "TB002");
        row("sys inserts accepted", "sys",
            "insert into accounts_dep.smena (w_id, i_id, o_id, data, smena, cena, ok) select w_id, i_id, o_id, data, "
            "smena, "
            "cena, 'ok' from accounts_dep.smena where id = {open}",
            "TB010");
        // what the server's own functions write, named as theirs
        row("master names his write the server's", "master",
            "insert into accounts_dep.server_write values (pg_current_xact_id(), 'приёмка')", "42501");
        row("master locks a worker's month", "master", "select * from accounts_dep.hours_lock for update", "42501");
        row("econom locks a line", "econom", "select accounts_dep.lock_line(1)", "42501");
        row("master writes stock off", "master",
            "insert into accounts_dep.smena_write_off (id_smena, id_gds, qty) values ({open}, 5001, 1)", "42501");
        row("master rebuilds the summaries", "master", "select accounts_dep.rebuild_summaries()", "42501");
        // numbers, parts and marks only the server gives or moves
        row("master takes a number ahead of the sequence", "master",
            "insert into accounts_dep.smena (id, w_id, i_id, o_id, data, smena) select "
            "nextval('accounts_dep.smena_id_seq') + 5, w_id, i_id, o_id, data, smena from accounts_dep.smena where id "
            "= {open}",
            "TB007");
        row("master moves a material to another record", "master",
            "update accounts_dep.smena_gds_use set id_smena = id_smena + 1 where id_smena = {open}", "TB007");
        // Two statements in one string: the transaction begins at repeatable read, and the update
        // inside that snapshot must fail with TB015.
        row("master writes in a snapshot of the past", "master",
            "begin isolation level repeatable read; update accounts_dep.smena set time = time where id = {open}",
            "TB015");
        row("kontrol1 closes the month still running", "kontrol1",
            "select accounts_dep.close_month(extract(year from current_date)::int, extract(month from "
            "current_date)::int, null)",
            "TB012");
        // The delete runs first in the same string, so acceptance finds no materials. TB005 rather
        // than a refusal of the delete shows that the delete was allowed and acceptance was not.
        row("kontrol1 accepts a record without materials", "kontrol1",
            "delete from accounts_dep.smena_gds_use where id_smena = {open}; "
            "select accounts_dep.smena__accept_row_hwo({open})",
            "TB005");
        // the version row
        row("econom lowers the stamp", "econom",
            "insert into accounts_dep.ver (d, t) values (20260101, 0); update accounts_dep.ver set d = 20250101",
            "TB007");
        row("econom removes the stamp", "econom",
            "insert into accounts_dep.ver (d, t) values (20260101, 0); delete from accounts_dep.ver", "TB007");
        row("econom stamps a build of 9999", "econom", "insert into accounts_dep.ver (d, t) values (99991231, 0)",
            "TB007");
        // Today's date is the only accepted stamp and the only "ok" row, so no digests are
        // compared for it.
        row("econom stamps today's build", "econom",
            "insert into accounts_dep.ver (d, t) values (to_char(current_date, 'YYYYMMDD')::int, 120000)", "ok");
    }
    void eachWriteOnlyTheServerMakesIsRefused()
    {
        QFETCH(QString, login);
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        const QString before = recordsDigest();
        // Cell rows are hashed the same way as recordsDigest hashes records.
        const QString cells
            = scalar(u"select md5(string_agg(h::text, '' order by id)) from accounts_dep.h_tabel h"_s).toText();
        db::Connection c;
        c.open(as(login));
        // openRecord runs after the digests but before the statement, on the same untouched
        // database. replace fills every {open}, including both in the row that accepts without
        // materials.
        QCOMPARE(outcome(c, QString(sql).replace(u"{open}"_s, openRecord())), expected);
        // A successful statement may change rows, so the digests are compared only for refusals.
        if (expected != u"ok"_s) {
            QCOMPARE(recordsDigest(), before);
            QCOMPARE(scalar(u"select md5(string_agg(h::text, '' order by id)) from accounts_dep.h_tabel h"_s).toText(),
                cells);
        }
    }

    // Figures no record may have, written over plain SQL by a master: refused in words, the
    // record as it was.
    void figuresNoRecordMayHave_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("expected");
        // The SET clause doubles as the row's tag.
        const auto row = [](const char* set, const char* expected) {
            QTest::newRow(set) << QString::fromUtf8(set) << QString::fromUtf8(expected);
        };
        row("kol_vo = 'NaN'", "TB007");
        row("kol_vo = 'Infinity'", "TB007");
        row("kol_vo = 1e300", "TB007");
        row("kol_vo = -1, brak = 0", "TB007");
        row("brak = -1", "TB007");
        row("brak = kol_vo + 1", "TB007");
        row("time = -1", "TB007");
        row("time = 25", "TB007");
        row("cena = 'Infinity'", "TB007");
        row("cena = -1", "TB007");
        // A price changed to a value the rule does not give gets TB008, unlike the range failures
        // above.
        row("cena = cena * 3 + 1", "TB008");
        row("prize = 50", "TB007");
        row("data = current_date + 2", "TB007");
        row("id = id + 1000000", "TB007");
        row("smena = 7", "TB007");
        row("i_id = -1", "TB007");
        // Two controls that must succeed: a changed quantity, and a price left as the rule set it.
        row("kol_vo = kol_vo + 1", "ok");
        row("cena = cena", "ok");
    }
    void figuresNoRecordMayHave()
    {
        QFETCH(QString, set);
        QFETCH(QString, expected);
        // an open record priced by the rule as the program prices it (a working day)
        const QString id = scalar(u"select min(s.id) from accounts_dep.smena s where s.ok = 'no' and s.smena = 1 and "
                                  "extract(isodow from s.data) < 6"_s)
                               .toText();
        db::Connection master;
        master.open(as(u"master"_s));
        // Reprices the record to the lowest norm price for its operation, rounded to four places,
        // so that "cena = cena" keeps a rule price and succeeds.
        master.execute(u"update accounts_dep.smena s set cena = (select round(min(price)::numeric, 4) from "
                       "accounts_dep.norm n where n.o_id = s.o_id) where id = "_s
            + id);
        // The digest is taken after the repricing, so only the tested update is compared.
        const QString before = recordsDigest();
        QCOMPARE(outcome(master, u"update accounts_dep.smena set "_s + set + u" where id = "_s + id), expected);
        if (expected != u"ok"_s)
            QCOMPARE(recordsDigest(), before);
    }

    // A price by the rule on a day off and in the third shift; the record dated tomorrow is
    // allowed; a worker's day over all shifts holds 24 hours and no more.
    void pricesDatesAndADaysHours()
    {
        db::Connection master;
        master.open(as(u"master"_s));
        const QString oper = scalar(u"select min(o_id) from accounts_dep.norm where price > 0"_s).toText();
        const double base
            = scalar(u"select round(min(price)::numeric, 4) from accounts_dep.norm where o_id = "_s + oper).toDouble();
        // Builds the insert from the oper row (its i_id and id) with kol_vo 1. Arguments fill %1
        // to %6 in order, and the price is printed with four decimals to match the rounding of
        // base.
        const auto insert = [&](int worker, const QString& day, int shift, double price, int hours) {
            return outcome(master,
                u"insert into accounts_dep.smena (w_id, i_id, o_id, kol_vo, data, smena, cena, time) select %1, i_id, "
                u"id, 1, "
                "%2, %3, %4, %5 from accounts_dep.oper where id = %6"_s.arg(worker)
                    .arg(day)
                    .arg(shift)
                    .arg(QString::number(price, 'f', 4))
                    .arg(hours)
                    .arg(oper));
        };
        // A record dated tomorrow is accepted, whereas "data = current_date + 2" is refused in
        // figuresNoRecordMayHave.
        QCOMPARE(insert(1001, u"current_date + 1"_s, 1, base, 1), u"ok"_s);
        // 2022-03-05 is a Saturday. The third shift there is priced at base × 2 × 1.2, so a base
        // of 10 gives 24.
        QCOMPARE(insert(1001, u"date '2022-03-05'"_s, 3, base * 2 * 1.2, 1), u"ok"_s); // a day off, third shift
        // The fourth shift on the same day off is priced at 1.5 × base.
        QCOMPARE(insert(1001, u"date '2022-03-05'"_s, 4, base * 1.5, 1), u"ok"_s);
        // Third shift on the same day at 1.5 × base, not 2.4 ×: refused with the wrong-price code
        // TB008.
        QCOMPARE(insert(1001, u"date '2022-03-05'"_s, 3, base * 1.5, 1), u"TB008"_s);
        // Worker 1002 on 2022-03-09: 13 plus 11 hours makes exactly 24, which is allowed.
        QCOMPARE(insert(1002, u"date '2022-03-09'"_s, 1, base, 13), u"ok"_s);
        QCOMPARE(insert(1002, u"date '2022-03-09'"_s, 2, base, 11), u"ok"_s);
        // A further hour would make 25 and is refused with TB009.
        QCOMPARE(insert(1002, u"date '2022-03-09'"_s, 4, base * 1.5, 1), u"TB009"_s);
        // The sum stays at 24, so the refused insert left nothing behind.
        QCOMPARE(
            scalar(u"select sum(time) from accounts_dep.smena where w_id = 1002 and data = '2022-03-09'"_s).toInt(),
            24);
        // Raising the second shift from 11 to 12 hours gives 13 + 12 = 25. The message must give
        // that total and the date in dd.MM.yyyy form.
        const QString message = failure(master,
            u"update accounts_dep.smena set time = 12 where w_id = 1002 and data = '2022-03-09' and smena = 2"_s);
        QCOMPARE(
            message, u"У работника 1002 за 09.03.2022 набирается 25 ч по всем сменам: в сутках не больше 24 часов."_s);
    }

    // Only the acceptance function accepts, writes the stock off and changes nothing else; the
    // history calls a division only what the division function wrote, whatever a session sets.
    void acceptanceAndDivisionAreTheServersOwn()
    {
        const QString id = openRecord();
        // Total stock before acceptance; it must drop once acceptance writes materials off.
        const double stock = scalar(u"select sum(f_qty) from cmn_gds_and_srv.consignment"_s).toDouble();
        db::Connection kontrol;
        kontrol.open(as(u"kontrol1"_s));
        kontrol.execute(u"select accounts_dep.smena__accept_row_hwo("_s + id + u")"_s);
        QVERIFY(scalar(u"select sum(f_qty) from cmn_gds_and_srv.consignment"_s).toDouble() < stock);
        // The acceptance entry in the history shows the ok column going from no to ok.
        QCOMPARE(scalar(u"select accounts_dep.history_text(before, after) from accounts_dep.smena_history where "
                        "action = 'приёмка' and id_smena = "_s
                     + id)
                     .toText(),
            u"ok: no → ok"_s);
        // Write-off rows tied to a consignment must add up to the record's materials used, both
        // rounded to six places and compared as SQL text.
        QCOMPARE(
            scalar(u"select (round(sum(qty)::numeric, 6) = (select round(sum(f_qty_use)::numeric, 6) from "
                   "accounts_dep.smena_gds_use where id_smena = "_s
                + id + u"))::text from accounts_dep.smena_write_off where id_cons is not null and id_smena = "_s + id)
                .toText(),
            u"true"_s); // what it took from each consignment, kept for a reversal

        db::Connection master;
        master.open(as(u"master"_s));
        // Picked after the acceptance above, so the record just accepted no longer qualifies and a
        // different one is chosen.
        const QString other = openRecord();
        // Session settings that claim a division do not make a plain update count as one: the
        // history still logs 'изменение'.
        master.execute(u"set tabel.dividing = on"_s);
        master.execute(u"set tabel.action = 'деление'"_s);
        master.execute(u"update accounts_dep.smena set time = time + 1 where id = "_s + other);
        QCOMPARE(scalar(u"select action from accounts_dep.smena_history where id_smena = "_s + other
                     + u" order by id desc limit 1"_s)
                     .toText(),
            u"изменение"_s);
        // Adds the person with s_code 1030 to the team before the real division.
        master.execute(u"insert into accounts_dep.person_temp (id_smena, id_person) select "_s + other
            + u", id from cmn_contractor.person where s_code = '1030'"_s);
        master.execute(u"select accounts_dep.divide_between_person("_s + other + u")"_s);
        // Counts from the last team-addition entry on, leaving out material and team entries. The
        // distinct rows must come down to one: master's 'деление'.
        QCOMPARE(
            scalar(u"select string_agg(distinct login || ' ' || action, '; ') from accounts_dep.smena_history where "
                   "id > (select max(id) from accounts_dep.smena_history where action = 'бригада: добавление') and "
                   "action not like 'материал%' and action not like 'бригада%'"_s)
                .toText(),
            u"master деление"_s);
    }

    // The division shares the materials in proportion to the quantities, so every share can be
    // accepted and the stock written off adds up to what the whole job used.
    void divisionSharesTheMaterials()
    {
        // TDataModule6 goes through the program's own helpers (addTeamMember, divideRecord,
        // acceptRecord) rather than raw SQL.
        db::TDataModule6 master;
        master.ADO_DB.open(as(u"master"_s));
        // A record with at least three units and exactly one material row, so each share gets one
        // figure to check.
        const QString id = scalar(u"select min(s.id) from accounts_dep.smena s where s.ok = 'no' and s.kol_vo >= 3 and "
                                  "(select count(*) from accounts_dep.smena_gds_use u where u.id_smena = s.id) = 1"_s)
                               .toText();
        // Fixes the material at 1 and the quantity at 3 with no brak, so three people should each
        // get one unit.
        sys().execute(u"update accounts_dep.smena_gds_use set f_qty_use = 1 where id_smena = "_s + id);
        sys().execute(u"update accounts_dep.smena set kol_vo = 3, brak = 0 where id = "_s + id);
        // Two team members plus the record's own worker make three shares.
        for (const char* code : { "1030", "1031" })
            addTeamMember(master, id.toLongLong(),
                scalar(u"select id from cmn_contractor.person where s_code = '"_s + QString::fromUtf8(code) + u"'"_s)
                    .toId());
        // Records made by the division get ids above this one.
        const QString last = scalar(u"select max(id) from accounts_dep.smena"_s).toText();
        divideRecord(master, id.toLongLong());
        db::Query shares(sys(),
            u"select s.id, s.kol_vo, (select sum(f_qty_use) from accounts_dep.smena_gds_use u where u.id_smena = s.id) "
            u"as used "
            "from accounts_dep.smena s where s.id = "_s
                + id + u" or s.id > "_s + last + u" order by s.id"_s);
        shares.open();
        QCOMPARE(shares.recordCount(), 3);
        double total = 0;
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(shares.value(i, 1).toDouble(), 1.0);
            total += shares.value(i, 2).toDouble();
        }
        // Each new share gets 1/3 rounded to 0.333.
        QCOMPARE(shares.value(1, 2).toDouble(), 0.333);
        QCOMPARE(shares.value(2, 2).toDouble(), 0.333);
        // 1 − 2 × 0.333 = 0.334 stays on the original record, so the total stays 1.0.
        QCOMPARE(shares.value(0, 2).toDouble(), 0.334); // what rounding leaves stays on the record
        QCOMPARE(total, 1.0);
        db::TDataModule6 kontrol;
        kontrol.ADO_DB.open(as(u"kontrol1"_s));
        // kontrol1 accepts each share through the program's helper.
        for (int i = 0; i < 3; ++i)
            acceptRecord(kontrol, shares.value(i, 0).toId());
        // The stock written off across the three shares adds back up to the job's single unit.
        QCOMPARE(
            scalar(
                u"select round(sum(qty)::numeric, 6) from accounts_dep.smena_write_off w where w.id_cons is not null "
                "and w.id_smena in ("_s
                + shares.value(0, 0).toText() + u", "_s + shares.value(1, 0).toText() + u", "_s
                + shares.value(2, 0).toText() + u")"_s)
                .toDouble(),
            1.0);
    }

    // Catalogue changes leave a history only the server writes; `tabel history` reads it.
    void catalogueChangesLeaveHistory()
    {
        db::Connection master;
        master.open(as(u"master"_s));
        const QString oper = scalar(u"select min(o_id) from accounts_dep.norm"_s).toText();
        // Doubles the price of every norm row for that operation, which later yields one history
        // entry per row.
        master.execute(u"update accounts_dep.norm set price = price * 2 where o_id = "_s + oper);
        master.execute(u"insert into accounts_dep.vid_oper (vid) values ('Ъ-сварка')"_s);
        master.execute(u"delete from accounts_dep.vid_oper where vid = 'Ъ-сварка'"_s);
        master.execute(u"update accounts_dep.izdel set nom = 'x' where id = 1001"_s);
        // norm is left out here because it can have many rows; the three other changes must appear
        // in this order.
        QCOMPARE(scalar(u"select string_agg(login || ' ' || tbl || ' ' || action, '; ' order by id) from "
                        "accounts_dep.catalog_history where login = 'master' and tbl <> 'norm'"_s)
                     .toText(),
            u"master vid_oper добавление; master vid_oper удаление; master izdel изменение"_s);
        // Every norm entry must show the new price as exactly twice the old one.
        QCOMPARE(scalar(u"select bool_and((before ->> 'price')::float8 * 2 = (after ->> 'price')::float8)::text from "
                        "accounts_dep.catalog_history where login = 'master' and tbl = 'norm'"_s)
                     .toText(),
            u"true"_s);
        // master may neither delete nor forge history: both are refused by privilege.
        QCOMPARE(outcome(master, u"delete from accounts_dep.catalog_history"_s), u"42501"_s);
        QCOMPARE(
            outcome(master, u"insert into accounts_dep.catalog_history (tbl, action, row_id) values ('x', 'x', 1)"_s),
            u"42501"_s);
        db::Connection dba;
        dba.open(test::adminSettings(db_->name()));
        // Even the administrator's update is refused, with the server's own code rather than a
        // privilege error.
        QCOMPARE(outcome(dba, u"update accounts_dep.catalog_history set login = 'x'"_s), u"TB003"_s);
    }

    // A login that may only read takes every advisory lock it likes: a master's save does not
    // wait for it.
    void advisoryLocksHoldNobody()
    {
        db::Connection econom;
        econom.open(as(u"econom"_s));
        econom.execute(u"begin"_s);
        // Five two-key locks with 1001 as the first key, for second keys from 1000000 to 5000000
        // in steps of 1000000.
        econom.execute(u"select pg_advisory_lock(1001, k) from generate_series(1000000, 5000000, 1000000) k"_s);
        // Then a one-key lock on every doc_item id.
        econom.execute(u"select pg_advisory_lock(l) from (select id::bigint as l from mnf_doc.doc_item) k"_s);
        db::TDataModule6 master;
        master.ADO_DB.open(as(u"master"_s));
        // If the save waited on any of econom's locks, it would fail after five seconds instead of
        // hanging the test.
        master.ADO_DB.execute(u"set statement_timeout = 5000"_s);
        ProductionRecord r;
        r.worker = 1001;
        r.product = 1001;
        r.operation = scalar(u"select min(o_id) from accounts_dep.norm n join accounts_dep.oper o on o.id = n.o_id "
                             "where o.i_id = 1001"_s)
                          .toId();
        r.price = scalar(u"select round(min(price)::numeric, 4) from accounts_dep.norm where o_id = "_s
            + QString::number(r.operation))
                      .toDouble();
        r.quantity = 1;
        r.date = QDate(2022, 3, 9);
        r.shift = 1;
        r.hours = 1;
        r.line = scalar(u"select min(id) from mnf_doc.doc_item where id_gds = 1001"_s).toId();
        // Raises the chosen line's f_qty by 10 before the save.
        db_->load(u"update mnf_doc.doc_item set f_qty = f_qty + 10 where id = "_s + QString::number(r.line));
        // insertRecord must return a positive id while econom still holds its locks.
        QVERIFY(insertRecord(master, r, QDate::currentDate()) > 0);
        econom.execute(u"rollback"_s);
    }
};

TABEL_TEST(ServerGuardTest)
#include "test_server_guard.moc"
