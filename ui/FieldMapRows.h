// The field map of a job's table or subtable as the rows of its grid: one
// row per item with field name, flag code, type code, length, precision,
// value marker and value, all as the cell texts. Reading fills rows from the
// field map text; writing builds the text back, wrapped at 80 columns.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vesmar {

struct FieldMapRow {
    std::string Field;
    std::string Flag = "*";    // "*" none, "N", "K", "F", "T"
    std::string Type = "*";    // "*" none, or the type code (or name) as written
    std::string Length;        // decimal, empty for none
    std::string Precision;     // decimal, empty for none
    std::string Marker = "^";  // value marker; "^" a literal value
    std::string Value;

    bool operator==(const FieldMapRow&) const = default;
};

// Grid columns of the field map.
enum FieldMapColumn {
    kMapNumber = 0,
    kMapField,
    kMapFlag,
    kMapType,
    kMapLength,
    kMapPrecision,
    kMapMarker,
    kMapValue,
};

// Lists of the flag, type and value marker columns: display, tab, code.
extern const char kFlagList[];
extern const char kTypeList[];
extern const char kMarkerList[];

// Fills `rows` (emptied first) from a field map text. False on a syntax
// error; the rows read so far, the one in error included, stay.
bool RowsFromFieldMap(std::string_view text, std::vector<FieldMapRow>& rows);

// The field map text of `rows`: items separated by ";", a line break (CR LF)
// before an item that would take the line beyond 80 characters.
std::string FieldMapText(const std::vector<FieldMapRow>& rows);

// Whether a row of this type has a length and a precision.
struct SizeCells {
    bool Length = false;
    bool Precision = false;
};
SizeCells SizeCellsOf(const std::string& type);

// Applies the length and precision rule: a cell the type does not use is
// emptied. Returns which cells stay editable.
SizeCells ApplySizeRule(FieldMapRow& row);

// The cell check before an edited cell takes `text`: false with the message
// (code 92 for ";", 93 for a bad field name).
bool CheckFieldMapCell(int column, const std::string& text, std::string& message);

// The row check of row `index`: false with the message and the column of
// the offending cell. An N or DC row without precision gets "0".
bool CheckFieldMapRow(std::vector<FieldMapRow>& rows, int index, std::string& message, int& column);

// A field name as the grid accepts it (no blank, no punctuation of `bad`, no
// leading digit); shared by the field map and the commands page.
bool IsFieldName(const std::string& text, std::string_view bad);

}  // namespace vesmar
