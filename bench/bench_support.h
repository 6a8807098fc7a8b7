#pragma once
// What every benchmark shares: the server started by scripts/pg, medians, and the output lines.
#include "db/connection.h"
#include "support/test_db.h"

#include <QString>
#include <functional>
#include <vector>

struct pg_conn;

namespace tabel::bench {

// The generated large enterprise (bench/generate_large) at the scale TABEL_BENCH_SCALE (1 unless
// set): tabel_bench_large, or tabel_bench_largeN at scale N.
QString largeDatabase();

// 127.0.0.1, port TABEL_PG_PORT (default 55432), sys/tovmask.
db::ConnectionSettings settings(const QString& database, db::Driver driver = db::Driver::Psql);
// Creates the database when it is missing; returns true when it was created (needs filling).
bool ensureDatabase(const QString& database);
// A plain libpq connection with the options of the program's QPSQL connection; exits on failure.
pg_conn* libpqConnect(const QString& database);
// The median of measured times.
double median(std::vector<double> times);
// Median wall time in milliseconds of `runs` calls of fn.
double medianMs(int runs, const std::function<void()>& fn);
// Median wall times in milliseconds of two ways of doing a step, timed in `blocks` alternating
// blocks of `runs` calls each, so that the machine's drift meanwhile falls on both alike.
// aroundSecond, when given, runs each block of the second way (switching a setting for it).
struct Medians {
    double first = 0;
    double second = 0;
};
Medians alternatingMediansMs(int blocks, int runs, const std::function<void()>& first,
    const std::function<void()>& second, const std::function<void(const std::function<void()>&)>& aroundSecond = {});
// Wall time in milliseconds of one call of fn.
double onceMs(const std::function<void()>& fn);
// The first column of the first row of a statement's result (the tests' helper).
using test::scalar;
// The process's resident memory now (VmRSS), in megabytes.
double residentMegabytes();
void print(const char* name, double value, const char* unit);
void printRatio(const char* name, double value);

} // namespace tabel::bench
