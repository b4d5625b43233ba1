// Dry runs: every job reads and decides its rows as a real run would, but the
// destination is left exactly as it was (no table created, no row or event
// command written), the protocol says so, the trace shows what would have
// run, and the summary's counts are those of the real run that follows.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/JobRun.h"
#include "tests/support/RunSummaryJson.h"

namespace vesmar::test {
namespace {

using Json = nlohmann::json;

// Runs the same pipeline against the destination given by the test parameter; the source is SQLite
// throughout. SetUp fills both databases, Run executes the pipeline dry or for real, and
// Destination and Summary fetch the results to compare.
class DryRunTest : public ::testing::TestWithParam<Dbms> {
protected:
    void SetUp() override {
        m_source = FreshDatabase(Dbms::Sqlite, m_dir);
        m_dest = FreshDatabase(GetParam(), m_dir);
        ASSERT_FALSE(m_dest.empty());
        // The source rows are chosen against the destination's so that the jobs meet new, changed,
        // equal and missing rows. r_src has no row 4 and f_src no row 3, which the destination
        // does have.
        ExecSql(m_source,
                {"create table r_src (id integer not null, name varchar(40), qty integer, "
                 "price numeric(10,2), note varchar(20))",
                 "create unique index r_src_id on r_src (id)",
                 "insert into r_src values (1, 'Альфа', 10, 1.50, 'есть')",
                 "insert into r_src values (2, 'Бета', 20, 2.50, NULL)",
                 "insert into r_src values (3, 'Гамма', 30, 3.00, 'есть')",
                 "insert into r_src values (5, 'Эпсилон', 50, 5.25, NULL)",
                 "create table f_src (id integer not null, name varchar(40), kind varchar(10), "
                 "grp integer)",
                 "create unique index f_src_id on f_src (id)",
                 "insert into f_src values (1, 'a', 'x', 1)",
                 "insert into f_src values (2, 'b', 'y', 1)",
                 "insert into f_src values (4, 'd2', 'z', 1)",
                 "insert into f_src values (5, 'e', 'x', 1)"});
        // In r_t row 1 equals the source and rows 2 and 3 differ. In f_t row 7 has grp 2 and so
        // lies outside the FULL job's condition. c_t is left out because the CREATE job has to
        // make it.
        ExecSql(m_dest,
                {"create table r_t (id integer not null, name varchar(40), qty integer, "
                 "price numeric(10,2), note varchar(20))",
                 "create unique index r_t_id on r_t (id)",
                 "insert into r_t values (1, 'Альфа', 10, 1.50, 'есть')",
                 "insert into r_t values (2, 'Бета', 21, 2.50, 'было')",
                 "insert into r_t values (3, 'Гамма старая', 30, 3.00, 'есть')",
                 "insert into r_t values (4, 'Дельта', 40, 4.00, NULL)",
                 "create table f_t (id integer not null, name varchar(40), kind varchar(10), "
                 "grp integer)",
                 "create unique index f_t_id on f_t (id)",
                 "insert into f_t values (1, 'a', 'x', 1)",
                 "insert into f_t values (2, 'b', 'old', 1)",
                 "insert into f_t values (3, 'c', 'x', 1)",
                 "insert into f_t values (4, 'd', 'z', 1)",
                 "insert into f_t values (7, 'out', 'x', 2)",
                 "create table evlog (ev varchar(2), id integer)"});
    }

    std::string Pipeline() const {
        JobText create;
        create.Name = "Создание";
        create.Process = "CREATE";
        create.Source = "select id, name from r_src";
        create.Table = "c_t";
        create.Columns = "K:ID(I)=$ID;NAME(VA,40)=$NAME";
        JobText replace;
        replace.Name = "Замена";
        replace.Process = "REPLACE";
        replace.Source = "select id, name, qty, price, note from r_src order by id";
        replace.Table = "r_t";
        replace.Columns = "K:ID=$ID;NAME=$NAME;QTY=$QTY;PRICE=$PRICE;NOTE=$NOTE";
        JobText full;
        full.Name = "Сверка";
        full.Process = "FULL";
        full.Source = "select id, name, kind, grp from f_src order by id";
        full.Table = "f_t";
        // Limits what the FULL job may delete: row 7 is missing from the source too, but with grp
        // 2 it must survive.
        full.Condition = "grp = 1";
        // The "T:" on KIND makes a change in that column a delete and an insert instead of an
        // update, which row 2 brings about.
        full.Columns = "K:ID=$ID;NAME=$NAME;T:KIND=$KIND;GRP=$GRP";
        // The event commands write to the destination themselves, so evlog shows whether a dry run
        // holds them back as well.
        full.Commands =
            "OnInsert(insert into evlog (ev, id) values ('I', #ID))\r\n"
            "OnDelete(insert into evlog (ev, id) values ('D', #ID))";
        return PipelineText("", m_source, m_dest, {create, replace, full});
    }

    // Every column of every row of the destination's tables.
    std::vector<Rows> Destination() const {
        return {QueryRows(m_dest, "select id, name, qty, price, note from r_t order by id"),
                QueryRows(m_dest, "select id, name, kind, grp from f_t order by id"),
                QueryRows(m_dest, "select ev, id from evlog order by ev, id")};
    }

    bool TableExists(const std::string& table) const {
        const std::string query =
            GetParam() == Dbms::Sqlite
                ? "select count(*) from sqlite_master where name = '" + table + "'"
                : "select count(*) from information_schema.tables where table_name = '" + table +
                      "'";
        // The count comes back as text, hence the comparison with "0".
        return QueryRows(m_dest, query) != Rows{{"0"}};
    }

    RunResult Run(bool dryRun, const std::string& summary) {
        RunOptions options;
        // Without the trace the protocol would not hold the statements that the test counts.
        options.TraceOpr = 1;
        options.Type = kTransfer;
        options.Run.DryRun = dryRun;
        // The caller names the file, so the summaries of a dry and a real run can stand side by
        // side in the same directory.
        options.Run.SummaryPath = m_dir.File(summary);
        return RunPipelineText(m_dir, Pipeline(), options);
    }

    Json Summary(const std::string& name) const {
        return Json::parse(ReadFileBytes(m_dir.File(name)));
    }

    TempDir m_dir;
    std::string m_source;
    std::string m_dest;
};


TEST_P(DryRunTest, WritesNothingAndCountsAsTheRealRun) {
    const std::vector<Rows> before = Destination();
    // For SQLite the whole database file is compared as well. That is stricter than comparing
    // rows, as it also catches a write that was undone later.
    const std::string fileBefore =
        GetParam() == Dbms::Sqlite ? ReadFileBytes(AttributeOf(m_dest, "Database")) : "";

    // The dry run has to come first: the real run changes the destination, and the counts can only
    // agree if both start from the same rows.
    const RunResult dry = Run(true, "dry.json");
    EXPECT_EQ(dry.Result, 1);
    EXPECT_EQ(dry.Outcome.Errors, 0) << dry.Protocol;
    EXPECT_EQ(dry.Outcome.Warnings, 0) << dry.Protocol;

    EXPECT_EQ(Destination(), before);
    EXPECT_FALSE(TableExists("c_t"));
    if (GetParam() == Dbms::Sqlite) {
        EXPECT_EQ(ReadFileBytes(AttributeOf(m_dest, "Database")), fileBefore);
    }

    // One line at the start and one at the end say that nothing was written.
    EXPECT_EQ(CountOf(dry.Protocol, "Пробный запуск: в приемник ничего не записывается\n"), 1);
    EXPECT_EQ(CountOf(dry.Protocol, "Пробный запуск окончен: в приемник ничего не записано\n"), 1);
    EXPECT_LT(dry.Protocol.find("Пробный запуск:"), dry.Protocol.find("Чтение профиля"));
    EXPECT_LT(dry.Protocol.find("Пробный запуск окончен"),
              dry.Protocol.find("Останов передачи данных"));
    // The trace shows what would have run, with its values.
    EXPECT_NE(dry.Protocol.find("create table c_t"), std::string::npos) << dry.Protocol;
    // CREATE inserts 4 rows, REPLACE 1 (row 5) and FULL 2 (rows 2 and 5). The inserts into evlog
    // do not come under this heading.
    EXPECT_EQ(TraceEntries(dry.Protocol, "SQL INSERT:\n").size(), 4u + 1u + 2u);
    // Both belong to FULL: row 3, gone from the source, and row 2, which is deleted to be inserted
    // again.
    EXPECT_EQ(TraceEntries(dry.Protocol, "SQL DELETE:\n").size(), 2u);
    const std::vector<std::string> updates = TraceEntries(dry.Protocol, "SQL UPDATE:\n");
    // REPLACE updates rows 2 and 3, FULL updates row 4. ASSERT guards the access to updates[0]
    // below.
    ASSERT_EQ(updates.size(), 3u);
    // The first update is row 2 of r_t, since REPLACE runs before FULL and reads by id. Its note
    // changes from a text to NULL, so the trace must show the new value.
    EXPECT_NE(updates[0].find("where id=2"), std::string::npos) << updates[0];
    EXPECT_NE(updates[0].find("note=NULL"), std::string::npos) << updates[0];

    const Json drySummary = Summary("dry.json");
    EXPECT_TRUE(drySummary.at("dry_run").get<bool>());
    const RunResult real = Run(false, "real.json");
    EXPECT_EQ(real.Outcome.Errors, 0) << real.Protocol;
    const Json realSummary = Summary("real.json");
    EXPECT_FALSE(realSummary.at("dry_run").get<bool>());

    // In REPLACE row 1 is unchanged, rows 2 and 3 are updated and row 5 is inserted; row 4 exists
    // only in the destination, and REPLACE neither deletes nor counts it. Row 2 of FULL counts as
    // both inserted and deleted, which is why those two numbers are 2 while only 4 rows are read.
    const std::vector<std::vector<long>> expected = {
        // read, inserted, updated, unchanged, deleted, failed
        {4, 4, 0, 0, 0, 0},  // CREATE
        {4, 1, 2, 1, 0, 0},  // REPLACE
        // FULL: row 3 left the source, row 2's T field changed (deleted and
        // inserted again), row 4 changed, row 5 is new.
        {4, 2, 1, 1, 2, 0},
    };
    ASSERT_EQ(drySummary.at("jobs").size(), 3u);
    ASSERT_EQ(realSummary.at("jobs").size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(realSummary["jobs"][i].at("name").get<std::string>());
        // Both summaries are held against the same fixed numbers, so two runs that agree on a
        // wrong count still fail.
        EXPECT_EQ(SummaryCounts(drySummary["jobs"][i]), expected[i]);
        EXPECT_EQ(SummaryCounts(realSummary["jobs"][i]), expected[i]);
    }

    // The real run did write.
    EXPECT_EQ(QueryRows(m_dest, "select id, name, kind from f_t order by id"),
              (Rows{{"1", "a", "x"}, {"2", "b", "y"}, {"4", "d2", "z"}, {"5", "e", "x"},
                    {"7", "out", "x"}}));
    EXPECT_EQ(QueryRows(m_dest, "select count(*) from c_t"), (Rows{{"4"}}));
    // Row 2 appears under both "D" and "I" because it was deleted and inserted again. Row 4 was
    // only updated and leaves no event.
    EXPECT_EQ(QueryRows(m_dest, "select ev, id from evlog order by ev, id"),
              (Rows{{"D", "2"}, {"D", "3"}, {"I", "2"}, {"I", "5"}}));
}

// Batch mode gives way to a dry run: the jobs run row by row, say so once
// each, and write nothing; the same run for real goes in batches.
TEST_P(DryRunTest, BatchModeWritesNothingInADryRun) {
    JobText add;
    add.Name = "Добавление";
    add.Process = "ADD";
    // Adding 100 gives the keys 101, 102, 103 and 105, which cannot collide with the rows already
    // in f_t under its unique index.
    add.Source = "select id + 100 as id, name, id as grp from r_src order by id";
    add.Table = "f_t";
    add.Columns = "ID=$ID;NAME=$NAME;KIND=$NAME;GRP=$GRP";
    JobText replace;
    replace.Name = "Замена";
    replace.Process = "REPLACE";
    replace.Source = "select id, name, qty, price, note from r_src order by id";
    replace.Table = "r_t";
    replace.Columns = "K:ID=$ID;NAME=$NAME;QTY=$QTY;PRICE=$PRICE;NOTE=$NOTE";
    const std::string pipeline = PipelineText("", m_source, m_dest, {add, replace});
    const std::string rowByRow = "Пакетный режим: задание выполняется построчно (пробный запуск)";

    const std::vector<Rows> before = Destination();
    RunOptions options;
    options.Type = kTransfer;
    options.Run.DryRun = true;
    // Larger than the four rows a job reads, so in the real run a job's rows fit into one batch.
    options.Run.BatchRows = 100;
    const RunResult dry = RunPipelineText(m_dir, pipeline, options);
    EXPECT_EQ(dry.Outcome.Errors, 0) << dry.Protocol;
    EXPECT_EQ(dry.Outcome.Warnings, 0) << dry.Protocol;
    EXPECT_EQ(Destination(), before);
    // Two jobs, so the line must appear twice, not once for each of the eight rows.
    EXPECT_EQ(CountOf(dry.Protocol, rowByRow), 2) << dry.Protocol;

    // Nothing but this flag changes between the two runs, so any difference in the results comes
    // from it.
    options.Run.DryRun = false;
    const RunResult real = RunPipelineText(m_dir, pipeline, options);
    EXPECT_EQ(real.Outcome.Errors, 0) << real.Protocol;
    // Searches only for the beginning of the message, so falling back to single rows for any other
    // reason would be noticed too.
    EXPECT_EQ(CountOf(real.Protocol, "Пакетный режим"), 0) << real.Protocol;
    EXPECT_EQ(QueryRows(m_dest, "select count(*) from f_t where id > 100"), (Rows{{"4"}}));
    // Row 4 is not in the source and stays as it was, while row 2 loses its old note. QueryRows
    // gives a database NULL as the text "NULL".
    EXPECT_EQ(QueryRows(m_dest, "select id, qty, note from r_t order by id"),
              (Rows{{"1", "10", "есть"}, {"2", "20", "NULL"}, {"3", "30", "есть"},
                    {"4", "40", "NULL"}, {"5", "50", "NULL"}}));
}

// Runs both tests once for each data source in AllDbms and names the instances after it, so a
// failure shows which destination it came from.
INSTANTIATE_TEST_SUITE_P(Destinations, DryRunTest, ::testing::ValuesIn(AllDbms()),
                         [](const ::testing::TestParamInfo<Dbms>& info) {
                             return std::string(DbmsName(info.param));
                         });

}  // namespace
}  // namespace vesmar::test
