/*
 * Renders a statement as readable text by walking its markers and the parameter list in step, in
 * one pass from left to right over a copy.
 */
#include "engine/db/ExpandParameters.h"

namespace vesmar {
namespace {

bool IsQuoted(int cType) {
    return cType == SQL_C_CHAR || cType == SQL_C_DATE || cType == SQL_C_TIME ||
           cType == SQL_C_TIMESTAMP || cType == SQL_C_BINARY;
}

}  // namespace

std::string ExpandParameters(const std::string& statement, const FieldList& parameters) {
    std::string text = statement;
    std::size_t pos = 0;
    for (const _FLD_INFO& parameter : parameters) {
        pos = text.find('?', pos);
        if (pos == std::string::npos)
            break;
        const CDataValue& value = parameter.Data;
        std::string shown;
        if (value.IsNull()) {
            shown = "NULL";
        } else if (IsQuoted(value.CType) && !value.IsDecimal()) {
            // A number held as its decimal text shows as a number.
            shown = "'" + value.ToText() + "'";
        } else {
            shown = value.ToText();
        }
        text.replace(pos, 1, shown);
        // Stepping over the inserted text keeps a "?" inside a value from being taken for the next
        // marker: x? goes in as 'x?', so the search resumes four characters on.
        pos += shown.size();
    }
    return text;
}

}  // namespace vesmar
