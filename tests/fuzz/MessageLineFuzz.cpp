// Fuzzes the message line: the first input byte picks which lists the job
// has and how the current row looks, the rest is the message text, which is
// prepared and then formatted for the row.
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "engine/db/MessageLine.h"
#include "engine/runtime/Feedback.h"

using namespace vesmar;

namespace {

_FLD_INFO Item(const char* name, int sqlType, const char* text) {
    _FLD_INFO field;
    field.FieldName = name;
    field.SqlType = sqlType;
    field.Length = 20;
    field.Data.PrepareBuffer(sqlType, 20, true);
    field.Data.FromText(text);
    return field;
}

_FLD_INFO Parameter(const char* code, const char* value) {
    _FLD_INFO parameter;
    parameter.FieldName = code;
    parameter.Code = code;
    parameter.ValueText = value;
    return parameter;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetCurrentFeedback(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputCursor input(data, size);
    const std::uint8_t flags = input.Byte();

    FieldList parameters{Parameter("CODE", "7"), Parameter("P", "")};
    FieldList source{Item("NAME", SQL_VARCHAR, "Nut"), Item("BORN", SQL_TYPE_DATE, "31.12.2003"),
                     Item("PRICE", SQL_DOUBLE, "12.5"), Item("BIN", SQL_VARBINARY, "ab"),
                     Item("MEMO", SQL_LONGVARCHAR, "long text"), Item("T", SQL_TYPE_TIMESTAMP, "")};
    FieldList sourceSub{Item("QTY", SQL_INTEGER, "3"), Item("B", SQL_BIT, "1")};
    FieldList dest{Item("D1", SQL_INTEGER, "1")};
    ExecutionContext context;
    context.Parameters = (flags & 1) ? nullptr : &parameters;
    context.SourceFields = (flags & 2) ? nullptr : &source;
    context.SourceSubFields = (flags & 4) ? nullptr : &sourceSub;
    context.DestFields = &dest;
    context.MessageReferences = {Item("stale", SQL_INTEGER, "1")};

    std::string message(input.Rest());
    std::string error;
    if (!PrepareMessageLine(context, message, error)) {
        VESMAR_FUZZ_CHECK(!error.empty());
        return 0;
    }
    VESMAR_FUZZ_CHECK(static_cast<std::size_t>(std::count(message.begin(), message.end(), '?')) ==
                      context.MessageReferences.size());
    for (const _FLD_INFO& reference : context.MessageReferences)
        VESMAR_FUZZ_CHECK(reference.Data.GetText() != nullptr);
    FormatMessageLine(context, message);

    // Another row: NULLs, other values, and a list that went away.
    if (flags & 8) {
        source[0].Data.Clear();
        source[0].Data.SetNull(true);
    }
    if (flags & 16)
        source[4].Data.SetText(std::string(300, 'x'));
    parameters[0].ValueText = std::string(flags, 'v');
    FormatMessageLine(context, message);
    if (flags & 32) {
        context.SourceFields = nullptr;
        context.Parameters = nullptr;
        // A value that cannot be had leaves the prepared text as it is.
        const bool lost = std::any_of(
            context.MessageReferences.begin(), context.MessageReferences.end(),
            [](const _FLD_INFO& r) { return r.ValueKind == kSourceField || r.ValueKind == kParameter; });
        if (lost)
            VESMAR_FUZZ_CHECK(FormatMessageLine(context, message) == message);
    }
    return 0;
}
