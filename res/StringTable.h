// The string table: every text the user sees, by number.
// The Russian texts are built in; a language file loaded at start-up replaces
// the texts it holds. Lookups after start-up are read-only, so callers may keep
// the returned reference for the life of the process.
#pragma once

#include <string>
#include <string_view>

namespace vesmar {

// Error messages have ids kMessageBase + code - 1 (codes 1..128).
inline constexpr unsigned kMessageBase = 59392;

// The text with this id in the active table; empty when the id is unknown.
const std::string& LoadString(unsigned id);

// The file name of the English language file, without a folder.
inline constexpr std::string_view kLanguageFileName = "Vsm33enu.txt";

// Reads a language file (UTF-8 lines "id<TAB>text", "\n" in a text stands for
// a line break) and makes its texts replace the built-in ones. Returns false
// and changes nothing when the file cannot be read.
bool LoadLanguageFile(const std::string& path);

// Back to the built-in texts only.
void UseBuiltInStrings();

}  // namespace vesmar
