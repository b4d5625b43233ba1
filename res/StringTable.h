// The string table: every text the user sees, by number.
// The Russian texts are built in; a language file loaded at start-up replaces
// the texts it holds. A returned reference stays valid for the life of the
// process, even across later loads (earlier tables are kept, never freed).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace vesmar {

// Error messages have ids kMessageBase + code - 1 (codes 1..128).
inline constexpr unsigned kMessageBase = 59392;

// The text with this id in the active table; empty when the id is unknown.
// An id the language file does not hold falls back to the built-in text.
const std::string& LoadString(unsigned id);

// The ids of every built-in text, ascending.
std::vector<unsigned> BuiltInStringIds();

// The file name of the English language file, without a folder.
inline constexpr std::string_view kLanguageFileName = "Vsm33enu.txt";

// Reads a language file (UTF-8 lines "id<TAB>text"; in a text "\n" stands for
// a line break, "\t" for a tab and "\\" for a backslash; lines starting with
// "#" and blank lines are ignored; malformed lines are skipped) and makes its
// texts replace the built-in ones, replacing any file loaded before. Returns
// false and changes nothing when the file cannot be read or holds no text.
bool LoadLanguageFile(const std::string& path);

// Back to the built-in texts only.
void UseBuiltInStrings();

// `text` with its inserts replaced: "%1".."%99", each optionally followed by a
// printf-style type in exclamation marks ("%1!d!"), become args[n - 1] as
// plain text (an insert without an argument becomes empty). Other "%" stay.
std::string FormatText(std::string_view text, std::initializer_list<std::string_view> args);

// FormatText of the text with this id.
std::string FormatString(unsigned id, std::initializer_list<std::string_view> args);

}  // namespace vesmar
