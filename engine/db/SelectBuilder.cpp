#include "engine/db/SelectBuilder.h"

#include <string_view>

#include "engine/db/Catalog.h"
#include "engine/db/TypeNames.h"
#include "engine/db/ValueMarkers.h"
#include "res/AsciiText.h"
#include "res/ErrorText.h"

namespace vesmar {
namespace {

// The typed reference that stands for a key field's value, e.g. "$id(i)".
std::string KeyReference(const _FLD_INFO& field) {
    std::string text;
    // A same-name value refers to the source field of that name.
    const char marker = MarkerOfValueKind(field.ValueKind == kSameName ? kSourceField
                                                                       : field.ValueKind);
    if (marker != '\0')
        text += marker;
    const bool ownName = field.ValueKind == kLiteral || field.ValueKind == kNextValue ||
                         field.ValueKind == kFunction || field.ValueKind == kProcedure;
    text += ownName ? field.FieldName : field.ValueText;
    const int sqlType = NarrowSqlType(field.SqlType);
    text += "(" + ShortCodeOf(sqlType);
    switch (sqlType) {
        case SQL_CHAR:
        case SQL_FLOAT:
        case SQL_VARCHAR:
        case SQL_VARBINARY:
        case SQL_BINARY:
            text += "," + std::to_string(field.Length);
            break;
        case SQL_NUMERIC:
        case SQL_DECIMAL:
            text += "," + std::to_string(field.Length) + "," + std::to_string(field.Precision);
            break;
        default:
            break;
    }
    return text + ")";
}

}  // namespace

bool BuildSelect(const FieldList& fields, const std::string& table, const std::string& condition,
                 bool byKey, std::string& select, std::string& error) {
    if (table.empty()) {
        error = GetErrorText(4);
        return false;
    }
    if (fields.empty()) {
        error = GetErrorText(108);
        return false;
    }
    std::string text = "select ";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            text += ",";
        text += fields[i].FieldName;
    }
    text += " from " + table;
    if (byKey) {
        std::string keys;
        for (const _FLD_INFO& field : fields) {
            if (field.Flag != kFlagKey)
                continue;
            if (!keys.empty())
                keys += " and ";
            keys += field.FieldName + "=" + KeyReference(field);
        }
        if (keys.empty()) {
            error = GetErrorText(5);
            return false;
        }
        text += " where " + keys;
    } else if (!condition.empty()) {
        text += " where " + condition;
    }
    text = AsciiLower(text);
    select = std::move(text);
    return true;
}

}  // namespace vesmar
