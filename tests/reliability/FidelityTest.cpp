// Data fidelity of whole runs: what a job copies from one data source to
// another arrives as it left, or the row fails with a message that names the
// field and the value, and the run says so. NULL stays NULL in every column
// type and stays apart from the empty value of its type; texts keep every
// character (full column length, Cyrillic, characters Windows-1251 cannot
// hold, 100 000 characters, unsized columns); byte strings keep their zero
// bytes; dates, integers, wide NUMERICs, fractions of seconds, unsigned and
// tiny integers and UUIDs survive; values a column cannot hold fail their
// row. A REPLACE run over its own result executes no change statement (byte
// strings, CHAR padding, reals, literals and functions in the map included),
// and NULLs that become values (and back) are updated. Every test runs on
// each pair of data sources; an SQLite destination also takes whole values
// into columns without a size.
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
#include "res/CodePage.h"
#include "res/StringTable.h"
#include "res/TextIds.h"
#include "tests/support/JobRun.h"
#include "tests/support/TypedRead.h"

namespace vesmar::test {
namespace {

// --- Columns ----------------------------------------------------------------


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
        {"s_chr", Kind::Char, "char(10)", "char(10)", "char(10)"},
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
            "ab",  // padded by some data sources, not by others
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
// UPDATE runs, byte strings and padded CHAR values included.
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

    const RunResult replace = Run("REPLACE", FieldMap(), 1);
    ExpectCleanRun(replace);
    EXPECT_EQ(TraceEntries(replace.Protocol, "SQL UPDATE:\n"), std::vector<std::string>{})
        << replace.Protocol.substr(0, 4000);
    EXPECT_EQ(TraceEntries(replace.Protocol, "SQL INSERT:\n"), std::vector<std::string>{});
    EXPECT_EQ(replace.Messages, std::vector<std::string>{});
    ExpectSameRows(ReadRows(m_dest, "dst"), rows, "after the REPLACE");
}

// Byte strings compare by length and bytes: only the row whose byte string
// changed is updated, with its new bytes.
TEST_P(FidelityTest, ReplaceUpdatesOnlyAChangedByteString) {
    std::vector<Row> rows = {NullRow(1), TypicalRow(2), EmptyRow(3), TypicalRow(4)};
    MakeTables(rows);
    ExpectCleanRun(Run("ADD", FieldMap()));
    ExecSql(m_source, {m_sourceDbms == Dbms::Postgres
                           ? "update src set b_bin = decode('00ff0000', 'hex') where id = 4"
                           : "update src set b_bin = X'00ff0000' where id = 4"});
    rows[3].back() = "00ff0000";

    const RunResult replace = Run("REPLACE", FieldMap(), 1);
    ExpectCleanRun(replace);
    const std::vector<std::string> updates = TraceEntries(replace.Protocol, "SQL UPDATE:\n");
    ASSERT_EQ(updates.size(), 1u) << replace.Protocol;
    EXPECT_NE(updates[0].find("where id=4"), std::string::npos) << updates[0];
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

// A run of one job into the destination, traced.
RunResult RunJob(const TempDir& dir, const std::string& source, const std::string& dest,
                 const JobText& job) {
    RunOptions options;
    options.TraceOpr = 1;
    return RunPipelineText(dir, PipelineText("", source, dest, {job}), options);
}

JobText Job(const std::string& name, const std::string& query, const std::string& process,
            const std::string& table, const std::string& columns) {
    JobText job;
    job.Name = name;
    job.Source = query;
    job.Process = process;
    job.Table = table;
    job.Columns = columns;
    return job;
}

// The type of a column on each data source.
const char* On(Dbms dbms, const char* sqlite, const char* postgres, const char* mariadb) {
    return dbms == Dbms::Sqlite ? sqlite : dbms == Dbms::Postgres ? postgres : mariadb;
}

// A NUMERIC wider than a double's 15 digits keeps every digit: as values,
// at the limits of its column, and as keys beyond 16 digits, which REPLACE
// tells apart. SQLite keeps a NUMERIC as a double itself, so there the wide
// column is a text one.
TEST_P(FidelityTest, WideNumericsArriveExactly) {
    const auto types = [](Dbms dbms) {
        return std::string("id ") + On(dbms, "varchar(20)", "numeric(19,0)", "decimal(19,0)") +
               " not null, a " + On(dbms, "varchar(30)", "numeric(18,2)", "decimal(18,2)") +
               ", b " + On(dbms, "varchar(30)", "numeric(18,4)", "decimal(18,4)") + ", n " +
               On(dbms, "numeric(15,4)", "numeric(15,4)", "decimal(15,4)");
    };
    const std::vector<std::vector<std::string>> rows = {
        {"9007199254740993", "1234567890123456.78", "99999999999999.9999", "12.5"},
        {"9007199254740994", "-1234567890123456.78", "-99999999999999.9999", "-0.0001"},
        {"9999999999999999999", "0.01", "0.0001", "99999999999.9999"},
    };
    std::vector<std::string> sql = {"create table nums (" + types(m_sourceDbms) + ")",
                                    "create unique index nums_id on nums (id)"};
    for (const auto& row : rows) {
        sql.push_back("insert into nums values ('" + row[0] + "', '" + row[1] + "', '" + row[2] +
                      "', " + row[3] + ")");
    }
    ExecSql(m_source, sql);
    ExecSql(m_dest, {"create table numd (" + types(m_destDbms) + ")",
                     "create unique index numd_id on numd (id)"});
    const auto read = [&] {
        Rows got = QueryRows(m_dest, "select id, a, b, n from numd order by id");
        for (auto& row : got) {
            for (auto& value : row) value = PlainDecimal(value);
        }
        return got;
    };
    const JobText add = Job("Числа", "select id, a, b, n from nums order by id", "ADD", "numd",
                            "K:ID=$ID; A=$A; B=$B; N=$N");
    const RunResult run = RunJob(m_dir, m_source, m_dest, add);
    ExpectCleanRun(run);
    Rows expected;
    for (const auto& row : rows) {
        expected.push_back({});
        for (const auto& value : row) expected.back().push_back(PlainDecimal(value));
    }
    EXPECT_EQ(read(), expected) << run.Protocol.substr(0, 4000);

    // The same rows again: nothing to do. Then the second key's row changes
    // and only that row is updated.
    JobText replace = add;
    replace.Process = "REPLACE";
    RunResult again = RunJob(m_dir, m_source, m_dest, replace);
    ExpectCleanRun(again);
    EXPECT_EQ(TraceEntries(again.Protocol, "SQL UPDATE:\n"), std::vector<std::string>{})
        << again.Protocol.substr(0, 4000);
    ExecSql(m_source, {"update nums set n = 7 where id = '9007199254740994'"});
    expected[1][3] = "7";
    again = RunJob(m_dir, m_source, m_dest, replace);
    ExpectCleanRun(again);
    const std::vector<std::string> updates = TraceEntries(again.Protocol, "SQL UPDATE:\n");
    ASSERT_EQ(updates.size(), 1u) << again.Protocol;
    // The row of its own key, not its neighbour's (quoted where SQLite's key is a text).
    EXPECT_NE(updates[0].find("9007199254740994"), std::string::npos) << updates[0];
    EXPECT_EQ(updates[0].find("9007199254740993"), std::string::npos) << updates[0];
    EXPECT_EQ(read(), expected);
    if (m_sourceDbms != Dbms::Sqlite && m_destDbms != Dbms::Sqlite) {
        // Numbers show as numbers in the trace.
        EXPECT_NE(updates[0].find("a=-1234567890123456.78,"), std::string::npos) << updates[0];
    }
}

// A timestamp keeps its fraction of a second to the microsecond on every
// pair (SQLite's text included), and REPLACE compares it.
TEST_P(FidelityTest, TimestampsKeepTheirFraction) {
    const auto type = [](Dbms dbms) {
        return On(dbms, "timestamp", "timestamp(6)", "datetime(6)");
    };
    const std::vector<std::string> stamps = {"2024-05-06 07:08:09.123456",
                                             "9999-12-31 23:59:59.999999", "2024-05-06 07:08:09"};
    std::vector<std::string> sql = {std::string("create table stamps (id integer not null, t ") +
                                    type(m_sourceDbms) + ")"};
    for (std::size_t i = 0; i < stamps.size(); ++i)
        sql.push_back("insert into stamps values (" + std::to_string(i + 1) + ", '" + stamps[i] +
                      "')");
    ExecSql(m_source, sql);
    ExecSql(m_dest,
            {std::string("create table stampd (id integer not null, t ") + type(m_destDbms) + ")",
             "create unique index stampd_id on stampd (id)"});
    const auto read = [](const std::string& connect, const std::string& table) {
        std::vector<std::string> values;
        ConnectionHandle connection;
        std::string error;
        if (!connection.Connect(SharedEnvironment(), connect, error)) {
            ADD_FAILURE() << error;
            return values;
        }
        StatementHandle statement;
        std::string query = "select t from " + table + " order by id";
        if (!statement.Allocate(connection.Get()) ||
            !Succeeded(SQLExecDirect(statement.Get(), reinterpret_cast<SQLCHAR*>(query.data()),
                                     SQL_NTS))) {
            ADD_FAILURE() << query << ": " << statement.Diagnostic();
            return values;
        }
        while (Succeeded(SQLFetch(statement.Get()))) {
            Value value;
            if (!ReadValue(statement.Get(), 1, Kind::Timestamp, value) || !value) {
                ADD_FAILURE() << "reading " << table << ": " << statement.Diagnostic();
                break;
            }
            values.push_back(*value);
        }
        return values;
    };
    const JobText add = Job("Метки времени", "select id, t from stamps order by id", "ADD",
                            "stampd", "K:ID=$ID; T=$T");
    const RunResult run = RunJob(m_dir, m_source, m_dest, add);
    ExpectCleanRun(run);
    const std::vector<std::string> source = read(m_source, "stamps");
    ASSERT_EQ(source.size(), stamps.size());
    EXPECT_NE(source[0].find(".123456"), std::string::npos) << source[0];
    EXPECT_EQ(read(m_dest, "stampd"), source) << run.Protocol.substr(0, 4000);

    JobText replace = add;
    replace.Process = "REPLACE";
    const RunResult again = RunJob(m_dir, m_source, m_dest, replace);
    ExpectCleanRun(again);
    EXPECT_EQ(TraceEntries(again.Protocol, "SQL UPDATE:\n"), std::vector<std::string>{})
        << again.Protocol.substr(0, 4000);

    // A column without digits of the second (MariaDB's plain DATETIME)
    // fails the rows whose fraction it would drop, and takes the whole one;
    // the message shows the value with its seconds and fraction.
    if (m_destDbms == Dbms::Sqlite)
        return;
    ExecSql(m_dest, {std::string("create table stamp0 (id integer not null, t ") +
                         On(m_destDbms, "", "timestamp(0)", "datetime") + ")",
                     "create unique index stamp0_id on stamp0 (id)"});
    JobText whole = add;
    whole.Table = "stamp0";
    const RunResult cut = RunJob(m_dir, m_source, m_dest, whole);
    EXPECT_EQ(cut.Outcome.Errors, 2) << cut.Protocol.substr(0, 4000);
    EXPECT_NE(cut.Protocol.find(
                  FormatString(kTextValueOutOfRange, {"t", "06.05.2024 07:08:09.123456"})),
              std::string::npos)
        << cut.Protocol.substr(0, 4000);
    EXPECT_EQ(read(m_dest, "stamp0"), std::vector<std::string>{source[2]});
}


// A time keeps its fraction of a second on every pair (PostgreSQL time(6),
// MariaDB time(6), SQLite's time text): it arrives exactly, a REPLACE over
// the result changes nothing, a destination with fewer digits of the second
// fails the rows whose fraction it would round or cut, and CREATE gives the
// new columns the source's digits.
TEST_P(FidelityTest, TimesKeepTheirFraction) {
    const auto type = [](Dbms dbms, int digits) {
        const std::string sized = "time(" + std::to_string(digits) + ")";
        return dbms == Dbms::Sqlite ? std::string("time") : sized;
    };
    const auto columns = [&](Dbms dbms) {
        return "(id integer not null, t " + type(dbms, 6) + ", t3 " + type(dbms, 3) + ")";
    };
    const Rows times = {{"07:08:09.123456", "07:08:09.123"},
                        {"23:59:59.999999", "23:59:59.999"},
                        {"12:00:00", "12:00:00"},
                        {"00:00:00.5", "00:00:00.5"}};
    std::vector<std::string> sql = {"create table times " + columns(m_sourceDbms)};
    for (std::size_t i = 0; i < times.size(); ++i) {
        sql.push_back("insert into times values (" + std::to_string(i + 1) + ", '" + times[i][0] +
                      "', '" + times[i][1] + "')");
    }
    ExecSql(m_source, sql);
    ExecSql(m_dest, {"create table timed " + columns(m_destDbms),
                     "create unique index timed_id on timed (id)"});
    // Read as text: a time record has no fraction of a second.
    const auto read = [](const std::string& connect, const std::string& table,
                         const std::string& list) {
        Rows rows = QueryRows(connect, "select " + list + " from " + table + " order by id");
        for (auto& row : rows) {
            for (auto& value : row) value = PlainTime(value);
        }
        return rows;
    };
    ASSERT_EQ(read(m_source, "times", "t, t3"), times) << "the source as written";

    const JobText add = Job("Время", "select id, t, t3 from times order by id", "ADD", "timed",
                            "K:ID=$ID; T=$T; T3=$T3");
    const RunResult run = RunJob(m_dir, m_source, m_dest, add);
    ExpectCleanRun(run);
    EXPECT_EQ(read(m_dest, "timed", "t, t3"), times) << run.Protocol.substr(0, 4000);

    JobText replace = add;
    replace.Process = "REPLACE";
    const RunResult again = RunJob(m_dir, m_source, m_dest, replace);
    ExpectCleanRun(again);
    EXPECT_EQ(TraceEntries(again.Protocol, "SQL UPDATE:\n"), std::vector<std::string>{})
        << again.Protocol.substr(0, 4000);

    // Batch mode's writers (PostgreSQL's COPY among them) send the same.
    ExecSql(m_dest, {"create table timeb " + columns(m_destDbms),
                     "create unique index timeb_id on timeb (id)"});
    JobText batch = add;
    batch.Table = "timeb";
    RunOptions batchOptions;
    batchOptions.BatchRows = 3;
    const RunResult batched =
        RunPipelineText(m_dir, PipelineText("", m_source, m_dest, {batch}), batchOptions);
    ExpectCleanRun(batched);
    EXPECT_EQ(read(m_dest, "timeb", "t, t3"), times) << batched.Protocol.substr(0, 4000);

    // CREATE: the new columns hold the source's digits of the second (a
    // SQLite time, which says none, any fraction: six on the servers).
    JobText create = Job("Время CREATE", add.Source, "CREATE", "timec", "");
    create.Schema = "COPY";
    const RunResult created = RunJob(m_dir, m_source, m_dest, create);
    ExpectCleanRun(created);
    EXPECT_EQ(read(m_dest, "timec", "t, t3"), times) << created.Protocol.substr(0, 4000);
    if (m_destDbms != Dbms::Sqlite) {
        const std::string digits3 = m_sourceDbms == Dbms::Sqlite ? "6" : "3";
        EXPECT_EQ(QueryRows(m_dest,
                            "select column_name, datetime_precision from "
                            "information_schema.columns where table_name = 'timec' and "
                            "column_name in ('t', 't3') and table_schema = " +
                                std::string(m_destDbms == Dbms::Postgres ? "current_schema()"
                                                                         : "database()") +
                                " order by column_name"),
                  (Rows{{"t", "6"}, {"t3", digits3}}))
            << created.Protocol.substr(0, 4000);
    }

    // Fewer digits of the second than the value has: the row fails, naming
    // the field, where the data source would round (PostgreSQL) or cut
    // (MariaDB) the fraction. SQLite keeps any text.
    if (m_destDbms == Dbms::Sqlite)
        return;
    ExecSql(m_dest, {"create table time0 (id integer not null, t " + type(m_destDbms, 0) + ", t3 " +
                         type(m_destDbms, 3) + ")",
                     "create unique index time0_id on time0 (id)"});
    JobText narrow = Job("Время узко", add.Source, "ADD", "time0", "K:ID=$ID; T=$T; T3=$T");
    const RunResult cut = RunJob(m_dir, m_source, m_dest, narrow);
    EXPECT_EQ(cut.Result, 1) << cut.Protocol.substr(0, 4000);
    EXPECT_EQ(cut.Outcome.Errors, 3) << cut.Protocol.substr(0, 4000);
    EXPECT_NE(cut.Protocol.find(FormatString(kTextValueOutOfRange, {"t", "07:08:09.123456"})),
              std::string::npos)
        << cut.Protocol.substr(0, 4000);
    EXPECT_EQ(read(m_dest, "time0", "t, t3"), (Rows{{"12:00:00", "12:00:00"}}))
        << cut.Protocol.substr(0, 4000);
    // Into three digits: a value with six fails, one with one arrives.
    ExecSql(m_dest, {"create table time3 (id integer not null, t3 " + type(m_destDbms, 3) + ")",
                     "create unique index time3_id on time3 (id)"});
    narrow.Table = "time3";
    narrow.Columns = "K:ID=$ID; T3=$T";
    const RunResult three = RunJob(m_dir, m_source, m_dest, narrow);
    EXPECT_EQ(three.Outcome.Errors, 2) << three.Protocol.substr(0, 4000);
    EXPECT_NE(three.Protocol.find(FormatString(kTextValueOutOfRange, {"t3", "23:59:59.999999"})),
              std::string::npos)
        << three.Protocol.substr(0, 4000);
    EXPECT_EQ(read(m_dest, "time3", "t3"), (Rows{{"12:00:00"}, {"00:00:00.5"}}))
        << three.Protocol.substr(0, 4000);
}

// A value that the destination column cannot hold fails its row, with the
// field and the value named; the other rows arrive and the run reports the
// errors.
TEST_P(FidelityTest, ValuesOutOfRangeFailTheirRow) {
    ExecSql(
        m_source,
        {std::string("create table r (id integer not null, big bigint, n integer, d ") +
             On(m_sourceDbms, "double", "double precision", "double") + ", t varchar(20))",
         "insert into r values (1, 2147483647, 32767, 1e9, '-12')",
         "insert into r values (2, 3000000000, 1, 1, '1')",
         "insert into r values (3, 1, 40000, 1, '1')", "insert into r values (4, 1, 1, 1e12, '1')",
         "insert into r values (5, 1, 1, 1, 'abc')",
         "insert into r values (6, -2147483648, -32768, -1e9, ' 7 ')"});
    ExecSql(m_dest, {"create table rd (id integer not null, i integer, s smallint, d integer, "
                     "t integer)",
                     "create unique index rd_id on rd (id)"});
    const RunResult run = RunJob(m_dir, m_source, m_dest,
                                 Job("Диапазоны", "select id, big, n, d, t from r order by id",
                                     "ADD", "rd", "K:ID=$ID; I=$BIG; S=$N; D=$D; T=$T"));
    // Every SQLite integer column holds 64 bits: there only the text fails.
    if (m_destDbms == Dbms::Sqlite) {
        EXPECT_EQ(run.Outcome.Errors, 1) << run.Protocol;
        EXPECT_EQ(QueryRows(m_dest, "select id, i, s, d, t from rd order by id"),
                  (Rows{{"1", "2147483647", "32767", "1000000000", "-12"},
                        {"2", "3000000000", "1", "1", "1"},
                        {"3", "1", "40000", "1", "1"},
                        {"4", "1", "1", "1000000000000", "1"},
                        {"6", "-2147483648", "-32768", "-1000000000", "7"}}))
            << run.Protocol;
        EXPECT_NE(run.Protocol.find(FormatString(kTextValueNotNumber, {"t", "abc"})),
                  std::string::npos)
            << run.Protocol;
        return;
    }
    EXPECT_EQ(run.Outcome.Errors, 4) << run.Protocol;
    EXPECT_EQ(QueryRows(m_dest, "select id, i, s, d, t from rd order by id"),
              (Rows{{"1", "2147483647", "32767", "1000000000", "-12"},
                    {"6", "-2147483648", "-32768", "-1000000000", "7"}}))
        << run.Protocol;
    for (const std::string& expected : {FormatString(kTextValueOutOfRange, {"i", "3000000000"}),
                                        FormatString(kTextValueOutOfRange, {"s", "40000"}),
                                        FormatString(kTextValueOutOfRange, {"d", "1000000000000"}),
                                        FormatString(kTextValueNotNumber, {"t", "abc"})}) {
        EXPECT_NE(run.Protocol.find(expected), std::string::npos) << expected << "\n"
                                                                  << run.Protocol;
    }
}

// A number with a fraction never goes into an integer column cut short: its
// row fails and says which value; whole numbers written with a fraction of
// 0 or an exponent arrive. In row mode and in batches alike.
TEST_P(FidelityTest, FractionsDoNotFitIntegerColumns) {
    ExecSql(m_source,
            {std::string("create table f (id integer not null, t varchar(20), n numeric(12,2), d ") +
                 On(m_sourceDbms, "double", "double precision", "double") + ")",
             "insert into f values (1, '12', 12, 12)", "insert into f values (2, '12.7', 1, 1)",
             "insert into f values (3, '1', 12.70, 1)", "insert into f values (4, '1', 1, -2.5)",
             "insert into f values (5, '12.000', 12.00, 2.5e1)",
             "insert into f values (6, '2.5e1', -3, -3)"});
    for (const int batchRows : {0, 100}) {
        SCOPED_TRACE(batchRows);
        ExecSql(m_dest, {"drop table if exists fd",
                         "create table fd (id integer not null, t integer, n integer, d integer)",
                         "create unique index fd_id on fd (id)"});
        RunOptions options;
        options.BatchRows = batchRows;
        const RunResult run = RunPipelineText(
            m_dir, PipelineText("", m_source, m_dest,
                                {Job("Дроби", "select id, t, n, d from f order by id", "ADD", "fd",
                                     "K:ID=$ID; T=$T; N=$N; D=$D")}),
            options);
        EXPECT_EQ(run.Outcome.Errors, 3) << run.Protocol;
        EXPECT_EQ(QueryRows(m_dest, "select id, t, n, d from fd order by id"),
                  (Rows{{"1", "12", "12", "12"}, {"5", "12", "12", "25"}, {"6", "25", "-3", "-3"}}))
            << run.Protocol;
        EXPECT_NE(run.Protocol.find(FormatString(kTextValueOutOfRange, {"t", "12.7"})),
                  std::string::npos)
            << run.Protocol;
    }
}

// Values that the destination stores exactly do not fail, although its
// driver describes the column narrower: an SQLite integer column holds 64
// bits (sqliteodbc says 32), a PostgreSQL varchar without a size any text
// (psqlodbc says 255 characters), a numeric without a precision any scale
// (psqlodbc says 6 decimals). A REPLACE over the result changes nothing.
TEST_P(FidelityTest, ValuesTheDestinationStoresDoNotFail) {
    const std::string longText = Repeat("Жx", 200);  // 400 characters
    const std::string manyDecimals = "-12345678.123456789012";
    ExecSql(m_source,
            {std::string("create table w (id integer not null, big ") +
                 On(m_sourceDbms, "integer", "bigint", "bigint") + ", v " +
                 On(m_sourceDbms, "varchar(500)", "varchar", "varchar(500)") + ", n " +
                 On(m_sourceDbms, "varchar(40)", "numeric", "decimal(30,12)") + ")",
             "insert into w values (1, 5000000000, '" + longText + "', '" + manyDecimals + "')",
             "insert into w values (2, -9223372036854775808, 'x', '0.1')"});
    ExecSql(m_dest, {std::string("create table wd (id integer not null, i ") +
                         On(m_destDbms, "integer", "bigint", "bigint") + ", j " +
                         On(m_destDbms, "int", "bigint", "bigint") + ", v " +
                         On(m_destDbms, "varchar(500)", "varchar", "text") + ", n " +
                         On(m_destDbms, "varchar(40)", "numeric", "decimal(30,12)") + ")",
                     "create unique index wd_id on wd (id)"});
    const std::string query = "select id, big, v, n from w order by id";
    const std::string map = "K:ID=$ID; I=$BIG; J=$BIG; V=$V; N=$N";
    const RunResult run =
        RunJob(m_dir, m_source, m_dest, Job("Как хранит", query, "ADD", "wd", map));
    ExpectCleanRun(run);
    const Rows rows = QueryRows(m_dest, "select id, i, j, v, n from wd order by id");
    ASSERT_EQ(rows.size(), 2u) << run.Protocol.substr(0, 4000);
    EXPECT_EQ(rows[0][1], "5000000000");
    EXPECT_EQ(rows[0][2], "5000000000");
    EXPECT_TRUE(rows[0][3] == longText) << rows[0][3].size();
    EXPECT_EQ(PlainDecimal(rows[0][4]), manyDecimals);
    EXPECT_EQ(rows[1][1], "-9223372036854775808");
    EXPECT_EQ(PlainDecimal(rows[1][4]), "0.1");

    const RunResult replace =
        RunJob(m_dir, m_source, m_dest, Job("Как хранит", query, "REPLACE", "wd", map));
    ExpectCleanRun(replace);
    EXPECT_EQ(TraceEntries(replace.Protocol, "SQL UPDATE:\n"), std::vector<std::string>{})
        << replace.Protocol.substr(0, 4000);
}

// Texts arrive whole, also from columns whose described size is smaller
// than their values (PostgreSQL describes an unsized varchar as 255
// characters); a text longer than its destination column fails its row,
// naming the field and both lengths.
TEST_P(FidelityTest, TextsArriveWholeOrTheirRowFails) {
    const std::string longText = Repeat("Ab€я中 ", 1000);  // 6000 characters
    ExecSql(m_source,
            {std::string("create table t (id integer not null, v ") +
                 On(m_sourceDbms, "varchar", "varchar", "text") + ")",
             "insert into t values (1, '" + longText + "')", "insert into t values (2, 'short')"});
    ExecSql(m_dest, {std::string("create table tw (id integer not null, v ") +
                         On(m_destDbms, "text", "text", "longtext") + ")",
                     "create unique index tw_id on tw (id)",
                     "create table tn (id integer not null, v varchar(10))",
                     "create unique index tn_id on tn (id)"});
    const std::string query = "select id, v from t order by id";
    RunResult run =
        RunJob(m_dir, m_source, m_dest, Job("Целиком", query, "ADD", "tw", "K:ID=$ID; V=$V"));
    ExpectCleanRun(run);
    const Rows whole = QueryRows(m_dest, "select id, v from tw order by id");
    ASSERT_EQ(whole.size(), 2u) << run.Protocol.substr(0, 4000);
    EXPECT_EQ(whole[0][1].size(), longText.size());
    EXPECT_TRUE(whole[0][1] == longText) << "the long text arrives whole";
    EXPECT_EQ(whole[1][1], "short");

    run = RunJob(m_dir, m_source, m_dest, Job("Узко", query, "ADD", "tn", "K:ID=$ID; V=$V"));
    EXPECT_EQ(run.Outcome.Errors, 1) << run.Protocol.substr(0, 4000);
    EXPECT_NE(run.Protocol.find(FormatString(kTextValueTooLong, {"v", "6000", "10"})),
              std::string::npos)
        << run.Protocol.substr(0, 4000);
    EXPECT_EQ(QueryRows(m_dest, "select id, v from tn order by id"), (Rows{{"2", "short"}}));
}

// Reals and doubles compare at the precision of the narrower column, so a
// real copied into a double column is not rewritten on every run.
TEST_P(FidelityTest, ReplaceComparesRealsAtTheirPrecision) {
    const auto types = [](Dbms dbms) {
        return std::string("id integer not null, r ") + On(dbms, "real", "real", "float") + ", d " +
               On(dbms, "double", "double precision", "double") + ", rd " +
               On(dbms, "double", "double precision", "double");
    };
    ExecSql(m_source, {"create table f (" + types(m_sourceDbms) + ")",
                       "insert into f values (1, 3.14159, 3.141592653589793, 0.1)",
                       "insert into f values (2, -1.5e10, 2.5e-300, 1e-7)"});
    ExecSql(m_dest, {"create table fd (" + types(m_destDbms) + ")",
                     "create unique index fd_id on fd (id)"});
    // RD takes the real: a double column that holds a real's digits.
    const JobText add = Job("Вещественные", "select id, r, d, rd, r as rr from f order by id",
                            "ADD", "fd", "K:ID=$ID; R=$R; D=$D; RD=$RR");
    ExpectCleanRun(RunJob(m_dir, m_source, m_dest, add));
    const Rows got = QueryRows(m_dest, "select d from fd order by id");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(DoubleText(std::strtod(got[0][0].c_str(), nullptr)), "3.14159265358979");
    JobText replace = add;
    replace.Process = "REPLACE";
    const RunResult again = RunJob(m_dir, m_source, m_dest, replace);
    ExpectCleanRun(again);
    EXPECT_EQ(TraceEntries(again.Protocol, "SQL UPDATE:\n"), std::vector<std::string>{})
        << again.Protocol.substr(0, 4000);
}

// REPLACE compares what it would write: literals (text, number, date) and
// a function in the map find an unchanged row unchanged, with no warning,
// and a changed column after the function is written.
TEST_P(FidelityTest, ReplaceComparesLiteralsAndFunctionsOfTheMap) {
    ExecSql(m_source, {"create table m (id integer not null, amount integer)",
                       "insert into m values (1, 10)", "insert into m values (2, 20)"});
    ExecSql(m_dest,
            {"create table md (id integer not null, name varchar(20), qty integer, "
             "day date, cnt integer, amount integer)",
             "create unique index md_id on md (id)", "create table consts (id integer, v integer)",
             "insert into consts values (1, 7)"});
    const JobText add =
        Job("Литералы", "select id, amount from m order by id", "ADD", "md",
            "K:ID=$ID; NAME=^Гайка М6; QTY=^5; DAY=^01.02.2024; CNT=%SQLGetVal(v, consts, id = 1); "
            "AMOUNT=$AMOUNT");
    ExpectCleanRun(RunJob(m_dir, m_source, m_dest, add));
    JobText replace = add;
    replace.Process = "REPLACE";
    RunResult again = RunJob(m_dir, m_source, m_dest, replace);
    ExpectCleanRun(again);
    EXPECT_EQ(TraceEntries(again.Protocol, "SQL UPDATE:\n"), std::vector<std::string>{})
        << again.Protocol.substr(0, 4000);

    ExecSql(m_source, {"update m set amount = 99 where id = 2"});
    again = RunJob(m_dir, m_source, m_dest, replace);
    ExpectCleanRun(again);
    EXPECT_EQ(TraceEntries(again.Protocol, "SQL UPDATE:\n").size(), 1u) << again.Protocol;
    EXPECT_EQ(QueryRows(m_dest, "select id, name, qty, cnt, amount from md order by id"),
              (Rows{{"1", "Гайка М6", "5", "7", "10"}, {"2", "Гайка М6", "5", "7", "99"}}));
}

// Text conversion gives valid text on every destination: Cyrillic stored in
// CP866 form (read by the driver as CP1251) arrives as Cyrillic with
// OEMTOANSI, one in CP1251 form (read as CP866) with ANSITOOEM; characters
// the code pages do not hold stay. A REPLACE over the result changes nothing.
TEST_P(FidelityTest, TextConversionRereadsTheCodePages) {
    const std::string text = "Привет, мир! Ёж №5";
    const std::string oemForm = ToUtf8(FromUtf8(text, CodePage::Cp866), CodePage::Cp1251);
    const std::string ansiForm = ToUtf8(FromUtf8(text, CodePage::Cp1251), CodePage::Cp866);
    ExecSql(m_source, {"create table c (id integer not null, v varchar(40))",
                       "insert into c values (1, '" + oemForm + " 中文')",
                       "insert into c values (2, '" + ansiForm + " 中文')"});
    ExecSql(m_dest, {"create table cd (id integer not null, v varchar(40))",
                     "create unique index cd_id on cd (id)"});
    for (const auto& [id, conversion] : {std::pair{1, "OEMTOANSI"}, std::pair{2, "ANSITOOEM"}}) {
        JobText job = Job("Перекодировка", "select id, v from c where id = " + std::to_string(id),
                          "ADD", "cd", "K:ID=$ID; V=$V");
        job.ConvertText = conversion;
        ExpectCleanRun(RunJob(m_dir, m_source, m_dest, job));
        job.Process = "REPLACE";
        const RunResult again = RunJob(m_dir, m_source, m_dest, job);
        ExpectCleanRun(again);
        EXPECT_EQ(TraceEntries(again.Protocol, "SQL UPDATE:\n"), std::vector<std::string>{})
            << conversion;
    }
    EXPECT_EQ(QueryRows(m_dest, "select v from cd order by id"),
              (Rows{{text + " 中文"}, {text + " 中文"}}));
}

// The message of a failed row shows that row's values, never the previous
// row's.
TEST_P(FidelityTest, AFailedRowShowsItsOwnValues) {
    ExecSql(m_source, {"create table w (id integer not null, d varchar(20), name varchar(20))",
                       "insert into w values (1, '01.02.2024', 'first')",
                       "insert into w values (2, '31.02.2024', 'second')"});
    ExecSql(m_dest, {"create table wd (id integer not null, d date, name varchar(20))",
                     "create unique index wd_id on wd (id)"});
    const RunResult run = RunJob(m_dir, m_source, m_dest,
                                 Job("Даты", "select id, d, name from w order by id", "ADD", "wd",
                                     "K:ID=$ID; D=$D; NAME=$NAME"));
    EXPECT_EQ(run.Outcome.Errors, 1) << run.Protocol;
    const std::size_t at =
        run.Protocol.find(FormatString(kTextValueNotConverted, {"d", "31.02.2024"}));
    ASSERT_NE(at, std::string::npos) << run.Protocol;
    const std::string message = run.Protocol.substr(at, run.Protocol.find("\n\n", at) - at);
    EXPECT_NE(message.find("second"), std::string::npos) << message;
    EXPECT_EQ(message.find("first"), std::string::npos) << message;
    EXPECT_EQ(message.find("01.02.2024"), std::string::npos) << message;
}

std::string DestinationName(const ::testing::TestParamInfo<Dbms>& info) {
    return DbmsName(info.param);
}

// A source of one kind (the test's) and a destination of the parameter's.
class OneSourceTest : public ::testing::TestWithParam<Dbms> {
protected:
    void Open(Dbms source) {
        m_source = FreshDatabase(source, m_dir);
        m_destDbms = GetParam();
        m_dest = FreshDatabase(m_destDbms, m_dir);
        ASSERT_FALSE(m_source.empty());
        ASSERT_FALSE(m_dest.empty());
    }

    TempDir m_dir;
    Dbms m_destDbms = Dbms::Sqlite;
    std::string m_source;
    std::string m_dest;
};

// UUIDs travel as their 36-character text, and CREATE gives them the data
// source's own type or a character column of 36.
class UuidTest : public OneSourceTest {};

TEST_P(UuidTest, UuidsArriveAsTheirText) {
    Open(Dbms::Postgres);
    const TempDir& dir = m_dir;
    const Dbms destDbms = m_destDbms;
    const std::string& source = m_source;
    const std::string& dest = m_dest;
    ExecSql(source,
            {"create table u (id integer not null, g uuid)", "create unique index u_id on u (id)",
             "insert into u values (1, 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11')",
             "insert into u values (2, NULL)"});
    ExecSql(dest, {std::string("create table ud (id integer not null, g ") +
                       On(destDbms, "varchar(36)", "uuid", "char(36)") + ")",
                   "create unique index ud_id on ud (id)"});
    const std::string query = "select id, g from u order by id";
    JobText add = Job("UUID", query, "ADD", "ud", "K:ID=$ID; G=$G");
    RunResult run = RunJob(dir, source, dest, add);
    EXPECT_EQ(run.Outcome.Errors + run.Outcome.Warnings, 0) << run.Protocol;
    const auto lower = [](Rows rows) {
        for (auto& row : rows) {
            for (auto& value : row) {
                for (char& c : value)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
        }
        return rows;
    };
    const Rows expected = {{"1", "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"}, {"2", "null"}};
    EXPECT_EQ(lower(QueryRows(dest, "select id, g from ud order by id")), expected);
    add.Process = "REPLACE";
    run = RunJob(dir, source, dest, add);
    EXPECT_EQ(run.Outcome.Errors + run.Outcome.Warnings, 0) << run.Protocol;
    EXPECT_EQ(TraceEntries(run.Protocol, "SQL UPDATE:\n"), std::vector<std::string>{});

    JobText create = Job("UUID CREATE", query, "CREATE", "uc", "");
    create.Schema = "COPY";
    run = RunJob(dir, source, dest, create);
    EXPECT_EQ(run.Outcome.Errors + run.Outcome.Warnings + run.Outcome.FailedPreparations, 0)
        << run.Protocol;
    EXPECT_EQ(lower(QueryRows(dest, "select id, g from uc order by id")), expected);
}

INSTANTIATE_TEST_SUITE_P(Destinations, UuidTest, ::testing::ValuesIn(AllDbms()), DestinationName);

// SQLite keeps whatever text a TIME column is given: a text that is no time
// of day fails its row, naming the field and the text, and the other rows
// arrive with their fractions.
class TimeTextTest : public OneSourceTest {};

TEST_P(TimeTextTest, ATextThatIsNoTimeFailsItsRow) {
    Open(Dbms::Sqlite);
    ExecSql(m_source,
            {"create table tt (id integer not null, t time)",
             "insert into tt values (1, '07:08:09.5')", "insert into tt values (2, 'not a time')",
             "insert into tt values (3, '24:00:00')", "insert into tt values (4, '12:00')"});
    ExecSql(m_dest, {"create table ttd (id integer not null, t " +
                         std::string(On(m_destDbms, "time", "time(6)", "time(6)")) + ")",
                     "create unique index ttd_id on ttd (id)"});
    const RunResult run =
        RunJob(m_dir, m_source, m_dest,
               Job("Не время", "select id, t from tt order by id", "ADD", "ttd", "K:ID=$ID; T=$T"));
    EXPECT_EQ(run.Outcome.Errors, 2) << run.Protocol;
    for (const char* text : {"not a time", "24:00:00"}) {
        EXPECT_NE(run.Protocol.find(FormatString(kTextValueNotConverted, {"t", text})),
                  std::string::npos)
            << text << "\n"
            << run.Protocol;
    }
    Rows rows = QueryRows(m_dest, "select id, t from ttd order by id");
    for (auto& row : rows) row[1] = PlainTime(row[1]);
    EXPECT_EQ(rows, (Rows{{"1", "07:08:09.5"}, {"4", "12:00:00"}})) << run.Protocol;
}

INSTANTIATE_TEST_SUITE_P(Destinations, TimeTextTest, ::testing::ValuesIn(AllDbms()),
                         DestinationName);

// MariaDB's signed TINYINT and its UNSIGNED integers keep their values, also
// a BIGINT UNSIGNED beyond the signed 64-bit range; where the destination
// cannot hold one, its row fails.
class UnsignedTest : public OneSourceTest {};

TEST_P(UnsignedTest, MariaDbIntegersKeepTheirRange) {
    Open(Dbms::MariaDb);
    const TempDir& dir = m_dir;
    const Dbms destDbms = m_destDbms;
    const std::string& source = m_source;
    const std::string& dest = m_dest;
    ExecSql(source, {"create table n (id int not null, t tinyint, tu tinyint unsigned, "
                     "iu int unsigned, bu bigint unsigned)",
                     "create unique index n_id on n (id)",
                     "insert into n values (1, -5, 250, 4294967295, 18446744073709551615)",
                     "insert into n values (2, -128, 0, 0, 9223372036854775808)",
                     "insert into n values (3, 127, 255, 1, 0)"});
    const std::string columns =
        destDbms == Dbms::MariaDb
            ? "t tinyint, tu tinyint unsigned, iu int unsigned, bu bigint unsigned"
        : destDbms == Dbms::Postgres ? "t smallint, tu smallint, iu bigint, bu numeric(20,0)"
                                     : "t smallint, tu smallint, iu bigint, bu varchar(20)";
    ExecSql(dest, {"create table nd (id integer not null, " + columns + ")",
                   "create unique index nd_id on nd (id)"});
    JobText add = Job("Без знака", "select id, t, tu, iu, bu from n order by id", "ADD", "nd",
                      "K:ID=$ID; T=$T; TU=$TU; IU=$IU; BU=$BU");
    RunResult run = RunJob(dir, source, dest, add);
    EXPECT_EQ(run.Outcome.Errors + run.Outcome.Warnings, 0) << run.Protocol;
    EXPECT_EQ(QueryRows(dest, "select id, t, tu, iu, bu from nd order by id"),
              (Rows{{"1", "-5", "250", "4294967295", "18446744073709551615"},
                    {"2", "-128", "0", "0", "9223372036854775808"},
                    {"3", "127", "255", "1", "0"}}));
    add.Process = "REPLACE";
    run = RunJob(dir, source, dest, add);
    EXPECT_EQ(run.Outcome.Errors + run.Outcome.Warnings, 0) << run.Protocol;
    EXPECT_EQ(TraceEntries(run.Protocol, "SQL UPDATE:\n"), std::vector<std::string>{});

    // A signed BIGINT cannot take the unsigned maximum: that row fails.
    ExecSql(dest, {"create table ns (id integer not null, bu bigint)",
                   "create unique index ns_id on ns (id)"});
    run = RunJob(dir, source, dest,
                 Job("Знак", "select id, bu from n order by id", "ADD", "ns", "K:ID=$ID; BU=$BU"));
    EXPECT_EQ(run.Outcome.Errors, 2) << run.Protocol;
    EXPECT_NE(run.Protocol.find(FormatString(kTextValueOutOfRange, {"bu", "18446744073709551615"})),
              std::string::npos)
        << run.Protocol;
    EXPECT_EQ(QueryRows(dest, "select id, bu from ns order by id"), (Rows{{"3", "0"}}));
}

INSTANTIATE_TEST_SUITE_P(Destinations, UnsignedTest, ::testing::ValuesIn(AllDbms()),
                         DestinationName);

// CREATE gives a column the closest type the destination offers: a
// PostgreSQL double precision stays a double (not MariaDB's 4-byte FLOAT),
// a timestamp stays without time zone.
class CreateTypeTest : public OneSourceTest {};

TEST_P(CreateTypeTest, NewColumnsKeepTheirSourceTypes) {
    Open(Dbms::Postgres);
    const TempDir& dir = m_dir;
    const Dbms destDbms = m_destDbms;
    const std::string& source = m_source;
    const std::string& dest = m_dest;
    ExecSql(source, {"create table k (id integer not null, d double precision, t timestamp, "
                     "t6 timestamp(6))",
                     "create unique index k_id on k (id)",
                     "insert into k values (1, 3.141592653589793, '2024-05-06 07:08:09.5', "
                     "'2024-05-06 07:08:09.123')",
                     "insert into k values (2, 1, NULL, '2024-05-06 07:08:09.123456')"});
    JobText create = Job("Типы", "select id, d, t, t6 from k order by id", "CREATE", "kc", "");
    create.Schema = "COPY";
    const RunResult run = RunJob(dir, source, dest, create);
    // The new timestamp columns keep the source's fractions of a second,
    // SQLite's text ones too.
    EXPECT_EQ(run.Outcome.Errors + run.Outcome.Warnings + run.Outcome.FailedPreparations, 0)
        << run.Protocol;
    const Rows got = QueryRows(dest, "select d from kc order by id");
    ASSERT_EQ(got.size(), 2u) << run.Protocol;
    EXPECT_EQ(DoubleText(std::strtod(got[0][0].c_str(), nullptr)), "3.14159265358979");
    const Rows stamps = QueryRows(dest, "select t, t6 from kc order by id");
    EXPECT_EQ(stamps[0][0].substr(0, 21), "2024-05-06 07:08:09.5") << stamps[0][0];
    EXPECT_EQ(stamps[0][1].substr(0, 23), "2024-05-06 07:08:09.123") << stamps[0][1];
    EXPECT_EQ(stamps[1][1].substr(0, 26), "2024-05-06 07:08:09.123456") << stamps[1][1];
    if (destDbms == Dbms::Postgres) {
        EXPECT_EQ(QueryRows(dest,
                            "select data_type from information_schema.columns where "
                            "table_name = 'kc' and column_name = 't'"),
                  (Rows{{"timestamp without time zone"}}));
    }
    if (destDbms == Dbms::MariaDb) {
        EXPECT_EQ(QueryRows(dest,
                            "select data_type from information_schema.columns where "
                            "table_name = 'kc' and column_name = 'd'"),
                  (Rows{{"double"}}));
    }
}

INSTANTIATE_TEST_SUITE_P(Destinations, CreateTypeTest, ::testing::ValuesIn(AllDbms()),
                         DestinationName);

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
                         DestinationName);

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
