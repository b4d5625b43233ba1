// ADD jobs: every source row is inserted, each destination value taken from
// where its field map reference says: next values ("+"), literals ("^"),
// pipeline parameters (":") and source fields ("$").
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/JobRun.h"

namespace vesmar::test {
namespace {

// Runs whole pipelines from a SQLite source into each database kind that AllDbms lists and
// compares the rows that arrive. A test fills both databases with SQL, describes one job as text,
// runs it and then queries the destination. The fixture keeps no state; its parameter picks only
// the destination.
class AddJobTest : public ::testing::TestWithParam<Dbms> {};

TEST_P(AddJobTest, FillsEveryKindOfValue) {
    TempDir dir;
    const std::string source = FreshDatabase(Dbms::Sqlite, dir);
    const std::string dest = FreshDatabase(GetParam(), dir);
    // Ends the test here when there is no connection string, before any SQL is sent to the
    // destination.
    ASSERT_FALSE(dest.empty());
    // The rows are inserted out of code order, and Z-9 with quantity 7 fails the job's filter "qty
    // < 5", so three of the four are copied.
    ExecSql(source, {"create table src (code varchar(10), qty integer)",
                     "insert into src values ('А-1', 3)", "insert into src values ('B-2', 0)",
                     "insert into src values ('Ц-3', -4)", "insert into src values ('Z-9', 7)"});
    // The existing row sets the highest number to 10, so new rows must start at 11, and it must
    // itself stay unchanged.
    ExecSql(dest, {"create table items (num integer not null, code varchar(10), qty integer, "
                   "region varchar(20), note varchar(20), made date)",
                   "create unique index items_num on items (num)",
                   "insert into items values (10, 'old', 1, 'x', 'y', '2020-01-01')"});

    JobText job;
    job.Name = "Добавление";
    // SQLite compares text by bytes by default, so the Latin "B-2" sorts before the codes that
    // begin with Cyrillic letters. This order decides which row gets number 11.
    job.Source = "select code, qty from src where qty < :LIMIT order by code";
    job.Table = "items";
    job.Message = "$CODE";
    job.Columns = "K:NUM=+1; CODE=$CODE; QTY=$QTY; REGION=:REGION; NOTE=^фикс; MADE=:DFROM";
    // DFROM is written day first: 01.02.2024 must arrive as 2024-02-01.
    const std::string parameters =
        "char REGION(Регион)=Север, date DFROM(Дата)=01.02.2024, integer LIMIT(Предел)=5";
    const RunResult run = RunPipelineText(dir, PipelineText(parameters, source, dest, {job}));

    EXPECT_EQ(run.Result, 1);
    EXPECT_EQ(run.Outcome.FailedPreparations, 0) << run.Protocol;
    EXPECT_EQ(run.Outcome.Errors, 0) << run.Protocol;
    EXPECT_EQ(run.Outcome.Warnings, 0) << run.Protocol;
    const Rows expected = {{"10", "old", "1", "x", "y", "2020-01-01"},
                           {"11", "B-2", "0", "Север", "фикс", "2024-02-01"},
                           {"12", "А-1", "3", "Север", "фикс", "2024-02-01"},
                           {"13", "Ц-3", "-4", "Север", "фикс", "2024-02-01"}};
    EXPECT_EQ(QueryRows(dest, "select num, code, qty, region, note, made from items order by num"),
              expected)
        << run.Protocol;
    // One message per inserted row, in the order of the source query, with $CODE replaced by that
    // row's value.
    EXPECT_EQ(run.Messages,
              (std::vector<std::string>{"Добавлен: B-2", "Добавлен: А-1", "Добавлен: Ц-3"}));
}

// An ADD job of scheme COLUMNS needs neither a main table (the query joins
// two tables) nor a key field in its map.
TEST_P(AddJobTest, NeedsNoMainTableAndNoKey) {
    TempDir dir;
    const std::string source = FreshDatabase(Dbms::Sqlite, dir);
    const std::string dest = FreshDatabase(GetParam(), dir);
    ASSERT_FALSE(dest.empty());
    ExecSql(source, {"create table heads (id integer, title varchar(20))",
                     "create table lines (head_id integer, qty integer)",
                     "insert into heads values (1, 'Первый')",
                     "insert into heads values (2, 'Второй')", "insert into lines values (1, 4)",
                     "insert into lines values (2, 6)", "insert into lines values (2, 1)"});
    // The table starts empty, so "+1" must number the first row 1.
    ExecSql(dest, {"create table joined (num integer not null, title varchar(20), qty integer)",
                   "create unique index joined_num on joined (num)"});

    JobText job;
    job.Name = "Соединение";
    // Sorting by quantity gives 1, 4, 6 and so mixes the titles: the second head comes first and
    // last, with the first head between.
    job.Source =
        "select h.title, l.qty from heads h, lines l where l.head_id = h.id order by l.qty";
    job.Table = "joined";
    job.Columns = "NUM=+1; TITLE=$TITLE; QTY=$QTY";
    const RunResult run = RunPipelineText(dir, PipelineText("", source, dest, {job}));

    EXPECT_EQ(run.Outcome.FailedPreparations, 0) << run.Protocol;
    EXPECT_EQ(run.Outcome.Errors, 0) << run.Protocol;
    EXPECT_EQ(QueryRows(dest, "select num, title, qty from joined order by num"),
              (Rows{{"1", "Второй", "1"}, {"2", "Первый", "4"}, {"3", "Второй", "6"}}))
        << run.Protocol;
}

INSTANTIATE_TEST_SUITE_P(Destinations, AddJobTest, ::testing::ValuesIn(AllDbms()),
                         [](const ::testing::TestParamInfo<Dbms>& info) {
                             // GoogleTest takes this as the suffix of the test name, which must be
                             // unique and hold only letters, digits and underscores.
                             return std::string(DbmsName(info.param));
                         });

}  // namespace
}  // namespace vesmar::test
