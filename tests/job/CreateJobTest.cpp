// CREATE jobs of scheme COPY: the destination table is made from the source
// query's columns (types the destination supports, the unique index
// "<table>_pk" over the source keys) and filled with every source row,
// Cyrillic texts included; each row gets its "Добавлен" line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/JobRun.h"

namespace vesmar::test {
namespace {

// Each case pairs a source DBMS with a destination and states how the destination should describe
// and return the copied data. The test fills the source, runs one job, and then compares the
// destination's own catalogue, its indexes and its rows with the case. The catalogue queries
// differ by DBMS, while the job stays the same for every pair.
struct CreateCase {
    Dbms Source;
    Dbms Dest;
    // The destination's description of the created columns: name, type,
    // character length, numeric precision, numeric scale.
    Rows Columns;
    // The prices as the destination gives them back.
    std::vector<std::string> Prices;
};

void PrintTo(const CreateCase& c, std::ostream* out) {
    *out << DbmsName(c.Source) << " to " << DbmsName(c.Dest);
}

// The rows come in column order, so they can be compared directly with the Columns of a case.
std::string ColumnsQuery(Dbms dbms) {
    std::string query =
        "select column_name, data_type, character_maximum_length, numeric_precision, "
        "numeric_scale from information_schema.columns where table_name = 'goods'";
    // In MariaDB this view covers all databases of the server, so a table of the same name
    // elsewhere would add rows. In Postgres it covers the current database only.
    if (dbms == Dbms::MariaDb)
        query += " and table_schema = database()";
    return query + " order by ordinal_position";
}

// Unique indexes of the destination table, by name.
std::string IndexQuery(Dbms dbms) {
    // Postgres has no index view in information_schema, so its system catalogue is read. Both
    // queries return the index name and "t" or "f" for uniqueness.
    if (dbms == Dbms::Postgres) {
        return "select i.relname, case when ix.indisunique then 't' else 'f' end from pg_index "
               "ix join pg_class i on "
               "i.oid = ix.indexrelid join pg_class t on t.oid = ix.indrelid where "
               "t.relname = 'goods'";
    }
    // This view has one row per indexed column; the single-column key here therefore gives one
    // row.
    return "select index_name, case when non_unique = 0 then 't' else 'f' end from "
           "information_schema.statistics where table_schema = database() and "
           "table_name = 'goods'";
}

// In SQLite an "integer primary key" column is the rowid itself and gets no separate index, so
// there the unique index is created explicitly.
std::vector<std::string> SourceTable(Dbms dbms) {
    std::vector<std::string> sql;
    if (dbms == Dbms::Sqlite) {
        sql = {
            "create table goods (id integer not null, name varchar(40), price numeric(10,2), "
            "made date)",
            "create unique index goods_id on goods (id)"};
    } else {
        sql = {
            "create table goods (id integer not null primary key, name varchar(40), "
            "price numeric(10,2), made date)"};
    }
    // The rows cover Cyrillic text, quotation marks outside ASCII, a year's last day, a leap day,
    // and prices with trailing zeros.
    sql.push_back("insert into goods values (1, 'Гайка', 12.50, '2024-01-15')");
    sql.push_back("insert into goods values (2, 'Болт «М8»', 3.25, '2023-12-31')");
    sql.push_back("insert into goods values (3, 'Nut', 0.10, '2024-02-29')");
    return sql;
}

class CreateJobTest : public ::testing::TestWithParam<CreateCase> {};

TEST_P(CreateJobTest, CopiesTableTypesIndexAndRows) {
    const CreateCase& c = GetParam();
    TempDir dir;
    const std::string source = FreshDatabase(c.Source, dir);
    const std::string dest = FreshDatabase(c.Dest, dir);
    ASSERT_FALSE(source.empty());
    ASSERT_FALSE(dest.empty());
    ExecSql(source, SourceTable(c.Source));
    // The job replaces a table of that name.
    ExecSql(dest, {"create table goods (old integer)", "insert into goods values (7)"});

    JobText job;
    job.Name = "Копия товаров";
    job.Schema = "COPY";
    job.Process = "CREATE";
    job.Source = "select id, name, price, made from goods order by id";
    // The checks look for "goods", and Postgres compares catalogue names by case, so the table
    // must be created there under the lower-case name.
    job.Table = "Goods";
    job.Message = "$NAME";
    const RunResult run = RunPipelineText(dir, PipelineText("", source, dest, {job}));

    EXPECT_EQ(run.Result, 1) << run.Protocol;
    EXPECT_EQ(run.Outcome.FailedPreparations, 0) << run.Protocol;
    EXPECT_EQ(run.Outcome.Errors, 0) << run.Protocol;
    EXPECT_EQ(run.Outcome.Warnings, 0) << run.Protocol;

    // This also shows that the earlier table was replaced: otherwise its column "old" would be
    // listed.
    EXPECT_EQ(QueryRows(dest, ColumnsQuery(c.Dest)), c.Columns);
    const Rows indexes = QueryRows(dest, IndexQuery(c.Dest));
    // Exactly one index is expected, and it must be unique.
    EXPECT_EQ(indexes, (Rows{{"goods_pk", "t"}}));

    // Only the prices vary by case: 12.50 comes back as "12.5" from a double column and as "12.50"
    // from a decimal one.
    const Rows rows = QueryRows(dest, "select id, name, price, made from goods order by id");
    const Rows expected = {{"1", "Гайка", c.Prices[0], "2024-01-15"},
                           {"2", "Болт «М8»", c.Prices[1], "2023-12-31"},
                           {"3", "Nut", c.Prices[2], "2024-02-29"}};
    EXPECT_EQ(rows, expected);

    EXPECT_EQ(run.Messages, (std::vector<std::string>{"Добавлен: Гайка", "Добавлен: Болт «М8»",
                                                      "Добавлен: Nut"}));
    EXPECT_NE(run.Protocol.find("Запуск весмара: Копия товаров"), std::string::npos)
        << run.Protocol;
}

const CreateCase kCreateCases[] = {
    // The SQLite driver describes a numeric column as DOUBLE; an SQLite
    // integer holds 64 bits, and so does the new column.
    {Dbms::Sqlite,
     Dbms::Postgres,
     {{"id", "bigint", "NULL", "64", "0"},
      {"name", "character varying", "40", "NULL", "NULL"},
      {"price", "double precision", "NULL", "53", "NULL"},
      {"made", "date", "NULL", "NULL", "NULL"}},
     {"12.5", "3.25", "0.1"}},
    {Dbms::Postgres,
     Dbms::MariaDb,
     {{"id", "int", "NULL", "10", "0"},
      {"name", "varchar", "40", "NULL", "NULL"},
      {"price", "decimal", "NULL", "10", "2"},
      {"made", "date", "NULL", "NULL", "NULL"}},
     {"12.50", "3.25", "0.10"}},
};

INSTANTIATE_TEST_SUITE_P(Sources, CreateJobTest, ::testing::ValuesIn(kCreateCases),
                         [](const ::testing::TestParamInfo<CreateCase>& info) {
                             // The name is made from the pair alone, so a second case with the
                             // same source and destination would clash with the first.
                             return std::string(DbmsName(info.param.Source)) + "To" +
                                    DbmsName(info.param.Dest);
                         });

}  // namespace
}  // namespace vesmar::test
