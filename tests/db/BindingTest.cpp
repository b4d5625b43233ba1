/*
 * Checks how typed values travel between the program and a database over ODBC, against each DBMS
 * that the test support offers. Values are bound as parameters and inserted, then selected, bound
 * as columns and fetched, and the results are compared with what went in, partly through a
 * separate query helper. One statement slot serves the queries and, by default, the inserts, so a
 * test that writes while it reads brings a second statement. Binding comes before execution for
 * parameters and after it for columns. The last test needs no database and checks the readable
 * form of a statement with its parameter values.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/db/Binding.h"
#include "engine/db/ConnectionInfo.h"
#include "engine/db/ExpandParameters.h"
#include "engine/db/Odbc.h"
#include "res/ErrorText.h"
#include "tests/support/TestSupport.h"

namespace vesmar {
namespace {

using test::Dbms;

// Makes a field as the binding code expects it. PrepareFieldValue comes last because the value is
// set up from the type, length and precision stored just before.
_FLD_INFO Typed(const std::string& name, int sqlType, int length = 0, int precision = 0) {
    _FLD_INFO field;
    field.FieldName = name;
    field.SqlType = sqlType;
    field.Length = length;
    field.Precision = precision;
    PrepareFieldValue(field);
    return field;
}

// Appends whole pieces until the length is reached and cuts the rest: 36 characters for a length
// of 100000 are appended 2778 times, giving 100008, and 8 are cut off. The piece must not be
// empty, or the loop would not end.
std::string Repeat(const std::string& piece, std::size_t length) {
    std::string text;
    while (text.size() < length) text += piece;
    text.resize(length);
    return text;
}

class BindingTest : public ::testing::TestWithParam<Dbms> {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so the tests can rely on an open
    // connection and an allocated slot.
    void SetUp() override {
        m_connect = test::FreshDatabase(GetParam(), m_dir);
        ASSERT_FALSE(m_connect.empty());
        std::string error;
        ASSERT_TRUE(m_connection.Connect(SharedEnvironment(), m_connect, error)) << error;
        // Needs the open connection. The binding calls take m_info as their first argument, so it
        // must be filled before any of them.
        LoadConnectionInfo(m_connection.Get(), m_info);
        ASSERT_TRUE(m_slot.Allocate(m_connection.Get()));
    }

    // The column type for each DBMS, in the order SQLite, PostgreSQL, MariaDB.
    const char* Ddl(const char* sqlite, const char* postgres, const char* mariadb) const {
        switch (GetParam()) {
            case Dbms::Sqlite:
                return sqlite;
            case Dbms::Postgres:
                return postgres;
            case Dbms::MariaDb:
                return mariadb;
        }
        // Reached only by a value outside the three cases above.
        return "";
    }

    // Binds the parameters and runs the statement as every execution does:
    // long values are sent when the driver asks for them. The statement of
    // the slot given, by default the one that also runs the queries.
    void Execute(const std::string& sql, FieldList& parameters, StatementHandle* slot = nullptr) {
        StatementHandle& statement = slot != nullptr ? *slot : m_slot;
        // Closes an open cursor and drops the earlier bindings but keeps the handle. Any result
        // still being read from this slot is lost, so a test in the middle of a query must pass
        // another slot.
        FreeStatement(statement, false);
        std::string error;
        // Bound before the execution, because the driver takes the values from these buffers then;
        // the list must stay alive until the statement has run. ASSERT leaves only this helper,
        // not the test that called it.
        ASSERT_TRUE(BindParameters(m_info, statement.Get(), parameters, error)) << error;
        // SQLExecDirect takes a pointer to non-const text, so it gets a copy.
        std::string text = sql;
        SQLRETURN rc =
            SQLExecDirect(statement.Get(), reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
        // Receives the first return code, since SQL_NEED_DATA there is no failure but the driver's
        // request for the long values.
        rc = ExecuteWithLongData(statement.Get(), parameters, rc);
        ASSERT_TRUE(Succeeded(rc)) << sql << ": " << statement.Diagnostic();
    }

    // Runs a query and binds its columns to `fields`.
    void Select(const std::string& sql, FieldList& fields) {
        // Ends the previous query on the slot, so only one result set can be read at a time.
        FreeStatement(m_slot, false);
        std::string text = sql;
        SQLRETURN rc =
            SQLExecDirect(m_slot.Get(), reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
        ASSERT_TRUE(Succeeded(rc)) << sql << ": " << m_slot.Diagnostic();
        std::string error;
        // Bound after the execution, when the result set exists. Later fetches write into
        // `fields`, so the same list must be passed to Fetch and must outlive the reading.
        ASSERT_TRUE(BindColumns(m_info, m_slot.Get(), fields, error)) << error;
    }

    void Fetch(FieldList& fields) {
        std::string error;
        SQLRETURN rc = FetchRow(m_slot.Get(), fields, error);
        ASSERT_TRUE(Succeeded(rc)) << rc << ": " << error;
    }

    void ExpectEnd(FieldList& fields) {
        // Filled beforehand to show that the normal end of the data clears the text and does not
        // leave an old error standing.
        std::string error = "stale";
        EXPECT_EQ(FetchRow(m_slot.Get(), fields, error), SQL_NO_DATA);
        EXPECT_EQ(error, "");
    }

    // Members are destroyed in reverse order: the statement goes before its connection, and the
    // connection before the directory created first.
    test::TempDir m_dir;
    std::string m_connect;
    ConnectionHandle m_connection;
    ConnectionInfo m_info;
    StatementHandle m_slot;
};

// Every SQL type of the buffer table goes in through a parameter and comes
// back through a bound column (or SQLGetData for the long ones), and a NULL
// parameter comes back as a NULL that reads as the empty value.
TEST_P(BindingTest, EveryTypeAndItsNullSurviveARoundTrip) {
    // One row per SQL type, with the input as text and the text expected back. The two differ
    // where the form changes: bytes come back as hexadecimal, "abcd" as 0x61626364, and times come
    // back without their seconds.
    struct Case {
        const char* label;
        int sqlType;
        int length;
        int precision;
        const char* ddl;
        const char* input;     // FromText
        const char* expected;  // ToText of the fetched value
        const char* empty;     // ToText of a fetched NULL
        // ToText leaves the seconds out, 23:59:58 reads as 23:59, so they have to be compared on
        // their own.
        int seconds;           // of a time or timestamp, -1 when not checked
    } cases[] = {
        {"char", SQL_CHAR, 10, 0, "char(10)", "abcdefghij", "abcdefghij", "", -1},
        {"varchar", SQL_VARCHAR, 40, 0, "varchar(40)", "Ёлка и ель", "Ёлка и ель", "", -1},
        {"numeric", SQL_NUMERIC, 10, 2, "numeric(10,2)", "1234.5", "1234.5", "0", -1},
        {"decimal", SQL_DECIMAL, 10, 2, "decimal(10,2)", "-7.25", "-7.25", "0", -1},
        {"float", SQL_FLOAT, 15, 0, Ddl("float", "float8", "double"), "0.125", "0.125", "0", -1},
        {"double", SQL_DOUBLE, 15, 0, Ddl("double", "double precision", "double"), "1e10",
         "10000000000", "0", -1},
        {"integer", SQL_INTEGER, 10, 0, "integer", "-123456", "-123456", "0", -1},
        {"bigint", SQL_BIGINT, 19, 0, "bigint", "9000000000123", "9000000000123", "0", -1},
        {"smallint", SQL_SMALLINT, 5, 0, "smallint", "-32000", "-32000", "0", -1},
        {"real", SQL_REAL, 7, 0, Ddl("real", "real", "float"), "2.5", "2.5", "0", -1},
        {"date (ODBC 2)", SQL_DATE, 10, 0, "date", "31.12.2003", "31.12.2003", "01.01.1970", -1},
        {"date", SQL_TYPE_DATE, 10, 0, "date", "29.02.2004", "29.02.2004", "01.01.1970", -1},
        {"time (ODBC 2)", SQL_TIME, 8, 0, "time", "23:59:58", "23:59", "00:00", 58},
        {"time", SQL_TYPE_TIME, 8, 0, "time", "07:05:03", "07:05", "00:00", 3},
        {"timestamp (ODBC 2)", SQL_TIMESTAMP, 19, 0, Ddl("timestamp", "timestamp", "datetime"),
         "31.12.2003 23:59:58", "31.12.2003 23:59", "01.01.1970 00:00", 58},
        {"timestamp", SQL_TYPE_TIMESTAMP, 19, 0, Ddl("timestamp", "timestamp", "datetime"),
         "01.03.2004 00:00:01", "01.03.2004 00:00", "01.01.1970 00:00", 1},
        {"bit", SQL_BIT, 1, 0, Ddl("bit", "boolean", "bit(1)"), "1", "1", "0", -1},
        // A TINYINT is a number, signed where the column is.
        {"tinyint", SQL_TINYINT, 3, 0, Ddl("tinyint", "smallint", "tinyint"), "-5", "-5", "0", -1},
        // A NUMERIC wider than a double goes as its decimal text (SQLite's
        // NUMERIC would keep a double itself, so there it is a text column).
        {"wide numeric", SQL_NUMERIC, 18, 2, Ddl("varchar(30)", "numeric(18,2)", "decimal(18,2)"),
         "1234567890123456.78", "1234567890123456.78", "0", -1},
        {"varbinary", SQL_VARBINARY, 4, 0, Ddl("varbinary(4)", "bytea", "varbinary(4)"), "abcd",
         "0x61626364", "0x", -1},
        {"binary", SQL_BINARY, 3, 0, Ddl("binary(3)", "bytea", "binary(3)"), "xyz", "0x78797a",
         "0x", -1},
        {"longvarchar", SQL_LONGVARCHAR, 0, 0, Ddl("text", "text", "longtext"), "long text",
         "long text", "", -1},
        {"longvarbinary", SQL_LONGVARBINARY, 0, 0, Ddl("blob", "bytea", "longblob"), "\x01\x02\xff",
         "0x0102ff", "0x", -1},
    };
    int table = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets a table of its own, tc1, tc2 and so on, because the column type differs.
        const std::string name = "tc" + std::to_string(++table);
        test::ExecSql(m_connect, {"create table " + name + " (id integer, v " + c.ddl + ")"});
        // The order follows the markers of the insert below: id first, then the value.
        FieldList parameters = {Typed("ID", SQL_INTEGER, 10),
                                Typed("V", c.sqlType, c.length, c.precision)};
        ASSERT_TRUE(parameters[1].Data.FromText(c.input));
        // Kept to find out whether the execution gave the value another buffer.
        const void* bound = parameters[1].Data.Buffer;
        parameters[0].Data.SetLong(1);
        const std::string insert = "insert into " + name + " (id, v) values (?, ?)";
        Execute(insert, parameters);
        // The same value buffers, bound again without being reallocated.
        EXPECT_EQ(parameters[1].Data.Buffer, bound);
        parameters[0].Data.SetLong(2);
        parameters[1].Data.SetNull(true);
        Execute(insert, parameters);
        // Asked through the query helper, so that a NULL stored wrongly is noticed even if the
        // binding code would read it back as expected.
        EXPECT_EQ(test::QueryRows(m_connect, "select v from " + name + " where id = 2"),
                  (std::vector<std::vector<std::string>>{{"NULL"}}));

        // The value first, so that a long one is read before a bound column.
        FieldList fields = {Typed("V", c.sqlType, c.length, c.precision),
                            Typed("ID", SQL_INTEGER, 10)};
        // Sorted by id, so the first row holds the value and the second the NULL.
        Select("select v, id from " + name + " order by id", fields);
        // Bound columns are written by the driver at this address. A new buffer after the binding
        // would leave it writing to the old one, hence the comparison after both fetches.
        const void* column = fields[1].Data.Buffer;
        Fetch(fields);
        EXPECT_EQ(fields[1].Data.GetLong(), 1);
        EXPECT_FALSE(fields[0].Data.IsNull());
        std::string fetched = fields[0].Data.ToText();
        // A CHAR column may come back padded with blanks. For text of blanks only,
        // find_last_not_of gives npos, and npos + 1 is 0, so everything is erased.
        if (c.sqlType == SQL_CHAR)
            fetched.erase(fetched.find_last_not_of(' ') + 1);
        EXPECT_EQ(fetched, c.expected);
        if (c.seconds >= 0) {
            SQL_TIME_STRUCT time{};
            SQL_TIMESTAMP_STRUCT timestamp{};
            // Both getters run on every time value; the C type then tells which of the two
            // structures holds the seconds to compare.
            fields[0].Data.GetTime(time);
            fields[0].Data.GetTimestamp(timestamp);
            EXPECT_EQ(fields[0].Data.CType == SQL_C_TIME ? time.second : timestamp.second,
                      c.seconds);
        }
        Fetch(fields);
        EXPECT_EQ(fields[1].Data.GetLong(), 2);
        // The same fields held the value of row 1 a moment ago, so this also shows that nothing of
        // it is left in the NULL.
        EXPECT_TRUE(fields[0].Data.IsNull());
        EXPECT_EQ(fields[0].Data.ToText(), c.empty);
        EXPECT_EQ(fields[1].Data.Buffer, column) << "a bound column keeps its buffer";
        ExpectEnd(fields);
    }
}

TEST_P(BindingTest, LongTextIsReadCompletelyAndWrittenBack) {
    const char* ddl = Ddl("text", "text", "longtext");
    test::ExecSql(m_connect, {std::string("create table lt (id integer, v ") + ddl + ")",
                              std::string("create table lt2 (id integer, v ") + ddl + ")"});
    const std::string big = Repeat("0123456789abcdefghijklmnopqrstuvwxyz", 100000);
    struct Row {
        int id;
        const std::string* text;  // nullptr: NULL
    };
    const std::string shortText = "short";
    const std::string empty;
    // The order matters: the short text follows the big one to show that the buffer is kept and no
    // tail remains, and the empty text follows the NULL to show that the NULL mark is lifted
    // again.
    const Row rows[] = {{1, &big}, {2, &shortText}, {3, nullptr}, {4, &empty}};

    // The long parameter comes first, so its token is 0.
    FieldList parameters = {Typed("V", SQL_LONGVARCHAR), Typed("ID", SQL_INTEGER, 10)};
    for (const Row& row : rows) {
        parameters[1].Data.SetLong(row.id);
        if (row.text == nullptr) {
            // The value object is shared by all rows, so the text of the row before is emptied as
            // well as marked NULL.
            parameters[0].Data.Clear();
            parameters[0].Data.SetNull(true);
        } else {
            ASSERT_TRUE(parameters[0].Data.SetText(*row.text));
        }
        Execute("insert into lt (v, id) values (?, ?)", parameters);
    }

    // The long column comes last here, the reverse of the round trip test, so both places in the
    // row are covered.
    FieldList fields = {Typed("ID", SQL_INTEGER, 10), Typed("V", SQL_LONGVARCHAR)};
    Select("select id, v from lt order by id", fields);
    const char* firstBuffer = nullptr;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        Fetch(fields);
        ASSERT_EQ(fields[0].Data.GetLong(), row.id);
        // A reference into the fetched fields: the next Fetch overwrites it, so everything that
        // needs the value happens within this round.
        const CDataValue& value = fields[1].Data;
        EXPECT_TRUE(value.LongData);
        if (row.text == nullptr) {
            EXPECT_TRUE(value.IsNull());
            EXPECT_EQ(value.BufferLength, 0);
            // A NULL still gives a valid pointer to an empty string, so a caller may read the text
            // without asking for NULL first.
            EXPECT_STREQ(value.GetText(), "");
        } else {
            EXPECT_FALSE(value.IsNull());
            ASSERT_NE(value.GetText(), nullptr);
            // strlen stops at the first zero, so equal sizes show that the text is ended in the
            // right place, also when a longer one was in the buffer before.
            EXPECT_EQ(std::strlen(value.GetText()), row.text->size());
            EXPECT_TRUE(value.GetText() == *row.text);
        }
        if (row.id == 1)
            firstBuffer = value.TextBuffer;
        // A shorter text fits the buffer of the longer one: no new buffer.
        if (row.id == 2) {
            EXPECT_EQ(value.TextBuffer, firstBuffer);
        }

        FieldList back = {Typed("ID", SQL_INTEGER, 10), Typed("V", SQL_LONGVARCHAR)};
        back[0].Data.SetLong(row.id);
        ASSERT_TRUE(back[1].Data.Assign(value));
        // The NULL mark is set explicitly after the text has been taken over, so that row 3 is
        // written as NULL and row 4 as an empty text.
        back[1].Data.SetNull(value.IsNull());
        // A statement of its own: m_slot still has its cursor open on lt, and using it for the
        // insert would end the reading after the first row.
        StatementHandle writer;
        ASSERT_TRUE(writer.Allocate(m_connection.Get()));
        std::string error;
        ASSERT_TRUE(BindParameters(m_info, writer.Get(), back, error)) << error;
        std::string insert = "insert into lt2 (id, v) values (?, ?)";
        SQLRETURN rc =
            SQLExecDirect(writer.Get(), reinterpret_cast<SQLCHAR*>(insert.data()), SQL_NTS);
        // Expected for all four rows, the NULL and the empty one included. The binding only
        // announces the value; ExecuteWithLongData then delivers it.
        EXPECT_EQ(rc, SQL_NEED_DATA) << "a long value is sent at execution";
        rc = ExecuteWithLongData(writer.Get(), back, rc);
        ASSERT_TRUE(Succeeded(rc)) << writer.Diagnostic();
    }
    ExpectEnd(fields);

    const auto copied = test::QueryRows(m_connect, "select id, v from lt2 order by id");
    ASSERT_EQ(copied.size(), 4u);
    EXPECT_TRUE(copied[0][1] == big) << copied[0][1].size();
    EXPECT_EQ(copied[1][1], shortText);
    // NULL and the empty text must arrive as two different things.
    EXPECT_EQ(copied[2][1], "NULL");
    EXPECT_EQ(copied[3][1], "");
}

TEST_P(BindingTest, LongBytesKeepTheirLengthAndNullStaysApartFromEmpty) {
    const char* ddl = Ddl("blob", "bytea", "longblob");
    test::ExecSql(m_connect, {std::string("create table lb (id integer, v ") + ddl + ")",
                              std::string("create table lb2 (id integer, v ") + ddl + ")"});
    std::vector<std::uint8_t> many(5000);
    // The conversion keeps the low 8 bits: 36 * 7 is 252, and 37 * 7 = 259 becomes 3. Zero bytes
    // occur too, first at index 0, so code that took the bytes for zero-ended text would lose
    // data.
    for (std::size_t i = 0; i < many.size(); ++i) many[i] = static_cast<std::uint8_t>(i * 7);
    const std::vector<std::uint8_t> one = {0xab};
    const std::vector<std::uint8_t> none;
    struct Row {
        int id;
        const std::vector<std::uint8_t>* bytes;  // nullptr: NULL
    };
    // The last row repeats the single byte after longer, NULL and empty values, which shows that
    // the length follows each value and does not stay from an earlier one.
    const Row rows[] = {{1, &one}, {2, &many}, {3, nullptr}, {4, &none}, {5, &one}};

    FieldList parameters = {Typed("ID", SQL_INTEGER, 10), Typed("V", SQL_LONGVARBINARY)};
    for (const Row& row : rows) {
        parameters[0].Data.SetLong(row.id);
        CDataValue& value = parameters[1].Data;
        // One value object serves all five rows, so it is prepared as a long binary again before
        // each filling.
        value.PrepareBuffer(SQL_LONGVARBINARY, 1, true);
        if (row.bytes == nullptr) {
            value.Clear();
            value.SetNull(true);
        } else if (row.bytes->empty()) {
            // Cleared but not marked NULL: this is the empty value, which must come back with
            // length 0 and IsNull false.
            value.Clear();
        } else {
            ASSERT_TRUE(value.SetBytes(row.bytes->data(), static_cast<int>(row.bytes->size())));
        }
        Execute("insert into lb (id, v) values (?, ?)", parameters);
    }

    FieldList fields = {Typed("ID", SQL_INTEGER, 10), Typed("V", SQL_LONGVARBINARY)};
    Select("select id, v from lb order by id", fields);
    // Allocated once for all rows, as Execute frees its bindings each time. m_slot cannot be used
    // because it is reading lb.
    StatementHandle writer;
    ASSERT_TRUE(writer.Allocate(m_connection.Get()));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        Fetch(fields);
        ASSERT_EQ(fields[0].Data.GetLong(), row.id);
        const CDataValue& value = fields[1].Data;
        EXPECT_EQ(value.IsNull(), row.bytes == nullptr);
        const std::size_t size = row.bytes == nullptr ? 0 : row.bytes->size();
        // Bytes have no end mark, so BufferLength is the only measure of them. It must be 0 both
        // for NULL and for the empty value, and only IsNull tells these apart.
        ASSERT_EQ(value.BufferLength, static_cast<int>(size));
        // An empty vector may give a null pointer from data(), which memcmp must not receive.
        if (size > 0) {
            EXPECT_EQ(std::memcmp(value.GetBytes(), row.bytes->data(), size), 0);
        }

        FieldList back = {Typed("ID", SQL_INTEGER, 10), Typed("V", SQL_LONGVARBINARY)};
        back[0].Data.SetLong(row.id);
        // A plain assignment this time, without the separate SetNull of the text test: the copy
        // has to bring along the bytes, the length and the NULL mark.
        back[1].Data = value;
        Execute("insert into lb2 (id, v) values (?, ?)", back, &writer);
    }
    ExpectEnd(fields);

    // length of a NULL is NULL, which coalesce turns into -1; so row 3 gives -1 while the empty
    // value in row 4 gives 0.
    EXPECT_EQ(test::QueryRows(m_connect, "select id, coalesce(length(v), -1) from lb2 order by id"),
              (std::vector<std::vector<std::string>>{
                  {"1", "1"}, {"2", "5000"}, {"3", "-1"}, {"4", "0"}, {"5", "1"}}));
    FieldList check = {Typed("V", SQL_LONGVARBINARY)};
    Select("select v from lb2 where id = 2", check);
    Fetch(check);
    ASSERT_EQ(check[0].Data.BufferLength, 5000);
    // The lengths above say nothing about the content, so the longest value is read back and
    // compared byte by byte.
    EXPECT_EQ(std::memcmp(check[0].Data.GetBytes(), many.data(), many.size()), 0);
}

TEST_P(BindingTest, FailuresNameTheParameterOrField) {
    std::string error;
    // The first entry is valid and the second has the type code 0, so the message must name the
    // entry that failed and not just the first in the list.
    FieldList parameters = {Typed("ID", SQL_INTEGER, 10), Typed("ODD", 0)};
    EXPECT_FALSE(BindParameters(m_info, m_slot.Get(), parameters, error));
    // rfind with start 0 finds only a match at the very beginning, so this tests how the message
    // starts and allows more text after it. Parameters are reported with error 121, columns with
    // 122.
    EXPECT_EQ(error.rfind(GetErrorText(121, "ODD\n"), 0), 0u) << error;

    // The valid entry may already be bound when the second one fails, so the slot is reset before
    // the next attempt.
    FreeStatement(m_slot, false);
    FieldList fields = {Typed("ID", SQL_INTEGER, 10), Typed("ODD", 0)};
    EXPECT_FALSE(BindColumns(m_info, m_slot.Get(), fields, error));
    EXPECT_EQ(error.rfind(GetErrorText(122, "ODD\n"), 0), 0u) << error;

    // Fetching from a statement that has no result set.
    FreeStatement(m_slot, false);
    // Emptied first, so that a text found afterwards must come from this fetch and not from the
    // failed binding.
    error.clear();
    EXPECT_EQ(FetchRow(m_slot.Get(), fields, error), SQL_ERROR);
    EXPECT_FALSE(error.empty());
}

TEST_P(BindingTest, FreeStatementKeepsOrDropsTheSlot) {
    test::ExecSql(m_connect, {"create table t (id integer)", "insert into t values (7)"});
    FieldList fields = {Typed("ID", SQL_INTEGER, 10)};
    Select("select id from t", fields);
    // One row is read but not the end of the data, so the cursor is still open when the slot is
    // freed for reuse.
    Fetch(fields);
    // Closed, unbound and reset, the slot runs the next statement.
    FreeStatement(m_slot, false);
    ASSERT_TRUE(m_slot.IsAllocated());
    Select("select id from t", fields);
    Fetch(fields);
    EXPECT_EQ(fields[0].Data.GetLong(), 7);
    // With true the handle itself is given back; the slot would have to be allocated again before
    // another statement.
    FreeStatement(m_slot, true);
    EXPECT_FALSE(m_slot.IsAllocated());
    FreeStatement(m_slot, true);  // an empty slot is left alone
    EXPECT_FALSE(m_slot.IsAllocated());
}

// Repeats the fixture's tests for each entry of AllDbms and puts the DBMS name into the test name.
// GoogleTest accepts only letters, digits and underscores there, and the names must differ.
INSTANTIATE_TEST_SUITE_P(AllDbms, BindingTest, ::testing::ValuesIn(test::AllDbms()),
                         [](const auto& info) { return test::DbmsName(info.param); });

TEST(ExpandParametersTest, ShowsValuesInPlaceOfTheMarkers) {
    // Nine values for nine markers, one for each kind the expansion has to show. They start
    // without a type and get their content from the setters below.
    FieldList parameters(9);
    parameters[0].Data.SetLong(1);
    parameters[1].Data.SetText("Nut");
    parameters[2].Data.SetDate(2003, 12, 31);
    parameters[3].Data.SetTime(23, 59, 58);
    parameters[4].Data.SetTimestamp(2003, 12, 31, 23, 59, 58, 0);
    parameters[5].Data.SetDouble(1234.5);
    const std::uint8_t bytes[] = {0x0a, 0xff};
    parameters[6].Data.SetBytes(bytes, 2);
    parameters[7].Data.SetText("it's");
    // The NULL gets a type first and is then marked, as a NULL parameter of a real statement would
    // be.
    parameters[8].Data.PrepareBuffer(SQL_VARCHAR, 10, true);
    parameters[8].Data.SetNull(true);
    const std::string expanded = ExpandParameters(
        "insert into goods (id,name,d,t,ts,price,code,note,gone) values (?,?,?,?,?,?,?,?,?)",
        parameters);
    // Numbers stand bare; text, dates, times and bytes stand in quotes, and NULL has none. Times
    // lose their seconds, 23:59:58 is shown as 23:59. The apostrophe in "it's" is not doubled, so
    // the result is for reading and not for running.
    EXPECT_EQ(
        expanded,
        "insert into goods (id,name,d,t,ts,price,code,note,gone) values (1,'Nut','31.12.2003',"
        "'23:59','31.12.2003 23:59',1234.5,'0x0aff','it's',NULL)");

    // Markers beyond the list stay; a "?" inside a value is not taken for one.
    FieldList two(2);
    // If inserted text were searched again, the mark inside a?b would take the -5 meant for the
    // second marker.
    two[0].Data.SetText("a?b");
    two[1].Data.SetShort(-5);
    EXPECT_EQ(ExpandParameters("select ? , ?, ? from t", two), "select 'a?b' , -5, ? from t");
    // Values without a marker are ignored and the statement comes back unchanged.
    EXPECT_EQ(ExpandParameters("select 1 from t", two), "select 1 from t");
}

}  // namespace
}  // namespace vesmar
