// Owners of ODBC handles and the one place where a failed ODBC call becomes
// the driver's diagnostic text. Owners are move-only; the destructor frees the
// handle and never throws; a failed allocation leaves nothing behind.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vesmar {

// True for SQL_SUCCESS and SQL_SUCCESS_WITH_INFO.
inline bool Succeeded(SQLRETURN rc) {
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// Message text of the first diagnostic record of a handle (at most 511
// characters); empty when there is none.
std::string DiagnosticText(SQLSMALLINT handleType, SQLHANDLE handle);

// True when the connection is gone (its server went down, the network
// broke). The driver is asked (SQL_ATTR_CONNECTION_DEAD); one that cannot
// tell is judged by the last diagnostic DiagnosticText read: SQLSTATE class
// 08, or the "server has gone away" and "lost connection" codes of the
// MariaDB and MySQL clients.
bool ConnectionLost(SQLHDBC connection);

class EnvironmentHandle {
public:
    EnvironmentHandle() = default;
    EnvironmentHandle(EnvironmentHandle&& other) noexcept;
    EnvironmentHandle& operator=(EnvironmentHandle&& other) noexcept;
    EnvironmentHandle(const EnvironmentHandle&) = delete;
    EnvironmentHandle& operator=(const EnvironmentHandle&) = delete;
    ~EnvironmentHandle();

    // Allocates an ODBC 3 environment; false with a text on failure.
    bool Allocate(std::string& error);
    SQLHENV Get() const { return m_handle; }

private:
    SQLHENV m_handle = SQL_NULL_HENV;
};

class ConnectionHandle {
public:
    ConnectionHandle() = default;
    ConnectionHandle(ConnectionHandle&& other) noexcept;
    ConnectionHandle& operator=(ConnectionHandle&& other) noexcept;
    ConnectionHandle(const ConnectionHandle&) = delete;
    ConnectionHandle& operator=(const ConnectionHandle&) = delete;
    ~ConnectionHandle();

    // Connects with a connection string without ever prompting; on failure
    // `error` holds the driver's diagnostic and nothing stays allocated.
    bool Connect(const EnvironmentHandle& environment, const std::string& connectString,
                 std::string& error);
    // The same, waiting at most `loginTimeoutSeconds` for the login (the
    // editors' short checks use 5 s; runs wait 15 s).
    bool Connect(const EnvironmentHandle& environment, const std::string& connectString,
                 std::string& error, SQLULEN loginTimeoutSeconds);
    void Disconnect();
    bool IsConnected() const { return m_connected; }
    SQLHDBC Get() const { return m_handle; }

private:
    SQLHDBC m_handle = SQL_NULL_HDBC;
    bool m_connected = false;
};

class StatementHandle {
public:
    StatementHandle() = default;
    StatementHandle(StatementHandle&& other) noexcept;
    StatementHandle& operator=(StatementHandle&& other) noexcept;
    StatementHandle(const StatementHandle&) = delete;
    StatementHandle& operator=(const StatementHandle&) = delete;
    ~StatementHandle();

    // Allocates a statement on the connection; false when that fails.
    bool Allocate(SQLHDBC connection);
    // Frees the statement (close, unbind, reset, drop).
    void Free();
    bool IsAllocated() const { return m_handle != SQL_NULL_HSTMT; }
    SQLHSTMT Get() const { return m_handle; }
    // The diagnostic text of this statement.
    std::string Diagnostic() const { return DiagnosticText(SQL_HANDLE_STMT, m_handle); }

    // The text last prepared on the statement (SQLPrepare), so that a slot
    // runs one text again without preparing it anew; empty when nothing is
    // prepared, and emptied whenever the statement is freed or reallocated.
    const std::string& PreparedText() const { return m_prepared; }
    void SetPreparedText(std::string text) { m_prepared = std::move(text); }

    // What the statement's parameters and columns are bound to (a digest the
    // binding code makes), so that a slot executed again with the same
    // buffers needs no new binding; emptied with the prepared text and
    // whenever the statement is unbound.
    std::vector<std::uintptr_t>& BoundParameters() { return m_boundParameters; }
    std::vector<std::uintptr_t>& BoundColumns() { return m_boundColumns; }
    void ForgetBindings() {
        m_boundParameters.clear();
        m_boundColumns.clear();
    }

private:
    SQLHSTMT m_handle = SQL_NULL_HSTMT;
    std::string m_prepared;
    std::vector<std::uintptr_t> m_boundParameters;
    std::vector<std::uintptr_t> m_boundColumns;
};

// The process's one ODBC environment, allocated on first use.
EnvironmentHandle& SharedEnvironment();

}  // namespace vesmar
