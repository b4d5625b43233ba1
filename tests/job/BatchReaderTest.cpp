// The source side of batch runs: the reader thread hands the job every row
// exactly as a fetch of its own would have given it, failures and warnings
// included, and the values it keeps for a batch stay whole, so that a batch
// written at once, replayed row by row or updated by key leaves the rows row
// mode leaves. A PostgreSQL source read through a cursor gives all its rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/db/Binding.h"
#include "engine/db/ConnectionInfo.h"
#include "engine/db/Odbc.h"
#include "engine/job/BatchReader.h"
#include "engine/run/SteppingRead.h"
#include "tests/support/JobRun.h"

namespace vesmar::test {
namespace {

_FLD_INFO Typed(const std::string& name, int sqlType, int length = 0) {
    _FLD_INFO field;
    field.FieldName = name;
    field.SqlType = sqlType;
    field.Length = length;
    PrepareFieldValue(field);
    return field;
}

// What one fetch gave: its code, its text and every value or NULL.
struct Fetched {
    int Code = 0;
    std::string Error;
    std::vector<std::string> Values;
    bool operator==(const Fetched&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Fetched& f) {
    out << f.Code << " [" << f.Error << "]";
    for (const std::string& value : f.Values) out << " {" << value << "}";
    return out;
}

// Compares fetch by fetch, naming the first that differs.
void ExpectSame(const std::vector<Fetched>& actual, const std::vector<Fetched>& expected) {
    for (std::size_t i = 0; i < std::min(actual.size(), expected.size()); ++i)
        ASSERT_EQ(actual[i], expected[i]) << "fetch " << i + 1;
    EXPECT_EQ(actual.size(), expected.size());
}

Fetched Describe(int code, const std::string& error, const FieldList& fields) {
    Fetched f{code, error, {}};
    if (Succeeded(static_cast<SQLRETURN>(code))) {
        for (const _FLD_INFO& field : fields)
            f.Values.push_back(field.Data.IsNull() ? "NULL" : field.Data.ToText());
    }
    return f;
}

class BatchReaderTest : public ::testing::TestWithParam<Dbms> {
protected:
    void SetUp() override {
        m_connect = test::FreshDatabase(GetParam(), m_dir);
        ASSERT_FALSE(m_connect.empty());
    }

    void Open(const std::string& connect) {
        std::string error;
        ASSERT_TRUE(m_connection.Connect(SharedEnvironment(), connect, error)) << error;
        LoadConnectionInfo(m_connection.Get(), m_info);
        ASSERT_TRUE(m_slot.Allocate(m_connection.Get()));
    }

    void Select(const std::string& sql, FieldList& fields) {
        FreeStatement(m_slot, false);
        std::string text = sql;
        SQLRETURN rc =
            SQLExecDirect(m_slot.Get(), reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
        ASSERT_TRUE(Succeeded(rc)) << sql << ": " << m_slot.Diagnostic();
        std::string error;
        ASSERT_TRUE(BindColumns(m_info, m_slot.Get(), fields, error)) << error;
        m_slot.BoundColumns() = BindingDigest(fields);
    }

    // Every fetch up to the end, or up to a few failures in a row.
    template <typename Fetch>
    std::vector<Fetched> ReadAll(Fetch fetch, const FieldList& fields) {
        std::vector<Fetched> all;
        int failures = 0;
        for (;;) {
            std::string error;
            const int rc = fetch(error);
            all.push_back(Describe(rc, error, fields));
            if (rc == SQL_NO_DATA || (failures = Succeeded(rc) ? 0 : failures + 1) == 3)
                return all;
        }
    }

    test::TempDir m_dir;
    std::string m_connect;
    ConnectionHandle m_connection;
    ConnectionInfo m_info;
    StatementHandle m_slot;
};

// NULLs, texts longer than the column says (read whole, the value becoming
// long), empty texts: the reader gives what the fetches give, whatever its
// block size.
TEST_P(BatchReaderTest, GivesEveryRowAsItsFetchDoes) {
    // A column size the driver reports but the data exceeds, where it can.
    const char* name = GetParam() == Dbms::Sqlite     ? "varchar(5)"
                       : GetParam() == Dbms::Postgres ? "varchar"
                                                      : "varchar(600)";
    const int described = GetParam() == Dbms::Sqlite ? 5 : GetParam() == Dbms::Postgres ? 255 : 600;
    std::vector<std::string> ddl = {std::string("create table t (id integer, name ") + name +
                                    ", stamp date)"};
    for (int id = 1; id <= 37; ++id) {
        const std::string text = id % 7 == 0   ? "NULL"
                                 : id % 5 == 0 ? "'" + std::string(300 + id, 'x') + "'"
                                 : id % 6 == 0 ? "''"
                                               : "'n" + std::to_string(id) + "'";
        ddl.push_back(
            "insert into t values (" + std::to_string(id) + ", " + text +
            (id % 4 == 0 ? ", NULL)" : ", '2026-02-0" + std::to_string(id % 9 + 1) + "')"));
    }
    test::ExecSql(m_connect, ddl);
    // A batch run reads an SQLite source stepping through its rows.
    Open(GetParam() == Dbms::Sqlite ? m_connect + ";StepAPI=1" : m_connect);
    const FieldList shape = {Typed("ID", SQL_INTEGER, 10), Typed("NAME", SQL_VARCHAR, described),
                             Typed("STAMP", SQL_TYPE_DATE, 10)};
    const std::string query = "select id, name, stamp from t order by id";

    FieldList direct = shape;
    Select(query, direct);
    const auto expected =
        ReadAll([&](std::string& e) { return FetchRow(m_slot.Get(), direct, e); }, direct);
    ASSERT_EQ(expected.size(), 38u);

    for (std::size_t blockRows : {1, 4, 1000}) {
        SCOPED_TRACE(blockRows);
        FieldList fields = shape;
        Select(query, fields);
        BatchReader reader(m_info, m_slot, fields, blockRows);
        std::string error;
        ASSERT_TRUE(reader.Start(error)) << error;
        ExpectSame(ReadAll([&](std::string& e) { return reader.Next(e); }, fields), expected);
        reader.Finish();
        EXPECT_TRUE(MatchesDigest(m_slot.BoundColumns(), fields));
    }
}

// The fetch made ahead of its turn comes back as it was made, a text longer
// than its field's room whole, after the fields held other rows meanwhile.
TEST(FetchAheadTest, GivesTheKeptFetchBackWhole) {
    FieldList fields = {Typed("id", SQL_INTEGER), Typed("name", SQL_VARCHAR, 4)};
    const std::string longName(300, 'x');
    fields[0].Data.SetText("7");
    ASSERT_TRUE(KeepWhole(fields[1].Data, [&] {
        CDataValue wide = fields[1].Data;
        wide.ResizeLong(static_cast<int>(longName.size()) + 1);
        wide.SetText(longName);
        return wide;
    }()));
    FetchAhead ahead;
    EXPECT_FALSE(ahead.Holds());
    ahead.Keep(SQL_SUCCESS_WITH_INFO, "01004 cut", fields);
    EXPECT_TRUE(ahead.Holds());
    // Another row passes through the fields before the kept one's turn.
    FieldList other = {Typed("id", SQL_INTEGER), Typed("name", SQL_VARCHAR, 4)};
    other[0].Data.SetText("1");
    other[1].Data.SetText("ab");
    fields = other;
    std::string error;
    EXPECT_EQ(ahead.Take(error, fields), SQL_SUCCESS_WITH_INFO);
    EXPECT_FALSE(ahead.Holds());
    EXPECT_EQ(error, "01004 cut");
    EXPECT_EQ(fields[0].Data.ToText(), "7");
    EXPECT_EQ(fields[1].Data.ToText(), longName);
}

INSTANTIATE_TEST_SUITE_P(Sources, BatchReaderTest, ::testing::ValuesIn(test::AllDbms()),
                         [](const ::testing::TestParamInfo<Dbms>& info) {
                             return std::string(test::DbmsName(info.param));
                         });

// A row whose fetch fails in the middle of the rows: the reader gives the
// failure with its text where the fetch gives it, and what follows.
TEST(BatchReaderSqliteTest, AFailingFetchArrivesAsItsFetchGivesIt) {
    test::TempDir dir;
    const std::string connect = test::FreshDatabase(Dbms::Sqlite, dir) + ";StepAPI=1";
    std::vector<std::string> ddl = {"create table t (id integer)"};
    for (int id = 1; id <= 12; ++id)
        ddl.push_back("insert into t values (" + std::to_string(id) + ")");
    test::ExecSql(connect, ddl);
    ConnectionHandle connection;
    std::string error;
    ASSERT_TRUE(connection.Connect(SharedEnvironment(), connect, error)) << error;
    ConnectionInfo info;
    LoadConnectionInfo(connection.Get(), info);
    // abs() of the smallest integer overflows when row 6 is stepped to.
    const std::string query =
        "select id, case when id = 6 then abs(-9223372036854775807 - 1) else id end from t";
    auto run = [&](bool ahead) {
        StatementHandle slot;
        EXPECT_TRUE(slot.Allocate(connection.Get()));
        FieldList fields = {Typed("ID", SQL_INTEGER, 10), Typed("V", SQL_BIGINT, 19)};
        std::string text = query;
        EXPECT_TRUE(
            Succeeded(SQLExecDirect(slot.Get(), reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS)))
            << slot.Diagnostic();
        std::string bindError;
        EXPECT_TRUE(BindColumns(info, slot.Get(), fields, bindError)) << bindError;
        BatchReader reader(info, slot, fields, 4);
        if (ahead) {
            EXPECT_TRUE(reader.Start(bindError)) << bindError;
        }
        std::vector<Fetched> all;
        for (int failures = 0; failures < 3;) {
            std::string fetchError;
            const int rc =
                ahead ? reader.Next(fetchError) : FetchRow(slot.Get(), fields, fetchError);
            all.push_back(Describe(rc, fetchError, fields));
            if (rc == SQL_NO_DATA)
                break;
            failures = Succeeded(static_cast<SQLRETURN>(rc)) ? 0 : failures + 1;
        }
        return all;
    };
    const auto expected = run(false);
    ASSERT_GE(expected.size(), 6u) << ::testing::PrintToString(expected);
    EXPECT_EQ(expected[5].Code, SQL_ERROR);
    EXPECT_NE(expected[5].Error.find("overflow"), std::string::npos) << expected[5];
    ExpectSame(run(true), expected);
}

JobText LoadJob(const std::string& process) {
    JobText job;
    job.Name = "Загрузка";
    job.Source = "select id, name from src order by id";
    job.Process = process;
    job.Table = "loaded";
    job.Columns = "K:ID=$ID; NAME=$NAME";
    return job;
}

class BatchReadJobTest : public ::testing::TestWithParam<Dbms> {};

// SQLite keeps texts longer than their column's declared size, and the
// rows read whole in the batch stay whole: an ADD batch replayed row by row
// for a key the destination has, and a REPLACE that updates rows, write
// every text whole as row mode does.
TEST_P(BatchReadJobTest, TextsLongerThanTheirColumnSaysStayWhole) {
    for (const char* process : {"ADD", "REPLACE"}) {
        SCOPED_TRACE(process);
        TempDir dir;
        const std::string source = FreshDatabase(Dbms::Sqlite, dir);
        ExecSql(source, {"create table src (id integer primary key, name varchar(5))",
                         "insert into src with recursive n(i) as (select 1 union all select i + 1 "
                         "from n where i < 60) select i, case when i % 3 = 0 then 'длинное имя "
                         "номер ' || i else 'n' || i end from n"});
        Rows rows[2];
        for (int batch = 0; batch < 2; ++batch) {
            const std::string dest = FreshDatabase(GetParam(), dir);
            ASSERT_FALSE(dest.empty());
            ExecSql(dest, {"create table loaded (id integer not null, name varchar(40))",
                           "create unique index loaded_id on loaded (id)",
                           "insert into loaded values (9, 'было')",
                           "insert into loaded values (31, 'было')"});
            RunOptions options;
            options.Type = kTransfer;
            options.BatchRows = batch == 1 ? 25 : 0;
            const RunResult run =
                RunPipelineText(dir, PipelineText("", source, dest, {LoadJob(process)}), options);
            EXPECT_EQ(run.Outcome.Errors, std::string(process) == "ADD" ? 2 : 0) << run.Protocol;
            rows[batch] = QueryRows(dest, "select id, name from loaded order by id");
        }
        ASSERT_EQ(rows[0].size(), 60u);
        EXPECT_EQ(rows[0][11][1], "длинное имя номер 12");
        EXPECT_EQ(rows[1], rows[0]);
    }
}

// A PostgreSQL source apart from the destination is read through a cursor,
// several of its fetches long: every row arrives, in order, whole.
TEST_P(BatchReadJobTest, APostgresSourceReadThroughACursorGivesEveryRow) {
    TempDir dir;
    const std::string source = FreshDatabase(Dbms::Postgres, dir);
    const std::string dest = FreshDatabase(GetParam(), dir);
    ASSERT_FALSE(source.empty());
    ASSERT_FALSE(dest.empty());
    ASSERT_NE(WithSteppingRead(source, dest), source);
    const int count = 2 * kPostgresFetchRows + 17;
    ExecSql(source, {"create table src (id integer primary key, name varchar(40))",
                     "insert into src select i, case when i % 9 = 0 then null else 'Имя ' || i "
                     "end from generate_series(1, " +
                         std::to_string(count) + ") i"});
    ExecSql(dest, {"create table loaded (id integer not null, name varchar(40))"});
    RunOptions options;
    options.BatchRows = 1000;
    const RunResult run =
        RunPipelineText(dir, PipelineText("", source, dest, {LoadJob("ADD")}), options);
    EXPECT_EQ(run.Outcome.Errors, 0) << run.Protocol;
    const Rows expected = QueryRows(source, "select id, name from src order by id");
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(QueryRows(dest, "select id, name from loaded order by id"), expected);
}

INSTANTIATE_TEST_SUITE_P(Destinations, BatchReadJobTest, ::testing::ValuesIn(test::AllDbms()),
                         [](const ::testing::TestParamInfo<Dbms>& info) {
                             return std::string(test::DbmsName(info.param));
                         });

}  // namespace
}  // namespace vesmar::test
