/*
 * Edits one table's settings and its field map. SetValues keeps the values and calls Load, which
 * fills the plain controls at once but leaves the grid empty until the next show event parses the
 * map text. The results return by two routes: Store copies the plain controls into m_values, while
 * LeavePage checks the grid and writes the map text there. Dropping down the table box queries the
 * destination for table names, using the schema typed at that moment. The m_shown flag guards all
 * of this, so a page not shown since Load hands back its values untouched.
 */
#include "ui/VsmTabPage.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "app/UiText.h"
#include "res/CardTexts.h"
#include "res/ErrorText.h"
#include "res/TextIds.h"
#include "ui/EditGrid.h"
#include "ui/FormLabels.h"
#include "ui/GridRows.h"
#include "ui/TableList.h"
#include "ui/Warning.h"

namespace vesmar {
namespace {

constexpr unsigned kErrorMapSyntax = 34;

// Builds one grid column, always centred vertically. A null list leaves ListText at its default,
// as number and text columns need no choices.
GridColumn Column(unsigned title, int width, Qt::Alignment align, GridKind kind,
                  const char* list = nullptr) {
    GridColumn column;
    column.Title = UiText(title);
    column.Width = width;
    column.Align = align | Qt::AlignVCenter;
    column.Kind = kind;
    if (list)
        column.ListText = QString::fromUtf8(list);
    return column;
}

}  // namespace

void CTableCombo::showPopup() {
    // Emitted before the base class opens the popup. The connected slot runs synchronously within
    // the emit, so the popup already shows the fresh items.
    emit AboutToDropDown();
    QComboBox::showPopup();
}

CVsmTabPage::CVsmTabPage(const QString& tabText, QWidget* parent)
    : CPropPage(tabText, parent),
      m_owner(new QLineEdit(this)),
      m_table(new CTableCombo(this)),
      m_process(new QComboBox(this)),
      m_condition(new QPlainTextEdit(this)),
      m_grid(new CEditGrid(this)),
      m_add(new QPushButton(UiText(kCardRowAdd), this)),
      m_insert(new QPushButton(UiText(kCardRowInsert), this)),
      m_delete(new QPushButton(UiText(kCardRowDelete), this)) {
    setObjectName(QStringLiteral("CVsmTabPage"));
    m_table->setEditable(true);
    m_table->setInsertPolicy(QComboBox::InsertAlphabetically);
    m_process->addItems({UiText(kTextProcessCreate), UiText(kTextProcessAdd),
                         UiText(kTextProcessReplace), UiText(kTextProcessFull)});
    m_condition->setTabChangesFocus(true);
    // Three text lines plus 12 pixels: a line spacing of 16 gives a height of 60.
    m_condition->setFixedHeight(m_condition->fontMetrics().lineSpacing() * 3 + 12);

    // Three digits without a sign limit the length to 0 to 999; the precision gets two digits, 0
    // to 99.
    GridColumn length = Column(kTabLengthHeading, 50, Qt::AlignRight, GridKind::Number);
    length.DigitsBefore = 3;
    length.Signed = false;
    GridColumn precision = Column(kTabPrecisionHeading, 40, Qt::AlignRight, GridKind::Number);
    precision.DigitsBefore = 2;
    precision.Signed = false;
    m_grid->SetColumns({
        Column(kTabFieldHeading, 80, Qt::AlignLeft, GridKind::Text),
        Column(kTabFlagHeading, 40, Qt::AlignHCenter, GridKind::List, kFlagList),
        Column(kTabTypeHeading, 80, Qt::AlignLeft, GridKind::List, kTypeList),
        length,
        precision,
        Column(kTabMarkerHeading, 40, Qt::AlignHCenter, GridKind::List, kMarkerList),
        Column(kTabValueHeading, 90, Qt::AlignLeft, GridKind::Text),
    });

    auto* mapLabel = BuddyLabel(kTabMapLabel, m_grid, this);
    auto* layout = new QGridLayout(this);
    layout->addWidget(BuddyLabel(kTabOwnerLabel, m_owner, this), 0, 0);
    layout->addWidget(m_owner, 0, 1);
    layout->addWidget(BuddyLabel(kTabTableLabel, m_table, this), 0, 2);
    layout->addWidget(m_table, 0, 3);
    layout->addWidget(BuddyLabel(kTabProcessLabel, m_process, this), 0, 4);
    layout->addWidget(m_process, 0, 5);
    layout->addWidget(BuddyLabel(kTabConditionLabel, m_condition, this), 1, 0, 1, 6);
    layout->addWidget(m_condition, 2, 0, 1, 6);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(mapLabel);
    buttons->addStretch(1);
    buttons->addWidget(m_add);
    buttons->addWidget(m_insert);
    buttons->addWidget(m_delete);
    layout->addLayout(buttons, 3, 0, 1, 6);
    layout->addWidget(m_grid, 4, 0, 1, 6);
    layout->setColumnStretch(1, 1);
    layout->setColumnStretch(3, 2);
    layout->setRowStretch(4, 1);

    setTabOrder(m_owner, m_table);
    setTabOrder(m_table, m_process);
    setTabOrder(m_process, m_condition);
    setTabOrder(m_condition, m_add);
    setTabOrder(m_add, m_insert);
    setTabOrder(m_insert, m_delete);
    setTabOrder(m_delete, m_grid);

    connect(m_table, &CTableCombo::AboutToDropDown, this, &CVsmTabPage::FillTableList);

    SetCellCheckWithWarning(m_grid, this, CheckFieldMapCell);
    // The type decides which size cells apply, so a newly picked type updates them immediately.
    m_grid->SetCodeChosen([this](int row, int col, const QString&) {
        if (col == kMapType)
            ApplySizeRuleToRow(row);
    });
    m_grid->SetRowLeave([this](int row) { return CheckRow(row); });

    // New rows go through PutRow with default values, so their size cells get the same locking as
    // loaded rows.
    ConnectRowButtons(
        m_add, m_insert, m_delete, m_grid, [this](int row) { return CheckRow(row); },
        [this](int row) { PutRow(row, FieldMapRow()); }, kMapField);
}

void CVsmTabPage::SetValues(const TableValues& values, const std::string& destConnect) {
    m_values = values;
    m_connect = destConnect;
    // The table list must come from the new destination, not from a connection still open on the
    // old string.
    m_connection.Close();
    Load();
}

void CVsmTabPage::Load() {
    const TableValues& values = m_values;
    m_owner->setText(QString::fromStdString(values.Owner));
    // Clearing also wipes the edit text, so the table name is set afterwards. The list stays empty
    // until the box is dropped down.
    m_table->clear();
    m_table->setEditText(QString::fromStdString(values.Table));
    // Values outside 0 to 3 select the first mode: 7 shows as 0, while m_values keeps the 7 until
    // Store.
    m_process->setCurrentIndex(values.Process >= 0 && values.Process <= 3 ? values.Process : 0);
    m_condition->setPlainText(QString::fromStdString(values.Condition));
    // Makes the next show event rebuild the grid from the map text. Grid edits that LeavePage has
    // not yet written are lost here.
    m_shown = false;
    m_grid->DeleteAllRows();
}

void CVsmTabPage::showEvent(QShowEvent* event) {
    if (!m_shown) {
        // Set before the fill, so another show event arriving during it does not start a second
        // one.
        m_shown = true;
        FillGrid();
    }
    QWidget::showEvent(event);
    // Opening the editor waits for the event loop, when the show event is finished; the timer is
    // dropped if the grid is destroyed.
    if (m_grid->FocusRow() >= 0 && m_grid->FocusColumn() >= 1)
        QTimer::singleShot(0, m_grid, [grid = m_grid] { grid->EditFocusedCell(); });
}

void CVsmTabPage::PutRow(int row, const FieldMapRow& values) {
    m_grid->SetCellText(row, kMapField, QString::fromStdString(values.Field));
    m_grid->SetCellText(row, kMapFlag, QString::fromStdString(values.Flag));
    m_grid->SetCellText(row, kMapType, QString::fromStdString(values.Type));
    m_grid->SetCellText(row, kMapLength, QString::fromStdString(values.Length));
    m_grid->SetCellText(row, kMapPrecision, QString::fromStdString(values.Precision));
    m_grid->SetCellText(row, kMapMarker, QString::fromStdString(values.Marker));
    m_grid->SetCellText(row, kMapValue, QString::fromStdString(values.Value));
    // Comes last because the rule reads type, length and precision back from the cells just
    // written.
    ApplySizeRuleToRow(row);
}

// Brings the two size cells in line with the row's type. Only the three values the rule works on
// are copied out of the grid; the possibly adjusted length and precision are written back, and the
// returned flags say which cell stays editable.
void CVsmTabPage::ApplySizeRuleToRow(int row) {
    FieldMapRow values;
    values.Type = m_grid->CellText(row, kMapType).toStdString();
    values.Length = m_grid->CellText(row, kMapLength).toStdString();
    values.Precision = m_grid->CellText(row, kMapPrecision).toStdString();
    const SizeCells cells = ApplySizeRule(values);
    m_grid->SetCellText(row, kMapLength, QString::fromStdString(values.Length));
    m_grid->SetCellText(row, kMapPrecision, QString::fromStdString(values.Precision));
    m_grid->SetCellReadOnly(row, kMapLength, !cells.Length);
    m_grid->SetCellReadOnly(row, kMapPrecision, !cells.Precision);
}

void CVsmTabPage::FillGrid() {
    m_grid->DeleteAllRows();
    std::vector<FieldMapRow> rows;
    // The warning does not end the fill: rows the parser delivered are still put in the grid.
    if (!RowsFromFieldMap(m_values.Columns, rows))
        ShowWarning(this, QString::fromStdString(GetErrorText(kErrorMapSyntax)));
    for (const FieldMapRow& values : rows) PutRow(m_grid->AppendRow(), values);
    // Taken after PutRow has applied the size rule, so adjustments made by the rule do not count
    // as edits by the user.
    m_loadedRows = GridRows();
    if (!rows.empty()) {
        m_grid->FocusCell(0, kMapField);
        m_grid->SelectRow(0);
    }
}

std::vector<FieldMapRow> CVsmTabPage::GridRows() const {
    std::vector<FieldMapRow> rows;
    for (int row = 0; row < m_grid->RowCount(); ++row) {
        FieldMapRow values;
        values.Field = m_grid->CellText(row, kMapField).toStdString();
        values.Flag = m_grid->CellText(row, kMapFlag).toStdString();
        values.Type = m_grid->CellText(row, kMapType).toStdString();
        values.Length = m_grid->CellText(row, kMapLength).toStdString();
        values.Precision = m_grid->CellText(row, kMapPrecision).toStdString();
        values.Marker = m_grid->CellText(row, kMapMarker).toStdString();
        values.Value = m_grid->CellText(row, kMapValue).toStdString();
        rows.push_back(std::move(values));
    }
    return rows;
}

// Puts the user back into the offending cell with its editor open, then explains the refusal.
void CVsmTabPage::RefuseCell(int row, int column, const std::string& message) {
    m_grid->setFocus();
    m_grid->FocusCell(row, column);
    m_grid->EditFocusedCell();
    ShowWarning(this, QString::fromStdString(message));
}

bool CVsmTabPage::CheckRow(int row) {
    // A negative or outdated index passes, so an empty grid does not keep the user on the page.
    if (row < 0 || row >= m_grid->RowCount())
        return true;
    // A working copy of all rows: the check may alter it, and nothing reaches the grid unless
    // copied back below.
    std::vector<FieldMapRow> rows = GridRows();
    std::string message;
    int column = 0;
    if (!CheckFieldMapRow(rows, row, message, column)) {
        RefuseCell(row, column, message);
        return false;
    }
    // The check may have given a numeric type its precision "0".
    m_grid->SetCellText(row, kMapPrecision, QString::fromStdString(rows[row].Precision));
    return true;
}

// Refills the drop-down each time it opens, so a changed schema takes effect without a reload. The
// typed name is saved first and restored last, because both clearing the box and adding its first
// item change the edit text.
void CVsmTabPage::FillTableList() {
    const QString typed = m_table->currentText();
    m_table->clear();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::vector<std::string> tables;
    std::string message;
    const bool listed =
        ListTables(m_connection, m_connect, m_owner->text().toStdString(), tables, message);
    QApplication::restoreOverrideCursor();
    for (const std::string& table : tables) m_table->addItem(QString::fromStdString(table));
    // The catalog orders rows by schema before name, so a listing across schemas would not be
    // alphabetical by itself.
    m_table->model()->sort(0);
    // Also keeps a name that is missing from the list, or one typed while the listing failed.
    m_table->setEditText(typed);
    if (!listed) {
        // Shown once the list has been handled, as the drop-down would
        // otherwise swallow the box.
        QTimer::singleShot(0, this, [this, text = QString::fromStdString(message)] {
            m_table->hidePopup();
            ShowWarning(this, text);
        });
    }
}

void CVsmTabPage::Store() {
    // After Load the controls of an unseen page may differ from the values, for instance in a
    // process mode that was out of range.
    if (!m_shown)
        return;
    // The field map text is written when the page is left.
    m_values.Owner = m_owner->text().toStdString();
    m_values.Table = m_table->currentText().toStdString();
    m_values.Process = m_process->currentIndex();
    m_values.Condition = m_condition->toPlainText().toStdString();
}

bool CVsmTabPage::LeavePage() {
    if (!m_shown)
        return true;
    // Commits the open cell editor first; otherwise its text would be missing from the row check
    // and the map.
    if (!m_grid->EndEdit(true)) {
        m_grid->setFocus();
        return false;
    }
    // Only the focused row is checked here, as the others were checked when the focus left them.
    if (!CheckRow(m_grid->FocusRow()))
        return false;
    const std::vector<FieldMapRow> rows = GridRows();
    // Compares cell contents with the last loaded or written state; changing a cell and changing
    // it back leaves the map text alone.
    if (rows != m_loadedRows) {
        m_values.Columns = FieldMapText(rows);
        // The written rows become the new baseline, so leaving again without edits does not
        // rewrite the text.
        m_loadedRows = rows;
    }
    return true;
}

}  // namespace vesmar
