// Reading a run summary in tests: the counts of one job, in a fixed order.
#pragma once

#include <nlohmann/json.hpp>
#include <vector>

namespace vesmar::test {

// rows_read, inserted, updated, unchanged, deleted, failed of a summary job.
inline std::vector<long> SummaryCounts(const nlohmann::json& job) {
    std::vector<long> counts;
    for (const char* key : {"rows_read", "inserted", "updated", "unchanged", "deleted", "failed"})
        counts.push_back(job.at(key).get<long>());
    return counts;
}

}  // namespace vesmar::test
