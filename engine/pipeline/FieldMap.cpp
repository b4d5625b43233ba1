#include "engine/pipeline/FieldMap.h"

#include <climits>
#include <string>

#include "engine/db/TypeNames.h"
#include "engine/pipeline/PipelineText.h"
#include "res/AsciiText.h"

namespace vesmar {
namespace {

// A decimal integer with optional leading white space and sign, up to the
// first character that is not a digit; 0 without digits. Values beyond the
// range of int are held at its limits.
int ReadNumber(std::string_view text) {
    text = TrimLeft(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        value = INT_MAX;
    return static_cast<int>(value);
}

int FlagOf(std::string_view letter) {
    const std::string upper = AsciiUpper(TrimBlanks(letter));
    if (upper == "K")
        return kFlagKey;
    if (upper == "N")
        return kFlagN;
    if (upper == "F")
        return kFlagF;
    if (upper == "T")
        return kFlagT;
    return kFlagNone;
}

}  // namespace

bool ParseFieldMap(std::string_view text, FieldList& fields) {
    text = TrimBlanks(text);
    std::size_t p = 0;
    while (p < text.size()) {
        std::size_t semicolon = text.find(';', p);
        if (semicolon == std::string_view::npos)
            semicolon = text.size();
        std::string_view item = TrimBlanks(text.substr(p, semicolon - p));
        p = semicolon + 1;
        _FLD_INFO& field = fields.emplace_back();

        // Value first: it may hold ":" and brackets of its own.
        const std::size_t equals = item.find('=');
        if (equals != std::string_view::npos) {
            std::string_view value = item.substr(equals + 1);
            const int kind = value.empty() ? -1 : ValueKindOfMarker(value.front());
            if (kind >= 0) {
                field.ValueKind = kind;
                value.remove_prefix(1);
            } else {
                field.ValueKind = kLiteral;
            }
            field.ValueText = TrimBlanks(value);
            item = TrimRight(item.substr(0, equals));
        }

        const std::size_t colon = item.find(':');
        if (colon != std::string_view::npos) {
            field.Flag = FlagOf(item.substr(0, colon));
            item = TrimLeft(item.substr(colon + 1));
        }

        const std::size_t open = item.find('(');
        if (open == std::string_view::npos) {
            field.FieldName = item;
            field.TypeText = "*";
            continue;
        }
        field.FieldName = TrimRight(item.substr(0, open));
        const std::string_view rest = TrimLeft(item.substr(open + 1));
        const std::size_t close = rest.find(')');
        if (close == std::string_view::npos)
            return false;
        const std::string content = AsciiUpper(TrimRight(rest.substr(0, close)));
        const std::string_view inside(content);
        const std::size_t first = inside.find(',');
        if (first == std::string_view::npos) {
            field.TypeText = content;
        } else {
            field.TypeText = TrimBlanks(inside.substr(0, first));
            const std::size_t second = inside.find(',', first + 1);
            if (second == std::string_view::npos) {
                field.Length = ReadNumber(inside.substr(first + 1));
            } else {
                field.Length = ReadNumber(inside.substr(first + 1, second - first - 1));
                field.Precision = ReadNumber(inside.substr(second + 1));
            }
        }
        field.SqlType = TypeCodeOf(field.TypeText);
    }
    return true;
}

}  // namespace vesmar
