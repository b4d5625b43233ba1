#include "engine/job/KeptValues.h"

#include <algorithm>

namespace vesmar {

void RestoreValues(FieldList& fields, const FieldList& kept, bool clearChanged) {
    const std::size_t count = std::min(fields.size(), kept.size());
    for (std::size_t i = 0; i < count; ++i) {
        fields[i].Data.Assign(kept[i].Data);
        fields[i].Changed = clearChanged ? 0 : kept[i].Changed;
    }
}

}  // namespace vesmar
