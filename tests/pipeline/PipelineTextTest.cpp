#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/pipeline/PipelineText.h"

namespace vesmar {
namespace {

struct LookupCase {
    std::string text;
    std::string key;
    bool found;
    std::string value;
};

TEST(GetElementTest, Cases) {
    const std::vector<LookupCase> cases = {
        {"Name(abc)", "Name", true, "abc"},
        {"name(abc)", "NAME", true, "abc"},
        {"xxNAME( abc \t\r\n\v\f)", "Name", true, "abc"},
        {"Name()", "Name", true, ""},
        {"Name(  )", "Name", true, ""},
        {"Name( Mixed Case )", "name", true, "Mixed Case"},
        {"Source(select count(*) from t)", "Source", true, "select count(*) from t"},
        {"Source(f(g(x)) y) tail)", "Source", true, "f(g(x)) y"},
        {"Name(a(b)c(d)e) z", "Name", true, "a(b)c(d)e"},
        {"Name(a)(b)", "Name", true, "a"},
        {"a) Name(b)", "Name", true, "b"},
        {"Name(first) Name(second)", "Name", true, "first"},
        {"Job Source(x) Source(y)", "Source", true, "x"},
        {"Name(line one\nline two\n)", "Name", true, "line one\nline two"},
        {"Имя(Привет) Name(Мир)", "name", true, "Мир"},
        {"Имя(Привет)", "Имя", true, "Привет"},
        // Only ASCII letters are folded.
        {"ИМЯ(x)", "имя", false, ""},
        // Unbalanced: one "(" more than ")".
        {"Source(select max(id from t)", "Source", false, ""},
        {"Name((a)", "Name", false, ""},
        {"Name(abc", "Name", false, ""},
        // The key must be followed directly by "(".
        {"Name (abc)", "Name", false, ""},
        {"Nam(e)", "Name", false, ""},
        // Key at the very end of the text.
        {"xx Name", "Name", false, ""},
        {"xx Name(", "Name", false, ""},
        {"", "Name", false, ""},
    };
    for (const LookupCase& c : cases) {
        std::string value = "unchanged";
        const bool found = GetElement(c.text, c.key, value);
        EXPECT_EQ(found, c.found) << "text: " << c.text << " key: " << c.key;
        EXPECT_EQ(value, c.found ? c.value : "unchanged") << "text: " << c.text;
    }
}

TEST(GetAttributeTest, Cases) {
    const std::vector<LookupCase> cases = {
        {"DSN=base;UID=sa;PWD=secret", "PWD", true, "secret"},
        {"dsn=Base1;uid=x", "DSN", true, "Base1"},
        {"DSN=base;UID=sa;pwd=Secret", "Pwd", true, "Secret"},
        {"process=ADD owner=dbo table=clients", "table", true, "clients"},
        {"process=ADD owner=dbo table=clients", "PROCESS", true, "ADD"},
        {"owner=dbo.clients table=t", "owner", true, "dbo"},
        {"owner= table=t", "owner", true, ""},
        {"k=", "k", true, ""},
        {"text k=value", "k", true, "value"},
        // The first occurrence anywhere wins, even inside a longer word.
        {"subtable=x table=y", "table", true, "x"},
        {"k", "k", false, ""},
        {"k =x", "k", false, ""},
        {"", "k", false, ""},
    };
    for (const LookupCase& c : cases) {
        std::string value = "unchanged";
        const bool found = GetAttribute(c.text, c.key, value);
        EXPECT_EQ(found, c.found) << "text: " << c.text << " key: " << c.key;
        EXPECT_EQ(value, c.found ? c.value : "unchanged") << "text: " << c.text;
    }
}

TEST(GetAttributeTest, EachDelimiterEndsTheValue) {
    for (char delimiter : std::string(" \t\r\n.,:;()=")) {
        const std::string text = std::string("k=ab") + delimiter + "cd";
        std::string value;
        ASSERT_TRUE(GetAttribute(text, "k", value)) << int(delimiter);
        EXPECT_EQ(value, "ab") << "delimiter " << int(delimiter);
    }
    // Anything else belongs to the value, Cyrillic and braces included.
    std::string value;
    ASSERT_TRUE(GetAttribute("k=a-b_c{d}/Ж!'\"e", "k", value));
    EXPECT_EQ(value, "a-b_c{d}/Ж!'\"e");
}

// The look-ups get views into larger buffers: the characters just past the
// view must never be seen.
TEST(PipelineTextTest, NeverReadsPastTheView) {
    const std::string buffer = "Name(abc) k=value";
    std::string value;
    EXPECT_FALSE(GetElement(std::string_view(buffer).substr(0, 8), "Name", value));
    EXPECT_FALSE(GetElement(std::string_view(buffer).substr(0, 4), "Name", value));
    EXPECT_TRUE(GetElement(std::string_view(buffer).substr(0, 9), "Name", value));
    EXPECT_EQ(value, "abc");

    ASSERT_TRUE(GetAttribute(std::string_view(buffer).substr(0, 14), "k", value));
    EXPECT_EQ(value, "va");
    EXPECT_FALSE(GetAttribute(std::string_view(buffer).substr(0, 11), "k", value));
}

// Random texts from the pieces that matter: whatever is found must be a piece
// of the text, an element value holds balanced parentheses and an attribute
// value no delimiter.
TEST(PipelineTextTest, RandomTextsGiveValuesFromTheText) {
    using namespace std::string_literals;
    const std::vector<std::string> pieces = {"Name(", "nAMe=", "(",    ")", "=", ";",     ".",
                                             " ",     "\t",    "\r\n", "x", "Ж", "\xFF"s, "\0"s};
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<std::size_t> length(0, 30);
    int elementsFound = 0;
    int attributesFound = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const std::size_t size = length(random);
        for (std::size_t i = 0; i < size; ++i) text += pieces[pick(random)];

        std::string value;
        if (GetElement(text, "name", value)) {
            ++elementsFound;
            EXPECT_NE(text.find(value), std::string::npos) << text;
            EXPECT_EQ(TrimBlanks(value), value) << text;
            // The matching ")" leaves as many "(" as ")" inside the value.
            EXPECT_EQ(std::count(value.begin(), value.end(), '('),
                      std::count(value.begin(), value.end(), ')'))
                << text;
        }
        if (GetAttribute(text, "nAMe", value)) {
            ++attributesFound;
            EXPECT_NE(text.find(value), std::string::npos) << text;
            EXPECT_EQ(value.find_first_of(std::string(" \t\r\n.,:;()=")), std::string::npos)
                << text;
        }
    }
    // The alphabet is built so that both kinds are met.
    EXPECT_GT(elementsFound, 0);
    EXPECT_GT(attributesFound, 0);
}

}  // namespace
}  // namespace vesmar
