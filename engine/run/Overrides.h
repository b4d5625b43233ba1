// Parameter values given from outside a run ("-p [id=5 name=abc]").
#pragma once

#include <string>

#include "engine/db/FieldInfo.h"

namespace vesmar {

// For each parameter in list order, the first "code=" in the overrides text
// (codes without regard to case) gives its new ValueText: the text after "="
// up to the next blank, tab or comma, case kept. Unmentioned parameters keep
// their values; names that match no parameter are ignored.
void ApplyOverrides(FieldList& parameters, const std::string& overrides);

}  // namespace vesmar
