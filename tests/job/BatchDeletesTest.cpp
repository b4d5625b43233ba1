// FULL in batch mode against row mode: the look-up of the source for a batch
// of destination rows and the deletion of the kept rows a batch at a time
// leave the destination as row mode does, with the same counters and the
// same protocol; a deletion that fails inside a batch is reported exactly as
// row mode reports it; the delete limit deletes nothing in batch mode either.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/JobRun.h"

namespace vesmar::test {
namespace {

class BatchDeletesTest : public ::testing::TestWithParam<Dbms> {};

constexpr int kSourceRows = 100;

void MakeSource(const std::string& source) {
    ExecSql(source,
            {"create table src (id integer primary key, name varchar(40), amount numeric(12,2), "
             "made date, note varchar(20))",
             "insert into src with recursive n(i) as (select 1 union all select i + 1 from n "
             "where i < " +
                 std::to_string(kSourceRows) +
                 ") select i, 'Имя ''' || i, (i * 125 - 99999) / 100.0, "
                 "date('2026-01-01', '+' || (i % 400) || ' days'), "
                 "case when i % 7 = 0 then null else 'n' || (i % 13) end from n"});
}

// The destination of one run: rows the source has (some of them changed,
// every fifth missing) and rows 1001 to 1030, which the source lacks.
struct Destination {
    bool UniqueKey = true;
    bool NullableKey = false;
    std::vector<std::string> Extra;  // statements after the rows are in
};

void FillDestination(const std::string& dest, const std::string& source, const Destination& shape) {
    ExecSql(dest, {std::string("create table loaded (id integer") +
                   (shape.NullableKey ? "" : " not null") +
                   ", name varchar(40), amount numeric(12,2), made date, note varchar(20))"});
    if (shape.UniqueKey)
        ExecSql(dest, {"create unique index loaded_id on loaded (id)"});
    std::vector<std::string> inserts;
    for (const auto& row : QueryRows(source, "select id, name, amount, made, note from src")) {
        const int id = std::stoi(row[0]);
        if (id % 5 == 0)
            continue;
        auto quoted = [](const std::string& value) {
            return value == "NULL" ? value
                                   : "'" + std::regex_replace(value, std::regex("'"), "''") + "'";
        };
        const std::string name = id % 3 == 0 ? "'изменено'" : quoted(row[1]);
        const std::string note = id % 4 == 0 ? "'другая'" : quoted(row[4]);
        inserts.push_back("insert into loaded values (" + row[0] + ", " + name + ", " +
                          quoted(row[2]) + ", " + quoted(row[3]) + ", " + note + ")");
    }
    for (int id = 1001; id <= 1030; ++id) {
        inserts.push_back("insert into loaded (id, name) values (" + std::to_string(id) +
                          ", 'лишняя')");
    }
    ExecSql(dest, inserts);
    ExecSql(dest, shape.Extra);
}

Rows TableRows(const std::string& dest) {
    return QueryRows(dest, "select id, name, amount, made, note from loaded order by id, name");
}

// The protocol without its timestamps and the run's own folder.
std::string Comparable(std::string protocol) {
    protocol =
        std::regex_replace(protocol, std::regex(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d: )"), "");
    return std::regex_replace(protocol, std::regex(R"(/run\d+/)"), "/run/");
}

JobText FullJob() {
    JobText job;
    job.Name = "Сверка";
    job.Process = "FULL";
    job.Source = "select id, name, amount, made, note from src order by id";
    job.Table = "loaded";
    job.Columns = "K:ID=$ID; NAME=$NAME; AMOUNT=$AMOUNT; MADE=$MADE; NOTE=$NOTE";
    return job;
}

struct Runs {
    RunResult Row;
    RunResult Batch;
    Rows RowTable;
    Rows BatchTable;
};

// Runs `job` in row mode on one destination and in batch mode on another,
// both filled alike.
Runs RunBothWays(const TempDir& dir, Dbms dbms, const Destination& shape, const JobText& job,
                 int batchRows, RunOptions options = {}) {
    Runs runs;
    const std::string source = FreshDatabase(Dbms::Sqlite, dir);
    const std::string rowDest = FreshDatabase(dbms, dir);
    const std::string batchDest = FreshDatabase(dbms, dir);
    if (rowDest.empty() || batchDest.empty())
        return runs;
    MakeSource(source);
    FillDestination(rowDest, source, shape);
    FillDestination(batchDest, source, shape);
    // No messages file: a message line only names the rows that fail.
    options.Type = kTransfer;
    runs.Row = RunPipelineText(dir, PipelineText("", source, rowDest, {job}), options);
    options.BatchRows = batchRows;
    runs.Batch = RunPipelineText(dir, PipelineText("", source, batchDest, {job}), options);
    runs.RowTable = TableRows(rowDest);
    runs.BatchTable = TableRows(batchDest);
    return runs;
}

void ExpectSameRuns(const Runs& runs) {
    const RunResult& row = runs.Row;
    const RunResult& batch = runs.Batch;
    ASSERT_EQ(row.Outcome.Jobs.size(), 1u) << row.Protocol;
    ASSERT_EQ(batch.Outcome.Jobs.size(), 1u) << batch.Protocol;
    EXPECT_EQ(batch.Outcome.Errors, row.Outcome.Errors) << batch.Protocol;
    EXPECT_EQ(batch.Outcome.Warnings, row.Outcome.Warnings) << batch.Protocol;
    const JobCounts& rowCounts = row.Outcome.Jobs[0].Counts;
    const JobCounts& batchCounts = batch.Outcome.Jobs[0].Counts;
    EXPECT_GT(rowCounts.Table.Deleted, 0) << row.Protocol;
    EXPECT_EQ(batchCounts.Read, rowCounts.Read);
    EXPECT_EQ(batchCounts.Failed, rowCounts.Failed);
    EXPECT_EQ(batchCounts.Table.Inserted, rowCounts.Table.Inserted);
    EXPECT_EQ(batchCounts.Table.Updated, rowCounts.Table.Updated);
    EXPECT_EQ(batchCounts.Table.Unchanged, rowCounts.Table.Unchanged);
    EXPECT_EQ(batchCounts.Table.Deleted, rowCounts.Table.Deleted);
    EXPECT_EQ(batch.Protocol.find("Пакетный режим"), std::string::npos) << batch.Protocol;
    EXPECT_EQ(Comparable(batch.Protocol), Comparable(row.Protocol));
    ASSERT_FALSE(runs.RowTable.empty());
    EXPECT_EQ(runs.BatchTable, runs.RowTable);
}

// A trigger that deletes row 1011 along with row 1010. MariaDB lets no
// trigger change its own table: there 1011 goes from the start instead.
std::vector<std::string> TakesItsNeighbour(Dbms dbms) {
    switch (dbms) {
        case Dbms::Sqlite:
            return {
                "create trigger takes_1011 after delete on loaded when old.id = 1010 begin "
                "delete from loaded where id = 1011; end"};
        case Dbms::Postgres:
            return {
                "create function takes_1011() returns trigger language plpgsql as $$ begin "
                "if old.id = 1010 then delete from loaded where id = 1011; end if; return "
                "old; end $$",
                "create trigger takes_1011 after delete on loaded for each row execute "
                "function takes_1011()"};
        case Dbms::MariaDb:
            break;
    }
    return {"delete from loaded where id = 1011"};
}

TEST_P(BatchDeletesTest, FullLeavesTheDestinationAsRowModeDoes) {
    struct Case {
        const char* Name;
        int BatchRows;
        Destination Shape;
        std::function<void(JobText&)> Job;
    };
    const std::vector<Case> cases = {
        // Only the keys are kept; many batches and a short last one.
        {"keys", 7, {}, [](JobText&) {}},
        // The message line names any field: whole rows are kept.
        {"message line", 16, {}, [](JobText& job) { job.Message = "Строка $ID $NAME"; }},
        // Rows whose T field changes are deleted although the source has
        // their keys, and inserted again.
        {"T field",
         10,
         {},
         [](JobText& job) {
             job.Columns = "K:ID=$ID; NAME=$NAME; AMOUNT=$AMOUNT; MADE=$MADE; T:NOTE=$NOTE";
         }},
        // Only the rows within the condition are reconciled.
        {"condition", 25, {}, [](JobText& job) { job.Condition = "id > 40 and id < 1020"; }},
        // Deleting row 1010 takes row 1011 with it (a trigger): the deletion
        // of 1011 finds no row, a warning, as row mode gives it.
        {"row gone meanwhile", 9, {true, false, TakesItsNeighbour(GetParam())}, [](JobText&) {}},
        // A NULL key part is looked up by itself, by the source's rules.
        {"NULL key",
         8,
         {true, true, {"insert into loaded (id, name) values (null, 'без ключа')"}},
         [](JobText&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        JobText job = FullJob();
        c.Job(job);
        const Runs runs = RunBothWays(dir, GetParam(), c.Shape, job, c.BatchRows);
        ExpectSameRuns(runs);
    }
}

// Two rows of the deletions cannot be deleted (a trigger refuses them): each
// is reported exactly as row mode reports it, and the other rows of their
// batches are deleted.
TEST_P(BatchDeletesTest, FailingDeletionIsReportedAsInRowMode) {
    std::vector<std::string> trigger;
    switch (GetParam()) {
        case Dbms::Sqlite:
            trigger = {
                "create trigger keep_rows before delete on loaded when old.id in (1013, "
                "1027) begin select raise(abort, 'строка нужна'); end"};
            break;
        case Dbms::Postgres:
            trigger = {
                "create function keep_rows() returns trigger language plpgsql as $$ begin "
                "if old.id in (1013, 1027) then raise exception 'строка нужна'; end if; "
                "return old; end $$",
                "create trigger keep_rows before delete on loaded for each row execute "
                "function keep_rows()"};
            break;
        case Dbms::MariaDb:
            trigger = {
                "create trigger keep_rows before delete on loaded for each row begin if "
                "old.id in (1013, 1027) then signal sqlstate '45000' set message_text = "
                "'row needed'; end if; end"};
            break;
    }
    TempDir dir;
    JobText job = FullJob();
    job.Message = "Строка $ID";
    const Runs runs = RunBothWays(dir, GetParam(), {true, false, trigger}, job, 8);
    ExpectSameRuns(runs);
    EXPECT_EQ(runs.Row.Outcome.Errors, 2) << runs.Row.Protocol;
    EXPECT_NE(runs.Row.Protocol.find("Строка 1013:\n"), std::string::npos) << runs.Row.Protocol;
    EXPECT_NE(runs.Row.Protocol.find("Строка 1027:\n"), std::string::npos) << runs.Row.Protocol;
    // The refused rows stay; the other rows the source lacks are gone.
    Rows extra;
    for (const auto& row : runs.BatchTable) {
        if (std::stoi(row[0]) > 1000)
            extra.push_back({row[0]});
    }
    EXPECT_EQ(extra, (Rows{{"1013"}, {"1027"}}));
    EXPECT_EQ(runs.Batch.Outcome.Jobs[0].Counts.Table.Deleted, 28);
}

// The delete limit in batch mode: a reconciliation that would delete more
// than the limit allows deletes nothing and ends the job as in row mode.
TEST_P(BatchDeletesTest, DeleteLimitHoldsInBatchMode) {
    TempDir dir;
    RunOptions options;
    // 30 of the 110 rows read would go: 27 percent.
    options.Run.DeleteLimit = 25;
    const Runs limited = RunBothWays(dir, GetParam(), {}, FullJob(), 6, options);
    ASSERT_EQ(limited.Batch.Outcome.Jobs.size(), 1u) << limited.Batch.Protocol;
    EXPECT_EQ(limited.Batch.Outcome.Errors, 1) << limited.Batch.Protocol;
    EXPECT_EQ(limited.Batch.Outcome.Jobs[0].Counts.Table.Deleted, 0);
    EXPECT_NE(limited.Batch.Protocol.find("Строки не удалены: сверка удалила бы 30 из 110 строк "
                                          "приемника, больше предела 25 процентов"),
              std::string::npos)
        << limited.Batch.Protocol;
    EXPECT_EQ(Comparable(limited.Batch.Protocol), Comparable(limited.Row.Protocol));
    EXPECT_EQ(limited.BatchTable, limited.RowTable);
    EXPECT_EQ(limited.BatchTable.size(), 110u);

    // Within the limit the rows go.
    options.Run.DeleteLimit = 30;
    const Runs within = RunBothWays(dir, GetParam(), {}, FullJob(), 6, options);
    ExpectSameRuns(within);
    EXPECT_EQ(within.Batch.Outcome.Errors, 0) << within.Batch.Protocol;
    EXPECT_EQ(within.BatchTable.size(), static_cast<std::size_t>(kSourceRows));
}

// The destination's condition fails at row 1015, after other rows were read
// (batch mode reads them step by step or through a cursor, row mode at
// once): neither mode deletes or copies anything, and both end with errors.
TEST_P(BatchDeletesTest, ADestinationReadFailingMidwayDeletesNothing) {
    std::string condition;
    switch (GetParam()) {
        case Dbms::Sqlite:
            // An integer overflow, raised when the row is reached.
            condition = "case when id = 1015 then abs(-9223372036854775807 - 1) else 0 end = 0";
            break;
        case Dbms::Postgres:
            condition = "case when id = 1015 then 1 / (id - 1015) else 0 end = 0";
            break;
        case Dbms::MariaDb:
            // A scalar subquery of two rows.
            condition = "case when id = 1015 then (select 1 union select 2) else 0 end = 0";
            break;
    }
    TempDir dir;
    JobText job = FullJob();
    job.Condition = condition;
    const Runs runs = RunBothWays(dir, GetParam(), {}, job, 8);
    for (const RunResult* run : {&runs.Row, &runs.Batch}) {
        SCOPED_TRACE(run == &runs.Row ? "row mode" : "batch mode");
        ASSERT_EQ(run->Outcome.Jobs.size(), 1u) << run->Protocol;
        EXPECT_EQ(run->Result, 1) << run->Protocol;
        EXPECT_GT(run->Outcome.Errors, 0) << run->Protocol;
        EXPECT_EQ(run->Outcome.Jobs[0].Counts.Table.Deleted, 0) << run->Protocol;
        EXPECT_EQ(run->Outcome.Jobs[0].Counts.Table.Inserted, 0) << run->Protocol;
        EXPECT_EQ(run->Outcome.Jobs[0].Counts.Table.Updated, 0) << run->Protocol;
    }
    EXPECT_EQ(runs.BatchTable.size(), 110u);
    EXPECT_EQ(runs.BatchTable, runs.RowTable);
    EXPECT_EQ(Comparable(runs.Batch.Protocol), Comparable(runs.Row.Protocol));
}

// The same on a PostgreSQL destination read through a cursor, failing after
// its first block of rows had come.
TEST(BatchDeletesPostgresTest, ADestinationCursorFailingAfterItsFirstRowsDeletesNothing) {
    TempDir dir;
    Destination shape;
    shape.Extra = {
        "insert into loaded (id, name) select i, 'лишняя' from generate_series(2000, 13999) i"};
    JobText job = FullJob();
    job.Condition = "case when id = 13000 then 1 / (id - 13000) else 0 end = 0";
    const Runs runs = RunBothWays(dir, Dbms::Postgres, shape, job, 8);
    for (const RunResult* run : {&runs.Row, &runs.Batch}) {
        SCOPED_TRACE(run == &runs.Row ? "row mode" : "batch mode");
        ASSERT_EQ(run->Outcome.Jobs.size(), 1u) << run->Protocol;
        EXPECT_EQ(run->Result, 1) << run->Protocol;
        EXPECT_EQ(run->Outcome.Errors, 1) << run->Protocol;
        EXPECT_EQ(run->Outcome.Jobs[0].Counts.Table.Deleted, 0) << run->Protocol;
        EXPECT_NE(run->Protocol.find("division by zero"), std::string::npos) << run->Protocol;
    }
    EXPECT_EQ(runs.BatchTable.size(), 12110u);
    EXPECT_EQ(runs.BatchTable, runs.RowTable);
}

INSTANTIATE_TEST_SUITE_P(Destinations, BatchDeletesTest, ::testing::ValuesIn(AllDbms()),
                         [](const ::testing::TestParamInfo<Dbms>& info) {
                             return std::string(DbmsName(info.param));
                         });

}  // namespace
}  // namespace vesmar::test
