// Fetching the rows of a job's queries: which results give a row, and how
// long a source that keeps failing to deliver its next row is borne.
#pragma once

#include "engine/db/Odbc.h"

namespace vesmar {

// A source that keeps failing to deliver its next row ends the job after
// this many failed fetches in a row.
constexpr int kMaxFailedFetches = 100;

// True when a fetch delivered a row (SQL_SUCCESS or SQL_SUCCESS_WITH_INFO).
inline bool IsRow(int rc) {
    return Succeeded(static_cast<SQLRETURN>(rc));
}

}  // namespace vesmar
