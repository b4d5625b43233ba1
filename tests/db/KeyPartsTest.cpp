// The part of a row by its key, worked out by each data source: the same
// key gives the same part on SQLite, PostgreSQL and MariaDB.
#include <gtest/gtest.h>
#include <sqlext.h>

#include <map>
#include <string>
#include <vector>

#include "engine/db/ConnectionInfo.h"
#include "engine/db/KeyParts.h"
#include "engine/db/Odbc.h"
#include "engine/db/SqlNames.h"
#include "tests/support/TestSupport.h"

namespace vesmar {
namespace {

// A text of `count` characters "x" with `middle` at its centre.
std::string Padded(const std::string& middle, int count) {
    // The padding goes on both sides, so a one-character middle with a count of 40 makes 81
    // characters, which still fits the varchar(100) text key column.
    return std::string(count, 'x') + middle + std::string(count, 'x');
}

// The two lists are read side by side: entry n of each goes into row n of the test table. They may
// differ in length, as Parts fills up the shorter one.
struct Keys {
    std::vector<std::string> Whole;  // SQL literals or NULL
    std::vector<std::string> Texts;
};

// The first entries have fixed places that WholeNumbersGoByTheirRemainderAndNullToPartZero relies
// on: the eleven leading whole numbers in this order, NULL as whole number 10 and NULL as text 6.
// Put new keys after them, not in between.
Keys TestKeys() {
    Keys keys;
    for (const char* value :
         {"-9", "-4", "-1", "0", "1", "3", "4", "5", "2147483647", "-2147483648", "NULL"})
        keys.Whole.push_back(value);
    for (const char* text :
         {"''", "'a'", "'b'", "'Гайка'", "'Été'", "'x''y'", "NULL", "'日本'", "'ab '"})
        keys.Texts.push_back(text);
    // The bulk of the rows, so that the check for a fair share has enough of them. The step 7919
    // shares no factor with 4 or 7, so its multiples run through every remainder.
    for (int i = 1; i <= 200; ++i) {
        keys.Whole.push_back(std::to_string(i * 7919));
        keys.Texts.push_back("'K-" + std::to_string(100000 + i) + "'");
    }
    // Long texts that differ only near their middle, or only at their ends.
    for (const char* middle : {"1", "2", "3"}) {
        // Texts of 21 and 81 characters.
        keys.Texts.push_back("'" + Padded(middle, 10) + "'");
        keys.Texts.push_back("'" + Padded(middle, 40) + "'");
    }
    keys.Texts.push_back("'" + std::string(40, 'y') + "'");
    return keys;
}

class KeyPartsTest : public ::testing::Test {
protected:
    // The part of every row of the table "part keys" on one data source,
    // by row number, for the key columns named.
    std::vector<std::string> Parts(test::Dbms dbms, const std::vector<std::string>& columns,
                                   int count) {
        const std::string connect = test::FreshDatabase(dbms, m_dir);
        // A failure is only recorded here and the method goes on: the ASSERT macros need a
        // function returning void, and this one returns the parts.
        EXPECT_FALSE(connect.empty());
        ConnectionHandle connection;
        std::string error;
        EXPECT_TRUE(connection.Connect(SharedEnvironment(), connect, error)) << error;
        ConnectionInfo info;
        // Has to come before the SqlName and PartExpression calls below, which work from this
        // information about the data source.
        LoadConnectionInfo(connection.Get(), info);
        // Names that need quoting on every data source.
        const std::string table = SqlName(info, "Part Keys");
        const std::string whole = SqlName(info, "Whole Key");
        const std::string text = SqlName(info, "Text Key");
        const Keys keys = TestKeys();
        std::vector<std::string> statements = {"create table " + table + " (n integer, " + whole +
                                               " bigint, " + text + " varchar(100))"};
        // There are 211 whole numbers and 216 texts, so rows 211 to 215 get the whole number 1.
        // The row number n starts at 0 and later serves as index into the parts.
        for (std::size_t i = 0; i < std::max(keys.Whole.size(), keys.Texts.size()); ++i) {
            statements.push_back("insert into " + table + " values (" + std::to_string(i) + ", " +
                                 (i < keys.Whole.size() ? keys.Whole[i] : "1") + ", " +
                                 (i < keys.Texts.size() ? keys.Texts[i] : "'z'") + ")");
        }
        test::ExecSql(connect, statements);

        std::vector<PartKeyColumn> key;
        // The types named here match the bigint and varchar columns created above.
        for (const std::string& column : columns)
            key.push_back({column, column == "Whole Key" ? SQL_BIGINT : SQL_VARCHAR});
        std::string expression;
        std::string refused;
        bool textKey = false;
        EXPECT_TRUE(PartExpression(info, key, count, expression, refused, textKey)) << refused;
        // The inner query hands on n and both key columns, so the expression can name either key
        // and the outer query can sort by n. That order makes parts[n] the part of row n.
        const std::string select = "select n, " + whole + ", " + text + " from " + table;
        std::vector<std::string> parts;
        for (const auto& row : test::QueryRows(
                 connect, "select " + expression + " from (" + select + ") q order by n"))
            parts.push_back(row.at(0));
        // The query cut down to each part gives exactly the rows of that part.
        std::size_t rows = 0;
        for (int index = 0; index < count; ++index) {
            // The query goes in with a blank and a semicolon at its end, and the order clause is
            // added to what comes back. A semicolon left in the middle would break the statement.
            for (const auto& row : test::QueryRows(
                     connect, SelectInPart(select + " ;", expression, index) + " order by n")) {
                ++rows;
                EXPECT_EQ(parts.at(std::stoul(row.at(0))), std::to_string(index))
                    << test::DbmsName(dbms) << " row " << row.at(0);
            }
        }
        // The loop above checks only the rows that come back. The total also catches a row that no
        // part selects.
        EXPECT_EQ(rows, parts.size()) << test::DbmsName(dbms);
        return parts;
    }

    test::TempDir m_dir;
};

TEST_F(KeyPartsTest, EveryDataSourceGivesTheSamePart) {
    const std::vector<std::vector<std::string>> keys = {
        {"Whole Key"}, {"Text Key"}, {"Whole Key", "Text Key"}};
    for (const auto& key : keys) {
        for (const int count : {4, 7}) {
            SCOPED_TRACE(key.back() + " of " + std::to_string(key.size()) + ", " +
                         std::to_string(count) + " parts");
            // SQLite's answer is the yardstick for the two servers. Comparing whole lists checks
            // the part of every row, not just the sizes.
            const std::vector<std::string> sqlite = Parts(test::Dbms::Sqlite, key, count);
            EXPECT_EQ(Parts(test::Dbms::Postgres, key, count), sqlite);
            EXPECT_EQ(Parts(test::Dbms::MariaDb, key, count), sqlite);
            // Every part gets a fair share of the rows.
            std::map<std::string, int> sizes;
            for (const std::string& part : sqlite) ++sizes[part];
            // The map holds only parts that occur, so an empty part would go unnoticed in the loop
            // below. With 216 rows, each part then needs more than 27 rows of 4 parts, or more
            // than 15 of 7.
            ASSERT_EQ(sizes.size(), static_cast<std::size_t>(count));
            for (const auto& [part, size] : sizes)
                EXPECT_GT(size, static_cast<int>(sqlite.size()) / count / 2) << "part " << part;
        }
    }
}

TEST_F(KeyPartsTest, WholeNumbersGoByTheirRemainderAndNullToPartZero) {
    // The remainder is taken into the range 0 to 3 for negative numbers too: -9 leaves -1 when
    // divided by 4 towards zero, and -1 + 4 gives part 3.
    const std::vector<std::string> parts = Parts(test::Dbms::Sqlite, {"Whole Key"}, 4);
    // -9, -4, -1, 0, 1, 3, 4, 5, 2^31 - 1, -2^31, NULL
    const std::vector<std::string> expected = {"3", "0", "3", "0", "1", "3",
                                               "0", "1", "3", "0", "0"};
    EXPECT_EQ(std::vector<std::string>(parts.begin(), parts.begin() + 11), expected);
    // A NULL text key part sends the row to part 0 whatever the whole number.
    const std::vector<std::string> both = Parts(test::Dbms::Sqlite, {"Whole Key", "Text Key"}, 4);
    // Row 6 pairs the whole number 4 with a NULL text, row 10 a NULL whole number with the text
    // 'K-100002'. One NULL in either column is enough.
    EXPECT_EQ(both.at(6), "0");
    EXPECT_EQ(both.at(10), "0");
}

TEST_F(KeyPartsTest, KeysOfOtherTypesOrDataSourcesAreRefused) {
    // No database is opened here: the name of the data source is all that the cases set.
    ConnectionInfo sqlite;
    sqlite.DbmsName = "SQLite";
    ConnectionInfo other;
    other.DbmsName = "ACCESS";
    // A text key is refused on the unknown data source with textKey set, while a whole number is
    // accepted there. A type refused on SQLite leaves textKey false.
    const struct {
        const ConnectionInfo* info;
        int sqlType;
        bool accepted;
        bool textKey;
    } cases[] = {
        {&sqlite, SQL_DOUBLE, false, false},  {&sqlite, SQL_TYPE_DATE, false, false},
        {&sqlite, SQL_DECIMAL, false, false}, {&sqlite, SQL_VARBINARY, false, false},
        {&other, SQL_VARCHAR, false, true},   {&other, SQL_INTEGER, true, false},
        {&sqlite, SQL_WVARCHAR, true, false}, {&sqlite, SQL_SMALLINT, true, false},
    };
    for (const auto& c : cases) {
        std::string expression;
        std::string column;
        bool textKey = false;
        // The first key column has type 4, SQL_INTEGER, which both data sources accept. A refusal
        // must therefore name the second column, k.
        EXPECT_EQ(
            PartExpression(*c.info, {{"id", 4}, {"k", c.sqlType}}, 4, expression, column, textKey),
            c.accepted)
            << c.sqlType;
        if (!c.accepted) {
            EXPECT_EQ(column, "k") << c.sqlType;
            EXPECT_EQ(textKey, c.textKey) << c.sqlType;
        }
    }
}

}  // namespace
}  // namespace vesmar
