// Runs that happen in a fresh child process (the benchmark re-executes
// itself), so that the peak resident memory the child reads from
// /proc/self/status belongs to that one run alone: always the engine run
// (a pipeline file with one job of the mode, through RunPipeline), and with
// --raw-child also the raw loop. The child writes "key value" lines to a
// result file that the parent reads back.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "bench/DataSources.h"

namespace vesmar::bench {

struct ChildResult {
    double Seconds = 0;
    long PeakRssKb = 0;   // VmHWM at the end of the run
    long StartRssKb = 0;  // VmRSS just before the run
    // The run's own figures. Engine: run_result, warnings, errors,
    // failed_preparations. Raw loop: read, inserted, updated, deleted,
    // manual_commit.
    std::map<std::string, double> Values;

    long Value(const std::string& key) const;
};

// Writes the pipeline of `mode`: one job from the source table into the
// destination table, every column mapped, the key flagged K.
void WritePipelineFile(const std::string& path, Mode mode, const std::string& source,
                       const std::string& dest);

// Writes the two connection strings for a raw-loop child (owner-only file).
void WriteConnectionsFile(const std::string& path, const std::string& source,
                          const std::string& dest);

// Starts `wrapper... self arguments...`, waits for it and reads the result
// file it was told to write. In the wrapper words "%r" stands for `run`
// ("engine-full", "raw-add"), so that profiles of the runs get names of
// their own. Throws when the child fails.
ChildResult RunChild(const std::string& self, const std::vector<std::string>& wrapper,
                     const std::string& run, const std::vector<std::string>& arguments,
                     const std::string& resultPath);

// The children's sides; each returns the process exit status. With
// `changeLog` the engine run also writes its change log into `workDir`;
// the batch modes group `batchRows` rows.
int EngineChildMain(const std::string& pipeline, const std::string& workDir,
                    const std::string& resultPath, const std::string& modeName, bool changeLog,
                    int batchRows);
// `unlocked`: the loop runs with the SQLite library's memory lock off, as
// the engine does.
int RawChildMain(Mode mode, const std::string& connectionsPath, const std::string& resultPath,
                 bool unlocked);

// A "VmHWM:" or "VmRSS:" value of /proc/self/status in kB; 0 when absent.
long ProcStatusKb(const char* key);

}  // namespace vesmar::bench
