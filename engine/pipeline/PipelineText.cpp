#include "engine/pipeline/PipelineText.h"

namespace vesmar {
namespace {

// Position of `key` immediately followed by `tail`, ASCII letters compared
// without regard to case; npos when absent.
std::size_t FindKey(std::string_view text, std::string_view key, char tail) {
    const std::size_t needed = key.size() + 1;
    if (text.size() < needed)
        return std::string_view::npos;
    for (std::size_t pos = 0; pos + needed <= text.size(); ++pos) {
        if (text[pos + key.size()] != tail)
            continue;
        std::size_t i = 0;
        while (i < key.size() && AsciiLower(text[pos + i]) == AsciiLower(key[i])) ++i;
        if (i == key.size())
            return pos;
    }
    return std::string_view::npos;
}

}  // namespace

bool IsAttributeEnd(char c) {
    switch (c) {
        case ' ':
        case '\t':
        case '\r':
        case '\n':
        case '.':
        case ',':
        case ':':
        case ';':
        case '(':
        case ')':
        case '=':
            return true;
        default:
            return false;
    }
}

bool GetElement(std::string_view text, std::string_view key, std::string& value) {
    const std::size_t keyPos = FindKey(text, key, '(');
    if (keyPos == std::string_view::npos)
        return false;
    const std::size_t start = keyPos + key.size() + 1;

    std::size_t close = text.find(')', start);
    if (close == std::string_view::npos)
        return false;
    std::size_t open = text.find('(', start);
    // Every "(" met before the current ")" pushes the end to the next ")".
    while (open != std::string_view::npos && open < close) {
        close = text.find(')', close + 1);
        if (close == std::string_view::npos)
            return false;
        open = text.find('(', open + 1);
    }
    value = std::string(TrimBlanks(text.substr(start, close - start)));
    return true;
}

bool FindAttribute(std::string_view text, std::string_view key, std::size_t& start,
                   std::size_t& length) {
    const std::size_t keyPos = FindKey(text, key, '=');
    if (keyPos == std::string_view::npos)
        return false;
    const std::size_t first = keyPos + key.size() + 1;
    std::size_t end = first;
    while (end < text.size() && !IsAttributeEnd(text[end])) ++end;
    start = first;
    length = end - first;
    return true;
}

bool GetAttribute(std::string_view text, std::string_view key, std::string& value) {
    std::size_t start = 0;
    std::size_t length = 0;
    if (!FindAttribute(text, key, start, length))
        return false;
    value = std::string(text.substr(start, length));
    return true;
}

}  // namespace vesmar
