#include "engine/db/Execution.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <string_view>

#include "engine/db/Binding.h"
#include "engine/db/ChangeStatements.h"
#include "engine/db/Commands.h"
#include "engine/db/ExpandParameters.h"
#include "engine/db/Reporting.h"
#include "engine/db/SelectBuilder.h"
#include "engine/db/Trace.h"
#include "engine/db/Values.h"
#include "engine/runtime/WaitCursor.h"
#include "res/AsciiText.h"
#include "res/ErrorText.h"

namespace vesmar {
namespace {

// True for a searched UPDATE or DELETE, the statements whose execution ODBC
// answers with SQL_NO_DATA when they affect no row.
bool IsSearchedChange(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos)
        return false;
    const std::string word = AsciiLower(text.substr(start, 6));
    if (word != "update" && word != "delete")
        return false;
    return text.size() == start + 6 ||
           std::string_view(" \t\r\n").find(text[start + 6]) != std::string_view::npos;
}

// Gives a slot a statement for the next execution: a new one, or the one it
// holds with any cursor closed and its parameters reset (with
// `unbindColumns` its columns unbound too). What it prepared stays prepared.
bool ReadySlot(const ConnectionInfo& info, StatementHandle& slot, bool unbindColumns) {
    if (!slot.IsAllocated())
        return slot.Allocate(info.Handle);
    if (unbindColumns) {
        FreeStatement(slot, false);
    } else {
        // A command may have left a result set open.
        SQLFreeStmt(slot.Get(), SQL_CLOSE);
        SQLFreeStmt(slot.Get(), SQL_RESET_PARAMS);
        slot.ForgetBindings();
    }
    return true;
}

// Prepares `text` on the slot unless it is the text the slot prepared last.
bool PrepareText(StatementHandle& slot, const std::string& text, std::string& error) {
    if (!slot.PreparedText().empty() && slot.PreparedText() == text)
        return true;
    slot.SetPreparedText(std::string());
    std::string copy = text;
    if (!Succeeded(SQLPrepare(slot.Get(), reinterpret_cast<SQLCHAR*>(copy.data()), SQL_NTS))) {
        error = slot.Diagnostic();
        return false;
    }
    slot.SetPreparedText(text);
    return true;
}

// Executes what the slot prepared, sending long values as the driver asks for
// them. Gives 0, 1 (the driver's warning in `error`), 100 or -1 (the
// driver's diagnostic in `error`). A failed execution leaves the slot ready
// for another one and its text to be prepared again.
int ExecutePrepared(StatementHandle& slot, FieldList& parameters, std::string& error) {
    SQLHSTMT h = slot.Get();
    const SQLRETURN rc = ExecuteWithLongData(h, parameters, SQLExecute(h));
    if (rc == SQL_SUCCESS || rc == SQL_NO_DATA)
        return rc;
    error = slot.Diagnostic();
    if (rc == SQL_SUCCESS_WITH_INFO)
        return rc;
    // A failure while sending long values leaves the statement waiting for them.
    SQLCancel(h);
    slot.SetPreparedText(std::string());
    return -1;
}

// ODBC gives SQL_NO_DATA for a searched UPDATE or DELETE that affected no
// row; a driver that reports success with a row count of 0 instead (MariaDB)
// is brought in line.
int NoRowAsNoData(SQLHSTMT h, const std::string& text, int rc) {
    if (rc != SQL_SUCCESS || !IsSearchedChange(text))
        return rc;
    SQLLEN rows = -1;
    if (Succeeded(SQLRowCount(h, &rows)) && rows == 0)
        return SQL_NO_DATA;
    return rc;
}

// A failed change undoes the row step when the job works in transactions.
void RollBack(const ExecutionContext& context, const ConnectionInfo& info) {
    if (!context.Transactions)
        return;
    const SQLHDBC connection = context.Dest != nullptr ? context.Dest->Handle : info.Handle;
    SQLEndTran(SQL_HANDLE_DBC, connection, SQL_ROLLBACK);
}

TraceKind TraceKindOf(int kind) {
    switch (kind) {
        case kChangeInsert:
            return TraceKind::Insert;
        case kChangeUpdate:
            return TraceKind::Update;
        case kChangeDelete:
            return TraceKind::Delete;
        default:
            return TraceKind::Change;
    }
}

// The counting form of a SELECT: the query whole as a derived table, so
// that every form of query (a WITH, a UNION, LIMIT and OFFSET, "from" inside
// the select list) counts the rows it gives, with all its markers. A
// statement end (";") would end the outer statement too and is left off.
std::string CountingSelectOf(const std::string& select) {
    return "select count(*) from (" + WithoutStatementEnd(select) + ") q";
}

}  // namespace

int ReverseEvent(int event) {
    switch (event) {
        case kCallExec:
            return kCallBack;
        case kCallBack:
            return kCallExec;
        case kOnInsert:
            return kReInsert;
        case kReInsert:
            return kOnInsert;
        case kOnUpdate:
            return kReUpdate;
        case kReUpdate:
            return kOnUpdate;
        case kOnDelete:
            return kReDelete;
        case kReDelete:
            return kOnDelete;
        case kOnChange:
            return kReChange;
        case kReChange:
            return kOnChange;
        default:
            return 0;
    }
}

long CountRows(ExecutionContext& context, const ConnectionInfo& info, const std::string& select,
               FieldList& parameters, std::string& error) {
    const std::string counting = CountingSelectOf(select);
    std::string inner;
    if (!EvaluateValues(context, parameters, kModeOther, inner)) {
        error = GetErrorText(125, inner);
        return -1;
    }

    WaitCursor wait;
    StatementHandle statement;
    if (!statement.Allocate(info.Handle)) {
        error = GetErrorText(39);
        return -1;
    }
    if (!PrepareText(statement, counting, error))
        return -1;
    if (!BindParameters(info, statement.Get(), parameters, inner)) {
        error = GetErrorText(123, inner);
        return -1;
    }
    SQLINTEGER count = 0;
    SQLLEN indicator = 0;
    if (!Succeeded(SQLBindCol(statement.Get(), 1, SQL_C_SLONG, &count, 0, &indicator))) {
        error = GetErrorText(122, "count(*)");
        return -1;
    }
    if (!TraceStatement(context, TraceKind::Select, counting, parameters))
        return -1;
    const int rc = ExecutePrepared(statement, parameters, error);
    if (rc == -1)
        return -1;
    const SQLRETURN fetched = SQLFetch(statement.Get());
    if (fetched == SQL_NO_DATA)
        return 0;
    if (!Succeeded(fetched)) {
        error = statement.Diagnostic();
        return -1;
    }
    return indicator == SQL_NULL_DATA ? 0 : static_cast<long>(count);
}

bool TableReadable(const ConnectionInfo& info, const std::string& table) {
    StatementHandle statement;
    if (!statement.Allocate(info.Handle))
        return false;
    std::string probe = "select * from " + table + " where 1 = 0";
    const SQLRETURN rc = SQLExecDirect(statement.Get(), reinterpret_cast<SQLCHAR*>(probe.data()),
                                       static_cast<SQLINTEGER>(probe.size()));
    return Succeeded(rc) || rc == SQL_NO_DATA;
}

int ExecuteSelect(ExecutionContext& context, const ConnectionInfo& info, StatementHandle& slot,
                  FieldList& fields, FieldList& parameters, const std::string& select,
                  bool fetchFirst, std::string& error) {
    if (!slot.IsAllocated() && !slot.Allocate(info.Handle)) {
        error = GetErrorText(39);
        return -1;
    }
    std::string inner;
    if (!EvaluateValues(context, parameters, kModeOther, inner)) {
        error = GetErrorText(125, inner);
        return -1;
    }
    // A lookup run row after row keeps its preparation and bindings while
    // its buffers stay where they were bound.
    const bool keep = slot.PreparedText() == select && RefreshParameters(slot, parameters) &&
                      MatchesDigest(slot.BoundColumns(), fields);
    if (keep) {
        CloseCursor(slot);
    } else {
        FreeStatement(slot, false);
        if (!PrepareText(slot, select, error))
            return -1;
        if (!BindParameters(info, slot.Get(), parameters, inner)) {
            error = GetErrorText(123, inner);
            FreeStatement(slot, true);
            return -1;
        }
        slot.BoundParameters() = BindingDigest(parameters);
    }
    if (!TraceStatement(context, TraceKind::Select, select, parameters))
        return -1;
    const int rc = ExecutePrepared(slot, parameters, error);
    if (rc == -1)
        return -1;
    if (!keep) {
        if (!BindColumns(info, slot.Get(), fields, inner)) {
            error = GetErrorText(124, inner);
            return -1;
        }
        slot.BoundColumns() = BindingDigest(fields);
    }
    if (!fetchFirst)
        return rc;
    const SQLRETURN fetched = FetchRow(slot.Get(), fields, error);
    if (fetched == SQL_SUCCESS || fetched == SQL_SUCCESS_WITH_INFO || fetched == SQL_NO_DATA) {
        return fetched;
    }
    return -1;
}

int ExecuteChange(ExecutionContext& context, const ConnectionInfo& info, StatementHandle& slot,
                  int kind, FieldList& parameters, const std::string& statement, bool evaluate,
                  std::string& error) {
    if (!slot.IsAllocated() && !slot.Allocate(info.Handle)) {
        error = GetErrorText(39);
        return -1;
    }
    std::string inner;
    if (evaluate) {
        if (!EvaluateValues(context, parameters, kind, inner)) {
            error = GetErrorText(125, inner);
            return -1;
        }
        if (context.ConvertText != 0)
            ConvertTexts(context, parameters, kind, context.ConvertText);
    } else if (!CopyLinkedValues(context, parameters, inner)) {
        error = GetErrorText(125, inner);
        return -1;
    }
    // Nothing is prepared either: in a dry run the table may not exist yet.
    if (context.DryRun)
        return TraceStatement(context, TraceKindOf(kind), statement, parameters) ? SQL_SUCCESS : -1;
    // Row after row the statement keeps its preparation and bindings while
    // its parameters' buffers stay where they were bound.
    if (slot.PreparedText() != statement || !RefreshParameters(slot, parameters)) {
        ReadySlot(info, slot, false);
        if (!PrepareText(slot, statement, error)) {
            RollBack(context, info);
            return -1;
        }
        if (!BindParameters(info, slot.Get(), parameters, inner)) {
            error = GetErrorText(123, inner);
            return -1;
        }
        slot.BoundParameters() = BindingDigest(parameters);
    }
    if (!TraceStatement(context, TraceKindOf(kind), statement, parameters))
        return -1;
    const int rc = NoRowAsNoData(slot.Get(), statement, ExecutePrepared(slot, parameters, error));
    if (rc == -1)
        RollBack(context, info);
    return rc;
}

int ExecuteCommand(ExecutionContext& context, const ConnectionInfo& info, CommandList& commands,
                   int event, const std::string& fieldName, std::string& error) {
    const int index = FindCommand(commands, event, fieldName);
    if (index < 0)
        return 0;
    _CMD_INFO& command = commands[static_cast<std::size_t>(index)];
    StatementHandle& slot = command.Statement;

    for (std::size_t i = 0; i < command.Statements.size(); ++i) {
        const std::string& text = command.Statements[i];
        FieldList noParameters;
        FieldList& parameters =
            i < command.StatementParameters.size() ? command.StatementParameters[i] : noParameters;
        bool filled = false;
        std::string inner;
        // The command's label and the statement, with its values once it has them.
        auto stop = [&](int rc) {
            error = CommandLabel(command) + ":\n" +
                    (filled ? ExpandParameters(text, parameters) : text) + "\n" + inner;
            return rc;
        };

        if (!ReadySlot(info, slot, false)) {
            inner = GetErrorText(39);
            return stop(-1);
        }
        if (!EvaluateValues(context, parameters, kModeOther, inner)) {
            inner = GetErrorText(125, inner);
            return stop(-1);
        }
        if (context.ConvertText != 0) {
            ConvertTexts(context, parameters, kModeOther, context.ConvertText);
        }
        filled = true;
        if (context.DryRun) {
            if (!TraceStatement(context, TraceKind::Command, text, parameters)) {
                inner = error;
                return stop(-1);
            }
            continue;
        }
        if (!PrepareText(slot, text, inner)) {
            RollBack(context, info);
            return stop(-1);
        }
        if (!BindParameters(info, slot.Get(), parameters, inner)) {
            inner = GetErrorText(123, inner);
            return stop(-1);
        }
        if (!TraceStatement(context, TraceKind::Command, text, parameters)) {
            inner = error;
            return stop(-1);
        }
        const int rc = NoRowAsNoData(slot.Get(), text, ExecutePrepared(slot, parameters, inner));
        if (rc == SQL_NO_DATA)
            return rc;
        if (rc == -1) {
            RollBack(context, info);
            return stop(-1);
        }
        if (rc == SQL_SUCCESS_WITH_INFO)
            return stop(rc);
    }
    return 0;
}

int RunOnChangeCommands(ExecutionContext& context, const ConnectionInfo& info,
                        FieldList& destination, CommandList& commands, int event,
                        std::string& error) {
    auto watched = [&](std::size_t i) {
        return destination[i].Flag == kFlagOnChange && destination[i].Changed == 1;
    };
    int result = 0;
    std::size_t succeeded = 0;  // fields [0, succeeded) ran without failing
    for (std::size_t i = 0; i < destination.size(); ++i) {
        if (!watched(i))
            continue;
        const int rc =
            ExecuteCommand(context, info, commands, event, destination[i].FieldName, error);
        if (rc != -1) {
            result = rc;
            succeeded = i + 1;
            continue;
        }
        // In transactions the rollback has undone the commands already.
        if (context.Transactions)
            return -1;
        const int reverse = ReverseEvent(event);
        for (std::size_t j = succeeded; reverse != 0 && j-- > 0;) {
            if (!watched(j))
                continue;
            std::string reverseError;
            if (ExecuteCommand(context, info, commands, reverse, destination[j].FieldName,
                               reverseError) == -1 &&
                context.ShowMessages) {
                AskShowMore(context, context.JobName, reverseError);
            }
        }
        return -1;
    }
    return result;
}

}  // namespace vesmar
