/*
 * Prepares event commands by cutting their text into statements, having the references in each
 * checked or turned into a parameter list, and storing the results in the command itself. A check
 * pass leaves the commands unchanged, while a full pass rebuilds the run-time slots of each
 * command it reaches. Either pass stops at the first failure, and commands already prepared by
 * then stay prepared until the list is cleared. The lookups read only the event and field name, so
 * they work on unprepared commands too.
 */
#include "engine/db/Commands.h"

#include "engine/db/Binding.h"
#include "engine/db/References.h"
#include "engine/db/Values.h"
#include "res/AsciiText.h"
#include "res/ErrorText.h"

namespace vesmar {
namespace {

// Only the pair "\r\n" is replaced; a lone "\n" or "\r" stays. In "a\r\nb" the pair at 1 becomes
// one space, and the search goes on at 2, the "b".
void ReplaceLineBreaks(std::string& text) {
    std::size_t pos = 0;
    while ((pos = text.find("\r\n", pos)) != std::string::npos) {
        text.replace(pos, 2, " ");
        ++pos;
    }
}

bool FailCommand(std::string& error, const std::string& label, const std::string& inner) {
    error = label + " - " + GetErrorText(116, inner);
    return false;
}

}  // namespace

std::string CommandLabel(const _CMD_INFO& command) {
    std::string label = command.EventName;
    if (command.Event == kOnChange && !command.FieldName.empty())
        label += "." + command.FieldName;
    return label;
}

// The result holds at least one piece: an empty text gives one empty statement. "a;b;" gives "a"
// and "b", but "a; " gives "a" and an empty statement, since a blank follows the last ";".
std::vector<std::string> SplitStatements(std::string_view text) {
    std::vector<std::string> statements;
    std::size_t start = 0;
    for (;;) {
        const std::size_t semicolon = text.find(';', start);
        if (semicolon == std::string_view::npos) {
            statements.emplace_back(TrimBlanks(text.substr(start)));
            break;
        }
        statements.emplace_back(TrimBlanks(text.substr(start, semicolon - start)));
        start = semicolon + 1;
        if (start == text.size())
            break;  // a closing ";" adds no statement
    }
    return statements;
}

bool PrepareCommands(ExecutionContext& context, const ConnectionInfo& info, bool subtable,
                     CommandList& commands, bool full, std::string& error) {
    const ReferenceLists lists = ReferenceListsOf(context);
    for (_CMD_INFO& command : commands) {
        const std::string label = CommandLabel(command);
        if (full) {
            // The slot may still bind values of the lists that go now.
            FreeStatement(command.Statement, false);
            command.StatementCount = 0;
            ReplaceLineBreaks(command.Command);
            command.Statements.clear();
            command.StatementParameters.clear();
        }
        std::string owner = subtable ? context.SubOwner : context.Owner;
        if (owner.empty())
            owner = info.UserName;

        for (std::string& statement : SplitStatements(command.Command)) {
            std::string text;
            // This also catches a command without any text, so such a command fails instead of
            // being passed over.
            if (statement.empty())
                return FailCommand(error, label, GetErrorText(3));
            if (!full) {
                if (!ParseReferences(info, lists, nullptr, statement, text)) {
                    return FailCommand(error, label, text);
                }
                continue;
            }
            ++command.StatementCount;
            // This reference holds only until the next emplace_back, which may move the lists, so
            // it is taken anew for each statement.
            FieldList& parameters = command.StatementParameters.emplace_back();
            if (!DescribeParameters(info, lists, parameters, owner, statement, text)) {
                return FailCommand(error, label, text);
            }
            if (!ResolveValues(context, parameters, subtable, text))
                return FailCommand(error, label, text);
            // Stored last, so after a failure the count and the parameter lists include the failed
            // statement while the texts do not; after success all three agree by index.
            command.Statements.push_back(std::move(statement));
        }
    }
    return true;
}

int FindCommand(const CommandList& commands, int event, std::string_view fieldName) {
    // For other events a given field name is ignored.
    const bool byField = event == kOnChange || event == kReChange;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const _CMD_INFO& command = commands[i];
        if (command.Event != event)
            continue;
        if (byField && !EqualsIgnoringCase(command.FieldName, fieldName))
            continue;
        return static_cast<int>(i);
    }
    return -1;
}

bool HasEvent(const CommandList& commands, int event) {
    for (const _CMD_INFO& command : commands) {
        if (command.Event == event)
            return true;
    }
    return false;
}

void ClearCommands(CommandList& commands) {
    // Testing before the decrement keeps the unsigned index from wrapping: two commands are
    // visited as 1, 0, and an empty list not at all.
    for (std::size_t i = commands.size(); i-- > 0;) {
        _CMD_INFO& command = commands[i];
        FreeStatement(command.Statement, true);
        command.Statements.clear();
        for (FieldList& parameters : command.StatementParameters) parameters.clear();
        command.StatementParameters.clear();
        command.StatementCount = 0;
    }
    commands.clear();
}

}  // namespace vesmar
