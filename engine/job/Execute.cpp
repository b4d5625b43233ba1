// Row processing of a job: the change statements, the start and end
// commands, and for every source row the decision to insert, update, hold
// back, carry through or delete and re-insert, with the row's event commands
// and the undo of its earlier steps when a later one fails.
#include <sql.h>
#include <sqlext.h>

#include <algorithm>

#include "engine/db/Binding.h"
#include "engine/db/ChangeStatements.h"
#include "engine/db/Commands.h"
#include "engine/db/Execution.h"
#include "engine/db/MessageLine.h"
#include "engine/db/Odbc.h"
#include "engine/db/References.h"
#include "engine/db/Reporting.h"
#include "engine/db/Values.h"
#include "engine/job/BatchReader.h"
#include "engine/job/KeptValues.h"
#include "engine/job/RowFetch.h"
#include "engine/job/Vesmar.h"
#include "engine/runtime/Feedback.h"
#include "engine/runtime/RunFiles.h"
#include "engine/runtime/Settings.h"
#include "res/ErrorText.h"
#include "res/StringTable.h"
#include "res/TextIds.h"

namespace vesmar {
bool CVesmar::Execute(std::string& error, int& warnings, int& errors) {
    error.clear();
    if (!m_ready) {
        error = GetErrorText(1);
        return false;
    }
    // Each job tells its first failures again; ShowErr decides only whether
    // as prompts or as texts.
    m_context.ShowMessages = true;
    m_context.Stopped = false;
    m_ledger.Start(&m_job.Name, &m_job.Table, &m_job.SubTable, m_context.Transactions,
                   m_options.Changes);
    m_dryRunDeleted.clear();
    if (AbortFlag())
        return true;

    Feedback& ui = CurrentFeedback();
    ui.SetWaitCursor(true);
    ui.OpenProgress(m_job.Name);
    ui.EnableAbort(true);
    ui.SetProgressRange(0, 100);
    ui.SetProgressPos(0);
    m_context.HasRunWindow = true;
    m_context.MessageLine.clear();
    SetStep(LoadString(kTextJobPrepare));
    if (m_context.Transactions) {
        SQLSetConnectAttr(m_dest.Handle, SQL_ATTR_AUTOCOMMIT,
                          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_AUTOCOMMIT_OFF)),
                          SQL_IS_UINTEGER);
    }

    m_lostError.clear();
    bool started = RunJob(error, warnings, errors);
    // A step that ended the job (a read broken off, a statement that could
    // not run) may have met a connection gone: the job then says so, as a
    // row that meets it does.
    if (!started && m_lostError.empty() && !error.empty())
        ConnectionGone(error);
    if (!m_lostError.empty()) {
        error = m_lostError;
        started = false;
    }

    // End: whatever a stopped row left open is not committed.
    if (m_context.Transactions) {
        SQLEndTran(SQL_HANDLE_DBC, m_dest.Handle, SQL_ROLLBACK);
        m_ledger.RolledBack();
        SQLSetConnectAttr(m_dest.Handle, SQL_ATTR_AUTOCOMMIT,
                          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_AUTOCOMMIT_ON)),
                          SQL_IS_UINTEGER);
    }
    ui.SetWaitCursor(false);
    FreeStatements();
    ClearCommands(m_subCommands);
    ClearCommands(m_commands);
    m_keptRows.Clear();
    m_subRows.clear();
    ui.CloseProgress();
    m_context.HasRunWindow = false;
    m_context.MessageLine.clear();
    return started;
}

bool CVesmar::RunJob(std::string& error, int& warnings, int& errors) {
    Feedback& ui = CurrentFeedback();
    const ReferenceLists lists = ReferenceListsOf(m_context);
    const std::string destOwner = m_job.Owner.empty() ? m_dest.UserName : m_job.Owner;
    std::string text;

    if (m_job.Process == kFull) {
        if (!DescribeParameters(m_dest, lists, m_destAllParams, destOwner, m_destAllSelect, text)) {
            error = GetErrorText(63, text);
            return false;
        }
        // A run in parts reconciles, and so deletes, only the rows of its part.
        if (!m_destPart.empty())
            m_destAllSelect = SelectInPart(m_destAllSelect, m_destPart, m_options.Part.Index);
        if (!DescribeParameters(m_source, lists, m_sourceKeyParams, m_source.UserName,
                                m_sourceKeySelect, text)) {
            error = GetErrorText(59, text);
            return false;
        }
    }
    if (!PrepareChangeStatements(error))
        return false;
    if (m_subtablePresent && !PrepareSubtableStatements(error))
        return false;

    if (AbortFlag())
        return true;
    SetStep(LoadString(kTextJobStartCommands));
    if (RunStartCommands(warnings, errors) == Flow::End)
        return true;

    if (m_job.Process == kFull) {
        bool reconcileStarted = true;
        if (!Reconcile(error, reconcileStarted, warnings, errors))
            return reconcileStarted;
    }

    if (AbortFlag())
        return true;
    SetStep(LoadString(kTextJobReadSource));
    ui.SetRowCounter(0, 0);
    ui.SetProgressPos(0);
    ui.SetWaitCursor(true);
    m_sourceSelect = m_job.Source;
    if (!DescribeParameters(m_source, lists, m_sourceParams, m_source.UserName, m_sourceSelect,
                            text)) {
        error = GetErrorText(57, text);
        return false;
    }
    if (!m_sourcePart.empty())
        m_sourceSelect = SelectInPart(m_sourceSelect, m_sourcePart, m_options.Part.Index);
    if (m_searchDest &&
        !DescribeParameters(m_dest, lists, m_destKeyParams, destOwner, m_destKeySelect, text)) {
        error = GetErrorText(65, text);
        return false;
    }
    const long rowCount = CountForProgress(m_source, m_sourceSelect, m_sourceParams);
    if (ExecuteSelect(m_context, m_source, m_sourceStatement, m_sourceFields, m_sourceParams,
                      m_sourceSelect, false, error) == -1) {
        error = GetErrorText(71, error);
        return false;
    }
    ui.SetWaitCursor(false);
    SetStep(LoadString(kTextJobTransfer));

    const bool batches = UsesBatches();
    if (batches) {
        const BatchEnd end = CopyInBatches(rowCount, warnings, errors, error);
        if (end != BatchEnd::EndCommands)
            return end != BatchEnd::Failed;
    }
    long rowNumber = 1;
    int shownPercent = 0;
    int failedFetches = 0;
    bool fetchedAny = false;
    while (!batches && !AbortFlag()) {
        if (PollAbort())
            return true;
        std::string fetchError;
        const int rc = FetchRow(m_sourceStatement.Get(), m_sourceFields, fetchError);
        if (rc == SQL_NO_DATA)
            break;
        // Counted once a row (or its failure) arrived: the last row shown
        // is the last row read.
        ShowRowCounter(rowNumber, rowCount, shownPercent);
        fetchedAny = true;
        if (!IsRow(rc)) {
            m_ledger.NotFetched();
            if (++failedFetches >= kMaxFailedFetches) {
                error = GetErrorText(71, fetchError);
                return false;
            }
            if (RowError(GetErrorText(71, fetchError), errors) == Flow::End)
                return true;
            ++rowNumber;
            continue;
        }
        failedFetches = 0;
        m_ledger.Read();
        if (rc == SQL_SUCCESS_WITH_INFO)
            RowWarning(GetErrorText(71, fetchError), warnings);
        if (ProcessRow(warnings, errors) == Flow::End)
            return true;
        ++rowNumber;
    }
    if (AbortFlag())
        return true;
    FreeStatement(m_sourceStatement, false);
    // A source without rows runs no end commands.
    if (fetchedAny)
        RunEndCommands(warnings, errors);
    return true;
}

bool CVesmar::PrepareChangeStatements(std::string& error) {
    if (!BuildInsert(m_dest, m_destFields, m_insertParams, m_destTable, m_insertText, false,
                     error)) {
        error = GetErrorText(49, error);
        return false;
    }
    // Only REPLACE and FULL update and delete rows by key. An ADD or CREATE
    // job may have no key: then an inserted row cannot be deleted again,
    // which its undo reports when it is needed.
    const bool byKey = m_searchDest;
    // A table whose every column is a key column (a link table) has nothing
    // to update: its rows are only inserted and deleted.
    bool allKeys = true;
    for (const _FLD_INFO& field : m_destFields) allKeys = allKeys && field.Flag == kFlagKey;
    m_updateText.clear();
    m_updateParams.clear();
    if (byKey && !allKeys &&
        !BuildUpdate(m_dest, m_destFields, m_updateParams, m_destTable, m_updateText, false,
                     error)) {
        error = GetErrorText(50, error);
        return false;
    }
    if (!BuildDelete(m_dest, m_destFields, m_deleteParams, m_destTable, m_deleteText, false,
                     error)) {
        if (byKey) {
            error = GetErrorText(51, error);
            return false;
        }
        m_deleteError = GetErrorText(51, error);
        m_deleteText.clear();
        error.clear();
    }
    if (!PrepareCommands(m_context, m_dest, false, m_commands, true, error)) {
        error = GetErrorText(55, error);
        return false;
    }
    return true;
}

CVesmar::Flow CVesmar::RunStartCommands(int& warnings, int& errors) {
    std::string text;
    const int rc = ExecuteCommand(m_context, m_dest, m_commands, kOnStart, std::string(), text);
    if (rc == -1) {
        if (ConnectionGone(text))
            return Flow::End;
        ++errors;
        if (ProtocolFile().IsOpen())
            ProtocolFile().Write(text + "\n");
        if (m_context.ShowMessages) {
            const Answer answer = AskShowMoreOrStop(m_context, m_job.Name, text);
            if (answer == Answer::Cancel)
                return Flow::End;
            if (answer == Answer::No)
                m_context.ShowMessages = false;
        }
    } else if (rc == SQL_SUCCESS_WITH_INFO) {
        RowWarning(text, warnings);
    }
    Commit();
    return Flow::Next;
}

void CVesmar::RunEndCommands(int& warnings, int& errors) {
    SetStep(LoadString(kTextJobEndCommands));
    std::string text;
    const int rc = ExecuteCommand(m_context, m_dest, m_commands, kOnEnd, std::string(), text);
    if (rc == -1) {
        if (ConnectionGone(text))
            return;
        ++errors;
        if (ProtocolFile().IsOpen())
            ProtocolFile().Write(text + "\n");
        if (m_context.ShowMessages)
            AskShowMore(m_context, m_job.Name, text);
    } else if (rc == SQL_SUCCESS_WITH_INFO) {
        RowWarning(text, warnings);
    }
    Commit();
}

// Looks the row up by key in the destination and compares it with the new
// values: `operation` 2 and its class when it is found.
CVesmar::Flow CVesmar::LookUpRow(int& operation, int& grade, int& warnings, int& errors) {
    std::string error;
    const int rc = ExecuteSelect(m_context, m_dest, m_destStatement, m_destFields, m_destKeyParams,
                                 m_destKeySelect, true, error);
    // The lookup's cursor is not needed past its row.
    CloseCursor(m_destStatement);
    if (rc != SQL_NO_DATA && !IsRow(rc))
        return RowError(GetErrorText(76, error), errors);
    if (rc == SQL_SUCCESS_WITH_INFO)
        RowWarning(GetErrorText(76, error), warnings);
    if (IsRow(rc) && !DeletedInDryRun()) {
        operation = 2;
        if (!CompareRow(m_context, m_destFields, kModeUpdate, grade, error)) {
            RowWarning(GetErrorText(96, error), warnings);
        }
        // A row found by all its columns is the row (a difference the
        // data source does not see, letter case say, is none).
        if (m_updateText.empty())
            grade = 0;
    }
    return Flow::Go;
}

// The row's INSERT or UPDATE; a row that vanished before its update ends
// the row as a warning.
CVesmar::Flow CVesmar::ExecuteRowChange(bool insert, bool reinsert, int& warnings, int& errors) {
    std::string error;
    const unsigned code = insert ? 26 : 27;
    const int rc = insert ? ExecuteChange(m_context, m_dest, m_insertStatement, kChangeInsert,
                                          m_insertParams, m_insertText, true, error)
                          : ExecuteChange(m_context, m_dest, m_updateStatement, kChangeUpdate,
                                          m_updateParams, m_updateText, true, error);
    if (rc == -1) {
        error = GetErrorText(code, error) + StatementText(code);
        // With transactions the failed insert rolled the delete back too.
        if (reinsert && !m_context.Transactions)
            PutBackDeletedRow(warnings, errors);
        return RowError(error, errors);
    }
    if (rc == SQL_NO_DATA) {
        // The row left the destination between its lookup and its update:
        // nothing changed, nothing to undo or to report as done.
        RowWarning(LoadString(kTextNoRowChanged) + StatementText(code), warnings);
        return Flow::Next;
    }
    if (rc == SQL_SUCCESS_WITH_INFO)
        RowWarning(GetErrorText(code, error), warnings);
    m_ledger.Changed(insert ? RowOperation::Insert : RowOperation::Update, false,
                     insert ? m_insertParams : m_updateParams, m_destFields);
    // From here on "#" names the values of the row just inserted.
    if (insert)
        FillFromInsert();
    return Flow::Go;
}

// OnInsert after an insert, OnUpdate after an update (not for a row held
// back or carried through); without transactions a failure undoes the row,
// unless CallBack lets an inserted master row go on to its detail rows.
CVesmar::Flow CVesmar::RunRowCommand(bool insert, int grade, bool reinsert,
                                     const FieldList& storedRow, bool& commandsFailed,
                                     std::string& commandsError, int& warnings, int& errors) {
    std::string error;
    int event = 0;
    if (m_rowCommands) {
        if (insert) {
            event = kOnInsert;
        } else if (grade != 3 && grade != 4) {
            event = kOnUpdate;
        }
    }
    if (event != 0) {
        const int crc = ExecuteCommand(m_context, m_dest, m_commands, event, std::string(), error);
        if (crc == SQL_SUCCESS_WITH_INFO)
            RowWarning(error, warnings);
        if (crc == -1) {
            // With transactions the failing command rolled the row back.
            if (m_context.Transactions)
                return RowError(error, errors);
            bool undo = true;
            if (insert && m_subtablePresent) {
                std::string reverse;
                if (ExecuteCommand(m_context, m_dest, m_commands, kCallBack, std::string(),
                                   reverse) != -1) {
                    undo = false;
                    commandsFailed = true;
                    commandsError = error;
                } else {
                    ReverseFailure(128, reverse, errors);
                }
            }
            if (undo) {
                if (insert) {
                    if (UndoInsert(errors) && reinsert) {
                        RestoreValues(m_destFields, storedRow, true);
                        PutBackDeletedRow(warnings, errors);
                    }
                } else {
                    UndoUpdate(errors);
                }
                return RowError(error, errors);
            }
        }
    }
    return Flow::Go;
}

// OnChange of the fields that changed; without transactions a failure
// undoes the update.
CVesmar::Flow CVesmar::RunChangeCommands(int& warnings, int& errors) {
    std::string error;
    const int crc =
        RunOnChangeCommands(m_context, m_dest, m_destFields, m_commands, kOnChange, error);
    if (crc == SQL_SUCCESS_WITH_INFO)
        RowWarning(error, warnings);
    if (crc == -1) {
        if (m_context.Transactions)
            return RowError(error, errors);
        if (m_rowCommands)
            RunReverseCommand(m_commands, kReUpdate, 127, errors);
        UndoUpdate(errors);
        return RowError(error, errors);
    }
    return Flow::Go;
}

// The detail rows of the row just changed; a failure compensates the row.
CVesmar::Flow CVesmar::CopySubtableOfRow(int operation, int grade, bool commandsFailed,
                                         const std::string& commandsError, int& warnings,
                                         int& errors) {
    const bool subCommands = operation == 1 ? !commandsFailed : (grade != 3 && grade != 4);
    std::string subError;
    if (!CopySubtable(operation, subCommands, warnings, errors, subError)) {
        // With transactions the subtable's rollback took the row back.
        if (!m_context.Transactions)
            CompensateSubtableFailure(operation, grade, subCommands, warnings, errors);
        return RowError(subError, errors);
    }
    // Stopped inside the subtable, whose rollback took the row back.
    if (m_context.Transactions && AbortFlag())
        return Flow::End;
    Commit();
    if (commandsFailed)
        return RowError(commandsError, errors);
    return Flow::Go;
}

CVesmar::Flow CVesmar::ProcessRow(int& warnings, int& errors) {
    if (m_hasMessageLine) {
        m_context.MessageLine = FormatMessageLine(m_context, m_messageText);
        CurrentFeedback().SetStepText(m_context.MessageLine);
    }

    // Decide: insert, or for REPLACE and FULL look the row up by key.
    int operation = 1;
    int grade = 0;
    if (m_searchDest) {
        const Flow flow = LookUpRow(operation, grade, warnings, errors);
        if (flow != Flow::Go)
            return flow;
    }

    if (operation == 2 && grade == 4) {
        const Flow flow = HoldBack(warnings, errors);
        if (flow != Flow::Go)
            return flow;
    }
    // The row deleted for its re-insert, as it was stored: put back when the
    // re-insert or its command fails without transactions.
    bool reinsert = false;
    FieldList storedRow;
    if (operation == 2 && grade == 5) {
        const Flow flow = DeleteForReinsert(warnings, errors, reinsert);
        if (flow != Flow::Go)
            return flow;
        if (reinsert && !m_context.Transactions)
            storedRow = m_destFields;
        operation = 1;
    }

    if (operation == 2 && grade == 0)
        m_ledger.Unchanged(false);
    bool commandsFailed = false;
    std::string commandsError;
    if (operation == 1 || grade != 0) {
        // The change statement.
        const bool insert = operation == 1;
        Flow flow = ExecuteRowChange(insert, reinsert, warnings, errors);
        if (flow != Flow::Go)
            return flow;

        // The row's event command.
        flow = RunRowCommand(insert, grade, reinsert, storedRow, commandsFailed, commandsError,
                             warnings, errors);
        if (flow != Flow::Go)
            return flow;

        // The change commands of the fields that changed.
        if (!commandsFailed && !insert && grade == 2 && m_changeCommands) {
            flow = RunChangeCommands(warnings, errors);
            if (flow != Flow::Go)
                return flow;
        }
        // With transactions a master row is committed with its detail rows.
        if (!m_subtablePresent)
            Commit();
    }

    if (m_subtablePresent) {
        const Flow flow =
            CopySubtableOfRow(operation, grade, commandsFailed, commandsError, warnings, errors);
        if (flow != Flow::Go)
            return flow;
    }

    if (operation == 1) {
        WriteMessage(kTextMsgInserted);
    } else if (grade != 0) {
        WriteMessage(kTextMsgUpdated);
    }

    if (operation == 2 && grade == 3)
        return CarryThrough(warnings, errors);
    return Flow::Next;
}

// OnDelete of the found row before it is held back or deleted for its
// re-insert; when it fails the subtable is put back and `error` says why.
bool CVesmar::RunOnDeleteOfFoundRow(int& warnings, int& errors, std::string& error) {
    if (!m_rowCommands)
        return true;
    const int rc = ExecuteCommand(m_context, m_dest, m_commands, kOnDelete, std::string(), error);
    if (rc == -1) {
        // The failure of the restore gets a string of its own, so that `error` keeps the text of
        // the OnDelete command, which the callers report.
        std::string restoreError;
        if (m_subtablePresent)
            RestoreSubtable(true, warnings, errors, restoreError);
        return false;
    }
    if (rc == SQL_SUCCESS_WITH_INFO)
        RowWarning(error, warnings);
    return true;
}

// Runs the delete events of a grade 4 row, those of the detail rows before that of the master,
// without deleting the master row. Go sends the row back to ProcessRow, which then updates it.
CVesmar::Flow CVesmar::HoldBack(int& warnings, int& errors) {
    std::string error;
    if (m_subtablePresent && !PassOverSubtable(3, warnings, errors, error)) {
        return RowError(error, errors);
    }
    // Stopped inside the subtable: the master row goes no further.
    if (m_subtablePresent && AbortFlag())
        return Flow::End;
    if (!RunOnDeleteOfFoundRow(warnings, errors, error))
        return RowError(error, errors);
    Commit();
    m_subRows.clear();
    WriteMessage(kTextMsgHeldBack);
    return Flow::Go;
}

CVesmar::Flow CVesmar::DeleteForReinsert(int& warnings, int& errors, bool& deleted) {
    deleted = false;
    std::string error;
    std::string restoreError;
    if (m_subtablePresent && !CopySubtable(3, true, warnings, errors, error)) {
        return RowError(error, errors);
    }
    // Stopped inside the subtable, which put its rows back: no delete.
    if (m_subtablePresent && AbortFlag())
        return Flow::End;
    if (!RunOnDeleteOfFoundRow(warnings, errors, error))
        return RowError(error, errors);
    // The found row goes with the values it was read with.
    const int rc = ExecuteChange(m_context, m_dest, m_deleteStatement, kChangeDelete,
                                 m_deleteParams, m_deleteText, false, error);
    if (rc == -1) {
        error = GetErrorText(28, error) + StatementText(28);
        if (!m_context.Transactions && m_rowCommands)
            RunReverseCommand(m_commands, kReDelete, 127, errors);
        if (m_subtablePresent)
            RestoreSubtable(true, warnings, errors, restoreError);
        return RowError(error, errors);
    }
    if (rc == SQL_NO_DATA) {
        // Gone meanwhile: the insert that follows brings the row back.
        RowWarning(LoadString(kTextNoRowChanged) + StatementText(28), warnings);
        return Flow::Go;
    }
    if (rc == SQL_SUCCESS_WITH_INFO)
        RowWarning(GetErrorText(28, error), warnings);
    m_ledger.Changed(RowOperation::Delete, false, m_deleteParams, m_destFields);
    // With transactions the delete is committed with its re-insert, so that
    // a failing insert rolls both back.
    deleted = true;
    return Flow::Go;
}

void CVesmar::PutBackDeletedRow(int& warnings, int& errors) {
    if (m_rowCommands)
        RunReverseCommand(m_commands, kReDelete, 127, errors);
    // The destination fields hold the row as it was read.
    std::string error;
    const int rc = ExecuteChange(m_context, m_dest, m_insertStatement, kChangeInsert,
                                 m_insertParams, m_insertText, false, error);
    if (rc == -1) {
        ReverseFailure(128, GetErrorText(26, error) + StatementText(26), errors);
    } else {
        m_ledger.Undone(RowOperation::Delete, false, m_insertParams);
    }
    if (m_subtablePresent) {
        std::string restoreError;
        RestoreSubtable(true, warnings, errors, restoreError);
    }
}

CVesmar::Flow CVesmar::CarryThrough(int& warnings, int& errors) {
    std::string error;
    // The carried-through row's commands see its new values.
    EvaluateValues(m_context, m_destFields, kModeUpdate, error);
    if (m_rowCommands) {
        const int rc =
            ExecuteCommand(m_context, m_dest, m_commands, kOnInsert, std::string(), error);
        if (rc == SQL_SUCCESS_WITH_INFO)
            RowWarning(error, warnings);
        if (rc == -1) {
            RunReverseCommand(m_commands, kCallBack, 128, errors);
            Commit();
            return RowError(error, errors);
        }
    }
    // With transactions the carried-through row is committed with its
    // detail rows' commands.
    if (!m_subtablePresent)
        Commit();
    if (m_subtablePresent) {
        if (!PassOverSubtable(1, warnings, errors, error)) {
            // With transactions the subtable's rollback took the OnInsert back.
            if (!m_context.Transactions) {
                RunReverseCommand(m_commands, kReInsert, 128, errors);
                RunReverseCommand(m_commands, kCallBack, 128, errors);
            }
            Commit();
            m_subRows.clear();
            return RowError(error, errors);
        }
        m_subRows.clear();
        if (m_context.Transactions && AbortFlag())
            return Flow::End;
        Commit();
    }
    WriteMessage(kTextMsgCarried);
    return Flow::Next;
}

void CVesmar::CompensateSubtableFailure(int operation, int grade, bool commandsFlag,
                                        int& /*warnings*/, int& errors) {
    std::string reverse;
    if (m_rowCommands) {
        int event = 0;
        if (operation == 1) {
            if (commandsFlag)
                event = kReInsert;
        } else if (grade != 0 && grade != 3 && grade != 4) {
            event = kReUpdate;
        }
        if (event != 0)
            RunReverseCommand(m_commands, event, 127, errors);
    }
    if (operation == 1) {
        if (!m_subRows.empty()) {
            // Some detail rows stayed: the row is given back to the callback.
            RunReverseCommand(m_commands, kCallBack, 128, errors);
        } else {
            UndoInsert(errors);
        }
    } else if (grade != 0) {
        if (grade == 2 && m_changeCommands &&
            RunOnChangeCommands(m_context, m_dest, m_destFields, m_commands, kReChange, reverse) ==
                -1) {
            ReverseFailure(127, reverse, errors);
        }
        UndoUpdate(errors);
    }
    Commit();
}

bool CVesmar::UndoInsert(int& errors) {
    std::string error;
    if (m_deleteText.empty()) {
        ReverseFailure(128, m_deleteError, errors);
        return false;
    }
    // The destination fields hold the values the row was inserted with.
    const int rc = ExecuteChange(m_context, m_dest, m_deleteStatement, kChangeDelete,
                                 m_deleteParams, m_deleteText, false, error);
    if (rc == -1) {
        ReverseFailure(128, GetErrorText(28, error) + StatementText(28), errors);
        return false;
    }
    m_ledger.Undone(RowOperation::Insert, false, m_deleteParams);
    return true;
}

bool CVesmar::UndoUpdate(int& errors) {
    std::string error;
    // The destination fields still hold the row as it was stored.
    const int rc = ExecuteChange(m_context, m_dest, m_updateStatement, kChangeUpdate,
                                 m_updateParams, m_updateText, false, error);
    if (rc == -1) {
        ReverseFailure(128, GetErrorText(27, error) + StatementText(27), errors);
        return false;
    }
    m_ledger.Undone(RowOperation::Update, false, m_updateParams);
    return true;
}

// Copies the values the insert was run with back into the destination fields they belong to: a
// parameter with LinkIndex 2 sets m_destFields[2]. Commands that refer to the new row and the
// delete in UndoInsert both depend on it.
void CVesmar::FillFromInsert() {
    for (const _FLD_INFO& parameter : m_insertParams) {
        if (parameter.LinkKind != kDestField)
            continue;
        // An index of -1 or one past the end of the list belongs to no field and is passed over.
        if (parameter.LinkIndex < 0 ||
            parameter.LinkIndex >= static_cast<int>(m_destFields.size())) {
            continue;
        }
        m_destFields[static_cast<std::size_t>(parameter.LinkIndex)].Data.Convert(parameter.Data);
    }
}

// --- Reporting -------------------------------------------------------------

void CVesmar::SetStep(const std::string& text) {
    CurrentFeedback().SetStepText(text);
}

long CVesmar::CountForProgress(const ConnectionInfo& info, const std::string& select,
                               FieldList& parameters) {
    // The count only feeds the progress display: a query the data source
    // cannot count, or a count of 0, still has its rows read. A batch run
    // that nobody watches skips it, since on a large table it costs a pass
    // of its own; row mode counts as it always did.
    if (m_batchRows > 0 && !CurrentFeedback().ShowsProgress())
        return 0;
    std::string countError;
    return std::max(0L, CountRows(m_context, info, select, parameters, countError));
}

void CVesmar::ShowRowCounter(long row, long count, int& shownPercent) {
    Feedback& ui = CurrentFeedback();
    ui.SetRowCounter(row, count);
    if (count <= 0)
        return;
    const int percent = static_cast<int>(std::min(100L, row * 100 / count));
    if (percent > shownPercent) {
        shownPercent = percent;
        ui.SetProgressPos(percent);
    }
}

// Lets the window handle its waiting input first, as a click on the abort button would otherwise
// go unnoticed during the loop. The request is passed on through the abort flag, which the
// subtable steps and later stages test.
bool CVesmar::PollAbort() {
    Feedback& ui = CurrentFeedback();
    ui.ProcessPending();
    if (!ui.AbortRequested())
        return false;
    SetAbortFlag(true);
    return true;
}

void CVesmar::RowWarning(std::string text, int& warnings) {
    if (!m_context.MessageLine.empty())
        PrefixMessageLine(m_context, text);
    Warn(text, warnings);
}

CVesmar::Flow CVesmar::RowError(std::string text, int& errors) {
    m_ledger.Failed();
    if (!m_context.MessageLine.empty())
        PrefixMessageLine(m_context, text);
    if (ConnectionGone(text))
        return Flow::End;
    ++errors;
    if (ProtocolFile().IsOpen())
        ProtocolFile().Write(text + "\n");
    if (m_context.Stopped) {
        SetAbortFlag(true);
        return Flow::End;
    }
    if (m_context.ShowMessages) {
        const Answer answer = AskShowMoreOrStop(m_context, m_job.Name, text);
        if (answer == Answer::Cancel)
            return Flow::End;
        if (answer == Answer::No)
            m_context.ShowMessages = false;
    }
    return Flow::Next;
}

void CVesmar::ReverseFailure(unsigned code, const std::string& text, int& errors) {
    // Without its connection no undo can run: the job's end tells of it.
    if (ConnectionGone(text))
        return;
    ReportError(m_context, code, text, errors);
}

bool CVesmar::RunReverseCommand(CommandList& commands, int event, unsigned code, int& errors) {
    std::string reverse;
    if (ExecuteCommand(m_context, m_dest, commands, event, std::string(), reverse) != -1)
        return true;
    ReverseFailure(code, reverse, errors);
    return false;
}

bool CVesmar::ConnectionGone(const std::string& text) {
    if (!m_lostError.empty())
        return true;
    unsigned id = 0;
    if (ConnectionLostAtRest(m_dest.Handle, m_destReader)) {
        id = kTextDestLost;
    } else if (ConnectionLostAtRest(m_source.Handle, m_reader)) {
        id = kTextSourceLost;
    } else {
        return false;
    }
    m_lostError = LoadString(id) + ":\n" + text;
    return true;
}

bool CVesmar::SourceTableGone(const std::string& text) {
    if (!m_lostError.empty())
        return true;
    // A connection gone is told as such; a table gone has the row's own
    // failure say what the data source made of it.
    if (ConnectionGone(text))
        return true;
    if (m_mainTable.empty() || TableReadable(m_source, m_mainTable))
        return false;
    m_lostError = text;
    return true;
}

void CVesmar::Commit() {
    if (m_context.Transactions)
        SQLEndTran(SQL_HANDLE_DBC, m_dest.Handle, SQL_COMMIT);
    m_ledger.Committed();
}

// Writes nothing for a job without a message line, because the text consists of that line set into
// the wording of the event.
void CVesmar::WriteMessage(unsigned textId) {
    if (!m_hasMessageLine || !MessagesFile().IsOpen())
        return;
    MessagesFile().Write(FormatString(textId, {m_context.MessageLine}) + "\n");
}

}  // namespace vesmar
