#include "engine/db/SelectBuilder.h"

#include <string_view>

#include "engine/db/Catalog.h"
#include "engine/db/References.h"
#include "engine/db/SqlNames.h"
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
    text += ReferenceName(ownName ? field.FieldName : field.ValueText);
    const int sqlType = NarrowSqlType(field.SqlType);
    // The type code is the program's own word, written in lower case.
    text += "(" + AsciiLower(ShortCodeOf(sqlType));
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

// The operator with which the data source compares NULL as equal to NULL
// and still finds the row through an index; empty where there is none.
std::string_view NullSafeEquals(const ConnectionInfo& info) {
    if (info.DbmsName == "SQLite")
        return " is ";
    if (info.DbmsName == "MariaDB" || info.DbmsName == "MySQL")
        return "<=>";
    return {};
}

}  // namespace

int KeyValueCount(const ConnectionInfo& info, const _FLD_INFO& field) {
    return KeyMayBeNull(field) && NullSafeEquals(info).empty() ? 2 : 1;
}

std::string KeyCondition(const ConnectionInfo& info, const _FLD_INFO& field,
                         const std::string& value) {
    const std::string name = SqlName(info, field.FieldName);
    if (!KeyMayBeNull(field))
        return name + "=" + value;
    const std::string_view nullSafe = NullSafeEquals(info);
    if (!nullSafe.empty())
        return name + std::string(nullSafe) + value;
    // "name is null" keeps the second arm to the index; "coalesce(value,name)
    // is null" then holds exactly when the value is NULL too, and lets the
    // data source take the value's type from the column (PostgreSQL cannot
    // type a bare "? is null").
    return "(" + name + "=" + value + " or (" + name + " is null and coalesce(" + value + "," +
           name + ") is null))";
}

std::string WithoutStatementEnd(const std::string& select) {
    const std::size_t end = select.find_last_not_of(" \t\r\n;");
    return end == std::string::npos ? std::string() : select.substr(0, end + 1);
}

bool BuildSelect(const ConnectionInfo& info, const FieldList& fields, const std::string& table,
                 const std::string& condition, bool byKey, std::string& select,
                 std::string& error) {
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
        text += SqlName(info, fields[i].FieldName);
    }
    text += " from " + table;
    if (byKey) {
        std::string keys;
        for (const _FLD_INFO& field : fields) {
            if (field.Flag != kFlagKey)
                continue;
            if (!keys.empty())
                keys += " and ";
            keys += KeyCondition(info, field, KeyReference(field));
        }
        if (keys.empty()) {
            error = GetErrorText(5);
            return false;
        }
        text += " where " + keys;
    } else if (!condition.empty()) {
        text += " where " + condition;
    }
    select = std::move(text);
    return true;
}

}  // namespace vesmar
