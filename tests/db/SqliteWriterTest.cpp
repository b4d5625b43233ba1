// The SQLite writer against a database file: each value arrives with the
// storage class and the bytes the SQLite driver gives it as a parameter, so
// a batch run leaves the values a row-mode run leaves; a failing batch
// leaves none of its rows; settings under which the driver stores values
// otherwise give no writer.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "engine/db/BulkWriter.h"
#include "engine/db/ConnectionInfo.h"
#include "engine/db/Odbc.h"
#include "tests/support/TestSupport.h"

namespace vesmar::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Makes a field with its buffer ready for the given type, so that a test can copy it for each row
// and just set the value. The default scale of -1 stands for none given, and the scale goes both
// into Precision and into the buffer.
_FLD_INFO Parameter(const char* name, int sqlType, int length, int scale = -1) {
    _FLD_INFO field;
    field.FieldName = name;
    field.SqlType = sqlType;
    field.Length = length;
    field.Precision = scale;
    field.Data.PrepareBuffer(sqlType, length, true, scale);
    return field;
}

// The one whole number a query on the connection gives; -1 when none.
long OneNumber(SQLHDBC connection, const char* query) {
    // Each step that fails returns -1 early, so a caller compares with the number it expects and a
    // failed query shows up as a mismatch. A query whose true answer is -1 could not be told from
    // a failure.
    StatementHandle statement;
    if (!statement.Allocate(connection))
        return -1;
    // SQLExecDirect takes a pointer to writable characters, so the text is copied rather than the
    // const cast away.
    std::string text = query;
    SQLINTEGER number = -1;
    SQLLEN indicator = 0;
    if (!Succeeded(
            SQLExecDirect(statement.Get(), reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS)) ||
        !Succeeded(SQLFetch(statement.Get())) ||
        !Succeeded(SQLGetData(statement.Get(), 1, SQL_C_SLONG, &number, 0, &indicator)))
        return -1;
    // Closing the cursor ends the read of the result. With autocommit off the transaction goes on,
    // and that is the state the test of the job's connection needs.
    SQLCloseCursor(statement.Get());
    return number;
}

// Every column's storage class and value as SQLite quotes it.
std::string Cells(const char* table) {
    // The storage class stands in front of the quoted value, so an integer 1 ("integer1") and a
    // real 1.0 ("real1.0") differ even where a plain select might show them alike. Ordering by id
    // lines up the rows of two tables for a comparison by position.
    return std::string(
               "select id, typeof(whole)||quote(whole), typeof(small)||quote(small), "
               "typeof(tiny)||quote(tiny), typeof(flag)||quote(flag), "
               "typeof(big)||quote(big), typeof(narrow)||quote(narrow), "
               "typeof(wide)||quote(wide), typeof(money)||quote(money), "
               "typeof(exact)||quote(exact), typeof(name)||quote(name), "
               "typeof(code)||quote(code), typeof(memo)||quote(memo), "
               "typeof(data)||quote(data), typeof(born)||quote(born), "
               "typeof(moment)||quote(moment), typeof(stamp)||quote(stamp), "
               "typeof(loose)||quote(loose) from ") +
           table + " order by id";
}

// Writes the same rows into two tables of identical layout, one through the SQLite writer and one
// through ODBC parameters, and then compares the cells. The driver's table is the yardstick, so no
// expected storage class is spelled out here.
TEST(SqliteWriterTest, ValuesArriveAsTheDriverWritesThem) {
    TempDir dir;
    const std::string dest = FreshDatabase(Dbms::Sqlite, dir);
    const char* columnsText =
        "(id integer, whole integer, small smallint, tiny tinyint, flag bit, big bigint, "
        "narrow real, wide double, money numeric(12,2), exact numeric(30,6), name varchar(20), "
        "code char(5), memo text, data blob, born date, moment time, stamp timestamp, loose)";
    // Both tables come from one column text, because a differing declared type would change
    // SQLite's column affinity and with it the stored value. The column `loose` has no type at
    // all, so SQLite keeps whatever class the writer bound.
    ExecSql(dest, {std::string("create table by_native ") + columnsText,
                   std::string("create table by_driver ") + columnsText});
    const FieldList columns = {Parameter("id", SQL_INTEGER, 10),
                               Parameter("whole", SQL_INTEGER, 10),
                               Parameter("small", SQL_SMALLINT, 5),
                               Parameter("tiny", SQL_TINYINT, 3),
                               Parameter("flag", SQL_BIT, 1),
                               Parameter("big", SQL_BIGINT, 19),
                               Parameter("narrow", SQL_REAL, 7),
                               Parameter("wide", SQL_DOUBLE, 15),
                               Parameter("money", SQL_NUMERIC, 12, 2),
                               Parameter("exact", SQL_NUMERIC, 30, 6),
                               Parameter("name", SQL_VARCHAR, 20),
                               Parameter("code", SQL_CHAR, 5),
                               Parameter("memo", SQL_LONGVARCHAR, 65536),
                               Parameter("data", SQL_LONGVARBINARY, 65536),
                               Parameter("born", SQL_TYPE_DATE, 10),
                               Parameter("moment", SQL_TYPE_TIME, 15),
                               Parameter("stamp", SQL_TYPE_TIMESTAMP, 26, 6),
                               Parameter("loose", SQL_VARCHAR, 30)};
    // Holds what differs from row to row in ways worth choosing by hand: limits of the integer
    // types, floats at the edge of their range, quotes and control characters in texts, fractions
    // of a second. The remaining columns are computed from the row number.
    struct Case {
        int Whole;
        int Small;
        int Tiny;
        long long Big;
        float Narrow;
        double Wide;
        const char* Exact;
        const char* Name;
        int Hour, Minute, Second;
        std::uint32_t Fraction;
        int Year;
        const char* Loose;
    };
    const Case cases[] = {
        {0, -32768, 0, -9223372036854775807LL - 1, 0.1f, 0.1, "0.000001", "", 0, 0, 0, 0, 1, "12"},
        {2147483647, 32767, 255, 9223372036854775807LL, 1.0f / 3, 1.0 / 3,
         "123456789012345678901234.123456", "Имя 'q' \"d\"", 23, 59, 59, 999999999, 9999, "1.50"},
        {-2147483647 - 1, 0, 7, 1LL << 53, 16777217.0f, 1e-7, "-1", "tab\tline\nend", 12, 0, 1,
         1000, 1970, " 7 "},
        {1, 1, 1, -1, -3.4e38f, -0.30000000000000004, "99.5", "x", 1, 2, 3, 500000000, 2024, "abc"},
        {-1, -1, 2, 10, FLT_MIN, DBL_MAX, "0", "  pad  ", 9, 8, 7, 120000, 2000, ""},
        {7, 100, 3, 0, FLT_MAX, 5e-324, "-0.5", "\\N", 0, 0, 59, 1000000, 10, "1e5"},
    };
    FieldList values;
    int id = 0;
    for (const Case& c : cases) {
        // Copying the column list brings names, types and prepared buffers along, and the setters
        // below fill in the values.
        FieldList row = columns;
        row[0].Data.SetLong(++id);
        row[1].Data.SetLong(c.Whole);
        row[2].Data.SetShort(static_cast<short>(c.Small));
        row[3].Data.FromText(std::to_string(c.Tiny));
        row[4].Data.SetBit(id % 2);
        row[5].Data.SetBigInt(c.Big);
        row[6].Data.SetFloat(c.Narrow);
        row[7].Data.SetDouble(c.Wide);
        // The column is numeric(12,2), so a double outside plus or minus 1e9 is replaced by 12.5.
        // That happens for DBL_MAX in the fifth row; 0.1 in the first goes in as it is.
        row[8].Data.SetDouble(c.Wide < 1e9 && c.Wide > -1e9 ? c.Wide : 12.5);
        row[9].Data.FromText(c.Exact);
        row[10].Data.SetText(c.Name);
        // Even rows give two characters to a char(5) column and odd rows fill it, so any padding
        // would have to be the same on both paths.
        row[11].Data.SetText(id % 2 == 0 ? "ab" : "abcde");
        // The length grows with the row: 20 letters in front of the name for id 1, 100 for id 5.
        row[12].Data.SetText(std::string(id * 20, static_cast<char>('a' + id)) + c.Name);
        // The array starts with a zero byte, so a writer that took the value for a terminated
        // string would store nothing of it. The last byte differs per row.
        const std::uint8_t bytes[] = {0, 9, 10, 92, 255, static_cast<std::uint8_t>(id)};
        row[13].Data.SetBytes(bytes, static_cast<int>(sizeof bytes));
        // Month and day follow from the id and stay valid for the six rows: id 1 gives 4 February,
        // id 6 gives 19 July.
        row[14].Data.SetDate(c.Year, 1 + id % 12, 1 + id * 3);
        row[15].Data.SetTime(c.Hour, c.Minute, c.Second, c.Fraction);
        row[16].Data.SetTimestamp(c.Year, 12, 31, c.Hour, c.Minute, c.Second, c.Fraction);
        row[17].Data.SetText(c.Loose);
        // The last row is NULL wherever a column may be.
        if (id == static_cast<int>(std::size(cases))) {
            // Starts at 1 because the id must stay set: Cells orders by it, and it pairs the rows
            // of both tables.
            for (std::size_t f = 1; f < row.size(); ++f) row[f].Data.SetNull(true);
        }
        // The writers take a batch as one flat list, row after row, with as many fields per row as
        // there are columns.
        values.insert(values.end(), row.begin(), row.end());
    }
    const std::string insert =
        "(id,whole,small,tiny,flag,big,narrow,wide,money,exact,name,code,memo,data,born,moment,"
        "stamp,loose) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    std::string error;
    auto native = MakeSqliteWriter(dest, nullptr, "insert into by_native " + insert, error);
    ASSERT_NE(native, nullptr) << error;
    // Write receives a list it may change, so the SQLite writer gets a copy and the driver below
    // starts from the same untouched values.
    FieldList nativeValues = values;
    ASSERT_EQ(native->Write(nativeValues, std::size(cases), error), 0) << error;

    ConnectionHandle connection;
    ASSERT_TRUE(connection.Connect(SharedEnvironment(), dest, error)) << error;
    ConnectionInfo info;
    LoadConnectionInfo(connection.Get(), info);
    // One row per statement: each value goes as the driver's own parameter.
    auto driver = MakeInsertWriter(info, "insert into by_driver " + insert, columns, 1);
    for (std::size_t r = 0; r < std::size(cases); ++r) {
        // Cuts one row out of the flat list. With 18 columns, row index 2 covers the fields 36 to
        // 53.
        FieldList row(values.begin() + static_cast<std::ptrdiff_t>(r * columns.size()),
                      values.begin() + static_cast<std::ptrdiff_t>((r + 1) * columns.size()));
        ASSERT_EQ(driver->Write(row, 1, error), 0) << error;
    }

    const Rows byDriver = QueryRows(dest, Cells("by_driver"));
    // Checked before the loop, since two empty results would otherwise agree with each other and
    // prove nothing.
    ASSERT_EQ(byDriver.size(), std::size(cases));
    const Rows byNative = QueryRows(dest, Cells("by_native"));
    ASSERT_EQ(byNative.size(), byDriver.size());
    for (std::size_t r = 0; r < byDriver.size(); ++r)
        EXPECT_EQ(byNative[r], byDriver[r]) << "row " << r + 1;
}

// Runs three batches through one writer, so it also shows that the writer can still be used after
// a failure. In both failing batches the third row is the bad one, which means two good rows came
// before it and have to disappear again.
TEST(SqliteWriterTest, AFailingBatchLeavesNoneOfItsRows) {
    TempDir dir;
    const std::string dest = FreshDatabase(Dbms::Sqlite, dir);
    ExecSql(dest, {"create table t (id integer primary key, name varchar(10) not null)",
                   "insert into t values (3, 'there')"});
    const FieldList columns = {Parameter("id", SQL_INTEGER, 10),
                               Parameter("name", SQL_VARCHAR, 10)};
    std::string error;
    auto writer = MakeSqliteWriter(dest, nullptr, "insert into t (id,name) values (?,?)", error);
    ASSERT_NE(writer, nullptr) << error;
    struct Case {
        const char* Name;
        int Ids[3];
        bool NullName;
        int Result;
        const char* Count;
    };
    // The table starts with id 3. The first batch meets that key in its last row, and the second
    // has a NULL in a not null column, so the count stays 1 both times. The third reuses the ids 4
    // to 6 of the second, which fits only if nothing of that batch stayed; 1 + 3 rows make 4.
    const Case cases[] = {
        {"a key twice", {1, 2, 3}, false, -1, "1"},
        {"a NULL refused", {4, 5, 6}, true, -1, "1"},
        {"all fit", {4, 5, 6}, false, 0, "4"},
    };
    for (const Case& c : cases) {
        FieldList values;
        for (int r = 0; r < 3; ++r) {
            FieldList row = columns;
            row[0].Data.SetLong(c.Ids[r]);
            row[1].Data.SetText("n");
            if (c.NullName && r == 2)
                row[1].Data.SetNull(true);
            values.insert(values.end(), row.begin(), row.end());
        }
        // Emptied for each case, so that the check below sees the message of this Write and not
        // that of the failure before.
        error.clear();
        EXPECT_EQ(writer->Write(values, 3, error), c.Result) << c.Name;
        EXPECT_EQ(error.empty(), c.Result == 0) << c.Name << ": " << error;
        EXPECT_EQ(QueryRows(dest, "select count(*) from t"), (Rows{{c.Count}})) << c.Name;
    }
}

// The job's connection works with autocommit off and has read the table (a
// "+" value's first number): its read lock does not keep a batch from
// committing, and it sees the batch's rows afterwards.
TEST(SqliteWriterTest, AReadOnTheJobsConnectionDoesNotHoldTheBatchBack) {
    TempDir dir;
    // The timeout bounds the wait for a lock, so a batch held back by the job's read would end in
    // an error within the test instead of a long wait.
    const std::string dest = FreshDatabase(Dbms::Sqlite, dir) + ";Timeout=1000";
    ExecSql(dest, {"create table t (id integer primary key)", "insert into t values (1)"});
    std::string error;
    ConnectionHandle job;
    ASSERT_TRUE(job.Connect(SharedEnvironment(), dest, error)) << error;
    // Switched off before the first select, so that the read opens a transaction which lasts until
    // SQLEndTran below. With autocommit on, the read lock would be gone before the batch starts
    // and the test would show nothing.
    SQLSetConnectAttr(job.Get(), SQL_ATTR_AUTOCOMMIT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_AUTOCOMMIT_OFF)), 0);
    EXPECT_EQ(OneNumber(job.Get(), "select max(id) from t"), 1);
    auto writer = MakeSqliteWriter(dest, job.Get(), "insert into t (id) values (?)", error);
    ASSERT_NE(writer, nullptr) << error;
    FieldList values = {Parameter("id", SQL_INTEGER, 10), Parameter("id", SQL_INTEGER, 10)};
    values[0].Data.SetLong(2);
    values[1].Data.SetLong(3);
    EXPECT_EQ(writer->Write(values, 2, error), 0) << error;
    // One row from the setup and two from the batch, counted on the job's own connection while the
    // writer still exists.
    EXPECT_EQ(OneNumber(job.Get(), "select count(*) from t"), 3);
    // The counting select belongs to an open transaction, and ODBC does not disconnect a
    // connection in that state, so it is ended before the handle goes.
    SQLEndTran(SQL_HANDLE_DBC, job.Get(), SQL_ROLLBACK);
}

// Settings under which the driver stores values otherwise give no writer; a
// setting the writer repeats on its own connection goes in only as a word.
TEST(SqliteWriterTest, DriverSettingsAreTakenOrRefused) {
    TempDir dir;
    const std::string dest = FreshDatabase(Dbms::Sqlite, dir);
    ExecSql(dest, {"create table t (id integer, born date)"});
    struct Case {
        const char* Items;
        bool Writer;
    };
    const Case cases[] = {
        {";JDConv=1", false},
        {";LoadExt=/nowhere/ext.so", false},
        {";SyncPragma={OFF; drop table t}", false},
        {";SyncPragma=0 --", false},
        {";JournalMode={WAL;x}", false},
        {";JDConv=0;SyncPragma=OFF;JournalMode=WAL;FKSupport=1;Timeout=500", true},
    };
    const FieldList columns = {Parameter("id", SQL_INTEGER, 10),
                               Parameter("born", SQL_TYPE_DATE, 10)};
    for (const Case& c : cases) {
        std::string error;
        // The items are appended to the connection string. Words and numbers in the last case are
        // accepted together, while a value with a semicolon or a trailing comment gives no writer.
        auto writer = MakeSqliteWriter(dest + c.Items, nullptr,
                                       "insert into t (id,born) values (?,?)", error);
        EXPECT_EQ(writer != nullptr, c.Writer) << c.Items << ": " << error;
        // A refusal has to come with a message, and a writer has to come without one.
        EXPECT_EQ(error.empty(), c.Writer) << c.Items;
        if (writer == nullptr)
            continue;
        FieldList row = columns;
        row[0].Data.SetLong(1);
        row[1].Data.SetDate(2024, 2, 29);
        EXPECT_EQ(writer->Write(row, 1, error), 0) << error;
    }
    // Exactly one row: the one accepted case wrote it and the refused ones left nothing. That the
    // table can be read at all also shows that the drop table inside a refused setting did not
    // run.
    EXPECT_EQ(QueryRows(dest, "select id, born from t"), (Rows{{"1", "2024-02-29"}}));
    std::string error;
    // A statement the database cannot prepare is reported when the writer is made, before any
    // Write, and the message names the table.
    EXPECT_EQ(MakeSqliteWriter(dest, nullptr, "insert into missing (id) values (?)", error),
              nullptr);
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

}  // namespace
}  // namespace vesmar::test
