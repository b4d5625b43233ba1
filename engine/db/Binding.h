// Binding of parameter and column lists to a statement, the fetch of a row
// with its long columns, and long parameter values sent at execution. ODBC
// keeps pointers into the bound values: a bound list must not grow, shrink or
// have its values change type or buffer until the statement is re-bound or
// freed (long values are never bound, so they may be reallocated).
// A value's NULL mark travels both ways: a fetched NULL sets it, a parameter
// whose value carries it is sent as NULL.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/db/ConnectionInfo.h"
#include "engine/db/DataValue.h"
#include "engine/db/FieldInfo.h"
#include "engine/db/Odbc.h"

namespace vesmar {

// A digest of what a list's values are bound to (buffers, indicators, types,
// lengths): equal digests mean an earlier binding still serves.
std::vector<std::uintptr_t> BindingDigest(const FieldList& fields);
// True when `digest` (made by BindingDigest) still describes the fields.
bool MatchesDigest(const std::vector<std::uintptr_t>& digest, const FieldList& fields);

// Sets the parameters' indicators for the next execution and tells whether
// the slot's parameters are still bound to exactly these buffers, so that
// the binding can be kept (never when a value is sent at execution).
bool RefreshParameters(StatementHandle& slot, FieldList& parameters);

// Binds every parameter of the list (ODBC number = index + 1) to its existing
// value buffer; long parameters (LONGVARCHAR, LONGVARBINARY) are bound as
// data at execution with their index as token, to be sent by
// ExecuteWithLongData. Code 121 naming the parameter on failure.
bool BindParameters(const ConnectionInfo& info, SQLHSTMT statement, FieldList& parameters,
                    std::string& error);

// Binds every field of the list but the long ones (read by FetchRow with
// SQLGetData) to its value buffer. Code 122 naming the field on failure.
bool BindColumns(const ConnectionInfo& info, SQLHSTMT statement, FieldList& fields,
                 std::string& error);

// Fetches the next row into the fields: 0 or 1 (a row; 1 leaves the
// driver's warning in `error`), 100 (no more rows, `error` emptied), -1 (the
// diagnostic in `error`) or the failing code of a long column read. A NULL
// column reads as the empty value of its type with the NULL mark set.
SQLRETURN FetchRow(SQLHSTMT statement, FieldList& fields, std::string& error);

// Reads a long column (1-based `column`) of the current row completely into
// a text or byte-string value, which becomes a LongData value of the data's
// size (a text buffer that already fits is reused). Other values are left
// alone and give 0. A NULL gives BufferLength 0 and Indicator SQL_NULL_DATA.
SQLRETURN GetLongData(SQLHSTMT statement, int column, CDataValue& value, std::string& error);

// Sends the value of a long parameter whose token SQLParamData returned:
// NULL for a value with the NULL mark (or one that is neither text nor
// bytes), otherwise the text or all BufferLength bytes.
SQLRETURN PutLongData(SQLHSTMT statement, const CDataValue& value);

// Completes an execution whose first result was `first` (of SQLExecute or
// SQLExecDirect): while the driver asks for data at execution, sends the
// value of the parameter named by each token. Returns the final result of
// the execution; a failed send returns its code with the diagnostic left on
// the statement. Every execution with bound parameters goes through here.
SQLRETURN ExecuteWithLongData(SQLHSTMT statement, FieldList& parameters, SQLRETURN first);

// Closes the slot's statement and removes its column and parameter
// bindings; with `drop` also frees it and leaves the slot empty. An empty
// slot is left alone.
void FreeStatement(StatementHandle& slot, bool drop);

// Closes the slot's cursor and keeps its preparation and bindings, for a
// statement that runs again with the same buffers.
void CloseCursor(StatementHandle& slot);

}  // namespace vesmar
