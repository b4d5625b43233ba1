// Data fidelity of whole runs: what a job copies from one data source to
// another arrives as it left. NULL stays NULL in every column type and stays
// apart from the empty value of its type; texts keep every character (full
// column length, Cyrillic, characters Windows-1251 cannot hold, 100 000
// characters); byte strings keep their zero bytes; dates, integers and
// NUMERIC(15,4) values at the edges of their ranges survive. A REPLACE run
// over its own result executes no change statement, and NULLs that become
// values (and back) are updated. Every test runs on each pair of data sources;
// an SQLite destination also takes whole values into columns without a size.
//
// One limit of the program's values is tested as it is: NUMERIC travels as a
// double (15 significant digits).
//
// Values are compared as the test reads them back with typed ODBC reads
// (integers as 64-bit numbers, dates as date records, byte strings as bytes),
// so that each DBMS's own text forms play no part.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/db/Odbc.h"
#include "tests/support/JobRun.h"

namespace vesmar::test {
namespace {

// --- Columns ----------------------------------------------------------------

enum class Kind { Integer, Numeric, Double, Text, Date, Time, Timestamp, Bytes };

struct Column {
    const char* Name;
    Kind ValueKind;
    // The column type on SQLite, PostgreSQL and MariaDB.
    const char* Sqlite;
    const char* Postgres;
    const char* MariaDb;
};

// Every common column type once; ID is the key.
const std::vector<Column>& Columns() {
    static const std::vector<Column> columns = {
        {"id", Kind::Integer, "integer not null", "integer not null", "int not null"},
        {"n_int", Kind::Integer, "integer", "integer", "int"},
        {"n_big", Kind::Integer, "bigint", "bigint", "bigint"},
        {"n_small", Kind::Integer, "smallint", "smallint", "smallint"},
        {"n_num", Kind::Numeric, "numeric(15,4)", "numeric(15,4)", "decimal(15,4)"},
        {"n_dbl", Kind::Double, "double", "double precision", "double"},
        {"s_var", Kind::Text, "varchar(40)", "varchar(40)", "varchar(40)"},
        {"s_chr", Kind::Text, "char(10)", "char(10)", "char(10)"},
        {"s_txt", Kind::Text, "text", "text", "longtext"},
        {"d_date", Kind::Date, "date", "date", "date"},
        {"d_time", Kind::Time, "time", "time", "time"},
        {"d_ts", Kind::Timestamp, "timestamp", "timestamp", "datetime"},
        {"b_bin", Kind::Bytes, "blob", "bytea", "longblob"},
    };
    return columns;
}

const char* TypeOn(const Column& column, Dbms dbms) {
    switch (dbms) {
        case Dbms::Sqlite:
            return column.Sqlite;
        case Dbms::Postgres:
            return column.Postgres;
        case Dbms::MariaDb:
            return column.MariaDb;
    }
    return "";
}

// A row: one value per column of Columns(), in their canonical text (see
// ReadRows); nullopt is NULL. Byte strings are given as hexadecimal digits.
using Value = std::optional<std::string>;
using Row = std::vector<Value>;

std::string Repeat(const std::string& piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// The euro sign, which Windows-1251 holds, and characters it cannot hold:
// Chinese, an emoji, Latin letters with diacritics.
const std::string kForeign = "€中文😀ĀŁőž";  // 8 characters

// 40 characters each.
const std::string kCyrillic40 = Repeat("Съешь", 8);
const std::string kForeign40 = Repeat(kForeign, 5);

// 10 characters each.
const std::string kCyrillic10 = "Ёлка-палка";
const std::string kForeign10 = "😀€中文ĀŁőžЖЯ";

// 100 000 characters, Cyrillic and foreign ones mixed.
std::string LongText() {
    return Repeat("Ab€я中😀Жqё ", 10000);
}

// 100 000 bytes with zero bytes all through them.
std::string LongBytes() {
    return Repeat("00ff7f8000000a0d5c27", 10000);
}

// The smallest date both ends of the pair can hold.
std::string MinDate(Dbms a, Dbms b) {
    return a == Dbms::MariaDb || b == Dbms::MariaDb ? "1000-01-01" : "0001-01-01";
}

// --- Reading back -----------------------------------------------------------

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

// A decimal number without trailing zeros after its point ("12.5000" gives
// "12.5", "0.0000" gives "0", "-0" gives "0").
std::string PlainDecimal(std::string text) {
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    if (text == "-0" || text.empty())
        text = "0";
    return text;
}

// A double as 15 significant digits: all that a double keeps through text.
std::string DoubleText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

// Reads a column in pieces as `cType` (SQL_C_CHAR or SQL_C_BINARY).
bool ReadPieces(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT cType, Value& value) {
    std::string data;
    char buffer[8192];
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc =
            SQLGetData(statement, column, cType, buffer, sizeof buffer, &indicator);
        if (rc == SQL_NO_DATA)
            break;
        if (!Succeeded(rc))
            return false;
        if (indicator == SQL_NULL_DATA) {
            value.reset();
            return true;
        }
        const SQLLEN room = cType == SQL_C_CHAR ? sizeof buffer - 1 : sizeof buffer;
        if (indicator == SQL_NO_TOTAL || indicator > room) {
            // A text piece may stop short of a multibyte character.
            data.append(buffer, cType == SQL_C_CHAR ? strnlen(buffer, room) : room);
            continue;
        }
        data.append(buffer, static_cast<std::size_t>(indicator));
        break;
    }
    value = cType == SQL_C_BINARY ? Hex(data) : data;
    return true;
}

// One column of the current row in canonical text, read with the C type of
// its kind; false on an ODBC failure.
bool ReadValue(SQLHSTMT statement, SQLUSMALLINT column, Kind kind, Value& value) {
    SQLLEN indicator = 0;
    char text[128];
    switch (kind) {
        case Kind::Integer: {
            SQLBIGINT number = 0;
            if (!Succeeded(SQLGetData(statement, column, SQL_C_SBIGINT, &number, 0, &indicator)))
                return false;
            value = std::to_string(number);
            break;
        }
        case Kind::Numeric: {
            if (!Succeeded(
                    SQLGetData(statement, column, SQL_C_CHAR, text, sizeof text, &indicator))) {
                return false;
            }
            value = PlainDecimal(text);
            break;
        }
        case Kind::Double: {
            double number = 0;
            if (!Succeeded(SQLGetData(statement, column, SQL_C_DOUBLE, &number, 0, &indicator)))
                return false;
            value = DoubleText(number);
            break;
        }
        case Kind::Text:
            return ReadPieces(statement, column, SQL_C_CHAR, value);
        case Kind::Bytes:
            return ReadPieces(statement, column, SQL_C_BINARY, value);
        case Kind::Date: {
            SQL_DATE_STRUCT date{};
            if (!Succeeded(SQLGetData(statement, column, SQL_C_TYPE_DATE, &date, sizeof date,
                                      &indicator))) {
                return false;
            }
            std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
            value = text;
            break;
        }
        case Kind::Time: {
            SQL_TIME_STRUCT time{};
            if (!Succeeded(SQLGetData(statement, column, SQL_C_TYPE_TIME, &time, sizeof time,
                                      &indicator))) {
                return false;
            }
            std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.hour, time.minute, time.second);
            value = text;
            break;
        }
        case Kind::Timestamp: {
            SQL_TIMESTAMP_STRUCT ts{};
            if (!Succeeded(SQLGetData(statement, column, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts,
                                      &indicator))) {
                return false;
            }
            std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", ts.year, ts.month,
                          ts.day, ts.hour, ts.minute, ts.second);
            value = text;
            if (ts.fraction != 0) {
                std::snprintf(text, sizeof text, ".%09u", static_cast<unsigned>(ts.fraction));
                *value += text;
            }
            break;
        }
    }
    if (indicator == SQL_NULL_DATA)
        value.reset();
    return true;
}

// Every row of the table, ordered by ID, each column read by its kind.
std::vector<Row> ReadRows(const std::string& connect, const std::string& table) {
    std::vector<Row> rows;
    ConnectionHandle connection;
    std::string error;
    if (!connection.Connect(SharedEnvironment(), connect, error)) {
        ADD_FAILURE() << "cannot connect: " << error;
        return rows;
    }
    std::string query = "select ";
    for (const Column& column : Columns()) query += std::string(column.Name) + ",";
    query.back() = ' ';
    query += "from " + table + " order by id";
    StatementHandle statement;
    if (!statement.Allocate(connection.Get())) {
        ADD_FAILURE() << "cannot allocate a statement";
        return rows;
    }
    if (!Succeeded(SQLExecDirect(statement.Get(),
                                 reinterpret_cast<SQLCHAR*>(const_cast<char*>(query.c_str())),
                                 SQL_NTS))) {
        ADD_FAILURE() << query << ": " << statement.Diagnostic();
        return rows;
    }
    for (;;) {
        const SQLRETURN rc = SQLFetch(statement.Get());
        if (rc == SQL_NO_DATA)
            break;
        if (!Succeeded(rc)) {
            ADD_FAILURE() << "fetch: " << statement.Diagnostic();
            break;
        }
        Row& row = rows.emplace_back();
        for (std::size_t i = 0; i < Columns().size(); ++i) {
            if (!ReadValue(statement.Get(), static_cast<SQLUSMALLINT>(i + 1),
                           Columns()[i].ValueKind, row.emplace_back())) {
                ADD_FAILURE() << "reading " << Columns()[i].Name << ": " << statement.Diagnostic();
                return rows;
            }
        }
    }
    return rows;
}

// A short form of a value for failure messages: long ones by length and ends.
std::string Shown(const Value& value) {
    if (!value)
        return "NULL";
    if (value->size() <= 90)
        return "'" + *value + "'";
    return "'" + value->substr(0, 40) + "...' (" + std::to_string(value->size()) + " bytes) ...'" +
           value->substr(value->size() - 40) + "'";
}

// Compares two tables value by value and names every value that differs.
void ExpectSameRows(const std::vector<Row>& actual, const std::vector<Row>& expected,
                    const std::string& context) {
    ASSERT_EQ(actual.size(), expected.size()) << context;
    for (std::size_t r = 0; r < expected.size(); ++r) {
        for (std::size_t c = 0; c < Columns().size(); ++c) {
            EXPECT_EQ(actual[r][c], expected[r][c])
                << "row " << r + 1 << ", column " << Columns()[c].Name << ": got "
                << Shown(actual[r][c]) << ", expected " << Shown(expected[r][c]) << "\n"
                << context;
        }
    }
}

// --- Writing the source -----------------------------------------------------

std::string Literal(const Value& value, Kind kind, Dbms dbms) {
    if (!value)
        return "NULL";
    switch (kind) {
        case Kind::Integer:
        case Kind::Numeric:
        case Kind::Double:
            return *value;
        case Kind::Bytes:
            return dbms == Dbms::Postgres ? "decode('" + *value + "', 'hex')" : "X'" + *value + "'";
        default:
            return "'" + *value + "'";
    }
}

std::string CreateTable(const std::string& table, Dbms dbms) {
    std::string sql = "create table " + table + " (";
    for (const Column& column : Columns())
        sql += std::string(column.Name) + " " + TypeOn(column, dbms) + ",";
    sql.back() = ')';
    return sql;
}

std::vector<std::string> TableWithRows(const std::string& table, Dbms dbms,
                                       const std::vector<Row>& rows) {
    std::vector<std::string> sql = {CreateTable(table, dbms),
                                    "create unique index " + table + "_id on " + table + " (id)"};
    for (const Row& row : rows) {
        std::string insert = "insert into " + table + " values (";
        for (std::size_t c = 0; c < Columns().size(); ++c)
            insert += Literal(row[c], Columns()[c].ValueKind, dbms) + ",";
        insert.back() = ')';
        sql.push_back(insert);
    }
    return sql;
}

// The field map that copies every column by name, ID the key; `bytesFlag`
// goes in front of the byte-string column ("N:" leaves it out of the
// comparison and the UPDATE).
std::string FieldMap(const std::string& bytesFlag = "") {
    std::string map;
    for (const Column& column : Columns()) {
        if (!map.empty())
            map += "; ";
        std::string name = column.Name;
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (name == "ID")
            map += "K:";
        if (column.ValueKind == Kind::Bytes)
            map += bytesFlag;
        map += name + "=$" + name;
    }
    return map;
}

std::string SelectAll(const std::string& table) {
    std::string query = "select ";
    for (const Column& column : Columns()) query += std::string(column.Name) + ", ";
    query.resize(query.size() - 2);
    return query + " from " + table + " order by id";
}

// --- Rows -------------------------------------------------------------------

// NULL in every column but the key.
Row NullRow(int id) {
    Row row(Columns().size());
    row[0] = std::to_string(id);
    return row;
}

// The empty value of every type, which a NULL reads as inside the program:
// none of them may turn into NULL, nor a NULL into one of them.
Row EmptyRow(int id) {
    return {std::to_string(id),
            "0",
            "0",
            "0",
            "0",
            "0",
            "",
            kCyrillic10,
            "",
            "1970-01-01",
            "00:00:00",
            "1970-01-01 00:00:00",
            ""};
}

Row TypicalRow(int id) {
    return {std::to_string(id),
            "42",
            "9000000000123",
            "-7",
            "12.5",
            "1.5",
            "Гайка М6",
            kCyrillic10,
            "Простой текст",
            "2024-02-29",
            "12:34:56",
            "2024-02-29 12:34:56",
            "00ff00"};
}

class FidelityTest : public ::testing::TestWithParam<std::pair<Dbms, Dbms>> {
protected:
    void SetUp() override {
        m_sourceDbms = GetParam().first;
        m_destDbms = GetParam().second;
        m_source = FreshDatabase(m_sourceDbms, m_dir);
        m_dest = FreshDatabase(m_destDbms, m_dir);
        ASSERT_FALSE(m_source.empty());
        ASSERT_FALSE(m_dest.empty());
    }

    // Fills the source table "src" with `rows` and makes the empty
    // destination table "dst".
    void MakeTables(const std::vector<Row>& rows) {
        ExecSql(m_source, TableWithRows("src", m_sourceDbms, rows));
        ExecSql(m_dest, TableWithRows("dst", m_destDbms, {}));
    }

    RunResult Run(const std::string& process, const std::string& map, int traceOpr = 0) {
        JobText job;
        job.Name = "Точность " + process;
        job.Source = SelectAll("src");
        job.Process = process;
        job.Table = "dst";
        job.Columns = map;
        RunOptions options;
        options.TraceOpr = traceOpr;
        return RunPipelineText(m_dir, PipelineText("", m_source, m_dest, {job}), options);
    }

    // A run without errors or warnings.
    void ExpectCleanRun(const RunResult& run) {
        EXPECT_EQ(run.Result, 1) << run.Protocol;
        EXPECT_EQ(run.Outcome.FailedPreparations, 0) << run.Protocol;
        EXPECT_EQ(run.Outcome.Errors, 0) << run.Protocol.substr(0, 4000);
        EXPECT_EQ(run.Outcome.Warnings, 0)
            << run.Protocol.substr(0, 4000);
    }

    // Copies `rows` with an ADD job and checks that the destination holds
    // exactly them.
    void ExpectAddCopies(const std::vector<Row>& rows) {
        MakeTables(rows);
        // The source must hold what the test meant to give it.
        ExpectSameRows(ReadRows(m_source, "src"), rows, "source as written");
        const RunResult run = Run("ADD", FieldMap());
        ExpectCleanRun(run);
        ExpectSameRows(ReadRows(m_dest, "dst"), rows,
                       run.Protocol.substr(0, 4000));
    }

    TempDir m_dir;
    Dbms m_sourceDbms = Dbms::Sqlite;
    Dbms m_destDbms = Dbms::Sqlite;
    std::string m_source;
    std::string m_dest;
};

TEST_P(FidelityTest, NullArrivesAsNullInEveryColumnType) {
    ExpectAddCopies({NullRow(1), EmptyRow(2), NullRow(3)});
}

TEST_P(FidelityTest, TextsKeepEveryCharacter) {
    ExpectAddCopies({
        // Full column length in Cyrillic.
        {"1", "1", "1", "1", "1", "1", kCyrillic40, kCyrillic10, kCyrillic40, "2024-01-01",
         "01:00:00", "2024-01-01 01:00:00", "01"},
        // Full column length in characters Windows-1251 cannot hold.
        {"2", "2", "2", "2", "2", "2", kForeign40, kForeign10, kForeign40, "2024-01-02", "02:00:00",
         "2024-01-02 02:00:00", "02"},
        // A long text of 100 000 characters; a one-character one.
        {"3", "3", "3", "3", "3", "3", "Я", kForeign10, LongText(), "2024-01-03", "03:00:00",
         "2024-01-03 03:00:00", "03"},
        {"4", "4", "4", "4", "4", "4", "€", kCyrillic10, "😀", "2024-01-04", "04:00:00",
         "2024-01-04 04:00:00", "04"},
    });
}

TEST_P(FidelityTest, ByteStringsKeepZeroBytes) {
    ExpectAddCopies({
        {"1", "1", "1", "1", "1", "1", "a", kCyrillic10, "a", "2024-01-01", "01:00:00",
         "2024-01-01 01:00:00", LongBytes()},
        // One byte, and that byte zero.
        {"2", "2", "2", "2", "2", "2", "b", kCyrillic10, "b", "2024-01-02", "02:00:00",
         "2024-01-02 02:00:00", "00"},
        {"3", "3", "3", "3", "3", "3", "c", kCyrillic10, "c", "2024-01-03", "03:00:00",
         "2024-01-03 03:00:00", "ff"},
        {"4", "4", "4", "4", "4", "4", "d", kCyrillic10, "d", "2024-01-04", "04:00:00",
         "2024-01-04 04:00:00", "000000000000000000ff"},
    });
}

TEST_P(FidelityTest, EdgeDatesAndNumbersSurvive) {
    const std::string minDate = MinDate(m_sourceDbms, m_destDbms);
    ExpectAddCopies({
        {"1", "-2147483648", "-9223372036854775808", "-32768", "-99999999999.9999", "-1.25e+300",
         "a", kCyrillic10, "a", minDate, "00:00:00", minDate + " 00:00:00", "01"},
        {"2", "2147483647", "9223372036854775807", "32767", "99999999999.9999", "2.5e-300", "b",
         kCyrillic10, "b", "9999-12-31", "23:59:59", "9999-12-31 23:59:59", "02"},
        {"3", "-1", "-1", "-1", "-0.0001", "-0.1", "c", kCyrillic10, "c", "1969-12-31", "00:00:01",
         "1969-12-31 23:59:59", "03"},
        {"4", "1", "4294967296", "1", "0.0001", "0.1", "d", kCyrillic10, "d", "2000-02-29",
         "12:00:00", "2000-02-29 12:00:00", "04"},
    });
}

// A REPLACE over what the ADD wrote finds every row equal: no INSERT and no
// UPDATE runs. Byte strings never compare equal (a row holding one is always
// rewritten), so here that column is flagged N.
TEST_P(FidelityTest, ReplaceOverItsOwnResultChangesNothing) {
    const std::string minDate = MinDate(m_sourceDbms, m_destDbms);
    const std::vector<Row> rows = {
        NullRow(1),
        EmptyRow(2),
        TypicalRow(3),
        {"4", "-2147483648", "-9223372036854775808", "-32768", "-99999999999.9999", "-1.25e+300",
         kForeign40, kForeign10, LongText(), minDate, "23:59:59", "9999-12-31 23:59:59",
         LongBytes()},
        {"5", "2147483647", "9223372036854775807", "32767", "-0.0001", "0.1", kCyrillic40,
         kCyrillic10, kCyrillic40, "9999-12-31", "00:00:00", minDate + " 00:00:00", "00"},
    };
    MakeTables(rows);
    ExpectCleanRun(Run("ADD", FieldMap()));

    const RunResult replace = Run("REPLACE", FieldMap("N:"), 1);
    ExpectCleanRun(replace);
    EXPECT_EQ(TraceEntries(replace.Protocol, "SQL UPDATE:\n"), std::vector<std::string>{})
        << replace.Protocol.substr(0, 4000);
    EXPECT_EQ(TraceEntries(replace.Protocol, "SQL INSERT:\n"), std::vector<std::string>{});
    EXPECT_EQ(replace.Messages, std::vector<std::string>{});
    ExpectSameRows(ReadRows(m_dest, "dst"), rows, "after the REPLACE");
}

// Without the N flag a row that holds a byte string is rewritten (byte
// strings never compare equal); a row whose byte string is NULL is not.
TEST_P(FidelityTest, ReplaceRewritesOnlyRowsHoldingByteStrings) {
    const std::vector<Row> rows = {NullRow(1), TypicalRow(2), EmptyRow(3)};
    MakeTables(rows);
    ExpectCleanRun(Run("ADD", FieldMap()));

    const RunResult replace = Run("REPLACE", FieldMap(), 1);
    ExpectCleanRun(replace);
    const std::vector<std::string> updates = TraceEntries(replace.Protocol, "SQL UPDATE:\n");
    // Rows 2 and 3 hold a byte string (row 3 an empty one); row 1 a NULL.
    ASSERT_EQ(updates.size(), 2u) << replace.Protocol;
    EXPECT_NE(updates[0].find("where id=2"), std::string::npos) << updates[0];
    EXPECT_NE(updates[1].find("where id=3"), std::string::npos) << updates[1];
    EXPECT_EQ(TraceEntries(replace.Protocol, "SQL INSERT:\n"), std::vector<std::string>{});
    ExpectSameRows(ReadRows(m_dest, "dst"), rows, replace.Protocol);
}

// NULLs that became values and values that became NULL are updated, the
// empty values of each type included; an unchanged row is left alone.
TEST_P(FidelityTest, ReplaceUpdatesNullToValueAndValueToNull) {
    const std::vector<Row> original = {NullRow(1), TypicalRow(2), NullRow(3), EmptyRow(4),
                                       TypicalRow(5)};
    MakeTables(original);
    ExpectCleanRun(Run("ADD", FieldMap()));

    // The source changes: 1 NULL to values, 2 values to NULL, 3 NULL to the
    // empty values, 4 the empty values to NULL, 5 stays as it is except that
    // its byte string goes (so that nothing makes it differ).
    const std::vector<Row> changed = {TypicalRow(1), NullRow(2), EmptyRow(3), NullRow(4),
                                      TypicalRow(5)};
    std::vector<Row> sourceRows = changed;
    sourceRows[4].back().reset();
    ExecSql(m_source, {"drop table src"});
    ExecSql(m_source, TableWithRows("src", m_sourceDbms, sourceRows));
    ExecSql(m_dest, {"update dst set b_bin = NULL where id = 5"});

    const RunResult replace = Run("REPLACE", FieldMap(), 1);
    ExpectCleanRun(replace);
    const std::vector<std::string> updates = TraceEntries(replace.Protocol, "SQL UPDATE:\n");
    ASSERT_EQ(updates.size(), 4u) << replace.Protocol;
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(updates[static_cast<std::size_t>(i)].find("where id=" + std::to_string(i + 1)),
                  std::string::npos)
            << updates[static_cast<std::size_t>(i)];
    }
    EXPECT_EQ(TraceEntries(replace.Protocol, "SQL INSERT:\n"), std::vector<std::string>{});
    ExpectSameRows(ReadRows(m_dest, "dst"), sourceRows, replace.Protocol);
}

// NUMERIC values travel as doubles: a NUMERIC(15,4) value (15 digits) keeps
// every digit, while one of 18 digits keeps the 15 significant digits that a
// double carries through the drivers. (At the very edge of NUMERIC(18,4),
// -99999999999999.9999 is the double -1e14, which such a column refuses.)
TEST_P(FidelityTest, NumericTravelsAsDouble) {
    const char* wideType = m_destDbms == Dbms::MariaDb ? "decimal(18,4)" : "numeric(18,4)";
    const char* wideSourceType = m_sourceDbms == Dbms::MariaDb ? "decimal(18,4)" : "numeric(18,4)";
    const std::vector<std::string> values = {"99999999999.9999", "-99999999999.9999",
                                             "12345678901.2345", "-0.0001",
                                             "0.0001",           "1234567.0891"};
    const std::vector<std::string> wide = {"12345678901234.5678", "-98765432109876.5432"};
    std::vector<std::string> sourceSql = {
        std::string("create table nums (id integer not null, n numeric(15,4), w ") +
        wideSourceType + ")"};
    if (m_sourceDbms == Dbms::MariaDb)
        sourceSql[0] = "create table nums (id int not null, n decimal(15,4), w decimal(18,4))";
    const std::size_t count = std::max(values.size(), wide.size());
    for (std::size_t i = 0; i < count; ++i) {
        sourceSql.push_back("insert into nums values (" + std::to_string(i + 1) + ", " +
                            (i < values.size() ? values[i] : "NULL") + ", " +
                            (i < wide.size() ? wide[i] : "NULL") + ")");
    }
    ExecSql(m_source, sourceSql);
    ExecSql(m_dest, {std::string("create table numd (id integer not null, n ") +
                         (m_destDbms == Dbms::MariaDb ? "decimal(15,4)" : "numeric(15,4)") +
                         ", w " + wideType + ")",
                     "create unique index numd_id on numd (id)"});

    JobText job;
    job.Name = "Числа";
    job.Source = "select id, n, w from nums order by id";
    job.Table = "numd";
    job.Columns = "K:ID=$ID; N=$N; W=$W";
    const RunResult run = RunPipelineText(m_dir, PipelineText("", m_source, m_dest, {job}));
    ExpectCleanRun(run);

    const Rows got = QueryRows(m_dest, "select id, n, w from numd order by id");
    ASSERT_EQ(got.size(), count) << run.Protocol;
    for (std::size_t i = 0; i < count; ++i) {
        if (i < values.size()) {
            EXPECT_EQ(PlainDecimal(got[i][1]), PlainDecimal(values[i])) << "row " << i + 1;
        } else {
            EXPECT_EQ(got[i][1], "NULL") << "row " << i + 1;
        }
        if (i < wide.size()) {
            // What a double carries: 15 significant digits.
            EXPECT_EQ(DoubleText(std::strtod(got[i][2].c_str(), nullptr)),
                      DoubleText(std::strtod(wide[i].c_str(), nullptr)))
                << got[i][2];
        } else {
            EXPECT_EQ(got[i][2], "NULL") << "row " << i + 1;
        }
    }
}

// A timestamp travels without its fraction of a second (the program keeps
// whole seconds, as it compares them): the seconds survive, the fraction not.
TEST_P(FidelityTest, TimestampsKeepWholeSeconds) {
    const auto type = [](Dbms dbms) { return dbms == Dbms::MariaDb ? "datetime(3)" : "timestamp"; };
    ExecSql(m_source,
            {std::string("create table stamps (id integer not null, t ") + type(m_sourceDbms) + ")",
             "insert into stamps values (1, '2024-05-06 07:08:09.123')",
             "insert into stamps values (2, '9999-12-31 23:59:59.999')"});
    ExecSql(m_dest,
            {std::string("create table stampd (id integer not null, t ") + type(m_destDbms) + ")",
             "create unique index stampd_id on stampd (id)"});
    JobText job;
    job.Name = "Метки времени";
    job.Source = "select id, t from stamps order by id";
    job.Table = "stampd";
    job.Columns = "K:ID=$ID; T=$T";
    const RunResult run = RunPipelineText(m_dir, PipelineText("", m_source, m_dest, {job}));
    ExpectCleanRun(run);

    const auto read = [](const std::string& connect, const std::string& table) {
        std::vector<std::string> stamps;
        ConnectionHandle connection;
        std::string error;
        if (!connection.Connect(SharedEnvironment(), connect, error)) {
            ADD_FAILURE() << error;
            return stamps;
        }
        StatementHandle statement;
        std::string query = "select t from " + table + " order by id";
        if (!statement.Allocate(connection.Get()) ||
            !Succeeded(SQLExecDirect(statement.Get(), reinterpret_cast<SQLCHAR*>(query.data()),
                                     SQL_NTS))) {
            ADD_FAILURE() << query << ": " << statement.Diagnostic();
            return stamps;
        }
        while (Succeeded(SQLFetch(statement.Get()))) {
            Value value;
            if (!ReadValue(statement.Get(), 1, Kind::Timestamp, value) || !value) {
                ADD_FAILURE() << "reading " << table << ": " << statement.Diagnostic();
                break;
            }
            stamps.push_back(*value);
        }
        return stamps;
    };
    EXPECT_EQ(read(m_source, "stamps"),
              (std::vector<std::string>{"2024-05-06 07:08:09.123000000",
                                        "9999-12-31 23:59:59.999000000"}));
    EXPECT_EQ(read(m_dest, "stampd"),
              (std::vector<std::string>{"2024-05-06 07:08:09", "9999-12-31 23:59:59"}))
        << run.Protocol;
}

// SQLite's VARCHAR and BLOB columns without a size hold values of any length:
// as a destination they take texts and byte strings whole.
class UnsizedColumnTest : public ::testing::TestWithParam<Dbms> {};

TEST_P(UnsizedColumnTest, SqliteDestinationTakesWholeValues) {
    TempDir dir;
    const Dbms sourceDbms = GetParam();
    const std::string source = FreshDatabase(sourceDbms, dir);
    const std::string dest = FreshDatabase(Dbms::Sqlite, dir);
    ASSERT_FALSE(source.empty());
    const char* text = sourceDbms == Dbms::MariaDb ? "longtext" : "text";
    const char* bytes = sourceDbms == Dbms::Sqlite     ? "blob"
                        : sourceDbms == Dbms::Postgres ? "bytea"
                                                       : "longblob";
    const std::vector<Row> rows = {
        {"1", Repeat(kForeign + "Ж", 150), Repeat("00ff0d", 50)},
        {"2", "", ""},
        {"3", std::nullopt, std::nullopt},
        {"4", "Я", "00"},
    };
    std::vector<std::string> sql = {std::string("create table s (id integer, v ") + text + ", b " +
                                    bytes + ")"};
    for (const Row& row : rows) {
        sql.push_back("insert into s values (" + *row[0] + ", " +
                      Literal(row[1], Kind::Text, sourceDbms) + ", " +
                      Literal(row[2], Kind::Bytes, sourceDbms) + ")");
    }
    ExecSql(source, sql);
    ExecSql(dest, {"create table d (id integer, v varchar, b blob)",
                   "create unique index d_id on d (id)"});

    JobText job;
    job.Name = "Без размера";
    job.Source = "select id, v, b from s order by id";
    job.Table = "d";
    job.Columns = "K:ID=$ID; V=$V; B=$B";
    const RunResult run = RunPipelineText(dir, PipelineText("", source, dest, {job}));
    EXPECT_EQ(run.Outcome.Errors, 0) << run.Protocol;
    EXPECT_EQ(run.Outcome.Warnings, 0) << run.Protocol;

    Rows expected;
    for (const Row& row : rows) {
        std::string hex = "NULL";
        if (row[2]) {
            hex = *row[2];
            for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        expected.push_back({*row[0], row[1].value_or("NULL"), hex});
    }
    const Rows got = QueryRows(
        dest, "select id, v, case when b is null then null else hex(b) end from d order by id");
    ASSERT_EQ(got.size(), expected.size()) << run.Protocol;
    for (std::size_t r = 0; r < expected.size(); ++r) {
        for (std::size_t c = 0; c < 3; ++c) {
            EXPECT_EQ(got[r][c], expected[r][c])
                << "row " << r + 1 << ", column " << c + 1 << ": got " << Shown(got[r][c])
                << ", expected " << Shown(expected[r][c]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, UnsizedColumnTest, ::testing::ValuesIn(AllDbms()),
                         [](const ::testing::TestParamInfo<Dbms>& info) {
                             return std::string(DbmsName(info.param));
                         });

std::vector<std::pair<Dbms, Dbms>> AllPairs() {
    std::vector<std::pair<Dbms, Dbms>> pairs;
    for (Dbms source : AllDbms()) {
        for (Dbms dest : AllDbms()) pairs.emplace_back(source, dest);
    }
    return pairs;
}

INSTANTIATE_TEST_SUITE_P(Pairs, FidelityTest, ::testing::ValuesIn(AllPairs()),
                         [](const ::testing::TestParamInfo<std::pair<Dbms, Dbms>>& info) {
                             return std::string(DbmsName(info.param.first)) + "_to_" +
                                    DbmsName(info.param.second);
                         });

}  // namespace
}  // namespace vesmar::test
