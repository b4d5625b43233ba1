// The "Добавить", "Вставить" and "Удалить" buttons of the editors' grids:
// a new row after the focused row passed its check, and a deletion that
// puts the focus on the row now at the same place.
#pragma once

#include <functional>

namespace vesmar {

class CEditGrid;

// Ends the current edit (false, the grid focused, when it cannot end), runs
// `checkFocusedRow` (false stops), then appends a row (`insert` false) or
// puts one before the focused row, lets `initRow` fill it, focuses its cell
// in `focusColumn`, selects the row and starts editing.
bool AddGridRow(CEditGrid* grid, bool insert, const std::function<bool()>& checkFocusedRow,
                const std::function<void(int row)>& initRow, int focusColumn);

// Drops the current edit, deletes the focused row and focuses the row now at
// its place (the previous one after the last) in the same column, selected
// and in edit.
void DeleteGridRow(CEditGrid* grid);

}  // namespace vesmar
