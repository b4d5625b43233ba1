#include "engine/pipeline/CommandTable.h"

#include <array>

#include "engine/pipeline/PipelineText.h"

namespace vesmar {
namespace {

// Keywords by event code, from 1.
constexpr std::array<const char*, 12> kEventNames{
    "OnStart",  "OnEnd",    "CallExec", "CallBack", "OnInsert", "OnUpdate",
    "OnDelete", "ReInsert", "ReUpdate", "ReDelete", "OnChange", "ReChange",
};

// Reads every "<keyword>.<field>(command)" entry of `text` in text order.
bool ParseFieldEntries(std::string_view text, int event, CommandList& commands) {
    const std::string prefix = EventName(event) + ".";
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(prefix, from);
        if (at == std::string_view::npos)
            return true;
        const std::size_t nameStart = at + prefix.size();
        const std::size_t open = text.find('(', nameStart);
        if (open == std::string_view::npos)
            return false;
        const std::string fieldName(TrimBlanks(text.substr(nameStart, open - nameStart)));
        std::string command;
        if (!GetElement(text, prefix + fieldName, command))
            return false;

        _CMD_INFO& entry = commands.emplace_back();
        entry.Event = event;
        entry.EventName = EventName(event);
        entry.FieldName = fieldName;
        entry.Command = command;

        // Continue behind this entry's command. `open` lies past `at`, so the
        // search always moves forward.
        from = open + command.size() + 2;
    }
}

}  // namespace

std::string EventName(int event) {
    if (event < kOnStart || event > kReChange)
        return {};
    return kEventNames[event - 1];
}

bool ParseCommands(std::string_view text, CommandList& commands) {
    commands.clear();
    for (int event = kOnStart; event <= kReDelete; ++event) {
        std::string command;
        if (!GetElement(text, EventName(event), command))
            continue;
        _CMD_INFO& entry = commands.emplace_back();
        entry.Event = event;
        entry.EventName = EventName(event);
        entry.Command = command;
    }
    return ParseFieldEntries(text, kOnChange, commands) &&
           ParseFieldEntries(text, kReChange, commands);
}

}  // namespace vesmar
