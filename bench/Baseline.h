// The hand-written raw ODBC loops the engine is measured against. Each sends
// the statement sequence an engine job of that mode sends (row count, source
// SELECT, per row a key SELECT and an INSERT or UPDATE; FULL first reads the
// destination, looks every row up in the source and deletes the missing
// ones), with the same statement texts and commit behaviour, but prepares
// every statement once and binds its buffers once.
#pragma once

#include <string>

#include "bench/DataSources.h"
#include "bench/OdbcKit.h"

namespace vesmar::bench {

// What a loop did, to check it against the expected work.
struct LoopCounts {
    long Read = 0;
    long Inserted = 0;
    long Updated = 0;
    long Deleted = 0;
    // True when the destination ran in manual-commit mode, a commit a row.
    bool ManualCommit = false;
};

// Runs the loop of `mode` from source to destination, connecting and
// disconnecting inside; returns the counts.
LoopCounts RunBaseline(const Environment& environment, Mode mode, const std::string& source,
                       const std::string& dest);

}  // namespace vesmar::bench
