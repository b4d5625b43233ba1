/*
 * Turns the commands text into grid rows and back, and judges what is typed into those rows.
 * RowsFromCommands parses the text, CheckCommandCell and CheckCommandRow look at one cell or one
 * row, and CommandsText writes the rows out again. The writer runs no checks itself, so duplicate
 * events and empty fields have to be refused before it is called.
 */
#include "ui/CommandRows.h"

#include "engine/db/CommandInfo.h"
#include "engine/pipeline/CommandTable.h"
#include "engine/pipeline/PipelineText.h"
#include "res/ErrorText.h"
#include "ui/FieldMapRows.h"

namespace vesmar {

const char kEventList[] =
    "OnStart\nOnEnd\nCallExec\nCallBack\n"
    "OnInsert\nOnUpdate\nOnDelete\n"
    "ReInsert\nReUpdate\nReDelete\n"
    "OnChange\nReChange";

namespace {

constexpr unsigned kErrorNoFieldName = 12;
constexpr unsigned kErrorNoCommand = 13;
constexpr unsigned kErrorFieldInUse = 17;
constexpr unsigned kErrorEventInUse = 18;
constexpr unsigned kErrorBadValue = 93;

constexpr std::string_view kBadFieldCharacters = " \t~`!@#$%^&*()-+=|\\<>?/,.";

}  // namespace

bool EventHasField(const std::string& event) {
    return event == "OnChange" || event == "ReChange";
}

bool RowsFromCommands(std::string_view text, std::vector<CommandRow>& rows) {
    rows.clear();
    CommandList commands;
    const bool parsed = ParseCommands(text, commands);
    for (const _CMD_INFO& command : commands) {
        CommandRow row;
        row.Command = command.Command;
        // A command that carries its own event name keeps it; otherwise the name comes from the
        // event code.
        row.Event = command.EventName.empty() ? EventName(command.Event) : command.EventName;
        row.Field = command.FieldName;
        rows.push_back(std::move(row));
    }
    return parsed;
}

std::string CommandsText(const std::vector<CommandRow>& rows) {
    std::string out;
    // Walking the event codes makes the output independent of row order: rows ReDelete, OnStart
    // are written as OnStart, ReDelete.
    for (int event = kOnStart; event <= kReDelete; ++event) {
        const std::string name = EventName(event);
        for (const CommandRow& row : rows) {
            if (row.Event == name) {
                out += name + "(" + row.Command + ")\r\n";
                // A fixed event is written once, from its topmost row; CheckCommandRow refuses a
                // second row for the same event.
                break;
            }
        }
    }
    for (const char* watched : {"OnChange", "ReChange"}) {
        for (const CommandRow& row : rows) {
            if (row.Event == watched)
                out += std::string(watched) + "." + row.Field + "(" + row.Command + ")\r\n";
        }
    }
    while (!out.empty() && IsBlank(out.back())) out.pop_back();
    return out;
}

bool CheckCommandCell(int column, const std::string& text, std::string& message) {
    if (column == kCmdField && !IsFieldName(text, kBadFieldCharacters)) {
        message = GetErrorText(kErrorBadValue, text);
        return false;
    }
    return true;
}

bool CheckCommandRow(const std::vector<CommandRow>& rows, int index, std::string& message,
                     int& column) {
    // An index outside the rows passes, so -1 for no current row is accepted.
    if (index < 0 || index >= static_cast<int>(rows.size()))
        return true;
    const CommandRow& row = rows[index];
    if (row.Command.empty()) {
        message = GetErrorText(kErrorNoCommand);
        column = kCmdCommand;
        return false;
    }
    if (!EventHasField(row.Event)) {
        for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
            if (i != index && rows[i].Event == row.Event) {
                message = GetErrorText(kErrorEventInUse, row.Event);
                column = kCmdEvent;
                return false;
            }
        }
        return true;
    }
    if (row.Field.empty()) {
        message = GetErrorText(kErrorNoFieldName);
        column = kCmdField;
        return false;
    }
    // Event and field together must be unique: OnChange and ReChange may both watch field A, but a
    // second OnChange on A is refused.
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        if (i != index && rows[i].Event == row.Event && rows[i].Field == row.Field) {
            message = GetErrorText(kErrorFieldInUse, row.Field);
            column = kCmdField;
            return false;
        }
    }
    return true;
}

}  // namespace vesmar
