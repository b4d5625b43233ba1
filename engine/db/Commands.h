// The event commands of a job prepared for a run: each command's text split
// at ";" into statements, each statement's references turned into markers and
// a parameter list resolved against the context's lists. A prepared command
// keeps its statements, parameter lists and statement slot until its list is
// emptied with ClearCommands; the slot is freed before the lists it binds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/db/CommandInfo.h"
#include "engine/db/ConnectionInfo.h"
#include "engine/db/ExecutionContext.h"

namespace vesmar {

// A command's name in messages: its event name, for OnChange followed by "."
// and the field name when there is one.
std::string CommandLabel(const _CMD_INFO& command);

// The statements of a command text, each trimmed: the pieces between ";",
// and the piece after the last ";" unless the text ends with that ";".
std::vector<std::string> SplitStatements(std::string_view text);

// With `full` false checks the references of every statement of every
// command; with `full` true prepares every command for execution on `info`
// (statement texts with markers and one resolved parameter list each, for
// the table or, with `subtable`, the subtable). A failure gives the command's
// label, " - " and code 116 around the inner error (code 3 for an empty
// statement).
bool PrepareCommands(ExecutionContext& context, const ConnectionInfo& info, bool subtable,
                     CommandList& commands, bool full, std::string& error);

// Index of the first command of `event`; for OnChange and ReChange (11, 12)
// the field name must match too, ignoring case. -1 when there is none.
int FindCommand(const CommandList& commands, int event, std::string_view fieldName = {});

// True when the list holds a command of `event`, for whatever field.
bool HasEvent(const CommandList& commands, int event);

// Empties a command list, last command first: each frees its statement slot
// (close, unbind, reset, drop), then its statements and parameter lists.
void ClearCommands(CommandList& commands);

}  // namespace vesmar
