// The COPY writer against a PostgreSQL server: every kind of value arrives
// as it was given, COPY's special characters and NULLs among them, and a
// server it cannot reach gives no writer and libpq's reason. Numbers, times
// and dates arrive digit for digit as the ODBC driver's parameters make them
// arrive, so a batch run leaves the values a row-mode run leaves.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/db/BulkWriter.h"
#include "engine/db/ConnectString.h"
#include "engine/db/ConnectionInfo.h"
#include "engine/db/Odbc.h"
#include "tests/support/TestSupport.h"

namespace vesmar::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Builds a field whose buffer is ready for one SQL type and length. The tests copy a row of these
// and fill the copy, so each copy needs a buffer of its own, or later rows would overwrite earlier
// ones.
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
    // Takes the ODBC connection string and the text of a parameterized insert, the same kind of
    // text that MakeInsertWriter gets further down.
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
    // COPY's text format uses the tab between columns, the line break between rows, the backslash
    // as escape and \N for NULL, so each must be escaped to arrive as text.
    const char* names[] = {"tab\there", "back\\slash \\N", "line\nbreak\r", "Имя 'q' \"d\""};
    for (int r = 0; r < 4; ++r) {
        FieldList row = columns;
        row[0].Data.SetLong(r + 1);
        row[1].Data.SetText(names[r]);
        // Row 2 gets a small negative value; rows 1 and 3 get 1234567890.12 and 1234567892.12,
        // which fill the ten digits before the point that numeric(12,2) allows.
        row[2].Data.SetDouble(r == 1 ? -0.01 : 1234567890.12 + r);
        // Counts back from the leap day: 29, 28 and 27 February 2024 for the first three rows.
        row[3].Data.SetDate(2024, 2, 29 - r);
        row[4].Data.SetTimestamp(2026, 12, 31, 23, 59, 58 + r % 2, 0);
        // 9007199254740993 is 2 to the power of 53 plus 1, which a double cannot hold, so a detour
        // through floating point would change it.
        row[5].Data.SetBigInt(9007199254740993LL + r);
        // A null byte, tab, line break, backslash and 255: bytes that text handling could cut or
        // escape wrongly. The query reads them back in hex as 00090a5cff.
        const std::uint8_t bytes[] = {0, 9, 10, 92, 255};
        row[6].Data.SetBytes(bytes, 5);
        // The last row turns to NULL after its values were set, so the null mark must win over a
        // filled buffer. The id keeps its value, since the query orders by it.
        if (r == 3) {
            for (std::size_t c = 1; c < row.size(); ++c)
                row[c].Data.SetNull(true);
        }
        // Write takes one flat list, row after row: 4 rows of 7 columns make 28 fields, and the
        // row count is passed beside it.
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
    // The same four ids are sent again and now break the unique index. The count below must stay
    // at 4, with nothing kept from the failed batch.
    EXPECT_EQ(writer->Write(values, 4, error), -1);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(QueryRows(dest, "select count(*) from copied"), (Rows{{"4"}}));
}

TEST(CopyWriterTest, NumbersAndTimesArriveAsTheDriverSendsThem) {
    TempDir dir;
    const std::string dest = FreshDatabase(Dbms::Postgres, dir);
    ASSERT_FALSE(dest.empty());
    // Both tables are made from this one text, so a difference between them can only come from the
    // way the values were sent.
    const char* columnsText = "(id integer, exact numeric, wide float8, narrow real, short smallint, "
                              "whole bigint, moment time(6), stamp timestamp(6), born date)";
    ExecSql(dest, {std::string("create table by_copy ") + columnsText,
                   std::string("create table by_driver ") + columnsText});
    const FieldList columns = {Parameter("id", SQL_INTEGER, 10),
                               Parameter("exact", SQL_NUMERIC, 40),
                               Parameter("wide", SQL_DOUBLE, 15),
                               Parameter("narrow", SQL_REAL, 7),
                               Parameter("short", SQL_SMALLINT, 5),
                               Parameter("whole", SQL_BIGINT, 19),
                               Parameter("moment", SQL_TYPE_TIME, 15),
                               Parameter("stamp", SQL_TYPE_TIMESTAMP, 26),
                               Parameter("born", SQL_TYPE_DATE, 10)};
    struct Case {
        // Goes to two columns: "wide" as it is and "exact" with its size capped.
        double Number;
        float Narrow;
        int Short;
        long long Whole;
        int Hour, Minute, Second;
        // Billionths of a second, as in ODBC's timestamp structure. Every case uses a multiple of
        // 1000, whole microseconds, which is what time(6) and timestamp(6) can store.
        std::uint32_t Fraction;
        int Year;
    };
    // The rows gather limits and awkward digits: the smallest and largest integers, the smallest
    // and largest doubles, a number that needs 17 digits, and years of fewer than four digits. The
    // lowest bigint is written as a subtraction because its positive part does not fit a long long
    // literal.
    const Case cases[] = {
        {0.1, 0.1f, -32768, -9223372036854775807LL - 1, 0, 0, 0, 0, 1},
        {1.0 / 3, 1.0f / 3, 32767, 9223372036854775807LL, 23, 59, 59, 999999000, 9999},
        {1e-7, 1e-7f, 0, 0, 12, 0, 1, 1000, 1970},
        {123456789.125, 16777217.0f, 7, 1000000, 1, 2, 3, 500000000, 2024},
        {-0.30000000000000004, -3.4e38f, -1, -1, 9, 8, 7, 120000, 2000},
        {5e-324, FLT_MIN, 100, 10, 0, 0, 59, 0, 10},
        {DBL_MAX, FLT_MAX, -100, 1LL << 53, 10, 20, 30, 10000000, 999},
        {-2.5e15, 0.0f, 1, 1LL << 62, 13, 14, 15, 999000, 2100},
    };
    FieldList values;
    int id = 0;
    for (const Case& c : cases) {
        FieldList row = columns;
        row[0].Data.SetLong(++id);
        // DBL_MAX would need 309 digits in the numeric column, so 1e30 takes its place there; the
        // other cases pass unchanged.
        row[1].Data.SetDouble(std::fabs(c.Number) < 1e30 ? c.Number : 1e30);
        row[2].Data.SetDouble(c.Number);
        row[3].Data.SetFloat(c.Narrow);
        row[4].Data.SetShort(static_cast<short>(c.Short));
        row[5].Data.SetBigInt(c.Whole);
        row[6].Data.SetTime(c.Hour, c.Minute, c.Second, c.Fraction);
        row[7].Data.SetTimestamp(c.Year, 12, 31, c.Hour, c.Minute, c.Second, c.Fraction);
        // With ids 1 to 8 this runs from 4 February to 25 September and always gives a real date.
        // A tenth case would ask for 31 November, so change the formula before adding that many.
        row[8].Data.SetDate(c.Year, 1 + id % 12, 1 + id * 3);
        values.insert(values.end(), row.begin(), row.end());
    }
    const std::string insert = "(id,exact,wide,narrow,short,whole,moment,stamp,born) "
                               "values (?,?,?,?,?,?,?,?,?)";
    std::string error;
    auto copy = MakeCopyWriter(dest, "insert into by_copy " + insert, error);
    ASSERT_NE(copy, nullptr) << error;
    ASSERT_EQ(copy->Write(values, std::size(cases), error), 0) << error;

    // The driver's side needs an ODBC connection of its own; the COPY writer was given only the
    // connection string.
    ConnectionHandle connection;
    ASSERT_TRUE(connection.Connect(SharedEnvironment(), dest, error)) << error;
    ConnectionInfo info;
    LoadConnectionInfo(connection.Get(), info);
    // One row per statement: each value goes as the driver's own parameter.
    auto driver = MakeInsertWriter(info, "insert into by_driver " + insert, columns, 1);
    ASSERT_NE(driver, nullptr);
    for (std::size_t r = 0; r < std::size(cases); ++r) {
        // Cuts one row out of the flat list: with 9 columns, row 2 covers the fields from 18 up
        // to, but not including, 27.
        FieldList row(values.begin() + static_cast<std::ptrdiff_t>(r * columns.size()),
                            values.begin() + static_cast<std::ptrdiff_t>((r + 1) * columns.size()));
        ASSERT_EQ(driver->Write(row, 1, error), 0) << error;
    }

    // The casts let the server write the digits, so the comparison sees its own text for each
    // stored value and no rounding by the reading driver.
    const std::string select = "select id, exact::text, wide::text, narrow::text, short, whole, "
                               "moment::text, stamp::text, born::text from ";
    const Rows byDriver = QueryRows(dest, select + "by_driver order by id");
    // Makes sure that the reference rows are there, so that two empty results cannot pass as
    // equal.
    ASSERT_EQ(byDriver.size(), std::size(cases));
    EXPECT_EQ(QueryRows(dest, select + "by_copy order by id"), byDriver);
}

TEST(CopyWriterTest, UnreachableServerGivesNoWriter) {
    std::string error;
    // Port 1 on the local machine is expected to have no server, so the connection is refused
    // without leaving the host.
    auto writer = MakeCopyWriter("DRIVER=PostgreSQL Unicode;SERVER=127.0.0.1;PORT=1;"
                                 "DATABASE=none;UID=nobody;PWD=secret",
                                 "insert into t (a) values (?)", error);
    EXPECT_EQ(writer, nullptr);
    EXPECT_FALSE(error.empty());
    // The reason may end up in front of a user or in a log, so the password must not be part of
    // it.
    EXPECT_EQ(error.find("secret"), std::string::npos) << error;
}

// The COPY connection carries the password as well, so it keeps the SSL
// mode that the ODBC connection string asks for: the test server has no
// SSL, so a string that requires it gets no writer.
TEST(CopyWriterTest, SslModeOfTheConnectionStringHolds) {
    TempDir dir;
    const std::string dest = FreshDatabase(Dbms::Postgres, dir);
    ASSERT_FALSE(dest.empty());
    std::string error;
    // Shows that the setting is read and not just refused: "disable" suits a server without SSL.
    // The table t is not created here, so making a writer must not depend on it.
    ASSERT_NE(MakeCopyWriter(dest + ";SSLmode=disable", "insert into t (a) values (?)", error),
              nullptr)
        << error;
    auto writer = MakeCopyWriter(dest + ";SSLmode=require", "insert into t (a) values (?)", error);
    EXPECT_EQ(writer, nullptr);
    EXPECT_NE(error.find("SSL"), std::string::npos) << error;
    // libpq ends its messages with a line break; the caller must get the reason without it.
    EXPECT_NE(error.back(), '\n');
}

// A login role of the test server with a password that needs braces, for as
// long as the test runs.
class BracedPasswordRole {
public:
    explicit BracedPasswordRole(std::string admin) : m_admin(std::move(admin)) {}
    // The grant is taken back first, because PostgreSQL refuses to drop a role that still holds
    // privileges. Each step runs only if its counterpart did, so a skipped test leaves nothing to
    // undo.
    ~BracedPasswordRole() {
        if (!m_grant.empty())
            ExecSql(m_admin, {"revoke all on " + m_grant + " from " + Name});
        if (m_created)
            ExecSql(m_admin, {"drop role " + Name});
    }
    // False when the test user may not create roles.
    bool Create(const std::string& password) {
        // Asks for the right beforehand, so that a server without it leads to a skipped test
        // instead of a failed statement.
        if (QueryRows(m_admin,
                      "select case when rolcreaterole then 'yes' else 'no' end "
                      "from pg_roles where rolname = current_user") !=
            std::vector<std::vector<std::string>>{{"yes"}}) {
            return false;
        }
        ExecSql(m_admin, {"create role " + Name + " login password '" + password + "'"});
        // Set only after the statement has run, so the destructor drops no role that this object
        // did not create.
        m_created = true;
        return true;
    }
    void Grant(const std::string& table) {
        ExecSql(m_admin, {"grant select, insert on " + table + " to " + Name});
        // One table name is remembered for the revoke, so a role can be granted a single table; a
        // second call would replace the first name.
        m_grant = table;
    }
    // Roles belong to the whole PostgreSQL server, not to one database, so the random number keeps
    // runs that share a server apart.
    const std::string Name = "vesmar_pw" + std::to_string(std::random_device{}() % 1000000000u);

private:
    std::string m_admin;
    std::string m_grant;
    bool m_created = false;
};

// A password that holds ";", "}", "=" and another item's "key=" reaches the
// server whole over both connections, and the braced value's "SERVER=" and
// "PORT=" never take the place of the connection's own: read as items, the
// COPY connection would go to a host that does not exist. Nor do keys that
// the driver ignores ("Host", "User").
TEST(CopyWriterTest, BracedPasswordReachesTheServerWhole) {
    TempDir dir;
    const std::string dest = FreshDatabase(Dbms::Postgres, dir);
    ASSERT_FALSE(dest.empty());
    BracedPasswordRole role(dest);
    // ConnectValueText puts this in braces and doubles each "}", so it is written as
    // {k;SERVER=nowhere.invalid;PORT=1}}x=y}}}}}.
    const std::string password = "k;SERVER=nowhere.invalid;PORT=1}x=y}}";
    if (!role.Create(password))
        GTEST_SKIP() << "the test server's user may not create roles";
    // Named with its schema throughout, so that the admin and the new role mean the same table
    // whatever their search paths are.
    ExecSql(dest, {"create table public.braced (id integer, name varchar(20))"});
    role.Grant("public.braced");

    // The real SERVER and PORT come from the admin's string. Host and User stand last, where they
    // would win if they were taken as other names for the server and the login.
    const std::string connect = "DRIVER={PostgreSQL Unicode};PWD=" + ConnectValueText(password) +
                                ";UID=" + role.Name + ";SERVER=" + AttributeOf(dest, "SERVER") +
                                ";PORT=" + AttributeOf(dest, "PORT") +
                                ";DATABASE=" + AttributeOf(dest, "DATABASE") +
                                ";Host=nowhere.invalid;User=nobody";
    // The ODBC driver reads the same password.
    ExecSql(connect, {"insert into public.braced (id, name) values (1, 'odbc')"});

    std::string error;
    auto writer =
        MakeCopyWriter(connect, "insert into public.braced (id,name) values (?,?)", error);
    ASSERT_NE(writer, nullptr) << error;
    FieldList row = {Parameter("id", SQL_INTEGER, 10), Parameter("name", SQL_VARCHAR, 20)};
    row[0].Data.SetLong(2);
    row[1].Data.SetText("copy");
    ASSERT_EQ(writer->Write(row, 1, error), 0) << error;
    // Read back through the admin's connection: row 1 came through the ODBC driver and row 2
    // through COPY, both logged in as the new role.
    EXPECT_EQ(QueryRows(dest, "select id, name from public.braced order by id"),
              (Rows{{"1", "odbc"}, {"2", "copy"}}));

    // A wrong password in braces is refused, not cut at its ";".
    const std::string wrong = WithAttribute(connect, "PWD", "{k;SERVER=nowhere.invalid}");
    EXPECT_EQ(MakeCopyWriter(wrong, "insert into public.braced (id,name) values (?,?)", error),
              nullptr);
    // The word "password" in the reason shows that the server was reached and refused the login; a
    // value cut into items would have failed at finding the host instead.
    EXPECT_NE(error.find("password"), std::string::npos) << error;
}

}  // namespace
}  // namespace vesmar::test
