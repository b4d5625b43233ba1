/*
 * Turns a field map text into grid rows and back, and holds the rules that cells and rows must
 * pass in between. RowsFromFieldMap relies on ParseFieldMap and replaces absent parts by the
 * grid's neutral codes, "*" and "^"; FieldMapText leaves those parts out again. SizeCellsOf
 * decides from the type which size cells apply, and both ApplySizeRule and CheckFieldMapRow follow
 * it. The functions keep no state: the caller owns the rows and receives messages through
 * reference parameters.
 */
#include "ui/FieldMapRows.h"

#include <sql.h>

#include "engine/db/FieldInfo.h"
#include "engine/db/TypeNames.h"
#include "engine/pipeline/FieldMap.h"
#include "engine/pipeline/PipelineText.h"
#include "res/ErrorText.h"

namespace vesmar {

// The first entry shows a blank but stores "*", the same code that FlagText gives for an item
// without a flag.
const char kFlagList[] = " \t*\nN\tN\nK\tK\nF\tF\nT\tT";
const char kTypeList[] =
    " \t*\n"
    "Char\tA\nVarChar\tVA\nLongVarChar\tLVA\n"
    "Decimal\tDC\nNumeric\tN\nSmallInt\tSI\nInteger\tI\n"
    "Real\tR\nFloat\tF\nDouble\tDB\n"
    "Bit\tBT\nTinyInt\tTI\nBigInt\tBI\n"
    "Binary\tB\nVarBinary\tVB\nLongVarBinary\tLVB\n"
    "Date\tD\nTime\tT\nTimestamp\tTS\n";
const char kMarkerList[] = " \t^\n+\t+\n:\t:\n&\t&\n$\t$\n~\t~\n<\t<\n%\t%\n@\t@";

namespace {

constexpr unsigned kErrorNoValue = 11;
constexpr unsigned kErrorNoFieldName = 12;
constexpr unsigned kErrorFieldInUse = 17;
constexpr unsigned kErrorBadCharacter = 92;
constexpr unsigned kErrorBadValue = 93;

constexpr std::size_t kLineWidth = 80;

// Punctuation a field name of the map may not hold, besides blanks.
constexpr std::string_view kBadFieldCharacters = " \t~`!@#$%^&*()-+=|\\<>?/,";

std::string FlagText(int flag) {
    switch (flag) {
        case kFlagKey:
            return "K";
        case kFlagN:
            return "N";
        case kFlagF:
            return "F";
        case kFlagT:
            return "T";
        default:
            return "*";
    }
}

// The marker of a value kind; "#" and "!", which the list does not offer,
// are kept so that an item read from a file is written back as it was.
std::string MarkerText(int kind) {
    static const char kMarkers[] = "^+:&$~#!<%@";
    // sizeof counts the closing zero, so the 11 markers have the indexes 0 to 10. Kind 1 gives
    // "+", kind 10 gives "@"; 0 and anything outside the range fall back to "^".
    if (kind > 0 && kind < static_cast<int>(sizeof kMarkers) - 1)
        return std::string(1, kMarkers[kind]);
    return "^";
}

}  // namespace

// An empty text passes, so a name cell can be cleared while editing; CheckFieldMapRow is what
// demands a name.
bool IsFieldName(const std::string& text, std::string_view bad) {
    if (!text.empty() && text.front() >= '0' && text.front() <= '9')
        return false;
    return text.find_first_of(bad) == std::string::npos;
}

bool RowsFromFieldMap(std::string_view text, std::vector<FieldMapRow>& rows) {
    rows.clear();
    FieldList fields;
    // The result is kept until the end, because the fields read before a syntax error still become
    // rows.
    const bool parsed = ParseFieldMap(text, fields);
    for (const _FLD_INFO& field : fields) {
        FieldMapRow row;
        row.Field = field.FieldName;
        row.Flag = FlagText(field.Flag);
        row.Type = field.TypeText.empty() ? "*" : field.TypeText;
        // Zero or negative sizes leave the cell empty instead of showing a number.
        if (field.Length > 0)
            row.Length = std::to_string(field.Length);
        if (field.Precision > 0)
            row.Precision = std::to_string(field.Precision);
        row.Marker = MarkerText(field.ValueKind);
        row.Value = field.ValueText;
        rows.push_back(std::move(row));
    }
    return parsed;
}

SizeCells SizeCellsOf(const std::string& type) {
    // Codes and full names alike ("N" and "NUMERIC"), so that a map written
    // by hand keeps its lengths.
    switch (TypeCodeOf(type)) {
        case SQL_NUMERIC:
        case SQL_DECIMAL:
            return {true, true};
        case SQL_FLOAT:
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_BINARY:
        case SQL_VARBINARY:
            return {true, false};
        default:
            return {false, false};
    }
}

// Call it after the type of a row changes. Going from a numeric type to a character type, for
// example, keeps the length and empties the precision.
SizeCells ApplySizeRule(FieldMapRow& row) {
    const SizeCells cells = SizeCellsOf(row.Type);
    if (!cells.Length)
        row.Length.clear();
    if (!cells.Precision)
        row.Precision.clear();
    return cells;
}

// A row with field ID, flag K, type VA, length 20, marker "+" and value x becomes
// "K:ID(VA,20)=+x". Length and precision are written only together with a type, and the marker
// only together with a value.
std::string FieldMapText(const std::vector<FieldMapRow>& rows) {
    std::string out;
    std::size_t line = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const FieldMapRow& row = rows[i];
        std::string item = row.Field;
        if (row.Flag != "*" && !row.Flag.empty())
            item = row.Flag + ":" + item;
        if (row.Type != "*" && !row.Type.empty()) {
            item += "(" + row.Type;
            if (!row.Length.empty())
                item += "," + row.Length;
            if (!row.Precision.empty())
                item += "," + row.Precision;
            item += ")";
        }
        if (!row.Value.empty())
            item += "=" + (row.Marker.empty() ? std::string("^") : row.Marker) + row.Value;
        // The separator is added before the width test, so it counts towards the line. Items of 30
        // characters each, separator included, fit twice; the third would reach 90 and starts a
        // new line.
        if (i + 1 < rows.size())
            item += ";";
        if (line + item.size() > kLineWidth) {
            out += "\r\n";
            line = 0;
        }
        out += item;
        line += item.size();
    }
    return out;
}

bool CheckFieldMapCell(int column, const std::string& text, std::string& message) {
    // ";" separates the items of the map text, so it is refused in every column, values included.
    if (text.find(';') != std::string::npos) {
        message = GetErrorText(kErrorBadCharacter, ";");
        return false;
    }
    if (column == kMapField && !IsFieldName(text, kBadFieldCharacters)) {
        message = GetErrorText(kErrorBadValue, text);
        return false;
    }
    return true;
}

// The checks run in order and stop at the first failure; `message` and `column` are set only then.
// An index outside the rows passes, as there is nothing to check.
bool CheckFieldMapRow(std::vector<FieldMapRow>& rows, int index, std::string& message,
                      int& column) {
    if (index < 0 || index >= static_cast<int>(rows.size()))
        return true;
    FieldMapRow& row = rows[index];
    if (row.Field.empty()) {
        message = GetErrorText(kErrorNoFieldName);
        column = kMapField;
        return false;
    }
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        // Names are compared exactly, so two that differ in letter case count as different.
        if (i != index && rows[i].Field == row.Field) {
            message = GetErrorText(kErrorFieldInUse, row.Field);
            column = kMapField;
            return false;
        }
    }
    const SizeCells cells = SizeCellsOf(row.Type);
    if (cells.Length && (row.Length.empty() || row.Length == "0")) {
        message = GetErrorText(kErrorNoValue);
        column = kMapLength;
        return false;
    }
    // This comes after all refusals, so a refused row is left unchanged. It is also why `rows` is
    // not const.
    if (cells.Precision && row.Precision.empty())
        row.Precision.assign(1, '0');  // plain assignment trips a false -Wrestrict of GCC 12
    return true;
}

}  // namespace vesmar
