/*
 * Checks how ParseFieldMap turns ";"-separated items of the form
 * flag:name(type,length,precision)=value into _FLD_INFO records. Tables written by hand give the
 * exact records for maps that parse and for maps whose type bracket never closes, and ExpectItems
 * compares both kinds member by member. Two more tests build their text from generators with a
 * fixed seed: one writes valid maps and expects the same records back, the other feeds random
 * characters and checks only rules that hold for any input. The one-character markers that begin a
 * value are also checked on their own through ValueKindOfMarker.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/db/TypeNames.h"
#include "engine/pipeline/FieldMap.h"

namespace vesmar {
namespace {

// The tables below fill this by position, so changing the member order shifts every expected
// value. A typeText of "*" means the item had no brackets, while "" means the brackets were empty
// or never closed.
struct Item {
    int flag;
    std::string name;
    std::string typeText;
    int sqlType;
    int length;
    int precision;
    int valueKind;
    std::string value;
};

void ExpectItems(const FieldList& fields, const std::vector<Item>& expected,
                 const std::string& context) {
    // ASSERT leaves only this helper when the counts differ. That keeps the indexing below in
    // range, and the caller still goes on to its next text.
    ASSERT_EQ(fields.size(), expected.size()) << context;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const _FLD_INFO& f = fields[i];
        const Item& e = expected[i];
        EXPECT_EQ(f.Flag, e.flag) << context << " #" << i;
        EXPECT_EQ(f.FieldName, e.name) << context << " #" << i;
        EXPECT_EQ(f.TypeText, e.typeText) << context << " #" << i;
        EXPECT_EQ(f.SqlType, e.sqlType) << context << " #" << i;
        EXPECT_EQ(f.Length, e.length) << context << " #" << i;
        EXPECT_EQ(f.Precision, e.precision) << context << " #" << i;
        EXPECT_EQ(f.ValueKind, e.valueKind) << context << " #" << i;
        EXPECT_EQ(f.ValueText, e.value) << context << " #" << i;
        // Item has no member for Code because a field map never fills it, so it must stay empty in
        // each record.
        EXPECT_EQ(f.Code, "") << context << " #" << i;
    }
}

// Each text must return true and give exactly the listed records. In "SUM(N,10,2)=:RATE" the type
// N gives code 2, 10 and 2 become length and precision, the marker ":" gives value kind 2, and
// RATE is left as the value.
TEST(FieldMapTest, ReadsWellFormedMaps) {
    struct Case {
        std::string text;
        std::vector<Item> expected;
    } cases[] = {
        {"", {}},
        {" \r\n ", {}},
        {"K:ID(I)", {{1, "ID", "I", 4, 0, 0, 0, ""}}},
        {"SUM(N,10,2)=:RATE", {{0, "SUM", "N", 2, 10, 2, 2, "RATE"}}},
        {"A=#B", {{0, "A", "*", 0, 0, 0, 6, "B"}}},
        {"A=plain text", {{0, "A", "*", 0, 0, 0, 0, "plain text"}}},
        {"NAME", {{0, "NAME", "*", 0, 0, 0, 0, ""}}},
        // Every marker.
        {"a=^1;b=+SEQ;c=:P;d=&C;e=$F;f=~S;g=#D;h=!E;i=<;j=%sum(x);k=@proc(1)",
         {{0, "a", "*", 0, 0, 0, 0, "1"},
          {0, "b", "*", 0, 0, 0, 1, "SEQ"},
          {0, "c", "*", 0, 0, 0, 2, "P"},
          {0, "d", "*", 0, 0, 0, 3, "C"},
          {0, "e", "*", 0, 0, 0, 4, "F"},
          {0, "f", "*", 0, 0, 0, 5, "S"},
          {0, "g", "*", 0, 0, 0, 6, "D"},
          {0, "h", "*", 0, 0, 0, 7, "E"},
          {0, "i", "*", 0, 0, 0, 8, ""},
          {0, "j", "*", 0, 0, 0, 9, "sum(x)"},
          {0, "k", "*", 0, 0, 0, 10, "proc(1)"}}},
        // Flags in any case and with white space; an unknown flag gives 0.
        {"k : A; n:B; F:C; t:D; X:E; :F",
         {{1, "A", "*", 0, 0, 0, 0, ""},
          {2, "B", "*", 0, 0, 0, 0, ""},
          {4, "C", "*", 0, 0, 0, 0, ""},
          {5, "D", "*", 0, 0, 0, 0, ""},
          {0, "E", "*", 0, 0, 0, 0, ""},
          {0, "F", "*", 0, 0, 0, 0, ""}}},
        // Type texts are upper-cased; full names and codes both read.
        {"A (varchar , 50); B(dc,12,3); C(Integer); D( ts ); E(money,5)",
         {{0, "A", "VARCHAR", 12, 50, 0, 0, ""},
          {0, "B", "DC", 3, 12, 3, 0, ""},
          {0, "C", "INTEGER", 4, 0, 0, 0, ""},
          {0, "D", "TS", 11, 0, 0, 0, ""},
          {0, "E", "MONEY", 0, 5, 0, 0, ""}}},
        // "F" and "T" are FLOAT and TIME as types, flags before ":".
        {"F:A(F);T:B(T)", {{4, "A", "F", 6, 0, 0, 0, ""}, {5, "B", "T", 10, 0, 0, 0, ""}}},
        // Numbers: sign, white space, stop at a non-digit, no digits read 0.
        {"A(N, -5 , +3x);B(VA,abc);C(VA,);D(N,,7);E(N,1,2,3)",
         {{0, "A", "N", 2, -5, 3, 0, ""},
          {0, "B", "VA", 12, 0, 0, 0, ""},
          {0, "C", "VA", 12, 0, 0, 0, ""},
          {0, "D", "N", 2, 0, 7, 0, ""},
          {0, "E", "N", 2, 1, 2, 0, ""}}},
        {"A(VA,99999999999)", {{0, "A", "VA", 12, 2147483647, 0, 0, ""}}},
        {"A(VA,-99999999999)", {{0, "A", "VA", 12, -2147483647 - 1, 0, 0, ""}}},
        // The value may hold ":", "=" and brackets; it is trimmed.
        {"K:A(I)=:P;B=^ a:b(c)=d ;C= x",
         {{1, "A", "I", 4, 0, 0, 2, "P"},
          {0, "B", "*", 0, 0, 0, 0, "a:b(c)=d"},
          {0, "C", "*", 0, 0, 0, 0, "x"}}},
        // "=" at the very end of an item, and a marker with nothing after it.
        {"A=;B=:", {{0, "A", "*", 0, 0, 0, 0, ""}, {0, "B", "*", 0, 0, 0, 2, ""}}},
        // Empty brackets; text after ")" is ignored.
        {"A();B(I)junk", {{0, "A", "", 0, 0, 0, 0, ""}, {0, "B", "I", 4, 0, 0, 0, ""}}},
        // Items wrapped with CR LF; a ";" after the last item adds nothing.
        {"K:ID(I)=$ID;\r\nNAME(VA,40)=$NAME;",
         {{1, "ID", "I", 4, 0, 0, 4, "ID"}, {0, "NAME", "VA", 12, 40, 0, 4, "NAME"}}},
        // Empty items are accepted as nameless records.
        {"A;;B",
         {{0, "A", "*", 0, 0, 0, 0, ""},
          {0, "", "*", 0, 0, 0, 0, ""},
          {0, "B", "*", 0, 0, 0, 0, ""}}},
    };
    for (const Case& c : cases) {
        // A fresh list for each text keeps the records of one case out of the next.
        FieldList fields;
        EXPECT_TRUE(ParseFieldMap(c.text, fields)) << c.text;
        ExpectItems(fields, c.expected, c.text);
    }
}

// On failure the list keeps the records up to and including the broken item, and reading stops
// there. "K:ID(I);NAME(VA,40=$X;C" leaves ID complete and NAME with kind 4 and value X but no type
// or length, and C is not read.
TEST(FieldMapTest, FailsOnBracketsThatNeverClose) {
    struct Case {
        std::string text;
        std::vector<Item> kept;
    } cases[] = {
        {"A(I", {{0, "A", "", 0, 0, 0, 0, ""}}},
        {"(", {{0, "", "", 0, 0, 0, 0, ""}}},
        {"K:ID(I);NAME(VA,40=$X;C",
         {{1, "ID", "I", 4, 0, 0, 0, ""}, {0, "NAME", "", 0, 0, 0, 4, "X"}}},
        // A ")" in the value does not close the type bracket.
        {"A(I=x)", {{0, "A", "", 0, 0, 0, 0, "x)"}}},
        // The ")" of the next item does not count either.
        {"A(I;B(I)", {{0, "A", "", 0, 0, 0, 0, ""}}},
    };
    for (const Case& c : cases) {
        FieldList fields;
        EXPECT_FALSE(ParseFieldMap(c.text, fields)) << c.text;
        ExpectItems(fields, c.kept, c.text);
    }
}

// The code of a marker is its position in this string, so "&" gives 3. Other characters give -1,
// which keeps them apart from "^" with its code 0.
TEST(FieldMapTest, ValueKindOfMarker) {
    const std::string markers = "^+:&$~#!<%@";
    for (std::size_t i = 0; i < markers.size(); ++i) {
        EXPECT_EQ(ValueKindOfMarker(markers[i]), static_cast<int>(i)) << markers[i];
    }
    for (char c : std::string("a *=;()'\"?")) EXPECT_EQ(ValueKindOfMarker(c), -1) << c;
}

// Maps written the way the job table page writes them read back the same.
TEST(FieldMapTest, ReadsBackWhatTheTablePageWrites) {
    // The draw below takes random() % 19, so that number must follow the length of this list.
    const char* codes[] = {"A",  "VA", "LVA", "DC", "N",  "SI",  "I", "R", "F", "DB",
                           "BT", "TI", "BI",  "B",  "VB", "LVB", "D", "T", "TS"};
    // Runs parallel to flagCodes. The "*" at index 0 stands for no flag: it is not written to the
    // map, and 0 is expected back.
    const char* flags[] = {"*", "K", "N", "F", "T"};
    const int flagCodes[] = {0, 1, 2, 4, 5};
    const std::string markers = "^+:&$~#!<%@";
    // Names avoid ":", "(", "=" and ";", which would end them early. Values may hold the first
    // three, but not ";", which ends the item.
    const std::vector<std::string> nameLetters = {"a", "Z", "_", "1", "Ж", " "};
    const std::vector<std::string> valueLetters = {"a", "Z", ":", "(", ")", "=", " ", ",", "ё"};
    // The fixed seed makes each run draw the same maps, so a failure can be repeated.
    std::mt19937 random(4242);
    // Draws minimum to minimum + 5 letters and strips spaces at both ends, because the reader
    // trims them and the comparison would fail. If only spaces were drawn, "x" takes their place.
    auto word = [&](const std::vector<std::string>& letters, int minimum) {
        std::string text;
        const int length = static_cast<int>(random() % 6) + minimum;
        for (int i = 0; i < length; ++i) text += letters[random() % letters.size()];
        while (!text.empty() && text.back() == ' ') text.pop_back();
        while (!text.empty() && text.front() == ' ') text.erase(0, 1);
        if (minimum > 0 && text.empty())
            text = "x";
        return text;
    };
    for (int round = 0; round < 300; ++round) {
        std::vector<Item> expected;
        std::string text;
        std::string line;
        const int count = static_cast<int>(random() % 8) + 1;
        for (int i = 0; i < count; ++i) {
            // Value-initialized, so sizes, type code and value that are not drawn below stay 0 or
            // empty, as the reader leaves them.
            Item e{};
            const int flag = static_cast<int>(random() % 5);
            e.flag = flagCodes[flag];
            e.name = word(nameLetters, 1);
            std::string item = flag == 0 ? "" : std::string(flags[flag]) + ":";
            item += e.name;
            if (random() % 4 == 0) {
                e.typeText = "*";
            } else {
                e.typeText = codes[random() % 19];
                // Taken from TypeCodeOf, so this test only shows that the reader agrees with that
                // function. The code numbers themselves are pinned in the tables above.
                e.sqlType = TypeCodeOf(e.typeText);
                item += "(" + e.typeText;
                // 0 writes the type alone, 1 adds a length, and 2 adds a length and a precision,
                // since a precision can only stand behind a length.
                const int sizes = static_cast<int>(random() % 3);
                if (sizes >= 1) {
                    e.length = static_cast<int>(random() % 4000);
                    item += "," + std::to_string(e.length);
                }
                if (sizes == 2) {
                    e.precision = static_cast<int>(random() % 20);
                    item += "," + std::to_string(e.precision);
                }
                item += ")";
            }
            if (random() % 3 != 0) {
                e.valueKind = static_cast<int>(random() % markers.size());
                e.value = word(valueLetters, 1);
                // The marker is written even for kind 0. A drawn value may begin with ":", and
                // "=:a" would read as kind 2 with value "a", while "=^:a" gives kind 0 with value
                // ":a".
                item += "=" + std::string(1, markers[e.valueKind]) + e.value;
            }
            if (i > 0) {
                line += ";";
                // The ";" is already counted and stays at the end of the old line, so the CR LF
                // lands before the next item's name, where it is trimmed. With 70 characters in
                // the line, an item of 10 still fits and one of 11 starts a new line.
                if (line.size() + item.size() > 80) {
                    text += line + "\r\n";
                    line.clear();
                }
            }
            line += item;
            expected.push_back(e);
        }
        text += line;
        FieldList fields;
        EXPECT_TRUE(ParseFieldMap(text, fields)) << text;
        ExpectItems(fields, expected, text);
    }
}

// Malformed input of every shape: the reader ends, stays inside the text and
// keeps its records consistent.
TEST(FieldMapTest, SurvivesArbitraryText) {
    // The last two bytes form one UTF-8 letter but are drawn singly, so broken sequences occur
    // too.
    const std::string alphabet = " ;:=(),KNFTIva^+:&$~#!<%@\r\n\t09-\xD0\x96";
    std::mt19937 random(99);
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
        FieldList fields;
        const bool ok = ParseFieldMap(text, fields);
        std::size_t semicolons = 0;
        for (char c : text) semicolons += c == ';';
        // Semicolons separate items, so "A;;B" with two of them gives at most three records.
        EXPECT_LE(fields.size(), semicolons + 1) << text;
        for (const _FLD_INFO& f : fields) {
            EXPECT_TRUE(f.Flag == 0 || f.Flag == 1 || f.Flag == 2 || f.Flag == 4 || f.Flag == 5)
                << text;
            EXPECT_GE(f.ValueKind, 0) << text;
            EXPECT_LE(f.ValueKind, 10) << text;
            // Holds for failed maps too, since the name ends before the first "=" of its item.
            EXPECT_EQ(f.FieldName.find('='), std::string::npos) << text;
        }
        if (ok) {
            for (const _FLD_INFO& f : fields) {
                EXPECT_EQ(f.SqlType, f.TypeText == "*" ? 0 : TypeCodeOf(f.TypeText)) << text;
                EXPECT_EQ(f.FieldName.find('('), std::string::npos) << text;
            }
        } else {
            // The item with the open bracket is kept, so a failed map leaves at least one record,
            // as "(" does above.
            EXPECT_FALSE(fields.empty()) << text;
        }
    }
}

}  // namespace
}  // namespace vesmar
