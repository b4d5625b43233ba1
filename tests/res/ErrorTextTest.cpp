// GetErrorText: the messages by code, the argument rules and nesting.

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>

#include "res/ErrorText.h"
#include "res/StringTable.h"

namespace vesmar {
namespace {

class ErrorTextTest : public ::testing::Test {
protected:
    // The active string table is shared by the whole process, so it is reset on both sides of a
    // test. A test that loads English and then stops at a failed ASSERT would otherwise leave
    // English texts for the next one.
    void SetUp() override { UseBuiltInStrings(); }
    void TearDown() override { UseBuiltInStrings(); }
};

TEST_F(ErrorTextTest, CasesByCodeAndArgument) {
    struct Case {
        unsigned code;
        const char* argument;
        const char* expected;
    };
    // Codes 1 to 128 have a text of their own. Codes outside that range, here 0, 129, 200 and
    // UINT_MAX, return the argument unchanged, line breaks included. A text without an insert
    // drops the argument.
    const Case cases[] = {
        {0, "abc", "abc"},
        {0, "", ""},
        {129, "abc", "abc"},
        {129, "", ""},
        {200, "line 1\nline 2", "line 1\nline 2"},
        {UINT_MAX, "abc", "abc"},
        {1, "", "Весмар не инициализирован"},
        {1, "ignored", "Весмар не инициализирован"},
        {95, "QTY", "Недопустимое поле для команды OnChange:\nQTY"},
        {108, "ignored", "Не определен массив полей"},
        {120, "x", "Недостаточно параметров"},
        {22, "", "Невозможно открыть файл:\n"},
        {85, "NAME", "Не найдено поле в таблице приемника\nсо ссылкой на поле источника:\nNAME"},
        {128, "t", "Ошибка выполнения обратной операции:\nt"},
        // The argument is plain text: an insert inside it is not expanded again.
        {20, "a%1b", "Файл не найден:\na%1b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetErrorText(c.code, c.argument), c.expected)
            << "code " << c.code << ", argument \"" << c.argument << "\"";
    }
}

TEST_F(ErrorTextTest, AbsentArgumentIsEmpty) {
    EXPECT_EQ(GetErrorText(0), "");
    EXPECT_EQ(GetErrorText(300), "");
    EXPECT_EQ(GetErrorText(120), "Недостаточно параметров");
    // The line break before the insert belongs to the message, so it stays when the argument is
    // empty.
    EXPECT_EQ(GetErrorText(79), "Не найден параметр:\n");
}

TEST_F(ErrorTextTest, NestingKeepsEveryContextInOrder) {
    const std::string driver = "[SQLite]no such table: goods (1)";
    std::string error = driver;
    // Each call puts its own text in front of what it is given, so the context added last is read
    // first: 58 wraps the driver text, then 44 goes above both.
    error = GetErrorText(58, error);
    error = GetErrorText(44, error);
    EXPECT_EQ(error,
              "Подготовка таблицы источника:\n"
              "Подготовка SQL Select таблицы источника:\n" +
                  driver);
    // A caller with nothing to add passes the text on: code 0 keeps it whole.
    EXPECT_EQ(GetErrorText(0, error), error);
}

// Every code has its own text, and the texts that take an argument are
// exactly those whose message ends in ":\n%1".
TEST_F(ErrorTextTest, EveryCodeHasItsOwnText) {
    const std::set<unsigned> withoutArgument = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,  11, 12,
                                                13, 14, 15, 16, 33, 34, 35, 38, 39, 108, 120};
    std::set<std::string> seen;
    for (unsigned code = 1; code <= 128; ++code) {
        // Message ids start at kMessageBase for code 1, hence the minus one: code 120 is read from
        // kMessageBase + 119.
        const std::string& text = LoadString(kMessageBase + code - 1);
        ASSERT_FALSE(text.empty()) << "code " << code;
        // insert reports false in second when the set already holds the text, which is how a
        // duplicate shows up.
        EXPECT_TRUE(seen.insert(text).second) << "code " << code << " repeats a text: " << text;
        const bool takesArgument = withoutArgument.count(code) == 0;
        EXPECT_EQ(text.find("%1") != std::string::npos, takesArgument) << "code " << code;
        if (takesArgument) {
            EXPECT_TRUE(text.ends_with(":\n%1")) << "code " << code << ": " << text;
            // Cutting two characters removes the closing "%1" and keeps the line break, so the
            // expected text is the message, a new line and then ARG.
            EXPECT_EQ(GetErrorText(code, "ARG"), text.substr(0, text.size() - 2) + "ARG");
        } else {
            EXPECT_EQ(GetErrorText(code, "ARG"), text) << "code " << code;
        }
    }
}

TEST_F(ErrorTextTest, EnglishTextsComeFromTheLanguageFile) {
    ASSERT_TRUE(LoadLanguageFile(VESMAR_SOURCE_DIR "/res/Vsm33enu.txt"));
    EXPECT_EQ(GetErrorText(95, "QTY"), "Invalid field for an OnChange command:\nQTY");
    EXPECT_EQ(GetErrorText(120, "x"), "Not enough parameters");
    EXPECT_EQ(GetErrorText(129, "abc"), "abc");
    // Going back within the same test shows that a loaded language leaves no trace in the built-in
    // texts.
    UseBuiltInStrings();
    EXPECT_EQ(GetErrorText(120), "Недостаточно параметров");
}

}  // namespace
}  // namespace vesmar
