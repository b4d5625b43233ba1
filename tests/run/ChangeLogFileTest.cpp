// The change log: one JSON line per destination row a run changed, with the
// key values, an update's changed columns (old and new, NULL as null) and a
// line marked undone when the change was taken back.
#include "engine/run/ChangeLogFile.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/JobRun.h"

namespace vesmar::test {
namespace {

using Json = nlohmann::json;

// Lengths from zero to six bytes give results with two, one and no padding signs. The last row has
// its length spelled out because it starts with a NUL byte, and its result "AP/+" uses both
// characters of the alphabet that are neither letters nor digits.
TEST(ChangeLogFileTest, Base64OfBytes) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},         {"f", "Zg=="},        {"fo", "Zm8="},          {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
        {std::string("\x00\xff\xfe", 3), "AP/+"},
    };
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Base64(bytes), text);
    }
}

// Parses the log line by line, in file order. A line that is not JSON makes the parser throw,
// which fails the test.
std::vector<Json> Lines(const std::string& path) {
    std::vector<Json> lines;
    const std::string text = ReadFileBytes(path);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // The ASSERT macros cannot be used in a function that returns a value, so the failure is
        // recorded here and the break below drops the unfinished line.
        EXPECT_NE(end, std::string::npos) << "the last line has no line break";
        if (end == std::string::npos)
            break;
        lines.push_back(Json::parse(text.substr(start, end - start)));
        start = end + 1;
    }
    return lines;
}

// Runs a REPLACE job from a SQLite source into a destination of the kind given by the parameter,
// then reads back the files the run wrote. Each test gets its own folder and databases, so log
// lines can be counted exactly.
class ChangeLogTest : public ::testing::TestWithParam<Dbms> {
protected:
    void SetUp() override {
        m_source = FreshDatabase(Dbms::Sqlite, m_dir);
        m_dest = FreshDatabase(GetParam(), m_dir);
        // A fatal failure in SetUp keeps the test body from running, so no job starts without a
        // destination.
        ASSERT_FALSE(m_dest.empty());
        const std::string table =
            "(id integer not null, name varchar(40), qty integer, note varchar(20))";
        ExecSql(m_source, {"create table src " + table, "create unique index src_id on src (id)",
                           "insert into src values (1, 'Альфа', 10, 'есть')",
                           "insert into src values (2, 'Бета', 20, NULL)",
                           "insert into src values (3, 'Гамма \"в кавычках\"', 30, 'новое')",
                           "insert into src values (4, 'Дельта', 40, NULL)"});
        // Compared with the source, row 1 is equal, rows 2 and 3 differ and row 4 is absent. That
        // yields two updates and one insert.
        ExecSql(m_dest, {"create table dst " + table, "create unique index dst_id on dst (id)",
                         "insert into dst values (1, 'Альфа', 10, 'есть')",
                         "insert into dst values (2, 'Бета', 21, 'было')",
                         "insert into dst values (3, 'Гамма', 30, NULL)"});
    }

    RunResult Run(const std::string& commands = "") {
        JobText job;
        job.Name = "Замена";
        job.Process = "REPLACE";
        // The order by fixes the order of the log lines, which the tests address by index.
        job.Source = "select id, name, qty, note from src order by id";
        job.Table = "dst";
        job.Columns = "K:ID=$ID;NAME=$NAME;QTY=$QTY;NOTE=$NOTE";
        job.Commands = commands;
        RunOptions options;
        options.Type = kTransfer;
        // The file names are the same for each call, so a second Run in one test meets the log of
        // the first.
        options.Run.ChangesPath = m_dir.File("changes.jsonl");
        options.Run.SummaryPath = m_dir.File("summary.json");
        return RunPipelineText(m_dir, PipelineText("", m_source, m_dest, {job}), options);
    }

    TempDir m_dir;
    std::string m_source;
    std::string m_dest;
};

TEST_P(ChangeLogTest, UpdatesNameExactlyTheChangedColumns) {
    const RunResult run = Run();
    // Checked first, with the protocol as the message, so that a failed run is reported as such
    // and not as a wrong number of lines.
    ASSERT_EQ(run.Outcome.Errors, 0) << run.Protocol;

    const std::vector<Json> lines = Lines(m_dir.File("changes.jsonl"));
    ASSERT_EQ(lines.size(), 3u);
    for (const Json& line : lines) {
        EXPECT_EQ(line.at("job"), "Замена");
        EXPECT_EQ(line.at("table"), "dst");
        EXPECT_TRUE(line.at("run").is_string());
        EXPECT_FALSE(line.contains("undone"));
        EXPECT_FALSE(line.contains("dry_run"));
    }
    // Row 1 is equal to its source: no line. Row 2: qty and a note that
    // becomes NULL; row 3: a name and a note that was NULL.
    EXPECT_EQ(lines[0].at("operation"), "update");
    EXPECT_EQ(lines[0].at("key"), Json::parse(R"({"id": 2})"));
    // JSON objects compare without regard to the order of their members, but a column too many or
    // too few fails. Thus name must be missing for row 2 and qty for row 3.
    EXPECT_EQ(lines[0].at("changes"),
              Json::parse(R"({"qty": {"old": 21, "new": 20}, "note": {"old": "было", "new": null}})"));
    EXPECT_EQ(lines[1].at("operation"), "update");
    EXPECT_EQ(lines[1].at("key"), Json::parse(R"({"id": 3})"));
    EXPECT_EQ(lines[1].at("changes"),
              Json::parse(R"({"name": {"old": "Гамма", "new": "Гамма \"в кавычках\""},)"
                          R"( "note": {"old": null, "new": "новое"}})"));
    EXPECT_EQ(lines[2].at("operation"), "insert");
    EXPECT_EQ(lines[2].at("key"), Json::parse(R"({"id": 4})"));
    EXPECT_FALSE(lines[2].contains("changes"));

    // Only names and values: no connection string, no password.
    const std::string text = ReadFileBytes(m_dir.File("changes.jsonl"));
    for (const char* secret : {"DRIVER", "PWD", "Database=", "SERVER"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;

    // A second run appends: nothing changes, nothing is logged.
    Run();
    // After the first run the destination equals the source. Three lines therefore prove two
    // things: the old log was not cut off, and equal rows add nothing.
    EXPECT_EQ(Lines(m_dir.File("changes.jsonl")).size(), 3u);
}

// An inserted row whose OnInsert fails is taken back, by its undo statement
// or by the rollback where the destination works in transactions: the log
// says so, and the summary counts it as failed, not as inserted.
TEST_P(ChangeLogTest, UndoneRowsAreLoggedAsUndone) {
    // evlog already holds 4 under a unique index, so the OnInsert statement for row 4 must fail.
    // Rows 2 and 3 are updates and do not run it.
    ExecSql(m_dest, {"create table evlog (id integer not null)",
                     "create unique index evlog_id on evlog (id)", "insert into evlog values (4)"});
    const RunResult run = Run("OnInsert(insert into evlog (id) values (#ID))");
    EXPECT_EQ(run.Outcome.Errors, 1) << run.Protocol;
    EXPECT_EQ(QueryRows(m_dest, "select count(*) from dst where id = 4"), (Rows{{"0"}}));

    const std::vector<Json> lines = Lines(m_dir.File("changes.jsonl"));
    // Two updates, the insert of row 4 and the same insert marked undone. The log only grows: the
    // first insert line stays as it was, and a reader has to take the later line into account.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2].at("operation"), "insert");
    EXPECT_FALSE(lines[2].contains("undone"));
    EXPECT_EQ(lines[3].at("operation"), "insert");
    EXPECT_EQ(lines[3].at("undone"), true);
    EXPECT_EQ(lines[3].at("key"), Json::parse(R"({"id": 4})"));

    const Json job = Json::parse(ReadFileBytes(m_dir.File("summary.json"))).at("jobs").at(0);
    // Unlike the log, the summary gives the final state: row 4 appears under failed alone, while
    // the two updates made before it stand.
    EXPECT_EQ(job.at("inserted"), 0);
    EXPECT_EQ(job.at("updated"), 2);
    EXPECT_EQ(job.at("failed"), 1);
}

// The whole suite runs once for each entry of AllDbms(). The name becomes part of the test name,
// so it may hold only letters, digits and underscores and must be unique.
INSTANTIATE_TEST_SUITE_P(Destinations, ChangeLogTest, ::testing::ValuesIn(AllDbms()),
                         [](const ::testing::TestParamInfo<Dbms>& info) {
                             return std::string(DbmsName(info.param));
                         });

// Byte strings are logged as base64.
TEST(ChangeLogBytesTest, BinaryValuesAsBase64) {
    TempDir dir;
    const std::string source = FreshDatabase(Dbms::Sqlite, dir);
    const std::string dest = FreshDatabase(Dbms::Sqlite, dir);
    // The key is equal on both sides and only the bytes differ, so the run gives a single update.
    ExecSql(source, {"create table bsrc (id integer primary key, data blob)",
                     "insert into bsrc values (1, X'FFFE00')"});
    ExecSql(dest, {"create table bdst (id integer primary key, data blob)",
                   "insert into bdst values (1, X'0102')"});
    JobText job;
    job.Name = "Байты";
    job.Process = "REPLACE";
    job.Source = "select id, data from bsrc";
    job.Table = "bdst";
    job.Columns = "K:ID=$ID;DATA=$DATA";
    RunOptions options;
    options.Run.ChangesPath = dir.File("changes.jsonl");
    const RunResult run = RunPipelineText(dir, PipelineText("", source, dest, {job}), options);
    ASSERT_EQ(run.Outcome.Errors, 0) << run.Protocol;
    const std::vector<Json> lines = Lines(dir.File("changes.jsonl"));
    ASSERT_EQ(lines.size(), 1u);
    // The two old bytes 01 02 need one padding sign and become "AQI="; the three new bytes FF FE
    // 00 fill a group exactly and become "//4A". The zero byte at the end must not be lost.
    EXPECT_EQ(lines[0].at("changes"), Json::parse(R"({"data": {"old": "AQI=", "new": "//4A"}})"));
}

}  // namespace
}  // namespace vesmar::test
