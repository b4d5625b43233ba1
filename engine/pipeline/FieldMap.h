// The field map of a job's table or subtable: items
// "[flag:]name[(type[,length[,precision]])][=marker value]" separated by ";".
// The reader fills one field record per item (SqlType, Length, Precision,
// Flag, ValueKind, FieldName, TypeText, ValueText) and leaves the rest alone.
#pragma once

#include <string_view>

#include "engine/db/FieldInfo.h"
// The markers that select the kind of a field map value.
#include "engine/db/ValueMarkers.h"

namespace vesmar {

// Appends one record per item of `text` to `fields`, which callers pass
// empty. Returns false on an item with "(" but no ")"; the records read so
// far, the one in error included, stay in the list.
bool ParseFieldMap(std::string_view text, FieldList& fields);

}  // namespace vesmar
