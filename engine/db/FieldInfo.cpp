/*
 * Linear lookups in a field list, by column name or by parameter code; where entries share a name,
 * the later ones are never found.
 */
#include "engine/db/FieldInfo.h"

#include "res/AsciiText.h"

namespace vesmar {

int FindField(const FieldList& fields, std::string_view name) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (EqualsIgnoringCase(fields[i].FieldName, name)) return static_cast<int>(i);
    }
    return -1;
}

int FindParameter(const FieldList& parameters, std::string_view code) {
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (EqualsIgnoringCase(parameters[i].Code, code)) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace vesmar
