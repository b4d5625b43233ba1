/*
 * Lays out the about box once, in the constructor, and afterwards only reports the state of its
 * check box. Nothing is stored here: a caller reads ShowAtStart() after the dialog has closed and
 * while it still exists, since the check box is its child.
 */
#include "app/AboutDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "app/Icons.h"
#include "app/UiText.h"
#include "res/ShellTexts.h"

namespace vesmar {

CAboutDlg::CAboutDlg(bool showAtStart, QWidget* parent) : QDialog(parent) {
    setWindowTitle(UiText(kShellAboutTitle));
    auto* icon = new QLabel(this);
    icon->setPixmap(ProgramIcon().pixmap(48, 48));
    icon->setAccessibleName(UiText(kShellAboutIcon));
    auto* version = new QLabel(UiText(kShellAboutVersion), this);
    QFont bold = version->font();
    bold.setBold(true);
    version->setFont(bold);
    auto* text = new QLabel(UiText(kShellAboutText), this);
    text->setWordWrap(true);
    m_showAtStart = new QCheckBox(UiText(kShellAboutSplash), this);
    m_showAtStart->setChecked(showAtStart);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* grid = new QGridLayout(this);
    // The icon spans the version and text rows; top alignment keeps it level with the version when
    // the text wraps to several lines.
    grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(version, 0, 1);
    grid->addWidget(text, 1, 1);
    grid->addWidget(m_showAtStart, 2, 1);
    grid->addWidget(buttons, 3, 0, 1, 2);
    // Spare width goes to the text column, so the icon stays at the left edge.
    grid->setColumnStretch(1, 1);
    setMinimumWidth(360);
}

bool CAboutDlg::ShowAtStart() const {
    return m_showAtStart->isChecked();
}

}  // namespace vesmar
