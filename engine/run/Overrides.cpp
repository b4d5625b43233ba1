/*
 * Finds codes in a lower-cased copy and cuts the values from the original at the same offsets,
 * which relies on AsciiLower keeping the length.
 */
#include "engine/run/Overrides.h"

#include "res/AsciiText.h"

namespace vesmar {

void ApplyOverrides(FieldList& parameters, const std::string& overrides) {
    const std::string lower = AsciiLower(overrides);
    for (_FLD_INFO& parameter : parameters) {
        if (parameter.Code.empty()) continue;
        const std::size_t at = lower.find(AsciiLower(parameter.Code) + "=");
        if (at == std::string::npos) continue;
        const std::size_t start = at + parameter.Code.size() + 1;
        const std::size_t end = overrides.find_first_of(" \t,", start);
        // For "id=5 name=abc", id has start 3 and end 4, giving "5".
        parameter.ValueText = overrides.substr(start, end == std::string::npos ? end : end - start);
    }
}

}  // namespace vesmar
