/*
 * Owns ODBC handles for the benchmark: constructors allocate, destructors free. A Statement hangs
 * on a Connection and that on an Environment, so each must be destroyed before the one it came
 * from. Check turns a failed return code into a BenchError with the text of Diagnostic;
 * ExecIgnoringFailure, CloseCursor and the destructors drop theirs. Columns can be bound before or
 * after a query is run, but before the Fetch that fills their buffers.
 */
#include "bench/OdbcKit.h"

namespace vesmar::bench {

std::string Diagnostic(SQLSMALLINT handleType, SQLHANDLE handle) {
    SQLCHAR state[6] = {};
    SQLCHAR message[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    // Only the first record is read. A message longer than the buffer is cut, ends in a null and
    // returns SQL_SUCCESS_WITH_INFO, so it is still used.
    const SQLRETURN rc =
        SQLGetDiagRec(handleType, handle, 1, state, &native, message, sizeof message, &length);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
        return {};
    return std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(message);
}

// Call it right after the ODBC call, since the next call on the same handle clears its records.
// SQL_NO_DATA counts as a failure here, which is why Execute, ExecDirect and Fetch sort it out
// first.
void Check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle, const std::string& what) {
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO)
        return;
    throw BenchError(what + ": " + Diagnostic(handleType, handle));
}

Environment::Environment() {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_handle)))
        throw BenchError("cannot allocate an ODBC environment");
    // The ODBC version must be set before a connection handle is allocated; the number travels in
    // the pointer argument itself.
    Check(SQLSetEnvAttr(m_handle, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                        0),
          SQL_HANDLE_ENV, m_handle, "SQLSetEnvAttr");
}

Environment::~Environment() {
    SQLFreeHandle(SQL_HANDLE_ENV, m_handle);
}

Connection::Connection(const Environment& environment, const std::string& connect) {
    // A failed allocation leaves its record on the parent handle, so the environment is asked, not
    // the new handle.
    Check(SQLAllocHandle(SQL_HANDLE_DBC, environment.Get(), &m_handle), SQL_HANDLE_ENV,
          environment.Get(), "SQLAllocHandle(DBC)");
    std::string input = connect;
    SQLCHAR completed[1024];
    SQLSMALLINT completedLength = 0;
    const SQLRETURN rc =
        SQLDriverConnect(m_handle, nullptr, reinterpret_cast<SQLCHAR*>(input.data()),
                         static_cast<SQLSMALLINT>(input.size()), completed, sizeof completed,
                         &completedLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        // The text must be read before the handle is freed. The handle is freed here because a
        // constructor that throws gets no destructor call.
        const std::string diagnostic = Diagnostic(SQL_HANDLE_DBC, m_handle);
        SQLFreeHandle(SQL_HANDLE_DBC, m_handle);
        throw BenchError("cannot connect: " + diagnostic);
    }
    m_connected = true;
}

Connection::~Connection() {
    if (m_connected)
        SQLDisconnect(m_handle);
    SQLFreeHandle(SQL_HANDLE_DBC, m_handle);
}

void Connection::Exec(const std::string& sql) {
    Statement statement(*this);
    statement.ExecDirect(sql);
}

// Uses bare calls instead of a Statement, whose constructor and ExecDirect would throw.
void Connection::ExecIgnoringFailure(const std::string& sql) {
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_handle, &statement)))
        return;
    SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
}

// Switching back on also commits a transaction that is still open.
void Connection::SetAutocommit(bool on) {
    const SQLULEN value = on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
    Check(SQLSetConnectAttr(m_handle, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(value), 0),
          SQL_HANDLE_DBC, m_handle, "SQLSetConnectAttr(AUTOCOMMIT)");
}

void Connection::Commit() {
    Check(SQLEndTran(SQL_HANDLE_DBC, m_handle, SQL_COMMIT), SQL_HANDLE_DBC, m_handle, "SQLEndTran");
}

SQLUSMALLINT Connection::TxnCapable() {
    SQLUSMALLINT value = 0;
    Check(SQLGetInfo(m_handle, SQL_TXN_CAPABLE, &value, sizeof value, nullptr), SQL_HANDLE_DBC,
          m_handle, "SQLGetInfo(SQL_TXN_CAPABLE)");
    return value;
}

Statement::Statement(const Connection& connection) {
    Check(SQLAllocHandle(SQL_HANDLE_STMT, connection.Get(), &m_handle), SQL_HANDLE_DBC,
          connection.Get(), "SQLAllocHandle(STMT)");
}

Statement::~Statement() {
    SQLFreeHandle(SQL_HANDLE_STMT, m_handle);
}

void Statement::Prepare(const std::string& sql) {
    m_text = sql;
    Check(SQLPrepare(m_handle, reinterpret_cast<SQLCHAR*>(m_text.data()), SQL_NTS), SQL_HANDLE_STMT,
          m_handle, "SQLPrepare " + sql);
}

SQLRETURN Statement::Execute() {
    const SQLRETURN rc = SQLExecute(m_handle);
    if (rc != SQL_NO_DATA)
        Check(rc, SQL_HANDLE_STMT, m_handle, "SQLExecute " + m_text);
    return rc;
}

SQLRETURN Statement::ExecDirect(const std::string& sql) {
    m_text = sql;
    const SQLRETURN rc =
        SQLExecDirect(m_handle, reinterpret_cast<SQLCHAR*>(m_text.data()), SQL_NTS);
    if (rc != SQL_NO_DATA)
        Check(rc, SQL_HANDLE_STMT, m_handle, "SQLExecDirect " + sql);
    return rc;
}

bool Statement::Fetch() {
    const SQLRETURN rc = SQLFetch(m_handle);
    if (rc == SQL_NO_DATA)
        return false;
    Check(rc, SQL_HANDLE_STMT, m_handle, "SQLFetch " + m_text);
    return true;
}

void Statement::CloseCursor() {
    // SQL_CLOSE is accepted when no cursor is open, unlike SQLCloseCursor.
    SQLFreeStmt(m_handle, SQL_CLOSE);
}

// ODBC keeps both pointers and writes through them at each Fetch, so the buffers must stay alive
// and in place. Columns count from 1.
void Statement::BindColumn(SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER buffer, SQLLEN size,
                           SQLLEN* indicator) {
    Check(SQLBindCol(m_handle, column, cType, buffer, size, indicator), SQL_HANDLE_STMT, m_handle,
          "SQLBindCol");
}

void Statement::BindParameter(SQLUSMALLINT number, SQLSMALLINT cType, SQLSMALLINT sqlType,
                              SQLULEN columnSize, SQLSMALLINT digits, SQLPOINTER buffer,
                              SQLLEN size, SQLLEN* indicator) {
    Check(SQLBindParameter(m_handle, number, SQL_PARAM_INPUT, cType, sqlType, columnSize, digits,
                           buffer, size, indicator),
          SQL_HANDLE_STMT, m_handle, "SQLBindParameter");
}

long CountRows(const Connection& connection, const std::string& sql) {
    Statement statement(connection);
    statement.Prepare(sql);
    // The count is fetched as a 32-bit integer, so it fits up to 2147483647; size 0 is fine below,
    // as ODBC ignores the length for fixed-length C types.
    SQLINTEGER count = 0;
    SQLLEN indicator = 0;
    statement.BindColumn(1, SQL_C_SLONG, &count, 0, &indicator);
    statement.Execute();
    if (!statement.Fetch())
        throw BenchError("no row from " + sql);
    return count;
}

}  // namespace vesmar::bench
