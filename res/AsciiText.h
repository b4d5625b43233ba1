// Text helpers that look only at ASCII: blanks, letter case and comparing
// names without regard to case. Other bytes (UTF-8 sequences, Windows-1251
// letters) pass through unchanged, whatever the process's locale is.
#pragma once

#include <string>
#include <string_view>

namespace vesmar {

// True for space and the characters 9..13.
bool IsBlank(char c);

// `text` without blanks (IsBlank) at both ends.
std::string_view TrimBlanks(std::string_view text);
// `text` without blanks at its start.
std::string_view TrimLeft(std::string_view text);
// `text` without blanks at its end.
std::string_view TrimRight(std::string_view text);

// The ASCII letter lower-cased; every other byte unchanged.
char AsciiLower(char c);
// ASCII letters lower-cased; every other byte unchanged.
std::string AsciiLower(std::string_view text);
// ASCII letters upper-cased; every other byte unchanged.
std::string AsciiUpper(std::string_view text);

// True when `a` and `b` are equal but for the case of ASCII letters.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace vesmar
