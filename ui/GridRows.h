// The "Добавить", "Вставить" and "Удалить" buttons of the editors' grids:
// a new row after the focused row passed its check, and a deletion that
// puts the focus on the row now at the same place.
#pragma once

#include <functional>
#include <string>

class QPushButton;
class QWidget;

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

// Connects the three row buttons of an editor's grid: `checkRow` is the
// owner's row check, `initRow` fills a new row, whose `focusColumn` cell
// gets the focus. Messages of the checks are the owner's.
void ConnectRowButtons(QPushButton* add, QPushButton* insert, QPushButton* remove, CEditGrid* grid,
                       const std::function<bool(int row)>& checkRow,
                       const std::function<void(int row)>& initRow, int focusColumn);

// Makes the grid's cell check run `check` (false with the message) and show
// its message as a warning of `owner`.
void SetCellCheckWithWarning(
    CEditGrid* grid, QWidget* owner,
    const std::function<bool(int col, const std::string& text, std::string& message)>& check);

}  // namespace vesmar
