// What the tests share: a temporary folder that removes itself, the three
// data sources they run against, and small ODBC helpers for checking results.
// PostgreSQL and MariaDB come from the servers that scripts/test-servers.sh
// starts; their connection strings arrive in VESMAR_TEST_PG and
// VESMAR_TEST_MARIADB. A test that needs a server and finds no string fails.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace vesmar::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return m_path; }
    // Path of a file in the folder, as text.
    std::string File(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

enum class Dbms { Sqlite, Postgres, MariaDb };

// "SQLite", "PostgreSQL", "MariaDB": for test names.
const char* DbmsName(Dbms dbms);

// GoogleTest prints a test's parameter with this: the DBMS by name rather
// than the bytes of its number.
inline void PrintTo(Dbms dbms, std::ostream* out) {
    *out << DbmsName(dbms);
}

// A connection string to an empty database of that DBMS: a new SQLite file in
// `dir` for SQLite; for the servers a fresh database made for the calling test
// (dropped at exit). Fails the calling test (ADD_FAILURE) and returns "" when
// the server's connection string is not set or the database cannot be made.
// On PostgreSQL the database also holds a schema named after the test user,
// so that unqualified tables land in the schema the user name names, the
// owner that catalog calls are given.
std::string FreshDatabase(Dbms dbms, const TempDir& dir);

// Every DBMS, for INSTANTIATE_TEST_SUITE_P.
std::vector<Dbms> AllDbms();

// The connection string of a server from the environment (VESMAR_TEST_PG,
// VESMAR_TEST_MARIADB); "" for SQLite. Fails the calling test and returns ""
// when a server's variable is not set.
std::string ServerConnectString(Dbms dbms);

// The connection string with attribute `key` (matched ignoring case) set to
// `value`, written as given (braces are the caller's): replaced in every item
// of that key, appended when there is none.
std::string WithAttribute(const std::string& connect, const std::string& key,
                          const std::string& value);

// The value of attribute `key` (ignoring case) of a connection string as the
// driver takes it (ConnectItem); "" when absent.
std::string AttributeOf(const std::string& connect, const std::string& key);

// Runs SQL statements on a connection string; fails the test on error.
void ExecSql(const std::string& connect, const std::vector<std::string>& statements);

// "insert into <table> <select>" over the numbers i = first to last on any
// of the data sources: `select` reads them from n ("select i, i % 3 from n").
std::string InsertSeries(Dbms dbms, const std::string& table, long first, long last,
                         const std::string& select);

// The text a joined to b, in the data source's own words.
std::string Concat(Dbms dbms, const std::string& a, const std::string& b);

// Runs a query and returns its rows, each column as text ("NULL" for NULL).
std::vector<std::vector<std::string>> QueryRows(const std::string& connect,
                                                const std::string& query);

// Reads a whole file as bytes; "" when it cannot be read.
std::string ReadFileBytes(const std::string& path);

}  // namespace vesmar::test
