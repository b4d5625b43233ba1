// Tables that a CREATE job makes on every route between the data sources:
// the column types of real schemas (booleans, enums, arrays, tsvector,
// uuid, json, serial keys, NOT NULL, unbounded texts, timestamps with 0 to 6
// digits of the second, byte strings) are created, copied exactly, and a
// REPLACE and a FULL run over the copy find nothing to change. Beside the
// fixed cases a generated round trip draws random tables from each data
// source's own type list (NULLs, extremes, empty and long texts, fractions,
// non-ASCII) and copies them in row and batch mode. Its seed is fixed;
// VESMAR_ROUNDTRIP_SEED and VESMAR_ROUNDTRIP_TABLES (scripts/fuzz.sh
// roundtrip) search further.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/db/ConnectionInfo.h"
#include "engine/db/Odbc.h"
#include "tests/support/JobRun.h"
#include "tests/support/TypedRead.h"

namespace vesmar::test {
namespace {

using Pair = std::pair<Dbms, Dbms>;

// One column of a table under test: its declaration on the source and how
// its values are compared.
struct TestColumn {
    std::string Name;
    // The text goes into CREATE TABLE right after the column name, so it may carry constraints
    // too, as in "boolean not null". Literal also looks at how it begins to recognise PostgreSQL's
    // booleans.
    std::string Declaration;
    // Used in both directions: Literal picks the form of the SQL literal by it and ReadTable the
    // way the value is fetched, unless Time is set.
    Kind ValueKind = Kind::Text;
    bool Uuid = false;  // compared without regard to letter case
    bool Time = false;  // a time of day, compared as its text
    // A floating number, compared at a real's 7 significant digits: drivers
    // give a REAL's value in as many digits as they please.
    bool Real = false;
};

// Reads every row of `table` ordered by id, each column by its kind.
std::vector<std::vector<Value>> ReadTable(const std::string& connect, const std::string& table,
                                          const std::vector<TestColumn>& columns) {
    // A failure is reported here and the rows read so far are returned, perhaps none. The tests
    // therefore compare the row count of the source table before they use the result.
    std::vector<std::vector<Value>> rows;
    ConnectionHandle connection;
    std::string error;
    if (!connection.Connect(SharedEnvironment(), connect, error)) {
        ADD_FAILURE() << "cannot connect: " << error;
        return rows;
    }
    // Each name brings its own comma and the last comma becomes the blank before "from": columns
    // id and c1 give "select id,c1 from t order by id". The fixed order lets two tables be
    // compared row by row.
    std::string query = "select ";
    for (const TestColumn& column : columns) query += column.Name + ",";
    query.back() = ' ';
    query += "from " + table + " order by id";
    StatementHandle statement;
    if (!statement.Allocate(connection.Get()) ||
        !Succeeded(
            SQLExecDirect(statement.Get(), reinterpret_cast<SQLCHAR*>(query.data()), SQL_NTS))) {
        ADD_FAILURE() << query << ": " << statement.Diagnostic();
        return rows;
    }
    while (Succeeded(SQLFetch(statement.Get()))) {
        auto& row = rows.emplace_back();
        // Values are stored by position, so a row has the same order as `columns`. ODBC counts
        // result columns from 1, hence c + 1 in the read below.
        for (std::size_t c = 0; c < columns.size(); ++c) {
            Value& value = row.emplace_back();
            const Kind kind = columns[c].Time ? Kind::Text : columns[c].ValueKind;
            if (!ReadValue(statement.Get(), static_cast<SQLUSMALLINT>(c + 1), kind, value)) {
                ADD_FAILURE() << "reading " << columns[c].Name << ": " << statement.Diagnostic();
                return rows;
            }
            // The three adjustments below even out spellings that differ between drivers though
            // the value is the same. A NULL has no text to adjust and stays NULL. Both sides of a
            // comparison go through this function, so both are adjusted alike.
            if (value && columns[c].Uuid) {
                for (char& ch : *value)
                    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            }
            if (value && columns[c].Time)
                *value = PlainTime(*value);
            // 999999 / 64 = 15624.984375 becomes "15624.98", whether a driver gives the number in
            // full or rounded further out. The longest results, such as "-8.589935e+09", fit the
            // buffer easily.
            if (value && columns[c].Real) {
                char text[32];
                std::snprintf(text, sizeof text, "%.7g", std::strtod(value->c_str(), nullptr));
                *value = text;
            }
        }
    }
    return rows;
}

// Names every value of `actual` that differs from `expected`.
void ExpectSameTable(const std::vector<std::vector<Value>>& actual,
                     const std::vector<std::vector<Value>>& expected,
                     const std::vector<TestColumn>& columns, const std::string& context) {
    // The loops index `actual` with the positions of `expected`, so unequal row counts must stop
    // here. The ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size()) << context;
    for (std::size_t r = 0; r < expected.size(); ++r) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            EXPECT_EQ(actual[r][c], expected[r][c])
                << "row " << r + 1 << ", column " << columns[c].Name << " ("
                << columns[c].Declaration << "): got " << Shown(actual[r][c]) << ", expected "
                << Shown(expected[r][c]) << "\n"
                << context;
        }
    }
}

// One COPY job of `select * from <from>` into `to`.
RunResult RunCopy(const TempDir& dir, const std::string& source, const std::string& dest,
                  const std::string& process, const std::string& from, const std::string& to,
                  int batchRows, int traceOpr = 0) {
    // The whole route is exercised through a pipeline text with a single job, so Outcome.Jobs of a
    // good run has one entry. batchRows 0 stands for row mode and a positive number for batch
    // mode. Callers that look for "SQL UPDATE:" entries in the protocol pass traceOpr 1.
    JobText job;
    job.Name = "Маршрут " + process;
    job.Schema = "COPY";
    job.Source = "select * from " + from;
    job.Process = process;
    job.Table = to;
    RunOptions options;
    options.BatchRows = batchRows;
    options.TraceOpr = traceOpr;
    return RunPipelineText(dir, PipelineText("", source, dest, {job}), options);
}

// EXPECT rather than ASSERT, so that one run shows all three counters when several are off. The
// protocol is cut to its first 6000 bytes to keep failure messages readable.
void ExpectClean(const RunResult& run, const std::string& context) {
    EXPECT_EQ(run.Outcome.FailedPreparations, 0) << context << "\n" << run.Protocol.substr(0, 6000);
    EXPECT_EQ(run.Outcome.Errors, 0) << context << "\n" << run.Protocol.substr(0, 6000);
    EXPECT_EQ(run.Outcome.Warnings, 0) << context << "\n" << run.Protocol.substr(0, 6000);
}

// A REPLACE and a FULL over the copy: every row unchanged, nothing written.
void ExpectNothingToChange(const TempDir& dir, const std::string& source, const std::string& dest,
                           const std::string& from, const std::string& to, int batchRows,
                           std::size_t rows, const std::string& context) {
    // Both processes compare the copy with its source, in the same mode as the CREATE that made
    // it. Tracing is on so that an unwanted update can be quoted in the failure message: it shows
    // which column was taken for changed.
    for (const char* process : {"REPLACE", "FULL"}) {
        const RunResult run = RunCopy(dir, source, dest, process, from, to, batchRows, 1);
        const auto updates = TraceEntries(run.Protocol, "SQL UPDATE:\n");
        const std::string where =
            context + ", " + process + (updates.empty() ? "" : "\nfirst update: " + updates[0]);
        ExpectClean(run, where);
        // Jobs[0] is read next, so a run without its job must end the check here.
        ASSERT_EQ(run.Outcome.Jobs.size(), 1u) << where;
        const TableCounts& counts = run.Outcome.Jobs[0].Counts.Table;
        EXPECT_EQ(counts.Inserted, 0) << where << "\n" << run.Protocol.substr(0, 6000);
        EXPECT_EQ(counts.Updated, 0) << where << "\n" << run.Protocol.substr(0, 6000);
        EXPECT_EQ(counts.Deleted, 0) << where << "\n" << run.Protocol.substr(0, 6000);
        // Zero writes alone would also hold for a run that read nothing. Counting all rows as
        // unchanged proves that they were really compared.
        EXPECT_EQ(counts.Unchanged, static_cast<long>(rows)) << where;
    }
}

// True when the statement runs on the connection string.
bool Executes(const std::string& connect, std::string sql) {
    // Locals are destroyed in reverse order, so the statement goes before the connection it
    // belongs to. Keep the connection declared first.
    ConnectionHandle connection;
    std::string error;
    StatementHandle statement;
    // Each step runs only if the one before it succeeded. A failed connection gives false just
    // like a rejected statement, and no test failure is recorded here; that is left to the caller.
    return connection.Connect(SharedEnvironment(), connect, error) &&
           statement.Allocate(connection.Get()) &&
           Succeeded(
               SQLExecDirect(statement.Get(), reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS));
}

// Doubles each apostrophe, so it's becomes 'it''s'. Nothing else is escaped: MariaDB by default
// reads a backslash in a literal as an escape, so test values should hold none. Neither Alphabet
// nor TypeCases has one.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

// A value as an SQL literal of the source.
std::string Literal(const Value& value, const TestColumn& column, Dbms dbms) {
    if (!value)
        return "NULL";
    // Numbers go in bare, so their text has to be a valid SQL number already. The flag value "1"
    // becomes '1' for a PostgreSQL column whose declaration starts with "bool" and stays 1
    // elsewhere.
    switch (column.ValueKind) {
        case Kind::Integer:
        case Kind::Double:
        case Kind::Numeric:
            // PostgreSQL's boolean takes its digit as a quoted text.
            return dbms == Dbms::Postgres && column.Declaration.rfind("bool", 0) == 0
                       ? Quoted(*value)
                       : *value;
        case Kind::Bytes:
            // Byte strings are kept as hex digits: "00ff00" becomes decode('00ff00', 'hex') on
            // PostgreSQL and X'00ff00' on the others. An empty value gives an empty byte string,
            // not NULL.
            return dbms == Dbms::Postgres ? "decode('" + *value + "', 'hex')" : "X'" + *value + "'";
        default:
            return Quoted(*value);
    }
}

// Returns the statements in the order they must run: the table, its index if asked for, then one
// INSERT per row. `index` is for tables whose id declaration makes no key itself. The INSERTs name
// no columns, so each row must follow the order of `columns`.
std::vector<std::string> TableStatements(const std::string& table,
                                         const std::vector<TestColumn>& columns,
                                         const std::vector<std::vector<Value>>& rows, Dbms dbms,
                                         bool index) {
    std::string create = "create table " + table + " (";
    for (const TestColumn& column : columns) create += column.Name + " " + column.Declaration + ",";
    create.back() = ')';
    std::vector<std::string> sql = {create};
    if (index)
        sql.push_back("create unique index " + table + "_id on " + table + " (id)");
    // Every value is followed by a comma and the last comma turns into the closing parenthesis,
    // the same way as in the CREATE above. This relies on a table having at least one column.
    for (const auto& row : rows) {
        std::string insert = "insert into " + table + " values (";
        for (std::size_t c = 0; c < columns.size(); ++c)
            insert += Literal(row[c], columns[c], dbms) + ",";
        insert.back() = ')';
        sql.push_back(insert);
    }
    return sql;
}

// GoogleTest accepts only letters, digits and underscores in the names of parameterised tests and
// wants them unique within a suite, so the two ends are joined by "_to_".
std::string RouteName(const ::testing::TestParamInfo<Pair>& info) {
    return std::string(DbmsName(info.param.first)) + "_to_" + DbmsName(info.param.second);
}

// Pairs are ordered and include a data source with itself: n data sources give n * n routes.
// Copying within one kind matters too, as its types still pass through the CREATE.
std::vector<Pair> AllRoutes() {
    std::vector<Pair> routes;
    for (Dbms source : AllDbms()) {
        for (Dbms dest : AllDbms()) routes.emplace_back(source, dest);
    }
    return routes;
}

// --- The types of real schemas ------------------------------------------------

struct TypeCase {
    const char* Name;
    // One kind and one set of values serve all three declarations below, so a value has to be
    // valid input for each data source's type.
    Kind ValueKind;
    const char* Sqlite;
    const char* Postgres;
    const char* MariaDb;
    // The test takes Values[0] to Values[3] of each case without a check, so a new case must list
    // exactly as many rows as the others. std::nullopt is a NULL.
    std::vector<Value> Values;  // rows 1 to 4
};

// `times` counts pieces, not bytes: Repeat("Ж", 80) has 80 characters but 160 bytes in UTF-8. Zero
// times gives an empty text.
std::string Repeat(const std::string& piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// Each case is one column and all cases together form one table. id comes with ascending values,
// so reading ordered by id returns the rows as listed. The long note has 10 characters of 20 bytes
// repeated 10000 times, that is 200000 bytes, more than the 65535 a MariaDB TEXT can hold; hence
// longtext there.
const std::vector<TypeCase>& TypeCases() {
    static const std::vector<TypeCase> cases = {
        // A serial (identity, AUTO_INCREMENT) key.
        {"id",
         Kind::Integer,
         "integer primary key",
         "serial primary key",
         "int auto_increment primary key",
         {"1", "2", "3", "4"}},
        {"flag",
         Kind::Integer,
         "boolean not null",
         "boolean not null",
         "boolean not null",
         {"1", "0", "1", "0"}},
        {"mood",
         Kind::Text,
         "varchar(10)",
         "mood",
         "enum('sad','ok','happy')",
         {"happy", "sad", std::nullopt, "ok"}},
        {"tags",
         Kind::Text,
         "text",
         "text[]",
         "longtext",
         {"{a,\"b c\",я}", "{}", std::nullopt, "{\"€\"}"}},
        {"doc",
         Kind::Text,
         "text",
         "tsvector",
         "longtext",
         {"'a' 'cat' 'fat'", std::nullopt, "'ёж'", "'x'"}},
        {"guid",
         Kind::Text,
         "varchar(36)",
         "uuid",
         "char(36)",
         {"a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11", std::nullopt,
          "00000000-0000-0000-0000-000000000000", "ffffffff-ffff-ffff-ffff-ffffffffffff"}},
        {"js",
         Kind::Text,
         "text",
         "json",
         "longtext",
         {"{\"a\": [1, \"я\", null]}", "[]", std::nullopt, "{}"}},
        {"note",
         Kind::Text,
         "text",
         "text",
         "longtext",
         {Repeat("Ab€я中😀Жqё ", 10000), "", std::nullopt, "x"}},
        {"stamp",
         Kind::Timestamp,
         "timestamp",
         "timestamp(6)",
         "datetime(6)",
         {"2022-01-24 05:51:00", "2022-01-24 05:51:00.1", "2022-01-24 05:51:00.123",
          "2022-01-24 05:51:00.123456"}},
        {"stamp0",
         Kind::Timestamp,
         "timestamp",
         "timestamp(0)",
         "datetime",
         {"1000-01-01 00:00:00", std::nullopt, "9999-12-31 23:59:59", "2024-02-29 12:00:00"}},
        {"bytes", Kind::Bytes, "blob", "bytea", "blob", {"01", "00ff00", std::nullopt, ""}},
    };
    return cases;
}

// Adds nothing to the fixture but the parameter: first the source, then the destination.
class CreateRouteTest : public ::testing::TestWithParam<Pair> {};

// One table goes through the stages in order, each building on the last: CREATE in row mode, runs
// that must change nothing, a look at the key's definition, one changed row, then a second CREATE
// in batch mode. The stages share the source table, so a change made to it must come after the
// checks that need it untouched.
TEST_P(CreateRouteTest, RealSchemaTypesArriveExactlyAndStayUnchanged) {
    const auto [sourceDbms, destDbms] = GetParam();
    TempDir dir;
    const std::string source = FreshDatabase(sourceDbms, dir);
    const std::string dest = FreshDatabase(destDbms, dir);
    // An empty connection string means that no database could be had, so nothing below could run.
    ASSERT_FALSE(source.empty());
    ASSERT_FALSE(dest.empty());

    std::vector<TestColumn> columns;
    // The cases are listed by column while a table is inserted by row. Each case appends one value
    // to each of the four rows, which turns the list round.
    std::vector<std::vector<Value>> rows(4);
    for (const TypeCase& c : TypeCases()) {
        const char* declaration = sourceDbms == Dbms::Sqlite     ? c.Sqlite
                                  : sourceDbms == Dbms::Postgres ? c.Postgres
                                                                 : c.MariaDb;
        // The fourth member is Uuid, set only for guid. The name is wrapped in std::string because
        // == on two char pointers would compare addresses, not letters.
        columns.push_back({c.Name, declaration, c.ValueKind, std::string(c.Name) == "guid"});
        for (std::size_t r = 0; r < rows.size(); ++r) rows[r].push_back(c.Values[r]);
    }
    // The enum type must exist before the table that uses it. It is created on the source
    // connection only, so the CREATE job has to cope with a source type that nobody declared for
    // the destination.
    if (sourceDbms == Dbms::Postgres)
        ExecSql(source, {"create type mood as enum ('sad', 'ok', 'happy')"});
    // No separate index: the id of this table is declared a primary key on all three data sources.
    ExecSql(source, TableStatements("src", columns, rows, sourceDbms, false));
    // The copy is compared with what the source itself gives back, not with the literals above, so
    // a source that stores a value in its own spelling causes no false difference.
    const auto expected = ReadTable(source, "src", columns);
    ASSERT_EQ(expected.size(), rows.size());

    const RunResult created = RunCopy(dir, source, dest, "CREATE", "src", "dst", 0);
    ExpectClean(created, "CREATE");
    ExpectSameTable(ReadTable(dest, "dst", columns), expected, columns,
                    created.Protocol.substr(0, 6000));
    ExpectNothingToChange(dir, source, dest, "src", "dst", 0, rows.size(), "row mode");

    // The key and the boolean keep their NOT NULL; the key is a plain
    // integer without a default, not a new sequence that starts at 1.
    const std::string facts =
        destDbms == Dbms::Postgres
            ? "select column_name, coalesce(column_default, 'none'), is_nullable from "
              "information_schema.columns where table_schema = current_schema() and "
              "table_name = 'dst' and column_name in ('id', 'flag') order by column_name"
        : destDbms == Dbms::MariaDb
            ? "select column_name, concat(extra, 'none'), is_nullable from "
              "information_schema.columns where table_schema = database() and "
              "table_name = 'dst' and column_name in ('id', 'flag') order by column_name"
            : "select name, coalesce(dflt_value, 'none'), case when \"notnull\" = 1 then 'NO' "
              "else 'YES' end from pragma_table_info('dst') where name in ('id', 'flag') "
              "order by name";
    // The three queries are shaped to give the same answer: name, default, nullable. "none" stands
    // for no default. On MariaDB it is appended to `extra`, so a key that kept its counter would
    // show "auto_incrementnone" and fail. Sorting by name puts flag before id.
    EXPECT_EQ(QueryRows(dest, facts), (Rows{{"flag", "none", "NO"}, {"id", "none", "NO"}}));
    // A new row takes the key it is given.
    EXPECT_TRUE(Executes(dest, std::string("insert into dst (id, flag) values (5, ") +
                                   (destDbms == Dbms::Postgres ? "'1'" : "1") + ")"));
    // Brings dst back to the four rows of the source, so that the next run meets one difference
    // only, the one made on purpose. The probe row filled only id and flag, which also shows that
    // the other columns accept being left out.
    ExecSql(dest, {"delete from dst where id = 5"});

    // A changed row is updated, found by its key with a plain "=".
    ExecSql(source, {"update src set mood = 'ok' where id = 2"});
    const RunResult replace = RunCopy(dir, source, dest, "REPLACE", "src", "dst", 0, 1);
    ExpectClean(replace, "REPLACE after a change");
    const auto updates = TraceEntries(replace.Protocol, "SQL UPDATE:\n");
    // Exactly one entry shows that the three untouched rows were left alone, and it makes
    // updates[0] below valid.
    ASSERT_EQ(updates.size(), 1u) << replace.Protocol.substr(0, 6000);
    EXPECT_NE(updates[0].find(" where id=2"), std::string::npos) << updates[0];
    // id cannot be NULL, so comparing it needs none of these forms. They are searched for in the
    // whole statement.
    for (const char* nullSafe : {"<=>", " is ", "coalesce"})
        EXPECT_EQ(updates[0].find(nullSafe), std::string::npos) << updates[0];

    // Batch mode creates and copies the same.
    const RunResult batch = RunCopy(dir, source, dest, "CREATE", "src", "dstb", 3);
    ExpectClean(batch, "CREATE in batch mode");
    // The source is read again instead of using `expected`, which was taken before row 2 changed
    // its mood.
    ExpectSameTable(ReadTable(dest, "dstb", columns), ReadTable(source, "src", columns), columns,
                    batch.Protocol.substr(0, 6000));
    // Four rows are no multiple of the batch size 3, so an incomplete last batch is part of this
    // check.
    ExpectNothingToChange(dir, source, dest, "src", "dstb", 3, rows.size(), "batch mode");
}

// Runs the test above once for each route, named by RouteName.
INSTANTIATE_TEST_SUITE_P(Routes, CreateRouteTest, ::testing::ValuesIn(AllRoutes()), RouteName);

// --- The generated round trip ---------------------------------------------------

std::uint64_t EnvNumber(const char* name, std::uint64_t fallback) {
    // An unset or empty variable gives the fallback. Otherwise the leading decimal digits count,
    // and a text that does not start with a number reads as 0.
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : fallback;
}

// Only the name is turned to upper case, so `word` must be given in capitals. It may stand
// anywhere in the name: "MEDIUMINT" is also found in "mediumint unsigned".
bool NameHas(const std::string& name, const char* word) {
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper.find(word) != std::string::npos;
}

// What values a generated column takes.
struct Generator {
    // Holds everything but the column's name. The same generator may serve several columns of a
    // table, so the test copies this and names the copy.
    TestColumn Column;
    // A negative edge asks for a random value. NULL is not drawn here; the test mixes it in by
    // itself.
    std::function<Value(std::mt19937_64&, int edge)> Next;  // edge 0: lowest, 1: highest
};

// Characters the texts are made of: ASCII, Cyrillic, CJK, an emoji, a quote.
const std::vector<std::string>& Alphabet() {
    // Each entry is one character of one to four UTF-8 bytes, so a count of entries is a count of
    // characters. Keep it that way: RandomText relies on it to respect a column's length.
    static const std::vector<std::string> letters = {"a", "Z",  "0", " ", "'", "-", "я", "Ё",
                                                     "ж", "中", "€", "😀", "ő", ".", "q"};
    return letters;
}

// `most` is a limit in characters, both ends included. Stripping the trailing blanks can only
// shorten the text, so the limit still holds; a text of blanks alone ends up empty.
std::string RandomText(std::mt19937_64& random, std::size_t most) {
    std::size_t length = most == 0 ? 0 : random() % (most + 1);
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += Alphabet()[random() % Alphabet().size()];
    // CHAR pads with blanks, which are no part of a value.
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// `length` is in bytes, two digits each: 16 gives 32 digits. This is the form Literal expects for
// a byte string.
std::string RandomHex(std::mt19937_64& random, std::size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < length * 2; ++i) hex += digits[random() % 16];
    return hex;
}

// Gives the last two digits with a leading zero: 7 becomes "07" and 59 stays "59".
std::string Two(unsigned number) {
    return std::string(1, static_cast<char>('0' + number / 10 % 10)) +
           static_cast<char>('0' + number % 10);
}

// A fraction of a second with 0, 1, 3 or 6 digits.
std::string RandomFraction(std::mt19937_64& random) {
    static const int digits[] = {0, 1, 3, 6};
    const int count = digits[random() % 4];
    std::string fraction = count > 0 ? "." : "";
    for (int i = 0; i < count; ++i) fraction += static_cast<char>('0' + random() % 10);
    return fraction;
}

// Days stop at 28 so that each drawn date exists in every month, February included. Years run from
// 1000 to 9999 and so always have four digits.
std::string RandomDate(std::mt19937_64& random, int edge) {
    if (edge == 0)
        return "1000-01-01";
    if (edge == 1)
        return "9999-12-31";
    return std::to_string(1000 + random() % 9000) + "-" + Two(1 + random() % 12) + "-" +
           Two(1 + random() % 28);
}

// The highest time carries six digits of the second, so a column that keeps fewer could not hold
// it as written. Random times carry 0, 1, 3 or 6.
std::string RandomTime(std::mt19937_64& random, int edge) {
    if (edge == 0)
        return "00:00:00";
    if (edge == 1)
        return "23:59:59.999999";
    return Two(random() % 24) + ":" + Two(random() % 60) + ":" + Two(random() % 60) +
           RandomFraction(random);
}

// The generators of a data source's types: one per type of its list whose
// values this test can write and read back.
std::vector<Generator> GeneratorsOf(const ConnectionInfo& info, Dbms dbms) {
    std::vector<Generator> generators;
    std::vector<std::string> seen;
    for (const _TYPE_INFO& type : info.Types) {
        const std::string& name = type.TypeName;
        // A data source may list one name several times; the first entry decides. The name is
        // noted before the switch, so a type that is skipped there is not tried again through a
        // later entry. In the switch, `continue` goes on with the next type and adds no generator.
        if (std::find(seen.begin(), seen.end(), name) != seen.end())
            continue;
        seen.push_back(name);
        // Create parameters mean that the type is declared with a length or a precision. Without
        // them the bare name is the declaration.
        const bool sized = !type.CreateParams.empty();
        const bool isUnsigned = type.IsUnsigned != 0;
        Generator g;
        g.Column.Declaration = name;
        // Fills `g` for an integer type. Next captures the bounds by value because it is called
        // long after this turn of the loop has ended. For an unsigned type `low` is ignored and 0
        // is the lowest value.
        auto integers = [&](std::int64_t low, std::uint64_t high) {
            g.Column.ValueKind = Kind::Integer;
            g.Next = [low, high, isUnsigned](std::mt19937_64& random, int edge) -> Value {
                const std::int64_t lowest = isUnsigned ? 0 : low;
                if (edge == 0)
                    return std::to_string(lowest);
                if (edge == 1)
                    return std::to_string(high);
                // For 255 this draws from 0 to 255. For UINT64_MAX, high + 1 wraps to 0 and a
                // remainder by 0 is undefined, so `high` itself is the divisor; the one value lost
                // that way still comes from edge 1.
                if (isUnsigned)
                    return std::to_string(random() % (high + 1 == 0 ? high : high + 1));
                // Both parts lie between 0 and high - 1, so the difference cannot overflow and
                // stays inside the type: for 127 it runs from -126 to 126. The extremes come from
                // the edges alone.
                return std::to_string(static_cast<std::int64_t>(random() % high) -
                                      static_cast<std::int64_t>(random() % high));
            };
        };
        switch (type.DataType) {
            case SQL_BIT:
                g.Column.ValueKind = Kind::Integer;
                g.Next = [](std::mt19937_64& random, int edge) -> Value {
                    return edge >= 0 ? std::to_string(edge) : std::to_string(random() % 2);
                };
                break;
            case SQL_TINYINT:
                // PostgreSQL lists its int2 for TINYINT too.
                integers(dbms == Dbms::Postgres ? -32768 : -128, dbms == Dbms::Postgres ? 32767
                                                                 : isUnsigned           ? 255
                                                                                        : 127);
                break;
            case SQL_SMALLINT:
                integers(-32768, isUnsigned ? 65535 : 32767);
                break;
            case SQL_INTEGER:
                // MEDIUMINT has three bytes but is listed as SQL_INTEGER, so the extremes of a
                // four-byte integer would not fit it.
                if (NameHas(name, "MEDIUMINT"))
                    integers(-8388608, isUnsigned ? 16777215 : 8388607);
                else
                    integers(-2147483648LL, isUnsigned ? 4294967295ULL : 2147483647ULL);
                break;
            case SQL_BIGINT:
                integers(INT64_MIN, isUnsigned ? UINT64_MAX : INT64_MAX);
                // Beyond the signed range: read as its digits.
                if (isUnsigned)
                    g.Column.ValueKind = Kind::Numeric;
                break;
            case SQL_FLOAT:
            case SQL_REAL:
            case SQL_DOUBLE:
                // Numbers a 4-byte float holds exactly.
                g.Column.ValueKind = Kind::Double;
                g.Column.Real = true;
                // The edges are -2^33 and 2^-11: a large negative number and a small fraction,
                // both exact in binary. Random values are whole numbers up to 1000000 divided by
                // 64, so they reach 15625 and need 20 bits of the 24 that a float has.
                g.Next = [](std::mt19937_64& random, int edge) -> Value {
                    if (edge == 0)
                        return "-8589934592";
                    if (edge == 1)
                        return "0.00048828125";
                    const long mantissa = static_cast<long>(random() % 2000001) - 1000000;
                    return DoubleText(static_cast<double>(mantissa) / 64.0);
                };
                break;
            case SQL_NUMERIC:
            case SQL_DECIMAL: {
                const int digits = 1 + static_cast<int>(type.ColumnSize > 0 ? 14 : 14);
                const int scale = digits > 4 ? 4 : 0;
                g.Column.Declaration =
                    sized ? name + "(" + std::to_string(digits) + "," + std::to_string(scale) + ")"
                          : name;
                g.Column.ValueKind = Kind::Numeric;
                // With 15 digits and scale 4 there are 11 digits before the point. Edge 1 gives
                // 99999999999.9999, edge 0 the same with a minus, and a random value replaces each
                // 9 by a drawn digit.
                g.Next = [digits, scale](std::mt19937_64& random, int edge) -> Value {
                    std::string integer(static_cast<std::size_t>(digits - scale), '9');
                    std::string fraction(static_cast<std::size_t>(scale), '9');
                    if (edge < 0) {
                        for (char& c : integer) c = static_cast<char>('0' + random() % 10);
                        for (char& c : fraction) c = static_cast<char>('0' + random() % 10);
                    }
                    // Leading zeros go, as "00000012345" and "12345" are the same number; if
                    // nothing but zeros was drawn, one is kept.
                    const std::size_t lead = integer.find_first_not_of('0');
                    integer = lead == std::string::npos ? "0" : integer.substr(lead);
                    const std::string sign = edge == 0 || (edge < 0 && random() % 2) ? "-" : "";
                    return PlainDecimal(sign + integer + (scale > 0 ? "." + fraction : ""));
                };
                break;
            }
            case SQL_CHAR:
            case SQL_VARCHAR: {
                // These types need their list of members in the declaration, which the type list
                // does not supply.
                if (NameHas(name, "ENUM") || NameHas(name, "SET"))
                    continue;
                const std::size_t size = type.DataType == SQL_CHAR ? 12 : 80;
                g.Column.Declaration = sized ? name + "(" + std::to_string(size) + ")" : name;
                g.Column.ValueKind = type.DataType == SQL_CHAR ? Kind::Char : Kind::Text;
                // Edge 1 fills the column to its declared length with two-byte characters: 80
                // letters are 160 bytes. A destination column sized in bytes instead of characters
                // would be too short.
                g.Next = [size](std::mt19937_64& random, int edge) -> Value {
                    if (edge == 0)
                        return std::string();
                    if (edge == 1)
                        return Repeat("Ж", size);
                    return RandomText(random, size);
                };
                break;
            }
            case SQL_LONGVARCHAR: {
                // Bytes of the smallest long type (TINYTEXT: 255) in
                // characters of up to four bytes.
                const std::size_t most =
                    std::min<std::size_t>(type.ColumnSize > 0 ? type.ColumnSize / 4 : 5000, 5000);
                g.Column.ValueKind = Kind::Text;
                // For a type of 255 bytes `most` is 63, and 63 emoji take 252 bytes. Random texts
                // are mostly held to 40 characters, with one in four allowed the full length, so
                // that long texts occur without filling the tables.
                g.Next = [most](std::mt19937_64& random, int edge) -> Value {
                    if (edge == 0)
                        return std::string();
                    if (edge == 1)
                        return Repeat("😀", most);
                    return RandomText(random,
                                      random() % 4 == 0 ? most : std::min<std::size_t>(most, 40));
                };
                break;
            }
            case SQL_BINARY:
            case SQL_VARBINARY:
            case SQL_LONGVARBINARY: {
                // A BINARY(n) column pads short values with zero bytes, so its values are always
                // made at full length. Its lowest value is therefore all zero bytes, whereas the
                // types of variable length start from an empty one.
                const bool fixed = type.DataType == SQL_BINARY && sized;
                const std::size_t size =
                    type.DataType == SQL_LONGVARBINARY
                        ? std::min<std::size_t>(type.ColumnSize > 0 ? type.ColumnSize : 300, 300)
                        : 16;
                // The long types keep their bare name even if they accept a length; their values
                // are held to 300 bytes or the type's own size, whichever is less.
                if (sized && type.DataType != SQL_LONGVARBINARY)
                    g.Column.Declaration = name + "(" + std::to_string(size) + ")";
                g.Column.ValueKind = Kind::Bytes;
                g.Next = [fixed, size](std::mt19937_64& random, int edge) -> Value {
                    if (fixed || edge == 1)
                        return edge == 0 ? std::string(size * 2, '0') : RandomHex(random, size);
                    if (edge == 0)
                        return std::string();
                    return RandomHex(random, random() % (size + 1));
                };
                break;
            }
            case SQL_TYPE_DATE:
            case SQL_DATE:
                g.Column.ValueKind = Kind::Date;
                g.Next = [](std::mt19937_64& random, int edge) -> Value {
                    return RandomDate(random, edge);
                };
                break;
            case SQL_TYPE_TIME:
            case SQL_TIME:
                g.Column.ValueKind = Kind::Text;
                g.Column.Time = true;
                // A plain TIME on MariaDB keeps whole seconds only. The (6) makes room for the
                // microseconds that RandomTime draws.
                if (dbms == Dbms::MariaDb)
                    g.Column.Declaration = name + "(6)";
                g.Next = [](std::mt19937_64& random, int edge) -> Value {
                    return RandomTime(random, edge);
                };
                break;
            case SQL_TYPE_TIMESTAMP:
            case SQL_TIMESTAMP:
                // MariaDB's TIMESTAMP holds 1970 to 2038 in the session's
                // zone, PostgreSQL lists only timestamptz: their dates
                // without a zone stand for them.
                if (NameHas(name, "TIMESTAMP") && dbms == Dbms::MariaDb)
                    continue;
                g.Column.Declaration = dbms == Dbms::MariaDb    ? name + "(6)"
                                       : dbms == Dbms::Postgres ? "timestamp"
                                                                : name;
                g.Column.ValueKind = Kind::Timestamp;
                // Both halves get the same edge, so the extremes are "1000-01-01 00:00:00" and
                // "9999-12-31 23:59:59.999999".
                g.Next = [](std::mt19937_64& random, int edge) -> Value {
                    std::string time = RandomTime(random, edge);
                    return RandomDate(random, edge) + " " + time;
                };
                break;
            case SQL_GUID:
                g.Column.ValueKind = Kind::Text;
                g.Column.Uuid = true;
                // 16 random bytes give 32 digits, cut into groups of 8, 4, 4, 4 and 12. The edge
                // is not used: a uuid gets random values in the first rows too.
                g.Next = [](std::mt19937_64& random, int) -> Value {
                    const std::string hex = RandomHex(random, 16);
                    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) +
                           "-" + hex.substr(16, 4) + "-" + hex.substr(20, 12);
                };
                break;
            default:
                continue;
        }
        generators.push_back(std::move(g));
    }
    return generators;
}

struct RoundTripCase {
    Pair Route;
    // 0 is row mode, as in RunCopy.
    int BatchRows = 0;
};

class GeneratedRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

// Builds random tables from the types that the source's driver reports, then puts each through
// CREATE, a comparison and the two runs that must change nothing. Databases and generators are
// shared by all tables of one test.
TEST_P(GeneratedRoundTripTest, RandomTablesArriveExactlyAndStayUnchanged) {
    const auto [sourceDbms, destDbms] = GetParam().Route;
    const int batchRows = GetParam().BatchRows;
    TempDir dir;
    const std::string source = FreshDatabase(sourceDbms, dir);
    const std::string dest = FreshDatabase(destDbms, dir);
    ASSERT_FALSE(source.empty());
    ASSERT_FALSE(dest.empty());
    ConnectionHandle connection;
    std::string error;
    ASSERT_TRUE(connection.Connect(SharedEnvironment(), source, error)) << error;
    ConnectionInfo info;
    LoadConnectionInfo(connection.Get(), info);
    const std::vector<Generator> generators = GeneratorsOf(info, sourceDbms);
    // A type list that failed to load or came back nearly empty would make the test meaningless.
    // The check also keeps the remainder by generators.size() further down from dividing by zero.
    ASSERT_GE(generators.size(), 8u) << "types of the source's list";

    const std::uint64_t seed = EnvNumber("VESMAR_ROUNDTRIP_SEED", 20270104);
    const std::uint64_t tables = EnvNumber("VESMAR_ROUNDTRIP_TABLES", 1);
    // Gives each route and mode its own number, so they do not all draw the same tables. A source
    // numbered 2 and a destination numbered 1 make 7 in row mode and 17 in batch mode.
    const std::uint64_t route = static_cast<std::uint64_t>(sourceDbms) * 3 +
                                static_cast<std::uint64_t>(destDbms) + 10 * (batchRows > 0);
    for (std::uint64_t t = 0; t < tables; ++t) {
        // Each table starts its own random sequence from the seed, the route and its index. Table
        // 5 is thus the same whether 6 or 600 tables are asked for, and a failure can be repeated
        // from the seed in its message.
        std::mt19937_64 random(seed * 1000003 + route * 1009 + t);
        const std::string context = "VESMAR_ROUNDTRIP_SEED=" + std::to_string(seed) + ", table " +
                                    std::to_string(t) + ", " + (batchRows > 0 ? "batch" : "row") +
                                    " mode";
        SCOPED_TRACE(context);
        std::vector<const Generator*> chosen;
        // Six to ten columns, drawn with repetition, so a type can occur twice in a table. The
        // pointers stay valid because `generators` is const from here on.
        const std::size_t count = 6 + random() % 5;
        for (std::size_t i = 0; i < count; ++i)
            chosen.push_back(&generators[random() % generators.size()]);
        // id is declared without a key; the unique index that TableStatements adds below serves as
        // one.
        std::vector<TestColumn> columns = {
            {"id", sourceDbms == Dbms::MariaDb ? "int not null" : "integer not null",
             Kind::Integer}};
        for (std::size_t i = 0; i < chosen.size(); ++i) {
            TestColumn column = chosen[i]->Column;
            column.Name = "c" + std::to_string(i + 1);
            columns.push_back(column);
        }
        // Four to nine rows. With a batch size of 4 this covers one exact batch as well as a
        // remainder: 9 rows are two batches and one row more.
        const std::size_t rowCount = 4 + random() % 6;
        std::vector<std::vector<Value>> rows;
        for (std::size_t r = 0; r < rowCount; ++r) {
            std::vector<Value> row = {std::to_string(r + 1)};
            for (const Generator* g : chosen) {
                // The first rows hold the extremes, the others NULLs now and then.
                const int edge = r < 2 ? static_cast<int>(r) : -1;
                // The edge is tested first, so the rows with the extremes never get a NULL. In the
                // later rows about one value in six is NULL.
                row.push_back(edge < 0 && random() % 6 == 0 ? Value() : g->Next(random, edge));
            }
            rows.push_back(row);
        }
        std::string declared;
        for (const TestColumn& column : columns)
            declared += column.Name + " " + column.Declaration + "; ";
        // The databases live through the whole loop, so each table needs a new name. The copy has
        // the same name as its source, which works because the two are separate databases.
        const std::string table = "g" + std::to_string(t);
        ExecSql(source, TableStatements(table, columns, rows, sourceDbms, true));
        const auto expected = ReadTable(source, table, columns);
        ASSERT_EQ(expected.size(), rows.size()) << declared;

        const RunResult created = RunCopy(dir, source, dest, "CREATE", table, table, batchRows);
        ExpectClean(created, declared);
        ExpectSameTable(ReadTable(dest, table, columns), expected, columns,
                        declared + "\n" + created.Protocol.substr(0, 6000));
        ExpectNothingToChange(dir, source, dest, table, table, batchRows, rows.size(), declared);
        // Failures inside the helpers do not leave this test by themselves. Stopping here keeps
        // the first bad table from being buried under messages about later ones.
        if (HasFailure())
            break;
    }
}

// Every route comes twice, in row mode and with batches of 4.
std::vector<RoundTripCase> RoundTripCases() {
    std::vector<RoundTripCase> cases;
    for (const Pair& route : AllRoutes()) {
        cases.push_back({route, 0});
        cases.push_back({route, 4});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Routes, GeneratedRoundTripTest, ::testing::ValuesIn(RoundTripCases()),
                         [](const ::testing::TestParamInfo<RoundTripCase>& info) {
                             // The ending for the mode is needed to keep the names unique, since
                             // each route occurs once per mode.
                             return std::string(DbmsName(info.param.Route.first)) + "_to_" +
                                    DbmsName(info.param.Route.second) +
                                    (info.param.BatchRows > 0 ? "_batch" : "_rows");
                         });

}  // namespace
}  // namespace vesmar::test
