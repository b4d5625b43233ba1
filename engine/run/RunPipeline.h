// The run driver: runs one pipeline from beginning to end. It opens the
// protocol (and for import runs the messages file), reads the pipeline,
// applies outside parameter values, connects source and destination,
// prepares every job, runs the chosen ones in file order and sums up.
// One run at a time; it owns the connections and the job objects of the run.
#pragma once

#include <string>

namespace vesmar {

// Pipeline types.
enum PipelineType { kTransfer = 0, kImport = 1, kExport = 2 };

// What a run ended with, for the caller's exit status.
struct RunOutcome {
    int Warnings = 0;
    int Errors = 0;
    // Jobs whose preparation failed: they did not run.
    int FailedPreparations = 0;
    // Why a run stopped before the job stage; empty when it reached it.
    std::string StopError;
};

// Returns 1 when the run reached the job stage (even if jobs failed), 0 when
// it stopped before. `overrides` is null when no values come from outside.
int RunPipeline(const std::string& path, const std::string& title, int type, bool interactive,
                const std::string* overrides, RunOutcome* outcome = nullptr);

}  // namespace vesmar
