// The two look-ups with which pipeline text is read: elements "key(value)"
// and attributes "key=value". Connection strings have a reader of their own
// (ReadConnectItems), which knows ODBC's braces. Pure functions over the
// caller's text; they never read outside it, whatever it holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The blank and letter-case helpers the pipeline readers use with these.
#include "res/AsciiText.h"

namespace vesmar {

// Finds the element `key` + "(" (ASCII letters without regard to case, first
// occurrence anywhere) and its matching ")", pairing nested parentheses.
// On success `value` is the text between them with space and the characters
// 9..13 removed at both ends. False, `value` untouched, when the key is not
// found or the parenthesis never closes.
bool GetElement(std::string_view text, std::string_view key, std::string& value);

// Finds the attribute `key` + "=" (ASCII letters without regard to case,
// first occurrence anywhere). The value runs up to the first of space, tab,
// CR, LF, ".", ",", ":", ";", "(", ")", "=" or the end of the text; it keeps
// its case and may be empty. False, `value` untouched, when not found.
bool GetAttribute(std::string_view text, std::string_view key, std::string& value);

// True for the characters that end an attribute's value.
bool IsAttributeEnd(char c);

// Where GetAttribute finds the value: its first character and its length.
bool FindAttribute(std::string_view text, std::string_view key, std::size_t& start,
                   std::size_t& length);

}  // namespace vesmar
