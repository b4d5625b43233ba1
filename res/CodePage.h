// Single-byte code pages of the files and of text conversion.
// Inside the program text is UTF-8; pipeline, protocol and messages files are
// Windows-1251. OEM (CP866 by default) and ANSI (Windows-1251 by default) are
// the pair between which a job's text conversion maps bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vesmar {

enum class CodePage { Cp1251, Cp866, Koi8r, Iso8859_5, Cp1252 };

// Looks up a code page by a name such as "CP866", "cp1251", "windows-1251".
bool CodePageByName(std::string_view name, CodePage& page);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates
// or code points above U+10FFFF).
bool IsUtf8(std::string_view bytes);

// Where the first byte sequence that is not well-formed UTF-8 starts; npos
// when there is none.
std::size_t Utf8ErrorAt(std::string_view bytes);

// True when every character of the UTF-8 text has a byte in the code page.
bool FitsCodePage(std::string_view utf8, CodePage page);

// UTF-8 to single-byte text; a character the page cannot hold becomes "?".
// Malformed UTF-8 bytes also become "?".
std::string FromUtf8(std::string_view utf8, CodePage page);

// Single-byte text to UTF-8; bytes without a character become "?".
std::string ToUtf8(std::string_view bytes, CodePage page);

// Re-reads a text as if its bytes in page `readAs` were bytes of page
// `actual`: every character that `readAs` holds becomes the character its
// byte stands for in `actual`; other characters (and those whose byte
// `actual` leaves empty) stay. Valid UTF-8 stays valid.
std::string RereadText(std::string_view utf8, CodePage readAs, CodePage actual);

// A byte-for-byte table that maps the characters of page `from` onto the
// same characters of page `to`; bytes without a counterpart stay unchanged.
std::array<std::uint8_t, 256> ByteMapBetween(CodePage from, CodePage to);

}  // namespace vesmar
