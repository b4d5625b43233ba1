/*
 * Edits a job's commands text as grid rows of command, event and watched field. SetCommands only
 * keeps the text; the first show event parses it into the grid, and LeavePage turns changed rows
 * back into text. The text in m_text is therefore the page's result, while the grid is a working
 * copy that counts only once the page has been shown. Row checks run when a row is left, through
 * the row buttons and on leaving the page, and they share CheckRow.
 */
#include "ui/VsmCmdPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/UiText.h"
#include "res/CardTexts.h"
#include "res/ErrorText.h"
#include "ui/EditGrid.h"
#include "ui/FormLabels.h"
#include "ui/GridRows.h"
#include "ui/Warning.h"

namespace vesmar {
namespace {

constexpr unsigned kErrorCommandsSyntax = 36;
constexpr int kNewRowHeight = 32;

}  // namespace

CVsmCmdPage::CVsmCmdPage(const QString& tabText, QWidget* parent)
    : CPropPage(tabText, parent),
      m_grid(new CEditGrid(this)),
      m_add(new QPushButton(UiText(kCardRowAdd), this)),
      m_insert(new QPushButton(UiText(kCardRowInsert), this)),
      m_delete(new QPushButton(UiText(kCardRowDelete), this)) {
    setObjectName(QStringLiteral("CVsmCmdPage"));
    GridColumn command;
    command.Title = UiText(kCmdCommandHeading);
    command.Width = 240;
    command.Kind = GridKind::MultiLineText;
    GridColumn event;
    event.Title = UiText(kCmdEventHeading);
    event.Width = 80;
    event.Align = Qt::AlignHCenter | Qt::AlignVCenter;
    event.Kind = GridKind::List;
    event.ListText = QString::fromLatin1(kEventList);
    GridColumn field;
    field.Title = UiText(kCmdFieldHeading);
    field.Width = 100;
    m_grid->SetColumns({command, event, field});

    QLabel* label = BuddyLabel(kCmdTableLabel, m_grid, this);
    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addStretch(1);
    top->addWidget(m_add);
    top->addWidget(m_insert);
    top->addWidget(m_delete);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    setTabOrder(m_add, m_insert);
    setTabOrder(m_insert, m_delete);
    setTabOrder(m_delete, m_grid);

    SetCellCheckWithWarning(m_grid, this, CheckCommandCell);
    // Picking another event can turn the field cell on or off, so the rule is applied at once.
    m_grid->SetCodeChosen([this](int row, int col, const QString&) {
        if (col == kCmdEvent)
            SetFieldEditable(row);
    });
    m_grid->SetRowLeave([this](int row) { return CheckRow(row); });

    // The event must be set before SetFieldEditable, which reads it back from the grid to decide
    // on the field cell.
    auto newRow = [this](int row) {
        m_grid->SetCellText(row, kCmdEvent, QStringLiteral("OnStart"));
        m_grid->SetRowHeight(row, kNewRowHeight);
        SetFieldEditable(row);
    };
    ConnectRowButtons(
        m_add, m_insert, m_delete, m_grid, [this](int row) { return CheckRow(row); }, newRow,
        kCmdCommand);
}

void CVsmCmdPage::SetCommands(const std::string& text) {
    m_text = text;
    // Makes the next show event parse the new text; until then LeavePage accepts the page and
    // leaves the text alone.
    m_shown = false;
    m_grid->DeleteAllRows();
}

void CVsmCmdPage::showEvent(QShowEvent* event) {
    if (!m_shown) {
        m_shown = true;
        FillGrid();
    }
    QWidget::showEvent(event);
    // The zero timer opens the cell editor from the event loop, after the show event has been
    // handled. With m_grid as its context, the call is dropped if the grid is destroyed first.
    if (m_grid->FocusRow() >= 0 && m_grid->FocusColumn() >= 1)
        QTimer::singleShot(0, m_grid, [grid = m_grid] { grid->EditFocusedCell(); });
}

// Allows a field only for events that use one. For other events the cell is emptied before it is
// locked, so no stale field name reaches the commands text.
void CVsmCmdPage::SetFieldEditable(int row) {
    const bool watched = EventHasField(m_grid->CellText(row, kCmdEvent).toStdString());
    if (!watched)
        m_grid->SetCellText(row, kCmdField, QString());
    m_grid->SetCellReadOnly(row, kCmdField, !watched);
}

void CVsmCmdPage::FillGrid() {
    m_grid->DeleteAllRows();
    std::vector<CommandRow> rows;
    // A syntax error does not stop the fill: whatever rows the parser delivered are still shown.
    if (!RowsFromCommands(m_text, rows))
        ShowWarning(this, QString::fromStdString(GetErrorText(kErrorCommandsSyntax, "")));
    for (const CommandRow& values : rows) {
        const int row = m_grid->AppendRow();
        m_grid->SetCellText(row, kCmdCommand, QString::fromStdString(values.Command));
        m_grid->SetCellText(row, kCmdEvent, QString::fromStdString(values.Event));
        m_grid->SetCellText(row, kCmdField, QString::fromStdString(values.Field));
        m_grid->SetCellReadOnly(row, kCmdField, !EventHasField(values.Event));
    }
    m_grid->FitRowHeights();
    // Read back from the grid rather than copied from the parsed rows, so LeavePage later compares
    // two results of the same conversion.
    m_loadedRows = GridRows();
    if (!rows.empty()) {
        m_grid->FocusCell(0, kCmdCommand);
        m_grid->SelectRow(0);
    }
}

std::vector<CommandRow> CVsmCmdPage::GridRows() const {
    std::vector<CommandRow> rows;
    for (int row = 0; row < m_grid->RowCount(); ++row) {
        CommandRow values;
        values.Command = m_grid->CellText(row, kCmdCommand).toStdString();
        values.Event = m_grid->CellText(row, kCmdEvent).toStdString();
        values.Field = m_grid->CellText(row, kCmdField).toStdString();
        rows.push_back(std::move(values));
    }
    return rows;
}

bool CVsmCmdPage::CheckRow(int row) {
    // No focused row, as in an empty grid, counts as passed.
    if (row < 0 || row >= m_grid->RowCount())
        return true;
    std::string message;
    int column = 0;
    // The check receives all rows with the index of the one to judge, and names the column that
    // takes the focus on failure.
    if (CheckCommandRow(GridRows(), row, message, column))
        return true;
    m_grid->setFocus();
    m_grid->FocusCell(row, column);
    m_grid->EditFocusedCell();
    ShowWarning(this, QString::fromStdString(message));
    return false;
}

bool CVsmCmdPage::LeavePage() {
    if (!m_shown)
        return true;
    // An open editor may hold text that is not yet in the cell, so it is closed before any row is
    // read.
    if (!m_grid->EndEdit(true)) {
        m_grid->setFocus();
        return false;
    }
    if (!CheckRow(m_grid->FocusRow()))
        return false;
    const std::vector<CommandRow> rows = GridRows();
    // Unchanged rows leave m_text as it was given, so merely viewing the page does not reformat
    // it.
    if (rows != m_loadedRows) {
        m_text = CommandsText(rows);
        m_loadedRows = rows;
    }
    return true;
}

}  // namespace vesmar
