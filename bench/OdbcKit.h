// The benchmark's own thin layer over the raw ODBC API: owners of the
// environment, connection and statement handles and one check that turns a
// failed call into an exception. The benchmark stops at its first failure,
// so everything here throws BenchError and main() reports it; none of this
// is the engine's code, which the raw loops are measured against.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <stdexcept>
#include <string>

namespace vesmar::bench {

struct BenchError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws BenchError("what: diagnostic") unless rc is SQL_SUCCESS or
// SQL_SUCCESS_WITH_INFO.
void Check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle, const std::string& what);

// First diagnostic record of a handle, "" when there is none.
std::string Diagnostic(SQLSMALLINT handleType, SQLHANDLE handle);

class Environment {
public:
    Environment();
    ~Environment();
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;
    SQLHENV Get() const { return m_handle; }

private:
    SQLHENV m_handle = SQL_NULL_HENV;
};

class Connection {
public:
    Connection(const Environment& environment, const std::string& connect);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    SQLHDBC Get() const { return m_handle; }
    // Runs one statement; throws on failure.
    void Exec(const std::string& sql);
    // Runs one statement and ignores a failure (DROP of a missing table).
    void ExecIgnoringFailure(const std::string& sql);
    void SetAutocommit(bool on);
    void Commit();
    // The SQL_TXN_CAPABLE answer of the data source.
    SQLUSMALLINT TxnCapable();

private:
    SQLHDBC m_handle = SQL_NULL_HDBC;
    bool m_connected = false;
};

class Statement {
public:
    explicit Statement(const Connection& connection);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    SQLHSTMT Get() const { return m_handle; }
    void Prepare(const std::string& sql);
    // SQLExecute; SQL_NO_DATA (a searched change without rows) is accepted.
    SQLRETURN Execute();
    SQLRETURN ExecDirect(const std::string& sql);
    // True when a row was read, false at the end of the result set.
    bool Fetch();
    // Closes the open cursor, keeps the prepared text and the bindings.
    void CloseCursor();
    void BindColumn(SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER buffer, SQLLEN size,
                    SQLLEN* indicator);
    void BindParameter(SQLUSMALLINT number, SQLSMALLINT cType, SQLSMALLINT sqlType,
                       SQLULEN columnSize, SQLSMALLINT digits, SQLPOINTER buffer, SQLLEN size,
                       SQLLEN* indicator);

private:
    SQLHSTMT m_handle = SQL_NULL_HSTMT;
    std::string m_text;  // for error messages
};

// Runs "select count(*) ..." and returns the count.
long CountRows(const Connection& connection, const std::string& sql);

}  // namespace vesmar::bench
