// The run driver: runs one pipeline from beginning to end. It opens the
// protocol (and for import runs the messages file), reads the pipeline,
// applies outside parameter values, connects source and destination,
// prepares every job, runs the chosen ones in file order and sums up.
// One run at a time; it owns the connections and the job objects of the run.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "engine/db/KeyParts.h"
#include "engine/run/RunOutcome.h"

namespace vesmar {

// Pipeline types.
enum PipelineType { kTransfer = 0, kImport = 1, kExport = 2 };

// What a run is asked to do beyond what its pipeline file says; the command
// line reads it (CommandLine::Run), and so can any other caller.
struct RunOptions {
    // Prepare and run every job, reading and deciding every row, but write
    // nothing to the destination.
    bool DryRun = false;
    // Where the run summary (one JSON document) goes at the end of the run:
    // a file, "-" for standard output, empty for none.
    std::string SummaryPath;
    // Where every changed destination row is logged (JSON Lines, appended);
    // empty for no log.
    std::string ChangesPath;
    // The most percent of its destination rows a FULL job may delete; none
    // takes the setting DeleteLimit; 0 is no limit.
    std::optional<int> DeleteLimit;
    // Rows a job reads and writes at a time in batch mode; none takes the
    // setting BatchRows; 0 is row by row.
    std::optional<int> BatchRows;
    // Warnings found before the run (a settings file named but not there):
    // the run shows each, writes it to its protocol and counts it.
    std::vector<std::string> Warnings;
    // A run in parts: every job takes only the rows whose key falls into
    // this part; not set, every row.
    RunPart Part;
};

// The exit status of an unattended run: 0 without warnings or errors, 1 with
// any (a job that failed its preparation among them) or when a stop signal
// ended it, 2 when it stopped before the job stage. `result` is RunPipeline's.
int ExitStatusOf(int result, const RunOutcome& outcome);

// Returns 1 when the run reached the job stage (even if jobs failed), 0 when
// it stopped before. `overrides` is null when no values come from outside.
int RunPipeline(const std::string& path, const std::string& title, int type, bool interactive,
                const std::string* overrides, RunOutcome* outcome = nullptr,
                const RunOptions& options = RunOptions());

}  // namespace vesmar
