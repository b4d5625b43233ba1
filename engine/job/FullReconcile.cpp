// Full reconciliation: before a FULL job copies its source rows, every
// destination row its condition selects is looked up in the source by key;
// rows whose key left the source, and rows whose T field would change, are
// deleted. The copy that follows inserts and updates the rest.
#include <sql.h>
#include <sqlext.h>

#include <algorithm>

#include "engine/db/Binding.h"
#include "engine/db/CursorRead.h"
#include "engine/db/Execution.h"
#include "engine/db/MessageLine.h"
#include "engine/db/Values.h"
#include "engine/job/BatchReader.h"
#include "engine/job/ManualCommit.h"
#include "engine/job/RowFetch.h"
#include "engine/job/Vesmar.h"
#include "engine/runtime/Feedback.h"
#include "engine/runtime/RunFiles.h"
#include "res/ErrorText.h"
#include "res/StringTable.h"
#include "res/TextIds.h"

namespace vesmar {

std::vector<std::size_t> CVesmar::KeptDestFields() const {
    // A message line, event commands and a subtable may name any field of
    // the row: they get the whole rows.
    if (m_hasMessageLine || m_rowCommands || m_subtablePresent)
        return {};
    // So may a value of the copy that reads the destination fields as the
    // deletions left them.
    for (const FieldList* parameters : {&m_insertParams, &m_updateParams}) {
        for (const _FLD_INFO& parameter : *parameters) {
            if (parameter.ValueKind == kDestField || parameter.ValueKind == kDestSubField)
                return {};
        }
    }
    // The keys (a dry run notes what it deleted by them) and what the
    // DELETE reads.
    std::vector<std::size_t> fields;
    for (std::size_t f = 0; f < m_destFields.size(); ++f) {
        bool needed = m_destFields[f].Flag == kFlagKey;
        for (const _FLD_INFO& parameter : m_deleteParams) {
            needed = needed || (parameter.LinkKind == kDestField &&
                                parameter.LinkIndex == static_cast<int>(f));
        }
        if (needed)
            fields.push_back(f);
    }
    return fields;
}

// Looks the destination row up in the source by key and keeps it for
// deletion when its key left the source or its T field would change;
// false ends the job.
bool CVesmar::LookUpSourceRow(long rowNumber, std::string& rowError, int& warnings, int& errors) {
    const int found = ExecuteSelect(m_context, m_source, m_sourceStatement, m_sourceFields,
                                    m_sourceKeyParams, m_sourceKeySelect, true, rowError);
    CloseCursor(m_sourceStatement);
    if (found != SQL_NO_DATA && !IsRow(found)) {
        if (SourceTableGone(GetErrorText(75, rowError)))
            return false;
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
        if (keep)
            m_keptRows.Keep(static_cast<int>(rowNumber), IsRow(found), m_sourceFields, m_destFields);
    }
    return true;
}

bool CVesmar::ConnectDestReader(ConnectionHandle& reader) {
    // With autocommit every change of the job's connection so far is
    // committed, so the reader, whose snapshot is taken when it starts
    // reading, sees the rows the job's own SELECT would see, and no lock of
    // the job's connection makes it wait.
    if (!DeletesInBatches() || m_context.Transactions)
        return false;
    std::string connect;
    if (IsPostgresConnect(m_destConnect)) {
        if (TransactionBlockOpen(m_dest.Handle))
            return false;
        connect = WithPostgresCursor(m_destConnect);
    } else if (IsSqliteConnect(m_destConnect) && SharedSqliteFile(m_destConnect)) {
        if (SqliteTransactionOpen(m_dest.Handle))
            return false;
        connect = WithSqliteStepping(m_destConnect);
    } else {
        return false;
    }
    std::string error;
    // A reader that cannot connect leaves the read to the job's connection.
    return reader.Connect(SharedEnvironment(), connect, error);
}

// Phase 1: read the destination and keep the rows to delete.
bool CVesmar::ReadDestination(std::string& error, bool& started, long& rowCount, int& warnings,
                              int& errors) {
    Feedback& ui = CurrentFeedback();
    if (AbortFlag())
        return false;
    SetStep(LoadString(kTextJobReadDest));
    rowCount = CountForProgress(m_dest, m_destAllSelect, m_destAllParams);
    ui.SetWaitCursor(true);
    // The reader's statement and connection end with this phase: its cursor
    // and the transaction around it stay open no longer than the read.
    ConnectionHandle reader;
    ConnectionInfo readerInfo;
    StatementHandle readerStatement;
    bool ownReader = ConnectDestReader(reader);
    if (ownReader) {
        readerInfo = m_dest;
        readerInfo.Handle = reader.Get();
    }
    auto endReader = [&]() {
        if (ownReader) {
            readerStatement.Free();
            // What the SELECT's functions did counts as it does on the job's
            // connection.
            SQLEndTran(SQL_HANDLE_DBC, reader.Get(), SQL_COMMIT);
            reader.Disconnect();
        }
    };
    int opened = -1;
    if (ownReader) {
        opened = ExecuteSelect(m_context, readerInfo, readerStatement, m_destFields,
                               m_destAllParams, m_destAllSelect, false, error);
        if (opened == -1) {
            // What only the job's connection sees (a temporary table of a
            // start command, say) it reads itself.
            endReader();
            ownReader = false;
            error.clear();
        }
    }
    if (!ownReader) {
        opened = ExecuteSelect(m_context, m_dest, m_destStatement, m_destFields, m_destAllParams,
                               m_destAllSelect, false, error);
    }
    StatementHandle& read = ownReader ? readerStatement : m_destStatement;
    ui.SetWaitCursor(false);
    if (opened == -1) {
        endReader();
        error = GetErrorText(72, error);
        started = false;
        return false;
    }
    if (AbortFlag()) {
        endReader();
        return false;
    }

    m_keptRows.Reset(KeptDestFields());
    const bool batches = LookUpsInBatches();
    if (batches)
        StartSourceBatch();
    // Looking rows up in batches, the destination is read a block ahead on a
    // thread of its own while the rows read are looked up in the source.
    BatchReader destReader(ownReader ? readerInfo : m_dest, read, m_destFields,
                           std::min(static_cast<std::size_t>(m_batchRows), kMostReadAheadRows));
    std::string startError;
    const bool ahead =
        batches && ReadingAheadPays(m_dest, m_source) && destReader.Start(startError);
    const ReaderInUse inUse(m_destReader, ahead ? &destReader : nullptr);
    // In batch mode the rows read so far are looked up before anything
    // that comes after them is reported, as row mode reports it.
    auto lookUpBatch = [&]() { return !batches || LookUpSourceBatch(warnings, errors); };
    long rowNumber = 1;
    int shownPercent = 0;
    int failedFetches = 0;
    bool go = true;
    auto fetch = [&](std::string& fetchError) {
        return ahead ? destReader.Next(fetchError) : FetchRow(read.Get(), m_destFields, fetchError);
    };
    // A read of its own steps through the rows (or reads them through a
    // cursor): one that breaks off (a condition that cannot be worked out
    // for some row) ends the job as a failed read, as the job's connection
    // fails the whole read at once. A failed fetch that a row follows is
    // that row's.
    FetchAhead fetchedAhead;
    while (go) {
        if (PollAbort()) {
            lookUpBatch();
            go = false;
            break;
        }
        std::string rowError;
        const int rc = fetchedAhead.Holds() ? fetchedAhead.Take(rowError, m_destFields)
                                            : fetch(rowError);
        if (rc == SQL_NO_DATA)
            break;
        // Counted once a row (or its failure) arrived: the last row shown
        // is the last row read.
        ShowRowCounter(rowNumber, rowCount, shownPercent);
        if (!IsRow(rc) && ownReader && fetchedAhead.BrokeOff(fetch, m_destFields)) {
            error = GetErrorText(72, rowError);
            started = false;
            go = false;
            break;
        }
        if (!IsRow(rc) && !lookUpBatch()) {
            go = false;
            break;
        }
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
        if (rc == SQL_SUCCESS_WITH_INFO) {
            if (!lookUpBatch()) {
                go = false;
                break;
            }
            RowWarning(GetErrorText(72, rowError), warnings);
        }

        if (batches ? !QueueDestinationRow(rowNumber, warnings, errors)
                    : !LookUpSourceRow(rowNumber, rowError, warnings, errors)) {
            go = false;
        }
        ++rowNumber;
    }
    if (go && !lookUpBatch())
        go = false;
    destReader.Finish();
    FreeStatement(read, false);
    endReader();
    FreeStatement(m_sourceStatement, false);
    m_sourceBatch = SourceBatch();
    if (!go) {
        m_keptRows.Clear();
        return false;
    }

    // A reconciliation that would empty most of the table (a source that came
    // back empty or cut short, say) deletes nothing and ends the job.
    const long rowsRead = rowNumber - 1;
    const long limit = m_options.DeleteLimit;
    const long toDelete = static_cast<long>(m_keptRows.Size());
    if (limit > 0 && toDelete * 100 > limit * rowsRead) {
        m_keptRows.Clear();
        error = FormatString(kTextDeleteLimit, {std::to_string(toDelete), std::to_string(rowsRead),
                                                std::to_string(limit)});
        started = false;
        return false;
    }
    return true;
}

void CVesmar::RestoreKeptRow(std::size_t row) {
    // The row as it was read, so that the message line names it; a row
    // whose key left the source gives the source fields it was filled
    // from its own values.
    m_keptRows.Restore(row, m_sourceFields, m_destFields);
    if (m_keptRows.WholeRows() && !m_keptRows.InSource(row)) {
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
CVesmar::Flow CVesmar::DeleteKeptRow(int& warnings, int& errors) {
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
    WriteMessage(kTextMsgDeleted);
    return Flow::Go;
}

// Phase 2: delete the kept rows.
bool CVesmar::DeleteKeptRows(std::string& error, long rowCount, int& warnings, int& errors) {
    Feedback& ui = CurrentFeedback();
    if (AbortFlag())
        return false;
    SetStep(LoadString(kTextJobProcessDest));
    const bool batches = DeletesInBatches();
    const ManualCommit manual(m_dest.Handle, batches && !m_context.Transactions);
    // Batch mode: the rows deleted in the open batch, from `first`. Rows
    // deleted before a stop stay deleted, as in row mode; the open batch,
    // which no commit holds yet, goes back and counts nothing.
    std::size_t first = 0;
    std::size_t pending = 0;
    auto commitBatch = [&]() {
        return pending == 0 || CommitDeleteBatch(first, pending, warnings, errors) != Flow::End;
    };
    auto abandonBatch = [&]() {
        if (pending > 0)
            SQLEndTran(SQL_HANDLE_DBC, m_dest.Handle, SQL_ROLLBACK);
        pending = 0;
    };
    int shownPercent = 0;
    for (std::size_t row = 0; row < m_keptRows.Size(); ++row) {
        if (AbortFlag()) {
            abandonBatch();
            return false;
        }
        ui.ProcessPending();
        if (ui.AbortRequested()) {
            abandonBatch();
            // Stopping halfway leaves the destination partly reconciled.
            SetAbortFlag(true);
            m_context.Stopped = true;
            ++errors;
            if (ProtocolFile().IsOpen() && !error.empty())
                ProtocolFile().Write(error + "\n");
            return false;
        }
        ShowRowCounter(m_keptRows.RowNumber(row), rowCount, shownPercent);

        RestoreKeptRow(row);
        if (m_hasMessageLine) {
            m_context.MessageLine = FormatMessageLine(m_context, m_messageText);
            ui.SetStepText(m_context.MessageLine);
        }

        const Flow flow = batches ? DeleteInBatch(row, first, pending, warnings, errors)
                                  : DeleteKeptRow(warnings, errors);
        if (flow == Flow::End)
            return false;
    }
    const bool done = commitBatch();
    m_keptRows.Clear();
    return done;
}

bool CVesmar::Reconcile(std::string& error, bool& started, int& warnings, int& errors) {
    started = true;
    long rowCount = 0;
    if (!ReadDestination(error, started, rowCount, warnings, errors))
        return false;
    return DeleteKeptRows(error, rowCount, warnings, errors);
}

}  // namespace vesmar
