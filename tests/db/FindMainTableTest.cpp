/*
 * Pins down how the table of a SELECT is picked out of its text and how such text is cut into
 * tokens. FindMainTable either gives one name or fails with error text 38, and it answers from the
 * text alone, so no data source is involved. NextToken is called again and again on one position,
 * which it moves forward until nothing is left.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/db/Catalog.h"
#include "res/ErrorText.h"

namespace vesmar {
namespace {

TEST(FindMainTableTest, FindsTheOneTableOfASimpleSelect) {
    struct Case {
        const char* query;
        const char* table;  // null: fails with code 38
    } cases[] = {
        {"select a, b from t", "t"},
        {"select x.* from t x", "x"},
        // After alias.* the next token is read like the one after the table.
        {"select x.*, y.a from t x, u y", nullptr},
        {"select * from goods where id = :ID", "goods"},
        {"select\ta\r\nfrom\r\n\tgoods\r\nwhere a > 1", "goods"},
        {"select count(*) from goods", "goods"},
        {"select a from goods g where g.a = 1", "goods"},
        {"select a from Goods", "Goods"},
        {"  select a from t;", "t"},
        {"select a from t,u", nullptr},
        {"select a from t1, t2", nullptr},
        {"select a from t , t2", nullptr},
        {"SELECT a FROM t", nullptr},
        {"Select a from t", nullptr},
        {"select a FROM t", nullptr},
        {"select a", nullptr},
        {"select a from", nullptr},
        {"update t set a = 1", nullptr},
        {"", nullptr},
        {"selectx a from t", nullptr},
    };
    for (const Case& c : cases) {
        // A call that reported success without writing the name would leave "stale" here and fail
        // the comparison below.
        std::string table = "stale";
        std::string error;
        bool ok = FindMainTable(c.query, table, error);
        if (c.table == nullptr) {
            EXPECT_FALSE(ok) << "query \"" << c.query << "\" gave table " << table;
            EXPECT_EQ(error, GetErrorText(38)) << "query \"" << c.query << "\"";
        } else {
            EXPECT_TRUE(ok) << "query \"" << c.query << "\": " << error;
            EXPECT_EQ(table, c.table) << "query \"" << c.query << "\"";
        }
    }
}

// "from" is looked for anywhere in the text, with letter case.
TEST(FindMainTableTest, TakesTheNameAfterTheFirstFrom) {
    std::string table;
    std::string error;
    ASSERT_TRUE(FindMainTable("select a from t where b in (select c from u)", table, error));
    EXPECT_EQ(table, "t");
    // The first "from" here is the start of "fromage", so the name read after it is the remaining
    // "age" and the real table, cheese, is not reached.
    ASSERT_TRUE(FindMainTable("select fromage from cheese", table, error)) << error;
    EXPECT_EQ(table, "age");
}

// Blanks, tabs and line ends separate tokens and are dropped, while characters such as "." "," "*"
// "=" "$" ":" and brackets come back as tokens of their own. The characters ~ ! @ # % ^ & do not
// split a word. Quoted text stays whole with its quotes, a doubled quote included.
TEST(FindMainTableTest, TokensFollowTheDelimiterRules) {
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"select a.*, b from t", {"select", "a", ".", "*", ",", "b", "from", "t"}},
        {"x=$ID(I)", {"x", "=", "$", "ID", "(", "I", ")"}},
        {"{call p(:a)}", {"{", "call", "p", "(", ":", "a", ")", "}"}},
        {"a~b!c@d#e%f^g&h", {"a~b!c@d#e%f^g&h"}},
        {"  \t\r\n", {}},
        {"'it''s' x", {"'it''s'", "x"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> tokens;
        std::size_t pos = 0;
        // An empty token marks the end of the text, so text of blanks alone yields an empty list.
        for (std::string t = NextToken(c.text, pos); !t.empty(); t = NextToken(c.text, pos)) {
            tokens.push_back(t);
        }
        EXPECT_EQ(tokens, c.tokens) << "text \"" << c.text << "\"";
    }
}

}  // namespace
}  // namespace vesmar
