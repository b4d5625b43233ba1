// The two data sources of a benchmark run and the table states it needs:
// SQLite files in the work folder or two fresh PostgreSQL databases on the
// test server, the source table filled once, and the destination table put
// back into the starting state of a mode before every measured run.
// Connection strings carry no braces, as a pipeline file cannot hold them.
#pragma once

#include <string>

#include "bench/OdbcKit.h"

namespace vesmar::bench {

enum class Dbms { Sqlite, Postgres };

// The measured process modes.
// AddBatch is ADD in batch mode, against a raw loop of multi-row INSERTs
// committed per batch.
enum class Mode { Add, AddBatch, ReplaceSame, ReplaceSameBatch, ReplaceChanged, Full, FullBatch };

// Batch modes run the job of their row mode with BatchRows set.
bool IsBatchMode(Mode mode);
Mode RowModeOf(Mode mode);

// Rows per batch of the batch mode runs and of their raw loop.
inline constexpr int kBatchRows = 1000;

// "add", "replace-same", "replace-changed", "full": command line and JSON.
const char* ModeName(Mode mode);
// Short description for the table.
const char* ModeCaption(Mode mode);

class DataSources {
public:
    // SQLite: `sqliteOptions` is appended to both connection strings
    // (e.g. "SyncPragma=OFF"). PostgreSQL: `server` is the test server's
    // connection string; two databases are made and dropped again.
    DataSources(const Environment& environment, Dbms dbms, const std::string& workDir,
                const std::string& server, const std::string& sqliteOptions);
    ~DataSources();
    DataSources(const DataSources&) = delete;
    DataSources& operator=(const DataSources&) = delete;

    const std::string& Source() const { return m_source; }
    const std::string& Dest() const { return m_dest; }

    // Creates and fills the source table with rows 1..rows.
    void FillSource(long rows);
    // Builds the template table the destination starts from in `mode`.
    void BuildTemplate(Mode mode, long rows);
    // Makes the destination table equal to the template of the last
    // BuildTemplate (an empty table for ADD).
    void ResetDestination();
    void DropTemplate();

    // Compares the destination with the source row by row; "" when equal,
    // else a description of the first difference and the number of them.
    std::string CompareDestination(long rows);

    // The bulk loader of the destination on the same data, timed in
    // seconds: SQLite's own INSERT ... SELECT from the attached source
    // file, pgloader for PostgreSQL; 0 where none is installed, -1 when it
    // failed.
    double RunBulkLoader();

    // The data source's own paths that a batch mode is measured against,
    // each timed in seconds on the destination state of its mode, 0 where
    // none is measured for this DBMS, -1 when it failed. ADD: the sqlite3
    // shell's ".import" of the source as a CSV file (written beforehand,
    // not timed). FULL: set-based SQL over the attached source file in one
    // transaction (a DELETE of the rows the source lacks, an UPDATE of the
    // rows that differ, an INSERT of the rows the destination lacks).
    double RunShellImport();
    double RunStagingFull();

private:
    const Environment& m_environment;
    Dbms m_dbms;
    std::string m_server;
    std::string m_sourceDatabase;
    std::string m_destDatabase;
    std::string m_source;
    std::string m_dest;
    Mode m_templateMode = Mode::Add;
    std::string m_sourceFile;  // SQLite
    std::string m_workDir;
    std::string m_destFile;  // SQLite
    double RunPgloader();
};

}  // namespace vesmar::bench
