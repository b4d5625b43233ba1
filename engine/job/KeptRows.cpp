#include "engine/job/KeptRows.h"

#include <utility>

namespace vesmar {

void KeptRows::Reset(std::vector<std::size_t> destFields) {
    Clear();
    m_destFields = std::move(destFields);
}

void KeptRows::Clear() {
    m_rows.clear();
    m_values.clear();
    m_changed.clear();
    m_sourceCount = 0;
    m_perRow = 0;
}

void KeptRows::Keep(int rowNumber, bool inSource, const FieldList& source, const FieldList& dest) {
    if (m_rows.empty()) {
        m_sourceCount = WholeRows() ? source.size() : 0;
        m_perRow = WholeRows() ? source.size() + dest.size() : m_destFields.size();
    }
    m_rows.push_back({rowNumber, inSource});
    if (!WholeRows()) {
        for (std::size_t field : m_destFields) m_values.push_back(dest[field].Data);
        return;
    }
    for (const _FLD_INFO& field : source) {
        m_values.push_back(field.Data);
        m_changed.push_back(field.Changed);
    }
    for (const _FLD_INFO& field : dest) m_values.push_back(field.Data);
}

void KeptRows::Restore(std::size_t row, FieldList& source, FieldList& dest) const {
    const std::size_t first = row * m_perRow;
    if (!WholeRows()) {
        for (std::size_t i = 0; i < m_destFields.size(); ++i) {
            _FLD_INFO& field = dest[m_destFields[i]];
            field.Data.Assign(m_values[first + i]);
            field.Changed = 0;
        }
        return;
    }
    for (std::size_t i = 0; i < m_sourceCount && i < source.size(); ++i) {
        source[i].Data.Assign(m_values[first + i]);
        source[i].Changed = m_changed[row * m_sourceCount + i];
    }
    const std::size_t destCount = m_perRow - m_sourceCount;
    for (std::size_t i = 0; i < destCount && i < dest.size(); ++i) {
        dest[i].Data.Assign(m_values[first + m_sourceCount + i]);
        dest[i].Changed = 0;
    }
}

}  // namespace vesmar
