// The aggregate functions that a field map value marked "%" calls and the
// next value of a "+" field: each becomes a SELECT on a data source, run once
// per row. The statement of a call is allocated, prepared and freed inside
// the call; nothing here keeps a handle or a pointer between calls.
#pragma once

#include <string>
#include <string_view>

#include "engine/db/ConnectionInfo.h"
#include "engine/db/ExecutionContext.h"
#include "engine/db/FieldInfo.h"

namespace vesmar {

// The function table, by index: 0 SQLGetVal, 1 SQLMaxVal, 2 SQLMinVal,
// 3 SQLAvgVal, 4 SQLSumVal, 5 SQLVarVal, 6 SQLCount.
inline constexpr int kFunctionCount = 7;

// The name of a function index as the table writes it; empty outside 0..6.
std::string_view FunctionName(int index);
// The index of a function name, ignoring ASCII case; -1 when not in the table.
int FindFunction(std::string_view name);

// The parts of a call's arguments (the text between its brackets). Each part
// runs up to the next "," and is trimmed of blanks; a part whose "," is
// missing is empty and the rest of the text becomes the condition.
// SQLCount (6) has no expression.
struct FunctionArguments {
    std::string Expression;
    std::string Table;
    std::string Condition;
};
FunctionArguments SplitFunctionArguments(int index, std::string_view arguments);

// The SELECT text of a call, references still in place: "select max(x) from
// t where c", "select count(*) from t", ... False for an index outside 0..6.
bool BuildFunctionSelect(int index, std::string_view arguments, std::string& select);

// Runs the SELECT of function `index` over `arguments` on `info` (the
// references of the condition become parameters filled from the context's
// lists) and puts the text of the first column of the first row into
// `result`. Returns the result of the execution (0 or 1), or -1 with the
// error text ending in "\n" + function name + ": " + the statement.
int EvaluateFunction(ExecutionContext& context, const ConnectionInfo& info, int index,
                     const std::string& arguments, std::string& result, std::string& error);

// Fetches "select max(<FieldName>) from <Table>" (the context's Table, as
// written) on `info` into the field's own value. An empty table (a NULL
// maximum) leaves the value as it was. Returns the result of the execution,
// or -1 with the error text set.
int NextValue(ExecutionContext& context, const ConnectionInfo& info, _FLD_INFO& field,
              std::string& error);

}  // namespace vesmar
