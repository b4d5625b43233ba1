// The SQLite library's memory counts: off when the engine's environment
// comes first, as it does in the program; left on (and SQLite working as
// before) when the library was in use already.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <cstdlib>
#include <string>

#include "engine/db/Odbc.h"
#include "engine/db/SqliteLibrary.h"
#include "tests/support/TestSupport.h"

namespace vesmar {
namespace {

using test::Dbms;

// What the driver's SQLite library says it holds now; -1 when the library is
// not loaded.
long long SqliteMemoryUsed() {
    void* library = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr)
        return -1;
    using MemoryUsed = long long (*)();
    const auto used = reinterpret_cast<MemoryUsed>(dlsym(library, "sqlite3_memory_used"));
    const long long bytes = used != nullptr ? used() : -1;
    dlclose(library);
    return bytes;
}

// Connects through `environment`, writes and reads a few rows; "" or why not.
std::string UseSqlite(EnvironmentHandle& environment) {
    test::TempDir dir;
    const std::string connect = test::FreshDatabase(Dbms::Sqlite, dir);
    ConnectionHandle connection;
    std::string error;
    if (!connection.Connect(environment, connect, error))
        return error;
    StatementHandle statement;
    if (!statement.Allocate(connection.Get()))
        return "no statement";
    for (const char* sql : {"create table t (id integer, name varchar(20))",
                            "insert into t values (1, 'one'), (2, 'two')",
                            "select count(*) from t where name like 't%'"}) {
        if (!Succeeded(SQLExecDirect(statement.Get(), (SQLCHAR*)sql, SQL_NTS)))
            return std::string("failed: ") + sql;
        SQLFreeStmt(statement.Get(), SQL_CLOSE);
    }
    return "";
}

class SqliteLibraryTest : public testing::Test {
protected:
    // Each case needs a process whose SQLite library nobody opened yet.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(SqliteLibraryTest, EngineEnvironmentSwitchesTheCountsOff) {
    EXPECT_EXIT(
        {
            const bool off = SqliteWithoutMemoryLock();
            const std::string used = UseSqlite(SharedEnvironment());
            // Counting off, the library reports nothing held while a
            // connection of its own is open.
            test::TempDir dir;
            ConnectionHandle open;
            std::string error;
            const bool connected =
                open.Connect(SharedEnvironment(), test::FreshDatabase(Dbms::Sqlite, dir), error);
            std::exit(off && used.empty() && connected && SqliteMemoryUsed() == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(SqliteLibraryTest, LibraryInUseKeepsItsCountsAndWorks) {
    EXPECT_EXIT(
        {
            EnvironmentHandle own;
            std::string error;
            if (!own.Allocate(error))
                std::exit(2);
            test::TempDir dir;
            ConnectionHandle first;
            if (!first.Connect(own, test::FreshDatabase(Dbms::Sqlite, dir), error))
                std::exit(3);
            const bool off = SqliteWithoutMemoryLock();
            const std::string used = UseSqlite(SharedEnvironment());
            std::exit(!off && used.empty() && SqliteMemoryUsed() > 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vesmar
