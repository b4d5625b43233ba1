// Reading a large result in chunks. The PostgreSQL driver holds a whole
// result set in memory, twice while it reads a prepared one, unless the
// connection reads through a cursor (UseDeclareFetch=1, Fetch=rows a time);
// the SQLite driver holds one unless it steps through the rows (StepAPI=1).
// Either keeps a transaction open while it reads, so a connection that reads
// this way must be one whose open transaction nobody waits for.
#pragma once

#include <sql.h>

#include <string>

namespace vesmar {

// Rows a PostgreSQL cursor gives at a time.
constexpr int kPostgresFetchRows = 10000;

// True when the connection string (or the data source it names) uses the
// PostgreSQL driver.
bool IsPostgresConnect(const std::string& connect);

// `connect` with ";UseDeclareFetch=1;Fetch=kPostgresFetchRows" added,
// unless it (or its data source) says UseDeclareFetch itself.
std::string WithPostgresCursor(const std::string& connect);

// True when the connection string (or the data source it names) uses the
// SQLite driver.
bool IsSqliteConnect(const std::string& connect);

// `connect` with ";StepAPI=1" added, unless it (or its data source) says
// StepAPI itself.
std::string WithSqliteStepping(const std::string& connect);

// True when the SQLite connection string names a database file that a
// second connection opens too (not an in-memory database, which is each
// connection's own).
bool SharedSqliteFile(const std::string& connect);

// True when a transaction is open on the SQLite connection (a command's
// BEGIN in autocommit mode), or when the connection cannot tell.
bool SqliteTransactionOpen(SQLHDBC connection);

// True when a transaction block is open on the PostgreSQL connection (an
// explicit BEGIN in autocommit mode, say), or when the connection cannot
// tell: its uncommitted work and its locks belong to no other connection.
bool TransactionBlockOpen(SQLHDBC connection);

}  // namespace vesmar
