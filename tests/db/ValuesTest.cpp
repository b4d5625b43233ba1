/*
 * Exercises the life of a field's value in a copy job. CheckParameterValues tests the parameters
 * up front, ResolveValues turns names into list positions once per job, EvaluateValues fills the
 * fields for each source row, CompareRow grades how a stored row differs from what would be
 * written, and ConvertTexts repairs texts read in the wrong code page. ValuesTest runs on lists
 * built in memory, which an ExecutionContext points to; ValuesDbTest repeats the parts that need
 * SQL, next values and function values, against each available data source. Since positions are
 * plain indexes, the order of the fixture's lists matters throughout.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "engine/db/ConnectionInfo.h"
#include "engine/db/Odbc.h"
#include "engine/db/Values.h"
#include "engine/runtime/LocalTime.h"
#include "engine/runtime/Settings.h"
#include "res/CodePage.h"
#include "res/ErrorText.h"
#include "res/StringTable.h"
#include "res/TextIds.h"
#include "tests/support/TestSupport.h"

namespace vesmar {
namespace {

// Builds a field with a prepared but unfilled buffer. By default it is a literal with an empty
// text, which stands for the default value of the type, so a test that wants a reference sets kind
// and text as well.
_FLD_INFO Value(const std::string& name, int sqlType, int length = 0, int kind = kLiteral,
                const std::string& valueText = "", int flag = kFlagNone) {
    _FLD_INFO field;
    field.FieldName = name;
    field.SqlType = sqlType;
    field.Length = length;
    field.ValueKind = kind;
    field.ValueText = valueText;
    field.Flag = flag;
    field.Data.PrepareBuffer(sqlType, length, true);
    return field;
}

// A value of that type holding `text` (FromText).
_FLD_INFO Holding(const std::string& name, int sqlType, const std::string& text, int length = 20) {
    // The kind stays literal, because the text goes into the data and not into ValueText. An empty
    // text skips the conversion and leaves the prepared buffer as it is; a text that does not fit
    // the type fails the calling test right here.
    _FLD_INFO field = Value(name, sqlType, length);
    if (!text.empty()) {
        EXPECT_TRUE(field.Data.FromText(text)) << name << " " << text;
    }
    return field;
}

// Written in the day.month.year form that ToText gives for dates, so the result can be compared as
// a string. It is the expected value of an empty date literal.
std::string Today() {
    return FormatLocalTime(std::time(nullptr), "%d.%m.%Y");
}

// The lists a job's references point into.
class ValuesTest : public ::testing::Test {
protected:
    // Parameters get a Code that differs from their FieldName, so a lookup that went by the
    // caption would find nothing. The context keeps pointers to the member lists, so a test that
    // refills a list afterwards changes what the functions see without setting the context again.
    ValuesTest() {
        _FLD_INFO code = Value("Code caption", SQL_VARCHAR, 20);
        code.Code = "CODE";
        code.ValueText = "7";
        _FLD_INFO day = Value("Day caption", SQL_VARCHAR, 20);
        day.Code = "DAY";
        day.ValueText = "31.12.2003";
        _FLD_INFO bad = Value("Bad caption", SQL_VARCHAR, 20);
        bad.Code = "BAD";
        bad.ValueText = "xyz";
        m_parameters = {code, day, bad};
        // Tests refer to these fields by number: ID 0, NAME 1, BORN 2, WORD 3, PRICE 4. WORD is a
        // text that is no date and serves the failing conversions. A field added in front would
        // shift the indexes in the tables below.
        m_source = {Holding("ID", SQL_INTEGER, "5"), Holding("NAME", SQL_VARCHAR, "Nut"),
                    Holding("BORN", SQL_TYPE_DATE, "31.12.2003"),
                    Holding("WORD", SQL_VARCHAR, "abc"), Holding("PRICE", SQL_DOUBLE, "12")};
        m_sourceSub = {Holding("QTY", SQL_INTEGER, "3")};
        m_dest = {Holding("D1", SQL_INTEGER, "11")};
        m_destSub = {Holding("S1", SQL_VARCHAR, "sub")};
        m_context.Parameters = &m_parameters;
        m_context.SourceFields = &m_source;
        m_context.SourceSubFields = &m_sourceSub;
        m_context.DestFields = &m_dest;
        m_context.DestSubFields = &m_destSub;
    }

    FieldList m_parameters;
    FieldList m_source;
    FieldList m_sourceSub;
    FieldList m_dest;
    FieldList m_destSub;
    ExecutionContext m_context;
};

// --- CheckParameterValues --------------------------------------------------

// Each parameter's value against its own type, before any job: a value that
// is no number, date or time of its kind fails naming the parameter and the
// value; texts and empty values pass.
TEST(CheckParameterValuesTest, ValuesAreCheckedAgainstTheirTypes) {
    struct Case {
        int sqlType;
        const char* value;
        bool good;
    };
    // The 20 nines exceed the largest 64-bit integer, 9223372036854775807, which passes one line
    // above. Blanks around a number are accepted, and a value of blanks alone counts as empty.
    const Case cases[] = {
        {SQL_INTEGER, "10", true},
        {SQL_INTEGER, " -7 ", true},
        {SQL_INTEGER, "abc", false},
        {SQL_INTEGER, "1x", false},
        {SQL_SMALLINT, "5", true},
        {SQL_BIGINT, "9223372036854775807", true},
        {SQL_BIGINT, "99999999999999999999", false},
        {SQL_NUMERIC, "1.5", true},
        {SQL_NUMERIC, "-2.25", true},
        {SQL_NUMERIC, "x", false},
        {SQL_DOUBLE, "1e3", true},
        {SQL_REAL, "one", false},
        {SQL_TYPE_DATE, "01.02.2024", true},
        {SQL_TYPE_DATE, "32.13.2024", false},
        {SQL_TYPE_DATE, "yesterday", false},
        {SQL_DATE, "29.02.2024", true},
        {SQL_TYPE_TIME, "23:59", true},
        {SQL_TYPE_TIME, "25:61", false},
        {SQL_TYPE_TIMESTAMP, "01.02.2024 10:30", true},
        {SQL_TYPE_TIMESTAMP, "10:30", false},
        {SQL_VARCHAR, "anything at all", true},
        {SQL_CHAR, "", true},
        {SQL_INTEGER, "", true},
        {SQL_TYPE_DATE, "  ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sqlType) + " \"" + c.value + "\"");
        // A valid text parameter goes first, so the check has to move on to the second one and
        // name that in the message.
        _FLD_INFO text;
        text.Code = "first";
        text.SqlType = SQL_VARCHAR;
        text.ValueText = "x";
        _FLD_INFO checked;
        checked.Code = "p";
        checked.SqlType = c.sqlType;
        checked.ValueText = c.value;
        std::string error;
        EXPECT_EQ(CheckParameterValues({text, checked}, error), c.good) << error;
        if (!c.good) {
            // Searching backwards from position 0 asks whether the message starts with this text.
            // The value may stand anywhere after it.
            EXPECT_EQ(error.rfind(GetErrorText(100, "p\n"), 0), 0u) << error;
            EXPECT_NE(error.find(c.value), std::string::npos) << error;
        }
    }
}

// --- ResolveValues --------------------------------------------------------

TEST_F(ValuesTest, ResolveValuesResolvesEveryKind) {
    // Each row gives the reference before and the state after. An index of -1 means the list was
    // searched without a match, and -9 means that the index was left as the test had set it. Names
    // match without regard to case: "code" finds CODE at 0.
    const struct {
        int kind;
        const char* valueText;
        bool subtable;
        int sqlType;
        unsigned code;  // 0: success
        const char* argument;
        // kSameName is replaced by the kind of the list it was looked up in, the main source list
        // or with `subtable` the sub list. That happens even when the name is missing, and the
        // error code is 83 for both lists.
        int kindAfter;
        // For a function this is the number of the function and not a list position: SQLGetVal is
        // 0, SQLMaxVal 1, SQLSumVal 4 and SQLCount 6.
        int index;
        // A resolved function keeps just the text between its outer parentheses, so
        // "SQLGetVal(f(a), t, (b))" becomes "f(a), t, (b)". Without a closing parenthesis the
        // number is still found, but the text stays whole.
        const char* valueTextAfter;
    } cases[] = {
        {kParameter, "code", false, SQL_INTEGER, 0, "", kParameter, 0, "code"},
        {kParameter, "Bad", false, SQL_INTEGER, 0, "", kParameter, 2, "Bad"},
        {kParameter, "NOPE", false, SQL_INTEGER, 79, "NOPE", kParameter, -1, "NOPE"},
        {kConstant, "RATE", false, SQL_INTEGER, 80, "RATE", kConstant, -9, "RATE"},
        {kSourceField, "name", false, SQL_VARCHAR, 0, "", kSourceField, 1, "name"},
        {kSourceField, "NOPE", false, SQL_VARCHAR, 83, "NOPE", kSourceField, -1, "NOPE"},
        {kSourceSubField, "qty", false, SQL_INTEGER, 0, "", kSourceSubField, 0, "qty"},
        {kSourceSubField, "NOPE", false, SQL_INTEGER, 84, "NOPE", kSourceSubField, -1, "NOPE"},
        {kDestField, "D1", false, SQL_INTEGER, 0, "", kDestField, 0, "D1"},
        {kDestField, "NOPE", false, SQL_INTEGER, 86, "NOPE", kDestField, -1, "NOPE"},
        {kDestSubField, "s1", false, SQL_VARCHAR, 0, "", kDestSubField, 0, "s1"},
        {kDestSubField, "NOPE", false, SQL_VARCHAR, 87, "NOPE", kDestSubField, -1, "NOPE"},
        {kSameName, "BORN", false, SQL_TYPE_DATE, 0, "", kSourceField, 2, "BORN"},
        {kSameName, "QTY", true, SQL_INTEGER, 0, "", kSourceSubField, 0, "QTY"},
        {kSameName, "NOPE", false, SQL_INTEGER, 83, "NOPE", kSourceField, -1, "NOPE"},
        {kSameName, "NOPE", true, SQL_INTEGER, 83, "NOPE", kSourceSubField, -1, "NOPE"},
        {kFunction, "%SQLMaxVal", false, SQL_DOUBLE, 88, "%SQLMaxVal", kFunction, -9, "%SQLMaxVal"},
        {kFunction, "SQLMaxVal(price, goods, )", false, SQL_DOUBLE, 0, "", kFunction, 1,
         "price, goods, "},
        {kFunction, "sqlmaxval(price,goods,)", false, SQL_DOUBLE, 0, "", kFunction, 1,
         "price,goods,"},
        {kFunction, "SQLCount(goods,)", false, SQL_INTEGER, 0, "", kFunction, 6, "goods,"},
        {kFunction, "SQLGetVal(f(a), t, (b))", false, SQL_INTEGER, 0, "", kFunction, 0,
         "f(a), t, (b)"},
        {kFunction, "SQLSumVal(qty, t,", false, SQL_INTEGER, 0, "", kFunction, 4,
         "SQLSumVal(qty, t,"},
        {kFunction, "SQLMedian(price, goods, )", false, SQL_DOUBLE, 88, "SQLMedian(price, goods, )",
         kFunction, -9, "SQLMedian(price, goods, )"},
        {kFunction, "SQLMaxVal", false, SQL_DOUBLE, 88, "SQLMaxVal", kFunction, -9, "SQLMaxVal"},
        {kProcedure, "PROC", false, SQL_INTEGER, 89, "PROC", kProcedure, -9, "PROC"},
    };
    for (const auto& c : cases) {
        FieldList fields = {Value("F", c.sqlType, 20, c.kind, c.valueText)};
        // A value that no lookup produces, which makes an untouched index visible.
        fields[0].ValueIndex = -9;
        std::string error;
        const bool ok = ResolveValues(m_context, fields, c.subtable, error);
        const std::string label = std::to_string(c.kind) + " \"" + c.valueText + "\"";
        if (c.code == 0) {
            EXPECT_TRUE(ok) << label << ": " << error;
        } else {
            EXPECT_FALSE(ok) << label;
            EXPECT_EQ(error, GetErrorText(c.code, c.argument)) << label;
        }
        EXPECT_EQ(fields[0].ValueKind, c.kindAfter) << label;
        EXPECT_EQ(fields[0].ValueIndex, c.index) << label;
        EXPECT_EQ(fields[0].ValueText, c.valueTextAfter) << label;
    }
}

// Literals are converted while resolving, so a faulty one is reported before the first row. A next
// value does not take its text as a value: with the step "1" the field holds the default 0
// afterwards.
TEST_F(ValuesTest, ResolveValuesSetsLiteralAndDefaultValues) {
    const struct {
        int kind;
        int sqlType;
        const char* valueText;
        bool ok;
        std::string text;
    } cases[] = {
        {kLiteral, SQL_INTEGER, "12", true, "12"},
        {kLiteral, SQL_VARCHAR, "Nut", true, "Nut"},
        {kLiteral, SQL_TYPE_DATE, "31.12.2003", true, "31.12.2003"},
        {kLiteral, SQL_TYPE_DATE, "", true, Today()},
        {kLiteral, SQL_INTEGER, "", true, "0"},
        {kLiteral, SQL_VARCHAR, "", true, ""},
        {kLiteral, SQL_TYPE_DATE, "abc", false, "stale"},
        {kNextValue, SQL_INTEGER, "1", true, "0"},
    };
    for (const auto& c : cases) {
        FieldList fields = {Value("F", c.sqlType, 20, c.kind, c.valueText)};
        // The field starts with a value that no successful case expects, so a default such as 0
        // has to be written actively to pass.
        fields[0].Data.FromText(c.sqlType == SQL_TYPE_DATE ? "01.01.2001" : "99");
        const std::string before = fields[0].Data.ToText();
        std::string error;
        const bool ok = ResolveValues(m_context, fields, false, error);
        const std::string label = std::to_string(c.kind) + " \"" + c.valueText + "\"";
        EXPECT_EQ(ok, c.ok) << label << ": " << error;
        if (c.ok) {
            EXPECT_EQ(fields[0].Data.ToText(), c.text) << label;
        } else {
            // On failure the old value must remain; it is compared with `before`, and the text
            // column of the failing case is not looked at.
            EXPECT_EQ(error, GetErrorText(91, c.valueText)) << label;
            EXPECT_EQ(fields[0].Data.ToText(), before) << label;
        }
    }
}

TEST_F(ValuesTest, ResolveValuesStopsAtTheFirstFailure) {
    // Field B is the first that fails, since constants do not resolve. D would fail as well, with
    // another code, so the message shows which of the two was met first.
    FieldList fields = {Value("A", SQL_INTEGER, 0, kSourceField, "ID"),
                        Value("B", SQL_INTEGER, 0, kConstant, "RATE"),
                        Value("C", SQL_INTEGER, 0, kSourceField, "NAME"),
                        Value("D", SQL_INTEGER, 0, kProcedure, "PROC")};
    fields[2].ValueIndex = -9;
    std::string error;
    EXPECT_FALSE(ResolveValues(m_context, fields, false, error));
    EXPECT_EQ(error, GetErrorText(80, "RATE"));
    EXPECT_EQ(fields[0].ValueIndex, 0);
    EXPECT_EQ(fields[2].ValueIndex, -9) << "fields after the failure are not resolved";
}

// A job without a list (no subtable, say) finds nothing in it.
TEST_F(ValuesTest, ResolveValuesFindsNothingInAMissingList) {
    // The pointers are cleared, not the lists emptied, so a null list has to give the same "not
    // found" errors as a list without the name.
    m_context.SourceSubFields = nullptr;
    m_context.Parameters = nullptr;
    const struct {
        int kind;
        bool subtable;
        unsigned code;
    } cases[] = {{kSourceSubField, false, 84}, {kSameName, true, 83}, {kParameter, false, 79}};
    for (const auto& c : cases) {
        FieldList fields = {Value("F", SQL_INTEGER, 0, c.kind, "QTY")};
        std::string error;
        EXPECT_FALSE(ResolveValues(m_context, fields, c.subtable, error)) << c.kind;
        EXPECT_EQ(error, GetErrorText(c.code, "QTY")) << c.kind;
    }
}

// --- EvaluateValues -------------------------------------------------------

TEST_F(ValuesTest, EvaluateValuesFillsEachKind) {
    // Indexes are given directly, without ResolveValues in front, so each kind is tested by
    // itself. In mode 2 a kFlagN field keeps its 99, while in mode 1 the same reference brings 5
    // from ID; a kFlagKey field is filled in mode 2 as well.
    const struct {
        int sqlType;
        int kind;
        const char* valueText;
        int index;
        int mode;
        int flag;
        std::string text;   // the value afterwards (a failing field is a NULL)
        std::string error;  // "" on success, else how the error starts
    } cases[] = {
        {SQL_INTEGER, kLiteral, "12", 0, 1, 0, "12", ""},
        {SQL_VARCHAR, kLiteral, "Nut", 0, 4, 0, "Nut", ""},
        {SQL_TYPE_DATE, kLiteral, "", 0, 1, 0, Today(), ""},
        {SQL_TYPE_DATE, kLiteral, "abc", 0, 1, 0, "01.01.1970", "F - " + GetErrorText(91, "abc")},
        {SQL_INTEGER, kParameter, "CODE", 0, 1, 0, "7", ""},
        {SQL_TYPE_DATE, kParameter, "DAY", 1, 2, 0, "31.12.2003", ""},
        {SQL_TYPE_DATE, kParameter, "BAD", 2, 1, 0, "01.01.1970", GetErrorText(100, "BAD")},
        {SQL_INTEGER, kConstant, "RATE", 0, 1, 0, "0", GetErrorText(101, "RATE")},
        {SQL_VARCHAR, kSourceField, "NAME", 1, 1, 0, "Nut", ""},
        {SQL_VARCHAR, kSourceField, "BORN", 2, 3, 0, "31.12.2003", ""},
        {SQL_INTEGER, kSourceField, "PRICE", 4, 1, 0, "12", ""},
        {SQL_TYPE_DATE, kSourceField, "WORD", 3, 1, 0, "01.01.1970", GetErrorText(102, "WORD")},
        {SQL_INTEGER, kSourceSubField, "QTY", 0, 1, 0, "3", ""},
        {SQL_INTEGER, kDestField, "D1", 0, 1, 0, "11", ""},
        {SQL_VARCHAR, kDestSubField, "S1", 0, 1, 0, "sub", ""},
        {SQL_INTEGER, kProcedure, "PROC", 0, 1, 0, "0", GetErrorText(104, "PROC")},
        // Kinds that evaluate nothing, and what an UPDATE skips, keep the value.
        {SQL_INTEGER, kSameName, "ID", 0, 1, 0, "99", ""},
        {SQL_INTEGER, kSourceField, "ID", 0, 2, kFlagN, "99", ""},
        {SQL_INTEGER, kNextValue, "1", 0, 2, 0, "99", ""},
        {SQL_INTEGER, kSourceField, "ID", 0, 1, kFlagN, "5", ""},
        {SQL_INTEGER, kSourceField, "ID", 0, 2, kFlagKey, "5", ""},
    };
    for (const auto& c : cases) {
        FieldList fields = {Value("F", c.sqlType, 20, c.kind, c.valueText, c.flag)};
        fields[0].ValueIndex = c.index;
        // The preset value shows whether the field was written: 99 afterwards means that it was
        // skipped.
        fields[0].Data.FromText(c.sqlType == SQL_TYPE_DATE ? "01.01.2001" : "99");
        std::string error;
        const bool ok = EvaluateValues(m_context, fields, c.mode, error);
        const std::string label =
            std::to_string(c.kind) + " \"" + c.valueText + "\" mode " + std::to_string(c.mode);
        EXPECT_EQ(ok, c.error.empty()) << label << ": " << error;
        if (!c.error.empty()) {
            // The table holds the beginning of the message, so just as many characters are
            // compared; further detail may follow.
            EXPECT_EQ(error.substr(0, c.error.size()), c.error) << label;
        }
        // Failure and NULL go together. The text that the table expects for a failing field, 0 or
        // 01.01.1970, is what the value reads as while it is NULL.
        EXPECT_EQ(fields[0].Data.IsNull(), !c.error.empty()) << label;
        EXPECT_EQ(fields[0].Data.ToText(), c.text) << label;
    }
}

// After a failure no field holds what the previous row left there: the
// failing one is a NULL, the later ones hold this row's values, and the
// message names the field and the value.
TEST_F(ValuesTest, EvaluateValuesAfterAFailureHoldsThisRowsValues) {
    FieldList fields = {Value("A", SQL_INTEGER, 0, kLiteral, "5"),
                        Value("B", SQL_TYPE_DATE, 0, kSourceField, "WORD"),
                        Value("C", SQL_VARCHAR, 20, kSourceField, "NAME"),
                        Value("D", SQL_INTEGER, 0, kParameter, "CODE"),
                        Value("E", SQL_TYPE_DATE, 0, kParameter, "DAY"),
                        Value("G", SQL_INTEGER, 0, kSourceField, "ID", kFlagN)};
    std::string error;
    // First row: WORD holds a date, everything converts.
    m_source[3].Data.SetText("01.02.2003");
    // Resolved once and then evaluated for each row, as the stored indexes stay valid while the
    // source values change underneath.
    ASSERT_TRUE(ResolveValues(m_context, fields, false, error)) << error;
    ASSERT_TRUE(EvaluateValues(m_context, fields, kModeInsert, error)) << error;
    EXPECT_EQ(fields[1].Data.ToText(), "01.02.2003");
    EXPECT_EQ(fields[2].Data.ToText(), "Nut");
    EXPECT_EQ(fields[3].Data.ToText(), "7");
    EXPECT_EQ(fields[4].Data.ToText(), "31.12.2003");
    EXPECT_EQ(fields[5].Data.ToText(), "5");

    // Next row: WORD does not convert; an UPDATE would even skip G.
    m_source[3].Data.SetText("abc");
    // NAME changes along with WORD, so field C, which comes after the failing B, can prove that
    // evaluation went on: it must read Bolt and not the Nut of the first row.
    m_source[1].Data.SetText("Bolt");
    EXPECT_FALSE(EvaluateValues(m_context, fields, kModeUpdate, error));
    // Code 102 takes two lines: the referenced source field WORD, then a sentence with the
    // destination field B and the value abc.
    EXPECT_EQ(error,
              GetErrorText(102, "WORD\n" + FormatString(kTextValueNotConverted, {"B", "abc"})));
    EXPECT_EQ(fields[0].Data.ToText(), "5");
    EXPECT_TRUE(fields[1].Data.IsNull()) << "the failing value is no previous row's";
    EXPECT_EQ(fields[2].Data.ToText(), "Bolt");
    EXPECT_EQ(fields[3].Data.ToText(), "7");
    EXPECT_EQ(fields[4].Data.ToText(), "31.12.2003");
    EXPECT_EQ(fields[5].Data.ToText(), "5") << "an UPDATE skips N";

    // ResetValues gives every value its default too.
    m_source[3].Data.SetText("01.02.2003");
    ASSERT_TRUE(EvaluateValues(m_context, fields, kModeInsert, error)) << error;
    ResetValues(fields);
    // A null entry stands for a date field, whose default is the current day and cannot be written
    // as a constant.
    const char* defaults[] = {"0", nullptr, "", "0", nullptr, "0"};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i].Data.ToText(), defaults[i] ? defaults[i] : Today())
            << fields[i].FieldName;
    }
}

// Only a referenced field brings a NULL along; literals and parameters never do.
TEST_F(ValuesTest, ANullTravelsOnlyFromAReferencedField) {
    // The value is emptied before it is marked NULL, so that no old text stays behind the mark.
    m_source[1].Data.Clear();
    m_source[1].Data.SetNull(true);
    FieldList fields = {Value("A", SQL_VARCHAR, 20, kSourceField, "NAME"),
                        Value("B", SQL_VARCHAR, 20, kLiteral, "x"),
                        Value("C", SQL_VARCHAR, 20, kParameter, "CODE")};
    std::string error;
    ASSERT_TRUE(ResolveValues(m_context, fields, false, error)) << error;
    // All three fields start as NULL, so the literal and the parameter have to take the mark off
    // and not merely leave it unset.
    for (_FLD_INFO& field : fields) field.Data.SetNull(true);
    ASSERT_TRUE(EvaluateValues(m_context, fields, kModeInsert, error)) << error;
    EXPECT_TRUE(fields[0].Data.IsNull());
    EXPECT_FALSE(fields[1].Data.IsNull());
    EXPECT_FALSE(fields[2].Data.IsNull());

    // The next row has a name again, and the NULL of the row before must not stick to the field.
    m_source[1].Data.SetText("Bolt");
    ASSERT_TRUE(EvaluateValues(m_context, fields, kModeInsert, error)) << error;
    EXPECT_FALSE(fields[0].Data.IsNull());
    EXPECT_EQ(fields[0].Data.ToText(), "Bolt");
}

// --- CompareRow -----------------------------------------------------------

TEST_F(ValuesTest, CompareRowGradesOneDifferingField) {
    // The field holds what is stored in the destination and the source holds what would be
    // written. As the cases show, 0 is equal, 1 a plain difference, 2 one under kFlagOnChange, 3
    // and 4 a number under kFlagF that would rise or fall, and 5 one under kFlagT. For example 10
    // stored and 12 given under kFlagF grade 3, the reverse grades 4, and a text under kFlagF
    // falls back to 1.
    const struct {
        int flag;
        int sqlType;
        const char* stored;
        const char* given;
        int mode;
        int grade;
        int changed;  // 9: not compared
    } cases[] = {
        {kFlagNone, SQL_INTEGER, "5", "5", 2, 0, 0},
        {kFlagNone, SQL_INTEGER, "5", "6", 2, 1, 1},
        {kFlagKey, SQL_INTEGER, "5", "6", 2, 1, 1},
        {kFlagN, SQL_INTEGER, "5", "6", 2, 0, 9},
        {kFlagN, SQL_INTEGER, "5", "6", 1, 1, 1},
        {kFlagN, SQL_INTEGER, "5", "6", 4, 1, 1},
        {kFlagOnChange, SQL_INTEGER, "5", "6", 2, 2, 1},
        {kFlagOnChange, SQL_INTEGER, "5", "5", 2, 0, 0},
        {kFlagF, SQL_INTEGER, "10", "12", 2, 3, 1},
        {kFlagF, SQL_INTEGER, "12", "10", 2, 4, 1},
        {kFlagF, SQL_DOUBLE, "10.5", "10.25", 2, 4, 1},
        {kFlagF, SQL_INTEGER, "10", "10", 2, 0, 0},
        {kFlagF, SQL_VARCHAR, "a", "b", 2, 1, 1},
        {kFlagT, SQL_INTEGER, "5", "6", 2, 5, 1},
        {kFlagT, SQL_VARCHAR, "x", "x", 2, 0, 0},
        {kFlagNone, SQL_VARCHAR, "ABC", "abc", 2, 1, 1},
        {kFlagNone, SQL_TYPE_DATE, "31.12.2003", "31.12.2003", 2, 0, 0},
        {kFlagNone, SQL_TYPE_TIMESTAMP, "31.12.2003 10:00", "31.12.2003 10:01", 2, 1, 1},
    };
    for (const auto& c : cases) {
        m_source.clear();  // new values, not assignments to the old ones
        m_source = {Holding("R", c.sqlType, c.given)};
        FieldList fields = {Holding("F", c.sqlType, c.stored)};
        fields[0].Flag = c.flag;
        fields[0].ValueKind = kSourceField;
        fields[0].ValueIndex = 0;
        // Neither 0 nor 1, so a field that was left out of the comparison can be told from one
        // found equal. This is what kFlagN does in mode 2, whereas modes 1 and 4 compare it.
        fields[0].Changed = 9;
        // Starts outside the grades, so a call that did not set it would be noticed.
        int grade = -1;
        std::string error;
        const std::string label = "flag " + std::to_string(c.flag) + " " + c.stored + "/" +
                                  c.given + " mode " + std::to_string(c.mode);
        ASSERT_TRUE(CompareRow(m_context, fields, c.mode, grade, error)) << label << ": " << error;
        EXPECT_EQ(grade, c.grade) << label;
        EXPECT_EQ(fields[0].Changed, c.changed) << label;
    }
}

TEST_F(ValuesTest, CompareRowTakesTheHighestGradeAndMarksEveryField) {
    m_source.clear();  // new values, not assignments to the old ones
    m_source = {Holding("A", SQL_INTEGER, "1"), Holding("B", SQL_INTEGER, "2"),
                Holding("C", SQL_INTEGER, "12"), Holding("D", SQL_INTEGER, "4")};
    FieldList fields = {Holding("A", SQL_INTEGER, "0"), Holding("B", SQL_INTEGER, "2"),
                        Holding("C", SQL_INTEGER, "10"), Holding("D", SQL_INTEGER, "0")};
    // Taken singly the fields grade 1 for A, 0 for B, 3 for C with 10 rising to 12, and 2 for D.
    // The row gets the highest, 3, although D comes after C.
    const int flags[] = {kFlagNone, kFlagT, kFlagF, kFlagOnChange};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        fields[i].Flag = flags[i];
        fields[i].ValueKind = kSourceField;
        fields[i].ValueIndex = static_cast<int>(i);
    }
    int grade = -1;
    std::string error;
    ASSERT_TRUE(CompareRow(m_context, fields, kModeUpdate, grade, error)) << error;
    EXPECT_EQ(grade, 3);
    // Each field has its own mark, whatever grade the row ends up with; B is equal and stays 0.
    const int changed[] = {1, 0, 1, 1};
    for (std::size_t i = 0; i < fields.size(); ++i) EXPECT_EQ(fields[i].Changed, changed[i]) << i;

    // B now differs, 2 stored against 3, and its kFlagT outranks the 3 that C still contributes.
    m_source[1].Data.SetLong(3);
    ASSERT_TRUE(CompareRow(m_context, fields, kModeUpdate, grade, error)) << error;
    EXPECT_EQ(grade, 5);
}

// A literal compares as the value it writes, after conversion to the
// field's type; next values have nothing to compare with but the empty value
// of their type; a NULL equals only a NULL.
TEST_F(ValuesTest, CompareRowComparesWhatTheRowWouldWrite) {
    const struct {
        int kind;
        int sqlType;
        const char* stored;
        bool storedNull;
        bool givenNull;
        int grade;
        // The default lets the rows without a literal text stand for the empty literal, which
        // compares as 0 for an integer and as "" for a text.
        const char* literal = "";
    } cases[] = {
        {kLiteral, SQL_INTEGER, "0", false, false, 0},
        {kLiteral, SQL_INTEGER, "5", false, false, 1},
        {kLiteral, SQL_INTEGER, "5", false, false, 0, "5"},
        {kLiteral, SQL_INTEGER, "5", false, false, 0, " 5.0"},
        {kLiteral, SQL_INTEGER, "5", false, false, 1, "abc"},
        {kNextValue, SQL_INTEGER, "5", false, false, 1},
        {kLiteral, SQL_VARCHAR, "", false, false, 0},
        {kLiteral, SQL_VARCHAR, "x", false, false, 1},
        {kLiteral, SQL_VARCHAR, "x", false, false, 0, "x"},
        {kLiteral, SQL_TYPE_DATE, "31.12.2003", false, false, 0, "31.12.2003"},
        {kLiteral, SQL_TYPE_DATE, "31.12.2003", false, false, 1, "30.12.2003"},
        {kLiteral, SQL_TYPE_TIMESTAMP, "31.12.2003 10:20", false, false, 0, "2003-12-31 10:20"},
        {kLiteral, SQL_TYPE_TIME, "10:20", false, false, 0, "10:20"},
        {kLiteral, SQL_VARCHAR, "", true, false, 1},
        {kSourceField, SQL_VARCHAR, "", true, false, 1},
        {kSourceField, SQL_VARCHAR, "", true, true, 0},
        {kSourceField, SQL_VARCHAR, "", false, true, 1},
        {kSourceField, SQL_INTEGER, "0", true, true, 0},
        {kSourceField, SQL_INTEGER, "0", false, true, 1},
    };
    for (const auto& c : cases) {
        m_source.clear();  // new values, not assignments to the old ones
        // Unfilled unless it is made NULL, so a case without givenNull compares with the empty
        // value of the type.
        m_source = {Value("R", c.sqlType, 20)};
        if (c.givenNull)
            m_source[0].Data.SetNull(true);
        FieldList fields = {Holding("F", c.sqlType, c.stored)};
        if (c.storedNull) {
            // Emptied first, so that the comparison depends on the NULL mark and not on a text
            // left behind it.
            fields[0].Data.Clear();
            fields[0].Data.SetNull(true);
        }
        fields[0].ValueKind = c.kind;
        fields[0].ValueText = c.kind == kLiteral ? c.literal : "R";
        int grade = -1;
        std::string error;
        const std::string label = std::to_string(c.kind) + " type " + std::to_string(c.sqlType) +
                                  " \"" + c.stored + "\" " + (c.storedNull ? "NULL" : "") + "/" +
                                  (c.givenNull ? "NULL" : "");
        ASSERT_TRUE(CompareRow(m_context, fields, kModeUpdate, grade, error))
            << label << ": " << error;
        EXPECT_EQ(grade, c.grade) << label;
    }
}

TEST_F(ValuesTest, CompareRowFailsForReferencesWithoutAComparableValue) {
    // Here no value can be obtained at all, so the call fails, unlike a value that merely does not
    // convert. The fixture sets no destination in its context, and the function case runs into
    // error 39 for that reason.
    const struct {
        int kind;
        int sqlType;
        const char* valueText;
        int index;
        std::string error;
    } cases[] = {
        {kConstant, SQL_INTEGER, "RATE", 0, GetErrorText(101, "RATE")},
        // A function asks the destination, and there is none here.
        {kFunction, SQL_INTEGER, "price, goods,", 1, GetErrorText(39)},
        {kProcedure, SQL_INTEGER, "PROC", 0, GetErrorText(104, "PROC")},
    };
    for (const auto& c : cases) {
        FieldList fields = {Value("F", c.sqlType, 0, c.kind, c.valueText)};
        fields[0].ValueIndex = c.index;
        int grade = -1;
        std::string error;
        EXPECT_FALSE(CompareRow(m_context, fields, kModeUpdate, grade, error)) << c.valueText;
        EXPECT_EQ(error, c.error) << c.valueText;
    }
}

// A value that does not convert to the field's type differs: the change
// statement then fails and names it.
TEST_F(ValuesTest, CompareRowFindsAValueThatDoesNotConvertChanged) {
    // Position 2 of the parameters holds "xyz" and position 3 of the source holds "abc"; neither
    // is a date. The call still succeeds with grade 1, so the row counts as changed and the
    // failure comes up later, when the value is written.
    const struct {
        int kind;
        const char* valueText;
        int index;
    } cases[] = {{kParameter, "BAD", 2}, {kSourceField, "WORD", 3}};
    for (const auto& c : cases) {
        FieldList fields = {Value("F", SQL_TYPE_DATE, 0, c.kind, c.valueText)};
        fields[0].ValueIndex = c.index;
        int grade = -1;
        std::string error;
        EXPECT_TRUE(CompareRow(m_context, fields, kModeUpdate, grade, error)) << error;
        EXPECT_EQ(grade, 1) << c.valueText;
        EXPECT_EQ(fields[0].Changed, 1) << c.valueText;
    }
}

// The comparison values are kept between rows: a new row, another list or
// another type at the same position must never see what the last one left.
TEST_F(ValuesTest, CompareRowReusesItsValuesWithoutLeakingThem) {
    m_source.clear();  // new values, not assignments to the old ones
    m_source = {Holding("NAME", SQL_VARCHAR, "Nut"), Holding("QTY", SQL_INTEGER, "3"),
                Holding("NOTE", SQL_VARCHAR, "")};
    // NOTE is a long text in the table and a varchar in the source, so the comparison also crosses
    // two text types.
    FieldList table = {Holding("NAME", SQL_VARCHAR, "Nut"), Holding("NOTE", SQL_LONGVARCHAR, "")};
    table[0].ValueKind = kSourceField;
    table[0].ValueIndex = 0;
    table[1].ValueKind = kSourceField;
    table[1].ValueIndex = 2;
    m_destSub.clear();
    // Position 0 is an integer in this list and a text in `table`. Comparing the two lists in turn
    // makes a kept value change its type on every call.
    m_destSub = {Holding("QTY", SQL_INTEGER, "3"), Holding("TAG", SQL_VARCHAR, "tag")};
    m_destSub[0].ValueKind = kSourceField;
    m_destSub[0].ValueIndex = 1;
    m_destSub[1].ValueKind = kLiteral;
    m_destSub[1].ValueText = "tag";

    // The stored side stays Nut, "" and 3 throughout, so each grade depends on the source row
    // alone. The third row returns to the stored name and note and must grade 0 again after the
    // differing second one; its quantity 4 makes just the sub list differ.
    struct Row {
        const char* name;
        const char* note;
        int qty;
        int tableGrade;
        int subGrade;
    } rows[] = {
        {"Nut", "", 3, 0, 0},
        {"Bolt", "long note", 3, 1, 0},
        {"Nut", "", 4, 0, 1},
        {"Nut", "long note", 3, 1, 0},
    };
    for (const Row& row : rows) {
        // Changes the values in place, so list and positions stay the same from one row to the
        // next.
        m_source[0].Data.SetText(row.name);
        m_source[1].Data.SetLong(row.qty);
        m_source[2].Data.SetText(row.note);
        int grade = -1;
        std::string error;
        ASSERT_TRUE(CompareRow(m_context, table, kModeUpdate, grade, error)) << error;
        EXPECT_EQ(grade, row.tableGrade) << row.name << " " << row.note;
        ASSERT_TRUE(CompareRow(m_context, m_destSub, kModeUpdate, grade, error)) << error;
        EXPECT_EQ(grade, row.subGrade) << row.qty;
    }

    // Another list with another type at the same position.
    FieldList other = {Holding("N", SQL_INTEGER, "0")};
    // `other` has an unfilled integer literal at position 0, where the previous lists had a text
    // and a quantity. It must compare with 0 and not with anything kept from those.
    int grade = -1;
    std::string error;
    ASSERT_TRUE(CompareRow(m_context, other, kModeUpdate, grade, error)) << error;
    EXPECT_EQ(grade, 0) << "an integer literal compares with 0";
    // The last loop row left the name Nut and the long note in the source. The name is equal, so
    // grade 1 can come from NOTE alone.
    m_source[0].Data.SetText("Nut");
    ASSERT_TRUE(CompareRow(m_context, table, kModeUpdate, grade, error)) << error;
    EXPECT_EQ(grade, 1) << "NOTE still holds the long note";
}

// --- ConvertTexts ---------------------------------------------------------

class ConvertTextsTest : public ::testing::Test {
protected:
    // The tests change the code pages in the global settings, so they are put back even when an
    // assertion ends a test early.
    ~ConvertTextsTest() override { AppSettings() = m_saved; }

    // A text as a driver reads it when the data source holds its bytes in
    // page `stored` but declares them to be of page `declared`.
    static std::string ReadAs(const char* utf8, CodePage stored, CodePage declared) {
        // Encodes the text in the page it is really stored in and decodes the bytes as the other
        // page. For example Ж is the byte 0x86 in CP866, and read as CP1251 that byte is the
        // dagger sign.
        return ToUtf8(FromUtf8(utf8, stored), declared);
    }
    // Cyrillic in CP866 form (a DOS text in a Windows database), and in
    // CP1251 form read as CP866.
    static std::string OemForm(const char* utf8) {
        return ReadAs(utf8, CodePage::Cp866, CodePage::Cp1251);
    }
    static std::string AnsiForm(const char* utf8) {
        return ReadAs(utf8, CodePage::Cp1251, CodePage::Cp866);
    }

    // Initialized when the fixture is built, before the test body can change a setting.
    Settings m_saved = AppSettings();
};

TEST_F(ConvertTextsTest, RereadsSourceTextsInTheOtherCodePage) {
    const char* text = "Привет, мир! Ёж №5";
    const std::string oem = OemForm(text);
    // Makes sure that the damaged text really differs; otherwise the cases that expect no
    // conversion could not be told from the others.
    ASSERT_NE(oem, text);

    // Conversion 1 rereads a text in OEM form and 2 one in ANSI form; 0 and 3 leave it alone. Just
    // values that come from the source lists are converted, since literals, parameters and
    // destination fields did not pass through the source's driver. A kFlagN field is passed over
    // in mode 2, as in EvaluateValues.
    const struct {
        int kind;
        int flag;
        int mode;
        int conversion;
        bool converted;
    } cases[] = {
        {kSourceField, kFlagNone, 1, 1, true},  {kSourceSubField, kFlagNone, 4, 1, true},
        {kSourceField, kFlagN, 1, 1, true},     {kSourceField, kFlagN, 2, 1, false},
        {kSourceField, kFlagKey, 2, 1, true},   {kLiteral, kFlagNone, 1, 1, false},
        {kParameter, kFlagNone, 1, 1, false},   {kDestField, kFlagNone, 1, 1, false},
        {kSourceField, kFlagNone, 1, 0, false}, {kSourceField, kFlagNone, 1, 3, false},
    };
    for (const auto& c : cases) {
        // A new context for each case, so nothing that might be kept in it carries over to the
        // next.
        ExecutionContext context;
        FieldList fields = {Value("F", SQL_VARCHAR, 40, c.kind, "", c.flag)};
        fields[0].Data.SetText(oem);
        ConvertTexts(context, fields, c.mode, c.conversion);
        EXPECT_EQ(fields[0].Data.ToText(), c.converted ? text : oem)
            << "kind " << c.kind << " flag " << c.flag << " mode " << c.mode << " conversion "
            << c.conversion;
    }

    // ANSI to OEM reads a text in CP1251 form.
    ExecutionContext context;
    FieldList fields = {Value("F", SQL_VARCHAR, 40, kSourceField)};
    fields[0].Data.SetText(AnsiForm(text));
    ConvertTexts(context, fields, 1, 2);
    EXPECT_EQ(fields[0].Data.ToText(), text);
}

// The result is always valid UTF-8: characters the code pages do not hold
// stay as they are.
TEST_F(ConvertTextsTest, KeepsTextValidUtf8) {
    // None of these characters exists in CP866 or CP1251, so they cannot be turned back into a
    // byte of either page. They have to pass through unchanged while the convertible tail behind
    // them is still handled.
    const std::string foreign = "中文😀ĀŁő";
    for (int conversion : {1, 2}) {
        ExecutionContext context;
        FieldList fields = {Value("F", SQL_VARCHAR, 40, kSourceField)};
        fields[0].Data.SetText(foreign + OemForm("Ж"));
        ConvertTexts(context, fields, 1, conversion);
        const std::string result = fields[0].Data.ToText();
        EXPECT_EQ(result.substr(0, foreign.size()), foreign) << conversion;
        // The tail is in OEM form, so conversion 1 restores the Ж. For conversion 2 just the
        // foreign characters in front are checked.
        if (conversion == 1) {
            EXPECT_EQ(result, foreign + "Ж");
        }
    }
}

TEST_F(ConvertTextsTest, LeavesNullsAndOtherTypesAlone) {
    ExecutionContext context;
    // Three ways a field can look to the conversion: a NULL text that must stay NULL and empty, a
    // number that must not be touched, and a long text that is converted like a varchar.
    FieldList fields = {Value("A", SQL_VARCHAR, 10, kSourceField),
                        Value("B", SQL_INTEGER, 0, kSourceField),
                        Value("C", SQL_LONGVARCHAR, 0, kSourceField)};
    fields[0].Data.SetNull(true);
    fields[1].Data.SetLong(200);
    fields[2].Data.SetText(OemForm("Длинный текст"));
    ConvertTexts(context, fields, 1, 1);
    EXPECT_TRUE(fields[0].Data.IsNull());
    EXPECT_EQ(fields[0].Data.ToText(), "");
    EXPECT_EQ(fields[1].Data.GetLong(), 200);
    EXPECT_EQ(fields[2].Data.ToText(), "Длинный текст");
}

// The pair of code pages comes from the settings.
TEST_F(ConvertTextsTest, TakesTheCodePagesFromTheSettings) {
    // Set before the conversion and different from the CP866 of the other tests, so the text comes
    // back right only if the pages are taken from the settings at that time.
    AppSettings().OemCodePage = "KOI8-R";
    AppSettings().AnsiCodePage = "CP1251";
    ExecutionContext context;
    FieldList fields = {Value("F", SQL_VARCHAR, 20, kSourceField)};
    fields[0].Data.SetText(ReadAs("Сыр", CodePage::Koi8r, CodePage::Cp1251));
    ConvertTexts(context, fields, 1, 1);
    EXPECT_EQ(fields[0].Data.ToText(), "Сыр");
}

// --- Against the data sources ---------------------------------------------

class ValuesDbTest : public ::testing::TestWithParam<test::Dbms> {
protected:
    // Runs for each data source and gives each test a new database with an empty goods table. The
    // connection information must be loaded after connecting, since it is read from the open
    // connection, and the context then points to it as the destination.
    void SetUp() override {
        m_connect = test::FreshDatabase(GetParam(), m_dir);
        ASSERT_FALSE(m_connect.empty());
        std::string error;
        ASSERT_TRUE(m_connection.Connect(SharedEnvironment(), m_connect, error)) << error;
        LoadConnectionInfo(m_connection.Get(), m_info);
        test::ExecSql(m_connect, {"create table goods (id integer not null primary key, group_id "
                                  "integer, price numeric(10,2), name varchar(20))"});
        m_source = {Holding("ID", SQL_INTEGER, "1"), Holding("GROUP", SQL_INTEGER, "1")};
        m_context.Dest = &m_info;
        m_context.SourceFields = &m_source;
        // Next values have no table name of their own; they take the maximum from this table.
        m_context.Table = "goods";
    }

    // Declared first and therefore destroyed last, so the connection is closed before the
    // directory that FreshDatabase was given goes away.
    test::TempDir m_dir;
    std::string m_connect;
    ConnectionHandle m_connection;
    ConnectionInfo m_info;
    FieldList m_source;
    ExecutionContext m_context;
};

// "+" takes the column's maximum plus the step; on an empty table the first
// row gets the step.
TEST_P(ValuesDbTest, NextValuesCountOnFromTheColumnsMaximum) {
    // The step is the value text, and it may be a fraction for a double field.
    FieldList fields = {Value("id", SQL_INTEGER, 0, kNextValue, "1"),
                        Value("price", SQL_DOUBLE, 0, kNextValue, "2.5")};
    std::string error;
    ASSERT_TRUE(ResolveValues(m_context, fields, false, error)) << error;
    ASSERT_TRUE(EvaluateValues(m_context, fields, kModeInsert, error)) << error;
    EXPECT_EQ(fields[0].Data.GetLong(), 1);
    EXPECT_DOUBLE_EQ(fields[1].Data.GetDouble(), 2.5);

    // Inserted behind the back of the first evaluation, so the second has to ask the table again:
    // 7 + 1 gives 8 and 10 + 2.5 gives 12.5. Counting on from the earlier 1 would give 2.
    test::ExecSql(m_connect, {"insert into goods (id, price) values (7, 10)"});
    ASSERT_TRUE(EvaluateValues(m_context, fields, kModeInsert, error)) << error;
    EXPECT_EQ(fields[0].Data.GetLong(), 8);
    EXPECT_DOUBLE_EQ(fields[1].Data.GetDouble(), 12.5);

    // An UPDATE leaves next values alone.
    fields[0].Data.SetLong(100);
    ASSERT_TRUE(EvaluateValues(m_context, fields, kModeUpdate, error)) << error;
    EXPECT_EQ(fields[0].Data.GetLong(), 100);

    // A column that does not exist fails with the driver's message; the
    // fields after it hold this row's values.
    FieldList bad = {Value("nope", SQL_INTEGER, 0, kNextValue, "1"),
                     Holding("after", SQL_INTEGER, "9")};
    // The field after the failing one refers to ID in the source and starts with 9, so the 1 at
    // the end shows that it was still evaluated.
    bad[1].ValueKind = kSourceField;
    bad[1].ValueIndex = 0;
    EXPECT_FALSE(EvaluateValues(m_context, bad, kModeInsert, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(bad[1].Data.GetLong(), 1);
}

// Next values of integer columns count in 64-bit integers, beyond the 15
// digits a double carries.
TEST_P(ValuesDbTest, NextValuesOfBigIntegersKeepEveryDigit) {
    // The number is 2 to the power of 53 plus 1, the first whole number a double cannot hold.
    // Passing through a double it would become 9007199254740992, and the next value would be
    // wrong.
    test::ExecSql(m_connect, {"create table big (id bigint)",
                              "insert into big values (9007199254740993)"});
    // The fixture points to goods, so the context is moved to the new table before anything is
    // evaluated.
    m_context.Table = "big";
    FieldList fields = {Value("id", SQL_BIGINT, 19, kNextValue, "1")};
    std::string error;
    ASSERT_TRUE(ResolveValues(m_context, fields, false, error)) << error;
    ASSERT_TRUE(EvaluateValues(m_context, fields, kModeInsert, error)) << error;
    EXPECT_EQ(fields[0].Data.ToText(), "9007199254740994");
}

TEST_P(ValuesDbTest, FunctionValuesRunTheirSelectPerRow) {
    test::ExecSql(m_connect, {"insert into goods values (1, 1, 10.5, 'Nut')",
                              "insert into goods values (2, 1, 12.25, 'Bolt')",
                              "insert into goods values (3, 2, 30, 'Screw')"});
    // $GROUP and $ID stand for fields of the current source row and are filled in for each row.
    // The count has an empty condition after its comma and so covers the whole table.
    FieldList fields = {
        Value("top", SQL_DOUBLE, 0, kFunction, "SQLMaxVal(price, goods, group_id = $GROUP)"),
        Value("n", SQL_INTEGER, 0, kFunction, "SQLCount(goods,)"),
        Value("name", SQL_VARCHAR, 20, kFunction, "SQLGetVal(name, goods, id = $ID)")};
    std::string error;
    ASSERT_TRUE(ResolveValues(m_context, fields, false, error)) << error;
    // The placeholder is still in the text after resolving, because its value is not known until a
    // row is read.
    EXPECT_EQ(fields[0].ValueText, "price, goods, group_id = $GROUP");

    // The rows are not in id order and the group goes 1, 2, 1, so a result kept from the previous
    // row would show. Group 1 has the prices 10.5 and 12.25 and gives 12.25; group 2 has just the
    // 30.
    const struct {
        int id;
        int group;
        double top;
        const char* name;
    } rows[] = {{1, 1, 12.25, "Nut"}, {3, 2, 30, "Screw"}, {2, 1, 12.25, "Bolt"}};
    for (const auto& row : rows) {
        m_source[0].Data.SetLong(row.id);
        m_source[1].Data.SetLong(row.group);
        ASSERT_TRUE(EvaluateValues(m_context, fields, kModeInsert, error)) << error;
        EXPECT_DOUBLE_EQ(fields[0].Data.GetDouble(), row.top) << row.id;
        EXPECT_EQ(fields[1].Data.GetLong(), 3) << row.id;
        EXPECT_EQ(fields[2].Data.ToText(), row.name) << row.id;
        EXPECT_FALSE(fields[2].Data.IsNull());
    }

    // A function whose SELECT the data source rejects stops the evaluation.
    FieldList bad = {Value("n", SQL_INTEGER, 0, kFunction, "SQLCount(goods)"),
                     Value("after", SQL_VARCHAR, 20, kLiteral, "x")};
    ASSERT_TRUE(ResolveValues(m_context, bad, false, error)) << error;
    // Overwrites what resolving put there, so the x at the end must come from the evaluation that
    // went on after the failure.
    bad[1].Data.SetText("stale");
    EXPECT_FALSE(EvaluateValues(m_context, bad, kModeInsert, error));
    EXPECT_NE(error.find("\nSQLCount: select count(*) from  where goods"), std::string::npos)
        << error;
    EXPECT_EQ(bad[1].Data.ToText(), "x");
}

// The name of the data source becomes the suffix of each test name, so it has to consist of
// letters, digits and underscores, and no two may be alike.
INSTANTIATE_TEST_SUITE_P(AllDbms, ValuesDbTest, ::testing::ValuesIn(test::AllDbms()),
                         [](const auto& info) { return test::DbmsName(info.param); });

}  // namespace
}  // namespace vesmar
