/*
 * Replaces parameter values by searching a lower-cased copy of the overrides for each code and
 * cutting the value out of the original text.
 */
#include "engine/run/Overrides.h"

#include <algorithm>
#include <cctype>

namespace vesmar {
namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

void ApplyOverrides(FieldList& parameters, const std::string& overrides) {
    const std::string lower = Lower(overrides);
    for (_FLD_INFO& parameter : parameters) {
        if (parameter.Code.empty()) continue;
        // Lower-casing keeps the length, so a position in `lower` holds for `overrides` too. In
        // "id=5 name=abc", the code NAME is found at 5 and its value starts at 10.
        const std::size_t at = lower.find(Lower(parameter.Code) + "=");
        if (at == std::string::npos) continue;
        const std::size_t start = at + parameter.Code.size() + 1;
        const std::size_t end = overrides.find_first_of(" \t,", start);
        parameter.ValueText = overrides.substr(start, end == std::string::npos ? end : end - start);
    }
}

}  // namespace vesmar
