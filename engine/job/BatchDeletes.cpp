// The full reconciliation in batch mode. The source is looked up for a batch
// of destination rows with one SELECT of their keys, and each row is decided
// in memory exactly as LookUpSourceRow decides it; where the answer is not
// exact (a key met twice, a warning, a failure) the batch's rows are looked
// up one by one. The kept rows are then deleted through the prepared DELETE,
// a batch of them in one transaction; a batch with a failing or warning row
// is rolled back and its rows go through DeleteKeptRow one by one, so that
// each gets exactly what row mode gives it.
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <unordered_map>

#include "engine/db/ChangeStatements.h"
#include "engine/db/Execution.h"
#include "engine/db/MessageLine.h"
#include "engine/db/Values.h"
#include "engine/job/ManualCommit.h"
#include "engine/job/RowFetch.h"
#include "engine/job/Vesmar.h"
#include "engine/runtime/Feedback.h"
#include "res/ErrorText.h"

namespace vesmar {
namespace {

// The most destination rows one look-up of the source asks for: enough for
// the round trips not to count, few enough that a large batch size leaves
// the memory of the reconciliation as it is.
constexpr std::size_t kLookUpRows = 1000;

std::vector<std::size_t> KeyFieldsOf(const FieldList& fields) {
    std::vector<std::size_t> keys;
    for (std::size_t f = 0; f < fields.size(); ++f) {
        if (fields[f].Flag == kFlagKey)
            keys.push_back(f);
    }
    return keys;
}

}  // namespace

bool CVesmar::DeletesInBatches() const {
    return m_batchRows > 0 && RowByRowReason() == 0;
}

bool CVesmar::LookUpsInBatches() const {
    // A key field's condition may name its value more than once (to match
    // NULLs); its parameters follow the key fields in order.
    const std::size_t keyFields = KeyFieldsOf(m_sourceFields).size();
    return DeletesInBatches() && ExactKeys(m_sourceFields) && keyFields > 0 &&
           !m_sourceKeyParams.empty() && m_sourceKeyParams.size() % keyFields == 0;
}

void CVesmar::StartSourceBatch() {
    SourceBatch& batch = m_sourceBatch;
    batch = SourceBatch();
    batch.Lookup.Reset(m_source, m_sourceKeySelect, m_sourceKeyParams,
                       KeyFieldsOf(m_sourceFields).size(), KeysLookup::PrepareWarning::Fails);
    batch.Rows =
        std::min({static_cast<std::size_t>(m_batchRows), batch.Lookup.MaxKeys(), kLookUpRows});
    batch.RowNumbers.reserve(batch.Rows);
    // Values of the fields' own shapes, so that filling them allocates
    // nothing once they held a row.
    for (std::size_t r = 0; r < batch.Rows; ++r) {
        for (const _FLD_INFO& field : m_destFields) batch.Dest.push_back(field.Data);
        for (const _FLD_INFO& key : m_sourceKeyParams) batch.Keys.push_back(key.Data);
        for (const _FLD_INFO& field : m_sourceFields) batch.Found.push_back(field.Data);
    }
}

bool CVesmar::QueueDestinationRow(long rowNumber, int& warnings, int& errors) {
    SourceBatch& batch = m_sourceBatch;
    // A row whose key cannot be worked out, or has a NULL part (matched by
    // the source's own rules), is looked up by itself in its turn.
    std::string error;
    bool alone = !EvaluateValues(m_context, m_sourceKeyParams, kModeOther, error);
    for (const _FLD_INFO& key : m_sourceKeyParams) alone = alone || key.Data.IsNull();
    batch.RowNumbers.push_back(rowNumber);
    batch.Alone.push_back(alone);
    const std::size_t destCount = m_destFields.size();
    for (std::size_t f = 0; f < destCount; ++f)
        batch.Dest[batch.Count * destCount + f] = m_destFields[f].Data;
    if (!alone) {
        const std::size_t perRow = m_sourceKeyParams.size();
        for (std::size_t k = 0; k < perRow; ++k)
            batch.Keys[batch.KeyCount * perRow + k] = m_sourceKeyParams[k].Data;
        ++batch.KeyCount;
    }
    if (++batch.Count < batch.Rows)
        return true;
    return LookUpSourceBatch(warnings, errors);
}

bool CVesmar::LookUpSourceBatch(int& warnings, int& errors) {
    SourceBatch& batch = m_sourceBatch;
    if (batch.Count == 0)
        return true;
    // Row mode leaves the source fields as the last row found filled them;
    // the batch's own reading does not count.
    std::vector<CDataValue> before;
    before.reserve(m_sourceFields.size());
    for (const _FLD_INFO& field : m_sourceFields) before.push_back(field.Data);
    std::vector<long> found;
    const bool exact = LookUpSourceKeys(found);
    for (std::size_t f = 0; f < m_sourceFields.size(); ++f) {
        // A value never filled has no shape to go back to.
        if (before[f].CType != 0)
            m_sourceFields[f].Data = before[f];
    }

    const std::size_t destCount = m_destFields.size();
    const std::size_t sourceCount = m_sourceFields.size();
    bool go = true;
    for (std::size_t r = 0; r < batch.Count && go; ++r) {
        for (std::size_t f = 0; f < destCount; ++f)
            m_destFields[f].Data = batch.Dest[r * destCount + f];
        std::string rowError;
        if (!exact || batch.Alone[r]) {
            go = LookUpSourceRow(batch.RowNumbers[r], rowError, warnings, errors);
            continue;
        }
        const long source = found[static_cast<std::size_t>(batch.KeyOf[r])];
        bool keep = true;
        if (source >= 0) {
            for (std::size_t f = 0; f < sourceCount; ++f) {
                m_sourceFields[f].Data =
                    batch.Found[static_cast<std::size_t>(source) * sourceCount + f];
            }
            int grade = 0;
            if (!CompareRow(m_context, m_destFields, kModeUpdate, grade, rowError))
                RowWarning(GetErrorText(96, rowError), warnings);
            keep = grade == 5;
        }
        if (keep) {
            m_keptRows.Keep(static_cast<int>(batch.RowNumbers[r]), source >= 0, m_sourceFields,
                            m_destFields);
        }
    }
    batch.Count = 0;
    batch.KeyCount = 0;
    batch.RowNumbers.clear();
    batch.Alone.clear();
    batch.KeyOf.clear();
    return go;
}

bool CVesmar::LookUpSourceKeys(std::vector<long>& found) {
    SourceBatch& batch = m_sourceBatch;
    const std::vector<std::size_t> keyFields = KeyFieldsOf(m_sourceFields);
    const std::size_t perRow = m_sourceKeyParams.size();
    const std::size_t perKey = perRow / keyFields.size();
    const std::size_t sourceCount = m_sourceFields.size();
    // Each distinct key once, with the first of the batch's keys that holds it.
    std::unordered_map<std::string, std::size_t> distinct;
    std::vector<std::size_t> firstKey;
    batch.KeyOf.assign(batch.Count, -1);
    std::size_t keys = 0;  // counts up to batch.KeyCount
    for (std::size_t r = 0; r < batch.Count; ++r) {
        if (batch.Alone[r])
            continue;
        std::string text;
        for (std::size_t k = 0; k < keyFields.size(); ++k)
            AppendKeyText(batch.Keys[keys * perRow + k * perKey], text);
        const auto entry = distinct.emplace(text, firstKey.size());
        if (entry.second)
            firstKey.push_back(keys);
        batch.KeyOf[r] = static_cast<long>(entry.first->second);
        ++keys;
    }
    found.assign(firstKey.size(), -1);
    std::size_t foundRows = 0;
    std::string error;
    const std::size_t perSelect = batch.Lookup.MaxKeys();
    for (std::size_t first = 0; first < keys; first += perSelect) {
        const std::size_t count = std::min(perSelect, keys - first);
        if (!batch.Lookup.Open(batch.Keys, first, count, m_sourceFields, error))
            return false;
        for (;;) {
            const SQLRETURN rc = batch.Lookup.Fetch(m_sourceFields, error);
            if (rc == SQL_NO_DATA)
                break;
            std::string text;
            for (std::size_t k : keyFields) AppendKeyText(m_sourceFields[k].Data, text);
            const auto match = distinct.find(text);
            // A warning, a row of no key asked for, or a key found twice:
            // row by row tells what row mode tells.
            if (rc != SQL_SUCCESS || match == distinct.end() || found[match->second] >= 0 ||
                foundRows == batch.Rows) {
                batch.Lookup.Close();
                return false;
            }
            const std::size_t asked = firstKey[match->second];
            for (std::size_t k = 0; k < keyFields.size(); ++k) {
                if (!m_sourceFields[keyFields[k]].Data.IsEqual(
                        batch.Keys[asked * perRow + k * perKey])) {
                    batch.Lookup.Close();
                    return false;
                }
            }
            for (std::size_t f = 0; f < sourceCount; ++f)
                batch.Found[foundRows * sourceCount + f] = m_sourceFields[f].Data;
            found[match->second] = static_cast<long>(foundRows++);
        }
        batch.Lookup.Close();
    }
    return true;
}

CVesmar::Flow CVesmar::DeleteInBatch(std::size_t row, std::size_t& first, std::size_t& pending,
                                     int& warnings, int& errors) {
    if (pending == 0)
        first = row;
    std::string rowError;
    const int rc = ExecuteChange(m_context, m_dest, m_deleteStatement, kChangeDelete,
                                 m_deleteParams, m_deleteText, false, rowError);
    if (rc != SQL_SUCCESS) {
        // This row and the batch's rows before it go as row mode sends them.
        SQLEndTran(SQL_HANDLE_DBC, m_dest.Handle, SQL_ROLLBACK);
        const std::size_t count = pending + 1;
        pending = 0;
        return ReplayDeleteBatch(first, count, warnings, errors);
    }
    if (++pending < static_cast<std::size_t>(m_batchRows))
        return Flow::Go;
    const std::size_t count = pending;
    pending = 0;
    return CommitDeleteBatch(first, count, warnings, errors);
}

CVesmar::Flow CVesmar::CommitDeleteBatch(std::size_t first, std::size_t count, int& warnings,
                                         int& errors) {
    if (!Succeeded(SQLEndTran(SQL_HANDLE_DBC, m_dest.Handle, SQL_COMMIT))) {
        SQLEndTran(SQL_HANDLE_DBC, m_dest.Handle, SQL_ROLLBACK);
        return ReplayDeleteBatch(first, count, warnings, errors);
    }
    // Counted once they hold, each with the key it was deleted by.
    std::string error;
    for (std::size_t row = first; row < first + count; ++row) {
        RestoreKeptRow(row);
        CopyLinkedValues(m_context, m_deleteParams, error);
        m_ledger.Changed(RowOperation::Delete, false, m_deleteParams, m_destFields);
    }
    m_ledger.Committed();
    return Flow::Next;
}

CVesmar::Flow CVesmar::ReplayDeleteBatch(std::size_t first, std::size_t count, int& warnings,
                                         int& errors) {
    if (!m_context.Transactions)
        SetAutocommit(m_dest.Handle, true);
    Flow flow = Flow::Next;
    // A stop ends the replay at its next row, as it ends row mode.
    for (std::size_t row = first; row < first + count && flow != Flow::End && !AbortFlag(); ++row) {
        RestoreKeptRow(row);
        if (m_hasMessageLine) {
            m_context.MessageLine = FormatMessageLine(m_context, m_messageText);
            CurrentFeedback().SetStepText(m_context.MessageLine);
        }
        flow = DeleteKeptRow(warnings, errors);
    }
    if (!m_context.Transactions)
        SetAutocommit(m_dest.Handle, false);
    return flow;
}

}  // namespace vesmar
