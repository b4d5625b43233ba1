// The run summary: one JSON document at the end of every run, also one that
// stopped early, with the run's totals and what became of each job's rows.
#include "engine/run/RunSummary.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <string>

#include "engine/runtime/LocalTime.h"
#include "tests/support/JobRun.h"
#include "tests/support/RunSummaryJson.h"

namespace vesmar::test {
namespace {

using Json = nlohmann::json;

TEST(RunSummaryTest, LocalTimeWithItsOffset) {
    const std::regex form(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)");
    EXPECT_TRUE(std::regex_match(IsoLocalTime(1800000000), form)) << IsoLocalTime(1800000000);
}

class RunSummaryRunTest : public ::testing::TestWithParam<Dbms> {
protected:
    void SetUp() override {
        m_source = FreshDatabase(Dbms::Sqlite, m_dir);
        m_dest = FreshDatabase(GetParam(), m_dir);
        ASSERT_FALSE(m_dest.empty());
        ExecSql(m_source, {"create table src (id integer not null, name varchar(40))",
                           "create unique index src_id on src (id)",
                           "insert into src values (1, 'Один')", "insert into src values (2, 'Два')",
                           "insert into src values (3, 'Три')"});
        ExecSql(m_dest, {"create table dst (id integer not null, name varchar(40))",
                         "create unique index dst_id on dst (id)"});
    }

    JobText Job(const std::string& name, const std::string& process,
                const std::string& columns = "K:ID=$ID;NAME=$NAME") const {
        JobText job;
        job.Name = name;
        job.Process = process;
        job.Source = "select id, name from src order by id";
        job.Table = "dst";
        job.Columns = columns;
        return job;
    }

    Json Run(const std::vector<JobText>& jobs, RunResult& run, const std::string& dest = "") {
        RunOptions options;
        options.Type = kTransfer;
        options.Run.SummaryPath = m_dir.File("summary.json");
        run = RunPipelineText(m_dir, PipelineText("", m_source, dest.empty() ? m_dest : dest, jobs),
                              options);
        return Json::parse(ReadFileBytes(m_dir.File("summary.json")));
    }

    TempDir m_dir;
    std::string m_source;
    std::string m_dest;
};


// The summary names a pipeline as it is registered (file name compared
// without regard to case), and one that is not by its file's name, never
// by the caller's title.
TEST_P(RunSummaryRunTest, PipelineNameIsTheRegisteredOneOrTheFileName) {
    struct Case {
        const char* registeredFile;  // null: nothing registered
        const char* expected;
    };
    const Case cases[] = {{nullptr, "test.ppl"},
                          {"other.ppl", "test.ppl"},
                          {"TEST.PPL", "Остатки склада"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        AppSettings().Pipelines.clear();
        if (c.registeredFile) {
            _PPL entry;
            entry.File = c.registeredFile;
            entry.Name = "Остатки склада";
            AppSettings().Pipelines.push_back(entry);
        }
        RunResult run;
        const Json summary = Run({Job("Добавление", "ADD")}, run);
        EXPECT_EQ(summary.at("pipeline").at("name"), c.expected);
    }
    AppSettings().Pipelines.clear();
}

// Warnings found before the run (a settings file named but missing) are the
// run's: shown, in the protocol and counted, so the exit status is 1.
TEST_P(RunSummaryRunTest, WarningsBeforeTheRunAreCounted) {
    RunOptions options;
    options.Type = kTransfer;
    options.Run.SummaryPath = m_dir.File("summary.json");
    options.Run.Warnings = {"Файл настроек не найден: /etc/vesmar/x.ini"};
    options.ShowErr = 1;
    ScriptedFeedback feedback;
    options.Feedback = &feedback;
    const RunResult run = RunPipelineText(
        m_dir, PipelineText("", m_source, m_dest, {Job("Добавление", "ADD")}), options);
    const Json summary = Json::parse(ReadFileBytes(m_dir.File("summary.json")));
    EXPECT_EQ(run.Outcome.Warnings, 1);
    EXPECT_EQ(summary.at("warnings"), 1);
    EXPECT_EQ(summary.at("exit_status"), 1);
    EXPECT_EQ(summary.at("jobs").at(0).at("inserted"), 3);
    EXPECT_NE(run.Protocol.find("Файл настроек не найден: /etc/vesmar/x.ini"), std::string::npos)
        << run.Protocol;
    EXPECT_EQ(feedback.Boxes, std::vector<std::string>{"Файл настроек не найден: /etc/vesmar/x.ini"});
}

// A pipeline of an ADD, a job that cannot be prepared, a REPLACE and a FULL
// over the same table: the totals, and each job as far as it got.
TEST_P(RunSummaryRunTest, CountsEveryJob) {
    ExecSql(m_dest, {"insert into dst values (9, 'Девять')"});
    RunResult run;
    JobText add = Job("Добавление", "ADD");
    JobText broken = Job("Сломанный", "ADD", "K:ID=$ID;NAME=$MISSING");
    JobText replace = Job("Замена", "REPLACE");
    replace.Source = "select id, name || ' x' as name from src where id > 1 order by id";
    JobText full = Job("Сверка", "FULL");
    const Json summary = Run({add, broken, replace, full}, run);

    EXPECT_NE(summary.at("pipeline").at("file").get<std::string>().find("test.ppl"),
              std::string::npos);
    // Not registered: the file's own name.
    EXPECT_EQ(summary.at("pipeline").at("name"), "test.ppl");
    EXPECT_EQ(summary.at("dry_run"), false);
    EXPECT_EQ(summary.at("exit_status"), 1);
    EXPECT_EQ(summary.at("errors"), run.Outcome.Errors);
    EXPECT_EQ(summary.at("warnings"), run.Outcome.Warnings);
    EXPECT_EQ(summary.at("failed_preparations"), 1);
    EXPECT_LE(summary.at("start").get<std::string>(), summary.at("end").get<std::string>());
    EXPECT_FALSE(summary.contains("stop_error"));

    const Json& jobs = summary.at("jobs");
    ASSERT_EQ(jobs.size(), 4u);
    EXPECT_EQ(jobs[0].at("name"), "Добавление");
    EXPECT_EQ(jobs[1].at("name"), "Сломанный");
    EXPECT_EQ(jobs[1].at("prepared"), false);
    EXPECT_EQ(jobs[1].at("ran"), false);
    EXPECT_FALSE(jobs[1].at("error").get<std::string>().empty());
    for (const std::size_t i : {0u, 2u, 3u}) {
        EXPECT_EQ(jobs[i].at("prepared"), true);
        EXPECT_EQ(jobs[i].at("ran"), true);
        EXPECT_GE(jobs[i].at("seconds").get<double>(), 0.0);
        EXPECT_FALSE(jobs[i].contains("error"));
    }
    // read, inserted, updated, unchanged, deleted, failed
    EXPECT_EQ(SummaryCounts(jobs[0]), (std::vector<long>{3, 3, 0, 0, 0, 0}));
    EXPECT_EQ(SummaryCounts(jobs[1]), (std::vector<long>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(SummaryCounts(jobs[2]), (std::vector<long>{2, 0, 2, 0, 0, 0}));
    // Row 9 left the source; rows 2 and 3 lose their " x".
    EXPECT_EQ(SummaryCounts(jobs[3]), (std::vector<long>{3, 0, 2, 1, 1, 0}));
}

// A row that fails counts as failed, not as inserted.
TEST_P(RunSummaryRunTest, FailedRows) {
    ExecSql(m_dest, {"insert into dst values (2, 'Два')"});
    RunResult run;
    const Json summary = Run({Job("Добавление", "ADD")}, run);
    EXPECT_EQ(summary.at("exit_status"), 1);
    EXPECT_EQ(summary.at("errors"), 1);
    EXPECT_EQ(SummaryCounts(summary.at("jobs").at(0)), (std::vector<long>{3, 2, 0, 0, 0, 1}));
}

// A run that cannot reach its destination stops before the jobs; its summary
// says why, without the password.
TEST_P(RunSummaryRunTest, EarlyStop) {
    std::string unreachable =
        GetParam() == Dbms::Sqlite
            ? "DRIVER=SQLite3;Database=" + m_dir.File("no/such/folder/x.db")
            : WithAttribute(m_dest, "PORT", "1");
    unreachable = WithAttribute(unreachable, "PWD", "summarysecret");
    RunResult run;
    const Json summary = Run({Job("Добавление", "ADD")}, run, unreachable);
    EXPECT_EQ(run.Result, 0);
    EXPECT_EQ(summary.at("exit_status"), 2);
    EXPECT_TRUE(summary.at("jobs").empty());
    const std::string reason = summary.at("stop_error");
    EXPECT_NE(reason.find("PWD=***"), std::string::npos) << reason;
    EXPECT_EQ(ReadFileBytes(m_dir.File("summary.json")).find("summarysecret"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Destinations, RunSummaryRunTest, ::testing::ValuesIn(AllDbms()),
                         [](const ::testing::TestParamInfo<Dbms>& info) {
                             return std::string(DbmsName(info.param));
                         });

// The destination connection is lost while the job runs (its OnStart command
// ends its own server session): the summary still comes, with what the job
// did, and nothing counted as written.
TEST(RunSummaryLostDestinationTest, Postgres) {
    TempDir dir;
    const std::string source = FreshDatabase(Dbms::Sqlite, dir);
    const std::string dest = FreshDatabase(Dbms::Postgres, dir);
    ASSERT_FALSE(dest.empty());
    ExecSql(source, {"create table src (id integer not null, name varchar(40))",
                     "insert into src values (1, 'Один')", "insert into src values (2, 'Два')"});
    ExecSql(dest, {"create table dst (id integer not null, name varchar(40))",
                   "create unique index dst_id on dst (id)"});
    JobText job;
    job.Name = "Потеря";
    job.Process = "ADD";
    job.Source = "select id, name from src order by id";
    job.Table = "dst";
    job.Columns = "K:ID=$ID;NAME=$NAME";
    job.Commands = "OnStart(select pg_terminate_backend(pg_backend_pid()))";
    RunOptions options;
    options.Run.SummaryPath = dir.File("summary.json");
    const RunResult run = RunPipelineText(dir, PipelineText("", source, dest, {job}), options);

    const Json summary = Json::parse(ReadFileBytes(dir.File("summary.json")));
    EXPECT_EQ(summary.at("exit_status"), 1);
    EXPECT_GE(summary.at("errors").get<int>(), 1);
    EXPECT_EQ(summary.at("errors"), run.Outcome.Errors);
    const Json& result = summary.at("jobs").at(0);
    EXPECT_EQ(result.at("ran"), true);
    EXPECT_EQ(result.at("inserted"), 0);
    EXPECT_EQ(QueryRows(dest, "select count(*) from dst"), (Rows{{"0"}}));
}

}  // namespace
}  // namespace vesmar::test
