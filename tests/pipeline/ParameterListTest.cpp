#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/db/TypeNames.h"
#include "engine/pipeline/ParameterList.h"

namespace vesmar {
namespace {

struct Parameter {
    std::string typeText;
    int sqlType;
    std::string code;
    std::string caption;
    std::string value;
};

void ExpectParameters(const FieldList& fields, const std::vector<Parameter>& expected,
                      const std::string& context) {
    ASSERT_EQ(fields.size(), expected.size()) << context;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const _FLD_INFO& f = fields[i];
        const Parameter& e = expected[i];
        EXPECT_EQ(f.TypeText, e.typeText) << context << " #" << i;
        EXPECT_EQ(f.SqlType, e.sqlType) << context << " #" << i;
        EXPECT_EQ(f.Code, e.code) << context << " #" << i;
        EXPECT_EQ(f.FieldName, e.caption) << context << " #" << i;
        EXPECT_EQ(f.ValueText, e.value) << context << " #" << i;
        // The reader touches nothing else.
        EXPECT_EQ(f.Length, 0) << context << " #" << i;
        EXPECT_EQ(f.Precision, 0) << context << " #" << i;
        EXPECT_EQ(f.Flag, 0) << context << " #" << i;
        EXPECT_EQ(f.ValueKind, 0) << context << " #" << i;
    }
}

TEST(ParameterListTest, ReadsWellFormedLists) {
    struct Case {
        std::string text;
        std::vector<Parameter> expected;
    } cases[] = {
        {"", {}},
        {" \r\n\t ", {}},
        {"char NAME(Имя клиента)=Иванов, date DT(Дата)",
         {{"char", 1, "NAME", "Имя клиента", "Иванов"}, {"date", 9, "DT", "Дата", ""}}},
        // A "," after the last item adds nothing.
        {"integer N(Number)=5,", {{"integer", 4, "N", "Number", "5"}}},
        // Several spaces, white space around every part, CR LF between items.
        {"  INTEGER   A  (  First one  )  =  12  ,\r\nTimeStamp B(Second)=01.02.2024 10:00",
         {{"integer", 4, "A", "First one", "12"},
          {"timestamp", 11, "B", "Second", "01.02.2024 10:00"}}},
        // Text between ")" and "=" is ignored; the value is all after the first "=".
        {"numeric P(Rate) ignored = 1=2", {{"numeric", 2, "P", "Rate", "1=2"}}},
        // Without "=" after ")" there is no value even if text follows.
        {"time T(At) 10:00", {{"time", 10, "T", "At", ""}}},
        // An unknown type name is kept with code 0; an empty caption is allowed.
        {"money M()=3", {{"money", 0, "M", "", "3"}}},
        // The caption may contain "(" and "=".
        {"char C(a(b=c)=d", {{"char", 1, "C", "a(b=c", "d"}}},
        // An empty code is accepted.
        {"char (Caption)", {{"char", 1, "", "Caption", ""}}},
        // The code is what stands before "(", spaces inside included.
        {"char a b(c)", {{"char", 1, "a b", "c", ""}}},
        {"char A(x)=", {{"char", 1, "A", "x", ""}}},
    };
    for (const Case& c : cases) {
        FieldList fields;
        EXPECT_TRUE(ParseParameters(c.text, fields)) << c.text;
        ExpectParameters(fields, c.expected, c.text);
    }
}

TEST(ParameterListTest, FailsOnAnItemWithoutSpaceOrBrackets) {
    struct Case {
        std::string text;
        std::vector<Parameter> kept;  // records left in the list
    } cases[] = {
        // No "(": the whole list fails after the records before it.
        {"char A(a)=1, integer B, date C(c)",
         {{"char", 1, "A", "a", "1"}, {"integer", 4, "", "", ""}}},
        // No space: nothing is appended for the item.
        {"char A(a), integer", {{"char", 1, "A", "a", ""}}},
        {"char A(a), B(b)", {{"char", 1, "A", "a", ""}}},
        // No ")".
        {"char A(a", {{"char", 1, "A", "", ""}}},
        {"char A", {{"char", 1, "", "", ""}}},
        {"char ", {}},
        // An empty item in the middle has no space.
        {"char A(a),,char B(b)", {{"char", 1, "A", "a", ""}}},
        {",char A(a)", {}},
        {"(", {}},
        {")", {}},
        {"=", {}},
    };
    for (const Case& c : cases) {
        FieldList fields;
        EXPECT_FALSE(ParseParameters(c.text, fields)) << c.text;
        ExpectParameters(fields, c.kept, c.text);
    }
}

TEST(ParameterListTest, EmptiesTheListFirst) {
    FieldList fields(3);
    fields[0].FieldName = "old";
    EXPECT_TRUE(ParseParameters("char A(a)", fields));
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].Code, "A");

    EXPECT_TRUE(ParseParameters("", fields));
    EXPECT_TRUE(fields.empty());
}

// Lists written the way the parameters dialog writes them read back the same.
TEST(ParameterListTest, ReadsBackWhatTheDialogWrites) {
    const char* types[] = {"char", "integer", "numeric", "date", "time", "timestamp"};
    const std::vector<std::string> letters = {"a", "b", "X", "_", "0", "9", " ", ".",
                                              ":", ";", "=", "(", ")", ",", "Ж", "ё"};
    std::mt19937 random(12345);
    auto word = [&](bool allowEmpty, const std::string& forbidden) {
        std::string text;
        const int length = static_cast<int>(random() % 6) + (allowEmpty ? 0 : 1);
        for (int i = 0; i < length; ++i) {
            const std::string& c = letters[random() % letters.size()];
            if (forbidden.find(c) == std::string::npos)
                text += c;
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        while (!text.empty() && text.front() == ' ') text.erase(0, 1);
        if (!allowEmpty && text.empty())
            text = "x";
        return text;
    };
    for (int round = 0; round < 200; ++round) {
        std::vector<Parameter> expected;
        std::string text;
        std::string line;
        const int count = static_cast<int>(random() % 6) + 1;
        for (int i = 0; i < count; ++i) {
            Parameter p;
            p.typeText = types[random() % 6];
            p.sqlType = TypeCodeOf(p.typeText);
            p.code = word(false, " ,()");
            p.caption = word(true, ",)");
            p.value = word(true, ",");
            std::string item = p.typeText + " " + p.code + "(" + p.caption + ")";
            if (!p.value.empty())
                item += "=" + p.value;
            if (i > 0) {
                line += ",";
                if (line.size() + item.size() > 80) {
                    text += line + "\r\n";
                    line.clear();
                }
            }
            line += item;
            expected.push_back(p);
        }
        text += line;
        FieldList fields;
        EXPECT_TRUE(ParseParameters(text, fields)) << text;
        ExpectParameters(fields, expected, text);
    }
}

// Malformed input of every shape: the reader ends, stays inside the text and
// keeps its records consistent.
TEST(ParameterListTest, SurvivesArbitraryText) {
    const std::string alphabet = " ,()=\r\n\tcharINTEGERdate\xD0\x96x";
    std::mt19937 random(777);
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
        FieldList fields;
        const bool ok = ParseParameters(text, fields);
        std::size_t commas = 0;
        for (char c : text) commas += c == ',';
        EXPECT_LE(fields.size(), commas + 1) << text;
        for (const _FLD_INFO& f : fields) {
            EXPECT_EQ(f.SqlType, TypeCodeOf(f.TypeText)) << text;
            EXPECT_EQ(f.TypeText.find(' '), std::string::npos) << text;
            EXPECT_EQ(f.TypeText.find(','), std::string::npos) << text;
        }
        if (ok) {
            for (const _FLD_INFO& f : fields) {
                EXPECT_EQ(f.FieldName.find(')'), std::string::npos) << text;
                EXPECT_EQ(f.Code.find('('), std::string::npos) << text;
            }
        }
    }
}

}  // namespace
}  // namespace vesmar
