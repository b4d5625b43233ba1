// One pipeline run as N parts by the vesmar program ("--part=I/N"): the
// parts together cover every source row once, a FULL part deletes only
// inside its own part, and a job that cannot be split stops the run.
#include <gtest/gtest.h>
#include <sqlext.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "engine/db/ConnectionInfo.h"
#include "engine/db/KeyParts.h"
#include "engine/db/Odbc.h"
#include "res/CodePage.h"
#include "res/StringTable.h"
#include "res/TextIds.h"
#include "tests/support/JobRun.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TestSupport.h"

namespace vesmar {
namespace {

constexpr int kParts = 4;

using Rows = std::vector<std::vector<std::string>>;

// The rows of a table in an order every data source gives alike (NULL sorts
// first on some and last on others).
Rows SortedRows(const std::string& connect, const std::string& query) {
    Rows rows = test::QueryRows(connect, query);
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The three keys a part is taken by: a whole number, a text, and a whole
// number with a text, either of which may be NULL.
struct KeyTable {
    const char* Table;
    const char* Select;  // the key columns, then the name
    const char* Columns;
    std::vector<PartKeyColumn> Key;
};
const KeyTable kTables[] = {
    {"items", "select id, name from items", "K:ID=$ID;NAME=$NAME", {{"id", SQL_INTEGER}}},
    {"codes", "select code, name from codes", "K:CODE=$CODE;NAME=$NAME", {{"code", SQL_VARCHAR}}},
    {"pairs",
     "select a, b, name from pairs",
     "K:A=$A;K:B=$B;NAME=$NAME",
     {{"a", SQL_INTEGER}, {"b", SQL_VARCHAR}}},
};

// The rows of `table` on `connect`, each with its part by its key columns
// as the data source works it out.
Rows RowParts(const std::string& connect, const KeyTable& table) {
    ConnectionHandle connection;
    std::string error;
    EXPECT_TRUE(connection.Connect(SharedEnvironment(), connect, error)) << error;
    ConnectionInfo info;
    LoadConnectionInfo(connection.Get(), info);
    std::string expression;
    std::string column;
    bool textKey = false;
    EXPECT_TRUE(PartExpression(info, table.Key, kParts, expression, column, textKey));
    return test::QueryRows(connect, "select q.*, " + expression + " from (" + table.Select + ") q");
}

// The program's settings (protocol in the test folder) and its command.
class ProgramRun {
protected:
    ProgramRun() {
        test::WriteProgramSettings(m_dir);
    }

    std::string Command(const std::string& arguments) const {
        return test::ProgramCommand(m_dir, arguments);
    }

    test::TempDir m_dir;
};

class RunInPartsTest : public ::testing::TestWithParam<test::Dbms>, protected ProgramRun {
protected:
    void SetUp() override {
        m_source = "DRIVER=SQLite3;Database=" + m_dir.File("source.db");
        m_dest = test::FreshDatabase(GetParam(), m_dir);
        ASSERT_FALSE(m_dest.empty());
        std::vector<std::string> source = {
            "create table items (id integer primary key, name varchar(20))",
            "create table codes (code varchar(20) primary key, name varchar(20))",
            "create table pairs (a integer, b varchar(10), name varchar(20))",
            "create unique index pairs_ab on pairs (a, b)"};
        for (int n = -5; n <= 240; ++n) {
            const std::string id = std::to_string(n);
            // Rows the destination has and the source lost.
            if (n % 7 == 0)
                continue;
            source.push_back("insert into items values (" + id + ", 'строка " + id + "')");
            source.push_back("insert into codes values ('C-" + id + "', 'код " + id + "')");
            if (n > 0 && n <= 60) {
                source.push_back("insert into pairs values (" + id + ", 'x', 'пара " + id + "')");
                if (n % 3 == 0)
                    source.push_back("insert into pairs values (" + id + ", NULL, 'без b')");
                if (n % 10 == 0)
                    source.push_back("insert into pairs values (NULL, 'n" + id + "', 'без a')");
            }
        }
        test::ExecSql(m_source, source);
    }

    // The destination tables, with a unique index by key where `keyed`
    // (without it an ADD that wrote a row twice shows it).
    void CreateDestination(bool keyed) {
        std::vector<std::string> dest = {
            "create table items (id integer not null, name varchar(20))",
            "create table codes (code varchar(20) not null, name varchar(20))",
            "create table pairs (a integer, b varchar(10), name varchar(20))"};
        if (keyed) {
            dest.push_back("create unique index items_id on items (id)");
            dest.push_back("create unique index codes_code on codes (code)");
            dest.push_back("create unique index pairs_ab on pairs (a, b)");
        }
        test::ExecSql(m_dest, dest);
    }

    // What the destination held before: rows the source lost (n % 7 == 0),
    // rows that changed (n % 5 == 0), the others missing.
    void FillDestination() {
        std::vector<std::string> rows;
        for (int n = -5; n <= 240; ++n) {
            if (n % 7 != 0 && n % 5 != 0)
                continue;
            const std::string id = std::to_string(n);
            rows.push_back("insert into items values (" + id + ", 'старая')");
            rows.push_back("insert into codes values ('C-" + id + "', 'старая')");
        }
        rows.push_back("insert into pairs values (5, 'x', 'старая')");
        rows.push_back("insert into pairs values (70, 'x', 'пропала')");
        rows.push_back("insert into pairs values (70, NULL, 'пропала')");
        rows.push_back("insert into pairs values (NULL, 'gone', 'пропала')");
        rows.push_back("insert into pairs values (NULL, 'n10', 'старая')");
        test::ExecSql(m_dest, rows);
    }

    std::string WritePipeline(const std::string& process) const {
        std::vector<test::JobText> jobs;
        for (const KeyTable& table : kTables) {
            test::JobText job;
            job.Name = std::string("Часть ") + table.Table;
            job.Process = process;
            job.Source = table.Select;
            job.Table = table.Table;
            job.Columns = table.Columns;
            jobs.push_back(job);
        }
        const std::string path = m_dir.File(process + ".ppl");
        std::ofstream(path, std::ios::binary)
            << FromUtf8(test::PipelineText("", m_source, m_dest, jobs), CodePage::Cp1251);
        return path;
    }

    std::string SummaryFile(const std::string& name, int part) const {
        return m_dir.File(name + "-" + std::to_string(part) + ".json");
    }

    // Runs the N parts of `path`, at once into a server, one after another
    // into an SQLite file (which takes one writer at a time); each part
    // writes its summary and change log. Every part must end with 0. Part
    // I is given as "env:INDEX/N" with INDEX=I where `fromEnvironment`.
    void RunParts(const std::string& path, const std::string& name, const std::string& options,
                  bool fromEnvironment = false) {
        const bool parallel = GetParam() != test::Dbms::Sqlite;
        std::string script;
        for (int part = 0; part < kParts; ++part) {
            const std::string index = std::to_string(part);
            const std::string option = fromEnvironment
                                           ? "--part=env:INDEX/" + std::to_string(kParts)
                                           : "--part=" + index + "/" + std::to_string(kParts);
            script += (fromEnvironment ? "INDEX=" + index + " " : std::string()) +
                      Command("-f " + path + " -v " + option + " " + options +
                              " --summary=" + SummaryFile(name, part) +
                              " --changes=" + m_dir.File(name + "-" + index + ".jsonl")) +
                      " 2>>'" + m_dir.File("stderr.txt") + "'";
            script += parallel ? " & p" + index + "=$!; " : "; s" + index + "=$?; ";
        }
        for (int part = 0; part < kParts && parallel; ++part) {
            const std::string index = std::to_string(part);
            script += "wait $p" + index + "; s" + index + "=$?; ";
        }
        script += "exit $((s0 + s1 + s2 + s3))";
        const int status = std::system(script.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0) << test::ReadFileBytes(m_dir.File("stderr.txt"));
    }

    // The summaries of the N parts.
    std::vector<nlohmann::json> Summaries(const std::string& name) const {
        std::vector<nlohmann::json> summaries;
        for (int part = 0; part < kParts; ++part) {
            summaries.push_back(
                nlohmann::json::parse(test::ReadFileBytes(SummaryFile(name, part))));
            EXPECT_EQ(summaries.back().at("part"),
                      (nlohmann::json{{"index", part}, {"count", kParts}}));
        }
        return summaries;
    }

    // A count of job `job` summed over the parts; each part's rows read
    // must be fewer than the source holds, so no part read them all.
    long Sum(const std::vector<nlohmann::json>& summaries, std::size_t job, const char* count,
             long sourceRows = 0) const {
        long sum = 0;
        for (const nlohmann::json& summary : summaries) {
            const nlohmann::json& counts = summary.at("jobs").at(job);
            EXPECT_EQ(counts.at("failed"), 0) << counts.dump();
            if (sourceRows > 0) {
                EXPECT_LT(counts.at(count).get<long>(), sourceRows) << counts.dump();
            }
            sum += counts.at(count).get<long>();
        }
        return sum;
    }

    long SourceRows(const KeyTable& table) const {
        return static_cast<long>(test::QueryRows(m_source, table.Select).size());
    }

    // The parts whose change log names a row of `table` with a NULL key part.
    std::vector<int> PartsWithNullKeys(const std::string& name, const std::string& table) const {
        std::vector<int> parts;
        for (int part = 0; part < kParts; ++part) {
            std::istringstream lines(
                test::ReadFileBytes(m_dir.File(name + "-" + std::to_string(part) + ".jsonl")));
            std::string line;
            bool found = false;
            while (std::getline(lines, line)) {
                const nlohmann::json change = nlohmann::json::parse(line);
                if (change.at("table") != table)
                    continue;
                for (const auto& [column, value] : change.at("key").items())
                    found = found || value.is_null();
            }
            if (found)
                parts.push_back(part);
        }
        return parts;
    }

    std::string m_source;
    std::string m_dest;
};

TEST_P(RunInPartsTest, AddPartsCopyEveryRowOnce) {
    CreateDestination(false);
    // In batches: into PostgreSQL they go by COPY.
    RunParts(WritePipeline("ADD"), "add", "--batch=50", true);
    const std::vector<nlohmann::json> summaries = Summaries("add");
    for (std::size_t job = 0; job < std::size(kTables); ++job) {
        const KeyTable& table = kTables[job];
        SCOPED_TRACE(table.Table);
        EXPECT_EQ(SortedRows(m_dest, table.Select), SortedRows(m_source, table.Select));
        EXPECT_EQ(Sum(summaries, job, "rows_read", SourceRows(table)), SourceRows(table));
        EXPECT_EQ(Sum(summaries, job, "inserted"), SourceRows(table));
    }
    // Every row with a NULL key part fell into one part, part 0.
    EXPECT_EQ(PartsWithNullKeys("add", "pairs"), std::vector<int>{0});
}

TEST_P(RunInPartsTest, ReplacePartsUpdateAndInsertEachRowOnce) {
    CreateDestination(true);
    FillDestination();
    const Rows before = SortedRows(m_dest, "select id, name from items");
    RunParts(WritePipeline("REPLACE"), "replace", "");
    const std::vector<nlohmann::json> summaries = Summaries("replace");
    for (std::size_t job = 0; job < std::size(kTables); ++job) {
        const KeyTable& table = kTables[job];
        SCOPED_TRACE(table.Table);
        // The source rows, and the rows the source lost, which REPLACE keeps.
        Rows expected = SortedRows(m_source, table.Select);
        for (const auto& row : SortedRows(m_dest, table.Select)) {
            if (std::find(expected.begin(), expected.end(), row) == expected.end() &&
                (row.back() == "старая" || row.back() == "пропала"))
                expected.push_back(row);
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(SortedRows(m_dest, table.Select), expected);
        const long rows = SourceRows(table);
        EXPECT_EQ(Sum(summaries, job, "rows_read", rows), rows);
        EXPECT_EQ(Sum(summaries, job, "inserted") + Sum(summaries, job, "updated") +
                      Sum(summaries, job, "unchanged"),
                  rows);
    }
    // The rows the source lost are the old ones still.
    const Rows after = SortedRows(m_dest, "select id, name from items where id in (-7, 0, 7, 14)");
    EXPECT_EQ(after.size(), 3u);
    for (const auto& row : after) EXPECT_EQ(row.at(1), "старая");
    EXPECT_NE(before, SortedRows(m_dest, "select id, name from items"));

    // A second set of runs finds every row as it is.
    RunParts(WritePipeline("REPLACE"), "replace2", "");
    const std::vector<nlohmann::json> again = Summaries("replace2");
    for (std::size_t job = 0; job < std::size(kTables); ++job) {
        SCOPED_TRACE(kTables[job].Table);
        EXPECT_EQ(Sum(again, job, "inserted") + Sum(again, job, "updated"), 0);
        EXPECT_EQ(Sum(again, job, "unchanged"), SourceRows(kTables[job]));
    }
}

TEST_P(RunInPartsTest, FullPartsDeleteOnlyInsideTheirOwnPart) {
    CreateDestination(true);
    FillDestination();
    // The rows the source lost, by the part they fall into.
    std::vector<long> gone;
    std::vector<std::vector<long>> goneInPart;
    for (const KeyTable& table : kTables) {
        const Rows source = test::QueryRows(m_source, table.Select);
        std::vector<long> inPart(kParts, 0);
        for (const auto& row : RowParts(m_dest, table)) {
            // The key columns, the name, the part.
            std::vector<std::string> key(row.begin(), row.end() - 2);
            const bool kept = std::any_of(source.begin(), source.end(), [&](const auto& s) {
                return std::vector<std::string>(s.begin(), s.end() - 1) == key;
            });
            if (!kept)
                ++inPart.at(std::stoi(row.back()));
        }
        gone.push_back(std::accumulate(inPart.begin(), inPart.end(), 0L));
        goneInPart.push_back(inPart);
    }
    RunParts(WritePipeline("FULL"), "full", "--batch=50");
    const std::vector<nlohmann::json> summaries = Summaries("full");
    for (std::size_t job = 0; job < std::size(kTables); ++job) {
        const KeyTable& table = kTables[job];
        SCOPED_TRACE(table.Table);
        EXPECT_GT(gone[job], 0);
        EXPECT_EQ(SortedRows(m_dest, table.Select), SortedRows(m_source, table.Select));
        const long rows = SourceRows(table);
        EXPECT_EQ(Sum(summaries, job, "rows_read", rows), rows);
        // Each row the source lost was deleted by exactly one part: its own.
        EXPECT_EQ(Sum(summaries, job, "deleted"), gone[job]);
        for (int part = 0; part < kParts; ++part) {
            EXPECT_EQ(summaries[part].at("jobs").at(job).at("deleted"), goneInPart[job][part])
                << "part " << part;
        }
    }

    RunParts(WritePipeline("FULL"), "full2", "--batch=50");
    const std::vector<nlohmann::json> again = Summaries("full2");
    for (std::size_t job = 0; job < std::size(kTables); ++job) {
        SCOPED_TRACE(kTables[job].Table);
        EXPECT_EQ(
            Sum(again, job, "inserted") + Sum(again, job, "updated") + Sum(again, job, "deleted"),
            0);
        EXPECT_EQ(Sum(again, job, "unchanged"), SourceRows(kTables[job]));
    }
    EXPECT_EQ(SortedRows(m_dest, "select id, name from items"),
              SortedRows(m_source, "select id, name from items"));
}

// A COMPLEX job splits by its master rows; each master's detail rows go with
// it, also those a FULL part deletes with their master.
TEST_P(RunInPartsTest, DetailRowsGoWithTheirMaster) {
    std::vector<std::string> source = {
        "create table src_orders (order_no varchar(10) primary key, customer varchar(20))",
        "create table src_lines (line_id integer primary key, order_no varchar(10), qty integer)"};
    std::vector<std::string> dest = {
        "create table orders (order_no varchar(10) not null, customer varchar(20))",
        "create unique index orders_no on orders (order_no)",
        "create table order_lines (line_id integer not null, order_no varchar(10), qty integer)",
        "create unique index lines_id on order_lines (line_id)"};
    for (int n = 1; n <= 60; ++n) {
        const std::string order = "'Z-" + std::to_string(n) + "'";
        // Orders the source lost, with their lines; lines that changed.
        std::vector<std::string>& orders = n % 6 == 0 ? dest : source;
        orders.push_back("insert into " + std::string(n % 6 == 0 ? "orders" : "src_orders") +
                         " values (" + order + ", 'клиент')");
        for (int line = 1; line <= n % 3 + 1; ++line) {
            const std::string id = std::to_string(n * 10 + line);
            if (n % 6 == 0) {
                dest.push_back("insert into order_lines values (" + id + ", " + order + ", 1)");
                continue;
            }
            source.push_back("insert into src_lines values (" + id + ", " + order + ", " +
                             std::to_string(line) + ")");
            if (n % 4 == 0) {
                dest.push_back("insert into order_lines values (" + id + ", " + order + ", 99)");
                if (line == 1)
                    dest.push_back("insert into orders values (" + order + ", 'клиент')");
            }
        }
    }
    test::ExecSql(m_source, source);
    test::ExecSql(m_dest, dest);
    test::JobText job;
    job.Name = "Заказы";
    job.Schema = "COMPLEX";
    job.Process = "FULL";
    job.Source = "select order_no, customer from src_orders";
    job.Table = "orders";
    job.SubSql = "select line_id, order_no, qty from src_lines where order_no = $ORDER_NO";
    job.SubProcess = "FULL";
    job.SubTable = "order_lines";
    job.SubCondition = "order_no = #ORDER_NO";
    const std::string path = m_dir.File("complex.ppl");
    std::ofstream(path, std::ios::binary)
        << FromUtf8(test::PipelineText("", m_source, m_dest, {job}), CodePage::Cp1251);
    const long goneLines = static_cast<long>(
        test::QueryRows(m_dest, "select line_id from order_lines where qty = 1").size());

    RunParts(path, "complex", "");
    const char* orders = "select order_no, customer from orders";
    const char* lines = "select line_id, order_no, qty from order_lines";
    EXPECT_EQ(SortedRows(m_dest, orders),
              SortedRows(m_source, "select order_no, customer from src_orders"));
    EXPECT_EQ(SortedRows(m_dest, lines),
              SortedRows(m_source, "select line_id, order_no, qty from src_lines"));
    const std::vector<nlohmann::json> summaries = Summaries("complex");
    long deletedLines = 0;
    for (const nlohmann::json& summary : summaries) {
        const nlohmann::json& counts = summary.at("jobs").at(0);
        EXPECT_EQ(counts.at("failed"), 0) << counts.dump();
        if (counts.contains("subtable"))
            deletedLines += counts.at("subtable").at("deleted").get<long>();
    }
    EXPECT_EQ(Sum(summaries, 0, "deleted"), 10);
    EXPECT_EQ(deletedLines, goneLines);
    EXPECT_EQ(Sum(summaries, 0, "rows_read", 50), 50);

    RunParts(path, "complex2", "");
    const std::vector<nlohmann::json> again = Summaries("complex2");
    EXPECT_EQ(Sum(again, 0, "inserted") + Sum(again, 0, "updated") + Sum(again, 0, "deleted"), 0);
    for (const nlohmann::json& summary : again) {
        const nlohmann::json& sub = summary.at("jobs").at(0).value("subtable", nlohmann::json{});
        EXPECT_EQ(sub.value("inserted", 0) + sub.value("updated", 0) + sub.value("deleted", 0), 0)
            << summary.dump();
    }
}

// A job that cannot keep to its part would copy its rows in every part: the
// run stops before any job runs, says why, and exits with 2.
class RunInPartsRefusalTest : public ::testing::Test, protected ProgramRun {};

TEST_F(RunInPartsRefusalTest, JobsThatCannotBeSplitStopTheRun) {
    const std::string db = "DRIVER=SQLite3;Database=" + m_dir.File("data.db");
    test::ExecSql(db, {"create table goods (id integer primary key, name varchar(20), "
                       "price double precision, code varchar(10))",
                       "insert into goods values (1, 'Гайка', 1.5, '1')",
                       "create table codes (code varchar(10) primary key, name varchar(20))",
                       "insert into codes values ('1', 'Гайка')",
                       "create table first (id integer, name varchar(20))",
                       "create table copy (id integer, name varchar(20), price double "
                       "precision, code integer)",
                       "create table numbers (code integer, name varchar(20))",
                       "create unique index numbers_code on numbers (code)"});
    struct Case {
        const char* process;
        const char* columns;
        std::string refusal;
        const char* source = "select id, name, price, code from goods";
        const char* table = "copy";
    };
    const Case cases[] = {
        {"ADD", "ID=$ID;NAME=$NAME;PRICE=$PRICE;CODE=$CODE", LoadString(kTextPartNoKey)},
        {"ADD", "K:ID=:id;NAME=$NAME;PRICE=$PRICE;CODE=$CODE",
         FormatString(kTextPartKeyNotSource, {"id"})},
        {"ADD", "ID=$ID;NAME=$NAME;K:PRICE=$PRICE;CODE=$CODE",
         FormatString(kTextPartKeyType, {"price"})},
        // The source's key is a text, the destination's a whole number.
        {"FULL", "K:CODE=$CODE;NAME=$NAME", FormatString(kTextPartKeyMismatch, {"code"}),
         "select code, name from codes", "numbers"},
        {"CREATE", "K:ID=$ID;NAME=$NAME;PRICE=$PRICE;CODE=$CODE", LoadString(kTextPartCreate)},
        {"ADD", "K:ID=$ID;NAME=$NAME;PRICE=$PRICE;CODE=+1",
         FormatString(kTextPartNextValue, {"code"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.process) + " " + c.columns);
        // A job that can be split comes first: it does not run either.
        test::JobText first;
        first.Name = "Первое";
        first.Source = "select id, name from goods";
        first.Table = "first";
        first.Columns = "K:ID=$ID;NAME=$NAME";
        test::JobText job;
        job.Name = "Второе";
        job.Process = c.process;
        job.Source = c.source;
        job.Table = c.table;
        job.Columns = c.columns;
        test::ExecSql(db, {"delete from first"});
        const std::string path = m_dir.File("refused.ppl");
        std::ofstream(path, std::ios::binary) << FromUtf8(
            test::PipelineText("integer id(Код)=1", db, db, {first, job}), CodePage::Cp1251);
        const std::string errors = m_dir.File("stderr.txt");
        const int status = std::system(
            (Command("-f " + path + " -v --part=1/4 --summary=" + m_dir.File("s.json")) + " 2>'" +
             errors + "'")
                .c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2);
        EXPECT_NE(test::ReadFileBytes(errors).find(c.refusal), std::string::npos)
            << test::ReadFileBytes(errors);
        EXPECT_TRUE(test::QueryRows(db, "select id from first").empty());
        EXPECT_EQ(test::QueryRows(db, "select count(*) from copy"), (Rows{{"0"}}));
        EXPECT_EQ(test::QueryRows(db, "select count(*) from numbers"), (Rows{{"0"}}));
        const nlohmann::json summary =
            nlohmann::json::parse(test::ReadFileBytes(m_dir.File("s.json")));
        EXPECT_EQ(summary.at("exit_status"), 2);
        EXPECT_EQ(summary.at("part"), (nlohmann::json{{"index", 1}, {"count", 4}}));
    }
}

INSTANTIATE_TEST_SUITE_P(AllDbms, RunInPartsTest, ::testing::ValuesIn(test::AllDbms()),
                         [](const auto& info) { return test::DbmsName(info.param); });

}  // namespace
}  // namespace vesmar
