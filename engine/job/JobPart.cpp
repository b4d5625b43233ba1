// A job of a run in parts: which of its rows belong to the run's part.
#include <vector>

#include "engine/job/Vesmar.h"
#include "res/StringTable.h"
#include "res/TextIds.h"

namespace vesmar {

bool CVesmar::PreparePart(std::string& error) {
    m_sourcePart.clear();
    m_destPart.clear();
    const RunPart& part = m_options.Part;
    if (!part.IsSet())
        return true;
    // A "+" value counts on from the highest one in the table, which the
    // other parts raise at the same time: two parts would take one number.
    for (const FieldList* fields : {&m_destFields, &m_destSubFields}) {
        for (const _FLD_INFO& field : *fields) {
            if (field.ValueKind == kNextValue) {
                error = FormatString(kTextPartNextValue, {field.FieldName});
                return false;
            }
        }
    }
    // The key of the destination table decides the part; each key field
    // takes its value from one source column, so the source side finds the
    // same part in that column. A subtable's rows follow their master row.
    std::vector<PartKeyColumn> sourceKey;
    std::vector<PartKeyColumn> destKey;
    for (const _FLD_INFO& field : m_destFields) {
        if (field.Flag != kFlagKey)
            continue;
        if (field.ValueKind != kSourceField || field.ValueIndex < 0 ||
            field.ValueIndex >= static_cast<int>(m_sourceFields.size())) {
            error = FormatString(kTextPartKeyNotSource, {field.FieldName});
            return false;
        }
        const _FLD_INFO& source = m_sourceFields[field.ValueIndex];
        // FULL reads its destination rows by the destination's own columns:
        // both sides must work the part out the same way, from the same value.
        if (m_job.Process == kFull &&
            (PartKeyKindOf(source.SqlType) != PartKeyKindOf(field.SqlType) ||
             (PartKeyKindOf(field.SqlType) == PartKeyKind::Text && m_job.ConvertText != 0))) {
            error = FormatString(kTextPartKeyMismatch, {field.FieldName});
            return false;
        }
        sourceKey.push_back({source.FieldName, source.SqlType});
        destKey.push_back({field.FieldName, field.SqlType});
    }
    if (sourceKey.empty()) {
        error = LoadString(kTextPartNoKey);
        return false;
    }
    auto expression = [&](const ConnectionInfo& info, const std::vector<PartKeyColumn>& key,
                          std::string& text) {
        std::string column;
        bool textKey = false;
        if (PartExpression(info, key, part.Count, text, column, textKey))
            return true;
        error = textKey ? FormatString(kTextPartTextDbms, {column, info.DbmsName})
                        : FormatString(kTextPartKeyType, {column});
        return false;
    };
    if (!expression(m_source, sourceKey, m_sourcePart))
        return false;
    if (m_job.Process == kFull && !expression(m_dest, destKey, m_destPart))
        return false;
    return true;
}

}  // namespace vesmar
