#pragma once
// The test database server started by scripts/pg (CTest fixture "pg"): settings to reach it, and
// a fresh database copied from the template for a test case that writes.
#include "db/connection.h"
#include "db/value.h"

#include <QString>

namespace tabel::test {

// 127.0.0.1, port TABEL_PG_PORT (default 55432), sys/tovmask, on the driver of TABEL_SQL_DRIVER.
db::ConnectionSettings serverSettings(const QString& database);

// The same server as its administrator (tabel_dba, a superuser the test server has for this), on QPSQL.
db::ConnectionSettings adminSettings(const QString& database);

// A database made from a template for the program, as a site makes one: owned by the owner role,
// with no temporary objects for any login.
void createDatabaseCopy(db::Connection& admin, const QString& name, const QString& templ);

// The piece price the server's price rule gives the operation on a working day in the shift:
// what the program writes for it.
double rulePrice(db::Connection& connection, qint64 operation, int shift = 1);

// The first column of the first row of a statement's result; null when it gives no row.
db::Value scalar(db::Connection& connection, const QString& sql);

// A database created from the template for one test case and dropped afterwards, with an open
// connection through the program's own Connection.
class FreshDatabase {
public:
    explicit FreshDatabase(db::Driver driver = db::driverFromEnvironment());
    ~FreshDatabase();
    FreshDatabase(const FreshDatabase&) = delete;
    FreshDatabase& operator=(const FreshDatabase&) = delete;

    db::Connection& connection() { return connection_; }
    const db::ConnectionSettings& settings() const { return settings_; }
    // The same database as one of the demo logins (the password is the login's name, sys's is
    // its own).
    db::ConnectionSettings settingsAs(const QString& login) const;
    const QString& name() const { return name_; }
    // Runs statements as the server's own load (the administrator, in one transaction named as
    // the server's write): test data with the marks and prices it had when it was entered, as
    // the demo's records are loaded.
    void load(const QString& sql);

private:
    QString name_;
    db::ConnectionSettings settings_;
    db::Connection admin_;
    db::Connection connection_;
};

} // namespace tabel::test
