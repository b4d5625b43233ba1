// The source page's check of one query text against the source: the main
// table test of COPY and COMPLEX queries, the references turned into
// parameter markers, and a prepare over the page's own connection.
#pragma once

#include <string>

#include "ui/PageConnection.h"

namespace vesmar {

// The outcome of a check: `Passed` false keeps the user on the page;
// `Message`, when not empty, is shown either way.
struct QueryCheckResult {
    bool Passed = true;
    std::string Message;
};

// The select list of a COPY or COMPLEX query must be one "*", optionally
// qualified ("t.*"); `lower` is the lower-cased text. A text without
// "select" passes. False with code 38 otherwise.
bool CheckSelectStar(const std::string& lower, std::string& message);

// Every "?" removed, then each reference (one of "^:&$~#!@" and the name
// after it, with an attached "(type[,length[,precision]])") replaced by "?".
// False with code 3 for an empty text, 32 with the name for an unclosed type.
bool ReplaceReferences(std::string& text, std::string& message);

// The whole check of `query` for a job of `scheme` (0 COLUMNS, 1 COPY,
// 2 COMPLEX) against the source `connect`, opening `connection` when needed.
QueryCheckResult CheckQuery(CPageConnection& connection, const std::string& connect, int scheme,
                            const std::string& query);

}  // namespace vesmar
