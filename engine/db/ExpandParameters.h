// The text of a statement with its parameter values in place of the markers,
// for the SQL trace and messages only: quotes inside values are not doubled,
// so the result is never executed.
#pragma once

#include <string>

#include "engine/db/FieldInfo.h"

namespace vesmar {

// Replaces the i-th "?" of `statement` by the text of parameter i: texts,
// dates, times, timestamps and byte strings in single quotes, numbers bare,
// a value with the NULL mark as NULL. Markers beyond the list stay "?".
std::string ExpandParameters(const std::string& statement, const FieldList& parameters);

}  // namespace vesmar
