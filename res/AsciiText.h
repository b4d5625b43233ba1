// Text helpers that look only at ASCII: blanks, letter case and comparing
// names without regard to case. Other bytes (UTF-8 sequences, Windows-1251
// letters) pass through unchanged, whatever the process's locale is.
#pragma once

#include <string>
#include <string_view>

namespace vesmar {

// True for space and the characters 9..13. Inline: value readers call it per character.
inline bool IsBlank(char c) {
    return c == ' ' || (c >= 9 && c <= 13);
}

// `text` without blanks (IsBlank) at both ends.
std::string_view TrimBlanks(std::string_view text);
// `text` without blanks at its start.
std::string_view TrimLeft(std::string_view text);
// `text` without blanks at its end.
std::string_view TrimRight(std::string_view text);

// The ASCII letter lower-cased; every other byte unchanged.
inline char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
// ASCII letters lower-cased; every other byte unchanged.
std::string AsciiLower(std::string_view text);
// ASCII letters upper-cased; every other byte unchanged.
std::string AsciiUpper(std::string_view text);

// True when `a` and `b` are equal but for the case of ASCII letters.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace vesmar
