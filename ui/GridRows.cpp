#include "ui/GridRows.h"

#include "ui/EditGrid.h"

namespace vesmar {

bool AddGridRow(CEditGrid* grid, bool insert, const std::function<bool()>& checkFocusedRow,
                const std::function<void(int row)>& initRow, int focusColumn) {
    if (!grid->EndEdit(true)) {
        grid->setFocus();
        return false;
    }
    if (grid->FocusRow() >= 0 && !checkFocusedRow())
        return false;
    const int focused = grid->FocusRow();
    const int row = insert ? grid->InsertRow(focused < 0 ? 0 : focused) : grid->AppendRow();
    initRow(row);
    grid->setFocus();
    grid->FocusCell(row, focusColumn);
    grid->SelectRow(row);
    grid->EditFocusedCell();
    return true;
}

void DeleteGridRow(CEditGrid* grid) {
    grid->EndEdit(false);
    const int row = grid->FocusRow();
    if (row < 0)
        return;
    const int column = grid->FocusColumn();
    grid->DeleteRow(row);
    if (grid->RowCount() == 0)
        return;
    const int next = row < grid->RowCount() ? row : grid->RowCount() - 1;
    grid->setFocus();
    grid->FocusCell(next, column);
    grid->SelectRow(next);
    grid->EditFocusedCell();
}

}  // namespace vesmar
