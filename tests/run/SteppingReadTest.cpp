/*
 * Checks how WithSteppingRead extends a source's connection string so that rows are fetched bit by
 * bit. An SQLite source gets StepAPI=1, a PostgreSQL source gets a cursor with a fetch size, and
 * other drivers stay as they are. The string comes back unchanged when it already says how to
 * read, or when source and destination are the same database. Most checks are tables of source,
 * destination and expected string; the last test resolves data source names through a temporary
 * odbc.ini.
 */
#include "engine/run/SteppingRead.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>

#include "tests/support/TestSupport.h"

namespace vesmar {
namespace {

// Only strings are compared and no connection is made, so the databases need no tables.
TEST(SteppingReadTest, OnlyAnSqliteSourceApartFromTheDestinationSteps) {
    test::TempDir dir;
    const std::string source = dir.File("source.db");
    const std::string dest = dir.File("dest.db");
    // One byte is enough to make both files exist under their paths.
    std::ofstream(source).put('\0');
    std::ofstream(dest).put('\0');
    struct Case {
        std::string source;
        std::string dest;
        std::string expected;
    };
    const std::string sqlite = "DRIVER=SQLite3;Database=" + source;
    // A trailing ";" must not be doubled, and keys count in any letter case. An empty destination
    // counts as a different database, while a source without a Database key is left alone.
    const Case cases[] = {
        {sqlite, "DRIVER=SQLite3;Database=" + dest, sqlite + ";StepAPI=1"},
        {sqlite + ";", "DRIVER=PostgreSQL Unicode;DATABASE=stock", sqlite + ";StepAPI=1"},
        {"driver={SQLite3};database=" + source, "", "driver={SQLite3};database=" + source + ";StepAPI=1"},
        // The connection string says otherwise.
        {sqlite + ";StepAPI=0", "", sqlite + ";StepAPI=0"},
        {sqlite + ";stepapi=1", "", sqlite + ";stepapi=1"},
        // The destination's own file, also under another spelling of its path.
        {sqlite, sqlite, sqlite},
        {sqlite, "DRIVER=SQLite3;Database=" + dir.Path().string() + "/./source.db", sqlite},
        {"DRIVER=SQLite3", "", "DRIVER=SQLite3"},
        // Other drivers read as they do.
        {"DRIVER={MariaDB Unicode};SERVER=h;DATABASE=a", "", "DRIVER={MariaDB Unicode};SERVER=h;DATABASE=a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + " / " + c.dest);
        EXPECT_EQ(WithSteppingRead(c.source, c.dest), c.expected);
    }
}

// A PostgreSQL source reads through a cursor, unless its connection string
// says how it reads or it is the destination's own database.
TEST(SteppingReadTest, APostgresSourceApartFromTheDestinationReadsThroughACursor) {
    // Built from the constant, so the expected strings follow a change of the fetch size.
    const std::string cursor = ";UseDeclareFetch=1;Fetch=" + std::to_string(kPostgresFetchRows);
    const std::string source = "DRIVER={PostgreSQL Unicode};SERVER=db1;PORT=5432;DATABASE=stock";
    struct Case {
        std::string source;
        std::string dest;
        std::string expected;
    };
    // The first rows differ from the source in just the database, the server or the port; one
    // difference is enough for a cursor. SERVERNAME is accepted as well as SERVER.
    const Case cases[] = {
        {source, "DRIVER={PostgreSQL Unicode};SERVER=db1;PORT=5432;DATABASE=sales", source + cursor},
        {source, "DRIVER={PostgreSQL Unicode};SERVER=db2;PORT=5432;DATABASE=stock", source + cursor},
        {source, "DRIVER={PostgreSQL Unicode};SERVER=db1;PORT=5433;DATABASE=stock", source + cursor},
        {source + ";", "DRIVER=SQLite3;Database=/tmp/x.db", source + cursor},
        {"DRIVER=PostgreSQL ANSI;SERVERNAME=h;DATABASE=a", "", "DRIVER=PostgreSQL ANSI;SERVERNAME=h;DATABASE=a" + cursor},
        // The destination's own database, its server name in other letters.
        {source, "DRIVER={PostgreSQL Unicode};SERVER=DB1;PORT=5432;DATABASE=stock", source},
        // The connection string says how it reads.
        {source + ";UseDeclareFetch=0", "", source + ";UseDeclareFetch=0"},
        {source + ";usedeclarefetch=1;Fetch=50", "", source + ";usedeclarefetch=1;Fetch=50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + " / " + c.dest);
        EXPECT_EQ(WithSteppingRead(c.source, c.dest), c.expected);
    }
}

// The options are appended to the DSN string itself, but the driver, the database and any reading
// option come from the ini section.
TEST(SteppingReadTest, DataSourceNamesAreLookedUp) {
    test::TempDir dir;
    const std::string source = dir.File("named.db");
    const std::string ini = dir.File("odbc.ini");
    {
        // The inner block closes the stream, so the whole ini file is on disk before the first
        // look-up.
        std::ofstream file(ini);
        file << "[named_sqlite]\nDriver=SQLite3\nDatabase=" << source << "\n"
             << "[named_sqlite_whole]\nDriver=SQLite3\nDatabase=" << source << "\nStepAPI=0\n"
             << "[named_pg]\nDriver=PostgreSQL Unicode\nServername=h\nDatabase=a\n"
             << "[named_pg_fetching]\nDriver=PostgreSQL Unicode\nDatabase=a\nUseDeclareFetch=0\n";
    }
    const char* before = getenv("ODBCINI");
    // Copied because setenv may invalidate the pointer from getenv; afterwards `before` is only
    // compared with null.
    const std::string saved = before != nullptr ? before : "";
    setenv("ODBCINI", ini.c_str(), 1);
    EXPECT_EQ(WithSteppingRead("DSN=named_sqlite", "DRIVER=SQLite3;Database=/elsewhere.db"),
              "DSN=named_sqlite;StepAPI=1");
    // The section's Database is the destination's file, so nothing is added.
    EXPECT_EQ(WithSteppingRead("DSN=named_sqlite", "DRIVER=SQLite3;Database=" + source),
              "DSN=named_sqlite");
    // StepAPI=0 stands only in the ini section, yet it counts as if the connection string held it.
    EXPECT_EQ(WithSteppingRead("DSN=named_sqlite_whole", "DRIVER=SQLite3;Database=/elsewhere.db"),
              "DSN=named_sqlite_whole");
    EXPECT_EQ(WithSteppingRead("DSN=named_pg", "DRIVER=SQLite3;Database=/elsewhere.db"),
              "DSN=named_pg;UseDeclareFetch=1;Fetch=" + std::to_string(kPostgresFetchRows));
    // Servername=h in the section and SERVER=h in the string name the same server, and both use
    // database a.
    EXPECT_EQ(WithSteppingRead("DSN=named_pg", "DRIVER={PostgreSQL Unicode};SERVER=h;DATABASE=a"),
              "DSN=named_pg");
    EXPECT_EQ(WithSteppingRead("DSN=named_pg_fetching", ""), "DSN=named_pg_fetching");
    // A variable that was unset is removed again, not left empty, so later tests see the
    // environment as it was.
    if (before != nullptr) {
        setenv("ODBCINI", saved.c_str(), 1);
    } else {
        unsetenv("ODBCINI");
    }
}

}  // namespace
}  // namespace vesmar
