/*
 * Pins down how table and column names are spelled in SQL for data sources that differ in quote
 * character and in the case they fold unquoted names to. Source fills a ConnectionInfo by hand, so
 * no database is opened. Each test hands such descriptions to the naming functions and compares
 * the complete string that comes back.
 */
#include <gtest/gtest.h>
#include <sqlext.h>

#include <string>

#include "engine/db/SqlNames.h"

namespace vesmar {
namespace {

// A quote of one blank is how ODBC reports a data source without quoted identifiers; the `none`
// case then expects "Order Date" back unchanged.
ConnectionInfo Source(const char* quote, int identifierCase) {
    ConnectionInfo info;
    info.IdentifierQuote = quote;
    info.IdentifierCase = identifierCase;
    info.Keywords = {"BY", "ORDER", "DATE"};
    info.SchemaInTableDefinition = 1;
    return info;
}

TEST(SqlNamesTest, NamesTheDataSourceWouldNotReadBackAreQuoted) {
    const ConnectionInfo lower = Source("\"", SQL_IC_LOWER);
    const ConnectionInfo upper = Source("\"", SQL_IC_UPPER);
    const ConnectionInfo mixed = Source("`", SQL_IC_MIXED);
    const ConnectionInfo none = Source(" ", SQL_IC_LOWER);
    const struct {
        const ConnectionInfo* info;
        const char* name;
        const char* written;
    } cases[] = {
        {&lower, "goods", "goods"},
        {&lower, "goods_2", "goods_2"},
        {&lower, "Goods", "\"Goods\""},
        {&upper, "GOODS", "GOODS"},
        {&upper, "goods", "\"goods\""},
        {&mixed, "Goods", "Goods"},
        {&lower, "by", "\"by\""},
        {&mixed, "Order", "`Order`"},
        {&lower, "Order Date", "\"Order Date\""},
        {&lower, "2nd", "\"2nd\""},
        {&lower, "_x", "\"_x\""},
        {&lower, "x\") ; drop table t; --", "\"x\"\") ; drop table t; --\""},
        {&mixed, "a`b", "`a``b`"},
        {&lower, "Цена", "\"Цена\""},
        {&none, "Order Date", "Order Date"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SqlName(*c.info, c.name), c.written) << c.name;
    }
}

TEST(SqlNamesTest, AnOwnerQualifiesWhereTablesHaveSchemas) {
    ConnectionInfo info = Source("\"", SQL_IC_LOWER);
    EXPECT_EQ(SqlTableName(info, "", "goods"), "goods");
    EXPECT_EQ(SqlTableName(info, "sales", "goods"), "sales.goods");
    EXPECT_EQ(SqlTableName(info, "Sales", "Goods"), "\"Sales\".\"Goods\"");
    // With the flag at 0 the owner is dropped: "sales" and "goods" give plain goods instead of
    // sales.goods.
    info.SchemaInTableDefinition = 0;
    EXPECT_EQ(SqlTableName(info, "sales", "goods"), "goods");
}

TEST(SqlNamesTest, CreatedNamesTakeTheFoldedCase) {
    const ConnectionInfo lower = Source("\"", SQL_IC_LOWER);
    const ConnectionInfo upper = Source("\"", SQL_IC_UPPER);
    const ConnectionInfo mixed = Source("`", SQL_IC_MIXED);
    EXPECT_EQ(CreatedTableName(lower, "Goods"), "goods");
    // Under SQL_IC_MIXED a new table name is lowered while a new column name keeps its case: Goods
    // becomes goods, but ID stays ID below.
    EXPECT_EQ(CreatedTableName(mixed, "Goods"), "goods");
    EXPECT_EQ(CreatedTableName(upper, "Goods"), "GOODS");
    // A name that needs quotes anyway, here because of the blank, keeps its case.
    EXPECT_EQ(CreatedTableName(lower, "Order Lines"), "Order Lines");
    EXPECT_EQ(CreatedColumnName(lower, "ID"), "id");
    EXPECT_EQ(CreatedColumnName(mixed, "ID"), "ID");
    EXPECT_EQ(CreatedColumnName(upper, "Id"), "ID");
    EXPECT_EQ(CreatedColumnName(lower, "Order Date"), "Order Date");
}

}  // namespace
}  // namespace vesmar
