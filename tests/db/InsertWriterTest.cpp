// The generic bulk writer against every data source: the values it is given
// arrive, also when the same list is written again after its values changed
// (it may send them from where they are) and when a run of rows is split
// over statements or is shorter than the list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/db/BulkWriter.h"
#include "engine/db/ConnectionInfo.h"
#include "engine/db/Odbc.h"
#include "tests/support/TestSupport.h"

namespace vesmar::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

_FLD_INFO Parameter(const char* name, int sqlType, int length) {
    _FLD_INFO field;
    field.FieldName = name;
    field.SqlType = sqlType;
    field.Length = length;
    field.Data.PrepareBuffer(sqlType, length, true);
    return field;
}

// One row's values: a NULL name where `name` is null.
void SetRow(FieldList& values, std::size_t row, int id, const char* name, int day) {
    _FLD_INFO* fields = &values[row * 3];
    fields[0].Data.SetLong(id);
    if (name == nullptr) {
        fields[1].Data.Clear();
        fields[1].Data.SetNull(true);
    } else {
        fields[1].Data.SetText(name);
    }
    fields[2].Data.SetDate(2024, 2, day);
}

class InsertWriterTest : public ::testing::TestWithParam<Dbms> {};

TEST_P(InsertWriterTest, EveryWriteSendsTheValuesItIsGiven) {
    TempDir dir;
    const std::string dest = FreshDatabase(GetParam(), dir);
    ASSERT_FALSE(dest.empty());
    ExecSql(dest, {"create table written (id integer, name varchar(20), born date)"});
    ConnectionHandle connection;
    std::string error;
    ASSERT_TRUE(connection.Connect(SharedEnvironment(), dest, error)) << error;
    ConnectionInfo info;
    LoadConnectionInfo(connection.Get(), info);

    const FieldList columns = {Parameter("id", SQL_INTEGER, 10),
                               Parameter("name", SQL_VARCHAR, 20),
                               Parameter("born", SQL_TYPE_DATE, 10)};
    // At most three rows per statement.
    auto writer = MakeInsertWriter(
        info, "insert into written (id, name, born) values (?, ?, ?)", columns, 3);
    FieldList values;
    for (int r = 0; r < 3; ++r) values.insert(values.end(), columns.begin(), columns.end());

    struct Round {
        std::size_t rows;  // of the list written
        std::vector<int> ids;
        std::vector<const char*> names;
    };
    // The same list each time: its values change between the writes, a
    // NULL comes and goes, a text grows, and the last rounds write fewer
    // rows than the list holds.
    const std::vector<Round> rounds = {
        {3, {1, 2, 3}, {"eins", "zwei", nullptr}},
        {3, {4, 5, 6}, {nullptr, "fünf und länger", "sechs"}},
        {2, {7, 8, 0}, {"sieben", "acht", "nicht"}},
        {1, {9, 0, 0}, {"", "nicht", "nicht"}},
    };
    Rows expected;
    for (const Round& round : rounds) {
        for (std::size_t r = 0; r < 3; ++r)
            SetRow(values, r, round.ids[r], round.names[r], static_cast<int>(r) + 1);
        ASSERT_EQ(writer->Write(values, round.rows, error), 0) << error;
        for (std::size_t r = 0; r < round.rows; ++r) {
            expected.push_back({std::to_string(round.ids[r]),
                                round.names[r] == nullptr ? "NULL" : round.names[r],
                                "2024-02-0" + std::to_string(r + 1)});
        }
    }

    // Seven rows go as statements of three, three and one.
    FieldList more;
    for (int r = 0; r < 7; ++r) more.insert(more.end(), columns.begin(), columns.end());
    for (std::size_t r = 0; r < 7; ++r) {
        SetRow(more, r, 10 + static_cast<int>(r), r % 2 == 0 ? "gerade" : nullptr,
               static_cast<int>(r) + 1);
        expected.push_back({std::to_string(10 + r), r % 2 == 0 ? "gerade" : "NULL",
                            "2024-02-0" + std::to_string(r + 1)});
    }
    ASSERT_EQ(writer->Write(more, 7, error), 0) << error;

    EXPECT_EQ(QueryRows(dest, "select id, name, born from written order by id"), expected);
}

// A batch of many more values than one statement of the driver takes goes
// as statements of the most it takes, and the connection stays usable:
// past its limit the PostgreSQL driver drops the connection.
TEST_P(InsertWriterTest, ABatchOfMoreValuesThanOneStatementTakesIsSplit) {
    TempDir dir;
    const std::string dest = FreshDatabase(GetParam(), dir);
    ASSERT_FALSE(dest.empty());
    ConnectionHandle connection;
    std::string error;
    ASSERT_TRUE(connection.Connect(SharedEnvironment(), dest, error)) << error;
    ConnectionInfo info;
    LoadConnectionInfo(connection.Get(), info);
    const std::size_t limit = ParameterLimit(info);

    struct Shape {
        const char* Table;
        FieldList Columns;
        const char* Insert;
    };
    const std::vector<Shape> shapes = {
        {"two",
         {Parameter("id", SQL_INTEGER, 10), Parameter("name", SQL_VARCHAR, 20)},
         "insert into two (id, name) values (?, ?)"},
        {"three",
         {Parameter("id", SQL_INTEGER, 10), Parameter("name", SQL_VARCHAR, 20),
          Parameter("born", SQL_TYPE_DATE, 10)},
         "insert into three (id, name, born) values (?, ?, ?)"},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.Table);
        ExecSql(dest, {std::string("create table ") + shape.Table +
                       (shape.Columns.size() == 2 ? " (id integer, name varchar(20))"
                                                  : " (id integer, name varchar(20), born date)")});
        const std::size_t columns = shape.Columns.size();
        // Two statements at the limit and a short one.
        const std::size_t rows = 2 * (limit / columns) + 7;
        auto writer = MakeInsertWriter(info, shape.Insert, shape.Columns, 100000);
        FieldList values;
        values.reserve(rows * columns);
        for (std::size_t r = 0; r < rows; ++r) {
            values.insert(values.end(), shape.Columns.begin(), shape.Columns.end());
            values[r * columns].Data.SetLong(static_cast<int>(r) + 1);
            values[r * columns + 1].Data.SetText("n" + std::to_string(r + 1));
            if (columns == 3)
                values[r * columns + 2].Data.SetDate(2024, 2, static_cast<int>(r % 28) + 1);
        }
        ASSERT_EQ(writer->Write(values, rows, error), 0) << error;
        EXPECT_FALSE(ConnectionLost(connection.Get()));
        EXPECT_EQ(QueryRows(dest, std::string("select count(*), count(distinct id), min(id), "
                                              "max(id), sum(id) from ") +
                                      shape.Table),
                  (Rows{{std::to_string(rows), std::to_string(rows), "1", std::to_string(rows),
                         std::to_string(rows * (rows + 1) / 2)}}));
        EXPECT_EQ(QueryRows(dest, std::string("select count(*) from ") + shape.Table +
                                      " where name <> " + Concat(GetParam(), "'n'", "id")),
                  (Rows{{"0"}}));
    }
}

INSTANTIATE_TEST_SUITE_P(Destinations, InsertWriterTest, ::testing::ValuesIn(AllDbms()),
                         [](const auto& info) { return std::string(DbmsName(info.param)); });

}  // namespace
}  // namespace vesmar::test
