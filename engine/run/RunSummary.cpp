/*
 * Turns the outcome of a run into one indented JSON document and delivers it to a file or to
 * standard output. WriteRunSummary has RunSummaryText build the whole text before it opens
 * anything, and RunSummaryText takes one object per job from JobJson. Keys come out in the order
 * they are inserted, because the JSON type is the ordered one. Optional keys are left out when
 * they have nothing to tell, so a reader must test for them.
 */
#include "engine/run/RunSummary.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/run/StopSignals.h"
#include "engine/runtime/LocalTime.h"

namespace vesmar {
namespace {

using Json = nlohmann::ordered_json;

Json TableJson(const TableCounts& counts) {
    return Json{{"inserted", counts.Inserted},
                {"updated", counts.Updated},
                {"unchanged", counts.Unchanged},
                {"deleted", counts.Deleted}};
}

Json JobJson(const JobOutcome& job) {
    Json json{{"name", job.Name},
              {"prepared", job.Prepared},
              {"ran", job.Ran},
              {"rows_read", job.Counts.Read},
              {"inserted", job.Counts.Table.Inserted},
              {"updated", job.Counts.Table.Updated},
              {"unchanged", job.Counts.Table.Unchanged},
              {"deleted", job.Counts.Table.Deleted},
              {"failed", job.Counts.Failed},
              {"seconds", job.Seconds}};
    const TableCounts& sub = job.Counts.Subtable;
    // One nonzero count is enough: a job with 3 unchanged subtable rows and nothing else still
    // gets the key, with all four counts in it.
    if (sub.Inserted || sub.Updated || sub.Unchanged || sub.Deleted)
        json["subtable"] = TableJson(sub);
    if (!job.Error.empty())
        json["error"] = job.Error;
    return json;
}

}  // namespace

std::string RunSummaryText(const RunSummary& summary) {
    // Stands in for a null Outcome, so the code below needs no null checks; being static, it
    // outlives the reference.
    static const RunOutcome none;
    const RunOutcome& outcome = summary.Outcome ? *summary.Outcome : none;
    // Starting from an explicit array makes a run without jobs give [] instead of null.
    Json jobs = Json::array();
    for (const JobOutcome& job : outcome.Jobs)
        jobs.push_back(JobJson(job));
    Json json{{"pipeline", {{"file", summary.PipelineFile}, {"name", summary.PipelineName}}},
              {"dry_run", summary.DryRun},
              {"start", IsoLocalTime(outcome.Start)},
              {"end", IsoLocalTime(outcome.End)},
              {"exit_status", summary.ExitStatus},
              {"warnings", outcome.Warnings},
              {"errors", outcome.Errors},
              {"failed_preparations", outcome.FailedPreparations}};
    // A run in parts says which part it took: its counts are that part's.
    if (summary.Part.IsSet())
        json["part"] = Json{{"index", summary.Part.Index}, {"count", summary.Part.Count}};
    if (!outcome.StopError.empty())
        json["stop_error"] = outcome.StopError;
    if (outcome.StopSignal != 0)
        json["stop_signal"] = SignalName(outcome.StopSignal);
    json["jobs"] = std::move(jobs);
    // Texts from the data sources need not be valid UTF-8.
    return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

bool WriteRunSummary(const std::string& path, const RunSummary& summary, std::string& error) {
    const std::string text = RunSummaryText(summary);
    if (path == "-") {
        // The flush belongs to the test: fwrite may only fill the buffer, and a full disk then
        // shows up here.
        const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
                             std::fflush(stdout) == 0;
        if (!written)
            error = std::strerror(errno);
        return written;
    }
    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose stands first so that the file is closed even after a short write; its result counts
    // because it writes out the last buffered bytes.
    written = std::fclose(file) == 0 && written;
    if (written && std::rename(temporary.c_str(), path.c_str()) != 0)
        written = false;
    if (!written) {
        // Taken before remove, which may change errno.
        error = std::strerror(errno);
        std::remove(temporary.c_str());
    }
    return written;
}

}  // namespace vesmar
