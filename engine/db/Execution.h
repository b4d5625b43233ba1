// Statement execution of a running job: counting and reading SELECTs, the
// change statements and the event commands. Each fills its parameter values,
// binds them anew, goes through the SQL trace and runs the statement, sending
// long values at execution. A statement slot keeps its statement prepared
// between executions: a slot prepares a text once and runs it again for
// every row, and prepares anew when it is given another text. Results are -1
// (failure or stop, the text in `error`), 0, 1 (success with a warning, the
// driver's text in `error`) or 100 (no data, no row affected).
#pragma once

#include <string>

#include "engine/db/CommandInfo.h"
#include "engine/db/ConnectionInfo.h"
#include "engine/db/ExecutionContext.h"
#include "engine/db/FieldInfo.h"
#include "engine/db/Odbc.h"

namespace vesmar {

// Kinds of change statement.
enum ChangeKind { kChangeInsert = 1, kChangeUpdate = 2, kChangeDelete = 3 };

// The rows `select` (a text with markers) would give, counted by
// "select count(*) from (<select>) q" with all its parameters filled from
// their references and bound. Returns the count or -1 (codes 39, 122, 123,
// 125, or the driver's diagnostic). The count only shows progress: a job
// reads its rows whatever it says.
long CountRows(ExecutionContext& context, const ConnectionInfo& info, const std::string& select,
               FieldList& parameters, std::string& error);

// True when `table` (as statements name it) can still be read on the
// connection: a SELECT of no row from it runs. Asked after a statement on
// it failed, to tell a row's failure from a table that is gone (dropped,
// its file emptied), which fails every row alike.
bool TableReadable(const ConnectionInfo& info, const std::string& table);

// Opens `select` on the slot (closing and unbinding what it held) with its
// parameters filled from their references, and binds the result columns to
// `fields`. With `fetchFirst` also fetches the first row and returns
// FetchRow's result; otherwise the execution's. Codes 39, 123 (the slot is
// then freed), 124, 125, or the driver's diagnostic.
int ExecuteSelect(ExecutionContext& context, const ConnectionInfo& info, StatementHandle& slot,
                  FieldList& fields, FieldList& parameters, const std::string& select,
                  bool fetchFirst, std::string& error);

// Runs an INSERT, UPDATE or DELETE (`kind` 1, 2, 3) on the slot. With
// `evaluate` the parameters are filled from their references (mode = kind,
// then the job's text conversion), otherwise from the destination fields they
// are linked to. A searched UPDATE or DELETE that affects no row gives 100 on
// every data source. A failure rolls the destination back when the job works
// in transactions. In a dry run the statement is only traced and gives 0.
// Codes 39, 123, 125, or the driver's diagnostic.
int ExecuteChange(ExecutionContext& context, const ConnectionInfo& info, StatementHandle& slot,
                  int kind, FieldList& parameters, const std::string& statement, bool evaluate,
                  std::string& error);

// Runs the statements of the first command of `event` (for OnChange and
// ReChange: of field `fieldName`, ignoring case) in order on the command's
// own slot. 0 when there is no such command or every statement gave 0; 100 at
// once when a statement affected no row; otherwise the first -1 or 1, with
// `error` = the command's label, ":\n", the statement (expanded with its
// values once they were filled), "\n" and the inner text. In a dry run the
// statements are only traced.
int ExecuteCommand(ExecutionContext& context, const ConnectionInfo& info, CommandList& commands,
                   int event, const std::string& fieldName, std::string& error);

// Runs the command of `event` (11 OnChange, 12 ReChange) for every
// destination field watched by OnChange (Flag 3) that changed, in order. On
// a failure without transactions the reverse commands run for the fields
// that succeeded, last first (their failures go to AskShowMore while the job
// shows messages; `error` keeps the first failure) and -1 is returned.
// Otherwise the result of the last command run, 0 when none ran.
int RunOnChangeCommands(ExecutionContext& context, const ConnectionInfo& info,
                        FieldList& destination, CommandList& commands, int event,
                        std::string& error);

// The event that reverses `event` (3 and 4, 5 and 8, 6 and 9, 7 and 10,
// 11 and 12 pair up); 0 for an event without one.
int ReverseEvent(int event);

}  // namespace vesmar
