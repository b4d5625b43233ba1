// Full reconciliation: before a FULL job copies its source rows, every
// destination row its condition selects is looked up in the source by key;
// rows whose key left the source, and rows whose T field would change, are
// deleted. The copy that follows inserts and updates the rest.
#include <sql.h>
#include <sqlext.h>

#include <algorithm>

#include "engine/db/Binding.h"
#include "engine/db/Execution.h"
#include "engine/db/MessageLine.h"
#include "engine/db/Values.h"
#include "engine/job/KeptValues.h"
#include "engine/job/RowFetch.h"
#include "engine/job/Vesmar.h"
#include "engine/runtime/Feedback.h"
#include "engine/runtime/RunFiles.h"
#include "res/ErrorText.h"
#include "res/StringTable.h"
#include "res/TextIds.h"

namespace vesmar {
namespace {

// Marks of a kept row: whether the source still has its key, and whether it
// has been deleted.
constexpr int kNotInSource = 0;
constexpr int kInSource = 1;
constexpr int kDeleted = 1;

}  // namespace

// Looks the destination row up in the source by key and keeps it for
// deletion when its key left the source or its T field would change;
// false ends the job.
bool CVesmar::LookUpSourceRow(long rowNumber, std::string& rowError, int& warnings, int& errors) {
    const int found = ExecuteSelect(m_context, m_source, m_sourceStatement, m_sourceFields,
                                    m_sourceKeyParams, m_sourceKeySelect, true, rowError);
    CloseCursor(m_sourceStatement);
    if (found != SQL_NO_DATA && !IsRow(found)) {
        if (RowError(GetErrorText(75, rowError), errors) == Flow::End)
            return false;
    } else {
        if (found == SQL_SUCCESS_WITH_INFO)
            RowWarning(GetErrorText(75, rowError), warnings);
        bool keep = true;
        if (IsRow(found)) {
            int grade = 0;
            if (!CompareRow(m_context, m_destFields, kModeUpdate, grade, rowError)) {
                RowWarning(GetErrorText(96, rowError), warnings);
            }
            keep = grade == 5;
        }
        if (keep) {
            SnapshotRow(m_keptRows, m_sourceFields, m_destFields, static_cast<int>(rowNumber),
                        IsRow(found) ? kInSource : kNotInSource, 0, 0);
        }
    }
    return true;
}

// Phase 1: read the destination and keep the rows to delete.
bool CVesmar::ReadDestination(std::string& error, bool& started, long& rowCount, int& warnings,
                              int& errors) {
    Feedback& ui = CurrentFeedback();
    if (AbortFlag())
        return false;
    SetStep(LoadString(kTextJobReadDest));
    // The count only feeds the progress display; the rows read decide.
    std::string countError;
    rowCount =
        std::max(0L, CountRows(m_context, m_dest, m_destAllSelect, m_destAllParams, countError));
    ui.SetWaitCursor(true);
    const int opened = ExecuteSelect(m_context, m_dest, m_destStatement, m_destFields,
                                     m_destAllParams, m_destAllSelect, false, error);
    ui.SetWaitCursor(false);
    if (opened == -1) {
        error = GetErrorText(72, error);
        started = false;
        return false;
    }
    if (AbortFlag())
        return false;

    long rowNumber = 1;
    int shownPercent = 0;
    int failedFetches = 0;
    bool go = true;
    while (go) {
        if (PollAbort()) {
            go = false;
            break;
        }
        std::string rowError;
        const int rc = FetchRow(m_destStatement.Get(), m_destFields, rowError);
        if (rc == SQL_NO_DATA)
            break;
        // Counted once a row (or its failure) arrived: the last row shown
        // is the last row read.
        ShowRowCounter(rowNumber, rowCount, shownPercent);
        if (!IsRow(rc)) {
            if (++failedFetches >= kMaxFailedFetches) {
                error = GetErrorText(72, rowError);
                started = false;
                go = false;
                break;
            }
            if (RowError(GetErrorText(72, rowError), errors) == Flow::End)
                go = false;
            ++rowNumber;
            continue;
        }
        failedFetches = 0;
        if (rc == SQL_SUCCESS_WITH_INFO)
            RowWarning(GetErrorText(72, rowError), warnings);

        if (!LookUpSourceRow(rowNumber, rowError, warnings, errors))
            go = false;
        ++rowNumber;
    }
    FreeStatement(m_destStatement, false);
    FreeStatement(m_sourceStatement, false);
    if (!go) {
        m_keptRows.clear();
        return false;
    }

    // A reconciliation that would empty most of the table (a source that came
    // back empty or cut short, say) deletes nothing and ends the job.
    const long rowsRead = rowNumber - 1;
    const long limit = m_options.DeleteLimit;
    const long toDelete = static_cast<long>(m_keptRows.size());
    if (limit > 0 && toDelete * 100 > limit * rowsRead) {
        m_keptRows.clear();
        error = FormatString(kTextDeleteLimit, {std::to_string(toDelete), std::to_string(rowsRead),
                                                std::to_string(limit)});
        started = false;
        return false;
    }
    return true;
}

void CVesmar::RestoreKeptRow(const _ROW_INFO& kept) {
    // The row as it was read, so that the message line names it; a row
    // whose key left the source gives the source fields it was filled
    // from its own values.
    RestoreValues(m_sourceFields, *kept.Fields, false);
    RestoreValues(m_destFields, *kept.OtherFields, true);
    if (kept.Action == kNotInSource) {
        for (const _FLD_INFO& field : m_destFields) {
            if (field.ValueKind != kSourceField || field.ValueIndex < 0 ||
                field.ValueIndex >= static_cast<int>(m_sourceFields.size())) {
                continue;
            }
            m_sourceFields[static_cast<std::size_t>(field.ValueIndex)].Data.Convert(field.Data);
        }
    }
}

// Deletes a kept row after its detail rows and its OnDelete command;
// Next goes on with the next kept row, End ends the job.
CVesmar::Flow CVesmar::DeleteKeptRow(_ROW_INFO& kept, int& warnings, int& errors) {
    std::string rowError;
    std::string restoreError;
    if (m_subtablePresent && !CopySubtable(3, true, warnings, errors, rowError)) {
        if (RowError(rowError, errors) == Flow::End)
            return Flow::End;
        return Flow::Next;
    }
    // Stopped inside the subtable, which put its rows back: no delete.
    if (m_subtablePresent && AbortFlag())
        return Flow::End;
    if (m_rowCommands) {
        const int rc =
            ExecuteCommand(m_context, m_dest, m_commands, kOnDelete, std::string(), rowError);
        if (rc == -1) {
            if (m_subtablePresent)
                RestoreSubtable(true, warnings, errors, restoreError);
            if (RowError(rowError, errors) == Flow::End)
                return Flow::End;
            return Flow::Next;
        }
        if (rc == SQL_SUCCESS_WITH_INFO)
            RowWarning(rowError, warnings);
    }
    const int rc = ExecuteChange(m_context, m_dest, m_deleteStatement, kChangeDelete,
                                 m_deleteParams, m_deleteText, false, rowError);
    if (rc == -1) {
        rowError = GetErrorText(28, rowError) + StatementText(28);
        if (!m_context.Transactions && m_rowCommands)
            RunReverseCommand(m_commands, kReDelete, 127, errors);
        if (m_subtablePresent)
            RestoreSubtable(true, warnings, errors, restoreError);
        if (RowError(rowError, errors) == Flow::End)
            return Flow::End;
        return Flow::Next;
    }
    if (rc == SQL_NO_DATA) {
        // Deleted by someone else meanwhile: not this job's deletion.
        RowWarning(LoadString(kTextNoRowChanged) + StatementText(28), warnings);
        return Flow::Next;
    }
    if (rc == SQL_SUCCESS_WITH_INFO)
        RowWarning(GetErrorText(28, rowError), warnings);
    m_ledger.Changed(RowOperation::Delete, false, m_deleteParams, m_destFields);
    if (m_context.DryRun)
        m_dryRunDeleted.insert(DestKeyText());
    Commit();
    kept.Mark = kDeleted;
    WriteMessage(kTextMsgDeleted);
    return Flow::Go;
}

// Phase 2: delete the kept rows.
bool CVesmar::DeleteKeptRows(std::string& error, long rowCount, int& warnings, int& errors) {
    Feedback& ui = CurrentFeedback();
    if (AbortFlag())
        return false;
    SetStep(LoadString(kTextJobProcessDest));
    int shownPercent = 0;
    for (_ROW_INFO& kept : m_keptRows) {
        if (AbortFlag())
            return false;
        ui.ProcessPending();
        if (ui.AbortRequested()) {
            // Stopping halfway leaves the destination partly reconciled.
            SetAbortFlag(true);
            m_context.Stopped = true;
            ++errors;
            if (ProtocolFile().IsOpen() && !error.empty())
                ProtocolFile().Write(error + "\n");
            return false;
        }
        ShowRowCounter(kept.RowNumber, rowCount, shownPercent);

        RestoreKeptRow(kept);
        if (m_hasMessageLine) {
            m_context.MessageLine = FormatMessageLine(m_context, m_messageText);
            ui.SetStepText(m_context.MessageLine);
        }

        if (DeleteKeptRow(kept, warnings, errors) == Flow::End)
            return false;
    }
    m_keptRows.clear();
    return true;
}

bool CVesmar::Reconcile(std::string& error, bool& started, int& warnings, int& errors) {
    started = true;
    long rowCount = 0;
    if (!ReadDestination(error, started, rowCount, warnings, errors))
        return false;
    return DeleteKeptRows(error, rowCount, warnings, errors);
}

}  // namespace vesmar
