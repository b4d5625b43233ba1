/*
 * Checks message lines that quote values of the current row. PrepareMessageLine runs once: it
 * replaces each reference in the text with "?" and lists the references, in order, in the context.
 * FormatMessageLine can then be called for row after row, filling the markers from that list and
 * the field lists the context points to. The prepared text and the list belong together, so
 * preparing another message makes the earlier text unusable.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/db/MessageLine.h"
#include "res/ErrorText.h"

namespace vesmar {
namespace {

// The buffer is prepared for the type first, then FromText converts the text to it, so
// "31.12.2003" is held as a date and not as characters.
_FLD_INFO Item(const std::string& name, int sqlType, const std::string& text) {
    _FLD_INFO field;
    field.FieldName = name;
    field.SqlType = sqlType;
    field.Length = 20;
    field.Data.PrepareBuffer(sqlType, 20, true);
    field.Data.FromText(text);
    return field;
}

class MessageLineTest : public ::testing::Test {
protected:
    MessageLineTest() {
        _FLD_INFO code;
        // The parameter is found by its Code, not by this name: ":CODE" refers to it. Its value is
        // taken from ValueText, so no data buffer is set up.
        code.FieldName = "Код товара";
        code.Code = "CODE";
        code.ValueText = "7";
        m_parameters = {code};
        m_source = {Item("NAME", SQL_VARCHAR, "Nut"), Item("BORN", SQL_TYPE_DATE, "31.12.2003"),
                    Item("PRICE", SQL_DOUBLE, "12.5")};
        m_sourceSub = {Item("QTY", SQL_INTEGER, "3")};
        m_dest = {Item("D1", SQL_INTEGER, "1")};
        m_context.Parameters = &m_parameters;
        m_context.SourceFields = &m_source;
        m_context.SourceSubFields = &m_sourceSub;
        m_context.DestFields = &m_dest;
    }

    FieldList m_parameters;
    FieldList m_source;
    FieldList m_sourceSub;
    FieldList m_dest;
    ExecutionContext m_context;
};

// "$" refers to a source field, "~" to a source subfield and ":" to a parameter. A doubled marker
// stands for the character itself, so "100$$" becomes "100$". A "?" of the message is dropped, as
// it would look like a marker: "Что? $name" becomes "Что ?". Names match in either case, but the
// reference keeps the spelling of the message, and blanks after the marker are skipped.
TEST_F(MessageLineTest, ReferencesBecomeMarkersAndAList) {
    struct Reference {
        std::string name;
        int kind;
        int index;
    };
    const struct {
        const char* message;
        const char* prepared;
        std::vector<Reference> references;
    } cases[] = {
        {"Товар $NAME, код :CODE",
         "Товар ?, код ?",
         {{"NAME", kSourceField, 0}, {"CODE", kParameter, 0}}},
        {"100$$ за $NAME", "100$ за ?", {{"NAME", kSourceField, 0}}},
        {"Что? $name", "Что ?", {{"name", kSourceField, 0}}},
        {"50%% от :code", "50% от ?", {{"code", kParameter, 0}}},
        {"a&&b ^^ ## !! @@ ~~ ::", "a&b ^ # ! @ ~ :", {}},
        {"($ PRICE)", "(?)", {{"PRICE", kSourceField, 2}}},
        {"$NAME.$BORN", "?.?", {{"NAME", kSourceField, 0}, {"BORN", kSourceField, 1}}},
        {"$NAME:CODE", "??", {{"NAME", kSourceField, 0}, {"CODE", kParameter, 0}}},
        {"~QTY шт", "? шт", {{"QTY", kSourceSubField, 0}}},
        {"Без ссылок", "Без ссылок", {}},
    };
    for (const auto& c : cases) {
        // A leftover entry shows that the list is replaced and not appended to.
        m_context.MessageReferences = {Item("stale", SQL_INTEGER, "1")};
        std::string message = c.message;
        std::string error;
        ASSERT_TRUE(PrepareMessageLine(m_context, message, error)) << c.message << ": " << error;
        EXPECT_EQ(message, c.prepared) << c.message;
        const FieldList& references = m_context.MessageReferences;
        // This has to stop the test on a mismatch, because the loop below indexes both lists with
        // one counter.
        ASSERT_EQ(references.size(), c.references.size()) << c.message;
        for (std::size_t i = 0; i < references.size(); ++i) {
            EXPECT_EQ(references[i].FieldName, c.references[i].name) << c.message;
            EXPECT_EQ(references[i].ValueText, c.references[i].name) << c.message;
            EXPECT_EQ(references[i].ValueKind, c.references[i].kind) << c.message;
            EXPECT_EQ(references[i].ValueIndex, c.references[i].index) << c.message;
            // The reference holds its value as text even when the field is a number, as PRICE is.
            EXPECT_NE(references[i].Data.GetText(), nullptr) << c.message << ": a text value";
        }
    }
}

// Code 94 refuses a kind of marker that messages do not support, even if the name exists, as D1
// does, and even after a valid reference. Code 111 wraps the lookup error of a supported kind: 83
// for a source field, 79 for a parameter, 84 for a subfield. In "Товар: $NAME" the colon takes
// "$NAME" as its parameter name.
TEST_F(MessageLineTest, ForbiddenMarkersAndUnknownNamesFail) {
    const struct {
        const char* message;
        std::string error;
    } cases[] = {
        {"x &RATE", GetErrorText(94, "&")},
        {"^A", GetErrorText(94, "^")},
        {"$NAME #D1", GetErrorText(94, "#")},
        {"!S1", GetErrorText(94, "!")},
        {"%SQLCount(goods,)", GetErrorText(94, "%")},
        {"@PROC", GetErrorText(94, "@")},
        {"Товар $NOPE", GetErrorText(111, GetErrorText(83, "NOPE"))},
        {"Код :NOPE", GetErrorText(111, GetErrorText(79, "NOPE"))},
        {"Кол-во ~NOPE", GetErrorText(111, GetErrorText(84, "NOPE"))},
        // A colon of the text is a marker too unless it is doubled.
        {"Товар: $NAME", GetErrorText(111, GetErrorText(79, "$NAME"))},
    };
    for (const auto& c : cases) {
        std::string message = c.message;
        std::string error;
        EXPECT_FALSE(PrepareMessageLine(m_context, message, error)) << c.message;
        EXPECT_EQ(error, c.error) << c.message;
    }
}

TEST_F(MessageLineTest, AnEmptyMessageHasNoReferences) {
    // The list must be emptied even when there is nothing to scan, or the references of the
    // previous message would remain.
    m_context.MessageReferences = {Item("stale", SQL_INTEGER, "1")};
    std::string message;
    std::string error;
    ASSERT_TRUE(PrepareMessageLine(m_context, message, error)) << error;
    EXPECT_TRUE(m_context.MessageReferences.empty());
    EXPECT_EQ(FormatMessageLine(m_context, message), "");
}

TEST_F(MessageLineTest, FormatFillsTheMarkersWithTheCurrentRow) {
    std::string message = "Товар $NAME, код :CODE";
    std::string error;
    ASSERT_TRUE(PrepareMessageLine(m_context, message, error)) << error;
    EXPECT_EQ(FormatMessageLine(m_context, message), "Товар Nut, код 7");

    // The message is not prepared again: the values are looked up at each call, so the same text
    // now shows the new row.
    m_source[0].Data.SetText("Bolt");
    m_parameters[0].ValueText = "8";
    EXPECT_EQ(FormatMessageLine(m_context, message), "Товар Bolt, код 8");

    m_source[0].Data.Clear();
    // A NULL value becomes empty text, and the rest of the line stays as it is.
    m_source[0].Data.SetNull(true);
    EXPECT_EQ(FormatMessageLine(m_context, message), "Товар , код 8");

    // The doubled colon becomes one literal ":" directly after the date. Date, double and integer
    // values are each turned into text to fill their markers.
    std::string typed = "$BORN:: $PRICE x ~QTY";
    ASSERT_TRUE(PrepareMessageLine(m_context, typed, error)) << error;
    EXPECT_EQ(typed, "?: ? x ?");
    EXPECT_EQ(FormatMessageLine(m_context, typed), "31.12.2003: 12.5 x 3");
}

// When a value cannot be had, the prepared text is shown as it is.
TEST_F(MessageLineTest, FormatKeepsTheMarkersWhenAValueFails) {
    std::string message = "Товар $NAME, код :CODE";
    std::string error;
    ASSERT_TRUE(PrepareMessageLine(m_context, message, error)) << error;
    // Taken away only after preparing, so the reference is known but its value cannot be read. The
    // parameter still has its 7, yet its marker stays too: the line is filled completely or not at
    // all.
    m_context.SourceFields = nullptr;
    EXPECT_EQ(FormatMessageLine(m_context, message), "Товар ?, код ?");
}

}  // namespace
}  // namespace vesmar
