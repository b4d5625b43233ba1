// CEditGrid: the editing grid of the editors and dialogs. A table with one
// fixed header row of column titles and a fixed first column (column 0) of
// row numbers, counted from 1 and renumbered by every insert and delete. The
// owner's data columns are numbered from 1; data rows from 0 (row 0 shows the
// number 1). Each data column has a title, width, alignment and kind; single
// cells can be made read-only. List cells store a code and show its display
// text. The owner is asked through four hooks (see the setters below); every
// other change comes from the owner's calls.
//
// Keyboard as in a spreadsheet: arrows and Tab move the focus, F2 or Enter
// start editing, typing a character starts editing with it, Enter ends the
// edit, Tab ends it and edits the next cell, Escape drops it.
#pragma once

#include <QString>
#include <QTableView>
#include <functional>
#include <vector>

namespace vesmar {

class CEditGridModel;
class CGridDelegate;

enum class GridKind {
    ReadOnly,       // shown, never edited
    Text,           // one-line text
    MultiLineText,  // text with line breaks (Enter breaks the line, Tab ends)
    List,           // drop-down of GridColumn::ListText; the cell holds the code
    Number,         // digits with the limits and sign of GridColumn
    Date,           // "dd.MM.yyyy"
    Time,           // "HH:mm"
    DateTime,       // "dd.MM.yyyy HH:mm"
};

struct GridColumn {
    QString Title;
    int Width = 80;
    Qt::Alignment Align = Qt::AlignLeft | Qt::AlignVCenter;
    GridKind Kind = GridKind::Text;
    // List: entries separated by "\n", each "display\tcode"; an entry without
    // a tab is its own code. Codes are matched without regard to letter case.
    QString ListText;
    // Number: most digits before and after the decimal separator ("."), and
    // whether a leading "-" or "+" is allowed.
    int DigitsBefore = 10;
    int DigitsAfter = 0;
    bool Signed = true;
};

class CEditGrid : public QTableView {
    Q_OBJECT
public:
    // (a) Before an edited cell takes a changed text. Return false to refuse
    // (the owner tells the user why); the editor then stays open. For list
    // cells the text is the code.
    using CellCheck = std::function<bool(int row, int col, const QString& text)>;
    // (b) After a new code was chosen in a list cell and stored.
    using CodeChosen = std::function<void(int row, int col, const QString& code)>;
    // (c) Before the user moves the focus out of `row` (keys, Tab, mouse).
    // Return false to keep it there; the owner may move the focus itself.
    using RowLeave = std::function<bool(int row)>;
    // (d) When editing of a cell starts, before its editor is made: the owner
    // may still change the column's kind (SetColumnKind) for this edit.
    using EditStart = std::function<void(int row, int col)>;

    explicit CEditGrid(QWidget* parent = nullptr);
    ~CEditGrid() override;

    // Columns. Replaces all columns and rows; column 0 (row numbers, title
    // "№", width 30, centred) comes first by itself.
    void SetColumns(const std::vector<GridColumn>& columns);
    int ColumnCount() const;  // with column 0
    const GridColumn& Column(int col) const;
    // Changes the kind (and number limits) of a data column.
    void SetColumnKind(int col, GridKind kind, int digitsBefore = 10, int digitsAfter = 0,
                       bool withSign = true);
    void SetColumnList(int col, const QString& listText);

    // Rows. InsertRow puts an empty row before `row` (row < 0 or beyond the
    // end appends) and returns its number; numbers below follow.
    int RowCount() const;
    int InsertRow(int row);
    int AppendRow();
    void DeleteRow(int row);
    void DeleteAllRows();

    // Cells. CellText is what the cell stores (a list cell's code);
    // CellDisplayText is what it shows.
    QString CellText(int row, int col) const;
    QString CellDisplayText(int row, int col) const;
    void SetCellText(int row, int col, const QString& text);
    void SetCellReadOnly(int row, int col, bool readOnly);
    bool CellReadOnly(int row, int col) const;

    // Focus and selection; -1 when no cell has the focus. FocusCell drops an
    // edit open in another cell (end it first with EndEdit to keep it).
    void FocusCell(int row, int col);
    int FocusRow() const;
    int FocusColumn() const;
    // Selects the data cells of `row` (firstCol..lastCol; -1 = last column).
    void SelectRow(int row, int firstCol = 1, int lastCol = -1);
    // Starts editing the focused cell with its text selected; false when the
    // cell cannot be edited.
    bool EditFocusedCell();
    bool IsEditing() const;
    // Ends the current edit. With `check` the text goes through hook (a) and
    // is stored; false (editor left open) when refused. Without it the edit
    // is dropped and the cell keeps its text. True when nothing is edited.
    bool EndEdit(bool check);
    // The text in the open editor (empty when nothing is edited).
    QString EditorText() const;

    void SetRowHeight(int row, int height);
    void FitRowHeights();

    // First row in firstRow..lastRow (-1 = last row) whose stored text in
    // `col` equals `text` exactly; -1 when none does.
    int FindRow(int col, const QString& text, int firstRow = 0, int lastRow = -1) const;

    void SetCellCheck(CellCheck hook) { m_cellCheck = std::move(hook); }
    void SetCodeChosen(CodeChosen hook) { m_codeChosen = std::move(hook); }
    void SetRowLeave(RowLeave hook) { m_rowLeave = std::move(hook); }
    void SetEditStart(EditStart hook) { m_editStart = std::move(hook); }

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CGridDelegate* DelegateFor(GridKind kind) const;
    void InstallDelegate(int col);
    QWidget* OpenEditor() const;
    // Runs hook (a) and stores the editor's text; false when refused.
    bool CommitEditor(QWidget* editor);
    bool MayLeaveRow(int targetRow);
    void KeepEditorOpen(QWidget* editor);

    CEditGridModel* m_model;
    std::vector<CGridDelegate*> m_delegates;  // one per kind, by GridKind
    QPersistentModelIndex m_editIndex;
    bool m_checking = false;       // hook (a) is running (its box takes the focus)
    bool m_commitRefused = false;  // the last commit was refused: keep the editor
    bool m_leaving = false;        // hook (c) is running
    bool m_moveRefused = false;    // hook (c) refused the key being handled
    CellCheck m_cellCheck;
    CodeChosen m_codeChosen;
    RowLeave m_rowLeave;
    EditStart m_editStart;
};

}  // namespace vesmar
