// The subtable of a COMPLEX job: for every master row the job inserts,
// updates or deletes, the detail rows the subtable query gives for that row
// are copied into the destination subtable, and the detail rows the subtable
// condition selects for it are reconciled with them, with the subtable's own
// event commands. Every change is noted in the subtable row list, so that it
// can be taken back, latest first, when a later step of the master row fails.
//
// The subtable query is tied to the master row by its references: "$NAME"
// is a field of the master's source row. The subtable condition ("#NAME",
// the master's destination row) selects the master's detail rows in the
// destination, and a field map value "#NAME" gives a detail row a value of
// its master's destination row, such as the key the master was given.
#include <sql.h>
#include <sqlext.h>

#include <algorithm>

#include "engine/db/Binding.h"
#include "engine/db/Catalog.h"
#include "engine/db/ChangeStatements.h"
#include "engine/db/Commands.h"
#include "engine/db/Execution.h"
#include "engine/db/References.h"
#include "engine/db/SelectBuilder.h"
#include "engine/db/SqlNames.h"
#include "engine/db/Values.h"
#include "engine/job/KeptValues.h"
#include "engine/job/NestError.h"
#include "engine/job/RowFetch.h"
#include "engine/job/Vesmar.h"
#include "engine/runtime/Feedback.h"
#include "engine/pipeline/CommandTable.h"
#include "engine/pipeline/FieldMap.h"
#include "res/ErrorText.h"
#include "res/StringTable.h"
#include "res/TextIds.h"

namespace vesmar {
namespace {

// Kinds of the entries of the subtable row list. An entry's Arg marks that
// its event command ran, its Mark that its change commands ran.
enum SubRowKind {
    kSubKept = 0,           // kept for deletion, not yet deleted
    kSubDeleted = 1,        // deleted
    kSubUpdated = 2,        // updated
    kSubInserted = 3,       // inserted
    kSubHeldBack = 4,       // OnDelete ran, no statement
    kSubCarriedUpdate = 5,  // OnUpdate ran, no statement
    kSubCarriedInsert = 6,  // OnInsert ran, no statement
};

std::string RowText(unsigned id, int row) {
    return FormatString(id, {std::to_string(row)});
}

// The table whose column maximum a "+" value continues, for as long as it
// lives: the value operations take it from the context, which names the
// master table otherwise.
class NextValueTable {
public:
    NextValueTable(ExecutionContext& context, const std::string& table)
        : m_context(context), m_saved(context.Table) {
        m_context.Table = table;
    }
    ~NextValueTable() { m_context.Table = m_saved; }
    NextValueTable(const NextValueTable&) = delete;
    NextValueTable& operator=(const NextValueTable&) = delete;

private:
    ExecutionContext& m_context;
    std::string m_saved;
};

}  // namespace

// --- Preparation -----------------------------------------------------------

bool CVesmar::PrepareSubtable(std::string& error) {
    // The subtable query reads the detail rows of one master row: it may name
    // the parameters and the master's source and destination fields. Its own
    // fields it can name only once they are described.
    ReferenceLists queryLists;
    queryLists.Parameters = &m_parameters;
    queryLists.Source = &m_sourceFields;
    queryLists.Dest = &m_destFields;
    if (!DescribeQuery(m_source, queryLists, m_sourceSubFields, m_job.SubSQL, error))
        return Nest(error, 61);

    // Keys of the subtable query's main table: copied into a new subtable,
    // or looked up by the FULL reconciliation of the detail rows.
    if (m_job.SubProcess == kCreate || m_job.SubProcess == kFull) {
        if (!FindSourceKeys(m_source, m_job.SubSQL, m_sourceSubFields, m_subMainTable, error))
            return Nest(error, 45);
    }

    if (!ParseFieldMap(m_job.SubColumns, m_subFieldMap)) {
        error = GetErrorText(35);
        return false;
    }

    if (m_job.SubProcess == kCreate) {
        // Detail rows go with their master by key: a subtable without keys
        // is refused before anything is dropped.
        if (!DescribeNewTable(m_dest, m_job.Schema, m_destSubFields, m_subFieldMap,
                              m_sourceSubFields, m_job.SubTable, error, m_source.DbmsName)) {
            return Nest(error, 43);
        }
        bool hasKey = false;
        for (const _FLD_INFO& field : m_destSubFields) hasKey = hasKey || field.Flag == kFlagKey;
        if (!hasKey) {
            error = GetErrorText(5);
            return Nest(error, 43);
        }
        if (!CreateOrDescribeTable(m_job.SubOwner, m_job.SubTable, m_destSubFields, m_subFieldMap,
                                   m_sourceSubFields, error)) {
            return Nest(error, 43);
        }
        m_destSubTable =
            SqlTableName(m_dest, m_job.SubOwner, CreatedTableName(m_dest, m_job.SubTable));
    } else {
        const bool ownerGiven = !m_job.SubOwner.empty();
        const std::string owner = ownerGiven ? m_job.SubOwner : m_dest.UserName;
        std::string catalogTable;
        if (!DescribeTable(
                m_dest, m_job.Schema, m_destSubFields, m_subFieldMap, owner, m_job.SubTable, error,
                ownerGiven ? OwnerOrigin::Given : OwnerOrigin::UserName, &catalogTable)) {
            return Nest(error, 47);
        }
        m_destSubTable = SqlTableName(m_dest, m_job.SubOwner, catalogTable);
    }
    if (!ResolveValues(m_context, m_destSubFields, true, error))
        return Nest(error, 47);

    if (m_searchSub && !BuildSelect(m_dest, m_destSubFields, m_destSubTable, std::string(), true,
                                    m_destSubKeySelect, error)) {
        return Nest(error, 68);
    }
    if (m_job.SubProcess == kFull) {
        if (!LinkKeys(m_sourceSubFields, true, m_destSubFields, error))
            return Nest(error, 45);
        if (!BuildSelect(m_source, m_sourceSubFields, m_subMainTable, std::string(), true,
                         m_sourceSubKeySelect, error)) {
            return Nest(error, 62);
        }
    }
    // The detail rows of the current master are the rows the condition
    // selects. Without a condition no destination detail row belongs to a
    // master: none is deleted or held back with one, since the SELECT would
    // give the detail rows of every master.
    if (!m_job.SubCondition.empty() &&
        !BuildSelect(m_dest, m_destSubFields, m_destSubTable, m_job.SubCondition, false,
                     m_destSubAllSelect, error)) {
        return Nest(error, 67);
    }

    if (!ParseCommands(m_job.SubCommands, m_subCommands)) {
        error.clear();
        return Nest(error, 37);
    }
    if (!PrepareCommands(m_context, m_dest, true, m_subCommands, false, error))
        return Nest(error, 56);
    if (!MarkOnChangeFields(m_destSubFields, m_subCommands, error))
        return false;

    m_subRowCommands = FindCommand(m_subCommands, kOnInsert) >= 0 ||
                       FindCommand(m_subCommands, kOnUpdate) >= 0 ||
                       FindCommand(m_subCommands, kOnDelete) >= 0;
    m_subChangeCommands = HasEvent(m_subCommands, kOnChange);
    m_subtablePresent = true;
    return true;
}

bool CVesmar::PrepareSubtableStatements(std::string& error) {
    const ReferenceLists lists = ReferenceListsOf(m_context);
    const std::string destOwner = m_job.SubOwner.empty() ? m_dest.UserName : m_job.SubOwner;
    std::string text;

    m_subSelect = m_job.SubSQL;
    if (!DescribeParameters(m_source, lists, m_subQueryParams, m_source.UserName, m_subSelect,
                            text)) {
        error = GetErrorText(60, text);
        return false;
    }
    if (!m_destSubAllSelect.empty() && !DescribeParameters(m_dest, lists, m_destSubAllParams,
                                                           destOwner, m_destSubAllSelect, text)) {
        error = GetErrorText(66, text);
        return false;
    }
    if (m_searchSub && !DescribeParameters(m_dest, lists, m_destSubKeyParams, destOwner,
                                           m_destSubKeySelect, text)) {
        error = GetErrorText(68, text);
        return false;
    }
    if (m_job.SubProcess == kFull &&
        !DescribeParameters(m_source, lists, m_sourceSubKeyParams, m_source.UserName,
                            m_sourceSubKeySelect, text)) {
        error = GetErrorText(62, text);
        return false;
    }

    if (!BuildInsert(m_dest, m_destSubFields, m_subInsertParams, m_destSubTable, m_subInsertText,
                     true, error)) {
        return Nest(error, 52);
    }
    if (m_searchSub && !BuildUpdate(m_dest, m_destSubFields, m_subUpdateParams, m_destSubTable,
                                    m_subUpdateText, true, error)) {
        return Nest(error, 53);
    }
    // Detail rows are deleted with their master and inserted ones taken back
    // by key, whatever the subtable's process mode.
    if (!BuildDelete(m_dest, m_destSubFields, m_subDeleteParams, m_destSubTable, m_subDeleteText,
                     true, error)) {
        return Nest(error, 54);
    }
    if (!PrepareCommands(m_context, m_dest, true, m_subCommands, true, error))
        return Nest(error, 56);
    return true;
}

// --- The three operations --------------------------------------------------

bool CVesmar::CopySubtable(int mode, bool commands, int& warnings, int& errors,
                           std::string& error) {
    error.clear();
    m_subRows.clear();
    bool aborted = false;
    bool ok = true;
    if (commands && mode == 1) {
        SetSubtableRow(LoadString(kTextSubStartCommands));
        ok = RunSubtableCommand(kOnStart, warnings, error) != -1;
    }
    if (ok && (mode == 3 || m_job.SubProcess == kFull))
        ok = DeleteSubtableRows(mode, commands, warnings, errors, aborted, error);
    if (ok && !aborted && mode != 3)
        ok = CopySubtableRows(mode, commands, warnings, errors, aborted, error);
    if (ok && !aborted && commands && mode == 1) {
        SetSubtableRow(LoadString(kTextSubEndCommands));
        ok = RunSubtableCommand(kOnEnd, warnings, error) != -1;
    }
    FreeStatement(m_sourceSubStatement, false);
    FreeStatement(m_destSubStatement, false);
    if (!ok || aborted) {
        std::string restoreError;
        RestoreSubtable(true, warnings, errors, restoreError);
    }
    SetSubtableRow(std::string());
    return ok;
}

bool CVesmar::PassOverSubtable(int mode, int& warnings, int& errors, std::string& error) {
    error.clear();
    if (!m_subRowCommands)
        return true;
    m_subRows.clear();
    bool aborted = false;
    const bool ok = PassOverSubtableRows(mode, warnings, errors, aborted, error);
    FreeStatement(m_sourceSubStatement, false);
    FreeStatement(m_destSubStatement, false);
    if (!ok || aborted) {
        std::string restoreError;
        RestoreSubtable(true, warnings, errors, restoreError);
    }
    SetSubtableRow(std::string());
    return ok;
}

bool CVesmar::RestoreSubtable(bool undo, int& /*warnings*/, int& errors, std::string& error) {
    error.clear();
    if (m_context.Transactions) {
        // The master row and its detail rows are one unit of work: its
        // rollback takes the detail rows back, and no reverse command runs.
        if (undo) {
            SQLEndTran(SQL_HANDLE_DBC, m_dest.Handle, SQL_ROLLBACK);
            m_ledger.RolledBack();
            m_subRows.clear();
        }
        return true;
    }
    bool ok = true;
    for (std::size_t i = m_subRows.size(); i-- > 0;) {
        _ROW_INFO& row = m_subRows[i];
        const bool restored = RestoreSubtableRow(row, undo, errors);
        if (!undo) {
            // Its commands are given back; they are not given back twice.
            row.Arg = 0;
            row.Mark = 0;
        } else if (restored) {
            m_subRows.erase(m_subRows.begin() + static_cast<std::ptrdiff_t>(i));
        }
        ok = ok && restored;
    }
    SetSubtableRow(std::string());
    return ok;
}

// --- Parts -----------------------------------------------------------------

bool CVesmar::DeleteSubtableRows(int mode, bool commands, int& warnings, int& errors, bool& aborted,
                                 std::string& error) {
    SetSubtableRow(LoadString(kTextSubReadDest));
    if (m_destSubAllSelect.empty())
        return true;
    std::string text;
    if (ExecuteSelect(m_context, m_dest, m_destSubStatement, m_destSubFields, m_destSubAllParams,
                      m_destSubAllSelect, false, text) == -1) {
        error = GetErrorText(74, text);
        return false;
    }
    for (int row = 1;; ++row) {
        if (PollSubtableAbort()) {
            aborted = true;
            return true;
        }
        SetSubtableRow(RowText(kTextSubProcessRow, row));
        const int rc = FetchRow(m_destSubStatement.Get(), m_destSubFields, text);
        if (rc == SQL_NO_DATA)
            break;
        if (!IsRow(rc)) {
            error = GetErrorText(74, text);
            return false;
        }
        if (rc == SQL_SUCCESS_WITH_INFO)
            RowWarning(GetErrorText(74, text), warnings);

        bool keep = true;
        if (mode != 3) {
            const int found =
                ExecuteSelect(m_context, m_source, m_sourceSubStatement, m_sourceSubFields,
                              m_sourceSubKeyParams, m_sourceSubKeySelect, true, text);
            FreeStatement(m_sourceSubStatement, false);
            if (found != SQL_NO_DATA && !IsRow(found)) {
                error = GetErrorText(77, text);
                return false;
            }
            if (found == SQL_SUCCESS_WITH_INFO)
                RowWarning(GetErrorText(77, text), warnings);
            if (IsRow(found)) {
                int grade = 0;
                if (!CompareRow(m_context, m_destSubFields, kModeUpdate, grade, text))
                    RowWarning(GetErrorText(97, text), warnings);
                keep = grade == 5;
            }
        }
        if (keep)
            SnapshotRow(m_subRows, m_sourceSubFields, m_destSubFields, row, kSubKept, 0, 0);
    }
    FreeStatement(m_destSubStatement, false);
    FreeStatement(m_sourceSubStatement, false);

    for (_ROW_INFO& row : m_subRows) {
        if (row.Action != kSubKept)
            continue;
        if (PollSubtableAbort()) {
            aborted = true;
            return true;
        }
        SetSubtableRow(RowText(kTextSubDeleteRow, row.RowNumber));
        RestoreValues(m_sourceSubFields, *row.Fields, false);
        RestoreValues(m_destSubFields, *row.OtherFields, true);
        if (!DeleteSubtableRow(row, commands, warnings, errors, error))
            return false;
    }
    return true;
}

bool CVesmar::DeleteSubtableRow(_ROW_INFO& row, bool commands, int& warnings, int& errors,
                                std::string& error) {
    std::string text;
    if (commands && m_subRowCommands) {
        if (RunSubtableCommand(kOnDelete, warnings, text) == -1) {
            error = text;
            return false;
        }
        row.Arg = 1;
    }
    const int rc = ExecuteChange(m_context, m_dest, m_subDeleteStatement, kChangeDelete,
                                 m_subDeleteParams, m_subDeleteText, false, text);
    if (rc == -1) {
        error = GetErrorText(31, text) + StatementText(31);
        if (row.Arg != 0 && !m_context.Transactions)
            RunReverseCommand(m_subCommands, kReDelete, 127, errors);
        // The row stays; its OnDelete has been given back.
        row.Arg = 0;
        return false;
    }
    if (rc == SQL_SUCCESS_WITH_INFO)
        RowWarning(GetErrorText(31, text), warnings);
    m_ledger.Changed(RowOperation::Delete, true, m_subDeleteParams, m_destSubFields);
    row.Action = kSubDeleted;
    return true;
}

// Looks a detail row of an updated master up by key: unchanged rows are
// skipped (Next), a changed T field deletes the row for its re-insert,
// other changes make it an update. End: the copy fails.
CVesmar::Flow CVesmar::LookUpSubtableRow(int row, bool commands, bool& insert, int& grade,
                                         std::string& text, int& warnings, int& errors,
                                         std::string& error) {
    const int found = ExecuteSelect(m_context, m_dest, m_destSubStatement, m_destSubFields,
                                    m_destSubKeyParams, m_destSubKeySelect, true, text);
    FreeStatement(m_destSubStatement, false);
    if (found != SQL_NO_DATA && !IsRow(found)) {
        error = GetErrorText(78, text);
        return Flow::End;
    }
    if (found == SQL_SUCCESS_WITH_INFO)
        RowWarning(GetErrorText(78, text), warnings);
    if (IsRow(found)) {
        if (!CompareRow(m_context, m_destSubFields, kModeUpdate, grade, text))
            RowWarning(GetErrorText(97, text), warnings);
        if (grade == 0) {
            m_ledger.Unchanged(true);
            return Flow::Next;
        }
        if (grade == 5) {
            // A T field changed: the row is deleted and inserted anew.
            SnapshotRow(m_subRows, m_sourceSubFields, m_destSubFields, row, kSubKept, 0, 0);
            if (!DeleteSubtableRow(m_subRows.back(), commands, warnings, errors, error))
                return Flow::End;
        } else {
            insert = false;
        }
    }
    return Flow::Go;
}

// The detail row's INSERT or UPDATE.
bool CVesmar::ExecuteSubtableChange(bool insert, std::string& text, int& warnings,
                                    std::string& error) {
    const unsigned code = insert ? 29 : 30;
    int changed = 0;
    if (insert) {
        // The destination subtable fields keep the inserted values, by
        // which the row is found again to take it back.
        NextValueTable nextValues(m_context, m_destSubTable);
        if (!EvaluateValues(m_context, m_destSubFields, kModeInsert, text)) {
            error = GetErrorText(29, GetErrorText(125, text));
            return false;
        }
        if (m_context.ConvertText != 0)
            ConvertTexts(m_context, m_destSubFields, kModeInsert, m_context.ConvertText);
        changed = ExecuteChange(m_context, m_dest, m_subInsertStatement, kChangeInsert,
                                m_subInsertParams, m_subInsertText, false, text);
    } else {
        // The destination subtable fields keep the stored values, to
        // which the row is updated back.
        changed = ExecuteChange(m_context, m_dest, m_subUpdateStatement, kChangeUpdate,
                                m_subUpdateParams, m_subUpdateText, true, text);
    }
    if (changed == -1) {
        error = GetErrorText(code, text) + StatementText(code);
        return false;
    }
    if (changed == SQL_SUCCESS_WITH_INFO)
        RowWarning(GetErrorText(code, text), warnings);
    m_ledger.Changed(insert ? RowOperation::Insert : RowOperation::Update, true,
                     insert ? m_subInsertParams : m_subUpdateParams, m_destSubFields);
    return true;
}

// The detail row's OnInsert or OnUpdate. A failing OnInsert of a new
// master's detail row goes on with the next row (Next) without commands;
// other failures undo the row and fail the copy (End).
CVesmar::Flow CVesmar::RunSubtableRowCommand(int row, int mode, bool insert, bool& commands,
                                             bool& commandFailed, std::string& commandError,
                                             std::string& text, int& warnings, int& errors,
                                             std::string& error) {
    if (RunSubtableCommand(insert ? kOnInsert : kOnUpdate, warnings, text) == -1) {
        if (insert && mode == 1 && !m_context.Transactions) {
            // The row's values are taken before the rows before it
            // give their commands back, which refills the fields.
            commandFailed = true;
            commandError = text;
            RowLog noted;
            SnapshotRow(noted, m_sourceSubFields, m_destSubFields, row, kSubInserted, 0, 0);
            std::string restoreError;
            RestoreSubtable(false, warnings, errors, restoreError);
            m_subRows.push_back(std::move(noted.back()));
            commands = false;
            return Flow::Next;
        }
        error = text;
        if (!m_context.Transactions) {
            const int undo =
                insert ? ExecuteChange(m_context, m_dest, m_subDeleteStatement, kChangeDelete,
                                       m_subDeleteParams, m_subDeleteText, false, text)
                       : ExecuteChange(m_context, m_dest, m_subUpdateStatement, kChangeUpdate,
                                       m_subUpdateParams, m_subUpdateText, false, text);
            if (undo == -1) {
                const unsigned undoCode = insert ? 31 : 30;
                ReverseFailure(128, GetErrorText(undoCode, text) + StatementText(undoCode), errors);
            } else {
                m_ledger.Undone(insert ? RowOperation::Insert : RowOperation::Update, true,
                                insert ? m_subDeleteParams : m_subUpdateParams);
            }
        }
        return Flow::End;
    }
    return Flow::Go;
}

// OnChange of the detail fields that changed; a failure updates the row
// back without transactions and fails the copy.
bool CVesmar::RunSubtableChangeCommands(std::string& text, int& warnings, int& errors,
                                        std::string& error) {
    const int crc =
        RunOnChangeCommands(m_context, m_dest, m_destSubFields, m_subCommands, kOnChange, text);
    if (crc == SQL_SUCCESS_WITH_INFO)
        RowWarning(text, warnings);
    if (crc == -1) {
        error = text;
        if (!m_context.Transactions) {
            bool updateBack = true;
            std::string reverse;
            if (m_subRowCommands && ExecuteCommand(m_context, m_dest, m_subCommands, kReUpdate,
                                                   std::string(), reverse) == -1) {
                ReverseFailure(127, reverse, errors);
                updateBack = false;
            }
            if (updateBack) {
                if (ExecuteChange(m_context, m_dest, m_subUpdateStatement, kChangeUpdate,
                                  m_subUpdateParams, m_subUpdateText, false, reverse) == -1) {
                    ReverseFailure(128, GetErrorText(30, reverse) + StatementText(30), errors);
                } else {
                    m_ledger.Undone(RowOperation::Update, true, m_subUpdateParams);
                }
            }
        }
        return false;
    }
    return true;
}

bool CVesmar::CopySubtableRows(int mode, bool& commands, int& warnings, int& errors, bool& aborted,
                               std::string& error) {
    SetSubtableRow(LoadString(kTextSubReadSource));
    std::string text;
    if (ExecuteSelect(m_context, m_source, m_sourceSubStatement, m_sourceSubFields,
                      m_subQueryParams, m_subSelect, false, text) == -1) {
        error = GetErrorText(73, text);
        return false;
    }
    // A failing OnInsert of a new master's detail row does not stop the
    // copy at once: the rows go on without commands and the operation
    // fails at its end with that command's text.
    bool commandFailed = false;
    std::string commandError;

    for (int row = 1;; ++row) {
        if (PollSubtableAbort()) {
            aborted = true;
            return true;
        }
        SetSubtableRow(RowText(kTextSubTransferRow, row));
        const int rc = FetchRow(m_sourceSubStatement.Get(), m_sourceSubFields, text);
        if (rc == SQL_NO_DATA)
            break;
        if (!IsRow(rc)) {
            error = GetErrorText(73, text);
            return false;
        }
        if (rc == SQL_SUCCESS_WITH_INFO)
            RowWarning(GetErrorText(73, text), warnings);

        // Decide: a detail row of an updated master is looked up by key.
        bool insert = true;
        int grade = 0;
        if (m_searchSub && mode == 2) {
            const Flow flow =
                LookUpSubtableRow(row, commands, insert, grade, text, warnings, errors, error);
            if (flow == Flow::Next)
                continue;
            if (flow == Flow::End)
                return false;
        }

        // The change statement.
        if (!ExecuteSubtableChange(insert, text, warnings, error))
            return false;

        // Its event command.
        int commandsRan = 0;
        if (commands && m_subRowCommands) {
            const Flow flow = RunSubtableRowCommand(row, mode, insert, commands, commandFailed,
                                                    commandError, text, warnings, errors, error);
            if (flow == Flow::Next)
                continue;
            if (flow == Flow::End)
                return false;
            commandsRan = 1;
        }

        // The change commands of the detail fields that changed.
        int changeRan = 0;
        if (!insert && grade == 2 && commands && m_subChangeCommands) {
            if (!RunSubtableChangeCommands(text, warnings, errors, error))
                return false;
            changeRan = 1;
        }

        SnapshotRow(m_subRows, m_sourceSubFields, m_destSubFields, row,
                    insert ? kSubInserted : kSubUpdated, commandsRan, changeRan);
    }
    if (commandFailed) {
        error = commandError;
        return false;
    }
    return true;
}

bool CVesmar::PassOverSubtableRows(int mode, int& warnings, int& /*errors*/, bool& aborted,
                                   std::string& error) {
    std::string text;
    if (mode == 3) {
        SetSubtableRow(LoadString(kTextSubReadDest));
        if (m_destSubAllSelect.empty())
            return true;
        if (ExecuteSelect(m_context, m_dest, m_destSubStatement, m_destSubFields,
                          m_destSubAllParams, m_destSubAllSelect, false, text) == -1) {
            error = GetErrorText(74, text);
            return false;
        }
        // The rows are read first: their commands run on the same connection.
        for (int row = 1;; ++row) {
            if (PollSubtableAbort()) {
                aborted = true;
                return true;
            }
            SetSubtableRow(RowText(kTextSubProcessRow, row));
            const int rc = FetchRow(m_destSubStatement.Get(), m_destSubFields, text);
            if (rc == SQL_NO_DATA)
                break;
            if (!IsRow(rc)) {
                error = GetErrorText(74, text);
                return false;
            }
            if (rc == SQL_SUCCESS_WITH_INFO)
                RowWarning(GetErrorText(74, text), warnings);
            SnapshotRow(m_subRows, m_sourceSubFields, m_destSubFields, row, kSubHeldBack, 0, 0);
        }
        FreeStatement(m_destSubStatement, false);
        for (_ROW_INFO& row : m_subRows) {
            if (PollSubtableAbort()) {
                aborted = true;
                return true;
            }
            SetSubtableRow(RowText(kTextSubProcessRow, row.RowNumber));
            RestoreValues(m_destSubFields, *row.OtherFields, true);
            if (RunSubtableCommand(kOnDelete, warnings, text) == -1) {
                error = text;
                return false;
            }
            row.Arg = 1;
        }
        return true;
    }

    SetSubtableRow(LoadString(kTextSubReadSource));
    if (ExecuteSelect(m_context, m_source, m_sourceSubStatement, m_sourceSubFields,
                      m_subQueryParams, m_subSelect, false, text) == -1) {
        error = GetErrorText(73, text);
        return false;
    }
    for (int row = 1;; ++row) {
        if (PollSubtableAbort()) {
            aborted = true;
            return true;
        }
        SetSubtableRow(RowText(kTextSubTransferRow, row));
        const int rc = FetchRow(m_sourceSubStatement.Get(), m_sourceSubFields, text);
        if (rc == SQL_NO_DATA)
            break;
        if (!IsRow(rc)) {
            error = GetErrorText(73, text);
            return false;
        }
        if (rc == SQL_SUCCESS_WITH_INFO)
            RowWarning(GetErrorText(73, text), warnings);

        int kind = kSubCarriedInsert;
        if (mode == 2 && m_searchSub) {
            const int found = ExecuteSelect(m_context, m_dest, m_destSubStatement, m_destSubFields,
                                            m_destSubKeyParams, m_destSubKeySelect, true, text);
            FreeStatement(m_destSubStatement, false);
            if (found != SQL_NO_DATA && !IsRow(found)) {
                error = GetErrorText(78, text);
                return false;
            }
            if (found == SQL_SUCCESS_WITH_INFO)
                RowWarning(GetErrorText(78, text), warnings);
            if (IsRow(found)) {
                int grade = 0;
                if (!CompareRow(m_context, m_destSubFields, kModeUpdate, grade, text))
                    RowWarning(GetErrorText(97, text), warnings);
                if (grade == 0)
                    continue;
                kind = kSubCarriedUpdate;
            }
        }
        if (kind == kSubCarriedInsert) {
            // The commands of a row carried through see its new values.
            std::string ignored;
            EvaluateValues(m_context, m_destSubFields, kModeUpdate, ignored);
        }
        if (RunSubtableCommand(kind == kSubCarriedInsert ? kOnInsert : kOnUpdate, warnings, text) ==
            -1) {
            error = text;
            return false;
        }
        SnapshotRow(m_subRows, m_sourceSubFields, m_destSubFields, row, kind, 1, 0);
    }
    return true;
}

bool CVesmar::RestoreSubtableRow(_ROW_INFO& row, bool undo, int& errors) {
    const bool deletedRow = row.Action == kSubDeleted || row.Action == kSubHeldBack;
    SetSubtableRow(RowText(deletedRow ? kTextSubRestoreRow : kTextSubRollbackRow, row.RowNumber));
    RestoreValues(m_sourceSubFields, *row.Fields, false);
    RestoreValues(m_destSubFields, *row.OtherFields, false);

    bool ok = true;
    std::string text;
    auto reverse = [&](int event) {
        if (ExecuteCommand(m_context, m_dest, m_subCommands, event, std::string(), text) == -1) {
            ReverseFailure(127, text, errors);
            ok = false;
        }
    };
    // The undo statements take their values from the noted destination row.
    auto statement = [&](int kind) {
        StatementHandle& slot = kind == kChangeInsert   ? m_subInsertStatement
                                : kind == kChangeUpdate ? m_subUpdateStatement
                                                        : m_subDeleteStatement;
        FieldList& parameters = kind == kChangeInsert   ? m_subInsertParams
                                : kind == kChangeUpdate ? m_subUpdateParams
                                                        : m_subDeleteParams;
        const std::string& sql = kind == kChangeInsert   ? m_subInsertText
                                 : kind == kChangeUpdate ? m_subUpdateText
                                                         : m_subDeleteText;
        const unsigned code = static_cast<unsigned>(28 + kind);
        if (ExecuteChange(m_context, m_dest, slot, kind, parameters, sql, false, text) == -1) {
            ReverseFailure(128, GetErrorText(code, text) + StatementText(code), errors);
            ok = false;
            return;
        }
        // Inserting back undoes a delete, deleting undoes an insert.
        m_ledger.Undone(kind == kChangeInsert   ? RowOperation::Delete
                        : kind == kChangeDelete ? RowOperation::Insert
                                                : RowOperation::Update,
                        true, parameters);
    };

    switch (row.Action) {
        case kSubDeleted:
            if (undo)
                statement(kChangeInsert);
            if (row.Arg != 0)
                reverse(kReDelete);
            break;
        case kSubUpdated:
            if (row.Mark != 0 && RunOnChangeCommands(m_context, m_dest, m_destSubFields,
                                                     m_subCommands, kReChange, text) == -1) {
                ReverseFailure(127, text, errors);
                ok = false;
            }
            if (row.Arg != 0)
                reverse(kReUpdate);
            if (undo)
                statement(kChangeUpdate);
            break;
        case kSubInserted:
            if (row.Arg != 0)
                reverse(kReInsert);
            if (undo)
                statement(kChangeDelete);
            break;
        case kSubHeldBack:
            if (row.Arg != 0)
                reverse(kReDelete);
            break;
        case kSubCarriedUpdate:
            if (row.Arg != 0)
                reverse(kReUpdate);
            break;
        case kSubCarriedInsert:
            if (row.Arg != 0)
                reverse(kReInsert);
            break;
        default:
            break;
    }
    return ok;
}

// --- Helpers ---------------------------------------------------------------

int CVesmar::RunSubtableCommand(int event, int& warnings, std::string& error) {
    const int rc = ExecuteCommand(m_context, m_dest, m_subCommands, event, std::string(), error);
    if (rc == SQL_SUCCESS_WITH_INFO)
        RowWarning(error, warnings);
    return rc;
}

bool CVesmar::PollSubtableAbort() {
    Feedback& ui = CurrentFeedback();
    ui.ProcessPending();
    if (!ui.AbortRequested())
        return false;
    SetAbortFlag(true);
    m_context.Stopped = true;
    return true;
}

void CVesmar::SetSubtableRow(const std::string& text) {
    CurrentFeedback().SetSecondLine(text);
}

}  // namespace vesmar
