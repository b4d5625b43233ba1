/*
 * Gives tests their temporary folders, databases and small ODBC helpers. FreshDatabase picks a
 * unique name and hands back a connection string; for a server it also has a process-wide registry
 * create the database over an administrator connection and drop it at exit. ExecSql and QueryRows
 * each open a connection of their own from such a string, so nothing but the database carries over
 * between calls. Errors travel up as text from the low-level helpers, and the functions tests call
 * turn them into GoogleTest failures, then return an empty or partial result instead of throwing.
 */
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <utility>

#include "engine/db/ConnectString.h"
#include "engine/db/Odbc.h"
#include "res/AsciiText.h"

namespace vesmar::test {
namespace {

// --- ODBC helpers that report through the calling test ---

bool Connect(ConnectionHandle& connection, const std::string& connect) {
    std::string error;
    if (connection.Connect(SharedEnvironment(), connect, error))
        return true;
    ADD_FAILURE() << "cannot connect to " << AttributeOf(connect, "DRIVER") << ": " << error;
    return false;
}

// Returns the error as text instead of failing the test itself, because the registry's destructor
// also calls it, when no test is running. The text is written only on failure.
bool Execute(const ConnectionHandle& connection, const std::string& sql, std::string& error) {
    StatementHandle statement;
    if (!statement.Allocate(connection.Get())) {
        error = DiagnosticText(SQL_HANDLE_DBC, connection.Get());
        return false;
    }
    SQLRETURN rc = SQLExecDirect(
        statement.Get(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
    // An UPDATE or DELETE that touches no row answers SQL_NO_DATA.
    if (Succeeded(rc) || rc == SQL_NO_DATA)
        return true;
    error = statement.Diagnostic();
    return false;
}

// Reads one column of the current row in pieces; "NULL" for NULL.
bool ReadColumn(SQLHSTMT statement, SQLUSMALLINT column, std::string& text, std::string& error) {
    text.clear();
    // SQLGetData ends each piece with a terminator, so one piece holds at most 4095 bytes of text.
    char buffer[4096];
    for (;;) {
        SQLLEN indicator = 0;
        SQLRETURN rc = SQLGetData(statement, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
        // A repeated call on the same column continues where the last one stopped; this answer
        // means that all of the value was already delivered.
        if (rc == SQL_NO_DATA)
            return true;
        if (!Succeeded(rc)) {
            error = DiagnosticText(SQL_HANDLE_STMT, statement);
            return false;
        }
        // A stored text "NULL" gives the same result, so callers cannot tell the two apart.
        if (indicator == SQL_NULL_DATA) {
            text = "NULL";
            return true;
        }
        // The indicator is the length still left before this call, without the terminator. A value
        // of 5000 bytes reports 5000 and yields 4095, then reports 905 and ends the loop; exactly
        // 4096 bytes is also cut, since the terminator needs a place. SQL_NO_TOTAL is negative and
        // needs its own test, or it would be cast to a huge length below.
        bool truncated =
            indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof buffer);
        if (!truncated) {
            text.append(buffer, static_cast<std::size_t>(indicator));
            return true;
        }
        // A driver may stop short of the buffer's end rather than split a
        // multibyte character: take what it wrote, up to the terminator.
        text.append(buffer, strnlen(buffer, sizeof buffer - 1));
    }
}

// --- Server databases made for tests ---

const char* ServerVariable(Dbms dbms) {
    return dbms == Dbms::Postgres ? "VESMAR_TEST_PG" : "VESMAR_TEST_MARIADB";
}

// The databases this process made, dropped when it ends. The environment is
// touched first, so that it is destroyed after this registry.
class ServerDatabases {
public:
    static ServerDatabases& Instance() {
        static ServerDatabases instance;
        return instance;
    }

    // Makes an empty database; false with a text on failure.
    bool Create(Dbms dbms, const std::string& admin, const std::string& name, std::string& error) {
        // The administrator string matters only while that server has no open connection; later
        // calls reuse the open one.
        ConnectionHandle* connection = AdminConnection(dbms, admin, error);
        if (connection == nullptr)
            return false;
        // The name goes in unquoted, so it must be a plain lower-case identifier, as UniqueName
        // builds from the prefixes used here.
        const std::string sql = dbms == Dbms::Postgres
                                    ? "CREATE DATABASE " + name
                                    : "CREATE DATABASE " + name + " CHARACTER SET utf8mb4";
        if (!Execute(*connection, sql, error))
            return false;
        // Recorded only after the server has made it, so the destructor drops nothing this process
        // did not create.
        m_made.push_back({dbms, name});
        return true;
    }

    ServerDatabases(const ServerDatabases&) = delete;
    ServerDatabases& operator=(const ServerDatabases&) = delete;

private:
    struct Made {
        Dbms Server;
        std::string Name;
    };

    ServerDatabases() { SharedEnvironment(); }

    ~ServerDatabases() {
        // The administrator connections are members, so they are still open while this body runs
        // and close only after it.
        for (const Made& made : m_made) {
            ConnectionHandle& connection =
                made.Server == Dbms::Postgres ? m_postgresAdmin : m_mariaDbAdmin;
            if (!connection.IsConnected())
                continue;
            // Tests may leave connections open; PostgreSQL ends them.
            const std::string sql = made.Server == Dbms::Postgres
                                        ? "DROP DATABASE IF EXISTS " + made.Name + " WITH (FORCE)"
                                        : "DROP DATABASE IF EXISTS " + made.Name;
            std::string error;
            if (!Execute(connection, sql, error)) {
                // No test is left to fail at process exit, so the error goes to standard error and
                // the loop moves on to the next database.
                std::fprintf(stderr, "test support: cannot drop %s: %s\n", made.Name.c_str(),
                             error.c_str());
            }
        }
    }

    ConnectionHandle* AdminConnection(Dbms dbms, const std::string& admin, std::string& error) {
        ConnectionHandle& connection = dbms == Dbms::Postgres ? m_postgresAdmin : m_mariaDbAdmin;
        // Connects on first use. The pointer returned refers to a member, so the registry keeps
        // ownership.
        if (!connection.IsConnected() && !connection.Connect(SharedEnvironment(), admin, error)) {
            return nullptr;
        }
        return &connection;
    }

    ConnectionHandle m_postgresAdmin;
    ConnectionHandle m_mariaDbAdmin;
    std::vector<Made> m_made;
};

// A database name no other test process picks: pid, a counter and chance.
std::string UniqueName(const char* prefix) {
    // The counter separates names within one process; the salt, drawn once, separates processes
    // that get the same pid at different times or on different machines. Prefix "vesmar_t", pid
    // 4242, first call and salt 0x1a2b give "vesmar_t4242_1_00001a2b".
    static unsigned counter = 0;
    static const unsigned salt = std::random_device{}();
    char name[64];
    std::snprintf(name, sizeof name, "%s%ld_%u_%08x", prefix, static_cast<long>(getpid()),
                  ++counter, salt);
    return name;
}

}  // namespace

// --- TempDir ---

TempDir::TempDir() {
    // No "-" in the name: the program finds its switches anywhere in its
    // command line, so a path with "-v" or "-p" in it (a random suffix
    // starting with "v") would switch them on for the tests that run it.
    std::string pattern = (std::filesystem::temp_directory_path() / "vesmar_test_XXXXXX").string();
    // mkdtemp replaces the six X's in place, so it needs the string's own writable buffer, and the
    // pattern then holds the real path.
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot create a temporary folder from " << pattern;
        return;
    }
    m_path = pattern;
}

TempDir::~TempDir() {
    // An empty path means the folder was never created.
    if (m_path.empty())
        return;
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

// --- Data sources ---

const char* DbmsName(Dbms dbms) {
    switch (dbms) {
        case Dbms::Sqlite:
            return "SQLite";
        case Dbms::Postgres:
            return "PostgreSQL";
        case Dbms::MariaDb:
            return "MariaDB";
    }
    return "?";
}

std::vector<Dbms> AllDbms() {
    return {Dbms::Sqlite, Dbms::Postgres, Dbms::MariaDb};
}

std::string ServerConnectString(Dbms dbms) {
    if (dbms == Dbms::Sqlite)
        return {};
    const char* variable = ServerVariable(dbms);
    const char* value = std::getenv(variable);
    // A variable that is set but empty counts as not set.
    if (value == nullptr || *value == '\0') {
        ADD_FAILURE() << variable << " is not set: start the test servers with "
                      << "scripts/test-servers.sh start and source the env file it writes";
        return {};
    }
    return value;
}

std::string FreshDatabase(Dbms dbms, const TempDir& dir) {
    // Only the path is chosen here; no connection is opened.
    if (dbms == Dbms::Sqlite) {
        return "DRIVER=SQLite3;Database=" + dir.File(UniqueName("vesmar_") + ".db");
    }
    const std::string admin = ServerConnectString(dbms);
    // ServerConnectString has already failed the test, so no second message is added.
    if (admin.empty())
        return {};
    const std::string name = UniqueName("vesmar_t");
    std::string error;
    if (!ServerDatabases::Instance().Create(dbms, admin, name, error)) {
        ADD_FAILURE() << "cannot create database " << name << " on " << DbmsName(dbms) << ": "
                      << error;
        return {};
    }
    // Server and login stay those of the administrator string; only the database changes.
    const std::string connect = WithAttribute(admin, "DATABASE", name);
    // A schema belongs to one database, so this needs a connection to the new one, not the
    // administrator's. If a step fails, the database is already registered and is still dropped at
    // exit.
    if (dbms == Dbms::Postgres) {
        // The search path starts with "$user": unqualified tables go here.
        ConnectionHandle connection;
        if (!Connect(connection, connect))
            return {};
        if (!Execute(connection, "CREATE SCHEMA AUTHORIZATION CURRENT_USER", error)) {
            ADD_FAILURE() << "cannot create the user's schema in " << name << ": " << error;
            return {};
        }
    }
    return connect;
}

std::string WithAttribute(const std::string& connect, const std::string& key,
                          const std::string& value) {
    std::string out = connect;
    // The positions refer to the original string, of which the output starts as an exact copy.
    const std::vector<ConnectStringItem> items = ReadConnectItems(connect);
    bool found = false;
    // From the last item back, so that the places of the earlier ones hold.
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
        if (item->Key.empty() || !EqualsIgnoringCase(item->Key, key))
            continue;
        out.replace(item->ValueBegin, item->End - item->ValueBegin, value);
        found = true;
    }
    if (found)
        return out;
    // The separator is added only where one is missing: "DSN=x" with PORT and 1 becomes
    // "DSN=x;PORT=1", while an empty string becomes just "PORT=1".
    if (!out.empty() && out.back() != ';')
        out += ';';
    return out + key + '=' + value;
}

std::string AttributeOf(const std::string& connect, const std::string& key) {
    std::string value;
    ConnectItem(connect, key, value);
    return value;
}

// --- SQL helpers ---

void ExecSql(const std::string& connect, const std::vector<std::string>& statements) {
    ConnectionHandle connection;
    if (!Connect(connection, connect))
        return;
    // The statements share one connection, so session state carries from one to the next. A failed
    // statement is reported and the following ones still run.
    for (const std::string& sql : statements) {
        std::string error;
        if (!Execute(connection, sql, error))
            ADD_FAILURE() << sql << "\n  failed: " << error;
    }
}

std::string InsertSeries(Dbms dbms, const std::string& table, long first, long last,
                         const std::string& select) {
    const std::string from = std::to_string(first);
    const std::string to = std::to_string(last);
    // MariaDB stops a recursion after 1000 rounds; its sequence tables do not.
    if (dbms == Dbms::MariaDb)
        return "insert into " + table + " with n(i) as (select seq from seq_" + from + "_to_" + to +
               ") " + select;
    // For 1 to 3 the recursion starts with 1 and adds i + 1 while i is below 3, giving 1, 2, 3.
    // The first number is produced without a test, so a last below first still yields one row.
    return "insert into " + table + " with recursive n(i) as (select " + from +
           " union all select i + 1 from n where i < " + to + ") " + select;
}

std::string Concat(Dbms dbms, const std::string& a, const std::string& b) {
    // In MariaDB's default SQL mode || is a logical OR. Both arguments are SQL expressions pasted
    // in as they are, so literals need their own quotes.
    return dbms == Dbms::MariaDb ? "concat(" + a + ", " + b + ")" : a + " || " + b;
}

std::vector<std::vector<std::string>> QueryRows(const std::string& connect,
                                                const std::string& query) {
    // On a failure midway the rows read so far are returned, the last possibly incomplete, and the
    // test is marked failed.
    std::vector<std::vector<std::string>> rows;
    ConnectionHandle connection;
    if (!Connect(connection, connect))
        return rows;
    StatementHandle statement;
    if (!statement.Allocate(connection.Get())) {
        ADD_FAILURE() << "cannot allocate a statement for " << query;
        return rows;
    }
    SQLRETURN rc = SQLExecDirect(
        statement.Get(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(query.c_str())), SQL_NTS);
    if (!Succeeded(rc)) {
        ADD_FAILURE() << query << "\n  failed: " << statement.Diagnostic();
        return rows;
    }
    SQLSMALLINT columns = 0;
    SQLNumResultCols(statement.Get(), &columns);
    for (;;) {
        rc = SQLFetch(statement.Get());
        // The normal end of the result is not a success code, so it must be tested before the
        // error check.
        if (rc == SQL_NO_DATA)
            break;
        if (!Succeeded(rc)) {
            ADD_FAILURE() << query << "\n  fetch failed: " << statement.Diagnostic();
            break;
        }
        std::vector<std::string>& row = rows.emplace_back();
        // ODBC numbers columns from 1, and reading them in ascending order suits drivers whose
        // SQLGetData cannot go back.
        for (SQLSMALLINT column = 1; column <= columns; ++column) {
            std::string error;
            if (!ReadColumn(statement.Get(), column, row.emplace_back(), error)) {
                ADD_FAILURE() << query << "\n  reading column " << column << " failed: " << error;
                return rows;
            }
        }
    }
    return rows;
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {};
    std::ostringstream bytes;
    // An empty file inserts nothing and sets the stream's fail bit, yet the text is still "", the
    // same as for a file that cannot be opened.
    bytes << file.rdbuf();
    return bytes.str();
}

}  // namespace vesmar::test
