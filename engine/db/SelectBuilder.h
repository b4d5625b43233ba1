// The SELECT texts the program builds over a field list: all rows of a table
// (optionally with a condition) or the row with given key values, the keys
// written as typed references that ParseReferences turns into parameters.
// Names are written as SqlName writes them for the data source; the table
// comes already written (SqlTableName), the condition is the user's own text
// and goes in unchanged. A key column that may hold NULL matches a NULL
// value as well.
#pragma once

#include <string>

#include "engine/db/ConnectionInfo.h"
#include "engine/db/FieldInfo.h"

namespace vesmar {

// True for a key field whose column may hold NULL (nullable or unknown).
inline bool KeyMayBeNull(const _FLD_INFO& field) {
    return field.Nullable != 0;
}

// The condition that a key column equals `value` (a reference or "?"):
// "name=value", or for a key that may be NULL one that NULL equals too, so
// that one prepared statement finds a NULL key part: the data source's own
// operator where it has one that keeps to the index (SQLite "is", MariaDB
// "<=>"), otherwise "(name=value or (name is null and coalesce(value,name)
// is null))", which keeps to the index as well.
std::string KeyCondition(const ConnectionInfo& info, const _FLD_INFO& field,
                         const std::string& value);

// How many times KeyCondition writes the value (1 or 2).
int KeyValueCount(const ConnectionInfo& info, const _FLD_INFO& field);

// `select` without the statement end (";" and blanks) it may close with, to
// stand inside another statement.
std::string WithoutStatementEnd(const std::string& select);

// "select f1,f2,... from table", then with `byKey` " where k1=<ref>(<type>)
// and ..." over the fields with Flag 1 (each referring to where its value
// comes from), otherwise " where condition" when the condition is not empty.
// Codes 4 (no table), 108 (no fields) and 5 (by key without key fields).
bool BuildSelect(const ConnectionInfo& info, const FieldList& fields, const std::string& table,
                 const std::string& condition, bool byKey, std::string& select, std::string& error);

}  // namespace vesmar
