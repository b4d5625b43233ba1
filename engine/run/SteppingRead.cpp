/*
 * Decides from the two connection strings whether the source should be read in steps, and returns
 * the source string either extended or as it came. PostgreSQL and SQLite sources each have their
 * own test for sharing the destination's database; other sources pass through unchanged.
 */
#include "engine/run/SteppingRead.h"

#include <filesystem>

#include "engine/db/ConnectSettings.h"
#include "engine/db/CursorRead.h"
#include "res/AsciiText.h"

namespace vesmar {
namespace {

bool SameFile(const std::string& a, const std::string& b) {
    if (a == b)
        return true;
    // With an error code the comparison does not throw; a path that cannot be examined counts as a
    // different file.
    std::error_code error;
    return std::filesystem::equivalent(a, b, error);
}

// True when both name the same database on the same PostgreSQL server.
bool SameServerDatabase(const std::string& a, const std::string& b) {
    // The separator keeps the fields apart: without it, host "db1" with port "5432" and host "db"
    // with port "15432" would both give "db15432". Only the host ignores case.
    auto where = [](const std::string& connect) {
        return AsciiLower(FirstSetting(connect, {"Server", "Servername", "Host"})) + '\x1f' +
               FirstSetting(connect, {"Port"}) + '\x1f' + FirstSetting(connect, {"Database"});
    };
    return where(a) == where(b);
}

}  // namespace

std::string WithSteppingRead(const std::string& source, const std::string& dest) {
    if (IsPostgresConnect(source)) {
        // Its rows come through a cursor, kPostgresFetchRows at a time.
        if (IsPostgresConnect(dest) && SameServerDatabase(source, dest))
            return source;
        return WithPostgresCursor(source);
    }
    if (!IsSqliteConnect(source))
        return source;
    const std::string database = ConnectSetting(source, "Database");
    if (database.empty() || SameFile(database, ConnectSetting(dest, "Database")))
        return source;
    return WithSqliteStepping(source);
}

}  // namespace vesmar
