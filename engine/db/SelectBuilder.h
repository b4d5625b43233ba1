// The SELECT texts the program builds over a field list: all rows of a table
// (optionally with a condition) or the row with given key values, the keys
// written as typed references that ParseReferences turns into parameters.
// Built texts are lower-cased and carry no owner prefix.
#pragma once

#include <string>

#include "engine/db/FieldInfo.h"

namespace vesmar {

// "select f1,f2,... from table", then with `byKey` " where k1=<ref>(<type>)
// and ..." over the fields with Flag 1 (each referring to where its value
// comes from), otherwise " where condition" when the condition is not empty.
// Codes 4 (no table), 108 (no fields) and 5 (by key without key fields).
bool BuildSelect(const FieldList& fields, const std::string& table, const std::string& condition,
                 bool byKey, std::string& select, std::string& error);

}  // namespace vesmar
