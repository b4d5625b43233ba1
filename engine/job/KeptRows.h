// KeptRows: the destination rows a FULL reconciliation is to delete, noted
// while it reads the destination and put back into the field lists one at a
// time for their deletion. A job whose deletions show or run more than their
// DELETE (a message line, event commands, a subtable) keeps the values of
// the whole source and destination rows; any other keeps only the
// destination fields its DELETE and the key comparisons read, which is what
// lets a large table be reconciled in little memory. The job owns it; the
// field lists it restores into keep their size and order while it holds rows.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include "engine/db/FieldInfo.h"

namespace vesmar {

class KeptRows {
public:
    // Forgets every row. With `destFields` empty whole rows are kept from
    // now on, otherwise only the values of these destination fields.
    void Reset(std::vector<std::size_t> destFields);
    void Clear();

    // Notes the current row: its number, whether the source holds its key,
    // and its values.
    void Keep(int rowNumber, bool inSource, const FieldList& source, const FieldList& dest);

    std::size_t Size() const { return m_rows.size(); }
    bool WholeRows() const { return m_destFields.empty(); }
    int RowNumber(std::size_t row) const { return m_rows[row].RowNumber; }
    bool InSource(std::size_t row) const { return m_rows[row].InSource; }

    // Puts the noted values of `row` back: whole rows into both lists (the
    // source fields with their Changed marks, the destination's cleared),
    // otherwise only the kept destination fields.
    void Restore(std::size_t row, FieldList& source, FieldList& dest) const;

private:
    struct Row {
        int RowNumber = 0;
        bool InSource = false;
    };
    std::vector<std::size_t> m_destFields;
    std::vector<Row> m_rows;
    // The values of each row in turn; a deque grows without copying them.
    std::deque<CDataValue> m_values;
    std::deque<int> m_changed;  // whole rows: the source fields' Changed marks
    std::size_t m_sourceCount = 0;
    std::size_t m_perRow = 0;
};

}  // namespace vesmar
