#include "engine/run/SteppingRead.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>

#include "tests/support/TestSupport.h"

namespace vesmar {
namespace {

TEST(SteppingReadTest, OnlyAnSqliteSourceApartFromTheDestinationSteps) {
    test::TempDir dir;
    const std::string source = dir.File("source.db");
    const std::string dest = dir.File("dest.db");
    std::ofstream(source).put('\0');
    std::ofstream(dest).put('\0');
    struct Case {
        std::string source;
        std::string dest;
        std::string expected;
    };
    const std::string sqlite = "DRIVER=SQLite3;Database=" + source;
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
        // Other drivers read as they do.
        {"DRIVER=PostgreSQL Unicode;SERVER=h;DATABASE=a", "", "DRIVER=PostgreSQL Unicode;SERVER=h;DATABASE=a"},
        {"DRIVER=SQLite3", "", "DRIVER=SQLite3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + " / " + c.dest);
        EXPECT_EQ(WithSteppingRead(c.source, c.dest), c.expected);
    }
}

TEST(SteppingReadTest, DataSourceNamesAreLookedUp) {
    test::TempDir dir;
    const std::string source = dir.File("named.db");
    const std::string ini = dir.File("odbc.ini");
    {
        std::ofstream file(ini);
        file << "[named_sqlite]\nDriver=SQLite3\nDatabase=" << source << "\n";
    }
    const char* before = getenv("ODBCINI");
    const std::string saved = before != nullptr ? before : "";
    setenv("ODBCINI", ini.c_str(), 1);
    EXPECT_EQ(WithSteppingRead("DSN=named_sqlite", "DRIVER=SQLite3;Database=/elsewhere.db"),
              "DSN=named_sqlite;StepAPI=1");
    EXPECT_EQ(WithSteppingRead("DSN=named_sqlite", "DRIVER=SQLite3;Database=" + source),
              "DSN=named_sqlite");
    if (before != nullptr) {
        setenv("ODBCINI", saved.c_str(), 1);
    } else {
        unsetenv("ODBCINI");
    }
}

}  // namespace
}  // namespace vesmar
