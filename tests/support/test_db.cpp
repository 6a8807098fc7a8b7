/*
 * Builds settings for the test server and manages one throwaway database per test case.
 * FreshDatabase copies the template under a unique name, opens the program's connection to it, and
 * drops it when destroyed. It keeps an administrator connection to the postgres database open for
 * its whole life, because PostgreSQL does not let a session drop the database it is connected to.
 * load opens a separate administrator connection to the copy on each call.
 */
#include "support/test_db.h"

#include "db/query.h"
#include "domain/piece_price.h"

#include <QCoreApplication>
#include <atomic>

using namespace Qt::StringLiterals;

namespace tabel::test {

db::ConnectionSettings serverSettings(const QString& database)
{
    db::ConnectionSettings s;
    s.server = u"127.0.0.1"_s;
    s.database = database;
    const QString port = qEnvironmentVariable("TABEL_PG_PORT");
    // An unset variable gives 55432; a set value goes through toInt as it stands.
    s.port = port.isEmpty() ? 55432 : port.toInt();
    s.login = u"sys"_s;
    s.password = u"tovmask"_s;
    s.driver = db::driverFromEnvironment();
    return s;
}

db::ConnectionSettings adminSettings(const QString& database)
{
    db::ConnectionSettings s = serverSettings(database);
    s.login = u"tabel_dba"_s;
    s.password = u"tabel_dba"_s;
    s.driver = db::Driver::Psql;
    return s;
}

void createDatabaseCopy(db::Connection& admin, const QString& name, const QString& templ)
{
    // The name and template go into the statement unquoted, so both must be plain identifiers; the
    // t_<pid>_<n> names FreshDatabase makes are.
    admin.execute(u"create database "_s + name + u" template "_s + templ + u" owner tabel_owner"_s);
    // a database's rights are its own, not the template's: no login gets temporary objects
    admin.execute(u"revoke temporary on database "_s + name + u" from public"_s);
}

db::Value scalar(db::Connection& connection, const QString& sql)
{
    db::Query q(connection, sql);
    q.open();
    return q.isEmpty() ? db::Value() : q.value(0, 0);
}

db::ConnectionSettings FreshDatabase::settingsAs(const QString& login) const
{
    db::ConnectionSettings s = settings_;
    s.login = login;
    s.password = login == u"sys"_s ? u"tovmask"_s : login;
    return s;
}

double rulePrice(db::Connection& connection, qint64 operation, int shift)
{
    const double lowest = scalar(connection,
        u"select coalesce(min(price), 0) from accounts_dep.norm where o_id = "_s + QString::number(operation))
                              .toDouble();
    // Only the final field of piecePrice's result is returned.
    return piecePrice(lowest, false, shift).final;
}

FreshDatabase::FreshDatabase(db::Driver driver)
{
    // The process id keeps names apart across test executables running at once, and the atomic
    // counter keeps them apart across objects in one process.
    static std::atomic<int> counter { 0 };
    name_ = u"t_"_s + QString::number(QCoreApplication::applicationPid()) + u"_"_s + QString::number(counter++);
    admin_.open(adminSettings(u"postgres"_s));
    admin_.execute(u"set client_min_messages = warning"_s);
    // A database of the same name left by an earlier process with the same pid is removed first;
    // with (force) ends any sessions still open on it.
    admin_.execute(u"drop database if exists "_s + name_ + u" with (force)"_s);
    const QString templ = qEnvironmentVariable("TABEL_PG_TEMPLATE", u"tabel_template"_s);
    createDatabaseCopy(admin_, name_, templ);
    settings_ = serverSettings(name_);
    // Only the program's connection takes the requested driver; the administrator connections stay
    // on QPSQL.
    settings_.driver = driver;
    connection_.open(settings_);
}

void FreshDatabase::load(const QString& sql)
{
    db::Connection dba;
    dba.open(adminSettings(name_));
    // The statements run between begin_server_write and end_server_write inside the one
    // transaction.
    dba.transaction([&] {
        dba.execute(u"select accounts_dep.begin_server_write('загрузка')"_s);
        dba.execute(sql);
        dba.execute(u"select accounts_dep.end_server_write(null)"_s);
    });
}

FreshDatabase::~FreshDatabase()
{
    // Closed before the drop, so none of this object's own sessions stay on the database.
    connection_.close();
    try {
        // A destructor must not throw, so a failing drop is swallowed.
        admin_.execute(u"drop database if exists "_s + name_ + u" with (force)"_s);
    } catch (...) {
        // the server is gone already; the throwaway cluster is removed with it
    }
}

} // namespace tabel::test
