// FULL jobs: the destination rows the condition selects are made equal to
// the source. A row whose key left the source is deleted (OnDelete first,
// "Удален" naming it), a row whose T field changes is deleted and inserted
// again, rows outside the condition stay, and the copy adds and updates.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/JobRun.h"

namespace vesmar::test {
namespace {

// Holds no state of its own. The parameter picks the DBMS of the destination only; the source is
// SQLite in both tests, and each test builds its databases in its own temporary folder.
class FullJobTest : public ::testing::TestWithParam<Dbms> {};

// Each id stands for one case: 1 is equal on both sides, 2 is missing from the source, 3 is
// missing too but has grp 2, 4 differs in the T field, 5 differs in a plain field, and 6 exists
// only in the source.
TEST_P(FullJobTest, ReconcilesRowsInsideTheCondition) {
    TempDir dir;
    const std::string source = FreshDatabase(Dbms::Sqlite, dir);
    const std::string dest = FreshDatabase(GetParam(), dir);
    // An empty connection string ends the test here, before any SQL is sent to it.
    ASSERT_FALSE(dest.empty());
    ExecSql(source, {"create table fsrc (id integer not null, name varchar(40), grp integer, "
                     "kind varchar(10))",
                     "create unique index fsrc_id on fsrc (id)",
                     "insert into fsrc values (1, 'Альфа', 1, 'a')",
                     "insert into fsrc values (4, 'Дельта', 1, 'b')",
                     "insert into fsrc values (5, 'Эпсилон2', 1, 'a')",
                     "insert into fsrc values (6, 'Дзета', 1, 'a')"});
    ExecSql(dest, {"create table full_t (id integer not null, name varchar(40), grp integer, "
                   "kind varchar(10))",
                   "create unique index full_t_id on full_t (id)",
                   "create table evlog (ev varchar(2), id integer)",
                   "insert into full_t values (1, 'Альфа', 1, 'a')",
                   "insert into full_t values (2, 'Бета', 1, 'a')",
                   "insert into full_t values (3, 'Гамма', 2, 'a')",
                   "insert into full_t values (4, 'Дельта', 1, 'a')",
                   "insert into full_t values (5, 'Эпсилон', 1, 'a')"});

    JobText job;
    job.Name = "Сверка";
    job.Process = "FULL";
    job.Source = "select id, name, grp, kind from fsrc order by id";
    job.Table = "full_t";
    // Selects destination rows 1, 2, 4 and 5. Row 3 has no source row either, so this condition is
    // all that keeps it from being deleted like row 2.
    job.Condition = "grp = 1";
    job.Message = "$NAME";
    job.Columns = "K:ID=$ID; NAME=$NAME; GRP=$GRP; T:KIND=$KIND";
    // There is no OnUpdate here, so the change of row 5 leaves nothing in evlog and shows only in
    // the table and the messages.
    job.Commands =
        "OnInsert(insert into evlog (ev, id) values ('I', #ID))\r\n"
        "OnDelete(insert into evlog (ev, id) values ('D', #ID))";
    RunOptions options;
    // The statement entries read from the protocol below depend on this trace, which is off by
    // default.
    options.TraceOpr = 1;
    const RunResult run = RunPipelineText(dir, PipelineText("", source, dest, {job}), options);

    EXPECT_EQ(run.Result, 1);
    EXPECT_EQ(run.Outcome.FailedPreparations, 0) << run.Protocol;
    EXPECT_EQ(run.Outcome.Errors, 0) << run.Protocol;
    EXPECT_EQ(run.Outcome.Warnings, 0) << run.Protocol;

    const Rows expected = {{"1", "Альфа", "1", "a"},
                           {"3", "Гамма", "2", "a"},
                           {"4", "Дельта", "1", "b"},
                           {"5", "Эпсилон2", "1", "a"},
                           {"6", "Дзета", "1", "a"}};
    EXPECT_EQ(QueryRows(dest, "select id, name, grp, kind from full_t order by id"), expected);
    EXPECT_EQ(QueryRows(dest, "select ev, id from evlog order by ev, id"),
              (Rows{{"D", "2"}, {"D", "4"}, {"I", "4"}, {"I", "6"}}));

    // The deletions come first, in the order the destination gave its rows.
    ASSERT_EQ(run.Messages.size(), 5u) << run.Protocol;
    // The size assertion above keeps these iterators in range. The two deletions are sorted
    // because their order is up to the destination, while the copy follows the source's "order by
    // id" and is compared as it stands: 4, 5, 6.
    std::vector<std::string> deleted(run.Messages.begin(), run.Messages.begin() + 2);
    std::sort(deleted.begin(), deleted.end());
    // 'Бета' is stored only in the destination, so $NAME in a deletion message must come from the
    // deleted row.
    EXPECT_EQ(deleted, (std::vector<std::string>{"Удален: Бета", "Удален: Дельта"}));
    EXPECT_EQ(
        std::vector<std::string>(run.Messages.begin() + 2, run.Messages.end()),
        (std::vector<std::string>{"Добавлен: Дельта", "Изменен: Эпсилон2", "Добавлен: Дзета"}));
    // Row 3 lies outside the condition: no statement touches it.
    for (const char* header : {"SQL DELETE:\n", "SQL UPDATE:\n", "SQL INSERT:\n"}) {
        for (const std::string& entry : TraceEntries(run.Protocol, header)) {
            // A plain substring search is enough because ids stop at 6; with an id such as 30 it
            // would match wrongly. "id=3" covers the where clause, "(3," the start of an INSERT's
            // values.
            EXPECT_EQ(entry.find("id=3"), std::string::npos) << entry;
            EXPECT_EQ(entry.find("(3,"), std::string::npos) << entry;
        }
    }
    // Rows 2 and 4. A nonzero count also shows that the trace was written, so the loop above had
    // entries to search.
    EXPECT_EQ(TraceEntries(run.Protocol, "SQL DELETE:\n").size(), 2u) << run.Protocol;
}

// An empty destination is filled as by REPLACE.
TEST_P(FullJobTest, EmptyDestinationIsFilled) {
    TempDir dir;
    const std::string source = FreshDatabase(Dbms::Sqlite, dir);
    const std::string dest = FreshDatabase(GetParam(), dir);
    ASSERT_FALSE(dest.empty());
    ExecSql(source, {"create table fsrc (id integer not null, name varchar(40))",
                     "create unique index fsrc_id on fsrc (id)",
                     "insert into fsrc values (1, 'Один')", "insert into fsrc values (2, 'Два')"});
    ExecSql(dest, {"create table full_t (id integer not null, name varchar(40))",
                   "create unique index full_t_id on full_t (id)"});

    // Condition stays empty, so PipelineText writes no condition line and the job covers the whole
    // table.
    JobText job;
    job.Name = "Сверка";
    job.Process = "FULL";
    job.Source = "select id, name from fsrc";
    job.Table = "full_t";
    job.Message = "$NAME";
    job.Columns = "K:ID=$ID; NAME=$NAME";
    const RunResult run = RunPipelineText(dir, PipelineText("", source, dest, {job}));

    EXPECT_EQ(run.Outcome.Errors, 0) << run.Protocol;
    EXPECT_EQ(QueryRows(dest, "select id, name from full_t order by id"),
              (Rows{{"1", "Один"}, {"2", "Два"}}));
    // Two additions and nothing else: with no stored rows there is nothing to delete or change.
    EXPECT_EQ(run.Messages, (std::vector<std::string>{"Добавлен: Один", "Добавлен: Два"}));
}

// The guard on deletions: a reconciliation that would delete more than the
// limit allows deletes nothing and ends the job with an error naming both
// counts; within the limit, or without one, the job runs as it always did.
TEST_P(FullJobTest, DeleteLimitKeepsTheDestination) {
    TempDir dir;
    const std::string source = FreshDatabase(Dbms::Sqlite, dir);
    const std::string dest = FreshDatabase(GetParam(), dir);
    ASSERT_FALSE(dest.empty());
    ExecSql(source, {"create table lsrc (id integer not null, name varchar(40))",
                     "create unique index lsrc_id on lsrc (id)"});
    ExecSql(dest, {"create table lim_t (id integer not null, name varchar(40))",
                   "create unique index lim_t_id on lim_t (id)",
                   "insert into lim_t values (1, 'a')", "insert into lim_t values (2, 'b')",
                   "insert into lim_t values (3, 'c')", "insert into lim_t values (4, 'd')"});
    JobText job;
    job.Name = "Сверка";
    job.Process = "FULL";
    job.Source = "select id, name from lsrc order by id";
    job.Table = "lim_t";
    job.Columns = "K:ID=$ID; NAME=$NAME";
    const std::string pipeline = PipelineText("", source, dest, {job});
    const Rows all = {{"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "d"}};
    auto rows = [&] { return QueryRows(dest, "select id, name from lim_t order by id"); };

    // An empty source: every row would go.
    RunOptions limited;
    limited.Run.DeleteLimit = 50;
    RunResult run = RunPipelineText(dir, pipeline, limited);
    EXPECT_EQ(run.Result, 1);
    EXPECT_EQ(run.Outcome.Errors, 1);
    EXPECT_EQ(rows(), all);
    EXPECT_NE(run.Protocol.find("Сверка:\nСтроки не удалены: сверка удалила бы 4 из 4 строк "
                                "приемника, больше предела 50 процентов"),
              std::string::npos)
        << run.Protocol;
    // The setting is the limit when the run gives none.
    AppSettings().DeleteLimit = 99;
    run = RunPipelineText(dir, pipeline);
    AppSettings().DeleteLimit = 0;
    EXPECT_EQ(run.Outcome.Errors, 1);
    EXPECT_EQ(rows(), all);

    // Three of four rows stay in the source: one deletion, 25 percent.
    ExecSql(source, {"insert into lsrc values (1, 'a')", "insert into lsrc values (2, 'b')",
                     "insert into lsrc values (3, 'c')"});
    run = RunPipelineText(dir, pipeline, limited);
    EXPECT_EQ(run.Outcome.Errors, 0) << run.Protocol;
    EXPECT_EQ(rows(), (Rows{{"1", "a"}, {"2", "b"}, {"3", "c"}}));

    // Without a limit an empty source empties the table, as before.
    ExecSql(source, {"delete from lsrc"});
    run = RunPipelineText(dir, pipeline);
    EXPECT_EQ(run.Outcome.Errors, 0) << run.Protocol;
    EXPECT_TRUE(rows().empty());
}

INSTANTIATE_TEST_SUITE_P(Destinations, FullJobTest, ::testing::ValuesIn(AllDbms()),
                         [](const ::testing::TestParamInfo<Dbms>& info) {
                             // GoogleTest appends this name to each test's name, so it must be
                             // unique per DBMS and hold only letters, digits and underscores.
                             return std::string(DbmsName(info.param));
                         });

}  // namespace
}  // namespace vesmar::test
