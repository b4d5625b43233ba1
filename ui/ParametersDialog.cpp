/*
 * Turns a parameters text into grid rows and, on OK, the rows back into text. The constructor
 * parses and fills the grid, CheckCell judges a single text and CheckRow a whole row, and accept()
 * joins the rows. The characters CheckCell refuses include the ones accept() uses as separators in
 * codes and names. Adding, deleting and accepting all settle the open edit first, since the cell
 * texts are read from the grid and not from the editor.
 */
#include "ui/ParametersDialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "engine/db/FieldInfo.h"
#include "engine/pipeline/ParameterList.h"
#include "res/DialogTexts.h"
#include "res/ErrorText.h"
#include "ui/EditGrid.h"
#include "app/UiText.h"
#include "ui/Warning.h"

namespace vesmar {
namespace {

// Grid column numbers, counted from 1 in the order in which the constructor passes the columns to
// SetColumns.
enum Column { kCode = 1, kName = 2, kType = 3, kValue = 4 };

constexpr int kLineLimit = 80;

QString ErrorMessage(unsigned code, const QString& argument = {}) {
    return QString::fromStdString(GetErrorText(code, argument.toStdString()));
}

GridColumn MakeColumn(unsigned title, int width, GridKind kind = GridKind::Text) {
    GridColumn column;
    column.Title = UiText(title);
    column.Width = width;
    column.Kind = kind;
    return column;
}

}  // namespace

CVsmParmDlg::CVsmParmDlg(const std::string& parameters, QWidget* parent)
    : QDialog(parent), m_parameters(parameters), m_grid(new CEditGrid(this)) {
    setWindowTitle(UiText(kParmTitle));
    GridColumn type = MakeColumn(kParmColumnType, 70, GridKind::List);
    type.ListText = QStringLiteral("char\ninteger\nnumeric\ndate\ntime\ntimestamp");
    m_grid->SetColumns({MakeColumn(kParmColumnCode, 70), MakeColumn(kParmColumnName, 130), type,
                        MakeColumn(kParmColumnValue, 70)});
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setAccessibleName(UiText(kParmGridName));

    FieldList records;
    // Only remembered here; exec() tells the user, so building the dialog opens no box.
    m_unreadable = !ParseParameters(parameters, records);
    for (const _FLD_INFO& record : records) {
        const int row = m_grid->AppendRow();
        m_grid->SetCellText(row, kCode, QString::fromStdString(record.Code));
        m_grid->SetCellText(row, kName, QString::fromStdString(record.FieldName));
        m_grid->SetCellText(row, kType, QString::fromStdString(record.TypeText));
        m_grid->SetCellText(row, kValue, QString::fromStdString(record.ValueText));
    }
    m_grid->SetCellCheck(
        [this](int row, int col, const QString& text) { return CheckCell(row, col, text); });
    m_grid->SetRowLeave([this](int row) { return CheckRow(row); });

    auto button = [this](QStyle::StandardPixmap icon, unsigned text) {
        auto* b = new QPushButton(style()->standardIcon(icon), UiText(text), this);
        // A click must not take the focus from an open edit: the button's own
        // handler ends the edit with its check, so a refusal is told once.
        b->setFocusPolicy(Qt::TabFocus);
        return b;
    };
    QPushButton* ok = button(QStyle::SP_DialogOkButton, kButtonOk);
    QPushButton* cancel = button(QStyle::SP_DialogCancelButton, kButtonCancel);
    QPushButton* add = button(QStyle::SP_FileDialogNewFolder, kButtonAdd);
    QPushButton* insert = button(QStyle::SP_ArrowRight, kButtonInsert);
    QPushButton* remove = button(QStyle::SP_TrashIcon, kButtonDelete);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CVsmParmDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CVsmParmDlg::reject);
    connect(add, &QPushButton::clicked, this, [this] { AddRow(false); });
    connect(insert, &QPushButton::clicked, this, [this] { AddRow(true); });
    connect(remove, &QPushButton::clicked, this, &CVsmParmDlg::DeleteRow);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    buttons->addWidget(add);
    buttons->addWidget(insert);
    buttons->addWidget(remove);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    setTabOrder(m_grid, ok);
    setTabOrder(ok, cancel);
    setTabOrder(cancel, add);
    setTabOrder(add, insert);
    setTabOrder(insert, remove);
    resize(520, 300);

    if (m_grid->RowCount() > 0) {
        m_grid->FocusCell(0, kCode);
        m_grid->SelectRow(0);
        m_grid->EditFocusedCell();
    }
}

int CVsmParmDlg::exec() {
    // The box belongs to the parent because the dialog itself is not shown yet.
    if (m_unreadable)
        ShowWarning(parentWidget(), ErrorMessage(33), windowTitle());
    return QDialog::exec();
}

// Judges one text by its column; an empty text passes here and is left to CheckRow. The comma is
// refused in all columns because accept() puts it between items.
bool CVsmParmDlg::CheckCell(int, int col, const QString& text) {
    if (text.contains(QLatin1Char(','))) {
        ShowWarning(this, ErrorMessage(92, QStringLiteral(",")), windowTitle());
        return false;
    }
    static const QString kCodeForbidden = QStringLiteral(" \t~`!@#$%^&*()-+=|\\<>?/");
    bool bad = false;
    // A code stands between the type's space and the "(" of the name, so neither may occur in it.
    // "rate1" passes, "1rate" fails on its leading digit and "rate 1" on the space.
    if (col == kCode) {
        bad = !text.isEmpty() && text.front().isDigit();
        for (QChar c : text) bad = bad || kCodeForbidden.contains(c);
    } else if (col == kName) {
        // The name is written between parentheses, so it may not contain one itself.
        bad = text.contains(QLatin1Char('(')) || text.contains(QLatin1Char(')'));
    }
    if (bad) {
        ShowWarning(this, ErrorMessage(93, text), windowTitle());
        return false;
    }
    return true;
}

void CVsmParmDlg::Refuse(int row, int col, const QString& text) {
    // The box first: it takes the focus, which would end an edit opened before it.
    ShowWarning(this, text, windowTitle());
    FocusAndEdit(row, col);
}

// Requires a code, then a unique code, then a name, and stops at the first failure with the cell
// at fault in edit. A row outside the grid passes, so callers can hand over FocusRow() even when
// no row is focused.
bool CVsmParmDlg::CheckRow(int row) {
    if (row < 0 || row >= m_grid->RowCount())
        return true;
    const QString code = m_grid->CellText(row, kCode);
    if (code.isEmpty()) {
        Refuse(row, kCode, ErrorMessage(8));
        return false;
    }
    for (int other = 0; other < m_grid->RowCount(); ++other) {
        // The comparison is case-sensitive: "Id" and "id" count as two codes.
        if (other != row && m_grid->CellText(other, kCode) == code) {
            Refuse(row, kCode, ErrorMessage(19, code));
            return false;
        }
    }
    if (m_grid->CellText(row, kName).isEmpty()) {
        Refuse(row, kName, ErrorMessage(9));
        return false;
    }
    return true;
}

void CVsmParmDlg::FocusAndEdit(int row, int col) {
    m_grid->FocusCell(row, col);
    m_grid->SelectRow(row);
    m_grid->EditFocusedCell();
}

// Adds a row only after the open edit and the focused row have passed their checks, so an
// incomplete row has to be finished or deleted first.
void CVsmParmDlg::AddRow(bool insert) {
    if (!m_grid->EndEdit(true)) {
        m_grid->setFocus();
        return;
    }
    const int focused = m_grid->FocusRow();
    if (!CheckRow(focused))
        return;
    // The new row goes before the focused one for an insert; -1 is passed for an add, or when no
    // row is focused.
    const int row = m_grid->InsertRow(insert && focused >= 0 ? focused : -1);
    m_grid->SetCellText(row, kType, QStringLiteral("char"));
    FocusAndEdit(row, kCode);
}

void CVsmParmDlg::DeleteRow() {
    // The edit is dropped rather than checked, so a row with a refused text can still be deleted.
    m_grid->EndEdit(false);
    const int row = m_grid->FocusRow();
    const int col = m_grid->FocusColumn();
    if (row < 0)
        return;
    m_grid->DeleteRow(row);
    if (m_grid->RowCount() == 0)
        return;
    // Deleting row 2 of 3 leaves 2 rows and min(2, 1) puts the focus on row 1; deleting row 0
    // stays at 0.
    FocusAndEdit(qMin(row, m_grid->RowCount() - 1), col);
}

// Overrides the dialog's OK: any refusal returns before QDialog::accept(), which keeps the dialog
// open and m_parameters unchanged.
void CVsmParmDlg::accept() {
    if (!m_grid->EndEdit(true)) {
        m_grid->setFocus();
        return;
    }
    if (!CheckRow(m_grid->FocusRow()))
        return;
    QString text;
    qsizetype line = 0;
    for (int row = 0; row < m_grid->RowCount(); ++row) {
        // Builds "type code(name)", then "=value" only if there is a value, then a comma except
        // after the last row. A row of char, id, Client and 5 that is not the last gives "char
        // id(Client)=5,", 18 characters.
        QString item = m_grid->CellText(row, kType) + QLatin1Char(' ') +
                       m_grid->CellText(row, kCode) + QLatin1Char('(') +
                       m_grid->CellText(row, kName) + QLatin1Char(')');
        const QString value = m_grid->CellText(row, kValue);
        if (!value.isEmpty())
            item += QLatin1Char('=') + value;
        if (row + 1 < m_grid->RowCount())
            item += QLatin1Char(',');
        // The comma counts towards the line, the line break does not. With 62 characters on the
        // line an 18-character item makes exactly 80 and stays; with 63 it moves to a new line,
        // whose count restarts at 18. An item is never split.
        if (line + item.size() > kLineLimit) {
            text += QStringLiteral("\r\n");
            line = 0;
        }
        text += item;
        line += item.size();
    }
    m_parameters = text.toStdString();
    QDialog::accept();
}

}  // namespace vesmar
