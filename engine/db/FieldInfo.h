// _FLD_INFO: one field of a field list. Field lists describe result sets,
// destination tables, field maps, pipeline parameters, statement parameters
// and the references of the message line. Records own their value; once a
// list's values are bound to a statement the list must not grow or shrink,
// since ODBC keeps pointers into the values.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/db/DataValue.h"

namespace vesmar {

// Field flags.
enum FieldFlag { kFlagNone = 0, kFlagKey = 1, kFlagN = 2, kFlagOnChange = 3, kFlagF = 4, kFlagT = 5 };

// Where a field's value comes from, and the marker that selects it.
enum ValueKind {
    kLiteral = 0,        // "^"
    kNextValue = 1,      // "+"
    kParameter = 2,      // ":"
    kConstant = 3,       // "&"
    kSourceField = 4,    // "$"
    kSourceSubField = 5, // "~"
    kDestField = 6,      // "#"
    kDestSubField = 7,   // "!"
    kSameName = 8,       // "<"
    kFunction = 9,       // "%"
    kProcedure = 10,     // "@"
};

struct _FLD_INFO {
    int SqlType = 0;
    int Length = 0;
    int Precision = 0;
    int Nullable = 0;
    int Flag = 0;
    int ValueKind = 0;
    int ValueIndex = 0;
    int LinkKind = 0;
    int LinkIndex = 0;
    int Changed = 0;
    // 1 for an integer column without sign (MariaDB's UNSIGNED), which needs
    // a wider value than its type's.
    int Unsigned = 0;
    std::string Code;
    std::string FieldName;
    std::string TypeText;
    // The data source's own name of a result column's type ("timestamp
    // without time zone", "BIGINT UNSIGNED"), by which a new table's column
    // gets the same type; empty where unknown.
    std::string ColumnType;
    // The column's type as the source's catalog declares it, sizes and all
    // ("numeric(15,4)", "mood", "text[]", "enum('a','b')"); read for a job
    // that creates its table, empty where unknown. On a created table's
    // field: the declaration written as it stands (no size added).
    std::string DeclaredType;
    // 1 for a column whose values the data source numbers itself (serial,
    // identity, AUTO_INCREMENT).
    int AutoIncrement = 0;
    std::string ValueText;
    CDataValue Data;
};

using FieldList = std::vector<_FLD_INFO>;

// Prepares the field's value (allocating) for its column: type, size,
// decimal digits and sign.
inline void* PrepareFieldValue(_FLD_INFO& field) {
    return field.Data.PrepareBuffer(field.SqlType, field.Length, true, field.Precision,
                                    field.Unsigned != 0);
}

// True for the integer SQL types, whose sign attribute matters.
inline bool IsIntegerSqlType(int sqlType) {
    return sqlType == SQL_TINYINT || sqlType == SQL_SMALLINT || sqlType == SQL_INTEGER ||
           sqlType == SQL_BIGINT;
}

// Index of the first field whose FieldName equals `name` ignoring ASCII case, or -1.
int FindField(const FieldList& fields, std::string_view name);
// Index of the first field whose Code equals `code` ignoring ASCII case, or -1.
int FindParameter(const FieldList& parameters, std::string_view code);

}  // namespace vesmar
