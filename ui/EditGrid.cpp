/*
 * A table view whose cells are edited through one delegate per column kind, with owner callbacks
 * that can refuse a cell's text or the leaving of a row. edit() records the cell being edited in
 * m_editIndex, and the other editing methods find the editor through it. Text reaches the model
 * through CommitEditor, whether the delegate, EndEdit or a row change asks for it. A refusal keeps
 * the editor open and brings the focus back to it. Cursor keys and mouse presses both pass
 * MayLeaveRow before the current row changes.
 */
#include "ui/EditGrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include "ui/EditGridModel.h"
#include "ui/GridDelegates.h"

namespace vesmar {

CEditGrid::CEditGrid(QWidget* parent) : QTableView(parent), m_model(new CEditGridModel(this)) {
    setModel(m_model);
    // DelegateFor indexes this list with the numeric value of GridKind, so the order here must
    // match the enum; a new kind needs its delegate at the same position.
    m_delegates = {
        new CTextDelegate(false, this),  // ReadOnly: never edits
        new CTextDelegate(false, this),  // Text
        new CTextDelegate(true, this),   // MultiLineText
        new CListDelegate(this),         // List
        new CNumberDelegate(this),       // Number
        new CDateTimeDelegate(GridKind::Date, this),
        new CDateTimeDelegate(GridKind::Time, this),
        new CDateTimeDelegate(GridKind::DateTime, this),
    };
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    // Texts too long for their cell are cut with "..." (FitRowHeights shows
    // the lines of multi-line cells).
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    SetColumns({});
}

CEditGrid::~CEditGrid() = default;

// Widths and delegates belong to the view, not the model, so they are set again for each column
// after the model has taken the new list.
void CEditGrid::SetColumns(const std::vector<GridColumn>& columns) {
    m_model->SetColumns(columns);
    for (int col = 0; col < m_model->columnCount(); ++col) {
        setColumnWidth(col, m_model->Column(col).Width);
        InstallDelegate(col);
    }
}

int CEditGrid::ColumnCount() const {
    return m_model->columnCount();
}

const GridColumn& CEditGrid::Column(int col) const {
    return m_model->Column(col);
}

void CEditGrid::SetColumnKind(int col, GridKind kind, int digitsBefore, int digitsAfter,
                              bool withSign) {
    // Column 0 is the number column and keeps its kind.
    if (col < 1 || col >= m_model->columnCount())
        return;
    GridColumn& column = m_model->MutableColumn(col);
    column.Kind = kind;
    column.DigitsBefore = digitsBefore;
    column.DigitsAfter = digitsAfter;
    column.Signed = withSign;
    // Only between edits: an open editor keeps the delegate it was made by.
    if (state() != EditingState || m_editIndex.column() != col)
        InstallDelegate(col);
}

void CEditGrid::SetColumnList(int col, const QString& listText) {
    if (col < 1 || col >= m_model->columnCount())
        return;
    m_model->SetColumnList(col, listText);
}

CGridDelegate* CEditGrid::DelegateFor(GridKind kind) const {
    return m_delegates[static_cast<size_t>(kind)];
}

void CEditGrid::InstallDelegate(int col) {
    if (itemDelegateForColumn(col) != DelegateFor(m_model->Column(col).Kind))
        setItemDelegateForColumn(col, DelegateFor(m_model->Column(col).Kind));
}

int CEditGrid::RowCount() const {
    return m_model->rowCount();
}

int CEditGrid::InsertRow(int row) {
    // A row outside 0..RowCount() means append, and the row really used is returned: with 3 rows,
    // InsertRow(7) returns 3.
    if (row < 0 || row > RowCount())
        row = RowCount();
    m_model->InsertRow(row);
    return row;
}

int CEditGrid::AppendRow() {
    return InsertRow(-1);
}

void CEditGrid::DeleteRow(int row) {
    if (row < 0 || row >= RowCount())
        return;
    // The open edit is dropped without a check before its row goes; afterwards m_editIndex would
    // be invalid and the editor could no longer be found.
    if (IsEditing() && m_editIndex.row() == row)
        EndEdit(false);
    m_model->RemoveRow(row);
}

void CEditGrid::DeleteAllRows() {
    EndEdit(false);
    m_model->RemoveAllRows();
}

QString CEditGrid::CellText(int row, int col) const {
    return m_model->Text(row, col);
}

QString CEditGrid::CellDisplayText(int row, int col) const {
    return m_model->DisplayText(row, col);
}

void CEditGrid::SetCellText(int row, int col, const QString& text) {
    m_model->SetText(row, col, text);
}

void CEditGrid::SetCellReadOnly(int row, int col, bool readOnly) {
    m_model->SetReadOnly(row, col, readOnly);
}

bool CEditGrid::CellReadOnly(int row, int col) const {
    return !(m_model->flags(m_model->index(row, col)) & Qt::ItemIsEditable);
}

void CEditGrid::FocusCell(int row, int col) {
    const QModelIndex index = m_model->index(row, col);
    if (!index.isValid())
        return;
    // An edit in another cell is ended unchecked, so its typed text is lost; a caller that wants
    // it kept must call EndEdit(true) first.
    if (IsEditing() && m_editIndex != index)
        EndEdit(false);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
    setFocus();
}

int CEditGrid::FocusRow() const {
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

int CEditGrid::FocusColumn() const {
    return currentIndex().isValid() ? currentIndex().column() : -1;
}

void CEditGrid::SelectRow(int row, int firstCol, int lastCol) {
    if (row < 0 || row >= RowCount())
        return;
    // A lastCol of -1 or past the end means through the last column. The selection changes, but
    // the current cell stays where it is.
    if (lastCol < 0 || lastCol >= ColumnCount())
        lastCol = ColumnCount() - 1;
    if (firstCol < 0)
        firstCol = 0;
    const QItemSelection cells(m_model->index(row, firstCol), m_model->index(row, lastCol));
    selectionModel()->select(cells, QItemSelectionModel::ClearAndSelect);
}

bool CEditGrid::EditFocusedCell() {
    const QModelIndex index = currentIndex();
    if (!index.isValid())
        return false;
    // A cell already being edited counts as success, and the text and selection in its editor are
    // left alone.
    if (IsEditing() && m_editIndex == index)
        return true;
    setFocus();
    if (!edit(index, AllEditTriggers, nullptr))
        return false;
    // An edit started from code or by Enter selects the whole text, so that typing replaces it.
    if (QWidget* editor = OpenEditor())
        DelegateFor(m_model->Column(index.column()).Kind)->SelectAll(editor);
    return true;
}

bool CEditGrid::IsEditing() const {
    return OpenEditor() != nullptr;
}

QWidget* CEditGrid::OpenEditor() const {
    // The view keeps its open editor by index.
    return m_editIndex.isValid() ? indexWidget(m_editIndex) : nullptr;
}

// With check, the text is committed first, and a refusal leaves the editor open and returns false.
// Without check, the typed text is discarded and the result is true.
bool CEditGrid::EndEdit(bool check) {
    QWidget* editor = OpenEditor();
    if (!editor)
        return true;
    if (check && !CommitEditor(editor)) {
        KeepEditorOpen(editor);
        return false;
    }
    m_commitRefused = false;
    // Cleared before the base class closes the editor: a commitData arriving during the close then
    // finds no open editor and writes nothing.
    m_editIndex = QPersistentModelIndex();
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

QString CEditGrid::EditorText() const {
    QWidget* editor = OpenEditor();
    if (!editor)
        return {};
    return DelegateFor(m_model->Column(m_editIndex.column()).Kind)->EditorText(editor);
}

void CEditGrid::SetRowHeight(int row, int height) {
    setRowHeight(row, height);
}

void CEditGrid::FitRowHeights() {
    resizeRowsToContents();
}

int CEditGrid::FindRow(int col, const QString& text, int firstRow, int lastRow) const {
    // A negative or too large lastRow means the last row, so an empty grid gives -1 and the loop
    // does not run.
    if (lastRow < 0 || lastRow >= RowCount())
        lastRow = RowCount() - 1;
    for (int row = qMax(firstRow, 0); row <= lastRow; ++row) {
        if (m_model->Text(row, col) == text)
            return row;
    }
    return -1;
}

bool CEditGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // Tell the owner first, so that it can still choose the editor's kind.
    const bool starts = index.isValid() && (m_model->flags(index) & Qt::ItemIsEditable) &&
                        state() != EditingState && !OpenEditor() &&
                        (trigger == AllEditTriggers || (trigger & editTriggers()));
    if (starts) {
        // The callback may call SetColumnKind for this column; the delegate is installed after it,
        // so the base class creates the editor that fits the new kind.
        if (m_editStart)
            m_editStart(index.row(), index.column());
        InstallDelegate(index.column());
    }
    if (!QTableView::edit(index, trigger, event))
        return false;
    // Recorded after the base class has opened the editor, and not for a call that merely reaches
    // an edit already running.
    if (starts)
        m_editIndex = index;
    return true;
}

bool CEditGrid::CommitEditor(QWidget* editor) {
    if (!m_editIndex.isValid())
        return true;
    const int row = m_editIndex.row();
    const int col = m_editIndex.column();
    const GridColumn& column = m_model->Column(col);
    const QString text = DelegateFor(column.Kind)->EditorText(editor);
    const QString old = m_model->Text(row, col);
    // Unchanged text skips the owner's check, so a cell can be left as it was even if its old text
    // would be refused now.
    if (text == old)
        return true;
    if (m_cellCheck) {
        // While the check runs, commitData and closeEditor return at once. If the check shows a
        // message box, the editor's loss of focus would otherwise commit again or close the editor
        // under it.
        m_checking = true;
        const bool accepted = m_cellCheck(row, col, text);
        m_checking = false;
        if (!accepted)
            return false;
    }
    m_model->SetText(row, col, text);
    // The owner hears of a list choice after the model holds it, so it can read the new text from
    // the cell.
    if (column.Kind == GridKind::List && m_codeChosen)
        m_codeChosen(row, col, text);
    return true;
}

void CEditGrid::commitData(QWidget* editor) {
    if (m_checking || editor != OpenEditor())
        return;
    // This slot cannot return a result, so a refusal is remembered for the closeEditor call that
    // the delegate sends next.
    m_commitRefused = !CommitEditor(editor);
}

void CEditGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (m_checking)
        return;
    // The flag is used up here, so one refusal blocks one close; the next attempt commits and is
    // judged afresh.
    if (m_commitRefused && editor == OpenEditor()) {
        m_commitRefused = false;
        KeepEditorOpen(editor);
        return;
    }
    m_commitRefused = false;
    if (editor == OpenEditor())
        m_editIndex = QPersistentModelIndex();
    QTableView::closeEditor(editor, hint);
}

void CEditGrid::KeepEditorOpen(QWidget* editor) {
    // A click elsewhere may already have moved the focus: bring it back to
    // the cell being edited once the click is over.
    const QPersistentModelIndex index = m_editIndex;
    QPointer<QWidget> guard(editor);
    // The zero timer runs once the current event has been handled. By then the editor may be
    // deleted or its row removed, which the guarded pointer and the persistent index reveal.
    QTimer::singleShot(0, this, [this, index, guard] {
        if (!guard || !index.isValid())
            return;
        if (currentIndex() != index)
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        if (!guard->isActiveWindow())
            guard->activateWindow();
        guard->setFocus();
    });
    editor->setFocus();
}

bool CEditGrid::MayLeaveRow(int targetRow) {
    const QModelIndex current = currentIndex();
    // Moving within the row needs no permission. m_leaving lets moves made by the owner's own row
    // check pass, which would otherwise start the check again.
    if (!m_rowLeave || m_leaving || !current.isValid() || targetRow == current.row())
        return true;
    // The open edit ends first, with its check, so that the owner judges the
    // row as the user left it and nothing typed is lost.
    if (QWidget* editor = OpenEditor()) {
        if (!CommitEditor(editor)) {
            KeepEditorOpen(editor);
            return false;
        }
    }
    m_leaving = true;
    // The owner is asked after the commit, so the model already holds the typed text even when the
    // row is then refused.
    const bool allowed = m_rowLeave(current.row());
    m_leaving = false;
    return allowed;
}

QModelIndex CEditGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    QModelIndex target = QTableView::moveCursor(action, modifiers);
    // Tab skips the number column.
    if (target.isValid() && target.column() == 0 &&
        (action == MoveNext || action == MovePrevious)) {
        const QModelIndex saved = currentIndex();
        // The base class computes a move from the current cell, so the number cell is made current
        // for a moment and the move repeated. Tab from the end of row 2 gives row 3, column 0, and
        // the second step gives row 3, column 1.
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
        target = QTableView::moveCursor(action, modifiers);
        selectionModel()->setCurrentIndex(saved, QItemSelectionModel::NoUpdate);
    }
    if (target.isValid() && !MayLeaveRow(target.row())) {
        // Returning the current cell makes the move a no-op; the flag tells keyPressEvent that the
        // key was refused rather than unused.
        m_moveRefused = true;
        return currentIndex();
    }
    return target;
}

void CEditGrid::mousePressEvent(QMouseEvent* event) {
    const QModelIndex target = indexAt(event->position().toPoint());
    // A refused press does not reach the base class, so neither the current cell nor the selection
    // changes.
    if (target.isValid() && !MayLeaveRow(target.row())) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void CEditGrid::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier && !IsEditing()) {
        // If the cell cannot be edited, Enter goes on to the base class like other keys.
        if (EditFocusedCell()) {
            event->accept();
            return;
        }
    }
    // A refused move is still the grid's key: it must not move the focus
    // to the next widget nor be offered again.
    m_moveRefused = false;
    QTableView::keyPressEvent(event);
    if (m_moveRefused)
        event->accept();
    m_moveRefused = false;
}

}  // namespace vesmar
