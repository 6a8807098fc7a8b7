/*
 * Shared helpers for the benchmark programs: naming and opening their databases, timing callables
 * and reducing the times to medians, and printing result lines. settings adds the driver to
 * test::adminSettings, and ensureDatabase and libpqConnect both connect through it. onceMs is the
 * single timer; medianMs and alternatingMediansMs repeat it and reduce their lists through median.
 * Every print flushes stdout, so each line appears as soon as its measurement ends.
 */
#include "bench_support.h"

#include "db/query.h"
#include "support/test_db.h"

#include <libpq-fe.h>

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace tabel::bench {

QString largeDatabase()
{
    // The value is 0 when the variable is unset or not a number, so 0 and 1 both give the plain
    // name; a scale of 4 gives tabel_bench_large4.
    const int scale = qEnvironmentVariableIntValue("TABEL_BENCH_SCALE");
    return scale > 1 ? u"tabel_bench_large"_s + QString::number(scale) : u"tabel_bench_large"_s;
}

db::ConnectionSettings settings(const QString& database, db::Driver driver)
{
    // the administrator: the baselines switch the server's rules off, which only a superuser may
    db::ConnectionSettings s = test::adminSettings(database);
    // Only the driver is replaced; the server, port, login and password stay as adminSettings
    // gives them.
    s.driver = driver;
    return s;
}

bool ensureDatabase(const QString& database)
{
    db::Connection admin;
    // Connects to the postgres database because the target may not exist yet.
    admin.open(settings(u"postgres"_s));
    db::Query q(admin, u"select count(*) as n from pg_database where datname = :name"_s);
    q.setParam(u"name"_s, database);
    q.open();
    // An existing database returns false, so the caller does not fill it again.
    if (q.field(u"n"_s).toInt() > 0)
        return false;
    // create database takes no bound parameters, so the name is appended to the text as given.
    admin.execute(u"create database "_s + database);
    return true;
}

pg_conn* libpqConnect(const QString& database)
{
    const db::ConnectionSettings s = settings(database);
    // The libpq options are built from the same settings the program's own connection uses, as
    // space-separated key=value pairs.
    const QByteArray conninfo = (u"sslmode=allow client_encoding=UTF8 host="_s + s.server + u" port="_s
        + QString::number(s.port) + u" dbname="_s + s.database + u" user="_s + s.login + u" password="_s + s.password)
                                    .toUtf8();
    PGconn* conn = PQconnectdb(conninfo.constData());
    // On failure the process exits with status 1 after printing libpq's message, so a caller never
    // receives a broken connection.
    if (PQstatus(conn) != CONNECTION_OK) {
        std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(conn));
        std::exit(1);
    }
    return conn;
}

double onceMs(const std::function<void()>& fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    // Nanoseconds to milliseconds: 2,500,000 ns gives 2.5 ms.
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> times)
{
    // The vector is taken by value, so sorting leaves the caller's copy untouched.
    std::sort(times.begin(), times.end());
    // Needs at least one time. For an even count this picks the upper middle value: {1, 2, 3, 4}
    // gives index 2, which is 3.
    return times[times.size() / 2];
}

double medianMs(int runs, const std::function<void()>& fn)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(onceMs(fn));
    return median(std::move(times));
}

Medians alternatingMediansMs(int blocks, int runs, const std::function<void()>& first,
    const std::function<void()>& second, const std::function<void(const std::function<void()>&)>& aroundSecond)
{
    std::vector<double> firstTimes;
    std::vector<double> secondTimes;
    // The same loop fills both lists, so every block adds exactly runs times to each side.
    const auto timeBlock = [runs](std::vector<double>& times, const std::function<void()>& fn) {
        for (int i = 0; i < runs; ++i)
            times.push_back(onceMs(fn));
    };
    for (int block = 0; block < blocks; ++block) {
        timeBlock(firstTimes, first);
        // aroundSecond wraps the whole block, so its setup runs once per block and falls outside
        // the per-call timing.
        if (aroundSecond)
            aroundSecond([&] { timeBlock(secondTimes, second); });
        else
            timeBlock(secondTimes, second);
    }
    // Each median is taken over all blocks × runs times: 10 blocks of 5 give 50 values per side.
    return { median(std::move(firstTimes)), median(std::move(secondTimes)) };
}

double residentMegabytes()
{
    QFile status(u"/proc/self/status"_s);
    // Without /proc (outside Linux) the reading is 0.
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

void print(const char* name, double value, const char* unit)
{
    // below ten, two places: a sub-millisecond step reads as more than one figure
    std::printf(value < 10 ? "%s: %.2f %s\n" : "%s: %.1f %s\n", name, value, unit);
    // The flush makes each line show at once even when stdout is a pipe.
    std::fflush(stdout);
}

void printRatio(const char* name, double value)
{
    // A ratio always prints two decimal places, whatever its size.
    std::printf("%s ratio: %.2f\n", name, value);
    std::fflush(stdout);
}

} // namespace tabel::bench
