// The COPY writer against a PostgreSQL server: every kind of value arrives
// as it was given, COPY's special characters and NULLs among them, and a
// server it cannot reach gives no writer and libpq's reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/db/BulkWriter.h"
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

TEST(CopyWriterTest, ValuesArriveAsGiven) {
    TempDir dir;
    const std::string dest = FreshDatabase(Dbms::Postgres, dir);
    ASSERT_FALSE(dest.empty());
    ExecSql(dest, {"create table copied (id integer, name varchar(40), price numeric(12,2), "
                   "born date, stamp timestamp, big bigint, data bytea)"});
    std::string error;
    auto writer = MakeCopyWriter(
        dest, "insert into copied (id,name,price,born,stamp,big,data) values (?,?,?,?,?,?,?)",
        error);
    ASSERT_NE(writer, nullptr) << error;

    const FieldList columns = {Parameter("id", SQL_INTEGER, 10),
                               Parameter("name", SQL_VARCHAR, 40),
                               Parameter("price", SQL_NUMERIC, 12),
                               Parameter("born", SQL_TYPE_DATE, 10),
                               Parameter("stamp", SQL_TYPE_TIMESTAMP, 19),
                               Parameter("big", SQL_BIGINT, 19),
                               Parameter("data", SQL_VARBINARY, 8)};
    FieldList values;
    const char* names[] = {"tab\there", "back\\slash \\N", "line\nbreak\r", "Имя 'q' \"d\""};
    for (int r = 0; r < 4; ++r) {
        FieldList row = columns;
        row[0].Data.SetLong(r + 1);
        row[1].Data.SetText(names[r]);
        row[2].Data.SetDouble(r == 1 ? -0.01 : 1234567890.12 + r);
        row[3].Data.SetDate(2024, 2, 29 - r);
        row[4].Data.SetTimestamp(2026, 12, 31, 23, 59, 58 + r % 2, 0);
        row[5].Data.SetBigInt(9007199254740993LL + r);
        const std::uint8_t bytes[] = {0, 9, 10, 92, 255};
        row[6].Data.SetBytes(bytes, 5);
        if (r == 3) {
            for (std::size_t c = 1; c < row.size(); ++c)
                row[c].Data.SetNull(true);
        }
        values.insert(values.end(), row.begin(), row.end());
    }
    ASSERT_EQ(writer->Write(values, 4, error), 0) << error;

    EXPECT_EQ(QueryRows(dest, "select id, name, price, born, stamp, big, encode(data, 'hex') "
                              "from copied order by id"),
              (Rows{{"1", "tab\there", "1234567890.12", "2024-02-29", "2026-12-31 23:59:58",
                     "9007199254740993", "00090a5cff"},
                    {"2", "back\\slash \\N", "-0.01", "2024-02-28", "2026-12-31 23:59:59",
                     "9007199254740994", "00090a5cff"},
                    {"3", "line\nbreak\r", "1234567892.12", "2024-02-27", "2026-12-31 23:59:58",
                     "9007199254740995", "00090a5cff"},
                    {"4", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL"}}));

    // A failing COPY writes none of its rows.
    ExecSql(dest, {"create unique index copied_id on copied (id)"});
    EXPECT_EQ(writer->Write(values, 4, error), -1);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(QueryRows(dest, "select count(*) from copied"), (Rows{{"4"}}));
}

TEST(CopyWriterTest, UnreachableServerGivesNoWriter) {
    std::string error;
    auto writer = MakeCopyWriter("DRIVER=PostgreSQL Unicode;SERVER=127.0.0.1;PORT=1;"
                                 "DATABASE=none;UID=nobody;PWD=secret",
                                 "insert into t (a) values (?)", error);
    EXPECT_EQ(writer, nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find("secret"), std::string::npos) << error;
}

}  // namespace
}  // namespace vesmar::test
