#include "engine/db/RowInfo.h"

namespace vesmar {
namespace {

// A list as long as `from` whose records hold only the changed marks and
// copies of the values (each copy takes the type of its original).
std::unique_ptr<FieldList> CopyValues(const FieldList& from) {
    auto copy = std::make_unique<FieldList>(from.size());
    for (std::size_t i = 0; i < from.size(); ++i) {
        (*copy)[i].Changed = from[i].Changed;
        (*copy)[i].Data.Assign(from[i].Data);
    }
    return copy;
}

}  // namespace

void SnapshotRow(RowLog& log, const FieldList& first, const FieldList& second, int rowNumber,
                 int action, int arg, int mark) {
    _ROW_INFO entry;
    entry.RowNumber = rowNumber;
    entry.Action = action;
    entry.Arg = arg;
    entry.Mark = mark;
    entry.Fields = CopyValues(first);
    entry.OtherFields = CopyValues(second);
    log.push_back(std::move(entry));
}

}  // namespace vesmar
