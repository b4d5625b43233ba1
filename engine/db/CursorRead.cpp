/*
 * Decides from a connection string which driver it uses, adds the setting that makes that driver
 * hand rows out gradually, and asks a live connection whether a transaction is open on it. The two
 * With functions return the string unchanged when the setting is already there. The two probes run
 * statements on the connection itself and answer true when a step fails, so false means that the
 * probe ran to its end.
 */
#include "engine/db/CursorRead.h"

#include <sqlext.h>

#include "engine/db/ConnectSettings.h"
#include "engine/db/Odbc.h"
#include "res/AsciiText.h"

namespace vesmar {

bool IsPostgresConnect(const std::string& connect) {
    return UsesDriver(connect, {"postgres", "psqlodbc"});
}

std::string WithPostgresCursor(const std::string& connect) {
    if (SaysSetting(connect, "UseDeclareFetch"))
        return connect;
    return WithItems(connect, "UseDeclareFetch=1;Fetch=" + std::to_string(kPostgresFetchRows));
}

bool IsSqliteConnect(const std::string& connect) {
    return UsesDriver(connect, {"sqlite"});
}

std::string WithSqliteStepping(const std::string& connect) {
    if (SaysSetting(connect, "StepAPI"))
        return connect;
    return WithItems(connect, "StepAPI=1");
}

bool SharedSqliteFile(const std::string& connect) {
    const std::string database = AsciiLower(ConnectSetting(connect, "Database"));
    return !database.empty() && database != ":memory:" &&
           database.find("mode=memory") == std::string::npos;
}

bool SqliteTransactionOpen(SQLHDBC connection) {
    // SQLite refuses a BEGIN inside a transaction; one that starts is
    // ended at once, with nothing done in it.
    StatementHandle statement;
    if (!statement.Allocate(connection))
        return true;
    char begin[] = "begin";
    if (!Succeeded(SQLExecDirect(statement.Get(), reinterpret_cast<SQLCHAR*>(begin), SQL_NTS)))
        return true;
    // Closes what the BEGIN left on the statement, so that the same handle can run the rollback.
    SQLFreeStmt(statement.Get(), SQL_CLOSE);
    char rollback[] = "rollback";
    return !Succeeded(SQLExecDirect(statement.Get(), reinterpret_cast<SQLCHAR*>(rollback), SQL_NTS));
}

bool TransactionBlockOpen(SQLHDBC connection) {
    // Outside a block every statement is a transaction of its own, which
    // starts with it; inside one, the block started before.
    StatementHandle statement;
    if (!statement.Allocate(connection))
        return true;
    // In PostgreSQL now() keeps the start time of the transaction, while statement_timestamp()
    // moves on with the statements, so a difference means that a block was begun earlier.
    char text[] = "select case when now() = statement_timestamp() then 0 else 1 end";
    if (!Succeeded(SQLExecDirect(statement.Get(), reinterpret_cast<SQLCHAR*>(text), SQL_NTS)))
        return true;
    SQLINTEGER open = 1;
    SQLLEN indicator = 0;
    const bool read = Succeeded(SQLFetch(statement.Get())) &&
                      Succeeded(SQLGetData(statement.Get(), 1, SQL_C_SLONG, &open, 0, &indicator)) &&
                      indicator != SQL_NULL_DATA;
    SQLCloseCursor(statement.Get());
    return !read || open != 0;
}

}  // namespace vesmar
