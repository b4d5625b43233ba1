// The message line of a job: a text with references (":CODE", "$NAME",
// "~NAME") that names each processed row in the progress window, in front of
// row errors and in the messages file. Preparing it turns every reference
// into "?" and one entry of the context's MessageReferences, in order; the
// prepared text and that list belong together for the life of the job.
#pragma once

#include <string>

#include "engine/db/ExecutionContext.h"

namespace vesmar {

// Rewrites `message` in place: every "?" removed, a doubled marker kept once,
// every reference replaced by "?" and appended to the context's
// MessageReferences (a text value), which are then resolved. "&", "^", "#",
// "!", "%" and "@" give code 94; a reference that does not resolve gives
// code 111 around the inner error. An empty message leaves an empty list.
bool PrepareMessageLine(ExecutionContext& context, std::string& message, std::string& error);

// The text of the current row: each "?" of the prepared message replaced, in
// order, by the value of the next reference. When a value cannot be had the
// prepared text is returned as it is.
std::string FormatMessageLine(ExecutionContext& context, const std::string& prepared);

}  // namespace vesmar
