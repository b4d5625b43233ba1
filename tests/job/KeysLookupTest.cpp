// The look-up of a batch of keys against every data source, with the key
// conditions the jobs write: the most keys one statement takes (MaxKeys)
// prepare, run and find every row, and the connection stays usable. Past
// what its driver takes, a statement fails (PostgreSQL's driver then drops
// the connection) or the data source refuses an expression that deep
// (SQLite), and every batch would go row by row.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/db/ConnectionInfo.h"
#include "engine/db/Odbc.h"
#include "engine/db/SelectBuilder.h"
#include "engine/db/SqlNames.h"
#include "engine/job/KeysSelect.h"
#include "tests/support/TestSupport.h"

namespace vesmar::test {
namespace {

_FLD_INFO Field(const std::string& name, int sqlType, int length, bool key, bool nullable) {
    _FLD_INFO field;
    field.FieldName = name;
    field.SqlType = sqlType;
    field.Length = length;
    field.Flag = key ? kFlagKey : kFlagNone;
    field.Nullable = nullable ? 1 : 0;
    PrepareFieldValue(field);
    return field;
}

struct KeyShape {
    const char* Name;
    int KeyFields;
    bool Nullable;  // the key columns may hold NULL
};

void PrintTo(const KeyShape& shape, std::ostream* out) {
    *out << shape.Name;
}

class KeysLookupTest : public ::testing::TestWithParam<std::tuple<Dbms, KeyShape>> {};

TEST_P(KeysLookupTest, TheMostKeysOneStatementTakesAreFound) {
    const Dbms dbms = std::get<0>(GetParam());
    const KeyShape shape = std::get<1>(GetParam());
    TempDir dir;
    const std::string connect = FreshDatabase(dbms, dir);
    ASSERT_FALSE(connect.empty());
    ConnectionHandle connection;
    std::string error;
    ASSERT_TRUE(connection.Connect(SharedEnvironment(), connect, error)) << error;
    ConnectionInfo info;
    LoadConnectionInfo(connection.Get(), info);

    // a = i, b = i % 7 (a second key part that repeats on its own).
    const std::string nullity = shape.Nullable ? "" : " not null";
    ExecSql(connect, {"create table k (a integer" + nullity + ", b integer" + nullity +
                      ", name varchar(20))"});
    FieldList fields = {Field("a", SQL_INTEGER, 10, true, shape.Nullable),
                        Field("b", SQL_INTEGER, 10, shape.KeyFields == 2, shape.Nullable),
                        Field("name", SQL_VARCHAR, 20, false, true)};
    std::string condition;
    FieldList keyParameters;
    for (const _FLD_INFO& field : fields) {
        if (field.Flag != kFlagKey)
            continue;
        if (!condition.empty())
            condition += " and ";
        condition += KeyCondition(info, field, "?");
        for (int v = 0; v < KeyValueCount(info, field); ++v) keyParameters.push_back(field);
    }
    const std::string select = "select a, b, name from k where " + condition;

    KeysLookup lookup;
    lookup.Reset(info, select, keyParameters, static_cast<std::size_t>(shape.KeyFields),
                 KeysLookup::PrepareWarning::Fails);
    const std::size_t keys = lookup.MaxKeys();
    ASSERT_GT(keys, 1u);
    const std::size_t rows = keys + 3;
    ExecSql(connect, {InsertSeries(dbms, "k", 1, static_cast<long>(rows),
                                   "select i, i % 7, " + Concat(dbms, "'r'", "i") + " from n")});

    // Keys 2 to keys + 1: every one of them has its row.
    std::vector<CDataValue> values;
    const std::size_t perField = keyParameters.size() / static_cast<std::size_t>(shape.KeyFields);
    for (std::size_t r = 0; r < keys; ++r) {
        const int a = static_cast<int>(r) + 2;
        for (int k = 0; k < shape.KeyFields; ++k) {
            for (std::size_t v = 0; v < perField; ++v) {
                CDataValue value = keyParameters[values.size() % keyParameters.size()].Data;
                value.SetLong(k == 0 ? a : a % 7);
                values.push_back(value);
            }
        }
    }
    ASSERT_TRUE(lookup.Open(values, 0, keys, fields, error)) << keys << " keys: " << error;
    std::set<int> found;
    for (;;) {
        const SQLRETURN rc = lookup.Fetch(fields, error);
        if (rc == SQL_NO_DATA)
            break;
        ASSERT_EQ(rc, SQL_SUCCESS) << error;
        const int a = fields[0].Data.LongValue;
        EXPECT_EQ(fields[1].Data.LongValue, a % 7);
        EXPECT_EQ(fields[2].Data.ToText(), "r" + std::to_string(a));
        found.insert(a);
    }
    lookup.Close();
    EXPECT_EQ(found.size(), keys);
    EXPECT_EQ(*found.begin(), 2);
    EXPECT_EQ(*found.rbegin(), static_cast<int>(keys) + 1);
    EXPECT_FALSE(ConnectionLost(connection.Get()));
}

INSTANTIATE_TEST_SUITE_P(
    DataSources, KeysLookupTest,
    ::testing::Combine(::testing::ValuesIn(AllDbms()),
                       ::testing::Values(KeyShape{"OneKey", 1, false},
                                         KeyShape{"OneKeyThatMayBeNull", 1, true},
                                         KeyShape{"TwoKeys", 2, false},
                                         KeyShape{"TwoKeysThatMayBeNull", 2, true})),
    [](const auto& info) {
        return std::string(DbmsName(std::get<0>(info.param))) + std::get<1>(info.param).Name;
    });

}  // namespace
}  // namespace vesmar::test
