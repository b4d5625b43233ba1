/*
 * Turns an error code into its message by fetching the text from the string table and copying it
 * piece by piece around each insert.
 */
#include "res/ErrorText.h"

#include <string>
#include <string_view>

#include "res/StringTable.h"

namespace vesmar {

namespace {
constexpr unsigned kLastCode = 128;
constexpr std::string_view kInsert = "%1";
}  // namespace

std::string GetErrorText(unsigned code, std::string_view argument) {
    if (code == 0 || code > kLastCode) {
        return std::string(argument);
    }
    const std::string& text = LoadString(kMessageBase + code - 1);
    std::string result;
    result.reserve(text.size() + argument.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(kInsert); at != std::string::npos;
         at = text.find(kInsert, from)) {
        result.append(text, from, at - from);
        result.append(argument);
        // The search goes on in the message, not in the result, so a "%1" inside the argument is
        // kept as it is.
        from = at + kInsert.size();
    }
    result.append(text, from);
    return result;
}

}  // namespace vesmar
