// Next values ("+") of integer columns counted in memory: the maximum of a
// column is read from the destination once, then every value taken raises
// it as the destination's max() would once that value is inserted. The
// values are row mode's only while nothing else writes the table and every
// value taken is inserted; whoever lets a row go otherwise calls Forget, and
// the next value is read from the destination again. The job owns it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/db/ConnectionInfo.h"
#include "engine/db/ExecutionContext.h"
#include "engine/db/FieldInfo.h"

namespace vesmar {

class NextValueCounter {
public:
    // True for a field whose next values can be counted here: a whole
    // number held as one.
    static bool Counts(const _FLD_INFO& field);

    // Puts the column's maximum into the field's value, as NextValue does
    // (a table without rows leaves the value as it was). Returns NextValue's
    // code when it read the destination, SQL_SUCCESS otherwise.
    int Maximum(ExecutionContext& context, const ConnectionInfo& info, _FLD_INFO& field,
                std::string& error);
    // The field's value, worked out from the maximum, was taken by a row.
    void Took(const _FLD_INFO& field);
    // The counts no longer hold: read every maximum again.
    void Forget() { m_columns.clear(); }

private:
    struct Column {
        const _FLD_INFO* Field = nullptr;
        bool HasMaximum = false;  // the table holds a value of the column
        std::int64_t Maximum = 0;
    };
    Column* Find(const _FLD_INFO& field);

    std::vector<Column> m_columns;
};

}  // namespace vesmar
