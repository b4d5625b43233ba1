// The commands text of a job's table or subtable as the rows of its grid:
// one row per command with its text, event name and, for OnChange and
// ReChange, the watched field. Writing puts the fixed events first in event
// order, then the OnChange and the ReChange rows from the top.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vesmar {

struct CommandRow {
    std::string Command;
    std::string Event = "OnStart";
    std::string Field;

    bool operator==(const CommandRow&) const = default;
};

enum CommandColumn { kCmdNumber = 0, kCmdCommand, kCmdEvent, kCmdField };

// The event list of the grid, in its order.
extern const char kEventList[];

// True for OnChange and ReChange: events that name a field.
bool EventHasField(const std::string& event);

// Fills `rows` (emptied first) in the reader's order. False on a syntax
// error; the rows read so far stay.
bool RowsFromCommands(std::string_view text, std::vector<CommandRow>& rows);

// The commands text of `rows`, trailing blanks removed.
std::string CommandsText(const std::vector<CommandRow>& rows);

// Cell check: a field name with a blank or punctuation or a leading digit
// is refused with code 93.
bool CheckCommandCell(int column, const std::string& text, std::string& message);

// Row check of row `index`: false with the message and the offending column.
bool CheckCommandRow(const std::vector<CommandRow>& rows, int index, std::string& message,
                     int& column);

}  // namespace vesmar
