/*
 * Lets the user arrange a toolbar by moving entries between two lists, and turns the arrangement
 * into text and back. Each list entry carries its command number, 0 for a separator, and that
 * number is what the methods pass on. Fill builds both lists from a layout, the buttons then edit
 * them in place, and Layout reads the right-hand list when the caller wants the result. The
 * toolbar itself is not touched here.
 */
#include "app/ToolbarCustomize.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/UiText.h"
#include "res/ShellTexts.h"

namespace vesmar {

QString FormatToolbarLayout(const std::vector<unsigned>& layout) {
    QStringList parts;
    for (unsigned command : layout) parts << QString::number(command);
    return parts.join(QLatin1Char(','));
}

// Checks only that an entry is a number: "57600,x,,0" gives 57600 and 0. Numbers the bar does not
// know pass through here and are dropped by Fill.
std::vector<unsigned> ParseToolbarLayout(const QString& text) {
    std::vector<unsigned> layout;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const unsigned command = part.trimmed().toUInt(&ok);
        if (ok)
            layout.push_back(command);
    }
    return layout;
}

CToolbarCustomizeDlg::CToolbarCustomizeDlg(
    const QString& barTitle, const std::vector<std::pair<unsigned, QAction*>>& available,
    const std::vector<unsigned>& current, std::vector<unsigned> defaults, QWidget* parent)
    : QDialog(parent), m_actions(available), m_defaults(std::move(defaults)) {
    setWindowTitle(UiFormat(kShellCustomizeTitle, {barTitle}));
    auto* availableLabel = new QLabel(UiText(kShellCustomizeAvailable), this);
    auto* currentLabel = new QLabel(UiText(kShellCustomizeCurrent), this);
    m_available = new QListWidget(this);
    m_current = new QListWidget(this);
    availableLabel->setBuddy(m_available);
    currentLabel->setBuddy(m_current);
    m_available->setAccessibleName(UiPlainText(UiText(kShellCustomizeAvailable)));
    m_current->setAccessibleName(UiPlainText(UiText(kShellCustomizeCurrent)));
    for (QListWidget* list : {m_available, m_current}) list->setIconSize(QSize(16, 16));

    auto* add = new QPushButton(UiText(kShellCustomizeAdd), this);
    auto* remove = new QPushButton(UiText(kShellCustomizeRemove), this);
    auto* up = new QPushButton(UiText(kShellCustomizeUp), this);
    auto* down = new QPushButton(UiText(kShellCustomizeDown), this);
    auto* reset = new QPushButton(UiText(kShellCustomizeReset), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(add, &QPushButton::clicked, this, &CToolbarCustomizeDlg::AddChosen);
    connect(remove, &QPushButton::clicked, this, &CToolbarCustomizeDlg::RemoveChosen);
    connect(up, &QPushButton::clicked, this, [this] { Move(-1); });
    connect(down, &QPushButton::clicked, this, [this] { Move(1); });
    // Only refills the lists; the user can still cancel or go on editing.
    connect(reset, &QPushButton::clicked, this, [this] { Fill(m_defaults); });
    connect(m_available, &QListWidget::itemActivated, this, &CToolbarCustomizeDlg::AddChosen);
    connect(m_current, &QListWidget::itemActivated, this, &CToolbarCustomizeDlg::RemoveChosen);

    auto* middle = new QVBoxLayout;
    middle->addStretch(1);
    for (QPushButton* button : {add, remove, up, down, reset}) middle->addWidget(button);
    middle->addStretch(1);
    auto* grid = new QGridLayout(this);
    grid->addWidget(availableLabel, 0, 0);
    grid->addWidget(currentLabel, 0, 2);
    grid->addWidget(m_available, 1, 0);
    grid->addLayout(middle, 1, 1);
    grid->addWidget(m_current, 1, 2);
    grid->addWidget(buttons, 2, 0, 1, 3);
    resize(560, 380);
    // Comes last, as it needs both lists and the actions in place.
    Fill(current);
}

// The caller owns the returned item until it is put into a list. A number without an action gives
// an item with no text.
QListWidgetItem* CToolbarCustomizeDlg::MakeItem(unsigned command) const {
    auto* item = new QListWidgetItem;
    item->setData(Qt::UserRole, command);
    if (command == 0) {
        item->setText(UiText(kShellSeparator));
        return item;
    }
    for (const auto& [number, action] : m_actions) {
        if (number == command) {
            item->setText(UiPlainText(action->text()));
            item->setIcon(action->icon());
        }
    }
    return item;
}

// The available list holds the separator and every command the bar lacks.
void CToolbarCustomizeDlg::Fill(const std::vector<unsigned>& layout) {
    m_available->clear();
    m_current->clear();
    // The separator is added whatever the layout holds, so the left list is not empty after
    // filling.
    m_available->addItem(MakeItem(0));
    for (const auto& [command, action] : m_actions) {
        if (std::find(layout.begin(), layout.end(), command) == layout.end())
            m_available->addItem(MakeItem(command));
    }
    for (unsigned command : layout) {
        // A layout may name commands this bar does not offer. They are left out of the list and so
        // also out of what Layout returns.
        const bool known =
            command == 0 || std::any_of(m_actions.begin(), m_actions.end(),
                                        [command](const auto& a) { return a.first == command; });
        if (known)
            m_current->addItem(MakeItem(command));
    }
    m_available->setCurrentRow(0);
    // In an empty list no row becomes current; currentRow is then -1, which the methods below
    // check for.
    m_current->setCurrentRow(0);
}

void CToolbarCustomizeDlg::AddChosen() {
    QListWidgetItem* chosen = m_available->currentItem();
    if (!chosen)
        return;
    const unsigned command = chosen->data(Qt::UserRole).toUInt();
    // The new entry goes behind the current one, or to the end when there is none: with row 2
    // current it becomes row 3.
    const int at = m_current->currentRow() < 0 ? m_current->count() : m_current->currentRow() + 1;
    m_current->insertItem(at, MakeItem(command));
    m_current->setCurrentRow(at);
    // A command moves over and can be on the bar once; the separator stays on the left and can be
    // added again and again. takeItem gives up the item, so it is deleted here.
    if (command != 0)
        delete m_available->takeItem(m_available->row(chosen));
}

void CToolbarCustomizeDlg::RemoveChosen() {
    const int row = m_current->currentRow();
    if (row < 0)
        return;
    QListWidgetItem* item = m_current->takeItem(row);
    // The number is read before the item holding it is deleted.
    const unsigned command = item->data(Qt::UserRole).toUInt();
    delete item;
    // A removed command goes to the end of the left list, not to its former place. A separator is
    // just dropped, since the left list still has one.
    if (command != 0)
        m_available->addItem(MakeItem(command));
}

void CToolbarCustomizeDlg::Move(int step) {
    const int row = m_current->currentRow();
    const int target = row + step;
    // The test for row -1 is needed on its own, because a step of 1 would turn it into the valid
    // target 0.
    if (row < 0 || target < 0 || target >= m_current->count())
        return;
    QListWidgetItem* item = m_current->takeItem(row);
    // The target counts rows after the removal, which suits a single step: in A B C, moving A down
    // leaves B C, and inserting at 1 gives B A C.
    m_current->insertItem(target, item);
    m_current->setCurrentRow(target);
}

// Gives the right-hand list from top to bottom. Cancel does not undo the edits, so the caller has
// to look at the dialog's result before using this.
std::vector<unsigned> CToolbarCustomizeDlg::Layout() const {
    std::vector<unsigned> layout;
    for (int i = 0; i < m_current->count(); ++i)
        layout.push_back(m_current->item(i)->data(Qt::UserRole).toUInt());
    return layout;
}

}  // namespace vesmar
