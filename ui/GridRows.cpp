/*
 * Adds and deletes rows of an edit grid on behalf of the buttons next to it. Both paths settle the
 * open edit first, then change the rows, and, if a row remains, end with one cell focused, its row
 * selected and that cell in edit. The owner's checks and initial values come in as callbacks, and
 * a refused edit or check stops an add before the rows change.
 */
#include "ui/GridRows.h"

#include <QPushButton>

#include "ui/EditGrid.h"
#include "ui/Warning.h"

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
    // With no focused row an insert goes to row 0.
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
    // Deleting row 2 of 3 leaves 2 rows, so the focus goes to row 1; deleting row 0 keeps it at 0.
    const int next = row < grid->RowCount() ? row : grid->RowCount() - 1;
    grid->setFocus();
    grid->FocusCell(next, column);
    grid->SelectRow(next);
    grid->EditFocusedCell();
}

void ConnectRowButtons(QPushButton* add, QPushButton* insert, QPushButton* remove, CEditGrid* grid,
                       const std::function<bool(int row)>& checkRow,
                       const std::function<void(int row)>& initRow, int focusColumn) {
    // Captured by value because the handlers outlive this call; the focused row is asked for at
    // each click.
    auto check = [grid, checkRow] { return checkRow(grid->FocusRow()); };
    QObject::connect(add, &QPushButton::clicked, grid,
                     [=] { AddGridRow(grid, false, check, initRow, focusColumn); });
    QObject::connect(insert, &QPushButton::clicked, grid,
                     [=] { AddGridRow(grid, true, check, initRow, focusColumn); });
    QObject::connect(remove, &QPushButton::clicked, grid, [grid] { DeleteGridRow(grid); });
}

void SetCellCheckWithWarning(
    CEditGrid* grid, QWidget* owner,
    const std::function<bool(int col, const std::string& text, std::string& message)>& check) {
    grid->SetCellCheck([owner, check](int, int col, const QString& text) {
        std::string message;
        if (check(col, text.toStdString(), message))
            return true;
        ShowWarning(owner, QString::fromStdString(message));
        return false;
    });
}

}  // namespace vesmar
