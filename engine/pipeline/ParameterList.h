// The parameters list of a pipeline: items "type code(caption)=default"
// separated by ",". The reader fills one field record per item (SqlType,
// Code, FieldName = caption, TypeText, ValueText) and leaves the rest alone.
#pragma once

#include <string_view>

#include "engine/db/FieldInfo.h"

namespace vesmar {

// Empties `parameters` and reads the list into it. Returns false on an item
// without a space, "(" or ")"; the records read so far stay in the list,
// including the record of the item in error once it had been appended.
bool ParseParameters(std::string_view text, FieldList& parameters);

}  // namespace vesmar
