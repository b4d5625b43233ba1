// What a run ended with, job by job: what the run driver fills in and the
// run summary and the caller's exit status are made from.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "engine/job/JobLedger.h"

namespace vesmar {

// What became of one job of the run.
struct JobOutcome {
    std::string Name;
    bool Prepared = false;
    bool Ran = false;
    JobCounts Counts;
    double Seconds = 0;
    // Why it could not be prepared or stopped; empty when it did not fail.
    std::string Error;
};

// What a run ended with, for the caller's exit status.
struct RunOutcome {
    int Warnings = 0;
    int Errors = 0;
    // Jobs whose preparation failed: they did not run.
    int FailedPreparations = 0;
    // Why a run stopped early: before the job stage, or by a stop signal;
    // empty when it ran to its end.
    std::string StopError;
    // The stop signal that ended the run, 0 when none did.
    int StopSignal = 0;
    std::time_t Start = 0;
    std::time_t End = 0;
    // The jobs as far as the run got to them, in file order.
    std::vector<JobOutcome> Jobs;
};

}  // namespace vesmar
