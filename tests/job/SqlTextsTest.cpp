// What the job's SQL texts keep: literals and the case of names, names that
// need quotes, the owner of the table, the whole source query, NULL key
// parts and tables made of keys alone, on every data source.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/JobRun.h"

namespace vesmar::test {
namespace {

// The quote of names in the test's own SQL.
std::string Q(Dbms dbms, const std::string& name) {
    // MariaDB reads double quotes as string delimiters in its default SQL mode, so its names take
    // backticks. A quote inside the name is not doubled, so pass only names that hold none.
    const char* quote = dbms == Dbms::MariaDb ? "`" : "\"";
    return quote + name + quote;
}

// Texts compared byte by byte on MariaDB too.
std::string Text(Dbms dbms, int size) {
    // MariaDB's usual collations ignore case. Without the binary attribute a stored 'n' would
    // equal 'N', and a condition on 'N' would take in rows meant to lie outside it.
    return "varchar(" + std::to_string(size) + ")" + (dbms == Dbms::MariaDb ? " binary" : "");
}

// These are EXPECTs, not ASSERTs: after a failed run the caller still goes on to compare the
// tables, so the output shows the damage beside the protocol.
void ExpectClean(const RunResult& run) {
    EXPECT_EQ(run.Outcome.FailedPreparations, 0) << run.Protocol;
    EXPECT_EQ(run.Outcome.Errors, 0) << run.Protocol;
    EXPECT_EQ(run.Outcome.Warnings, 0) << run.Protocol;
}

// The parameter is the data source under test. It is the destination except in the test of query
// forms, where it is the source; the other side is SQLite.
class SqlTextsTest : public ::testing::TestWithParam<Dbms> {};

// The condition's literal keeps its case, and a mixed-case table with a
// reserved column name is reconciled beside its lower-case namesake.
TEST_P(SqlTextsTest, FullKeepsLiteralsAndTheCaseOfNames) {
    const Dbms dbms = GetParam();
    TempDir dir;
    const std::string source = FreshDatabase(Dbms::Sqlite, dir);
    const std::string dest = FreshDatabase(dbms, dir);
    ASSERT_FALSE(dest.empty());
    ExecSql(source,
            {"create table src (id integer not null, \"by\" varchar(10), region "
             "varchar(5))",
             "create unique index src_id on src (id)", "insert into src values (1, 'new', 'N')",
             "insert into src values (4, 'add', 'N')"});
    // PostgreSQL folds unquoted names to lower case, so the table keeps its capital letter only
    // because it is created quoted.
    const std::string invoice = Q(dbms, "Invoice");
    // Each row has its own fate under the condition region = 'N'. Row 1 is in the source with
    // another text and is updated, row 2 has 'n' and lies outside, row 3 is inside but not in the
    // source and is deleted. Row 4 exists only in the source and is inserted.
    ExecSql(dest, {"create table " + invoice + " (id integer not null, " + Q(dbms, "by") + " " +
                       Text(dbms, 10) + ", region " + Text(dbms, 5) + ")",
                   "create unique index inv_id on " + invoice + " (id)",
                   "insert into " + invoice + " values (1, 'old', 'N')",
                   "insert into " + invoice + " values (2, 'keep', 'n')",
                   "insert into " + invoice + " values (3, 'gone', 'N')"});
    const bool twoTables = dbms != Dbms::Sqlite;  // SQLite names ignore case
    if (twoTables) {
        // The namesake holds id 3, the id the job deletes from Invoice, so a delete that went to
        // the wrong table would show here. MariaDB can hold both tables only where the server
        // treats table names as case-sensitive.
        ExecSql(dest, {"create table invoice (id integer not null, x varchar(5))",
                       "insert into invoice values (3, 'other')"});
    }

    JobText job;
    job.Name = "Счета";
    job.Process = "FULL";
    job.Source = "select id, \"by\", region from src order by id";
    job.Table = "Invoice";
    // Were the literal folded to 'n', the condition would pick row 2 instead of row 3: 'keep'
    // would be deleted as absent from the source and 'gone' would stay.
    job.Condition = "region = 'N'";
    // ID and REGION are written in capitals though the columns were created as id and region, so
    // the fields have to be matched to columns without regard to case.
    job.Columns = "K:ID=$ID; by=$by; REGION=$REGION";
    const RunResult run = RunPipelineText(dir, PipelineText("", source, dest, {job}));
    ExpectClean(run);
    EXPECT_EQ(QueryRows(dest, "select id, " + Q(dbms, "by") + ", region from " + invoice +
                                  " order by id"),
              (Rows{{"1", "new", "N"}, {"2", "keep", "n"}, {"4", "add", "N"}}));
    if (twoTables) {
        EXPECT_EQ(QueryRows(dest, "select id, x from invoice"), (Rows{{"3", "other"}}));
    }
}

// Source columns named with a blank, a reserved word and SQL of their own
// become columns of a created table, quoted in every statement; a second job
// replaces rows by them.
TEST_P(SqlTextsTest, OddColumnNamesAreQuotedNeverRun) {
    const Dbms dbms = GetParam();
    TempDir dir;
    const std::string source = FreshDatabase(Dbms::Sqlite, dir);
    const std::string dest = FreshDatabase(dbms, dir);
    ASSERT_FALSE(dest.empty());
    // Pasted unquoted into a column list, the parenthesis would close the list, the drop would run
    // as a statement of its own and the dashes would comment out the rest. Quoted, it is just a
    // long name.
    const std::string crafted = "x) ; drop table t; --";
    // The view returns row 2 alone, with 'us' in place of 'you'. The second job therefore has one
    // value to change, and row 1 must come through it untouched.
    ExecSql(source, {"create table src (id integer not null, \"Order Date\" varchar(10), "
                     "\"by\" varchar(10), \"" +
                         crafted + "\" varchar(10))",
                     "create unique index src_id on src (id)",
                     "insert into src values (1, '2024-01-01', 'me', 'a')",
                     "insert into src values (2, '2024-02-02', 'you', 'b')",
                     "create view src2 as select id, \"Order Date\", 'us' as \"by\", \"" + crafted +
                         "\" from src where id = 2"});
    // This table is the bait for the drop in the crafted name: its single row is read back after
    // the run.
    ExecSql(dest, {"create table t (a integer)", "insert into t values (1)"});
    JobText create;
    create.Name = "Копия";
    create.Schema = "COPY";
    create.Process = "CREATE";
    // The names come from the tables: a pipeline's query cannot hold an
    // unbalanced parenthesis.
    create.Source = "select * from src";
    create.Table = "odd";
    // The copy takes over the schema mode and the table name, so it must come after both are set.
    // In the pipeline the CREATE job has to stand first, as it makes the table this one works on.
    JobText replace = create;
    replace.Name = "Замена";
    replace.Process = "REPLACE";
    replace.Source = "select * from src2";
    const RunResult run = RunPipelineText(dir, PipelineText("", source, dest, {create, replace}));
    ExpectClean(run);
    EXPECT_EQ(QueryRows(dest, "select a from t"), (Rows{{"1"}})) << "no statement ran as SQL";
    EXPECT_EQ(QueryRows(dest, "select id, " + Q(dbms, "Order Date") + ", " + Q(dbms, "by") + ", " +
                                  Q(dbms, crafted) + " from odd order by id"),
              (Rows{{"1", "2024-01-01", "me", "a"}, {"2", "2024-02-02", "us", "b"}}));
}

// Every form of source query copies exactly its rows.
TEST_P(SqlTextsTest, EveryFormOfSourceQueryCopiesItsRows) {
    const Dbms dbms = GetParam();
    TempDir dir;
    // The roles are swapped here: the query text is run by the source, so that is the side that
    // varies.
    const std::string source = FreshDatabase(dbms, dir);
    const std::string dest = FreshDatabase(Dbms::Sqlite, dir);
    ASSERT_FALSE(source.empty());
    ExecSql(source, {"create table qsrc (a integer not null, b varchar(12))",
                     "insert into qsrc values (1, 'one')", "insert into qsrc values (2, 'two')",
                     "insert into qsrc values (3, 'three')", "insert into qsrc values (4, 'four')",
                     "insert into qsrc values (5, 'five')"});
    struct Form {
        std::string query;
        Rows rows;
    };
    // The expected rows are chosen so that a query cut short gives a different result. The first
    // half of the union matches nothing, and limit 3 offset 1 skips a = 1 and stops before a = 5.
    // In the subquery form max(b) is 'two', the last of the five words in alphabetical order. The
    // colon in 'ratio a:b' is plain text and must not be taken for a parameter.
    std::vector<Form> forms = {
        {"select a, b from qsrc where a > 100 union all select a, b from qsrc where a <= 2",
         {{"1", "one"}, {"2", "two"}}},
        {"select a, b from qsrc order by a limit 3 offset 1",
         {{"2", "two"}, {"3", "three"}, {"4", "four"}}},
        {"with w as (select a, b from qsrc where a > 3) select a, b from w",
         {{"4", "four"}, {"5", "five"}}},
        {"select a, (select max(b) from qsrc) as b from qsrc where a = 1", {{"1", "two"}}},
        {"select a, 'ratio a:b' as b from qsrc where a != 3 and a < 5",
         {{"1", "ratio a:b"}, {"2", "ratio a:b"}, {"4", "ratio a:b"}}},
        {"select a, b from qsrc where b = 'Five' or b = 'five'", {{"5", "five"}}},
    };
    // SQLite does not parse these two functions. Both have a "from" inside their parentheses that
    // does not start the FROM clause. The date test is always true, so a = 5 alone picks the row,
    // and the first two letters of 'five' are 'fi'.
    if (dbms != Dbms::Sqlite) {
        forms.push_back(
            {"select a, substring(b from 1 for 2) as b from qsrc where "
             "extract(year from current_date) > 2000 and a = 5",
             {{"5", "fi"}}});
    }
    // The double colon is PostgreSQL's own cast and must reach the server as it stands, both in
    // the column list and in the condition.
    if (dbms == Dbms::Postgres)
        forms.push_back({"select a, b::text as b from qsrc where a::text = '3'", {{"3", "three"}}});

    std::vector<JobText> jobs;
    for (std::size_t i = 0; i < forms.size(); ++i) {
        // Each form gets its own table, numbered by its place in the list, so all the jobs can go
        // in one pipeline and the check below can pair table and form by index.
        const std::string table = "q" + std::to_string(i);
        ExecSql(dest, {"create table " + table + " (a integer, b varchar(12))"});
        JobText job;
        job.Name = "Запрос " + std::to_string(i);
        job.Source = forms[i].query;
        job.Table = table;
        // The fields refer to the query's columns by name, which is why computed columns in the
        // forms carry the alias b.
        job.Columns = "A=$A; B=$B";
        jobs.push_back(job);
    }
    const RunResult run = RunPipelineText(dir, PipelineText("", source, dest, jobs));
    ExpectClean(run);
    EXPECT_EQ(run.Result, 1);
    for (std::size_t i = 0; i < forms.size(); ++i) {
        // The copied table has no order of its own, so it is read by a; the expected rows are
        // listed in that order, not in the order of the query.
        EXPECT_EQ(QueryRows(dest, "select a, b from q" + std::to_string(i) + " order by a"),
                  forms[i].rows)
            << forms[i].query;
    }
}

// A key part that is NULL finds its row: runs again change nothing.
TEST_P(SqlTextsTest, NullKeyPartsMatchUnderReplaceAndFull) {
    const Dbms dbms = GetParam();
    TempDir dir;
    const std::string source = FreshDatabase(Dbms::Sqlite, dir);
    const std::string dest = FreshDatabase(dbms, dir);
    ASSERT_FALSE(dest.empty());
    ExecSql(
        source,
        {"create table nsrc (id integer not null, dept varchar(5), name varchar(10))",
         "create unique index nsrc_k on nsrc (id, dept)", "insert into nsrc values (1, NULL, 'a')",
         "insert into nsrc values (1, 'x', 'b')", "insert into nsrc values (2, NULL, 'c')"});
    std::vector<JobText> jobs;
    for (const char* process : {"REPLACE", "FULL"}) {
        // The table is created unquoted, so PostgreSQL stores its name in lower case, while the
        // job names it with capitals. The job still has to find it.
        const std::string table = std::string("nk_") + process;
        // The unique index gives no protection here, since it treats two NULLs as different. A
        // plain "dept = NULL" is never true, so a lookup built that way would miss (1, NULL) and
        // insert it again beside 'old', without any error. Only the comparison of rows would show
        // it.
        ExecSql(dest, {"create table " + table +
                           " (id integer not null, dept varchar(5), name "
                           "varchar(10))",
                       "create unique index " + table + "_k on " + table + " (id, dept)",
                       "insert into " + table + " values (1, NULL, 'old')",
                       "insert into " + table + " values (3, NULL, 'gone')"});
        JobText job;
        job.Name = process;
        job.Process = process;
        job.Source = "select id, dept, name from nsrc order by id, name";
        job.Table = table;
        job.Columns = "K:ID=$ID; K:DEPT=$DEPT; NAME=$NAME";
        jobs.push_back(job);
    }
    // The two results differ by the row with id 3, which the source lacks: REPLACE leaves it and
    // FULL deletes it.
    const Rows replaced = {
        {"1", "NULL", "a"}, {"1", "x", "b"}, {"2", "NULL", "c"}, {"3", "NULL", "gone"}};
    const Rows full = {{"1", "NULL", "a"}, {"1", "x", "b"}, {"2", "NULL", "c"}};
    // The second round starts from the tables the first one left. A NULL key that is not found
    // would add a further row in each round.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("run " + std::to_string(round));
        const RunResult run = RunPipelineText(dir, PipelineText("", source, dest, jobs));
        ExpectClean(run);
        // Sorting by name rather than dept keeps the order the same everywhere, because PostgreSQL
        // puts NULLs last while SQLite and MariaDB put them first.
        const std::string order = " order by id, name";
        EXPECT_EQ(QueryRows(dest, "select id, dept, name from nk_REPLACE" + order), replaced);
        EXPECT_EQ(QueryRows(dest, "select id, dept, name from nk_FULL" + order), full);
    }
}

// A table of keys alone (a link table) is reconciled with inserts and
// deletes; ADD needs no key at all.
TEST_P(SqlTextsTest, LinkTablesReconcileAndAddNeedsNoKey) {
    const Dbms dbms = GetParam();
    TempDir dir;
    const std::string source = FreshDatabase(Dbms::Sqlite, dir);
    const std::string dest = FreshDatabase(dbms, dir);
    ASSERT_FALSE(dest.empty());
    ExecSql(source, {"create table lsrc (a integer not null, b integer not null)",
                     "create unique index lsrc_k on lsrc (a, b)", "insert into lsrc values (1, 1)",
                     "insert into lsrc values (1, 3)", "insert into lsrc values (2, 9)"});
    // In link_full, (1, 1) and (2, 9) match, (1, 2) is to be deleted and (1, 3) inserted. The lone
    // (1, 2) in link_replace is unknown to the source and must survive.
    ExecSql(dest, {"create table link_full (a integer not null, b integer not null)",
                   "create unique index link_full_k on link_full (a, b)",
                   "insert into link_full values (1, 1)", "insert into link_full values (1, 2)",
                   "insert into link_full values (2, 9)",
                   "create table link_replace (a integer not null, b integer not null)",
                   "create unique index link_replace_k on link_replace (a, b)",
                   "insert into link_replace values (1, 2)",
                   "create table loose (a integer, b integer)"});
    // With the key columns as the whole row, a match leaves nothing to compare or to set, so an
    // UPDATE would have no column to name.
    JobText full;
    full.Name = "Связи";
    full.Schema = "COPY";
    full.Process = "FULL";
    full.Source = "select a, b from lsrc order by a, b";
    full.Table = "link_full";
    JobText replace = full;
    replace.Process = "REPLACE";
    replace.Table = "link_replace";
    // No field is marked K and the table has no unique index, so nothing can recognise a row that
    // was added before.
    JobText add;
    add.Name = "Без ключа";
    add.Source = "select a, b from lsrc where a = 2";
    add.Table = "loose";
    add.Columns = "A=$A; B=$B";
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("run " + std::to_string(round));
        const RunResult run =
            RunPipelineText(dir, PipelineText("", source, dest, {full, replace, add}));
        ExpectClean(run);
        EXPECT_EQ(QueryRows(dest, "select a, b from link_full order by a, b"),
                  (Rows{{"1", "1"}, {"1", "3"}, {"2", "9"}}));
        EXPECT_EQ(QueryRows(dest, "select a, b from link_replace order by a, b"),
                  (Rows{{"1", "1"}, {"1", "2"}, {"1", "3"}, {"2", "9"}}));
    }
    // The row (2, 9) is added once in each of the two rounds, so it stands twice. The check is
    // after the loop because the content depends on the number of rounds.
    EXPECT_EQ(QueryRows(dest, "select a, b from loose"), (Rows{{"2", "9"}, {"2", "9"}}));
}

// The returned name becomes part of the test's name, so it has to be unique for each data source
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(AllDbms, SqlTextsTest, ::testing::ValuesIn(AllDbms()),
                         [](const auto& info) { return DbmsName(info.param); });

// With an owner the statements go to the owner's table, not to the table of
// that name in the default schema; a source query over a qualified table
// finds its keys there.
TEST(SqlTextsOwnerTest, TheOwnersTableIsChangedAndTheOtherStays) {
    // This test is not parameterized because it relies on PostgreSQL's schemas, with public as the
    // default one.
    TempDir dir;
    const std::string db = FreshDatabase(Dbms::Postgres, dir);
    ASSERT_FALSE(db.empty());
    // Both goods tables hold ids 1 and 9, so a statement without the owner would succeed on the
    // wrong table and change its rows. The two src tables have different key columns: taking the
    // key from public.src would give code, which the query does not return.
    ExecSql(
        db,
        {"create schema sales", "create table sales.src (id integer primary key, name varchar(20))",
         "create table public.src (code integer primary key, name varchar(20))",
         "insert into sales.src values (1, 'Гайка')", "insert into sales.src values (2, 'Болт')",
         "create table sales.goods (id integer primary key, name varchar(20))",
         "insert into sales.goods values (1, 'старое')",
         "insert into sales.goods values (9, 'лишнее')",
         "create table public.goods (id integer primary key, name varchar(20))",
         "insert into public.goods values (1, 'чужое')",
         "insert into public.goods values (9, 'чужое')",
         "create table sales.\"Mixed Goods\" (id integer primary key, name varchar(20))"});
    JobText full;
    full.Name = "Склад";
    full.Schema = "COPY";
    full.Process = "FULL";
    full.Source = "select id, name from sales.src order by id";
    full.Owner = "sales";
    full.Table = "goods";
    JobText replace = full;
    replace.Process = "REPLACE";
    replace.Table = "Mixed Goods";
    // One database serves as source and destination, so the schema alone tells the tables apart.
    const RunResult run = RunPipelineText(dir, PipelineText("", db, db, {full}));
    ExpectClean(run);
    // Row 1 is updated from the old text, row 2 is inserted and row 9 is deleted, so an update, an
    // insert and a delete each had to reach the owner's table.
    EXPECT_EQ(QueryRows(db, "select id, name from sales.goods order by id"),
              (Rows{{"1", "Гайка"}, {"2", "Болт"}}));
    EXPECT_EQ(QueryRows(db, "select id, name from public.goods order by id"),
              (Rows{{"1", "чужое"}, {"9", "чужое"}}));
}

}  // namespace
}  // namespace vesmar::test
