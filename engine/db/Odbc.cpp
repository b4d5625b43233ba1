#include "engine/db/Odbc.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "engine/db/ConnectString.h"
#include "engine/db/SqliteLibrary.h"
#include "res/AsciiText.h"
#include "res/ErrorText.h"

namespace vesmar {
namespace {

// Code of "Ошибка создания дескриптора SQL".
constexpr unsigned kErrorHandle = 39;

// How long a connection attempt may wait for an unreachable server.
constexpr SQLULEN kLoginTimeoutSeconds = 15;

// MariaDB driver option: an UPDATE counts the rows it matched, not only the
// rows whose values it changed, so that 0 means that no row had the key.
constexpr unsigned long kMariaDbFoundRows = 2;

// What the MariaDB driver needs beside the user's string. It ignores
// SQL_ATTR_LOGIN_TIMEOUT: without its own CONN_TIMEOUT keyword a server that
// accepts but never answers blocks the connect for good (`seconds` is the
// login time-out). And it counts changed rows unless told to count found
// rows (its OPTION bit 2), which is added to the string's OPTION value.
// Other drivers' strings stay as they are.
std::string WithDriverOptions(const std::string& connect, SQLULEN seconds) {
    std::string driver;
    std::string timeout;
    std::string optionText;
    const bool mariaDb = ConnectItem(connect, "DRIVER", driver) &&
                         AsciiLower(driver).find("mariadb") != std::string::npos;
    const bool hasTimeout = ConnectItem(connect, "CONN_TIMEOUT", timeout);
    const unsigned long option = ConnectItem(connect, "OPTION", optionText)
                                     ? std::strtoul(optionText.c_str(), nullptr, 10)
                                     : 0;
    if (!mariaDb)
        return connect;
    std::string result = connect;
    if (!result.empty() && result.back() != ';')
        result += ';';
    // The driver takes the last value of a keyword given twice.
    if ((option & kMariaDbFoundRows) == 0)
        result += "OPTION=" + std::to_string(option | kMariaDbFoundRows) + ";";
    if (!hasTimeout)
        result += "CONN_TIMEOUT=" + std::to_string(seconds);
    return result;
}

// SQLSTATE and native code of the diagnostic DiagnosticText read last: a
// record may be handed out once only, so it is kept from that one read.
struct LastDiagnostic {
    char State[6] = {};
    SQLINTEGER Native = 0;
};

LastDiagnostic& Last() {
    thread_local LastDiagnostic last;
    return last;
}

// Client codes of the MariaDB and MySQL drivers for a server gone away and
// a connection lost during a query.
constexpr SQLINTEGER kServerGoneAway = 2006;
constexpr SQLINTEGER kServerLost = 2013;

// Takes the handle by reference and nulls it, so a second call on the same member does nothing
// instead of freeing twice.
void FreeHandle(SQLSMALLINT handleType, SQLHANDLE& handle) {
    if (handle == SQL_NULL_HANDLE)
        return;
    SQLFreeHandle(handleType, handle);
    handle = SQL_NULL_HANDLE;
}

}  // namespace

std::string DiagnosticText(SQLSMALLINT handleType, SQLHANDLE handle) {
    if (handle == SQL_NULL_HANDLE)
        return {};
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR message[512] = {};
    SQLSMALLINT length = 0;
    // One read of the first record only: some drivers hand out a record once.
    SQLRETURN rc = SQLGetDiagRec(handleType, handle, 1, state, &native, message,
                                 static_cast<SQLSMALLINT>(sizeof message), &length);
    if (!Succeeded(rc))
        return {};
    std::memcpy(Last().State, state, sizeof state);
    Last().Native = native;
    // A truncated message reports its full length; the buffer holds 511 bytes.
    return std::string(reinterpret_cast<const char*>(message),
                       strnlen(reinterpret_cast<const char*>(message), sizeof message - 1));
}

bool ConnectionLost(SQLHDBC connection) {
    if (connection == SQL_NULL_HDBC)
        return false;
    SQLUINTEGER dead = SQL_CD_FALSE;
    if (Succeeded(SQLGetConnectAttr(connection, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)))
        return dead == SQL_CD_TRUE;
    const LastDiagnostic& last = Last();
    return std::strncmp(last.State, "08", 2) == 0 || last.Native == kServerGoneAway ||
           last.Native == kServerLost;
}

// --- EnvironmentHandle ---

EnvironmentHandle::EnvironmentHandle(EnvironmentHandle&& other) noexcept
    : m_handle(std::exchange(other.m_handle, SQLHENV{SQL_NULL_HENV})) {}

EnvironmentHandle& EnvironmentHandle::operator=(EnvironmentHandle&& other) noexcept {
    // Without this test a self-assignment would free the handle and leave the object empty.
    if (this != &other) {
        FreeHandle(SQL_HANDLE_ENV, m_handle);
        m_handle = std::exchange(other.m_handle, SQLHENV{SQL_NULL_HENV});
    }
    return *this;
}

EnvironmentHandle::~EnvironmentHandle() {
    FreeHandle(SQL_HANDLE_ENV, m_handle);
}

bool EnvironmentHandle::Allocate(std::string& error) {
    FreeHandle(SQL_HANDLE_ENV, m_handle);
    SQLHENV handle = SQL_NULL_HENV;
    // When this fails there is no environment handle to ask for a diagnostic, hence the fixed
    // text.
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handle))) {
        error = GetErrorText(kErrorHandle);
        return false;
    }
    // The version has to be declared before a connection can be allocated on the environment. The
    // integer travels in the pointer argument itself.
    SQLRETURN rc =
        SQLSetEnvAttr(handle, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!Succeeded(rc)) {
        error = DiagnosticText(SQL_HANDLE_ENV, handle);
        if (error.empty())
            error = GetErrorText(kErrorHandle);
        SQLFreeHandle(SQL_HANDLE_ENV, handle);
        return false;
    }
    m_handle = handle;
    return true;
}

// --- ConnectionHandle ---

ConnectionHandle::ConnectionHandle(ConnectionHandle&& other) noexcept
    : m_handle(std::exchange(other.m_handle, SQLHDBC{SQL_NULL_HDBC})),
      m_connected(std::exchange(other.m_connected, false)) {}

ConnectionHandle& ConnectionHandle::operator=(ConnectionHandle&& other) noexcept {
    if (this != &other) {
        // Ends this object's own session before its members are overwritten; otherwise the old
        // connection would leak.
        Disconnect();
        m_handle = std::exchange(other.m_handle, SQLHDBC{SQL_NULL_HDBC});
        m_connected = std::exchange(other.m_connected, false);
    }
    return *this;
}

ConnectionHandle::~ConnectionHandle() {
    Disconnect();
}

bool ConnectionHandle::Connect(const EnvironmentHandle& environment,
                               const std::string& connectString, std::string& error) {
    return Connect(environment, connectString, error, kLoginTimeoutSeconds);
}

bool ConnectionHandle::Connect(const EnvironmentHandle& environment,
                               const std::string& connectString, std::string& error,
                               SQLULEN loginTimeoutSeconds) {
    Disconnect();
    if (environment.Get() == SQL_NULL_HENV) {
        error = GetErrorText(kErrorHandle);
        return false;
    }
    SQLHDBC handle = SQL_NULL_HDBC;
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_DBC, environment.Get(), &handle))) {
        error = DiagnosticText(SQL_HANDLE_ENV, environment.Get());
        if (error.empty())
            error = GetErrorText(kErrorHandle);
        return false;
    }
    // Not every driver honours the timeout; those that do no longer wait for
    // a dead server until TCP gives up.
    SQLSetConnectAttr(handle, SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(loginTimeoutSeconds), 0);

    // The driver manager wants a writable input buffer in its narrow API.
    std::string input = WithDriverOptions(connectString, loginTimeoutSeconds);
    SQLCHAR completed[1024] = {};
    SQLSMALLINT completedLength = 0;
    SQLRETURN rc = SQLDriverConnect(handle, nullptr, reinterpret_cast<SQLCHAR*>(input.data()),
                                    static_cast<SQLSMALLINT>(input.size()), completed,
                                    static_cast<SQLSMALLINT>(sizeof completed), &completedLength,
                                    SQL_DRIVER_NOPROMPT);
    if (!Succeeded(rc)) {
        error = DiagnosticText(SQL_HANDLE_DBC, handle);
        if (error.empty())
            error = "SQLDriverConnect failed with return code " + std::to_string(rc);
        SQLFreeHandle(SQL_HANDLE_DBC, handle);
        return false;
    }
    m_handle = handle;
    m_connected = true;
    return true;
}

// Statements on this connection should be freed before this call: SQLDisconnect drops them in the
// driver, while their StatementHandle owners would still hold the old handles.
void ConnectionHandle::Disconnect() {
    if (m_handle == SQL_NULL_HDBC)
        return;
    if (m_connected) {
        // An open transaction makes SQLDisconnect refuse; roll it back first.
        if (SQLDisconnect(m_handle) == SQL_ERROR) {
            // Uncommitted work is discarded here, not committed.
            SQLEndTran(SQL_HANDLE_DBC, m_handle, SQL_ROLLBACK);
            SQLDisconnect(m_handle);
        }
    }
    m_connected = false;
    // ODBC refuses to free a connection handle that is still connected, so this comes after the
    // disconnect.
    FreeHandle(SQL_HANDLE_DBC, m_handle);
}

// --- StatementHandle ---

StatementHandle::StatementHandle(StatementHandle&& other) noexcept
    : m_handle(std::exchange(other.m_handle, SQLHSTMT{SQL_NULL_HSTMT})),
      m_prepared(std::exchange(other.m_prepared, std::string())),
      m_boundParameters(std::exchange(other.m_boundParameters, {})),
      m_boundColumns(std::exchange(other.m_boundColumns, {})) {}

StatementHandle& StatementHandle::operator=(StatementHandle&& other) noexcept {
    if (this != &other) {
        Free();
        // The prepared text and binding digests move along with the handle because they describe
        // that one driver statement. The exchange leaves the source definitely empty, which a
        // plain move would not promise.
        m_handle = std::exchange(other.m_handle, SQLHSTMT{SQL_NULL_HSTMT});
        m_prepared = std::exchange(other.m_prepared, std::string());
        m_boundParameters = std::exchange(other.m_boundParameters, {});
        m_boundColumns = std::exchange(other.m_boundColumns, {});
    }
    return *this;
}

StatementHandle::~StatementHandle() {
    Free();
}

bool StatementHandle::Allocate(SQLHDBC connection) {
    // The old statement goes even if the new allocation then fails. No error text is produced, so
    // the caller supplies its own.
    Free();
    if (connection == SQL_NULL_HDBC)
        return false;
    SQLHSTMT handle = SQL_NULL_HSTMT;
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, connection, &handle)))
        return false;
    m_handle = handle;
    return true;
}

void StatementHandle::Free() {
    // Cleared before the null test, so the records are empty after Free even when no statement was
    // allocated.
    m_prepared.clear();
    ForgetBindings();
    if (m_handle == SQL_NULL_HSTMT)
        return;
    // Closes an open cursor, then makes the driver let go of the column and parameter buffers,
    // before the handle itself is dropped.
    SQLFreeStmt(m_handle, SQL_CLOSE);
    SQLFreeStmt(m_handle, SQL_UNBIND);
    SQLFreeStmt(m_handle, SQL_RESET_PARAMS);
    FreeHandle(SQL_HANDLE_STMT, m_handle);
}

EnvironmentHandle& SharedEnvironment() {
    static EnvironmentHandle environment;
    static const bool allocated = [] {
        // Before any connection of the process opens a SQLite database.
        SqliteWithoutMemoryLock();
        std::string ignored;
        // A failure leaves the handle empty; every Connect then reports it.
        return environment.Allocate(ignored);
    }();
    (void)allocated;
    return environment;
}

}  // namespace vesmar
