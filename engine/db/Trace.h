// The SQL trace: right before a statement runs, its text with the values in
// place of the markers goes to the protocol (when the matching trace setting
// and WriteOpr are on) and, when ShowErr is on, the user may stop the job.
#pragma once

#include <string>

#include "engine/db/ExecutionContext.h"
#include "engine/db/FieldInfo.h"

namespace vesmar {

// What a statement is: it picks the trace setting (TraceSel for Select,
// TraceCmd for Command, TraceOpr for the rest) and the header ("SQL SELECT:\n"
// and so on; a Change, a change statement of no other kind, has none).
enum class TraceKind { Select, Insert, Update, Delete, Command, Change };

// Traces `statement` (a text with markers) over its parameters. Returns false
// when the user chose to stop: the context's Stopped switch is then set and
// the statement must not run.
bool TraceStatement(ExecutionContext& context, TraceKind kind, const std::string& statement,
                    const FieldList& parameters);

}  // namespace vesmar
