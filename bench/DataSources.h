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
enum class Mode { Add, ReplaceSame, ReplaceChanged, Full };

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

private:
    const Environment& m_environment;
    Dbms m_dbms;
    std::string m_server;
    std::string m_sourceDatabase;
    std::string m_destDatabase;
    std::string m_source;
    std::string m_dest;
    Mode m_templateMode = Mode::Add;
};

}  // namespace vesmar::bench
