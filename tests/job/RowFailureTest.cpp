// What happens around a failing row: a failing OnInsert takes its row back
// (a DELETE without transactions, the rollback with them), the error prompt's
// answers steer the job, the abort button ends the run between rows, and a
// job that cannot be prepared leaves the other jobs running.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "res/ErrorText.h"
#include "tests/support/JobRun.h"

namespace vesmar::test {
namespace {

// --- A failing OnInsert ----------------------------------------------------

struct UndoCase {
    Dbms Dest;
    // Whether the destination commits each row step itself (MariaDB), so
    // that the failing command's rollback takes the row back.
    bool Transactions;
};

void PrintTo(const UndoCase& c, std::ostream* out) {
    *out << DbmsName(c.Dest);
}

class OnInsertUndoTest : public ::testing::TestWithParam<UndoCase> {};

TEST_P(OnInsertUndoTest, FailingOnInsertTakesItsRowBack) {
    const UndoCase& c = GetParam();
    TempDir dir;
    const std::string source = FreshDatabase(Dbms::Sqlite, dir);
    const std::string dest = FreshDatabase(c.Dest, dir);
    ASSERT_FALSE(dest.empty());
    ExecSql(source, {"create table src (id integer, name varchar(20))",
                     "insert into src values (1, 'один')", "insert into src values (2, 'два')",
                     "insert into src values (3, 'три')"});
    ExecSql(dest, {"create table items (id integer not null, name varchar(20))",
                   "create unique index items_id on items (id)",
                   "create table evlog (id integer not null)",
                   "create unique index evlog_id on evlog (id)", "insert into evlog values (2)"});

    JobText job;
    job.Name = "Откат";
    job.Source = "select id, name from src order by id";
    job.Table = "items";
    job.Message = "Строка $ID";
    job.Columns = "K:ID=$ID; NAME=$NAME";
    job.Commands =
        "OnInsert(insert into evlog (id) values (#ID))\r\n"
        "ReInsert(delete from evlog where id = #ID)";
    RunOptions options;
    options.TraceOpr = 1;
    const RunResult run = RunPipelineText(dir, PipelineText("", source, dest, {job}), options);

    EXPECT_EQ(run.Result, 1);
    EXPECT_EQ(run.Outcome.Errors, 1) << run.Protocol;
    EXPECT_EQ(run.Outcome.Warnings, 0) << run.Protocol;
    EXPECT_EQ(QueryRows(dest, "select id, name from items order by id"),
              (Rows{{"1", "один"}, {"3", "три"}}));
    // The OnInsert never succeeded for row 2, so its reverse does not run.
    EXPECT_EQ(QueryRows(dest, "select id from evlog order by id"), (Rows{{"1"}, {"2"}, {"3"}}));
    EXPECT_EQ(run.Messages, (std::vector<std::string>{"Добавлен: Строка 1", "Добавлен: Строка 3"}));
    // The row error names its row in front of the failing command.
    EXPECT_NE(run.Protocol.find("Строка 2:\nOnInsert:\ninsert into evlog (id) values (2)"),
              std::string::npos)
        << run.Protocol;
    const std::vector<std::string> deletes = TraceEntries(run.Protocol, "SQL DELETE:\n");
    if (c.Transactions) {
        EXPECT_TRUE(deletes.empty()) << run.Protocol;
    } else {
        EXPECT_EQ(deletes, (std::vector<std::string>{"delete from items where id=2"}));
    }
}

const UndoCase kUndoCases[] = {
    {Dbms::Sqlite, false},
    {Dbms::Postgres, false},
    {Dbms::MariaDb, true},
};

INSTANTIATE_TEST_SUITE_P(Destinations, OnInsertUndoTest, ::testing::ValuesIn(kUndoCases),
                         [](const ::testing::TestParamInfo<UndoCase>& info) {
                             return std::string(DbmsName(info.param.Dest));
                         });

// --- A row deleted for its re-insert ---------------------------------------

// A T field that changes deletes the stored row and inserts the new one.
// When the insert fails (row 1: the new kind breaks the table's check) or
// the OnInsert after it fails (row 2: its log entry is taken), the row is
// still there with its old values: put back without transactions, rolled
// back with them. Row 3 changes as it should.
TEST_P(OnInsertUndoTest, FailedReinsertKeepsTheOldRow) {
    const UndoCase& c = GetParam();
    TempDir dir;
    const std::string source = FreshDatabase(Dbms::Sqlite, dir);
    const std::string dest = FreshDatabase(c.Dest, dir);
    ASSERT_FALSE(dest.empty());
    ExecSql(source, {"create table src (id integer, kind varchar(10), name varchar(20))",
                     "insert into src values (1, 'плохой', 'один новый')",
                     "insert into src values (2, 'новый', 'два новый')",
                     "insert into src values (3, 'новый', 'три новый')"});
    ExecSql(dest, {"create table items (id integer not null, kind varchar(10), name varchar(20), "
                   "check (kind <> 'плохой'))",
                   "create unique index items_id on items (id)",
                   "insert into items values (1, 'старый', 'один')",
                   "insert into items values (2, 'старый', 'два')",
                   "insert into items values (3, 'старый', 'три')",
                   "create table evlog (id integer not null)",
                   "create unique index evlog_id on evlog (id)", "insert into evlog values (2)"});

    JobText job;
    job.Name = "Замена";
    job.Source = "select id, kind, name from src order by id";
    job.Process = "REPLACE";
    job.Table = "items";
    job.Message = "Строка $ID";
    job.Columns = "K:ID=$ID; T:KIND=$KIND; NAME=$NAME";
    job.Commands = "OnInsert(insert into evlog (id) values (#ID))";
    const RunResult run = RunPipelineText(dir, PipelineText("", source, dest, {job}));

    EXPECT_EQ(run.Result, 1);
    EXPECT_EQ(run.Outcome.Errors, 2) << run.Protocol;
    EXPECT_EQ(run.Outcome.Warnings, 0) << run.Protocol;
    EXPECT_EQ(QueryRows(dest, "select id, kind, name from items order by id"),
              (Rows{{"1", "старый", "один"}, {"2", "старый", "два"}, {"3", "новый", "три новый"}}))
        << run.Protocol;
    EXPECT_EQ(run.Messages, (std::vector<std::string>{"Добавлен: Строка 3"}));
    EXPECT_NE(run.Protocol.find("Строка 1:\n" + GetErrorText(26, "")), std::string::npos)
        << run.Protocol;
    EXPECT_NE(run.Protocol.find("Строка 2:\nOnInsert:"), std::string::npos) << run.Protocol;
}

// --- The error prompt and the abort button --------------------------------

// Two jobs over one source of five rows: the first inserts into a table
// that already holds rows 2, 3 and 4 and marks its end with OnEnd; the
// second copies everything into a table of its own.
class RunControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_source = FreshDatabase(Dbms::Sqlite, m_dir);
        m_dest = FreshDatabase(Dbms::Sqlite, m_dir);
        ExecSql(m_source, {"create table src (id integer)", "insert into src values (1)",
                           "insert into src values (2)", "insert into src values (3)",
                           "insert into src values (4)", "insert into src values (5)"});
        ExecSql(
            m_dest,
            {"create table items (id integer not null)",
             "create unique index items_id on items (id)", "insert into items values (2)",
             "insert into items values (3)", "insert into items values (4)",
             "create table second (id integer not null)",
             "create unique index second_id on second (id)", "create table marks (m varchar(10))"});
    }

    std::string Pipeline(const std::string& firstTable = "items") const {
        JobText first;
        first.Name = "Первый";
        first.Source = "select id from src order by id";
        first.Table = firstTable;
        first.Message = "Строка $ID";
        first.Columns = "K:ID=$ID";
        first.Commands = "OnEnd(insert into marks (m) values ('end'))";
        JobText second;
        second.Name = "Второй";
        second.Source = "select id from src";
        second.Table = "second";
        second.Columns = "K:ID=$ID";
        return PipelineText("", m_source, m_dest, {first, second});
    }

    Rows Ids(const std::string& table) const {
        return QueryRows(m_dest, "select id from " + table + " order by id");
    }

    TempDir m_dir;
    std::string m_source;
    std::string m_dest;
};

struct PromptCase {
    const char* Label;
    std::vector<Answer> Answers;
    int Prompts;
    int Errors;
    Rows Items;
    bool EndCommandRan;
};

TEST_F(RunControlTest, ErrorPromptAnswersSteerTheJob) {
    const Rows all = {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}};
    const PromptCase cases[] = {
        // Yes: every error is shown.
        {"yes", {Answer::Yes, Answer::Yes, Answer::Yes}, 3, 3, all, true},
        // No: the first error is shown, the others only counted.
        {"no", {Answer::No}, 1, 3, all, true},
        // Cancel: the job ends at once, without its end commands.
        {"cancel", {Answer::Cancel}, 1, 1, {{"1"}, {"2"}, {"3"}, {"4"}}, false},
    };
    for (const PromptCase& c : cases) {
        SCOPED_TRACE(c.Label);
        ExecSql(m_dest, {"delete from items where id in (1, 5)", "delete from second",
                         "delete from marks"});
        ScriptedFeedback feedback;
        feedback.ErrorAnswers.assign(c.Answers.begin(), c.Answers.end());
        feedback.LaterAnswer = Answer::Cancel;
        RunOptions options;
        options.ShowErr = 1;
        options.Feedback = &feedback;
        const RunResult run = RunPipelineText(m_dir, Pipeline(), options);

        EXPECT_EQ(run.Result, 1);
        EXPECT_EQ(static_cast<int>(feedback.ErrorPrompts.size()), c.Prompts);
        EXPECT_EQ(run.Outcome.Errors, c.Errors) << run.Protocol;
        EXPECT_EQ(CountOf(run.Protocol, "Добавление строки в таблицу:\n"), c.Errors);
        ASSERT_FALSE(feedback.ErrorPrompts.empty());
        EXPECT_EQ(feedback.ErrorPrompts[0].rfind("Строка 2:\nДобавление строки в таблицу:\n", 0),
                  0u)
            << feedback.ErrorPrompts[0];
        EXPECT_EQ(Ids("items"), c.Items);
        EXPECT_EQ(QueryRows(m_dest, "select m from marks"),
                  c.EndCommandRan ? Rows{{"end"}} : Rows{});
        // The next job of the pipeline runs in every case.
        EXPECT_EQ(Ids("second"), all);
        EXPECT_EQ(feedback.ProgressOpened, 2);
        EXPECT_EQ(feedback.ProgressClosed, 2);
        EXPECT_FALSE(AbortFlag());
    }
}

TEST_F(RunControlTest, AbortButtonEndsTheRunBetweenRows) {
    ExecSql(m_dest, {"delete from items"});
    ScriptedFeedback feedback;
    feedback.AbortAtPoll = 3;
    RunOptions options;
    options.Feedback = &feedback;
    const RunResult run = RunPipelineText(m_dir, Pipeline(), options);

    EXPECT_EQ(run.Result, 1);
    EXPECT_TRUE(AbortFlag());
    EXPECT_EQ(run.Outcome.Errors, 0) << run.Protocol;
    // Rows 1 and 2 went before the button was seen at the third row.
    EXPECT_EQ(Ids("items"), (Rows{{"1"}, {"2"}}));
    EXPECT_EQ(run.Messages, (std::vector<std::string>{"Добавлен: Строка 1", "Добавлен: Строка 2"}));
    EXPECT_TRUE(QueryRows(m_dest, "select m from marks").empty());
    // No further job of the run starts.
    EXPECT_TRUE(Ids("second").empty());
    EXPECT_EQ(feedback.ProgressOpened, 1);
    EXPECT_EQ(feedback.ProgressClosed, 1);
    SetAbortFlag(false);
}

TEST_F(RunControlTest, FailedPreparationLeavesTheOtherJobRunning) {
    const RunResult run = RunPipelineText(m_dir, Pipeline("missing_table"));

    EXPECT_EQ(run.Result, 1);
    EXPECT_EQ(run.Outcome.FailedPreparations, 1);
    EXPECT_EQ(run.Outcome.Errors, 0) << run.Protocol;
    EXPECT_NE(run.Protocol.find(GetErrorText(46, GetErrorText(109, "missing_table")) + "\n"),
              std::string::npos)
        << run.Protocol;
    EXPECT_EQ(run.Protocol.find("Запуск весмара: Первый"), std::string::npos);
    EXPECT_NE(run.Protocol.find("Запуск весмара: Второй"), std::string::npos);
    EXPECT_EQ(Ids("second"), (Rows{{"1"}, {"2"}, {"3"}, {"4"}, {"5"}}));
    EXPECT_TRUE(run.Messages.empty());
}

}  // namespace
}  // namespace vesmar::test
