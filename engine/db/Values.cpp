#include "engine/db/Values.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>

#include "engine/db/Functions.h"
#include "engine/db/NumberText.h"
#include "engine/runtime/Settings.h"
#include "res/CodePage.h"
#include "res/ErrorText.h"

namespace vesmar {
namespace {

bool Fail(std::string& error, unsigned code, std::string_view argument = {}) {
    error = GetErrorText(code, argument);
    return false;
}

// A failure that names the field it happened on.
bool FailNamed(std::string& error, const _FLD_INFO& field, unsigned code,
               std::string_view argument) {
    error = field.FieldName + " - " + GetErrorText(code, argument);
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
    if (list == nullptr || index < 0 || index >= static_cast<int>(list->size()))
        return nullptr;
    return &(*list)[static_cast<std::size_t>(index)];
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
            if (!value.FromText(field.ValueText))
                return FailNamed(error, field, 91, field.ValueText);
            return true;
        case kNextValue: {
            if (context.Dest == nullptr)
                return Fail(error, 39);
            if (NextValue(context, *context.Dest, field, error) == -1)
                return false;
            const double next = LeadingNumber(field.ValueText) + LeadingNumber(value.ToText());
            const std::string text = FixedText(next);
            if (text.empty() || !value.FromText(text))
                return FailNamed(error, field, 91, field.ValueText);
            return true;
        }
        case kParameter: {
            const _FLD_INFO* parameter = ItemAt(context.Parameters, field.ValueIndex);
            if (parameter == nullptr)
                return Fail(error, 100, field.ValueText);
            if (!value.FromText(parameter->ValueText))
                return Fail(error, 100, parameter->Code);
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
                return Fail(error, 102, item->FieldName);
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
            if (!value.FromText(result))
                return FailNamed(error, field, 91, field.ValueText);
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
    if (compare.CType == 0 || slot.SqlType != field.SqlType || slot.Length != field.Length) {
        compare.Release();
        compare.PrepareBuffer(field.SqlType, field.Length, true);
        slot.SqlType = field.SqlType;
        slot.Length = field.Length;
    }
    compare.Clear();
    compare.SetNull(false);
    return compare;
}

void EnsureCodeMaps(ExecutionContext& context) {
    if (context.CodeMapsReady)
        return;
    CodePage oem = CodePage::Cp866;
    CodePage ansi = CodePage::Cp1251;
    CodePage page;
    if (CodePageByName(AppSettings().OemCodePage, page))
        oem = page;
    if (CodePageByName(AppSettings().AnsiCodePage, page))
        ansi = page;
    context.OemToAnsi = ByteMapBetween(oem, ansi);
    context.AnsiToOem = ByteMapBetween(ansi, oem);
    context.CodeMapsReady = true;
}

}  // namespace

ReferenceLists ReferenceListsOf(const ExecutionContext& context) {
    ReferenceLists lists;
    lists.Parameters = context.Parameters;
    lists.Source = context.SourceFields;
    lists.SourceSub = context.SourceSubFields;
    lists.Dest = context.DestFields;
    lists.DestSub = context.DestSubFields;
    return lists;
}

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
                const std::size_t open = field.ValueText.find('(');
                const int index =
                    open == std::string::npos
                        ? -1
                        : FindFunction(std::string_view(field.ValueText).substr(0, open));
                if (index < 0)
                    return Fail(error, 88, field.ValueText);
                field.ValueIndex = index;
                const std::size_t close = field.ValueText.rfind(')');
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
    for (_FLD_INFO& field : fields) {
        if (!ok) {
            field.Data.SetDefault();
            continue;
        }
        if (mode == kModeUpdate && (field.Flag == kFlagN || field.ValueKind == kNextValue))
            continue;
        ok = EvaluateField(context, field, error);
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
        switch (field.ValueKind) {
            case kParameter: {
                const _FLD_INFO* parameter = ItemAt(context.Parameters, field.ValueIndex);
                if (parameter == nullptr)
                    return Fail(error, 100, field.ValueText);
                if (!compare.FromText(parameter->ValueText))
                    return Fail(error, 100, parameter->Code);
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
                if (!compare.Convert(item->Data))
                    return Fail(error, 102, item->FieldName);
                break;
            }
            case kConstant:
                return Fail(error, 101, field.ValueText);
            case kFunction:
                return Fail(error, 103, field.ValueText);
            case kProcedure:
                return Fail(error, 104, field.ValueText);
            default:
                // Literals, next values and unresolved names compare with the empty value.
                break;
        }
        if (field.Data.IsEqual(compare)) {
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
    EnsureCodeMaps(context);
    const std::array<std::uint8_t, 256>& map =
        conversion == 1 ? context.OemToAnsi : context.AnsiToOem;
    for (_FLD_INFO& field : fields) {
        if (mode == kModeUpdate && field.Flag == kFlagN)
            continue;
        if (field.ValueKind != kSourceField && field.ValueKind != kSourceSubField)
            continue;
        CDataValue& value = field.Data;
        if (value.CType != SQL_C_CHAR || value.TextBuffer == nullptr || value.IsNull())
            continue;
        // One byte for one byte: the text keeps its length, so it is mapped in place.
        const std::size_t length =
            strnlen(value.TextBuffer, static_cast<std::size_t>(std::max(value.BufferLength, 1)));
        for (std::size_t i = 0; i < length; ++i) {
            value.TextBuffer[i] =
                static_cast<char>(map[static_cast<std::uint8_t>(value.TextBuffer[i])]);
        }
    }
}

void ResetValues(FieldList& fields) {
    for (std::size_t i = fields.size(); i-- > 0;) fields[i].Data.SetDefault();
}

}  // namespace vesmar
