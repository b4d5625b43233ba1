// UTF-8 checks of the code page helpers: where a text stops being UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "res/CodePage.h"

namespace vesmar {
namespace {

// Runs one table of byte strings through Utf8ErrorAt and IsUtf8, so that the two must agree: UTF-8
// text gives npos and true, other bytes give the offset where the first bad sequence starts and
// false.
TEST(Utf8ErrorAtTest, FindsTheFirstSequenceThatIsNotUtf8) {
    constexpr std::size_t kNone = std::string_view::npos;
    struct Case {
        const char* label;
        std::string bytes;
        // Counted in bytes, not letters: two Cyrillic letters before a cut lead byte put the error
        // at 4.
        std::size_t at;
    };
    const Case cases[] = {
        {"empty", "", kNone},
        {"ASCII", "plain text\r\n", kNone},
        {"Cyrillic", "Привет", kNone},
        {"four bytes at the end", "a\xF0\x9F\x98\x80", kNone},
        {"Windows-1251 byte", "ab\xCA\xEE", 2},
        {"cut at the end", "Пр\xD0", 4},
        {"continuation alone", "x\x80y", 1},
        {"overlong", "\xC0\xAF", 0},
        {"surrogate", "ok\xED\xA0\x80", 2},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 0},
        {"bad second byte", "\xD0\x41", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Utf8ErrorAt(c.bytes), c.at);
        EXPECT_EQ(IsUtf8(c.bytes), c.at == kNone);
    }
}

}  // namespace
}  // namespace vesmar
