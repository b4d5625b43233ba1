/*
 * Cuts SQL text into tokens for a caller that passes the same pos again until an empty token
 * reports the end.
 */
#include "engine/db/SqlTokens.h"

namespace vesmar {
namespace {

bool IsDelimiter(char c, std::string_view set) {
    return set.find(c) != std::string_view::npos;
}

}  // namespace

std::string NextToken(std::string_view text, std::size_t& pos) {
    static constexpr std::string_view kWhite = " \t\r\n";
    static constexpr std::string_view kSingle = "~!@#$%^&*(){}[].,;:+-=/><";
    // Lacks ~!@#$%^&, which therefore stand alone only at a token's start: $id gives $ and id, but
    // a$b stays whole.
    static constexpr std::string_view kEnd = " \t\r\n*(){}[].,;:+-=/><";
    while (pos < text.size() && IsDelimiter(text[pos], kWhite)) ++pos;
    if (pos >= text.size())
        return {};
    std::size_t start = pos;
    if (IsDelimiter(text[pos], kSingle)) {
        ++pos;
    } else {
        while (pos < text.size() && !IsDelimiter(text[pos], kEnd)) ++pos;
    }
    return std::string(text.substr(start, pos - start));
}

}  // namespace vesmar
