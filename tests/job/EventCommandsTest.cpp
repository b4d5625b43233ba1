// The event commands of a table: each writes into an audit table, so the
// audit and the traced commands show which ran and in what order. OnStart
// comes first, OnDelete of the reconciliation before the copy, OnInsert,
// OnUpdate and OnChange with their rows, OnEnd last (not after an empty
// source); CallExec never runs. When a later step of a row fails, the
// reverse commands take the earlier ones back without transactions; with
// transactions (MariaDB) the rollback does it and no reverse command runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/JobRun.h"

namespace vesmar::test {
namespace {

constexpr char kCommandHeader[] = "SQL COMMAND:\n";

// A FULL job over the items table; every command writes into the audit.
JobText ItemsJob() {
    JobText job;
    job.Name = "События";
    job.Process = "FULL";
    job.Source = "select id, name, qty from src order by id";
    job.Table = "items";
    job.Message = "Строка $ID";
    job.Columns = "K:ID=$ID; NAME=$NAME; QTY=$QTY";
    job.Commands =
        "OnStart(insert into audit (ev, id) values ('S', 0))\r\n"
        "OnEnd(insert into audit (ev, id) values ('E', 0))\r\n"
        "CallExec(insert into audit (ev, id) values ('X', 0))\r\n"
        "OnInsert(insert into audit (ev, id) values ('I', #ID))\r\n"
        "OnUpdate(insert into audit (ev, id) values ('U', #ID))\r\n"
        "OnDelete(insert into audit (ev, id) values ('D', #ID))\r\n"
        "ReInsert(delete from audit where ev = 'I' and id = #ID)\r\n"
        "ReUpdate(delete from audit where ev = 'U' and id = #ID)\r\n"
        "ReDelete(delete from audit where ev = 'D' and id = #ID)\r\n"
        "OnChange.name(insert into audit (ev, id) values ('CN', #ID))\r\n"
        "OnChange.QTY(insert into qty_lock (id) values (#ID))\r\n"
        "ReChange.NAME(delete from audit where ev = 'CN' and id = #ID)";
    return job;
}

// Source and destination of the items job: `source` and `dest` are the rows
// (id, name, qty) of each side.
struct ItemsDatabases {
    ItemsDatabases(Dbms destDbms, const Rows& sourceRows, const Rows& destRows) {
        Source = FreshDatabase(Dbms::Sqlite, Dir);
        Dest = FreshDatabase(destDbms, Dir);
        if (Dest.empty())
            return;
        std::vector<std::string> source = {
            "create table src (id integer not null, name varchar(40), qty integer)",
            "create unique index src_id on src (id)"};
        for (const auto& row : sourceRows)
            source.push_back("insert into src values (" + row[0] + ", '" + row[1] + "', " + row[2] +
                             ")");
        ExecSql(Source, source);
        std::vector<std::string> dest = {
            "create table items (id integer not null, name varchar(40), qty integer)",
            "create unique index items_id on items (id)",
            "create table audit (ev varchar(4), id integer)",
            "create table qty_lock (id integer not null)",
            "create unique index qty_lock_id on qty_lock (id)"};
        for (const auto& row : destRows)
            dest.push_back("insert into items values (" + row[0] + ", '" + row[1] + "', " + row[2] +
                           ")");
        ExecSql(Dest, dest);
    }

    RunResult Run() const {
        RunOptions options;
        options.TraceOpr = 1;
        options.TraceCmd = 1;
        return RunPipelineText(Dir, PipelineText("", Source, Dest, {ItemsJob()}), options);
    }

    TempDir Dir;
    std::string Source;
    std::string Dest;
};

struct MomentsCase {
    const char* Label;
    Rows SourceRows;
    Rows DestRows;
    // The commands in the order they ran.
    std::vector<std::string> Commands;
    Rows Audit;
};

class EventCommandsTest : public ::testing::TestWithParam<Dbms> {};

TEST_P(EventCommandsTest, EachEventRunsAtItsMoment) {
    const MomentsCase cases[] = {
        {"rows of every kind",
         {{"1", "Гайка", "5"}, {"2", "Болт2", "5"}, {"3", "Винт", "9"}, {"5", "Шуруп", "1"}},
         {{"1", "Гайка", "5"}, {"2", "Болт", "5"}, {"3", "Винт", "5"}, {"4", "Скоба", "5"}},
         {"insert into audit (ev, id) values ('S', 0)",
          "insert into audit (ev, id) values ('D', 4)",
          "insert into audit (ev, id) values ('U', 2)",
          "insert into audit (ev, id) values ('CN', 2)",
          "insert into audit (ev, id) values ('U', 3)", "insert into qty_lock (id) values (3)",
          "insert into audit (ev, id) values ('I', 5)",
          "insert into audit (ev, id) values ('E', 0)"},
         {{"CN", "2"}, {"D", "4"}, {"E", "0"}, {"I", "5"}, {"S", "0"}, {"U", "2"}, {"U", "3"}}},
        // Without source rows the destination is emptied; OnEnd does not run.
        {"empty source",
         {},
         {{"1", "Гайка", "5"}},
         {"insert into audit (ev, id) values ('S', 0)",
          "insert into audit (ev, id) values ('D', 1)"},
         {{"D", "1"}, {"S", "0"}}},
    };
    for (const MomentsCase& c : cases) {
        SCOPED_TRACE(c.Label);
        ItemsDatabases db(GetParam(), c.SourceRows, c.DestRows);
        ASSERT_FALSE(db.Dest.empty());
        const RunResult run = db.Run();

        EXPECT_EQ(run.Result, 1);
        EXPECT_EQ(run.Outcome.FailedPreparations, 0) << run.Protocol;
        EXPECT_EQ(run.Outcome.Errors, 0) << run.Protocol;
        EXPECT_EQ(run.Outcome.Warnings, 0) << run.Protocol;
        EXPECT_EQ(TraceEntries(run.Protocol, kCommandHeader), c.Commands) << run.Protocol;
        EXPECT_EQ(QueryRows(db.Dest, "select ev, id from audit order by ev, id"), c.Audit);
        EXPECT_EQ(QueryRows(db.Dest, "select id, name, qty from items order by id"), c.SourceRows);
    }
}

// Row 2 changes its name and quantity: OnUpdate and OnChange.name run, then
// OnChange.QTY fails. Row 4 left the source: OnDelete runs, then its DELETE
// fails. Row 6 changes its name and goes through.
TEST_P(EventCommandsTest, FailingStepTakesTheRowsCommandsBack) {
    const Dbms dbms = GetParam();
    const bool transactions = dbms == Dbms::MariaDb;
    ItemsDatabases db(dbms, {{"2", "Болт2", "7"}, {"6", "Шайба2", "1"}},
                      {{"2", "Болт", "5"}, {"4", "Скоба", "5"}, {"6", "Шайба", "1"}});
    ASSERT_FALSE(db.Dest.empty());
    ExecSql(db.Dest, {"insert into qty_lock values (2)"});
    // Row 4 cannot be deleted.
    switch (dbms) {
        case Dbms::Sqlite:
            ExecSql(db.Dest, {"create trigger items_keep before delete on items when old.id = 4 "
                              "begin select raise(abort, 'row 4 is kept'); end"});
            break;
        case Dbms::Postgres:
            ExecSql(db.Dest,
                    {"create function items_keep() returns trigger language plpgsql as "
                     "$$ begin if old.id = 4 then raise exception 'row 4 is kept'; end if; "
                     "return old; end $$",
                     "create trigger items_keep before delete on items for each row "
                     "execute function items_keep()"});
            break;
        case Dbms::MariaDb:
            ExecSql(db.Dest, {"create trigger items_keep before delete on items for each row "
                              "begin if old.id = 4 then signal sqlstate '45000' set "
                              "message_text = 'row 4 is kept'; end if; end"});
            break;
    }
    const RunResult run = db.Run();

    EXPECT_EQ(run.Result, 1);
    EXPECT_EQ(run.Outcome.FailedPreparations, 0) << run.Protocol;
    EXPECT_EQ(run.Outcome.Errors, 2) << run.Protocol;
    EXPECT_EQ(run.Outcome.Warnings, 0) << run.Protocol;
    EXPECT_EQ(QueryRows(db.Dest, "select id, name, qty from items order by id"),
              (Rows{{"2", "Болт", "5"}, {"4", "Скоба", "5"}, {"6", "Шайба2", "1"}}));
    EXPECT_EQ(QueryRows(db.Dest, "select ev, id from audit order by ev, id"),
              (Rows{{"CN", "6"}, {"E", "0"}, {"S", "0"}, {"U", "6"}}));
    EXPECT_NE(run.Protocol.find("Строка 2:\nOnChange.QTY:\ninsert into qty_lock (id) values (2)"),
              std::string::npos)
        << run.Protocol;
    EXPECT_NE(run.Protocol.find("Строка 4:\nУдаление строки таблицы:\n"), std::string::npos)
        << run.Protocol;

    const std::vector<std::string> forward = {"insert into audit (ev, id) values ('S', 0)",
                                              "insert into audit (ev, id) values ('D', 4)"};
    std::vector<std::string> expected = forward;
    if (!transactions)
        expected.push_back("delete from audit where ev = 'D' and id = 4");
    for (const char* command :
         {"insert into audit (ev, id) values ('U', 2)",
          "insert into audit (ev, id) values ('CN', 2)", "insert into qty_lock (id) values (2)"}) {
        expected.push_back(command);
    }
    if (!transactions) {
        // The change command that ran is taken back first, then the update's.
        expected.push_back("delete from audit where ev = 'CN' and id = 2");
        expected.push_back("delete from audit where ev = 'U' and id = 2");
    }
    for (const char* command : {"insert into audit (ev, id) values ('U', 6)",
                                "insert into audit (ev, id) values ('CN', 6)",
                                "insert into audit (ev, id) values ('E', 0)"}) {
        expected.push_back(command);
    }
    EXPECT_EQ(TraceEntries(run.Protocol, kCommandHeader), expected) << run.Protocol;

    // Without transactions row 2 is updated back by a statement.
    std::vector<std::string> updates = {"update items set name='Болт2',qty=7 where id=2"};
    if (!transactions)
        updates.push_back("update items set name='Болт',qty=5 where id=2");
    updates.push_back("update items set name='Шайба2',qty=1 where id=6");
    EXPECT_EQ(TraceEntries(run.Protocol, "SQL UPDATE:\n"), updates) << run.Protocol;
}

INSTANTIATE_TEST_SUITE_P(Destinations, EventCommandsTest, ::testing::ValuesIn(AllDbms()),
                         [](const ::testing::TestParamInfo<Dbms>& info) {
                             return std::string(DbmsName(info.param));
                         });

}  // namespace
}  // namespace vesmar::test
