// What "vesmar -f" checks before any job touches the destination, on each
// data source, row by row and in batches: the table a job names is the
// table its statements touch (names with blanks quoted in the file as the
// data sources quote them), a name the file cannot hold stops the run, and
// so does a parameter value that its type cannot take.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "res/CodePage.h"
#include "tests/support/JobRun.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TestSupport.h"

namespace vesmar::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

class RunChecksTest : public ::testing::TestWithParam<std::tuple<Dbms, int>> {
protected:
    void SetUp() override {
        WriteProgramSettings(m_dir);
        m_source = "DRIVER=SQLite3;Database=" + m_dir.File("source.db");
        ExecSql(m_source,
                {"create table src (id integer primary key, name varchar(20))",
                 "insert into src values (1, 'один')", "insert into src values (2, 'два')",
                 "insert into src values (3, 'три')"});
        m_dest = FreshDatabase(Target(), m_dir);
        ASSERT_FALSE(m_dest.empty());
    }

    test::Dbms Target() const { return std::get<0>(GetParam()); }
    int Batch() const { return std::get<1>(GetParam()); }

    // A name as the destination's SQL quotes it.
    std::string Quoted(const std::string& name) const {
        return Target() == Dbms::MariaDb ? "`" + name + "`" : "\"" + name + "\"";
    }

    // The destination table `name` made anew with `rows` ("id, 'name'").
    void MakeTable(const std::string& name, const std::vector<std::string>& rows) {
        ExecSql(m_dest, {"drop table if exists " + Quoted(name),
                         "create table " + Quoted(name) +
                             " (id integer not null primary key, name varchar(20))"});
        for (const std::string& row : rows)
            ExecSql(m_dest, {"insert into " + Quoted(name) + " values (" + row + ")"});
    }

    Rows TableRows(const std::string& name) const {
        return QueryRows(m_dest, "select id, name from " + Quoted(name) + " order by id");
    }

    // Runs one job from src into the table as the file writes it.
    CommandResult RunJob(const std::string& process, const std::string& table,
                         const std::string& parameters = "", const std::string& where = "",
                         const std::string& overrides = "") {
        JobText job;
        job.Name = "Строки";
        job.Source = "select id, name from src" + where + " order by id";
        job.Process = process;
        job.Table = table;
        job.Columns = "K:ID(I)=$ID; NAME(VA,20)=$NAME";
        return RunJobText(job, parameters, overrides);
    }

    CommandResult RunJobText(const JobText& job, const std::string& parameters = "",
                             const std::string& overrides = "") {
        const std::string path = m_dir.File("run.ppl");
        std::ofstream(path, std::ios::binary)
            << FromUtf8(PipelineText(parameters, m_source, m_dest, {job}), CodePage::Cp1251);
        std::string arguments = "-f '" + path + "' -v";
        if (Batch() > 0)
            arguments += " --batch=" + std::to_string(Batch());
        if (!overrides.empty())
            arguments += " -p " + overrides;
        return RunProgram(m_dir, arguments);
    }

    TempDir m_dir;
    std::string m_source;
    std::string m_dest;
};

const Rows kCopied = {{"1", "один"}, {"2", "два"}, {"3", "три"}};
const Rows kBeside = {{"7", "рядом"}};

// Each process mode writes into the table the quoted name names, whichever
// way the data sources quote it, and leaves the table the name's first
// word names as it was.
TEST_P(RunChecksTest, QuotedNamesTouchTheirOwnTable) {
    struct Mode {
        const char* process;
        std::vector<std::string> before;  // rows of "Order Lines" before the run
    };
    const Mode modes[] = {{"CREATE", {"9, 'старая'"}},
                          {"ADD", {}},
                          {"REPLACE", {"1, 'старая'"}},
                          {"FULL", {"1, 'старая'", "9, 'ушла'"}}};
    for (const char* table : {"\"Order Lines\"", "[Order Lines]", "`Order Lines`"}) {
        for (const Mode& mode : modes) {
            SCOPED_TRACE(std::string(mode.process) + " " + table);
            MakeTable("Order", {"7, 'рядом'"});
            MakeTable("Order Lines", mode.before);
            const CommandResult result = RunJob(mode.process, table);
            EXPECT_EQ(result.Status, 0) << result.Errors;
            EXPECT_EQ(TableRows("Order Lines"), kCopied);
            EXPECT_EQ(TableRows("Order"), kBeside);
        }
    }
}

// The same for the subtable of a COMPLEX job: its rows go into the table
// the Detail element names, and a Detail name cut short stops the run.
TEST_P(RunChecksTest, DetailNamesTouchTheirOwnTable) {
    ExecSql(m_source, {"create table src_lines (line_id integer primary key, order_id integer, "
                       "name varchar(20))",
                       "insert into src_lines values (11, 1, 'a')",
                       "insert into src_lines values (12, 1, 'b')",
                       "insert into src_lines values (21, 2, 'c')"});
    JobText job;
    job.Name = "Заказы";
    job.Schema = "COMPLEX";
    job.Process = "FULL";
    job.Source = "select id, name from src order by id";
    job.Table = "[Order Head]";
    job.SubSql = "select line_id, name from src_lines where order_id = $ID order by line_id";
    job.SubProcess = "FULL";
    job.SubCondition = "order_id = #ID";
    job.SubColumns = "ORDER_ID=#ID";
    for (const char* table : {"\"Order Lines\"", "[Order Lines]", "`Order Lines`", "Order Lines"}) {
        SCOPED_TRACE(table);
        const bool readable = std::string(table) != "Order Lines";
        MakeTable("Order", {"7, 'рядом'"});
        MakeTable("Order Head", {"1, 'старая'", "9, 'ушла'"});
        ExecSql(m_dest, {"drop table if exists " + Quoted("Order Lines"),
                         "create table " + Quoted("Order Lines") +
                             " (line_id integer not null primary key, order_id integer, "
                             "name varchar(20))",
                         "insert into " + Quoted("Order Lines") + " values (13, 1, 'ушла')"});
        job.SubTable = table;
        const CommandResult result = RunJobText(job);
        const Rows lines = QueryRows(m_dest, "select line_id, order_id, name from " +
                                                 Quoted("Order Lines") + " order by line_id");
        EXPECT_EQ(TableRows("Order"), kBeside);
        if (readable) {
            EXPECT_EQ(result.Status, 0) << result.Errors;
            EXPECT_EQ(TableRows("Order Head"), kCopied);
            EXPECT_EQ(lines, (Rows{{"11", "1", "a"}, {"12", "1", "b"}, {"21", "2", "c"}}));
        } else {
            EXPECT_EQ(result.Status, 2) << result.Errors;
            EXPECT_NE(result.Errors.find("Detail(process=FULL owner= table=Order Lines"),
                      std::string::npos)
                << result.Errors;
            EXPECT_EQ(TableRows("Order Head"), (Rows{{"1", "старая"}, {"9", "ушла"}}));
            EXPECT_EQ(lines, (Rows{{"13", "1", "ушла"}}));
        }
    }
}

// A name the file cannot hold whole stops the run before any job, with the
// element's text; neither table is touched.
TEST_P(RunChecksTest, NameCutShortStopsTheRun) {
    for (const char* table : {"Order Lines", "\"Order Lines", "Order.Lines"}) {
        for (const char* process : {"CREATE", "ADD", "REPLACE", "FULL"}) {
            SCOPED_TRACE(std::string(process) + " " + table);
            MakeTable("Order", {"7, 'рядом'"});
            MakeTable("Order Lines", {"9, 'ушла'"});
            const CommandResult result = RunJob(process, table);
            EXPECT_EQ(result.Status, 2) << result.Errors;
            const std::string errors = result.Errors;
            EXPECT_NE(errors.find("Имя таблицы не читается целиком в задании Строки"),
                      std::string::npos)
                << errors;
            EXPECT_NE(errors.find(std::string("table=") + table + "\ncolumns("), std::string::npos)
                << errors;
            EXPECT_EQ(TableRows("Order"), kBeside);
            EXPECT_EQ(TableRows("Order Lines"), (Rows{{"9", "ушла"}}));
        }
    }
}

// Every parameter's value is checked against its type before the first
// job: a value that is none of its type stops the run (a FULL job deletes
// nothing), one that is runs.
TEST_P(RunChecksTest, ParameterValuesAreCheckedBeforeTheJobs) {
    struct Case {
        const char* label;
        const char* parameters;  // the file's list
        const char* overrides;   // -p, "" for none
        int status;
        const char* named;  // in the message: the parameter and its value
    };
    const Case cases[] = {
        {"integer from -p", "integer lim(Предел)=10", "[lim=abc]", 2,
         "lim\nПоле lim: значение \"abc\" не является числом"},
        {"integer from the file", "integer lim(Предел)=1x", "", 2, "значение \"1x\""},
        {"number that is none", "integer lim(Предел)=10, numeric k(К)=1.5", "[k=x]", 2,
         "значение \"x\""},
        {"date that is no date", "integer lim(Предел)=10, date d(Дата)=01.02.2024",
         "[d=32.13.2024]", 2, "32.13.2024"},
        {"time that is none", "integer lim(Предел)=10, time t(Время)=10:00", "[t=25:61]", 2,
         "25:61"},
        {"good integer", "integer lim(Предел)=10", "[lim=5]", 0, ""},
        {"good date, number and time",
         "integer lim(Предел)=10, date d(Дата)=01.02.2024, numeric k(К)=1.5, time t(Время)=10:00",
         "[d=05.06.2024 k=-2.25 t=23:59]", 0, ""},
        {"empty value stands for the default", "integer lim(Предел)=10, integer n(Число)=", "", 0,
         ""},
        {"text takes any value", "integer lim(Предел)=10, char c(Текст)=x", "[c=abc]", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MakeTable("items", {"1, 'старая'", "8, 'ушла'", "9, 'ушла'"});
        // The FULL job would delete rows 8 and 9 before its query uses the
        // parameter.
        const std::string overrides = *c.overrides ? std::string("'") + c.overrides + "'" : "";
        const CommandResult result =
            RunJob("FULL", "items", c.parameters, " where id < :lim", overrides);
        EXPECT_EQ(result.Status, c.status) << result.Errors;
        if (c.status == 2) {
            EXPECT_NE(result.Errors.find("Ошибка конвертации значения параметра"),
                      std::string::npos)
                << result.Errors;
            EXPECT_NE(result.Errors.find(c.named), std::string::npos) << result.Errors;
            EXPECT_EQ(TableRows("items"), (Rows{{"1", "старая"}, {"8", "ушла"}, {"9", "ушла"}}));
        } else {
            EXPECT_EQ(TableRows("items"), kCopied);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Destinations, RunChecksTest,
                         ::testing::Combine(::testing::ValuesIn(AllDbms()),
                                            ::testing::Values(0, 100)),
                         [](const ::testing::TestParamInfo<std::tuple<Dbms, int>>& info) {
                             return std::string(DbmsName(std::get<0>(info.param))) +
                                    (std::get<1>(info.param) > 0 ? "_Batch" : "_Rows");
                         });

}  // namespace
}  // namespace vesmar::test
