/*
 * Checks the rules for SQL type codes: reading names and short codes, turning codes back into
 * short codes, default values by type, and choosing a replacement for a type that a data source
 * lacks. The functions under test work on plain numbers and strings, so no database is needed.
 * Date and time types appear under two sets of codes, 9 to 11 and 91 to 93, and much of the
 * checking makes sure that both are treated as the same types.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "engine/db/TypeNames.h"

namespace vesmar {
namespace {

// Keeps the order of the given codes, since some tests depend on the choice not following that
// order. Only the name and the code are set, so 8 becomes a type called "t8".
TypeList TypesOf(const std::vector<int>& codes) {
    TypeList types;
    for (int code : codes) {
        _TYPE_INFO type;
        type.TypeName = "t" + std::to_string(code);
        type.DataType = code;
        types.push_back(type);
    }
    return types;
}

// Case is ignored, but otherwise the text must match as a whole: a leading or trailing blank, a
// line break or a longer name such as VARCHAR2 gives 0. Names yield the older date codes, 9 to 11,
// and not 91 to 93.
TEST(TypeNamesTest, TypeCodeOfReadsNamesAndShortCodesInAnyCase) {
    struct Case {
        const char* text;
        int code;
    } cases[] = {
        {"integer", 4},    {"Integer", 4}, {"INTEGER", 4},
        {"I", 4},          {"i", 4},       {" integer", 0},
        {"integer ", 0},   {" I", 0},      {"", 0},
        {"INT", 0},        {"BIT", -7},    {"bt", -7},
        {"TinyInt", -6},   {"TI", -6},     {"SmallInt", 5},
        {"SI", 5},         {"BigInt", -5}, {"BI", -5},
        {"Real", 7},       {"R", 7},       {"Float", 6},
        {"F", 6},          {"Double", 8},  {"DB", 8},
        {"Decimal", 3},    {"DC", 3},      {"Numeric", 2},
        {"N", 2},          {"char", 1},    {"A", 1},
        {"VarChar", 12},   {"va", 12},     {"LongVarChar", -1},
        {"LVA", -1},       {"Binary", -2}, {"B", -2},
        {"VarBinary", -3}, {"VB", -3},     {"LongVarBinary", -4},
        {"LVB", -4},       {"date", 9},    {"D", 9},
        {"time", 10},      {"T", 10},      {"timestamp", 11},
        {"TS", 11},        {"*", 0},       {"K", 0},
        {"VARCHAR2", 0},   {"I\n", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TypeCodeOf(c.text), c.code) << "text \"" << c.text << "\"";
    }
}

// The round trip starts from the short codes, because the other direction is not unique: 9 and 91
// both give "D", while "D" reads back as 9. Codes without a short code, the national types -8 and
// -9 among them, give an empty string.
TEST(TypeNamesTest, ShortCodeOfIsTheReverseOfTypeCodeOf) {
    const char* shortCodes[] = {"BT", "TI", "SI",  "I", "BI", "R",   "F", "DB", "DC", "N",
                                "A",  "VA", "LVA", "B", "VB", "LVB", "D", "T",  "TS"};
    for (const char* shortCode : shortCodes) {
        EXPECT_EQ(ShortCodeOf(TypeCodeOf(shortCode)), shortCode) << shortCode;
    }
    struct Case {
        int code;
        const char* shortCode;
    } cases[] = {{91, "D"}, {92, "T"}, {93, "TS"}, {0, ""}, {-8, ""}, {-9, ""}, {99, ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(ShortCodeOf(c.code), c.shortCode) << "code " << c.code;
    }
}

TEST(TypeNamesTest, DefaultValueOfByType) {
    // The moment is built from local time and formatted as local time, so the expected texts hold
    // in any time zone. Months count from 0, which makes 2 March.
    std::tm local{};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_hour = 7;
    local.tm_min = 8;
    local.tm_sec = 9;
    // A negative value lets mktime find out by itself whether summer time applies; a wrong fixed
    // value could move the hour.
    local.tm_isdst = -1;
    const std::time_t moment = std::mktime(&local);
    ASSERT_NE(moment, static_cast<std::time_t>(-1));

    // Numeric types give "0", date and time types the moment itself, and texts, binaries and
    // unknown codes an empty string. The seconds are dropped: 07:08:09 becomes "07:08".
    struct Case {
        int code;
        const char* value;
    } cases[] = {
        {2, "0"},
        {3, "0"},
        {4, "0"},
        {5, "0"},
        {6, "0"},
        {7, "0"},
        {8, "0"},
        {-7, "0"},
        {-6, "0"},
        {-5, "0"},
        {9, "05.03.2024"},
        {91, "05.03.2024"},
        {10, "07:08"},
        {92, "07:08"},
        {11, "05.03.2024 07:08"},
        {93, "05.03.2024 07:08"},
        {1, ""},
        {12, ""},
        {-1, ""},
        {-2, ""},
        {-3, ""},
        {-4, ""},
        {0, ""},
        {-9, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DefaultValueOf(c.code, moment), c.value) << "code " << c.code;
    }
}

// Without a moment the current time is used, so only the shape of the text can be checked.
TEST(TypeNamesTest, DefaultValueOfNowHasTheFixedFormats) {
    EXPECT_TRUE(std::regex_match(DefaultValueOf(93), std::regex(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d)")));
    EXPECT_TRUE(std::regex_match(DefaultValueOf(9), std::regex(R"(\d\d\.\d\d\.\d{4})")));
    EXPECT_TRUE(std::regex_match(DefaultValueOf(10), std::regex(R"(\d\d:\d\d)")));
}

// Each requested code has its own list of replacements, and the first one that the source supports
// wins. With 8, 4 and -5 on offer, a request for 5 takes 4 although 8 stands first in the type
// list. The requested type itself comes before its replacements: with 12 and 1 on offer, a request
// for 1 gives 1.
TEST(TypeNamesTest, SubstituteTypeTakesTheFirstSupportedCodeOfTheList) {
    struct Case {
        std::vector<int> supported;
        int requested;
        bool found;
        int chosen;
    } cases[] = {
        // A source that supports only DOUBLE and VARCHAR.
        {{8, 12}, 5, true, 8},
        {{8, 12}, 1, true, 12},
        {{8, 12}, 9, false, 0},
        {{8, 12}, 91, false, 0},
        {{8, 12}, -7, false, 0},
        // Preference follows the list, not the order of the type list.
        {{8, 4, -5}, 5, true, 4},
        {{8, -5, 7}, 4, true, -5},
        {{6, 7}, 2, true, 6},
        {{7}, 3, true, 7},
        {{-2, -3}, -4, true, -3},
        {{-2}, -3, true, -2},
        {{-3}, -2, true, -3},
        {{4, -5}, -6, true, 4},
        {{-5}, -7, true, -5},
        {{1}, 12, true, 1},
        {{12, 1}, 1, true, 1},
        {{12}, -1, false, 0},
        {{9, 10}, 11, true, 9},
        {{10, 11}, 9, true, 11},
        // Codes outside the table have no list.
        {{1, 12, 4}, 0, false, 0},
        {{1, 12, 4}, 99, false, 0},
        {{}, 4, false, 0},
    };
    for (const Case& c : cases) {
        // A value that no row expects, so the failing rows prove that chosen is set to 0 and not
        // merely left alone.
        int chosen = -123;
        EXPECT_EQ(SubstituteType(TypesOf(c.supported), c.requested, chosen), c.found)
            << "requested " << c.requested;
        EXPECT_EQ(chosen, c.chosen) << "requested " << c.requested;
    }
}

// Old and new date codes count as equal, but the code handed back is the one the source lists: a
// request for 9 against 91 gives 91, and a request for 91 against 9 gives 9. When the exact type
// is missing another date type may step in, so a source with only 93 serves a request for 91.
TEST(TypeNamesTest, SubstituteTypeMatchesOdbc3DatesAndReturnsTheListedCode) {
    struct Case {
        std::vector<int> supported;
        int requested;
        int chosen;
    } cases[] = {
        {{91, 92, 93}, 9, 91},  {{91, 92, 93}, 91, 91}, {{91, 92, 93}, 10, 92},
        {{91, 92, 93}, 92, 92}, {{91, 92, 93}, 11, 93}, {{91, 92, 93}, 93, 93},
        {{93}, 91, 93},         {{93}, 10, 93},         {{91}, 93, 91},
        {{92}, 11, 92},         {{9}, 91, 9},
    };
    for (const Case& c : cases) {
        int chosen = 0;
        EXPECT_TRUE(SubstituteType(TypesOf(c.supported), c.requested, chosen))
            << "requested " << c.requested;
        EXPECT_EQ(chosen, c.chosen) << "requested " << c.requested;
    }
}

// Here the result is not the listed code: -8 is reported as 1, -9 as 12 and -10 as -1. The usual
// replacement rules apply after that, so a request for 1 against -9 gives 12, while -10 does not
// serve a request for 12.
TEST(TypeNamesTest, SubstituteTypeCountsNationalTypesAsNarrow) {
    struct Case {
        std::vector<int> supported;
        int requested;
        bool found;
        int chosen;
    } cases[] = {
        {{-8}, 1, true, 1},     {{-9}, 1, true, 12},   {{-9}, 12, true, 12},
        {{-8}, 12, true, 1},    {{-10}, -1, true, -1}, {{-10}, 12, false, 0},
        {{-9, 1}, 1, true, 1},  {{-9}, -9, true, 12},  {{-8, -9}, -8, true, 1},
        {{-10}, -10, true, -1},
    };
    for (const Case& c : cases) {
        int chosen = 0;
        EXPECT_EQ(SubstituteType(TypesOf(c.supported), c.requested, chosen), c.found)
            << "requested " << c.requested;
        EXPECT_EQ(chosen, c.chosen) << "requested " << c.requested;
    }
}

// This is equality of types and not replacement. 12 may stand in for 1 when a type is chosen, yet
// the two do not match here, and neither do 4 and -5.
TEST(TypeNamesTest, TypeMatchesPairsEquivalentCodes) {
    EXPECT_TRUE(TypeMatches(4, 4));
    EXPECT_TRUE(TypeMatches(91, 9));
    EXPECT_TRUE(TypeMatches(9, 91));
    EXPECT_TRUE(TypeMatches(93, 11));
    EXPECT_TRUE(TypeMatches(-9, 12));
    EXPECT_TRUE(TypeMatches(-8, 1));
    EXPECT_TRUE(TypeMatches(-10, -1));
    EXPECT_FALSE(TypeMatches(91, 11));
    EXPECT_FALSE(TypeMatches(-9, 1));
    EXPECT_FALSE(TypeMatches(12, 1));
    EXPECT_FALSE(TypeMatches(4, -5));
}

}  // namespace
}  // namespace vesmar
