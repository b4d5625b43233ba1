// A FULL job in batch mode reads a PostgreSQL destination through a cursor
// (a SQLite one step by step) on a connection of its own, which holds its
// snapshot and its locks only while it reads: the jobs after it, DDL among
// them, never wait for it, and what it reads is what the job's own
// connection would read. Where the job runs row by row the destination is
// read on the job's connection as in row mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/JobRun.h"

namespace vesmar::test {
namespace {

// Source and destination in one PostgreSQL database: src holds rows 1 to 30,
// loaded rows 1 to 40 with every third name changed. seen() notes for each
// row the condition reads whether a declared cursor (a named one; a
// statement's own portal has no name) of its session is open.
std::string MakeDatabase(const TempDir& dir) {
    const std::string db = FreshDatabase(Dbms::Postgres, dir);
    if (db.empty())
        return db;
    ExecSql(db, {"create table src (id integer primary key, name varchar(40))",
                 "insert into src select i, 'имя ' || i from generate_series(1, 30) i",
                 "create table loaded (id integer primary key, name varchar(40))",
                 "insert into loaded select i, case when i % 3 = 0 then 'другое' else 'имя ' "
                 "|| i end from generate_series(1, 40) i",
                 "create table reads (through_cursor boolean)",
                 "create function seen(integer) returns boolean language sql volatile as $$ "
                 "insert into reads select exists (select 1 from pg_cursors where name <> ''); select true $$"});
    return db;
}

JobText FullJob() {
    JobText job;
    job.Name = "Сверка";
    job.Process = "FULL";
    job.Source = "select id, name from src order by id";
    job.Table = "loaded";
    job.Condition = "seen(id)";
    job.Columns = "K:ID=$ID; NAME=$NAME";
    return job;
}

Rows TableRows(const std::string& db, const std::string& table) {
    return QueryRows(db, "select id, name from " + table + " order by id");
}

TEST(DestCursorReadTest, OnlyABatchFullJobOnACommittedDestinationReadsThroughACursor) {
    struct Case {
        const char* Name;
        int BatchRows;
        std::string Commands;
        bool Cursor;
    };
    const std::vector<Case> cases = {
        {"row mode", 0, "", false},
        {"batch mode", 7, "", true},
        // Row commands make the job run row by row, its read among it.
        {"row by row", 7, "OnDelete(insert into reads values (null))", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        const std::string db = MakeDatabase(dir);
        ASSERT_FALSE(db.empty());
        JobText job = FullJob();
        job.Commands = c.Commands;
        RunOptions options;
        options.Type = kTransfer;
        options.BatchRows = c.BatchRows;
        const RunResult run = RunPipelineText(dir, PipelineText("", db, db, {job}), options);
        EXPECT_EQ(run.Result, 1) << run.Protocol;
        EXPECT_EQ(run.Outcome.Errors, 0) << run.Protocol;
        EXPECT_EQ(QueryRows(db, "select count(*) from reads where through_cursor"),
                  Rows{{c.Cursor ? "40" : "0"}});
        EXPECT_EQ(TableRows(db, "loaded"), TableRows(db, "src"));
    }
}

// A pipeline run in row mode and in batch mode, each on a database of its
// own made alike: what the runs reported and the tables they left.
struct Ended {
    RunResult Run;
    Rows Loaded;
    Rows Copied;
};

Ended RunOn(const TempDir& dir, const std::string& db, const std::vector<JobText>& jobs,
            int batchRows) {
    Ended ended;
    RunOptions options;
    options.Type = kTransfer;
    options.BatchRows = batchRows;
    ended.Run = RunPipelineText(dir, PipelineText("", db, db, jobs), options);
    ended.Loaded = TableRows(db, "loaded");
    const bool copies = std::any_of(jobs.begin(), jobs.end(),
                                    [](const JobText& job) { return job.Table == "copied"; });
    if (copies)
        ended.Copied = TableRows(db, "copied");
    return ended;
}

Ended RunWith(const TempDir& dir, const std::vector<JobText>& jobs, int batchRows) {
    const std::string db = MakeDatabase(dir);
    if (db.empty())
        return Ended();
    return RunOn(dir, db, jobs, batchRows);
}

void ExpectSameEnds(const Ended& row, const Ended& batch, std::size_t jobs) {
    ASSERT_EQ(row.Run.Outcome.Jobs.size(), jobs) << row.Run.Protocol;
    ASSERT_EQ(batch.Run.Outcome.Jobs.size(), jobs) << batch.Run.Protocol;
    EXPECT_EQ(batch.Run.Result, 1) << batch.Run.Protocol;
    EXPECT_EQ(batch.Run.Outcome.Errors, 0) << batch.Run.Protocol;
    EXPECT_EQ(batch.Run.Outcome.Errors, row.Run.Outcome.Errors) << row.Run.Protocol;
    EXPECT_EQ(batch.Run.Outcome.Warnings, row.Run.Outcome.Warnings) << batch.Run.Protocol;
    for (std::size_t j = 0; j < jobs; ++j) {
        SCOPED_TRACE(j);
        const JobCounts& r = row.Run.Outcome.Jobs[j].Counts;
        const JobCounts& b = batch.Run.Outcome.Jobs[j].Counts;
        EXPECT_EQ(b.Read, r.Read);
        EXPECT_EQ(b.Failed, r.Failed);
        EXPECT_EQ(b.Table.Inserted, r.Table.Inserted);
        EXPECT_EQ(b.Table.Updated, r.Table.Updated);
        EXPECT_EQ(b.Table.Deleted, r.Table.Deleted);
    }
    ASSERT_FALSE(row.Loaded.empty());
    EXPECT_EQ(batch.Loaded, row.Loaded);
    EXPECT_EQ(batch.Copied, row.Copied);
}

// A start command that opens a transaction block and locks the table: the
// driver ends the block with the next statement, and the read neither waits
// for the lock nor differs from row mode's.
TEST(DestCursorReadTest, AStartCommandsTransactionBlockNeitherHangsNorDiffers) {
    JobText job = FullJob();
    job.Commands = "OnStart(begin; lock table loaded in access exclusive mode)";
    TempDir dir;
    const Ended row = RunWith(dir, {job}, 0);
    const Ended batch = RunWith(dir, {job}, 7);
    ExpectSameEnds(row, batch, 1);
    EXPECT_EQ(batch.Loaded.size(), 30u);
}

// The FULL job's reader is gone once it has read: a CREATE job whose source
// reads the destination table copies it, a later job's start command alters the
// table (DDL, which waits for every lock on it; the lock timeout turns a
// lock left behind into an error) and reconciles it again, and everything
// ends as in row mode.
TEST(DestCursorReadTest, JobsAfterTheReadNeitherWaitNorDiffer) {
    JobText full = FullJob();
    full.Condition.clear();
    JobText copy;
    copy.Name = "Копия";
    copy.Schema = "COPY";
    copy.Process = "CREATE";
    copy.Source = "select id, name from loaded where id > 10 order by id";
    copy.Table = "copied";
    JobText second = FullJob();
    second.Name = "Вторая сверка";
    second.Condition.clear();
    second.Source = "select id, name || '!' as name from copied order by id";
    second.Commands =
        "OnStart(set lock_timeout = '10s'; alter table loaded add column extra integer)";

    TempDir dir;
    const Ended row = RunWith(dir, {full, copy, second}, 0);
    const Ended batch = RunWith(dir, {full, copy, second}, 7);
    ExpectSameEnds(row, batch, 3);
    EXPECT_GT(row.Run.Outcome.Jobs[2].Counts.Table.Deleted, 0) << row.Run.Protocol;
    EXPECT_EQ(row.Copied.size(), 20u);
}

// src holds rows 1 to 30, loaded rows 1 to 40 with every third name changed.
std::string MakePlainDatabase(Dbms dbms, const TempDir& dir) {
    const std::string db = FreshDatabase(dbms, dir);
    if (db.empty())
        return db;
    const std::string numbers =
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 40) ";
    ExecSql(db, {"create table src (id integer primary key, name varchar(40))",
                 "insert into src " + numbers + "select i, 'имя ' || i from n where i <= 30",
                 "create table loaded (id integer primary key, name varchar(40))",
                 "insert into loaded " + numbers +
                     "select i, case when i % 3 = 0 then 'другое' else 'имя ' || i end from n",
                 "create table marks (id integer)"});
    return db;
}

// A temporary table that an earlier job's start command made belongs to the
// connection the jobs share: a reader of its own cannot see it, and the
// job's connection reads instead, as in row mode.
TEST(DestCursorReadTest, WhatOnlyTheJobsConnectionSeesIsReadThere) {
    for (Dbms dbms : {Dbms::Sqlite, Dbms::Postgres}) {
        SCOPED_TRACE(DbmsName(dbms));
        JobText mark;
        mark.Name = "Отметка";
        mark.Process = "ADD";
        mark.Source = "select 1 as id";
        mark.Table = "marks";
        mark.Columns = "ID=$ID";
        mark.Commands = "OnStart(create temporary table kept as select 35 as id)";
        JobText job = FullJob();
        job.Condition = "id not in (select id from kept)";
        Ended ends[2];
        for (int batchRows : {0, 7}) {
            TempDir dir;
            const std::string db = MakePlainDatabase(dbms, dir);
            ASSERT_FALSE(db.empty());
            ends[batchRows == 0 ? 0 : 1] = RunOn(dir, db, {mark, job}, batchRows);
        }
        ExpectSameEnds(ends[0], ends[1], 2);
        // Row 35 stayed out of the reconciliation; the rest follows the source.
        ASSERT_EQ(ends[1].Loaded.size(), 31u);
        EXPECT_EQ(ends[1].Loaded[30], (std::vector<std::string>{"35", "имя 35"}));
        EXPECT_EQ(ends[1].Loaded[10], (std::vector<std::string>{"11", "имя 11"}));
    }
}

}  // namespace
}  // namespace vesmar::test
