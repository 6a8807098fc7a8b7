#pragma once
// Checks of what the server keeps against what it is kept from, for tests that write records.
#include "db/connection.h"

#include <QString>
#include <functional>

namespace tabel::test {

// Where the server's summaries differ from what they sum — made quantities per line and operation,
// each line's progress (its operation furthest behind), what was made per month and year, the
// pending materials per goods and requisition — one text per difference; empty when none.
QString summaryMismatches(db::Connection& connection);

// Where an hours cell differs from the sum of its records' hours, or a worker's month and shift
// has two rows; empty when none.
QString hoursMismatches(db::Connection& connection);

// The SQLSTATE a write fails with (its text when it has none), or "ok".
QString outcome(const std::function<void()>& write);

} // namespace tabel::test
