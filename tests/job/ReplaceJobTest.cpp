// REPLACE jobs: each source row is looked up by key and, by what differs,
// left alone (nothing or only an N field), updated (plain, OnChange field),
// updated and carried through (F up), held back and updated (F down), or
// deleted and inserted again (T field); a row without a match is inserted.
// The event commands show which ran and what "#" named; the SQL trace shows
// that unchanged rows cost no statement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "tests/support/JobRun.h"

namespace vesmar::test {
namespace {

// The key a traced change statement is about: "where id=N" of an UPDATE or
// DELETE, the first value of an INSERT.
std::string TracedKey(const std::string& statement) {
    std::size_t pos = statement.find("where id=");
    if (pos != std::string::npos) {
        pos += 9;
    } else {
        pos = statement.find("values (");
        if (pos == std::string::npos)
            return "?";
        pos += 8;
    }
    std::size_t end = pos;
    while (end < statement.size() && std::isdigit(static_cast<unsigned char>(statement[end])))
        ++end;
    return statement.substr(pos, end - pos);
}

std::vector<std::string> TracedKeys(const std::string& protocol, const std::string& header) {
    std::vector<std::string> keys;
    for (const std::string& entry : TraceEntries(protocol, header))
        keys.push_back(TracedKey(entry));
    return keys;
}

class ReplaceJobTest : public ::testing::TestWithParam<Dbms> {};

TEST_P(ReplaceJobTest, ActsOnEachClassOfDifference) {
    TempDir dir;
    const std::string source = FreshDatabase(Dbms::Sqlite, dir);
    const std::string dest = FreshDatabase(GetParam(), dir);
    ASSERT_FALSE(dest.empty());
    ExecSql(source, {"create table src (id integer, name varchar(40), qty integer, price integer, "
                     "grp integer, kind varchar(10))",
                     "insert into src values (1, 'Гайка', 5, 10, 1, 'a')",  // unchanged
                     "insert into src values (2, 'Болт2', 8, 10, 1, 'a')",  // plain change (and N)
                     "insert into src values (3, 'Винт', 9, 10, 1, 'a')",   // N field only
                     "insert into src values (4, 'Шайба', 5, 12, 1, 'a')",  // F up
                     "insert into src values (5, 'Шпилька', 5, 10, 1, 'a')",   // F down
                     "insert into src values (6, 'Гвоздь', 7, 10, 1, 'b')",    // T change
                     "insert into src values (7, 'Скоба', 5, 10, 2, 'a')",     // OnChange field
                     "insert into src values (8, 'Дюбель', 5, 10, 1, 'a')"});  // new
    ExecSql(dest, {"create table stock (id integer not null, name varchar(40), qty integer, "
                   "price integer, grp integer, kind varchar(10))",
                   "create unique index stock_id on stock (id)",
                   "create table evlog (ev varchar(2), id integer, val varchar(40))",
                   "insert into stock values (1, 'Гайка', 5, 10, 1, 'a')",
                   "insert into stock values (2, 'Болт', 5, 10, 1, 'a')",
                   "insert into stock values (3, 'Винт', 5, 10, 1, 'a')",
                   "insert into stock values (4, 'Шайба', 5, 10, 1, 'a')",
                   "insert into stock values (5, 'Шпилька', 5, 12, 1, 'a')",
                   "insert into stock values (6, 'Гвоздь', 5, 10, 1, 'a')",
                   "insert into stock values (7, 'Скоба', 5, 10, 1, 'a')"});

    JobText job;
    job.Name = "Замещение";
    job.Process = "REPLACE";
    job.Source = "select id, name, qty, price, grp, kind from src order by id";
    job.Table = "stock";
    job.Message = "Строка $ID";
    job.Columns = "K:ID=$ID; NAME=$NAME; N:QTY=$QTY; F:PRICE=$PRICE; GRP=$GRP; T:KIND=$KIND";
    job.Commands =
        "OnInsert(insert into evlog (ev, id, val) values ('I', #ID, #NAME))\r\n"
        "OnUpdate(insert into evlog (ev, id, val) values ('U', #ID, #NAME))\r\n"
        "OnDelete(insert into evlog (ev, id, val) values ('D', #ID, #NAME))\r\n"
        "OnChange.GRP(insert into evlog (ev, id, val) values ('C', #ID, $NAME))";
    RunOptions options;
    options.TraceOpr = 1;
    const RunResult run = RunPipelineText(dir, PipelineText("", source, dest, {job}), options);

    EXPECT_EQ(run.Result, 1);
    EXPECT_EQ(run.Outcome.FailedPreparations, 0) << run.Protocol;
    EXPECT_EQ(run.Outcome.Errors, 0) << run.Protocol;
    EXPECT_EQ(run.Outcome.Warnings, 0) << run.Protocol;

    const Rows expected = {
        {"1", "Гайка", "5", "10", "1", "a"},   {"2", "Болт2", "5", "10", "1", "a"},
        {"3", "Винт", "5", "10", "1", "a"},    {"4", "Шайба", "5", "12", "1", "a"},
        {"5", "Шпилька", "5", "10", "1", "a"}, {"6", "Гвоздь", "7", "10", "1", "b"},
        {"7", "Скоба", "5", "10", "2", "a"},   {"8", "Дюбель", "5", "10", "1", "a"}};
    EXPECT_EQ(QueryRows(dest, "select id, name, qty, price, grp, kind from stock order by id"),
              expected);

    // OnUpdate sees the stored row, OnInsert the row as inserted or carried
    // through, OnDelete the row that goes.
    const Rows events = {{"2", "U", "Болт"},   {"4", "I", "Шайба"},  {"5", "D", "Шпилька"},
                         {"6", "D", "Гвоздь"}, {"6", "I", "Гвоздь"}, {"7", "C", "Скоба"},
                         {"7", "U", "Скоба"},  {"8", "I", "Дюбель"}};
    EXPECT_EQ(QueryRows(dest, "select id, ev, val from evlog order by id, ev"), events);

    EXPECT_EQ(run.Messages, (std::vector<std::string>{"Изменен: Строка 2", "Изменен: Строка 4",
                                                      "Проведен: Строка 4", "Отложен: Строка 5",
                                                      "Изменен: Строка 5", "Добавлен: Строка 6",
                                                      "Изменен: Строка 7", "Добавлен: Строка 8"}));

    // Rows 1 and 3 were only looked up.
    EXPECT_EQ(TracedKeys(run.Protocol, "SQL UPDATE:\n"),
              (std::vector<std::string>{"2", "4", "5", "7"}))
        << run.Protocol;
    EXPECT_EQ(TracedKeys(run.Protocol, "SQL INSERT:\n"), (std::vector<std::string>{"6", "8"}));
    EXPECT_EQ(TracedKeys(run.Protocol, "SQL DELETE:\n"), (std::vector<std::string>{"6"}));
}

// Over a destination equal to the source the job executes nothing but the
// lookups: no change statement, no command, no messages-file line.
TEST_P(ReplaceJobTest, UnchangedDestinationRunsOnlyLookups) {
    TempDir dir;
    const std::string source = FreshDatabase(Dbms::Sqlite, dir);
    const std::string dest = FreshDatabase(GetParam(), dir);
    ASSERT_FALSE(dest.empty());
    std::vector<std::string> sourceSql = {"create table src (id integer, name varchar(40))"};
    std::vector<std::string> destSql = {
        "create table stock (id integer not null, name varchar(40))",
        "create unique index stock_id on stock (id)", "create table evlog (id integer)"};
    for (int id = 1; id <= 40; ++id) {
        const std::string values = std::to_string(id) + ", 'Имя №" + std::to_string(id) + "'";
        sourceSql.push_back("insert into src values (" + values + ")");
        destSql.push_back("insert into stock values (" + values + ")");
    }
    ExecSql(source, sourceSql);
    ExecSql(dest, destSql);

    JobText job;
    job.Name = "Без изменений";
    job.Process = "REPLACE";
    job.Source = "select id, name from src";
    job.Table = "stock";
    job.Message = "$NAME";
    job.Columns = "K:ID=$ID; NAME=$NAME";
    job.Commands = "OnUpdate(insert into evlog (id) values (#ID))";
    RunOptions options;
    options.TraceOpr = 1;
    options.TraceCmd = 1;
    options.TraceSel = 1;
    const RunResult run = RunPipelineText(dir, PipelineText("", source, dest, {job}), options);

    EXPECT_EQ(run.Outcome.Errors, 0) << run.Protocol;
    EXPECT_EQ(run.Outcome.Warnings, 0) << run.Protocol;
    // The count, the source query and one lookup per row.
    EXPECT_EQ(CountOf(run.Protocol, "SQL SELECT:\n"), 42) << run.Protocol;
    EXPECT_EQ(CountOf(run.Protocol, "SQL INSERT:\n"), 0);
    EXPECT_EQ(CountOf(run.Protocol, "SQL UPDATE:\n"), 0);
    EXPECT_EQ(CountOf(run.Protocol, "SQL DELETE:\n"), 0);
    EXPECT_EQ(CountOf(run.Protocol, "SQL COMMAND:\n"), 0);
    EXPECT_TRUE(QueryRows(dest, "select id from evlog").empty());
    EXPECT_TRUE(run.Messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Destinations, ReplaceJobTest, ::testing::ValuesIn(AllDbms()),
                         [](const ::testing::TestParamInfo<Dbms>& info) {
                             return std::string(DbmsName(info.param));
                         });

}  // namespace
}  // namespace vesmar::test
