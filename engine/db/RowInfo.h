// _ROW_INFO: one entry of a job's row log, with owned copies of two field
// lists. The row processing decides what the four integers mean.
#pragma once

#include <memory>
#include <vector>

#include "engine/db/FieldInfo.h"

namespace vesmar {

struct _ROW_INFO {
    int RowNumber = 0;
    int Action = 0;
    int Arg = 0;
    int Mark = 0;
    std::unique_ptr<FieldList> Fields;
    std::unique_ptr<FieldList> OtherFields;
};

using RowLog = std::vector<_ROW_INFO>;

// Appends an entry with copies of both lists (Changed and values copied).
void SnapshotRow(RowLog& log, const FieldList& first, const FieldList& second, int rowNumber,
                 int action, int arg, int mark);

}  // namespace vesmar
