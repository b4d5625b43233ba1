// Fuzzes the command table reader on the input as text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "engine/pipeline/CommandTable.h"

using namespace vesmar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The list starts with one entry, so the checks below also cover what parsing leaves of
    // earlier content.
    CommandList commands(1);
    ParseCommands(text, commands);

    // Fixed events once each in code order, then OnChange, then ReChange.
    int lastEvent = 0;
    for (const _CMD_INFO& c : commands) {
        VESMAR_FUZZ_CHECK(c.Event >= 1 && c.Event <= 12);
        VESMAR_FUZZ_CHECK(c.EventName == EventName(c.Event));
        if (c.Event <= 10) {
            // Strict comparison rejects repeats: 3 after 3 fails here, while 11 after 11 passes
            // the looser test below and 11 after 12 fails it.
            VESMAR_FUZZ_CHECK(c.Event > lastEvent);
            VESMAR_FUZZ_CHECK(c.FieldName.empty());
        } else {
            VESMAR_FUZZ_CHECK(c.Event >= lastEvent);
            VESMAR_FUZZ_CHECK(text.find(c.FieldName) != std::string_view::npos);
        }
        lastEvent = c.Event;
        // An empty command passes too, since find returns 0 for it.
        VESMAR_FUZZ_CHECK(text.find(c.Command) != std::string_view::npos);
        VESMAR_FUZZ_CHECK(c.StatementCount == 0 && c.Statements.empty() &&
                          c.StatementParameters.empty());
    }
    // Ties the list's length to the input's: 5 bytes allow at most 3 commands, empty text one.
    VESMAR_FUZZ_CHECK(commands.size() <= text.size() / 2 + 1);
    return 0;
}
