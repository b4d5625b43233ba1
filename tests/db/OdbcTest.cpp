// The ODBC handle owners against the three real data sources: connecting,
// failing to connect with the driver's own text and without hanging, the
// diagnostic text, ownership moves, and a DSN from a private odbc.ini.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/db/Odbc.h"
#include "tests/support/TestSupport.h"

// POSIX leaves the declaration of this variable to the program. The DSN test copies the
// environment from it for its child.
extern char** environ;

namespace vesmar {
namespace {

using test::Dbms;

// Puts the name of the data source at the end of each test's name in place of a number. GoogleTest
// accepts only letters, digits and underscores there, and the names must differ within a suite.
std::string ParamName(const testing::TestParamInfo<Dbms>& info) {
    return test::DbmsName(info.param);
}

// Runs one statement on an open connection; "" on success, else the diagnostic.
std::string RunSql(const ConnectionHandle& connection, std::string sql) {
    StatementHandle statement;
    if (!statement.Allocate(connection.Get()))
        return "cannot allocate a statement";
    // SQLExecDirect takes a pointer to non-const characters, which is why the text is a parameter
    // by value: data() then points into a copy of our own.
    SQLRETURN rc = SQLExecDirect(statement.Get(), reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS);
    // An ODBC 3 driver returns SQL_NO_DATA for an update or delete that touches no row, which is
    // no failure.
    if (Succeeded(rc) || rc == SQL_NO_DATA)
        return {};
    // Read while the statement still exists, since the records belong to its handle. An empty text
    // is replaced below because "" tells the caller that the statement succeeded.
    std::string diagnostic = statement.Diagnostic();
    return diagnostic.empty() ? "failed without a diagnostic" : diagnostic;
}

// A loopback TCP port that accepts connections and never says a word: the
// kernel completes the handshake, nobody reads or writes.
class SilentServer {
public:
    SilentServer() {
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port. getsockname below writes the chosen one back
        // into the address.
        address.sin_port = 0;
        socklen_t length = sizeof address;
        // The calls run in this order and stop at the first that fails. The port then stays 0,
        // which LoginTimesOut checks for, and the destructor still closes a socket that was
        // opened.
        if (m_socket < 0 || bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(m_socket, 8) != 0 ||
            getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "cannot open a listening socket";
            return;
        }
        m_port = ntohs(address.sin_port);
    }
    ~SilentServer() {
        if (m_socket >= 0)
            close(m_socket);
    }
    // A copy would own the same descriptor, and it would be closed twice.
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    int Port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
};

// A loopback port with nothing listening on it (just released by us).
int ClosedPort() {
    int port = 0;
    {
        // The inner block ends the server's life before the port is returned, so the listening
        // socket is closed by the time the caller uses the number. The port is 0 if no socket
        // could be opened.
        SilentServer server;
        port = server.Port();
    }
    return port;
}

// Gives every test a new database of its own on the data source under test, so table names can
// repeat between tests. A fatal failure in SetUp keeps the test body from running.
class OdbcTest : public testing::TestWithParam<Dbms> {
protected:
    void SetUp() override {
        m_connect = test::FreshDatabase(GetParam(), m_dir);
        ASSERT_FALSE(m_connect.empty());
    }

    test::TempDir m_dir;
    std::string m_connect;
};

TEST_P(OdbcTest, ConnectsAndRunsStatements) {
    ConnectionHandle connection;
    std::string error;
    ASSERT_TRUE(connection.Connect(SharedEnvironment(), m_connect, error)) << error;
    EXPECT_TRUE(connection.IsConnected());
    EXPECT_NE(connection.Get(), nullptr);
    // RunSql gives "" for success, so a failure here shows the driver's text in the test output.
    EXPECT_EQ(RunSql(connection, "create table t (id integer, name varchar(20))"), "");
    EXPECT_EQ(RunSql(connection, "insert into t values (1, 'Ёлка')"), "");

    // Autocommit is on: another connection sees the row at once.
    EXPECT_EQ(test::QueryRows(m_connect, "select id, name from t"),
              (std::vector<std::vector<std::string>>{{"1", "Ёлка"}}));

    connection.Disconnect();
    EXPECT_FALSE(connection.IsConnected());
    EXPECT_EQ(connection.Get(), nullptr);
    connection.Disconnect();  // a second time is harmless
}

TEST_P(OdbcTest, ConnectAgainReleasesTheFirstConnection) {
    ConnectionHandle connection;
    std::string error;
    ASSERT_TRUE(connection.Connect(SharedEnvironment(), m_connect, error)) << error;
    ASSERT_EQ(RunSql(connection, "create table first_db (id integer)"), "");

    // A second database of the same data source. The handle is still connected to the first one
    // when Connect is called again.
    const std::string other = test::FreshDatabase(GetParam(), m_dir);
    ASSERT_TRUE(connection.Connect(SharedEnvironment(), other, error)) << error;
    EXPECT_TRUE(connection.IsConnected());
    // Now on the other database, where the table does not exist.
    EXPECT_NE(RunSql(connection, "select id from first_db"), "");
    // The failed select alone could also come from a dead connection. This statement shows that
    // the new one works.
    EXPECT_EQ(RunSql(connection, "create table second_db (id integer)"), "");
}

TEST_P(OdbcTest, DisconnectRollsBackAnOpenTransaction) {
    // Created over another connection, outside the transaction below, so the table is still there
    // to be counted after the rollback.
    test::ExecSql(m_connect, {"create table t (id integer)"});
    ConnectionHandle connection;
    std::string error;
    ASSERT_TRUE(connection.Connect(SharedEnvironment(), m_connect, error)) << error;
    // ODBC passes an integer attribute as the pointer value itself, not as the address of a
    // variable.
    ASSERT_TRUE(Succeeded(SQLSetConnectAttr(connection.Get(), SQL_ATTR_AUTOCOMMIT,
                                            reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)));
    ASSERT_EQ(RunSql(connection, "insert into t values (7)"), "");

    // The driver manager refuses SQLDisconnect while a transaction is open, so the transaction has
    // to be ended before the connection can go.
    connection.Disconnect();
    EXPECT_FALSE(connection.IsConnected());
    EXPECT_EQ(connection.Get(), nullptr);
    // Counted over a new connection: 0 means the insert was rolled back, 1 would mean that
    // disconnecting had committed it.
    EXPECT_EQ(test::QueryRows(m_connect, "select count(*) from t"),
              (std::vector<std::vector<std::string>>{{"0"}}));
}

TEST_P(OdbcTest, MovedOwnersHandOverTheirHandles) {
    ConnectionHandle first;
    std::string error;
    ASSERT_TRUE(first.Connect(SharedEnvironment(), m_connect, error)) << error;
    // The raw handle is kept to show that a move passes on the same connection instead of opening
    // another.
    const SQLHDBC handle = first.Get();

    ConnectionHandle second(std::move(first));
    // Reading the moved-from owner is intended: it must be empty, or two owners would release one
    // handle.
    EXPECT_EQ(first.Get(), nullptr);
    EXPECT_FALSE(first.IsConnected());
    EXPECT_EQ(second.Get(), handle);
    EXPECT_TRUE(second.IsConnected());

    ConnectionHandle third;
    // The target of the assignment gets a live connection first, so that the move has something to
    // release.
    ASSERT_TRUE(third.Connect(SharedEnvironment(), m_connect, error)) << error;
    third = std::move(second);  // releases third's own connection
    EXPECT_EQ(third.Get(), handle);
    EXPECT_EQ(second.Get(), nullptr);
    EXPECT_EQ(RunSql(third, "create table moved (id integer)"), "");

    StatementHandle statement;
    ASSERT_TRUE(statement.Allocate(third.Get()));
    const SQLHSTMT stmt = statement.Get();
    // The same rules for a statement: the new owner has the identical handle and can run SQL with
    // it, the old one reports nothing allocated.
    StatementHandle other(std::move(statement));
    EXPECT_FALSE(statement.IsAllocated());
    EXPECT_EQ(other.Get(), stmt);
    SQLCHAR sql[] = "select id from moved";
    EXPECT_TRUE(Succeeded(SQLExecDirect(other.Get(), sql, SQL_NTS))) << other.Diagnostic();
    other.Free();
    EXPECT_FALSE(other.IsAllocated());
    other.Free();  // a second time is harmless
}

TEST_P(OdbcTest, StatementReallocatesAfterAnOpenCursor) {
    // Two rows, of which only one is fetched below, so the result set is still unfinished when the
    // statement is allocated again.
    test::ExecSql(m_connect, {"create table t (id integer)", "insert into t values (1)",
                              "insert into t values (2)"});
    ConnectionHandle connection;
    std::string error;
    ASSERT_TRUE(connection.Connect(SharedEnvironment(), m_connect, error)) << error;
    StatementHandle statement;
    ASSERT_TRUE(statement.Allocate(connection.Get()));
    SQLCHAR select[] = "select id from t";
    ASSERT_TRUE(Succeeded(SQLExecDirect(statement.Get(), select, SQL_NTS)));
    ASSERT_TRUE(Succeeded(SQLFetch(statement.Get())));
    // Allocating again frees the statement with its open cursor first.
    ASSERT_TRUE(statement.Allocate(connection.Get()));
    // Changes the table that the abandoned cursor was reading, over the same connection. It shows
    // that nothing of the cursor is left in its way.
    SQLCHAR update[] = "update t set id = 3 where id = 2";
    EXPECT_TRUE(Succeeded(SQLExecDirect(statement.Get(), update, SQL_NTS)))
        << statement.Diagnostic();
}

TEST_P(OdbcTest, DiagnosticIsTheFirstRecordsMessage) {
    ConnectionHandle connection;
    std::string error;
    ASSERT_TRUE(connection.Connect(SharedEnvironment(), m_connect, error)) << error;

    StatementHandle statement;
    ASSERT_TRUE(statement.Allocate(connection.Get()));
    // A statement that succeeds comes first, to show that an empty text stands for no record. The
    // failing one below runs on a newly allocated statement.
    SQLCHAR good[] = "select 1";
    ASSERT_TRUE(Succeeded(SQLExecDirect(statement.Get(), good, SQL_NTS)));
    EXPECT_EQ(statement.Diagnostic(), "") << "a successful call leaves no record";

    ASSERT_TRUE(statement.Allocate(connection.Get()));
    SQLCHAR bad[] = "select id from vesmar_missing_table";
    ASSERT_FALSE(Succeeded(SQLExecDirect(statement.Get(), bad, SQL_NTS)));
    // Each driver words its message differently, but all three name the missing table, so only
    // that name is looked for.
    EXPECT_NE(statement.Diagnostic().find("vesmar_missing_table"), std::string::npos)
        << statement.Diagnostic();

    // Without a handle there is no record to read, and the text is empty.
    EXPECT_EQ(DiagnosticText(SQL_HANDLE_STMT, nullptr), "");
}

// The message is cut at 511 characters: the text must equal the start of the
// full message that a large buffer receives from an identical failure.
TEST_P(OdbcTest, LongDiagnosticIsCutAt511Characters) {
    // At 900 characters the name alone is longer than the limit, so the message is sure to be cut
    // wherever the name stands in it.
    const std::string name(900, 'x');
    std::string sql;
    switch (GetParam()) {
        case Dbms::Sqlite:
            sql = "select * from " + name;
            break;
        case Dbms::Postgres:
            // PostgreSQL shortens identifiers to 63 bytes, so a missing table of this name would
            // give a short message. A raised exception carries the text in full.
            sql = "do $$ begin raise exception '" + name + "'; end $$";
            break;
        case Dbms::MariaDb:
            sql = "select * from " + name;
            break;
    }
    ConnectionHandle connection;
    std::string error;
    ASSERT_TRUE(connection.Connect(SharedEnvironment(), m_connect, error)) << error;

    StatementHandle cut;
    ASSERT_TRUE(cut.Allocate(connection.Get()));
    ASSERT_FALSE(
        Succeeded(SQLExecDirect(cut.Get(), reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS)));
    const std::string text = cut.Diagnostic();

    // A second statement fails in the same way on the same connection, so its message can be read
    // directly through ODBC and compared with the cut one.
    StatementHandle whole;
    ASSERT_TRUE(whole.Allocate(connection.Get()));
    ASSERT_FALSE(
        Succeeded(SQLExecDirect(whole.Get(), reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS)));
    // The size is passed as an SQLSMALLINT, which ends at 32767, so the buffer cannot grow beyond
    // that.
    std::vector<SQLCHAR> buffer(8192);
    // Five characters of SQLSTATE and the terminating zero.
    SQLCHAR state[6];
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    ASSERT_TRUE(
        Succeeded(SQLGetDiagRec(SQL_HANDLE_STMT, whole.Get(), 1, state, &native, buffer.data(),
                                static_cast<SQLSMALLINT>(buffer.size()), &length)));
    const std::string full(reinterpret_cast<const char*>(buffer.data()));

    // Makes sure that the long name did reach the message. A short message would pass the
    // comparison below without any cut.
    ASSERT_NE(full.find("xxxxxxxxxx"), std::string::npos) << full;
    EXPECT_EQ(text, full.substr(0, 511));
    EXPECT_LE(text.size(), 511u);
}

// The shared QueryRows reads long values in pieces; a piece boundary that
// falls inside a two-byte character must not lose or repeat bytes.
TEST_P(OdbcTest, QueryRowsReadsLongMultibyteTextWhole) {
    // The single "a" puts every two-byte character at an odd offset, so any piece that ends after
    // an even number of bytes splits one. The whole text has 1 + 2 * 5000 = 10001 bytes.
    std::string text = "a";
    for (int i = 0; i < 5000; ++i) text += "ц";
    const char* type = GetParam() == Dbms::MariaDb ? "mediumtext" : "text";
    test::ExecSql(m_connect, {std::string("create table t (id integer, v ") + type + ")",
                              "insert into t values (1, '" + text + "')",
                              "insert into t values (2, NULL)", "insert into t values (3, '')"});
    const auto rows = test::QueryRows(m_connect, "select v from t order by id");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0].size(), text.size());
    // Compared inside EXPECT_TRUE so that a failure does not print both long texts. The sizes
    // above already tell whether bytes were lost or repeated.
    EXPECT_TRUE(rows[0][0] == text);
    // QueryRows gives a NULL as the word NULL and an empty text as "", so the two stay distinct.
    EXPECT_EQ(rows[1][0], "NULL");
    EXPECT_EQ(rows[2][0], "");
}

INSTANTIATE_TEST_SUITE_P(AllDbms, OdbcTest, testing::ValuesIn(test::AllDbms()), ParamName);

// --- Failing connections ---

struct FailureCase {
    std::string What;
    std::string Connect;
    std::string Expected;  // part of the driver's text
};

// Every case changes one thing in a connection string, so its failure has one cause. The first two
// never reach a data source: the driver manager itself reports a driver library it cannot load or
// a DSN it cannot find.
std::vector<FailureCase> FailureCases(Dbms dbms, const test::TempDir& dir) {
    std::vector<FailureCase> cases = {
        {"unknown driver", "DRIVER={Vesmar No Such Driver};Database=x", "Can't open lib"},
        {"unknown DSN", "DSN=VesmarNoSuchDsn", "Data source name not found"},
    };
    if (dbms == Dbms::Sqlite) {
        // SQLite creates a missing database file but not the folders above it, so opening this
        // path fails.
        cases.push_back({"missing folder",
                         "DRIVER=SQLite3;Database=" + dir.File("no/such/folder/x.db"),
                         "connect failed"});
        return cases;
    }
    const std::string server = test::ServerConnectString(dbms);
    // Without a server the list is empty, dropping even the general cases, and the test's
    // ASSERT_FALSE on it reports that.
    if (server.empty())
        return {};
    // The two servers word their errors differently, so each case below picks the expected text by
    // this flag.
    const bool pg = dbms == Dbms::Postgres;
    // The port was free a moment ago, so a connection to it should be refused at once instead of
    // waiting for a timeout.
    const std::string port = std::to_string(ClosedPort());
    cases.push_back({"closed port", test::WithAttribute(server, "PORT", port),
                     pg ? "Connection refused" : "Can't connect to server"});
    cases.push_back({"wrong password", test::WithAttribute(server, "PWD", "wrong-password"),
                     pg ? "password authentication failed" : "Access denied"});
    cases.push_back({"unknown database",
                     test::WithAttribute(server, "DATABASE", "vesmar_no_such_db"),
                     pg ? "does not exist" : "Unknown database"});
    return cases;
}

class OdbcFailureTest : public testing::TestWithParam<Dbms> {};

TEST_P(OdbcFailureTest, FailsWithTheDriversTextAndLeavesNothing) {
    test::TempDir dir;
    const std::vector<FailureCase> cases = FailureCases(GetParam(), dir);
    ASSERT_FALSE(cases.empty());
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.What + ": " + c.Connect);
        // A new handle for each case, so the checks for an unconnected, null handle say something
        // about this attempt alone.
        ConnectionHandle connection;
        std::string error;
        // The steady clock is not moved by changes of the system time. The cast below drops
        // fractions, so 9.9 seconds count as 9.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(connection.Connect(SharedEnvironment(), c.Connect, error));
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count();
        // Only a part of the message is compared, as drivers put their own prefixes and server
        // details around it.
        EXPECT_NE(error.find(c.Expected), std::string::npos) << error;
        EXPECT_FALSE(connection.IsConnected());
        EXPECT_EQ(connection.Get(), nullptr);
        EXPECT_LT(seconds, 10) << "a refused connection must fail at once";
    }
}

INSTANTIATE_TEST_SUITE_P(AllDbms, OdbcFailureTest, testing::ValuesIn(test::AllDbms()), ParamName);

// A server that accepts the TCP connection and then never answers: the login
// timeout ends the attempt instead of letting it hang. The test gives a short
// timeout of its own rather than waiting out the runs' 15 s.
constexpr SQLULEN kShortLoginTimeoutSeconds = 2;

class OdbcSilentServerTest : public testing::TestWithParam<Dbms> {};

TEST_P(OdbcSilentServerTest, LoginTimesOut) {
    const std::string server = test::ServerConnectString(GetParam());
    ASSERT_FALSE(server.empty());
    // Has to live until Connect returns. If it were closed earlier, the attempt would fail as a
    // refused connection and the timeout would not be tested.
    SilentServer silent;
    // Port 0 means that SilentServer could not open its socket.
    ASSERT_NE(silent.Port(), 0);
    const std::string connect = test::WithAttribute(server, "PORT", std::to_string(silent.Port()));

    ConnectionHandle connection;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    // The last argument replaces the default login timeout for this one attempt.
    EXPECT_FALSE(
        connection.Connect(SharedEnvironment(), connect, error, kShortLoginTimeoutSeconds));
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
            .count();
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(connection.IsConnected());
    EXPECT_EQ(connection.Get(), nullptr);
    // Far above the 2 seconds asked for: the check tells an attempt that ends from one that hangs
    // and does not measure the timeout exactly.
    EXPECT_LT(seconds, 30) << error;
}

// SQLite is left out because it opens a file and has no server that could stay silent.
INSTANTIATE_TEST_SUITE_P(Servers, OdbcSilentServerTest,
                         testing::Values(Dbms::Postgres, Dbms::MariaDb), ParamName);

// --- Environment ---

TEST(OdbcEnvironmentTest, SharedEnvironmentIsOneOdbc3Environment) {
    EnvironmentHandle& environment = SharedEnvironment();
    // Compares addresses: both calls must return the same object, not two equal ones.
    EXPECT_EQ(&environment, &SharedEnvironment());
    ASSERT_NE(environment.Get(), nullptr);
    // Read back from the driver manager itself, so this tests what was really set on the handle.
    SQLINTEGER version = 0;
    ASSERT_TRUE(Succeeded(SQLGetEnvAttr(environment.Get(), SQL_ATTR_ODBC_VERSION, &version,
                                        sizeof version, nullptr)));
    EXPECT_EQ(version, SQL_OV_ODBC3);
}

TEST(OdbcEnvironmentTest, OwnEnvironmentConnectsAndMoves) {
    EnvironmentHandle environment;
    std::string error;
    ASSERT_TRUE(environment.Allocate(error)) << error;
    // The handle moves before anything connects, so the connection below depends on the new owner
    // alone.
    EnvironmentHandle moved(std::move(environment));
    EXPECT_EQ(environment.Get(), nullptr);
    ASSERT_NE(moved.Get(), nullptr);

    test::TempDir dir;
    const std::string connect = test::FreshDatabase(Dbms::Sqlite, dir);
    {
        // The inner block releases the connection while its environment still exists. ODBC does
        // not free an environment that has connections left.
        ConnectionHandle connection;
        ASSERT_TRUE(connection.Connect(moved, connect, error)) << error;
        EXPECT_EQ(RunSql(connection, "create table t (id integer)"), "");
    }
    ConnectionHandle orphan;
    // The moved-from environment holds no handle. Connect must report that with a text and leave
    // its own handle null.
    EXPECT_FALSE(orphan.Connect(environment, connect, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(orphan.Get(), nullptr);
}

// --- A DSN from a private odbc.ini ---
//
// The driver manager may keep what it read of the ini files once an
// environment exists, so the DSN is tried in a fresh run of this test program
// that gets ODBCINI in its environment from the start. The child runs this
// same test; the variables below tell it that it is the child.

constexpr const char* kChildConnect = "VESMAR_TEST_DSN_CONNECT";
// Carries the word that the child must find in the marker table.
constexpr const char* kChildMarker = "VESMAR_TEST_DSN_MARKER";

class OdbcDsnTest : public testing::TestWithParam<Dbms> {};

// The DSN section for the data source of `connect`, in the keys its driver reads.
std::string DsnSection(Dbms dbms, const std::string& name, const std::string& connect) {
    // User and password are left out on purpose: the caller adds them to the connection string
    // instead.
    std::string section = "[" + name + "]\n";
    // The keys differ by driver: PostgreSQL's reads the host from Servername, MariaDB's from
    // Server. The values come from the connection string of the test database, so the DSN leads to
    // that same database.
    switch (dbms) {
        case Dbms::Sqlite:
            section += "Driver=SQLite3\nDatabase=" + test::AttributeOf(connect, "Database") + "\n";
            break;
        case Dbms::Postgres:
            section += "Driver=" + test::AttributeOf(connect, "DRIVER") +
                       "\nServername=" + test::AttributeOf(connect, "SERVER") +
                       "\nPort=" + test::AttributeOf(connect, "PORT") +
                       "\nDatabase=" + test::AttributeOf(connect, "DATABASE") + "\n";
            break;
        case Dbms::MariaDb:
            section += "Driver=" + test::AttributeOf(connect, "DRIVER") +
                       "\nServer=" + test::AttributeOf(connect, "SERVER") +
                       "\nPort=" + test::AttributeOf(connect, "PORT") +
                       "\nDatabase=" + test::AttributeOf(connect, "DATABASE") + "\n";
            break;
    }
    return section;
}

TEST_P(OdbcDsnTest, ConnectsThroughDsnOfPrivateOdbcIni) {
    // Parent and child run the same code, and only this variable tells them apart. It holds the
    // connection string for the child.
    if (const char* childConnect = std::getenv(kChildConnect)) {
        // The child: connect by DSN and find the parent's marker row.
        ConnectionHandle connection;
        std::string error;
        ASSERT_TRUE(connection.Connect(SharedEnvironment(), childConnect, error)) << error;
        // The parent sets both variables together, so the marker is there whenever the child
        // branch runs.
        EXPECT_EQ(test::QueryRows(childConnect, "select word from marker"),
                  (std::vector<std::vector<std::string>>{{std::getenv(kChildMarker)}}));
        // Proof for the parent that the child really got here.
        test::ExecSql(childConnect, {"insert into marker values ('child')"});
        // The child must stop here. Going on, it would start a child of its own.
        return;
    }

    test::TempDir dir;
    const std::string connect = test::FreshDatabase(GetParam(), dir);
    ASSERT_FALSE(connect.empty());
    // The word contains the name of the data source, so a DSN that led to another one's database
    // would show up as a wrong marker.
    const std::string marker = std::string("dsn-") + test::DbmsName(GetParam());
    test::ExecSql(connect, {"create table marker (word varchar(40))",
                            "insert into marker values ('" + marker + "')"});

    const std::string dsn = std::string("VesmarTest") + test::DbmsName(GetParam());
    {
        // The block closes the file, which writes out its buffer, before the child is started and
        // reads it.
        std::ofstream ini(dir.File("odbc.ini"));
        ini << DsnSection(GetParam(), dsn, connect);
    }
    // Credentials travel in the connection string, not in the file.
    std::string childConnect = "DSN=" + dsn;
    // The SQLite database is a file without a login, so the DSN alone is enough there.
    if (GetParam() != Dbms::Sqlite) {
        childConnect += ";UID=" + test::AttributeOf(connect, "UID") +
                        ";PWD=" + test::AttributeOf(connect, "PWD");
    }

    // These strings own the text that the child's environment points to. The list must be complete
    // before the pointers are taken, as a later push_back could move the strings.
    std::vector<std::string> variables = {
        "ODBCINI=" + dir.File("odbc.ini"),
        std::string(kChildConnect) + "=" + childConnect,
        std::string(kChildMarker) + "=" + marker,
    };
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix. An inherited ODBCINI is dropped, as it would stand beside the private one set
        // above.
        if (text.rfind("ODBCINI=", 0) == 0)
            continue;
        variables.push_back(text);
    }
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    // posix_spawn finds the end of the environment by this null pointer, as it does for argv.
    envp.push_back(nullptr);

    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string program = "/proc/self/exe";
    // The full name includes the instance, so the child runs this test for this data source and
    // nothing else.
    std::string filter =
        std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    // The array wants pointers to non-const characters, which is why program and filter are
    // strings of their own. Both must live until the child is started.
    char* argv[] = {program.data(), filter.data(), nullptr};

    const std::string output = dir.File("child.log");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output goes to a file, so its test report does not mix with the
    // parent's.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Has to follow the open action: the actions run in order, and standard error is to share the
    // file just opened as standard output.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data());
    // Done before the result is checked, because a failing ASSERT leaves the function at once.
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0) << "cannot start " << program;
    int status = 0;
    // Waits for the child to end, so its log is complete and its row is written before either is
    // read.
    ASSERT_EQ(waitpid(child, &status, 0), child);

    const std::string log = test::ReadFileBytes(output);
    // A clean exit alone proves little: a filter that matches no test also ends with status 0. The
    // row looked for below closes that gap.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    // Exactly two words are expected: the child's own and the parent's marker, with "child"
    // sorting before "dsn-". The child's row is in the parent's database only if the DSN led
    // there.
    EXPECT_EQ(test::QueryRows(connect, "select word from marker order by word"),
              (std::vector<std::vector<std::string>>{{"child"}, {marker}}))
        << log;
}

INSTANTIATE_TEST_SUITE_P(AllDbms, OdbcDsnTest, testing::ValuesIn(test::AllDbms()), ParamName);

}  // namespace
}  // namespace vesmar
