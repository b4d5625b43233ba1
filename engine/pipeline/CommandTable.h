// The command table of a job's table or subtable: entries "Event(command)"
// for the ten fixed events and "OnChange.field(command)" /
// "ReChange.field(command)". The reader fills event, name, field and command
// of each _CMD_INFO; the run-time slots stay empty.
#pragma once

#include <string>
#include <string_view>

#include "engine/db/CommandInfo.h"

namespace vesmar {

// Keyword of an event code ("OnStart" for 1 ... "ReChange" for 12), empty for
// any other code.
std::string EventName(int event);

// Empties `commands` and reads the table into it: the first entry of each
// fixed event in event-code order, then every OnChange entry, then every
// ReChange entry. Returns false when an "OnChange." or "ReChange." has no
// "(" after it or its command never closes; the records read so far stay.
bool ParseCommands(std::string_view text, CommandList& commands);

}  // namespace vesmar
