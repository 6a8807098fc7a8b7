/*
 * Reads what QODBC leaves out or rounds off by going below it to the ODBC statement and connection
 * handles that a Qt query and driver expose. odbcColumns asks the driver for the server's type
 * name of each column and sorts the columns into Bool, Real, Timestamp or Plain. odbcValue then
 * reads a cell of the current row by that kind: timestamps come straight through SQLGetData, and
 * other kinds come through QODBC's value plus a conversion. odbcSqlState reads the statement's
 * first diagnostic record, and odbcConnectionDead reads the connection's dead flag. When no ODBC
 * handle is found, each function falls back to an empty, Plain or false result.
 */
#include "db/odbc_result.h"

#include "db/value.h"

#include <QDateTime>
#include <QSqlRecord>
#include <QSqlResult>

#ifdef _WIN32
#include <windows.h> // the system's ODBC headers build on its types
#endif
#include <sql.h>
#include <sqlext.h>

using namespace Qt::StringLiterals;

namespace tabel::db {
namespace {

// The ODBC handle in a QODBC handle variant (its type name is "void*" or "SQLHANDLE").
SQLHANDLE odbcHandle(const QVariant& handle)
{
    // A variant of any other type, or an invalid one, yields a null handle, so callers never
    // reinterpret unrelated data as a handle.
    const char* name = handle.typeName();
    if (!handle.isValid() || !name || (qstrcmp(name, "void*") != 0 && qstrcmp(name, "SQLHANDLE") != 0))
        return nullptr;
    return *static_cast<const SQLHANDLE*>(handle.constData());
}

// Asks the driver for the server's name of a column's type. ODBC numbers columns from 1, hence
// column + 1. A failed call gives an empty string, which odbcColumns treats as Plain.
QString typeName(SQLHANDLE statement, int column)
{
    SQLWCHAR buffer[64] = {};
    SQLSMALLINT bytes = 0;
    const SQLRETURN r = SQLColAttributeW(
        statement, static_cast<SQLUSMALLINT>(column + 1), SQL_DESC_TYPE_NAME, buffer, sizeof buffer, &bytes, nullptr);
    if (!SQL_SUCCEEDED(r))
        return {};
    static_assert(sizeof(SQLWCHAR) == sizeof(char16_t));
    // bytes holds a length in bytes, so it is halved to count UTF-16 units: the name bool comes
    // back as 8 bytes and gives 4 characters.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), bytes / 2);
}

} // namespace

// Gives one kind per record column, in record order, from the server type name: exactly bool,
// exactly float4, or any name that begins with timestamp (timestamptz as well). Any other name, or
// no statement handle, gives Plain.
std::vector<OdbcColumn> odbcColumns(const QSqlQuery& query)
{
    std::vector<OdbcColumn> out;
    const int n = query.record().count();
    const SQLHANDLE statement = odbcHandle(query.result()->handle());
    for (int c = 0; c < n; ++c) {
        const QString type = statement ? typeName(statement, c) : QString();
        if (type == u"bool"_s)
            out.push_back(OdbcColumn::Bool);
        else if (type == u"float4"_s)
            out.push_back(OdbcColumn::Real);
        else if (type.startsWith(u"timestamp"_s))
            out.push_back(OdbcColumn::Timestamp);
        else
            out.push_back(OdbcColumn::Plain);
    }
    return out;
}

QVariant odbcValue(const QSqlQuery& query, int column, OdbcColumn kind)
{
    if (kind == OdbcColumn::Timestamp) {
        // Read here, before QODBC does (it reads the columns of a row in order, when asked), in
        // full: QODBC would keep milliseconds. QODBC then finds this column read and skips it.
        const SQLHANDLE statement = odbcHandle(query.result()->handle());
        SQL_TIMESTAMP_STRUCT ts {};
        SQLLEN indicator = 0;
        if (!statement
            || !SQL_SUCCEEDED(SQLGetData(
                statement, static_cast<SQLUSMALLINT>(column + 1), SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &indicator))
            || indicator == SQL_NULL_DATA)
            return {};
        Timestamp t;
        t.date = QDate(ts.year, ts.month, ts.day);
        // Gives the time of day in microseconds, since fraction is in nanoseconds. For example,
        // 12:30:05 with fraction 250000000 gives ((12*60+30)*60+5)*1000000 + 250000 = 45005250000.
        // Q_INT64_C keeps the product in 64 bits.
        t.micros = ((ts.hour * Q_INT64_C(60) + ts.minute) * 60 + ts.second) * 1000000 + ts.fraction / 1000;
        return QVariant::fromValue(t);
    }
    QVariant v = normalizeFetched(query.value(column), Driver::Odbc);
    // A null value goes back unchanged, before any Bool or Real conversion touches it.
    if (v.isNull())
        return v;
    switch (kind) {
    case OdbcColumn::Bool:
        return { Value(v).toBool() };
    case OdbcColumn::Real:
        return { Value(v).toDouble() };
    default:
        return v;
    }
}

// Returns the five-character SQLSTATE of the statement's first diagnostic record. With no result,
// no handle or no record, it returns an empty string. state has room for the five characters plus
// a terminator, and the loop drops any zero units.
QString odbcSqlState(const QSqlQuery& query)
{
    const SQLHANDLE statement = query.result() ? odbcHandle(query.result()->handle()) : nullptr;
    if (!statement)
        return {};
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    // The message buffer is null with length 0, because only the state is wanted.
    const SQLRETURN r = SQLGetDiagRecW(SQL_HANDLE_STMT, statement, 1, state, &native, nullptr, 0, &length);
    if (!SQL_SUCCEEDED(r))
        return {};
    QString text;
    for (const SQLWCHAR c : state)
        if (c != 0)
            text += QChar(static_cast<char16_t>(c));
    return text;
}

// Returns true only when the call succeeds and the driver reports the connection as dead. A
// missing handle or a failed call reads as alive.
bool odbcConnectionDead(const QVariant& driverHandle)
{
    const SQLHANDLE connection = odbcHandle(driverHandle);
    if (!connection)
        return false;
    SQLUINTEGER dead = SQL_CD_FALSE;
    const SQLRETURN r = SQLGetConnectAttr(connection, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
    return SQL_SUCCEEDED(r) && dead == SQL_CD_TRUE;
}

} // namespace tabel::db
