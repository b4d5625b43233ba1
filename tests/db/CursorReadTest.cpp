// Reading a PostgreSQL result through a cursor and a SQLite one step by
// step: which connection strings read so, and telling whether a connection
// has a transaction open, against real data sources.
#include "engine/db/CursorRead.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/db/Odbc.h"
#include "tests/support/TestSupport.h"

namespace vesmar::test {
namespace {

TEST(CursorReadTest, APostgresConnectionReadsThroughACursorUnlessItSaysHow) {
    const std::string cursor = "UseDeclareFetch=1;Fetch=" + std::to_string(kPostgresFetchRows);
    const std::string pg = "DRIVER={PostgreSQL Unicode};SERVER=h;DATABASE=a";
    struct Case {
        std::string connect;
        bool postgres;
        std::string expected;
    };
    const Case cases[] = {
        {pg, true, pg + ";" + cursor},
        {pg + ";", true, pg + ";" + cursor},
        {"driver=psqlodbcw.so;database=a", true, "driver=psqlodbcw.so;database=a;" + cursor},
        {pg + ";UseDeclareFetch=0", true, pg + ";UseDeclareFetch=0"},
        {pg + ";usedeclarefetch=1;fetch=50", true, pg + ";usedeclarefetch=1;fetch=50"},
        {"DRIVER={MariaDB Unicode};DATABASE=a", false, ""},
        {"DRIVER=SQLite3;Database=/tmp/a.db", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connect);
        EXPECT_EQ(IsPostgresConnect(c.connect), c.postgres);
        if (c.postgres) {
            EXPECT_EQ(WithPostgresCursor(c.connect), c.expected);
        }
    }
}

void Exec(SQLHDBC connection, const std::string& sql) {
    StatementHandle statement;
    ASSERT_TRUE(statement.Allocate(connection));
    std::string text = sql;
    ASSERT_TRUE(Succeeded(
        SQLExecDirect(statement.Get(), reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS)))
        << statement.Diagnostic();
}

void SetAutocommit(SQLHDBC connection, bool on) {
    SQLSetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(
                          on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)),
                      SQL_IS_UINTEGER);
}

TEST(CursorReadTest, AnOpenTransactionBlockIsSeen) {
    TempDir dir;
    const std::string db = FreshDatabase(Dbms::Postgres, dir);
    ASSERT_FALSE(db.empty());
    std::string error;
    ASSERT_TRUE(SharedEnvironment().Get() != SQL_NULL_HENV || SharedEnvironment().Allocate(error));
    ConnectionHandle connection;
    ASSERT_TRUE(connection.Connect(SharedEnvironment(), db, error)) << error;
    const SQLHDBC h = connection.Get();
    Exec(h, "create table t (i integer)");
    EXPECT_FALSE(TransactionBlockOpen(h));
    // A BEGIN sent in autocommit mode opens a block the driver did not.
    Exec(h, "begin");
    EXPECT_TRUE(TransactionBlockOpen(h));
    Exec(h, "insert into t values (1)");
    EXPECT_TRUE(TransactionBlockOpen(h));
    Exec(h, "commit");
    EXPECT_FALSE(TransactionBlockOpen(h));
    // Without autocommit the driver's own transaction is open after a change.
    SetAutocommit(h, false);
    Exec(h, "insert into t values (2)");
    EXPECT_TRUE(TransactionBlockOpen(h));
    SQLEndTran(SQL_HANDLE_DBC, h, SQL_COMMIT);
    SetAutocommit(h, true);
    EXPECT_FALSE(TransactionBlockOpen(h));
    // A connection that cannot answer counts as one with a block open.
    ConnectionHandle closed;
    EXPECT_TRUE(TransactionBlockOpen(closed.Get()));
}

TEST(CursorReadTest, ASqliteConnectionStepsUnlessItSaysHow) {
    const std::string file = "DRIVER=SQLite3;Database=/tmp/a.db";
    struct Case {
        std::string connect;
        bool sqlite;
        bool shared;
        std::string stepping;
    };
    const Case cases[] = {
        {file, true, true, file + ";StepAPI=1"},
        {file + ";StepAPI=0", true, true, file + ";StepAPI=0"},
        {"driver=sqlite3;database=/tmp/a.db;stepapi=1", true, true,
         "driver=sqlite3;database=/tmp/a.db;stepapi=1"},
        // An in-memory database is each connection's own.
        {"DRIVER=SQLite3;Database=:memory:", true, false, ""},
        {"DRIVER=SQLite3;Database=file:x?mode=memory&cache=shared", true, false, ""},
        {"DRIVER=SQLite3", true, false, ""},
        {"DRIVER={PostgreSQL Unicode};DATABASE=a", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connect);
        EXPECT_EQ(IsSqliteConnect(c.connect), c.sqlite);
        if (!c.sqlite)
            continue;
        EXPECT_EQ(SharedSqliteFile(c.connect), c.shared);
        if (c.shared) {
            EXPECT_EQ(WithSqliteStepping(c.connect), c.stepping);
        }
    }
}

TEST(CursorReadTest, AnOpenSqliteTransactionIsSeenAndTheCheckLeavesNone) {
    TempDir dir;
    const std::string db = FreshDatabase(Dbms::Sqlite, dir);
    std::string error;
    ConnectionHandle connection;
    ASSERT_TRUE(connection.Connect(SharedEnvironment(), db, error)) << error;
    ConnectionHandle other;
    ASSERT_TRUE(other.Connect(SharedEnvironment(), db, error)) << error;
    const SQLHDBC h = connection.Get();
    Exec(h, "create table t (i integer)");
    EXPECT_FALSE(SqliteTransactionOpen(h));
    // The check opened nothing: a change is committed at once, so another
    // connection sees it and can write itself.
    Exec(h, "insert into t values (1)");
    Exec(other.Get(), "insert into t values (2)");
    EXPECT_EQ(QueryRows(db, "select count(*) from t"), (std::vector<std::vector<std::string>>{{"2"}}));
    // A BEGIN sent in autocommit mode opens a transaction the driver did not.
    Exec(h, "begin");
    EXPECT_TRUE(SqliteTransactionOpen(h));
    Exec(h, "insert into t values (3)");
    EXPECT_TRUE(SqliteTransactionOpen(h));
    Exec(h, "commit");
    EXPECT_FALSE(SqliteTransactionOpen(h));
    EXPECT_EQ(QueryRows(db, "select count(*) from t"), (std::vector<std::vector<std::string>>{{"3"}}));
    // A connection that cannot answer counts as one with a transaction open.
    ConnectionHandle closed;
    EXPECT_TRUE(SqliteTransactionOpen(closed.Get()));
}

}  // namespace
}  // namespace vesmar::test
