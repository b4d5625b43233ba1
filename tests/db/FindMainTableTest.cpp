/*
 * Checks how the main table is picked out of a SELECT's text and how that text is cut into tokens.
 * The first two tests call FindMainTable, one with a plain string as output and one with a
 * MainTable; the last drives NextToken directly. They work on literal text without a data source,
 * so a further case is one more row in a test's table.
 */
#include <gtest/gtest.h>
#include <sqlext.h>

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
        // The start value is no table of any row, so a success that leaves the output untouched
        // fails the comparison below. For a refused query only the error text is compared, not the
        // output.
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

// "from" is the first one that stands as a word outside brackets and
// literals, with letter case; a qualified or quoted name is taken whole.
TEST(FindMainTableTest, TakesTheNameAfterTheFirstFrom) {
    // The text column is the name as written, quotes included; schema and name are what remains
    // after splitting and case folding. An empty schema stands for an unqualified name.
    const struct {
        const char* query;
        const char* text;
        const char* schema;
        const char* name;
    } cases[] = {
        {"select a from t where b in (select c from u)", "t", "", "t"},
        {"select fromage from cheese", "cheese", "", "cheese"},
        {"select extract(year from d), id from t", "t", "", "t"},
        {"select 'from x' as s, id from t", "t", "", "t"},
        {"select id from sales.goods where id > 1", "sales.goods", "sales", "goods"},
        {"select id from \"Order Lines\" o", "\"Order Lines\"", "", "Order Lines"},
        {"select id from Sales.\"Goods\"", "Sales.\"Goods\"", "sales", "Goods"},
    };
    // With this setting unquoted parts fold to lower case and quoted ones keep theirs:
    // Sales."Goods" gives schema sales and name Goods.
    ConnectionInfo lowerCase;
    lowerCase.IdentifierCase = SQL_IC_LOWER;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        MainTable table;
        std::string error;
        ASSERT_TRUE(FindMainTable(c.query, table, error)) << error;
        EXPECT_EQ(table.Text, c.text);
        EXPECT_EQ(table.Schema(&lowerCase), c.schema);
        EXPECT_EQ(table.Name(&lowerCase), c.name);
    }
}

// Characters such as ~ ! @ # % ^ & stay inside a word, while $ : . and brackets are tokens of
// their own. A literal is one token with its quotes, even around a doubled quote.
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
        // The position carries over from call to call, and an empty token marks the end. Text of
        // white space alone therefore yields no tokens.
        for (std::string t = NextToken(c.text, pos); !t.empty(); t = NextToken(c.text, pos)) {
            tokens.push_back(t);
        }
        EXPECT_EQ(tokens, c.tokens) << "text \"" << c.text << "\"";
    }
}

}  // namespace
}  // namespace vesmar
