// Batch mode against row mode: the same pipeline run both ways leaves the
// destination with the same rows and the run with the same counters and
// reports; a failing row of a batch is reported as row mode reports it and
// the other rows are written; jobs with per-row side effects run row by row.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/support/JobRun.h"

namespace vesmar::test {
namespace {

class BatchModeTest : public ::testing::TestWithParam<Dbms> {};

constexpr int kSourceRows = 2345;

// Every kind of value a load meets: quotes, Cyrillic, tabs, line breaks and
// backslashes, exact decimals, dates, timestamps and NULLs in every
// nullable column.
void MakeSource(const std::string& source) {
    ExecSql(source,
            {"create table src (id integer primary key, name varchar(40), amount numeric(12,2), "
             "made date, stamp timestamp, note varchar(20))",
             "insert into src with recursive n(i) as (select 1 union all select i + 1 from n "
             "where i < " +
                 std::to_string(kSourceRows) +
                 ") select i, 'Имя ''' || i || ' \"x\"' || case when i % 17 = 0 then char(9) || "
                 "'\\N' || char(10) || '\\' else '' end, (i * 125 - 99999) / 100.0, "
                 "date('2026-01-01', '+' || (i % 400) || ' days'), "
                 "datetime('2026-03-01 08:00:00', '+' || (i * 37) || ' minutes'), "
                 "case when i % 7 = 0 then null else 'n' || (i % 13) end from n",
             "update src set name = null, amount = null, made = null, stamp = null "
             "where id % 11 = 0"});
}

std::string StampType(Dbms dbms) {
    return dbms == Dbms::MariaDb ? "datetime" : "timestamp";
}

void MakeTable(const std::string& dest, Dbms dbms, const std::string& table) {
    ExecSql(dest, {"create table " + table +
                       " (id integer not null, name varchar(40), amount numeric(12,2), made date, "
                       "stamp " + StampType(dbms) + ", note varchar(20))",
                   "create unique index " + table + "_id on " + table + " (id)"});
}

Rows TableRows(const std::string& dest, const std::string& table) {
    return QueryRows(dest, "select id, name, amount, made, stamp, note from " + table +
                               " order by id");
}

// The protocol without its timestamps and the run's own folder.
std::string Comparable(std::string protocol) {
    protocol = std::regex_replace(protocol, std::regex(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d: )"),
                                  "");
    return std::regex_replace(protocol, std::regex(R"(/run\d+/)"), "/run/");
}

JobText AddJob(const std::string& table) {
    JobText job;
    job.Name = "Загрузка";
    job.Source = "select id, name, amount, made, stamp, note from src order by id";
    job.Table = table;
    job.Columns = "K:ID=$ID; NAME=$NAME; AMOUNT=$AMOUNT; MADE=$MADE; STAMP=$STAMP; NOTE=$NOTE";
    return job;
}

// Rows 13 and 27 meet keys the destination has already: each is reported
// exactly as row mode reports it, and every other row is written.
TEST_P(BatchModeTest, FailingRowsAreReportedAsInRowMode) {
    TempDir dir;
    const std::string source = FreshDatabase(Dbms::Sqlite, dir);
    const std::string rowDest = FreshDatabase(GetParam(), dir);
    const std::string batchDest = FreshDatabase(GetParam(), dir);
    ASSERT_FALSE(rowDest.empty());
    ASSERT_FALSE(batchDest.empty());
    MakeSource(source);
    for (const std::string& dest : {rowDest, batchDest}) {
        MakeTable(dest, GetParam(), "loaded");
        ExecSql(dest, {"insert into loaded (id, name) values (13, 'было')",
                       "insert into loaded (id, name) values (27, 'было')"});
    }
    JobText job = AddJob("loaded");
    job.Source = "select id, name, amount, made, stamp, note from src where id <= 45 order by id";
    job.Message = "Строка $ID";
    RunOptions rowOptions;
    rowOptions.Type = kTransfer;  // no messages file: the message line only names failures
    const RunResult rowRun =
        RunPipelineText(dir, PipelineText("", source, rowDest, {job}), rowOptions);
    RunOptions batchOptions = rowOptions;
    batchOptions.BatchRows = 10;
    const RunResult batchRun =
        RunPipelineText(dir, PipelineText("", source, batchDest, {job}), batchOptions);

    EXPECT_EQ(rowRun.Outcome.Errors, 2) << rowRun.Protocol;
    EXPECT_EQ(batchRun.Outcome.Errors, 2) << batchRun.Protocol;
    EXPECT_EQ(batchRun.Outcome.Warnings, rowRun.Outcome.Warnings);
    EXPECT_NE(rowRun.Protocol.find("Строка 13:\n"), std::string::npos) << rowRun.Protocol;
    EXPECT_EQ(Comparable(batchRun.Protocol), Comparable(rowRun.Protocol));
    const Rows rows = TableRows(rowDest, "loaded");
    ASSERT_EQ(rows.size(), 45u);
    EXPECT_EQ(TableRows(batchDest, "loaded"), rows);
}

// REPLACE and FULL over a destination that holds equal rows, changed rows,
// rows the source lacks and misses rows the source has.
void FillDestination(const std::string& dest, Dbms dbms, const std::string& source,
                     int lastId = 2000) {
    MakeTable(dest, dbms, "loaded");
    const Rows rows = QueryRows(source,
                                "select id, name, amount, made, stamp, note from src "
                                "where id <= " +
                                    std::to_string(lastId) + " order by id");
    std::vector<std::string> inserts;
    // MariaDB reads backslashes in literals as escapes.
    auto quoted = [dbms](const std::string& value) {
        if (value == "NULL")
            return value;
        std::string text = "'";
        for (char c : value) {
            text += c;
            if (c == '\'' || (c == '\\' && dbms == Dbms::MariaDb))
                text += c;
        }
        return text + "'";
    };
    for (const auto& row : rows) {
        const int id = std::stoi(row[0]);
        if (id % 5 == 0)
            continue;  // missing: inserted
        const std::string name = id % 3 == 0 ? quoted("изменено " + row[0]) : quoted(row[1]);
        inserts.push_back("insert into loaded values (" + row[0] + ", " + name + ", " +
                          quoted(row[2]) + ", " + quoted(row[3]) + ", " + quoted(row[4]) + ", " +
                          quoted(row[5]) + ")");
    }
    for (int id = 5001; id <= 5040; ++id) {
        inserts.push_back("insert into loaded (id, name) values (" + std::to_string(id) +
                          ", 'лишняя')");
    }
    ExecSql(dest, inserts);
}

// One job of each process run in row mode and in batch mode leaves the same
// rows and the same counters. ADD fills an empty table, CREATE makes its own
// (COPY scheme), REPLACE and FULL meet a destination that holds equal rows,
// changed rows, rows the source lacks and misses rows the source has.
struct RowModeCase {
    const char* Name;
    const char* Process;
    int BatchRows;
    std::size_t Rows;  // rows of the destination afterwards
};

const RowModeCase kRowModeCases[] = {
    {"Add", "ADD", 1000, kSourceRows},
    {"Create", "CREATE", 700, kSourceRows},
    {"Replace", "REPLACE", 500, kSourceRows + 40},
    {"Full", "FULL", 500, kSourceRows},
};

void PrintTo(const RowModeCase& c, std::ostream* out) {
    *out << c.Name;
}

class BatchAsRowModeTest : public ::testing::TestWithParam<std::tuple<Dbms, RowModeCase>> {};

TEST_P(BatchAsRowModeTest, LeavesTheDestinationAsRowModeDoes) {
    const auto& [dbms, c] = GetParam();
    TempDir dir;
    const std::string source = FreshDatabase(Dbms::Sqlite, dir);
    const std::string rowDest = FreshDatabase(dbms, dir);
    const std::string batchDest = FreshDatabase(dbms, dir);
    ASSERT_FALSE(rowDest.empty());
    ASSERT_FALSE(batchDest.empty());
    MakeSource(source);
    JobText job = AddJob("loaded");
    job.Process = c.Process;
    for (const std::string& dest : {rowDest, batchDest}) {
        if (std::string(c.Process) == "CREATE") {
            job.Schema = "COPY";
            job.Columns.clear();
        } else if (std::string(c.Process) == "ADD") {
            MakeTable(dest, dbms, "loaded");
        } else {
            FillDestination(dest, dbms, source);
        }
    }
    RunOptions rowOptions;
    rowOptions.TraceOpr = 0;
    const RunResult rowRun =
        RunPipelineText(dir, PipelineText("", source, rowDest, {job}), rowOptions);
    RunOptions batchOptions;
    batchOptions.BatchRows = c.BatchRows;
    const RunResult batchRun =
        RunPipelineText(dir, PipelineText("", source, batchDest, {job}), batchOptions);

    EXPECT_EQ(rowRun.Outcome.Errors, 0) << rowRun.Protocol;
    EXPECT_EQ(batchRun.Outcome.Errors, 0) << batchRun.Protocol;
    EXPECT_EQ(batchRun.Outcome.Warnings, rowRun.Outcome.Warnings) << batchRun.Protocol;
    EXPECT_EQ(batchRun.Protocol.find("Пакетный режим"), std::string::npos) << batchRun.Protocol;
    const Rows rows = TableRows(rowDest, "loaded");
    ASSERT_EQ(rows.size(), c.Rows);
    EXPECT_EQ(TableRows(batchDest, "loaded"), rows);
}

INSTANTIATE_TEST_SUITE_P(Processes, BatchAsRowModeTest,
                         ::testing::Combine(::testing::ValuesIn(AllDbms()),
                                            ::testing::ValuesIn(kRowModeCases)),
                         [](const auto& info) {
                             return std::string(std::get<1>(info.param).Name) + "_" +
                                    DbmsName(std::get<0>(info.param));
                         });

// A job with per-row side effects or values that depend on the rows before
// runs row by row, says why once, and does what row mode does: a text key
// may match other texts on the destination; event commands run for each
// row; a REPLACE row takes a "+" value only when its lookup found no row.
struct RowByRowCase {
    const char* Name;
    std::function<void(const std::string& source, const std::string& dest, Dbms dbms)> Prepare;
    std::function<JobText()> Job;
    int BatchRows;
    const char* Reason;
    std::vector<std::pair<const char*, Rows>> Afterwards;  // query and its rows
};

const RowByRowCase kRowByRowCases[] = {
    {"TextKeys",
     [](const std::string& source, const std::string& dest, Dbms) {
         ExecSql(source,
                 {"create table codes (code varchar(10), qty integer)",
                  "insert into codes values ('a', 1)", "insert into codes values ('b', 2)"});
         ExecSql(dest, {"create table stock (code varchar(10) not null, qty integer)",
                        "create unique index stock_code on stock (code)",
                        "insert into stock values ('a', 5)"});
     },
     [] {
         JobText job;
         job.Name = "Остатки";
         job.Source = "select code, qty from codes order by code";
         job.Process = "REPLACE";
         job.Table = "stock";
         job.Columns = "K:CODE=$CODE; QTY=$QTY";
         return job;
     },
     100,
     "Пакетный режим: задание выполняется построчно (ключевые поля не целого типа и не даты)",
     {{"select code, qty from stock order by code", Rows{{"a", "1"}, {"b", "2"}}}}},
    {"EventCommands",
     [](const std::string& source, const std::string& dest, Dbms dbms) {
         MakeSource(source);
         MakeTable(dest, dbms, "by_batch");
         ExecSql(dest, {"create table evlog (id integer)"});
     },
     [] {
         JobText job = AddJob("by_batch");
         job.Source =
             "select id, name, amount, made, stamp, note from src where id <= 30 order by id";
         job.Commands = "OnInsert(insert into evlog (id) values (#ID))";
         return job;
     },
     8,
     "Пакетный режим: задание выполняется построчно (SQL-команды строк)",
     {{"select count(*) from evlog", Rows{{"30"}}},
      {"select count(*) from by_batch", Rows{{"30"}}}}},
    {"NextValuesOfReplace",
     [](const std::string& source, const std::string& dest, Dbms) {
         ExecSql(source, {"create table codes (id integer, qty integer)",
                          "insert into codes values (1, 10)", "insert into codes values (2, 20)",
                          "insert into codes values (3, 30)"});
         ExecSql(dest, {"create table stock (id integer not null, num integer, qty integer)",
                        "create unique index stock_id on stock (id)",
                        "insert into stock values (2, 7, 5)"});
     },
     [] {
         JobText job;
         job.Name = "Остатки";
         job.Source = "select id, qty from codes order by id";
         job.Process = "REPLACE";
         job.Table = "stock";
         job.Columns = "K:ID=$ID; N:NUM=+1; QTY=$QTY";
         return job;
     },
     100,
     "Пакетный режим: задание выполняется построчно (значения полей, зависящие от приемника "
     "или других строк)",
     {{"select id, num, qty from stock order by id",
       Rows{{"1", "8", "10"}, {"2", "7", "20"}, {"3", "9", "30"}}}}},
};

void PrintTo(const RowByRowCase& c, std::ostream* out) {
    *out << c.Name;
}

class BatchRowByRowTest : public ::testing::TestWithParam<std::tuple<Dbms, RowByRowCase>> {};

TEST_P(BatchRowByRowTest, RunsRowByRowAndSaysWhy) {
    const auto& [dbms, c] = GetParam();
    TempDir dir;
    const std::string source = FreshDatabase(Dbms::Sqlite, dir);
    const std::string dest = FreshDatabase(dbms, dir);
    ASSERT_FALSE(dest.empty());
    c.Prepare(source, dest, dbms);
    RunOptions options;
    options.BatchRows = c.BatchRows;
    const RunResult run = RunPipelineText(dir, PipelineText("", source, dest, {c.Job()}), options);

    EXPECT_EQ(run.Outcome.Errors, 0) << run.Protocol;
    EXPECT_EQ(CountOf(run.Protocol, c.Reason), 1) << run.Protocol;
    for (const auto& [query, rows] : c.Afterwards) EXPECT_EQ(QueryRows(dest, query), rows) << query;
}

INSTANTIATE_TEST_SUITE_P(Reasons, BatchRowByRowTest,
                         ::testing::Combine(::testing::ValuesIn(AllDbms()),
                                            ::testing::ValuesIn(kRowByRowCases)),
                         [](const auto& info) {
                             return std::string(std::get<1>(info.param).Name) + "_" +
                                    DbmsName(std::get<0>(info.param));
                         });

// An SQLite source read row by row by the driver holds its file: when the
// destination table lives in that same file, the source is read whole
// first, and the batches' commits do not wait for it.
TEST(BatchModeSqliteTest, SourceAndDestinationInOneFile) {
    TempDir dir;
    const std::string both = FreshDatabase(Dbms::Sqlite, dir);
    MakeSource(both);
    MakeTable(both, Dbms::Sqlite, "loaded");
    MakeTable(both, Dbms::Sqlite, "by_row");
    RunOptions options;
    options.BatchRows = 300;
    const RunResult run = RunPipelineText(dir, PipelineText("", both, both, {AddJob("loaded")}),
                                          options);
    const RunResult rowRun = RunPipelineText(dir, PipelineText("", both, both, {AddJob("by_row")}));
    EXPECT_EQ(run.Outcome.Errors, 0) << run.Protocol;
    EXPECT_EQ(rowRun.Outcome.Errors, 0) << rowRun.Protocol;
    const Rows rows = TableRows(both, "by_row");
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kSourceRows));
    EXPECT_EQ(TableRows(both, "loaded"), rows);
}

// The destination's connection is ended by the server in the middle of a
// batch: the job ends as in row mode, and the rows that hold are the first
// ones, none of them reported as failed.
TEST_P(BatchModeTest, LostDestinationLeavesNothingReportedWrongly) {
    if (GetParam() == Dbms::Sqlite)
        GTEST_SKIP() << "a file has no connection to lose";
    TempDir dir;
    const std::string source = FreshDatabase(Dbms::Sqlite, dir);
    const std::string dest = FreshDatabase(GetParam(), dir);
    ASSERT_FALSE(dest.empty());
    MakeSource(source);
    MakeTable(dest, GetParam(), "loaded");
    JobText job = AddJob("loaded");
    job.Message = "Строка $ID";
    constexpr int kLoseAt = 437;
    ScriptedFeedback feedback;
    feedback.OnPoll = [&](int poll) {
        if (poll != kLoseAt)
            return;
        if (GetParam() == Dbms::Postgres) {
            ExecSql(dest, {"select pg_terminate_backend(pid) from pg_stat_activity where datname "
                           "= current_database() and pid <> pg_backend_pid()"});
            return;
        }
        for (const auto& row :
             QueryRows(dest, "select id from information_schema.processlist where db = "
                             "database() and id <> connection_id()")) {
            ExecSql(dest, {"kill " + row[0]});
        }
    };
    RunOptions options;
    options.Type = kTransfer;
    options.BatchRows = 100;
    options.Feedback = &feedback;
    const RunResult run = RunPipelineText(dir, PipelineText("", source, dest, {job}), options);

    EXPECT_GE(run.Outcome.Errors, 1) << run.Protocol;
    // The job ends at the loss, as in row mode.
    EXPECT_NE(run.Protocol.find("Соединение с БД приемника потеряно"), std::string::npos)
        << run.Protocol;
    // What holds is rows 1 to n, whole batches written before the loss.
    const Rows ids = QueryRows(dest, "select id from loaded order by id");
    ASSERT_LE(ids.size(), static_cast<std::size_t>(kLoseAt));
    EXPECT_EQ(ids.size() % 100, 0u);
    for (std::size_t i = 0; i < ids.size(); ++i)
        ASSERT_EQ(ids[i][0], std::to_string(i + 1));
    // Every row the protocol reports as failed is missing, and the rows
    // after the written ones were reported, from the first on.
    const std::regex failed(R"(Строка (\d+):\n)");
    std::size_t reported = 0;
    for (auto it = std::sregex_iterator(run.Protocol.begin(), run.Protocol.end(), failed);
         it != std::sregex_iterator(); ++it) {
        const std::size_t id = std::stoul((*it)[1].str());
        EXPECT_GT(id, ids.size()) << run.Protocol;
        if (reported == 0) {
            EXPECT_EQ(id, ids.size() + 1) << run.Protocol;
        }
        ++reported;
    }
    EXPECT_GE(reported, 1u) << run.Protocol;
}

// "+" values are counted in memory in batch mode and come out as row mode's:
// over an empty table (counting on from the value the field held), over
// rows already there, with 64-bit numbers, a step down, and rows that fail
// (a failing row takes no number, its batch is replayed).
TEST_P(BatchModeTest, NextValuesAreRowModes) {
    struct Case {
        const char* name;
        const char* type;   // of the numbered column
        const char* value;  // its value in the map
        const char* check;  // what the destination refuses
        std::vector<std::string> before;
        // The quantity read and its column: one that does not fit fails its
        // row before the row is sent.
        const char* qty = "qty";
        const char* qtyType = "integer";
    };
    const Case cases[] = {
        {"empty table", "integer", "+1", "qty > 0", {}},
        {"empty table, first row fails", "integer", "+1", "qty <> 1", {}},
        {"empty table, a whole batch fails", "integer", "+2", "qty not between 1 and 12", {}},
        {"rows, every 13th fails",
         "bigint",
         "+5",
         "qty % 13 <> 0",
         {"insert into numbered values (3000000000, 'x', 2)"}},
        {"rows, step down",
         "smallint",
         "+-1",
         "qty <> 20",
         {"insert into numbered values (100, 'x', 2)", "insert into numbered values (7, 'y', 2)"}},
        {"empty table, first rows do not fit",
         "integer",
         "+1",
         "qty > 0",
         {},
         "case when qty < 3 then 100000 + qty else qty end",
         "smallint"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string source = FreshDatabase(Dbms::Sqlite, dir);
        ExecSql(source, {"create table codes (code varchar(10), qty integer)",
                         "insert into codes with recursive n(i) as (select 1 union all select "
                         "i + 1 from n where i < 45) select 'c' || (100 + i), i from n"});
        JobText job;
        job.Name = "Нумерация";
        job.Source = std::string("select code, ") + c.qty + " as qty from codes order by code";
        job.Table = "numbered";
        job.Columns = std::string("NUM=") + c.value + "; CODE=$CODE; QTY=$QTY";
        std::vector<Rows> tables;
        std::vector<RunResult> runs;
        for (const int batchRows : {0, 10}) {
            const std::string dest = FreshDatabase(GetParam(), dir);
            ASSERT_FALSE(dest.empty());
            ExecSql(dest, {std::string("create table numbered (num ") + c.type +
                           ", code varchar(10), qty " + c.qtyType + ", check (" + c.check + "))"});
            ExecSql(dest, c.before);
            RunOptions options;
            options.Type = kTransfer;
            options.BatchRows = batchRows;
            runs.push_back(RunPipelineText(dir, PipelineText("", source, dest, {job}), options));
            tables.push_back(QueryRows(dest, "select code, num, qty from numbered order by code"));
        }
        EXPECT_EQ(runs[1].Protocol.find("Пакетный режим"), std::string::npos) << runs[1].Protocol;
        EXPECT_EQ(runs[1].Outcome.Errors, runs[0].Outcome.Errors) << runs[1].Protocol;
        // The messages name the database, which differs.
        const std::regex database("vesmar_t[0-9a-z_]+");
        EXPECT_EQ(std::regex_replace(Comparable(runs[1].Protocol), database, "db"),
                  std::regex_replace(Comparable(runs[0].Protocol), database, "db"));
        EXPECT_EQ(tables[1], tables[0]);
        EXPECT_GT(tables[0].size(), c.before.size()) << runs[0].Protocol;
    }
}

// A source row that cannot be fetched fails on its own: the row before it,
// left as it was, stays counted as unchanged, in row and in batch mode.
TEST(BatchModeFetchTest, AFailedFetchLeavesTheRowBeforeItUnchanged) {
    TempDir dir;
    const std::string served = FreshDatabase(Dbms::Postgres, dir);
    if (served.empty())
        GTEST_SKIP() << "no PostgreSQL server";
    ExecSql(served, {"create table codes (id integer primary key, qty integer)",
                     "insert into codes select i, i * 10 from generate_series(1, 6) i"});
    // Read through a cursor two rows at a time, the fetch of rows 3 and 4
    // fails (a division by zero in row 4).
    const std::string source =
        WithAttribute(WithAttribute(served, "UseDeclareFetch", "1"), "Fetch", "2");
    JobText job;
    job.Name = "Остатки";
    job.Source = "select id, qty / (id - 4) * 0 + qty as qty from codes order by id";
    job.Process = "REPLACE";
    job.Table = "stock";
    job.Columns = "K:ID=$ID; QTY=$QTY";
    for (const int batchRows : {0, 10}) {
        SCOPED_TRACE(batchRows);
        const std::string dest = FreshDatabase(Dbms::Sqlite, dir);
        ExecSql(dest, {"create table stock (id integer primary key, qty integer)",
                       "insert into stock values (1, 10)", "insert into stock values (2, 20)"});
        RunOptions options;
        options.Type = kTransfer;
        options.BatchRows = batchRows;
        const RunResult run = RunPipelineText(dir, PipelineText("", source, dest, {job}), options);
        ASSERT_EQ(run.Outcome.Jobs.size(), 1u) << run.Protocol;
        const JobCounts& counts = run.Outcome.Jobs[0].Counts;
        EXPECT_EQ(counts.Read, 2) << run.Protocol;
        EXPECT_EQ(counts.Table.Unchanged, 2) << run.Protocol;
        EXPECT_GE(counts.Failed, 1) << run.Protocol;
        EXPECT_GE(run.Outcome.Errors, 1) << run.Protocol;
    }
}

// A SQLite source that a batch run reads step by step (its connection string
// would read the whole result) and whose query fails at row 1000: row mode's
// read fails at once; the batch run has written the batches before the
// failure, each row exact, and ends the job as a failed read too, without
// its end commands.
TEST(BatchModeFetchTest, ASteppingSourceFailingMidwayEndsTheJobAsAFailedRead) {
    TempDir dir;
    const std::string source = FreshDatabase(Dbms::Sqlite, dir);
    MakeSource(source);
    JobText job = AddJob("loaded");
    // An integer overflow, raised when row 1000 is reached.
    job.Source = "select id, name, amount, made, stamp, note from src where case when id = 1000 "
                 "then abs(-9223372036854775807 - 1) else 0 end = 0";
    job.Commands = "OnEnd(insert into marks values (1))";
    for (const int batchRows : {0, 100}) {
        SCOPED_TRACE(batchRows);
        const std::string dest = FreshDatabase(Dbms::Sqlite, dir);
        MakeTable(dest, Dbms::Sqlite, "loaded");
        ExecSql(dest, {"create table marks (done integer)"});
        RunOptions options;
        options.Type = kTransfer;
        options.BatchRows = batchRows;
        const RunResult run = RunPipelineText(dir, PipelineText("", source, dest, {job}), options);
        ASSERT_EQ(run.Outcome.Jobs.size(), 1u) << run.Protocol;
        EXPECT_EQ(run.Result, 1) << run.Protocol;
        EXPECT_EQ(run.Outcome.Errors, 1) << run.Protocol;
        EXPECT_NE(run.Protocol.find("Загрузка:\nЧтение строки данных"), std::string::npos)
            << run.Protocol;
        EXPECT_NE(run.Protocol.find("integer overflow"), std::string::npos) << run.Protocol;
        EXPECT_EQ(QueryRows(dest, "select count(*) from marks"), Rows{{"0"}});
        const Rows written = TableRows(dest, "loaded");
        if (batchRows == 0) {
            EXPECT_TRUE(written.empty());
            continue;
        }
        // As row mode writes the rows before the failing one.
        JobText before = AddJob("loaded");
        before.Source = "select id, name, amount, made, stamp, note from src where id < 1000";
        const std::string rowDest = FreshDatabase(Dbms::Sqlite, dir);
        MakeTable(rowDest, Dbms::Sqlite, "loaded");
        RunOptions rowOptions;
        rowOptions.Type = kTransfer;
        const RunResult rowRun =
            RunPipelineText(dir, PipelineText("", source, rowDest, {before}), rowOptions);
        EXPECT_EQ(rowRun.Outcome.Errors, 0) << rowRun.Protocol;
        EXPECT_EQ(written.size(), 999u);
        EXPECT_EQ(written, TableRows(rowDest, "loaded"));
    }
}

// The summary and the change log without what differs from run to run:
// times, durations and the run's own folder.
std::string Normalised(const std::filesystem::path& path) {
    std::string text = ReadFileBytes(path.string());
    text =
        std::regex_replace(text, std::regex(R"re("(start|end|run)": ?"[^"]*")re"), "\"$1\":\"\"");
    text = std::regex_replace(text, std::regex(R"re("seconds": ?[0-9.eE+-]+)re"), "\"seconds\":0");
    return std::regex_replace(text, std::regex(R"(/run\d+/)"), "/run/");
}

// The run summary and the change log of a batch-mode run are those of the
// row-mode run of the same pipeline: inserts, updates with their old and new
// values, unchanged rows, FULL's deletions, and rows that fail inside a
// batch (which is replayed and records only what the replay did).
TEST_P(BatchModeTest, SummaryAndChangeLogAreRowModes) {
    struct Case {
        const char* process;
        bool filled;   // the destination holds equal, changed and extra rows
        bool failing;  // two rows fail inside their batches
    };
    const Case cases[] = {{"ADD", false, false},
                          {"ADD", false, true},
                          {"REPLACE", true, false},
                          {"REPLACE", true, true},
                          {"FULL", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.process) + (c.failing ? " with failing rows" : ""));
        TempDir dir;
        const std::string source = FreshDatabase(Dbms::Sqlite, dir);
        MakeSource(source);
        JobText job = AddJob("loaded");
        job.Process = c.process;
        job.Source =
            "select id, name, amount, made, stamp, note from src where id <= 450 "
            "order by id";
        std::vector<std::string> summaries;
        std::vector<std::string> changeLogs;
        std::vector<RunResult> runs;
        for (const int batchRows : {0, 64}) {
            const std::string dest = FreshDatabase(GetParam(), dir);
            ASSERT_FALSE(dest.empty());
            if (c.filled) {
                FillDestination(dest, GetParam(), source, 400);
            } else {
                MakeTable(dest, GetParam(), "loaded");
            }
            if (c.failing) {
                // Rows 15 (an insert) and 27 (an update in REPLACE) meet
                // their name and note on other rows.
                std::vector<std::string> taken = {
                    "create unique index loaded_name on loaded (name, note)"};
                for (const char* id : {"15", "27"}) {
                    const Rows row = QueryRows(
                        source, std::string("select name, note from src where id = ") + id);
                    std::string name = row[0][0];
                    for (std::size_t at = name.find('\''); at != std::string::npos;
                         at = name.find('\'', at + 2)) {
                        name.insert(at, 1, '\'');
                    }
                    taken.push_back(std::string("insert into loaded (id, name, note) values (-") +
                                    id + ", '" + name + "', '" + row[0][1] + "')");
                }
                ExecSql(dest, taken);
            }
            RunOptions options;
            options.Type = kTransfer;
            options.BatchRows = batchRows;
            const std::string name = std::to_string(batchRows);
            options.Run.SummaryPath = (dir.Path() / ("summary" + name + ".json")).string();
            options.Run.ChangesPath = (dir.Path() / ("changes" + name + ".jsonl")).string();
            runs.push_back(RunPipelineText(dir, PipelineText("", source, dest, {job}), options));
            summaries.push_back(Normalised(options.Run.SummaryPath));
            changeLogs.push_back(Normalised(options.Run.ChangesPath));
        }
        const RunResult& rowRun = runs[0];
        const RunResult& batchRun = runs[1];
        EXPECT_EQ(rowRun.Outcome.Errors, c.failing ? 2 : 0) << rowRun.Protocol;
        EXPECT_EQ(batchRun.Protocol.find("Пакетный режим"), std::string::npos) << batchRun.Protocol;
        EXPECT_EQ(summaries[1], summaries[0]);
        EXPECT_EQ(changeLogs[1], changeLogs[0]);
        // The log is there and holds what the run did.
        EXPECT_NE(changeLogs[0].find("\"operation\":\"insert\""), std::string::npos);
        if (c.filled) {
            EXPECT_NE(changeLogs[0].find("\"operation\":\"update\""), std::string::npos);
        }
        EXPECT_NE(summaries[0].find("\"rows_read\": 450"), std::string::npos) << summaries[0];
    }
}

// Failing rows in batch after batch, at their edges and in the last ones:
// each batch is known written, or replayed, before the next one goes, so a
// row that meets a row of the batch before it (source row 25 carries the key
// of row 14, whose batch fails on row 13) fails where row mode fails it.
TEST_P(BatchModeTest, FailuresInBatchAfterBatchAreRowModes) {
    TempDir dir;
    const std::string source = FreshDatabase(Dbms::Sqlite, dir);
    MakeSource(source);
    JobText job = AddJob("loaded");
    job.Source = "select case when id = 25 then 14 else id end as id, name, amount, made, stamp, "
                 "note from src where id <= 95 order by src.id";
    const char* taken[] = {"1", "13", "30", "31", "90", "93"};
    std::vector<std::string> summaries;
    std::vector<RunResult> runs;
    std::vector<Rows> tables;
    for (const int batchRows : {0, 10}) {
        const std::string dest = FreshDatabase(GetParam(), dir);
        ASSERT_FALSE(dest.empty());
        MakeTable(dest, GetParam(), "loaded");
        for (const char* id : taken)
            ExecSql(dest, {std::string("insert into loaded (id, name) values (") + id + ", 'было')"});
        RunOptions options;
        options.Type = kTransfer;
        options.BatchRows = batchRows;
        options.Run.SummaryPath =
            (dir.Path() / ("summary" + std::to_string(batchRows) + ".json")).string();
        runs.push_back(RunPipelineText(dir, PipelineText("", source, dest, {job}), options));
        summaries.push_back(Normalised(options.Run.SummaryPath));
        tables.push_back(TableRows(dest, "loaded"));
    }
    const RunResult& rowRun = runs[0];
    const RunResult& batchRun = runs[1];
    EXPECT_EQ(rowRun.Outcome.Errors, 7) << rowRun.Protocol;
    EXPECT_EQ(batchRun.Outcome.Errors, rowRun.Outcome.Errors) << batchRun.Protocol;
    EXPECT_EQ(batchRun.Outcome.Warnings, rowRun.Outcome.Warnings);
    EXPECT_EQ(Comparable(batchRun.Protocol), Comparable(rowRun.Protocol));
    EXPECT_EQ(summaries[1], summaries[0]);
    // The 95 rows read but the 7 that failed, and the 6 that were there.
    ASSERT_EQ(tables[0].size(), 94u);
    EXPECT_EQ(tables[1], tables[0]);
}

// The count before the rows feeds only the row counter: a batch run that
// nobody watches goes without it, a watched one and row mode keep it. The
// rows arrive the same either way.
TEST(BatchModeProgressTest, RowsAreCountedOnlyWhenSomeoneWatches) {
    struct Case {
        const char* process;
        int batchRows;
        bool watched;
        bool counted;
    };
    const Case cases[] = {
        {"ADD", 1000, true, true},     {"ADD", 1000, false, false}, {"ADD", 0, false, true},
        {"FULL", 1000, true, true},    {"FULL", 1000, false, false}, {"FULL", 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.process) + " batch " + std::to_string(c.batchRows) +
                     (c.watched ? " watched" : " unwatched"));
        TempDir dir;
        const std::string source = FreshDatabase(Dbms::Sqlite, dir);
        const std::string dest = FreshDatabase(Dbms::Sqlite, dir);
        // A few hundred rows: the count is what is looked at, not the copy.
        ExecSql(source, {"create table src (id integer primary key, name varchar(40), "
                         "amount numeric(12,2), made date, stamp timestamp, note varchar(20))",
                         "insert into src (id, name) with recursive n(i) as (select 1 union all "
                         "select i + 1 from n where i < 300) select i, 'имя ' || i from n"});
        MakeTable(dest, Dbms::Sqlite, "loaded");
        ExecSql(dest, {"insert into loaded (id, name) values (99001, 'лишняя')"});
        JobText job = AddJob("loaded");
        job.Process = c.process;
        ScriptedFeedback feedback;
        feedback.Watched = c.watched;
        RunOptions options;
        options.Type = kTransfer;
        options.BatchRows = c.batchRows;
        options.Feedback = &feedback;
        const RunResult run = RunPipelineText(dir, PipelineText("", source, dest, {job}), options);

        EXPECT_EQ(run.Outcome.Errors, 0) << run.Protocol;
        EXPECT_EQ(feedback.LastTotal > 0, c.counted) << feedback.LastTotal;
        const Rows rows = TableRows(dest, "loaded");
        EXPECT_EQ(rows.size(), 300u + (c.process[0] == 'A'));
    }
}

INSTANTIATE_TEST_SUITE_P(Destinations, BatchModeTest, ::testing::ValuesIn(AllDbms()),
                         [](const ::testing::TestParamInfo<Dbms>& info) {
                             return std::string(DbmsName(info.param));
                         });

}  // namespace
}  // namespace vesmar::test
