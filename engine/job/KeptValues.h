// Copies of a row's field values noted before a step changes them, so that
// the row can be put back when a later step fails.
#pragma once

#include "engine/db/FieldInfo.h"

namespace vesmar {

// Puts the values of a noted copy back into the fields they were taken from:
// each value and, unless `clearChanged`, its Changed mark (cleared otherwise).
void RestoreValues(FieldList& fields, const FieldList& kept, bool clearChanged);

}  // namespace vesmar
