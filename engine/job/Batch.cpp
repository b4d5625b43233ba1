// Batch mode of a job: the source rows are read N at a time and the rows of
// a batch are inserted together, in one transaction committed at the end of
// the batch. A batch that fails is rolled back and its rows go through the
// ordinary row processing one by one, so the row that fails gets exactly
// what row mode gives it and the others are written. Jobs whose rows depend
// on each other or have side effects of their own run row by row.
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <span>
#include <unordered_map>

#include "engine/db/Binding.h"
#include "engine/db/BulkWriter.h"
#include "engine/db/CursorRead.h"
#include "engine/db/Execution.h"
#include "engine/db/MessageLine.h"
#include "engine/db/NextValues.h"
#include "engine/db/Values.h"
#include "engine/job/BatchReader.h"
#include "engine/job/KeysSelect.h"
#include "engine/job/ManualCommit.h"
#include "engine/job/RowFetch.h"
#include "engine/job/Vesmar.h"
#include "engine/runtime/Feedback.h"
#include "engine/runtime/RunFiles.h"
#include "engine/runtime/Settings.h"
#include "res/AsciiText.h"
#include "res/ErrorText.h"
#include "res/StringTable.h"
#include "res/TextIds.h"

namespace vesmar {
namespace {

// A value that is worked out per row against the destination or another
// row: a next value, a function or procedure result, a destination field.
bool DependsOnOtherRows(const _FLD_INFO& field) {
    switch (field.ValueKind) {
        case kNextValue:
        case kDestField:
        case kDestSubField:
        case kFunction:
        case kProcedure:
            return true;
        default:
            return false;
    }
}

// The source fields hold the current row's values again once a batch
// written or replayed has set them to its own rows'.
class CurrentSourceRow {
public:
    explicit CurrentSourceRow(FieldList& fields) : m_fields(fields) {
        m_values.reserve(fields.size());
        for (const _FLD_INFO& field : fields)
            m_values.push_back(field.Data);
    }
    ~CurrentSourceRow() {
        for (std::size_t f = 0; f < m_fields.size(); ++f)
            KeepWhole(m_fields[f].Data, m_values[f]);
    }
    CurrentSourceRow(const CurrentSourceRow&) = delete;
    CurrentSourceRow& operator=(const CurrentSourceRow&) = delete;

private:
    FieldList& m_fields;
    std::vector<CDataValue> m_values;
};

}  // namespace

unsigned CVesmar::RowByRowReason() const {
    // A dry run's guarantee to write nothing lives in the row processing,
    // which the bulk writers (COPY on its own connection) go around.
    if (m_options.DryRun)
        return kTextBatchDryRun;
    if (m_searchDest && !ExactKeys(m_destFields))
        return kTextBatchTextKeys;
    if (m_subtablePresent)
        return kTextBatchSubtable;
    if (m_rowCommands || m_changeCommands)
        return kTextBatchRowCommands;
    // "+" values of whole numbers are counted in memory where every row
    // read is inserted; a REPLACE or FULL row takes one only once its
    // lookup found no row.
    bool nextValues = false;
    for (const _FLD_INFO& parameter : m_insertParams) {
        if (!m_searchDest && NextValueCounter::Counts(parameter)) {
            nextValues = true;
            continue;
        }
        if (DependsOnOtherRows(parameter))
            return kTextBatchRowValues;
    }
    if (m_hasMessageLine && MessagesFile().IsOpen())
        return kTextBatchMessagesFile;
    // The trace shows every statement row mode sends, lookups among them.
    if (AppSettings().TraceOpr != 0 ||
        ((m_searchDest || nextValues) && AppSettings().TraceSel != 0))
        return kTextBatchTrace;
    // Without transactions a failed batch could not be taken back.
    if (m_dest.TxnCapable == SQL_TC_NONE)
        return kTextBatchNoTransactions;
    return 0;
}

bool CVesmar::UsesBatches() {
    if (m_batchRows <= 0)
        return false;
    const unsigned reason = RowByRowReason();
    if (reason == 0)
        return true;
    if (ProtocolFile().IsOpen())
        ProtocolFile().WriteStep(FormatString(kTextBatchRowByRow, {LoadString(reason)}));
    return false;
}

CVesmar::BatchEnd CVesmar::CopyInBatches(long rowCount, int& warnings, int& errors,
                                         std::string& error) {
    const std::size_t rows = static_cast<std::size_t>(m_batchRows);
    const std::size_t columns = m_insertParams.size();
    m_batchValues.clear();
    m_batchValues.reserve(rows * columns);
    for (std::size_t r = 0; r < rows; ++r)
        m_batchValues.insert(m_batchValues.end(), m_insertParams.begin(), m_insertParams.end());
    // Copies of the bound values, so that each holds what its field can.
    m_batchSource.clear();
    m_batchSource.reserve(rows * m_sourceFields.size());
    for (std::size_t r = 0; r < rows; ++r) {
        for (const _FLD_INFO& field : m_sourceFields)
            m_batchSource.push_back(field.Data);
    }
    m_batchKeys.clear();
    m_batchDest.clear();
    if (m_searchDest) {
        // The destination look-up uses a SELECT that prepared with a warning.
        const std::size_t keyFields = static_cast<std::size_t>(
            std::count_if(m_destFields.begin(), m_destFields.end(),
                          [](const _FLD_INFO& field) { return field.Flag == kFlagKey; }));
        m_batchLookup.Reset(m_dest, m_destKeySelect, m_destKeyParams, keyFields,
                            KeysLookup::PrepareWarning::Passes);
        m_batchKeys.reserve(rows * m_destKeyParams.size());
        m_batchDest.reserve(rows * m_destFields.size());
        for (std::size_t r = 0; r < rows; ++r) {
            for (const _FLD_INFO& key : m_destKeyParams) m_batchKeys.push_back(key.Data);
            for (const _FLD_INFO& field : m_destFields)
                m_batchDest.push_back(field.Data);
        }
    }
    m_batchCount = 0;
    m_nextValues.Forget();
    m_writer = MakeBatchWriter();
    m_overlap = m_writer->Overlaps() && !m_searchDest &&
                std::none_of(m_insertParams.begin(), m_insertParams.end(),
                             [](const _FLD_INFO& p) { return p.ValueKind == kNextValue; });
    m_sentCount = 0;
    if (m_overlap) {
        m_sentValues = m_batchValues;
        m_sentSource = m_batchSource;
    }
    // Row mode's own transactions keep autocommit off already.
    if (!m_context.Transactions)
        SetAutocommit(m_dest.Handle, false);

    const BatchEnd end = ReadBatches(rowCount, warnings, errors, error);

    if (!m_context.Transactions) {
        SQLEndTran(SQL_HANDLE_DBC, m_dest.Handle, SQL_ROLLBACK);
        SetAutocommit(m_dest.Handle, true);
    }
    m_writer.reset();
    m_batchLookup.Clear();
    m_batchValues.clear();
    m_batchSource.clear();
    m_sentValues.clear();
    m_sentSource.clear();
    m_batchKeys.clear();
    m_batchDest.clear();
    return end;
}

std::unique_ptr<BulkWriter> CVesmar::MakeBatchWriter() {
    const bool postgres = AsciiLower(m_dest.DbmsName).find("postgres") != std::string::npos;
    if (postgres && !m_searchDest) {
        std::string error;
        std::unique_ptr<BulkWriter> copy = MakeCopyWriter(m_destConnect, m_insertText, error);
        if (copy != nullptr)
            return copy;
        if (ProtocolFile().IsOpen())
            ProtocolFile().WriteStep(FormatString(kTextBatchNoCopy, {error}));
    }
    // Into a SQLite file the library writes on a connection of its own,
    // each batch a transaction of that connection: the job's connection
    // must hold none (a start command's BEGIN), whose locks would stop it.
    if (!m_searchDest && !m_context.Transactions && IsSqliteConnect(m_destConnect) &&
        SharedSqliteFile(m_destConnect)) {
        std::string error;
        std::unique_ptr<BulkWriter> native;
        if (SqliteTransactionOpen(m_dest.Handle)) {
            error = LoadString(kTextBatchOpenTransaction);
        } else {
            native = MakeSqliteWriter(m_destConnect, m_dest.Handle, m_insertText, error);
        }
        if (native != nullptr)
            return native;
        if (ProtocolFile().IsOpen())
            ProtocolFile().WriteStep(FormatString(kTextBatchNoSqlite, {error}));
    }
    return MakeInsertWriter(m_dest, m_insertText, m_insertParams,
                            static_cast<std::size_t>(m_batchRows));
}

CVesmar::BatchEnd CVesmar::ReadBatches(long rowCount, int& warnings, int& errors,
                                       std::string& error) {
    // The source is read a block ahead on a thread of its own where that
    // pays; where the thread cannot start, the rows are fetched here.
    BatchReader reader(m_source, m_sourceStatement, m_sourceFields,
                       std::min(static_cast<std::size_t>(m_batchRows), kMostReadAheadRows));
    std::string startError;
    const bool ahead = ReadingAheadPays(m_source, m_dest) && reader.Start(startError);
    const ReaderInUse inUse(m_reader, ahead ? &reader : nullptr);
    auto fetch = [&](std::string& fetchError) {
        return ahead ? reader.Next(fetchError)
                     : FetchRow(m_sourceStatement.Get(), m_sourceFields, fetchError);
    };
    // A source that this run reads step by step (or through a cursor) where
    // its connection string asks for the whole result: a read that breaks
    // off ends the job as a read that failed, its end commands not run, as
    // the whole-result read fails at once. A failed fetch that a row
    // follows is that row's.
    FetchAhead fetchedAhead;
    long rowNumber = 1;
    int shownPercent = 0;
    int failedFetches = 0;
    bool fetchedAny = false;
    while (!AbortFlag()) {
        if (PollAbort())
            break;
        std::string fetchError;
        const int rc =
            fetchedAhead.Holds() ? fetchedAhead.Take(fetchError, m_sourceFields) : fetch(fetchError);
        if (rc == SQL_NO_DATA)
            break;
        ShowRowCounter(rowNumber, rowCount, shownPercent);
        fetchedAny = true;
        const bool brokeOff =
            !IsRow(rc) && m_sourceSteps && fetchedAhead.BrokeOff(fetch, m_sourceFields);
        // What a row reports comes after what the rows read before it report.
        if (!IsRow(rc)) {
            if (WriteBatch(warnings, errors) == Flow::End)
                return BatchEnd::Ended;
            m_ledger.NotFetched();
            if (brokeOff) {
                error = GetErrorText(71, fetchError);
                return BatchEnd::Failed;
            }
            if (++failedFetches >= kMaxFailedFetches) {
                error = GetErrorText(71, fetchError);
                return BatchEnd::Failed;
            }
            if (RowError(GetErrorText(71, fetchError), errors) == Flow::End)
                return BatchEnd::Ended;
            ++rowNumber;
            continue;
        }
        failedFetches = 0;
        if (rc == SQL_SUCCESS_WITH_INFO) {
            if (WriteBatch(warnings, errors) == Flow::End)
                return BatchEnd::Ended;
            RowWarning(GetErrorText(71, fetchError), warnings);
        }
        if (!EvaluateBatchRow()) {
            // Its values cannot be worked out: the row goes alone and
            // reports why, as in row mode.
            if (WriteBatch(warnings, errors) == Flow::End ||
                ProcessBatchedRow(warnings, errors) == Flow::End)
                return BatchEnd::Ended;
            ++rowNumber;
            continue;
        }
        KeepBatchRow();
        if (m_batchCount == static_cast<std::size_t>(m_batchRows) &&
            SendBatch(warnings, errors) == Flow::End) {
            return BatchEnd::Ended;
        }
        ++rowNumber;
    }
    // A stop keeps the batches committed before it, as row mode keeps the
    // rows before it; a batch whose write it met was finished first.
    if (AbortFlag()) {
        AbandonBatches();
        return BatchEnd::Ended;
    }
    if (WriteBatch(warnings, errors) == Flow::End || AbortFlag())
        return BatchEnd::Ended;
    return fetchedAny ? BatchEnd::EndCommands : BatchEnd::NoRows;
}

void CVesmar::AbandonBatches() {
    m_batchCount = 0;
    if (m_sentCount == 0)
        return;
    m_sentCount = 0;
    m_writer->Abandon();
    SQLEndTran(SQL_HANDLE_DBC, m_dest.Handle, SQL_ROLLBACK);
}

bool CVesmar::EvaluateBatchRow() {
    std::string error;
    // A "+" value over a table without rows counts on from the value the
    // field held: a row that goes alone, or a batch replayed, finds it as
    // row mode left it.
    KeepNextValues(m_nextRowBefore);
    if (m_batchCount == 0)
        m_nextBatchBefore = m_nextRowBefore;
    m_context.NextValues = &m_nextValues;
    const bool evaluated = EvaluateValues(m_context, m_insertParams, kModeInsert, error);
    m_context.NextValues = nullptr;
    if (!evaluated) {
        RestoreNextValues(m_nextRowBefore);
        return false;
    }
    if (m_context.ConvertText != 0)
        ConvertTexts(m_context, m_insertParams, kModeInsert, m_context.ConvertText);
    // The key a REPLACE or FULL row is looked up by; a NULL key part is
    // matched by the destination's own rules, so such a row goes alone.
    if (m_searchDest) {
        if (!EvaluateValues(m_context, m_destKeyParams, kModeOther, error))
            return false;
        for (const _FLD_INFO& key : m_destKeyParams) {
            if (key.Data.IsNull())
                return false;
        }
    }
    return true;
}

void CVesmar::KeepNextValues(std::vector<CDataValue>& values) const {
    values.clear();
    for (const _FLD_INFO& parameter : m_insertParams) {
        if (parameter.ValueKind == kNextValue)
            values.push_back(parameter.Data);
    }
}

void CVesmar::RestoreNextValues(const std::vector<CDataValue>& values) {
    std::size_t next = 0;
    for (_FLD_INFO& parameter : m_insertParams) {
        if (parameter.ValueKind == kNextValue && next < values.size())
            parameter.Data = values[next++];
    }
}

void CVesmar::KeepBatchRow() {
    const std::size_t columns = m_insertParams.size();
    const std::size_t fields = m_sourceFields.size();
    const std::size_t keys = m_destKeyParams.size();
    for (std::size_t c = 0; c < columns; ++c)
        m_batchValues[m_batchCount * columns + c].Data = m_insertParams[c].Data;
    for (std::size_t f = 0; f < fields; ++f)
        KeepWhole(m_batchSource[m_batchCount * fields + f], m_sourceFields[f].Data);
    if (m_searchDest) {
        for (std::size_t k = 0; k < keys; ++k)
            m_batchKeys[m_batchCount * keys + k] = m_destKeyParams[k].Data;
    }
    ++m_batchCount;
}

void CVesmar::SetBatchSource(std::size_t row) {
    const std::size_t fields = m_sourceFields.size();
    for (std::size_t f = 0; f < fields; ++f)
        KeepWhole(m_sourceFields[f].Data, m_batchSource[row * fields + f]);
}

CVesmar::Flow CVesmar::WriteBatch(int& warnings, int& errors) {
    if (SettleSentBatch(warnings, errors) == Flow::End) {
        m_batchCount = 0;
        return Flow::End;
    }
    const std::size_t count = m_batchCount;
    if (count == 0)
        return Flow::Next;
    m_batchCount = 0;
    const CurrentSourceRow current(m_sourceFields);
    m_batchOutcome.clear();
    const bool written = m_searchDest ? WriteReplaceBatch(count) : WriteInsertBatch(count);
    return SettleBatch(count, written, warnings, errors);
}

CVesmar::Flow CVesmar::SendBatch(int& warnings, int& errors) {
    if (!m_overlap)
        return WriteBatch(warnings, errors);
    // Batch k+1 goes only once batch k is settled: a row of k that is
    // replayed meets the table as row mode would have left it.
    if (SettleSentBatch(warnings, errors) == Flow::End) {
        m_batchCount = 0;
        return Flow::End;
    }
    m_writer->Send(m_batchValues, m_batchCount);
    m_sentCount = m_batchCount;
    m_batchCount = 0;
    m_batchValues.swap(m_sentValues);
    m_batchSource.swap(m_sentSource);
    return Flow::Next;
}

CVesmar::Flow CVesmar::SettleSentBatch(int& warnings, int& errors) {
    const std::size_t count = m_sentCount;
    if (count == 0)
        return Flow::Next;
    m_sentCount = 0;
    const CurrentSourceRow current(m_sourceFields);
    // The batch in flight is the batch for a while, the rows kept since
    // aside.
    m_batchValues.swap(m_sentValues);
    m_batchSource.swap(m_sentSource);
    std::string error;
    m_batchOutcome.clear();
    const bool written = m_writer->Finish(error) == SQL_SUCCESS;
    if (written)
        DescribeInsertBatch(count);
    const Flow flow = SettleBatch(count, written, warnings, errors);
    m_batchValues.swap(m_sentValues);
    m_batchSource.swap(m_sentSource);
    return flow;
}

CVesmar::Flow CVesmar::SettleBatch(std::size_t count, bool written, int& warnings, int& errors) {
    Flow flow = Flow::Next;
    if (written && Succeeded(SQLEndTran(SQL_HANDLE_DBC, m_dest.Handle, SQL_COMMIT))) {
        RecordBatch(count);
        // "#" and the message line name the last row written, as in row mode.
        if (m_hasMessageLine) {
            SetBatchSource(count - 1);
            m_context.MessageLine = FormatMessageLine(m_context, m_messageText);
        }
    } else {
        // A failure or a warning: the rows go one by one, so that each gets
        // what row mode gives it.
        SQLEndTran(SQL_HANDLE_DBC, m_dest.Handle, SQL_ROLLBACK);
        m_batchOutcome.clear();
        flow = ReplayBatch(count, warnings, errors);
    }
    return flow;
}

bool CVesmar::WriteInsertBatch(std::size_t count) {
    std::string error;
    if (m_writer->Write(m_batchValues, count, error) != SQL_SUCCESS)
        return false;
    DescribeInsertBatch(count);
    return true;
}

void CVesmar::DescribeInsertBatch(std::size_t count) {
    const std::size_t columns = m_insertParams.size();
    for (std::size_t r = 0; r < count; ++r) {
        const std::span<const _FLD_INFO> row(&m_batchValues[r * columns], columns);
        m_batchOutcome.push_back(
            {RowOperation::Insert,
             m_ledger.Describe(RowOperation::Insert, false, row, m_destFields)});
    }
    for (std::size_t c = 0; c < columns; ++c)
        m_insertParams[c].Data = m_batchValues[(count - 1) * columns + c].Data;
    FillFromInsert();
}

bool CVesmar::WriteReplaceBatch(std::size_t count) {
    std::vector<long> found;
    if (!LookUpBatch(count, found))
        return false;
    // Decide every row as row mode does, against the row found for it; the
    // rows not found are inserted together afterwards (the keys of a batch
    // differ, so the order does not change what the table holds).
    const std::size_t columns = m_insertParams.size();
    const std::size_t fields = m_destFields.size();
    std::size_t inserts = 0;
    std::string error;
    for (std::size_t r = 0; r < count; ++r) {
        if (found[r] < 0) {
            const std::span<const _FLD_INFO> row(&m_batchValues[r * columns], columns);
            m_batchOutcome.push_back(
                {RowOperation::Insert,
                 m_ledger.Describe(RowOperation::Insert, false, row, m_destFields)});
            for (std::size_t c = 0; c < columns && inserts != r; ++c) {
                m_batchValues[inserts * columns + c].Data = m_batchValues[r * columns + c].Data;
            }
            ++inserts;
            continue;
        }
        SetBatchSource(r);
        for (std::size_t f = 0; f < fields; ++f) {
            m_destFields[f].Data =
                m_batchDest[static_cast<std::size_t>(found[r]) * fields + f];
        }
        int grade = 0;
        if (!CompareRow(m_context, m_destFields, kModeUpdate, grade, error))
            return false;
        // A row found by all its columns is the row, as in row mode.
        if (grade == 0 || m_updateText.empty()) {
            m_batchOutcome.push_back({std::nullopt, {}});
            continue;
        }
        // Holding back, carrying through and re-inserting go row by row.
        if (grade >= 3 && grade <= 5)
            return false;
        if (ExecuteChange(m_context, m_dest, m_updateStatement, kChangeUpdate, m_updateParams,
                          m_updateText, true, error) != SQL_SUCCESS) {
            return false;
        }
        m_batchOutcome.push_back(
            {RowOperation::Update,
             m_ledger.Describe(RowOperation::Update, false, m_updateParams, m_destFields)});
    }
    if (inserts > 0 && m_writer->Write(m_batchValues, inserts, error) != SQL_SUCCESS)
        return false;
    if (found[count - 1] < 0) {
        for (std::size_t c = 0; c < columns; ++c)
            m_insertParams[c].Data = m_batchValues[(inserts - 1) * columns + c].Data;
        FillFromInsert();
    }
    return true;
}

bool CVesmar::LookUpBatch(std::size_t count, std::vector<long>& found) {
    const std::size_t keys = m_destKeyParams.size();
    const std::size_t fields = m_destFields.size();
    found.assign(count, -1);
    // The batch's keys, each once: a key met twice goes row by row.
    std::vector<std::size_t> keyFields;
    for (std::size_t f = 0; f < fields; ++f) {
        if (m_destFields[f].Flag == kFlagKey)
            keyFields.push_back(f);
    }
    // A key field's condition may name its value more than once (to match
    // NULLs); the first of its parameters holds the value.
    if (keyFields.empty() || keys % keyFields.size() != 0)
        return false;
    const std::size_t perKey = keys / keyFields.size();
    std::unordered_map<std::string, std::size_t> rows;
    for (std::size_t r = 0; r < count; ++r) {
        std::string text;
        for (std::size_t k = 0; k < keyFields.size(); ++k)
            AppendKeyText(m_batchKeys[r * keys + k * perKey], text);
        if (!rows.emplace(text, r).second)
            return false;
    }

    std::string error;
    m_batchFound = 0;
    const std::size_t perSelect = m_batchLookup.MaxKeys();
    for (std::size_t first = 0; first < count; first += perSelect) {
        const std::size_t n = std::min(perSelect, count - first);
        if (!m_batchLookup.Open(m_batchKeys, first, n, m_destFields, error))
            return false;
        for (;;) {
            const SQLRETURN rc = m_batchLookup.Fetch(m_destFields, error);
            if (rc == SQL_NO_DATA)
                break;
            if (rc != SQL_SUCCESS) {
                m_batchLookup.Close();
                return false;
            }
            std::string text;
            for (std::size_t k = 0; k < keyFields.size(); ++k)
                AppendKeyText(m_destFields[keyFields[k]].Data, text);
            const auto match = rows.find(text);
            if (match == rows.end() || found[match->second] >= 0) {
                m_batchLookup.Close();
                return false;
            }
            const std::size_t r = match->second;
            for (std::size_t k = 0; k < keyFields.size(); ++k) {
                if (!m_destFields[keyFields[k]].Data.IsEqual(m_batchKeys[r * keys + k * perKey])) {
                    m_batchLookup.Close();
                    return false;
                }
            }
            found[r] = static_cast<long>(m_batchFound);
            for (std::size_t f = 0; f < fields; ++f)
                m_batchDest[m_batchFound * fields + f] = m_destFields[f].Data;
            ++m_batchFound;
        }
        m_batchLookup.Close();
    }
    return true;
}

void CVesmar::RecordBatch(std::size_t count) {
    for (std::size_t r = 0; r < count && r < m_batchOutcome.size(); ++r) {
        m_ledger.Read();
        BatchedRow& row = m_batchOutcome[r];
        if (row.Operation) {
            m_ledger.Changed(*row.Operation, false, std::move(row.Change));
        } else {
            m_ledger.Unchanged(false);
        }
    }
    m_ledger.Committed();
    m_batchOutcome.clear();
}

CVesmar::Flow CVesmar::ProcessBatchedRow(int& warnings, int& errors) {
    // The row reads its "+" values from the destination, after which the
    // counts kept in memory may be behind it.
    m_nextValues.Forget();
    m_ledger.Read();
    return ProcessRow(warnings, errors);
}

CVesmar::Flow CVesmar::ReplayBatch(std::size_t count, int& warnings, int& errors) {
    if (!m_context.Transactions)
        SetAutocommit(m_dest.Handle, true);
    Flow flow = Flow::Next;
    RestoreNextValues(m_nextBatchBefore);
    // A stop ends the replay at its next row, as it ends row mode.
    for (std::size_t r = 0; r < count && flow != Flow::End && !AbortFlag(); ++r) {
        SetBatchSource(r);
        flow = ProcessBatchedRow(warnings, errors);
    }
    if (!m_context.Transactions)
        SetAutocommit(m_dest.Handle, false);
    return flow;
}

}  // namespace vesmar
