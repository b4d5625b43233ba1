#include "engine/db/StatementLimits.h"

#include <cstdio>
#include <string>

#include "res/AsciiText.h"

namespace vesmar {
namespace {

// The figures were measured with the drivers of Debian 12, by preparing and
// executing "select ... where a in (?,...)", "... where (a = ? and b = ?) or
// ..." and "insert ... values (?,?),..." of a growing number of integer and
// text parameters:
// - PostgreSQL (psqlodbc 13): 7498 parameters work, 7500 do not, whatever
//   the statement: the driver's server-side prepare takes the server's
//   description of the parameters in a buffer of about 30 000 bytes (4 a
//   parameter); past it the driver loses its place in the protocol ("lost
//   synchronization with server") and drops the connection. Past 32767 it
//   crashes in SQLBindParameter.
// - MariaDB (Connector/ODBC 3.1): 32766 work, 32768 fail with "Memory
//   allocation error"; the connection stays.
// - SQLite (sqliteodbc, SQLite 3.40): 65534 work, the driver manager numbers
//   parameters in 16 bits; SQLite builds of its own default take 999 up to
//   3.31 and 32766 since 3.32. SQLite refuses an expression more than 1000
//   deep ("Expression tree is too large"), and each "or" is one level: 998
//   conditions "(a = ? and b = ?)" work, 999 do not.
// Each limit keeps a margin below what was measured.
constexpr std::size_t kPostgresParameters = 6000;
constexpr std::size_t kMariaDbParameters = 30000;
constexpr std::size_t kSqliteOrConditions = 400;

bool Names(const ConnectionInfo& info, const char* dbms) {
    return AsciiLower(info.DbmsName).find(dbms) != std::string::npos;
}

std::size_t SqliteParameters(const std::string& version) {
    int major = 0;
    int minor = 0;
    if (std::sscanf(version.c_str(), "%d.%d", &major, &minor) != 2)
        return 999;
    return major > 3 || (major == 3 && minor >= 32) ? 32766 : 999;
}

}  // namespace

std::size_t ParameterLimit(const ConnectionInfo& info) {
    if (Names(info, "sqlite"))
        return SqliteParameters(info.DbmsVersion);
    if (Names(info, "postgres"))
        return kPostgresParameters;
    if (Names(info, "mariadb") || Names(info, "mysql"))
        return kMariaDbParameters;
    // SQL Server takes 2100; 999 suits every other data source known.
    return 999;
}

std::size_t OrConditionLimit(const ConnectionInfo& info) {
    if (Names(info, "sqlite"))
        return kSqliteOrConditions;
    // The others take as many as their parameters allow.
    return ParameterLimit(info);
}

}  // namespace vesmar
