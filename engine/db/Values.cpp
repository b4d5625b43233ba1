#include "engine/db/Values.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <charconv>
#include <cstring>

#include "engine/db/Functions.h"
#include "engine/db/NextValues.h"
#include "engine/db/NumberText.h"
#include "engine/runtime/Settings.h"
#include "res/AsciiText.h"
#include "res/CodePage.h"
#include "res/ErrorText.h"
#include "res/StringTable.h"
#include "res/TextIds.h"

namespace vesmar {
namespace {

bool Fail(std::string& error, unsigned code, std::string_view argument = {}) {
    error = GetErrorText(code, argument);
    return false;
}

// The list a field-reference kind (4 to 7) points into, null when the job has none.
FieldList* ListOfKind(const ExecutionContext& context, int kind) {
    switch (kind) {
        case kSourceField:
            return context.SourceFields;
        case kSourceSubField:
            return context.SourceSubFields;
        case kDestField:
            return context.DestFields;
        case kDestSubField:
            return context.DestSubFields;
        default:
            return nullptr;
    }
}

// ResolveValues asks this only for the four field kinds, so the default case stands for
// kDestSubField.
unsigned NotFoundCode(int kind) {
    switch (kind) {
        case kSourceField:
            return 83;
        case kSourceSubField:
            return 84;
        case kDestField:
            return 86;
        default:
            return 87;
    }
}

// The item at `index` of `list`, or null when there is none.
_FLD_INFO* ItemAt(FieldList* list, int index) {
    // An index of -1, as ResolveValues leaves for a name it did not find, ends here as null, and
    // callers turn that into an error.
    if (list == nullptr || index < 0 || index >= static_cast<int>(list->size()))
        return nullptr;
    return &(*list)[static_cast<std::size_t>(index)];
}

// Characters of a UTF-8 text.
std::size_t CharCount(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

// A value as a message shows it: a long one by its head.
std::string Shown(const std::string& text) {
    constexpr std::size_t kShown = 60;
    if (CharCount(text) <= kShown)
        return text;
    std::size_t end = 0;
    for (std::size_t chars = 0; end < text.size(); ++end) {
        if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80 && chars++ == kShown)
            break;
    }
    return text.substr(0, end) + "...";
}

// Why `offered` (the value as text) did not go into the field's value, with
// the field and the value named.
std::string ConversionMessage(const _FLD_INFO& field, const std::string& offered) {
    const CDataValue& value = field.Data;
    switch (value.LastFault()) {
        case CDataValue::Fault::Range:
            return FormatString(kTextValueOutOfRange, {field.FieldName, Shown(offered)});
        case CDataValue::Fault::Length: {
            const int limit = value.CharLimit() > 0 ? value.CharLimit() : value.BufferLength - 1;
            return FormatString(
                kTextValueTooLong,
                {field.FieldName, std::to_string(CharCount(offered)), std::to_string(limit)});
        }
        case CDataValue::Fault::NotNumber:
            return FormatString(kTextValueNotNumber, {field.FieldName, Shown(offered)});
        default:
            return FormatString(kTextValueNotConverted, {field.FieldName, Shown(offered)});
    }
}

// A failed conversion: code `code` with its argument, then what went wrong.
bool FailConversion(std::string& error, const _FLD_INFO& field, unsigned code,
                    const std::string& argument, const std::string& offered) {
    error = GetErrorText(code, argument + "\n" + ConversionMessage(field, offered));
    return false;
}

// The next value of an integer column counts in 64-bit integers, so that
// no digit is lost beyond a double's 15.
bool NextIntegerText(const std::string& step, const std::string& maximum, std::string& out) {
    auto parse = [](std::string_view text, long long& number) {
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        if (!text.empty() && text.front() == '+')
            text.remove_prefix(1);
        if (text.empty()) {
            number = 0;
            return true;
        }
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
        return ec == std::errc() && end == text.data() + text.size();
    };
    long long a = 0;
    long long b = 0;
    long long sum = 0;
    if (!parse(step, a) || !parse(maximum, b) || __builtin_add_overflow(a, b, &sum))
        return false;
    out = std::to_string(sum);
    return true;
}

// Fills one value from its reference (EvaluateValues, step 3).
bool EvaluateField(ExecutionContext& context, _FLD_INFO& field, std::string& error) {
    CDataValue& value = field.Data;
    switch (field.ValueKind) {
        case kLiteral:
            // An empty literal stands for the default value, whatever the type
            // (a date would not read the empty text).
            if (field.ValueText.empty()) {
                value.SetDefault();
                return true;
            }
            if (!value.FromText(field.ValueText)) {
                error = field.FieldName + " - " + GetErrorText(91, field.ValueText) + "\n" +
                        ConversionMessage(field, field.ValueText);
                return false;
            }
            return true;
        case kNextValue: {
            if (context.Dest == nullptr)
                return Fail(error, 39);
            NextValueCounter* counter = context.NextValues;
            const int rc = counter != nullptr
                               ? counter->Maximum(context, *context.Dest, field, error)
                               : NextValue(context, *context.Dest, field, error);
            if (rc == -1)
                return false;
            std::string text;
            const bool integer = value.CType == SQL_C_SLONG || value.CType == SQL_C_SSHORT ||
                                 value.CType == SQL_C_SBIGINT ||
                                 (value.IsDecimal() && value.Scale() == 0);
            if (!integer || !NextIntegerText(field.ValueText, value.ToText(), text)) {
                text = FixedText(LeadingNumber(field.ValueText) + LeadingNumber(value.ToText()));
            }
            if (text.empty() || !value.FromText(text)) {
                error = field.FieldName + " - " + GetErrorText(91, field.ValueText) + "\n" +
                        ConversionMessage(field, text);
                return false;
            }
            if (counter != nullptr)
                counter->Took(field);
            return true;
        }
        case kParameter: {
            const _FLD_INFO* parameter = ItemAt(context.Parameters, field.ValueIndex);
            if (parameter == nullptr)
                return Fail(error, 100, field.ValueText);
            if (!value.FromText(parameter->ValueText))
                return FailConversion(error, field, 100, parameter->Code, parameter->ValueText);
            return true;
        }
        case kConstant:
            return Fail(error, 101, field.ValueText);
        case kSourceField:
        case kSourceSubField:
        case kDestField:
        case kDestSubField: {
            const _FLD_INFO* item = ItemAt(ListOfKind(context, field.ValueKind), field.ValueIndex);
            if (item == nullptr)
                return Fail(error, 102, field.ValueText);
            if (!value.Convert(item->Data))
                return FailConversion(error, field, 102, item->FieldName, item->Data.WholeText());
            return true;
        }
        case kFunction: {
            if (context.Dest == nullptr)
                return Fail(error, 39);
            std::string result;
            if (EvaluateFunction(context, *context.Dest, field.ValueIndex, field.ValueText, result,
                                 error) == -1) {
                return false;
            }
            if (!value.FromText(result)) {
                error = field.FieldName + " - " + GetErrorText(91, field.ValueText) + "\n" +
                        ConversionMessage(field, result);
                return false;
            }
            return true;
        }
        case kProcedure:
            return Fail(error, 104, field.ValueText);
        default:
            return true;
    }
}

// The grade a differing field gives its row.
int GradeOf(const _FLD_INFO& field, const CDataValue& reference) {
    // CompareRow calls this only for fields that differ and keeps the highest grade of the row.
    // Under kFlagF a stored 5 against a given 8 gives 3, and a stored 8 against a given 5 gives 4.
    switch (field.Flag) {
        case kFlagOnChange:
            return 2;
        case kFlagF: {
            const double stored = field.Data.GetDouble();
            const double given = reference.GetDouble();
            if (stored < given)
                return 3;
            if (stored > given)
                return 4;
            // Values that differ but not as numbers (texts, say) are a plain change.
            return 1;
        }
        case kFlagT:
            return 5;
        default:
            return 1;
    }
}

// The comparison value for a field, kept from the previous row when the
// field's type and length are the same, otherwise prepared anew. It holds
// the empty value of its type, without the NULL mark.
CDataValue& ComparisonValue(_FLD_INFO& slot, const _FLD_INFO& field) {
    CDataValue& compare = slot.Data;
    if (compare.CType == 0 || slot.SqlType != field.SqlType || slot.Length != field.Length ||
        slot.Precision != field.Precision || slot.Unsigned != field.Unsigned) {
        compare.Release();
        slot.SqlType = field.SqlType;
        slot.Length = field.Length;
        slot.Precision = field.Precision;
        slot.Unsigned = field.Unsigned;
        PrepareFieldValue(slot);
    }
    compare.Clear();
    compare.SetNull(false);
    return compare;
}

void EnsureCodePages(ExecutionContext& context) {
    if (context.CodePagesReady)
        return;
    CodePage page;
    context.OemPage = CodePageByName(AppSettings().OemCodePage, page) ? page : CodePage::Cp866;
    context.AnsiPage = CodePageByName(AppSettings().AnsiCodePage, page) ? page : CodePage::Cp1251;
    context.CodePagesReady = true;
}

// Converts one text value between the OEM and ANSI code pages. Texts are
// UTF-8, so the conversion re-reads the text as if its bytes in the one
// code page were bytes of the other: OEM to ANSI takes a text whose OEM
// bytes were read as ANSI ones (a DOS text in a Windows database) back to
// its own characters, ANSI to OEM does the reverse. Characters that the
// first page cannot hold stay as they are, so valid text stays valid.
void ConvertText(ExecutionContext& context, CDataValue& value, int conversion) {
    if (value.CType != SQL_C_CHAR || value.TextBuffer == nullptr || value.IsNull() ||
        value.IsDecimal()) {
        return;
    }
    EnsureCodePages(context);
    const std::string text = value.ToText();
    const std::string converted = conversion == 1
                                      ? RereadText(text, context.AnsiPage, context.OemPage)
                                      : RereadText(text, context.OemPage, context.AnsiPage);
    // The same characters: a text that fitted its column still fits.
    if (converted != text)
        value.CopyText(converted);
}

}  // namespace

bool CheckParameterValues(const FieldList& parameters, std::string& error) {
    for (const _FLD_INFO& parameter : parameters) {
        if (TrimBlanks(parameter.ValueText).empty())
            continue;
        // The type the value is read as: the integers as 64-bit ones and
        // the other numbers as doubles, so that only a value that is no
        // number of the kind fails here; the column a job gives it checks
        // its range.
        int checkedType = 0;
        switch (parameter.SqlType) {
            case SQL_TINYINT:
            case SQL_SMALLINT:
            case SQL_INTEGER:
            case SQL_BIGINT:
                checkedType = SQL_BIGINT;
                break;
            case SQL_NUMERIC:
            case SQL_DECIMAL:
            case SQL_FLOAT:
            case SQL_REAL:
            case SQL_DOUBLE:
                checkedType = SQL_DOUBLE;
                break;
            case SQL_DATE:
            case SQL_TYPE_DATE:
            case SQL_TIME:
            case SQL_TYPE_TIME:
            case SQL_TIMESTAMP:
            case SQL_TYPE_TIMESTAMP:
                checkedType = parameter.SqlType;
                break;
            default:
                continue;
        }
        _FLD_INFO checked;
        checked.FieldName = parameter.Code;
        checked.SqlType = checkedType;
        PrepareFieldValue(checked);
        if (!checked.Data.FromText(parameter.ValueText))
            return FailConversion(error, checked, 100, parameter.Code, parameter.ValueText);
    }
    return true;
}

// The result only points to the context's lists, so those must outlive it; a list the context
// lacks stays null.
ReferenceLists ReferenceListsOf(const ExecutionContext& context) {
    ReferenceLists lists;
    lists.Parameters = context.Parameters;
    lists.Source = context.SourceFields;
    lists.SourceSub = context.SourceSubFields;
    lists.Dest = context.DestFields;
    lists.DestSub = context.DestSubFields;
    return lists;
}

// Stops at the first reference it cannot resolve; the fields before it are already resolved and
// keep their new kinds and indexes.
bool ResolveValues(ExecutionContext& context, FieldList& fields, bool subtable,
                   std::string& error) {
    for (_FLD_INFO& field : fields) {
        switch (field.ValueKind) {
            case kLiteral:
                if (field.ValueText.empty()) {
                    field.Data.SetDefault();
                } else if (!field.Data.FromText(field.ValueText)) {
                    return Fail(error, 91, field.ValueText);
                }
                break;
            case kNextValue:
                // The real number is produced in EvaluateValues; until then the field holds its
                // default.
                field.Data.SetDefault();
                break;
            case kParameter:
                field.ValueIndex =
                    context.Parameters ? FindParameter(*context.Parameters, field.ValueText) : -1;
                if (field.ValueIndex < 0)
                    return Fail(error, 79, field.ValueText);
                break;
            case kConstant:
                return Fail(error, 80, field.ValueText);
            case kSameName: {
                // The source field of that name; code 83 for the subtable too.
                field.ValueKind = subtable ? kSourceSubField : kSourceField;
                const FieldList* list = ListOfKind(context, field.ValueKind);
                field.ValueIndex = list ? FindField(*list, field.ValueText) : -1;
                if (field.ValueIndex < 0)
                    return Fail(error, 83, field.ValueText);
                break;
            }
            case kSourceField:
            case kSourceSubField:
            case kDestField:
            case kDestSubField: {
                const FieldList* list = ListOfKind(context, field.ValueKind);
                field.ValueIndex = list ? FindField(*list, field.ValueText) : -1;
                if (field.ValueIndex < 0)
                    return Fail(error, NotFoundCode(field.ValueKind), field.ValueText);
                break;
            }
            case kFunction: {
                // The name before the first bracket picks the function; a text without a bracket
                // gets index -1 and fails with code 88.
                const std::size_t open = field.ValueText.find('(');
                const int index =
                    open == std::string::npos
                        ? -1
                        : FindFunction(std::string_view(field.ValueText).substr(0, open));
                if (index < 0)
                    return Fail(error, 88, field.ValueText);
                field.ValueIndex = index;
                const std::size_t close = field.ValueText.rfind(')');
                // Cutting at the last closing bracket keeps nested ones: "f(a(b),c)" becomes
                // "a(b),c". The function name is lost by this, so a list must not be resolved a
                // second time. Without a closing bracket the text stays whole.
                if (close != std::string::npos && close > open) {
                    field.ValueText = field.ValueText.substr(open + 1, close - open - 1);
                }
                break;
            }
            case kProcedure:
                return Fail(error, 89, field.ValueText);
            default:
                break;
        }
    }
    return true;
}

bool EvaluateValues(ExecutionContext& context, FieldList& fields, int mode, std::string& error) {
    bool ok = true;
    std::string later;  // failures after the first are not reported
    for (_FLD_INFO& field : fields) {
        if (mode == kModeUpdate && (field.Flag == kFlagN || field.ValueKind == kNextValue))
            continue;
        // After a failure no statement runs; what a message shows of the row
        // is still this row's values, but nothing more is asked of the data
        // source for it.
        if (!ok && (field.ValueKind == kNextValue || field.ValueKind == kFunction)) {
            field.Data.SetDefault();
            continue;
        }
        if (!EvaluateField(context, field, ok ? error : later)) {
            // A value the row could not give shows as NULL, never as the
            // previous row's.
            field.Data.Clear();
            field.Data.SetNull(true);
            ok = false;
        }
    }
    return ok;
}

bool CompareRow(ExecutionContext& context, FieldList& fields, int mode, int& grade,
                std::string& error) {
    grade = 0;
    FieldList& scratch =
        &fields == context.DestSubFields ? context.SubCompareValues : context.CompareValues;
    if (scratch.size() < fields.size())
        scratch.resize(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        _FLD_INFO& field = fields[i];
        if (mode == kModeUpdate && field.Flag == kFlagN)
            continue;
        CDataValue& compare = ComparisonValue(scratch[i], field);
        // The value the row would write, converted to the field's type as
        // it would be written. One that does not convert differs: the
        // change statement then fails and says why.
        bool converted = true;
        switch (field.ValueKind) {
            case kLiteral:
                if (field.ValueText.empty()) {
                    compare.SetDefault();
                } else {
                    converted = compare.FromText(field.ValueText);
                }
                break;
            case kParameter: {
                const _FLD_INFO* parameter = ItemAt(context.Parameters, field.ValueIndex);
                if (parameter == nullptr)
                    return Fail(error, 100, field.ValueText);
                converted = compare.FromText(parameter->ValueText);
                break;
            }
            case kSourceField:
            case kSourceSubField:
            case kDestField:
            case kDestSubField: {
                const _FLD_INFO* item =
                    ItemAt(ListOfKind(context, field.ValueKind), field.ValueIndex);
                if (item == nullptr)
                    return Fail(error, 102, field.ValueText);
                converted = compare.Convert(item->Data);
                if (converted && context.ConvertText != 0 &&
                    (field.ValueKind == kSourceField || field.ValueKind == kSourceSubField)) {
                    ConvertText(context, compare, context.ConvertText);
                }
                break;
            }
            case kFunction: {
                if (context.Dest == nullptr)
                    return Fail(error, 39);
                std::string result;
                if (EvaluateFunction(context, *context.Dest, field.ValueIndex, field.ValueText,
                                     result, error) == -1) {
                    return false;
                }
                converted = compare.FromText(result);
                break;
            }
            case kConstant:
                return Fail(error, 101, field.ValueText);
            case kProcedure:
                return Fail(error, 104, field.ValueText);
            default:
                // Next values and unresolved names compare with the empty value.
                break;
        }
        if (converted && field.Data.IsEqual(compare)) {
            field.Changed = 0;
        } else {
            field.Changed = 1;
            grade = std::max(grade, GradeOf(field, compare));
        }
    }
    return true;
}

void ConvertTexts(ExecutionContext& context, FieldList& fields, int mode, int conversion) {
    if (conversion != 1 && conversion != 2)
        return;
    for (_FLD_INFO& field : fields) {
        if (mode == kModeUpdate && field.Flag == kFlagN)
            continue;
        if (field.ValueKind != kSourceField && field.ValueKind != kSourceSubField)
            continue;
        ConvertText(context, field.Data, conversion);
    }
}

void ResetValues(FieldList& fields) {
    // The test comes before the decrement, so the unsigned index still reaches 0 and an empty list
    // ends the loop at once.
    for (std::size_t i = fields.size(); i-- > 0;) fields[i].Data.SetDefault();
}

}  // namespace vesmar
