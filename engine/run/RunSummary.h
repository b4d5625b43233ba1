// The run summary: one JSON document with what a run did, for the scheduler
// or script that started it. Written once, at the end of the run, also when
// the run stopped early (with what was known by then).
#pragma once

#include <string>

#include "engine/db/KeyParts.h"
#include "engine/run/RunOutcome.h"

namespace vesmar {

struct RunSummary {
    std::string PipelineFile;
    std::string PipelineName;
    bool DryRun = false;
    RunPart Part;  // not set: the run took every row
    int ExitStatus = 0;
    const RunOutcome* Outcome = nullptr;
};

// The summary as JSON text (UTF-8, ending in a line break).
std::string RunSummaryText(const RunSummary& summary);

// Writes the summary to `path` ("-": standard output). A file is written
// beside itself first and then renamed, so a reader never sees half of it.
// False with the error text when it cannot be written.
bool WriteRunSummary(const std::string& path, const RunSummary& summary, std::string& error);

}  // namespace vesmar
