/*
 * Turns a function call or a request for a column's maximum into a SELECT, runs it on a statement
 * handle local to the call and reads one value from the first row. For a function call the text is
 * built first, its references become parameters that are filled and bound, and the described
 * result column gets its buffer before the statement is traced and executed. The maximum takes a
 * shorter way: it has no parameters and is fetched straight into the field's own value, whose
 * buffer must be prepared beforehand.
 */
#include "engine/db/Functions.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <vector>

#include "engine/db/Binding.h"
#include "engine/db/Catalog.h"
#include "engine/db/ExpandParameters.h"
#include "engine/db/Odbc.h"
#include "engine/db/References.h"
#include "engine/db/SqlNames.h"
#include "engine/db/Trace.h"
#include "engine/db/Values.h"
#include "engine/runtime/WaitCursor.h"
#include "res/AsciiText.h"
#include "res/ErrorText.h"
#include "res/StringTable.h"
#include "res/TextIds.h"

namespace vesmar {
namespace {

// The position in this table is the function index, which also selects the entry of kAggregates,
// so both tables must keep the same order.
constexpr std::string_view kFunctionNames[kFunctionCount] = {
    "SQLGetVal", "SQLMaxVal", "SQLMinVal", "SQLAvgVal", "SQLSumVal", "SQLVarVal", "SQLCount",
};

// What the SELECT of each function puts around the expression.
constexpr std::string_view kAggregates[kFunctionCount] = {"",    "max", "min", "avg",
                                                          "sum", "var", ""};

// Must stay the position of SQLCount in the tables above; splitting and building treat this index
// apart because it takes no expression.
constexpr int kCountIndex = 6;

// Takes the part up to the next "," off the front of `rest`; without a ","
// the part is empty and `rest` stays whole.
std::string TakePart(std::string_view& rest) {
    const std::size_t comma = rest.find(',');
    if (comma == std::string_view::npos)
        return {};
    std::string part(TrimBlanks(rest.substr(0, comma)));
    rest.remove_prefix(comma + 1);
    return part;
}

// ODBC takes a non-const pointer to the text. It holds only while the string is neither changed
// nor destroyed.
SQLCHAR* SqlText(std::string& text) {
    return reinterpret_cast<SQLCHAR*>(text.data());
}

}  // namespace

std::string_view FunctionName(int index) {
    if (index < 0 || index >= kFunctionCount)
        return {};
    return kFunctionNames[index];
}

int FindFunction(std::string_view name) {
    for (int i = 0; i < kFunctionCount; ++i) {
        const std::string_view known = kFunctionNames[i];
        if (EqualsIgnoringCase(known, name))
            return i;
    }
    return -1;
}

// Only the condition can hold commas, since it is what remains after the other parts are taken.
// For index 1, "price, items, id in (1,2)" gives "price", "items" and "id in (1,2)"; for SQLCount,
// "items, id>5" gives the table "items" and the condition "id>5".
FunctionArguments SplitFunctionArguments(int index, std::string_view arguments) {
    FunctionArguments parts;
    std::string_view rest = arguments;
    if (index != kCountIndex)
        parts.Expression = TakePart(rest);
    parts.Table = TakePart(rest);
    parts.Condition = std::string(TrimBlanks(rest));
    return parts;
}

bool BuildFunctionSelect(int index, std::string_view arguments, std::string& select) {
    // Cleared before the index is checked, so a refused index leaves an empty text and not an
    // earlier statement.
    select.clear();
    if (index < 0 || index >= kFunctionCount)
        return false;
    const FunctionArguments parts = SplitFunctionArguments(index, arguments);
    if (index == kCountIndex) {
        select = "select count(*)";
    } else if (kAggregates[index].empty()) {
        // SQLGetVal selects the bare expression, so its SELECT may give many rows; the evaluation
        // reads just the first.
        select = "select " + parts.Expression;
    } else {
        select = "select " + std::string(kAggregates[index]) + "(" + parts.Expression + ")";
    }
    select += " from " + parts.Table;
    if (!parts.Condition.empty())
        select += " where " + parts.Condition;
    return true;
}

int EvaluateFunction(ExecutionContext& context, const ConnectionInfo& info, int index,
                     const std::string& arguments, std::string& result, std::string& error) {
    result.clear();
    std::string select;
    if (!BuildFunctionSelect(index, arguments, select)) {
        error = GetErrorText(88);
        return -1;
    }
    const std::string name(FunctionName(index));
    // Returning -1 from here lets each failing step end the call in one line. The second argument
    // is the statement to show: with references until the values are filled, expanded with them
    // afterwards.
    auto fail = [&](const std::string& text, const std::string& shown) {
        error = text + "\n" + name + ": " + shown;
        return -1;
    };

    // The condition's references become parameters filled from this row.
    FieldList parameters;
    // The parameters are described on this copy; `select` keeps the references as written for the
    // two failures that come before there are values to show.
    std::string statement = select;
    std::string text;
    if (!DescribeParameters(info, ReferenceListsOf(context), parameters, info.UserName, statement,
                            text)) {
        return fail(GetErrorText(115, text), select);
    }
    if (!EvaluateValues(context, parameters, 4, text))
        return fail(GetErrorText(125, text), select);

    // The result value outlives the statement it is bound to.
    CDataValue value;
    WaitCursor wait;
    StatementHandle handle;
    if (!handle.Allocate(info.Handle))
        return fail(GetErrorText(39), ExpandParameters(statement, parameters));
    SQLHSTMT h = handle.Get();
    if (!Succeeded(SQLPrepare(h, SqlText(statement), SQL_NTS))) {
        return fail(handle.Diagnostic(), ExpandParameters(statement, parameters));
    }
    if (!BindParameters(info, h, parameters, text)) {
        return fail(GetErrorText(123, text), ExpandParameters(statement, parameters));
    }

    // The zero fill matters because the messages below read the name up to its first zero byte.
    std::vector<SQLCHAR> columnName(static_cast<std::size_t>(info.NameBufferSize()), 0);
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT dataType = 0;
    SQLULEN columnSize = 0;
    SQLSMALLINT digits = 0;
    SQLSMALLINT nullable = 0;
    // ODBC can describe the columns of a prepared statement before it runs, so the buffer is sized
    // and bound before any row is fetched.
    if (!Succeeded(SQLDescribeCol(h, 1, columnName.data(),
                                  static_cast<SQLSMALLINT>(columnName.size()), &nameLength,
                                  &dataType, &columnSize, &digits, &nullable))) {
        return fail(GetErrorText(117, handle.Diagnostic()),
                    ExpandParameters(statement, parameters));
    }
    // The size is unsigned and can exceed an int: a driver reporting 4294967295 for a long text
    // gives 2147483647 here instead of turning negative.
    const int size = static_cast<int>(std::min<SQLULEN>(columnSize, 0x7fffffff));
    value.PrepareBuffer(NarrowSqlType(dataType), size, true);
    // A long result is read after the fetch; everything else lands in the bound buffer.
    if (!value.LongData) {
        SQLRETURN bound = SQLBindCol(h, 1, static_cast<SQLSMALLINT>(value.BoundCType()),
                                     value.BoundBuffer(), value.BoundLength(), &value.Indicator);
        if (!Succeeded(bound)) {
            const std::string column(reinterpret_cast<const char*>(columnName.data()));
            return fail(GetErrorText(122, column + "\n" + handle.Diagnostic()),
                        ExpandParameters(statement, parameters));
        }
    }

    // The last gate before execution, placed after the values are filled so that the trace can
    // show them. A false ends the call with -1 and leaves `error` unwritten here.
    if (!TraceStatement(context, TraceKind::Select, statement, parameters))
        return -1;

    SQLRETURN rc = ExecuteWithLongData(h, parameters, SQLExecute(h));
    if (!Succeeded(rc)) {
        // The diagnostic is read before unbinding, because the next ODBC call on the handle
        // discards its records.
        const std::string diagnostic = handle.Diagnostic();
        SQLFreeStmt(h, SQL_UNBIND);
        return fail(diagnostic, ExpandParameters(statement, parameters));
    }
    SQLRETURN fetched = SQLFetch(h);
    // SQL_NO_DATA is not a failure: the reading steps below are skipped and the result is the text
    // of the value as it was prepared.
    if (fetched == SQL_ERROR)
        return fail(handle.Diagnostic(), ExpandParameters(statement, parameters));
    if (Succeeded(fetched) && value.LongData) {
        SQLRETURN read = GetLongData(h, 1, value, text);
        if (!Succeeded(read))
            return fail(text, ExpandParameters(statement, parameters));
    }
    if (Succeeded(fetched) && value.Indicator != SQL_NULL_DATA && !value.ReadBoundText()) {
        const std::string column(reinterpret_cast<const char*>(columnName.data()));
        return fail(FormatString(kTextValueNotConverted,
                                 {column, static_cast<const char*>(value.BoundBuffer())}),
                    ExpandParameters(statement, parameters));
    }
    result = value.ToText();
    // The execution's code, not the fetch's, so 1 means the statement ran with a warning and a
    // missing row does not show.
    return rc;
}

// The field receives the maximum itself and nothing is added here: with 3, 7 and 41 in the column
// it ends up holding 41.
int NextValue(ExecutionContext& context, const ConnectionInfo& info, _FLD_INFO& field,
              std::string& error) {
    // context.Table is the table as the job's statements name it.
    std::string select = "select max(" + SqlName(info, field.FieldName) + ") from " + context.Table;
    WaitCursor wait;
    StatementHandle handle;
    if (!handle.Allocate(info.Handle)) {
        error = GetErrorText(39);
        return -1;
    }
    SQLHSTMT h = handle.Get();
    if (!Succeeded(SQLPrepare(h, SqlText(select), SQL_NTS))) {
        error = handle.Diagnostic();
        return -1;
    }
    CDataValue& value = field.Data;
    // The fetch writes directly into the field's value, which is why its earlier content is copied
    // before fetching.
    if (!Succeeded(SQLBindCol(h, 1, static_cast<SQLSMALLINT>(value.BoundCType()),
                              value.BoundBuffer(), value.BoundLength(), &value.Indicator))) {
        error = GetErrorText(122, field.FieldName);
        return -1;
    }

    if (!TraceStatement(context, TraceKind::Select, select, FieldList{}))
        return -1;

    SQLRETURN rc = SQLExecute(h);
    if (!Succeeded(rc)) {
        error = handle.Diagnostic();
        SQLFreeStmt(h, SQL_UNBIND);
        return -1;
    }
    // A NULL maximum must leave the value as it was, and some drivers write
    // an empty value into the bound buffer along with the NULL indicator.
    const CDataValue before(value);
    SQLRETURN fetched = SQLFetch(h);
    if (fetched == SQL_ERROR) {
        error = handle.Diagnostic();
        return -1;
    }
    if (Succeeded(fetched) && value.Indicator != SQL_NULL_DATA) {
        // The field may still carry a NULL mark from earlier use, which would hide the number just
        // fetched.
        value.SetNull(false);
        if (!value.ReadBoundText()) {
            error = FormatString(kTextValueNotConverted,
                                 {field.FieldName, static_cast<const char*>(value.BoundBuffer())});
            // Unbinding comes first, so that the driver holds no address inside the value while
            // the copy is put back.
            SQLFreeStmt(h, SQL_UNBIND);
            value.Assign(before);
            return -1;
        }
    } else {
        // Reached for a NULL maximum and for no row alike: a field that held 5 before the call
        // still holds 5, and the call counts as successful.
        SQLFreeStmt(h, SQL_UNBIND);
        value.Assign(before);
    }
    return rc;
}

}  // namespace vesmar
