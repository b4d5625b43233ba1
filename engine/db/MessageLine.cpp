#include "engine/db/MessageLine.h"

#include <sql.h>

#include <string_view>

#include "engine/db/ValueMarkers.h"
#include "engine/db/Values.h"
#include "res/ErrorText.h"

namespace vesmar {
namespace {

// The markers a message line is searched for; only parameters and source
// fields are accepted, the others refused.
const std::string kMarkers = MarkersOf({kLiteral, kParameter, kConstant, kSourceField,
                                        kSourceSubField, kDestField, kDestSubField, kFunction,
                                        kProcedure});
// What ends a reference name besides the end of the text.
constexpr std::string_view kNameEnd = " \t\r\n*(){}[].,;:+-=/><";

// A reference's value holds up to this many characters.
constexpr int kReferenceLength = 254;

int KindOfMarker(char marker) {
    const int kind = ValueKindOfMarker(marker);
    return kind == kParameter || kind == kSourceField || kind == kSourceSubField ? kind : -1;
}

}  // namespace

bool PrepareMessageLine(ExecutionContext& context, std::string& message, std::string& error) {
    FieldList& references = context.MessageReferences;
    references.clear();
    if (message.empty())
        return true;
    std::erase(message, '?');

    std::size_t pos = 0;
    while ((pos = message.find_first_of(kMarkers, pos)) != std::string::npos) {
        const char marker = message[pos];
        if (pos + 1 < message.size() && message[pos + 1] == marker) {
            // A doubled marker stands for the character itself.
            message.erase(pos, 1);
            ++pos;
            continue;
        }
        const int kind = KindOfMarker(marker);
        if (kind < 0) {
            error = GetErrorText(94, std::string(1, marker));
            return false;
        }
        std::size_t start = pos + 1;
        while (start < message.size() && (message[start] == ' ' || message[start] == '\t')) ++start;
        std::size_t end = start;
        while (end < message.size() && kNameEnd.find(message[end]) == std::string_view::npos) ++end;

        _FLD_INFO reference;
        reference.FieldName = message.substr(start, end - start);
        reference.ValueText = reference.FieldName;
        reference.ValueKind = kind;
        // The value is taken whole and shown by its head.
        reference.SqlType = SQL_LONGVARCHAR;
        reference.Length = kReferenceLength;
        reference.Data.PrepareBuffer(SQL_LONGVARCHAR, 1, true);
        references.push_back(std::move(reference));

        // The marker, any blanks after it and the name become one marker.
        message[pos] = '?';
        message.erase(pos + 1, end - pos - 1);
        ++pos;
    }

    if (!ResolveValues(context, references, false, error)) {
        error = GetErrorText(111, error);
        return false;
    }
    return true;
}

std::string FormatMessageLine(ExecutionContext& context, const std::string& prepared) {
    FieldList& references = context.MessageReferences;
    std::string error;
    if (!EvaluateValues(context, references, kModeOther, error))
        return prepared;
    std::string text;
    text.reserve(prepared.size() + 16 * references.size());
    std::size_t next = 0;
    for (char c : prepared) {
        if (c == '?' && next < references.size()) {
            CDataValue& value = references[next++].Data;
            // Cut like a text of the reference's length.
            if (value.CType == SQL_C_CHAR && value.LongData &&
                value.BufferLength > kReferenceLength + 1) {
                CDataValue shown;
                shown.PrepareBuffer(SQL_VARCHAR, kReferenceLength, true);
                shown.CopyText(value.ToText());
                text += shown.ToText();
            } else {
                text += value.ToText();
            }
        } else {
            text += c;
        }
    }
    return text;
}

}  // namespace vesmar
