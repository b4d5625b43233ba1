#include "app/PropDlg.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/UiText.h"
#include "res/ShellTexts.h"

namespace vesmar {

CPropPage::CPropPage(const QString& tabText, QWidget* parent)
    : QWidget(parent), m_tabText(tabText) {
    setAccessibleName(tabText.trimmed());
}

CPropDlg::CPropDlg(const QString& caption, QWidget* parent) : QDialog(parent) {
    setWindowTitle(caption);
    setModal(true);
    setSizeGripEnabled(true);
    m_tabs = new QTabWidget(this);
    // The tabs stay in one row and scroll when they do not fit.
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setElideMode(Qt::ElideNone);
    m_tabs->tabBar()->setExpanding(false);
    m_tabs->setAccessibleName(UiText(kShellPageTabs));
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &CPropDlg::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &CPropDlg::reject);
    connect(m_tabs, &QTabWidget::currentChanged, this, &CPropDlg::PageChanging);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addWidget(m_buttons);
}

void CPropDlg::AddPage(CPropPage* page) {
    m_pages.push_back(page);
    m_tabs->addTab(page, page->TabText());
    if (m_current < 0)
        m_current = 0;
}

CPropPage* CPropDlg::ActivePage() const {
    const int index = m_tabs->currentIndex();
    return index < 0 ? nullptr : m_pages.at(index);
}

void CPropDlg::SetActivePage(int index) {
    m_tabs->setCurrentIndex(index);
}

// A page that may not be left keeps its tab.
void CPropDlg::PageChanging(int index) {
    if (m_current >= 0 && m_current != index && m_current < PageCount() && m_loaded) {
        // The page being left stays in view while it checks itself, so that
        // the control it puts the focus on is seen.
        {
            const QSignalBlocker block(m_tabs);
            m_tabs->setCurrentIndex(m_current);
        }
        if (!m_pages[m_current]->CanLeave())
            return;
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(index);
    }
    m_current = index;
}

void CPropDlg::LoadPages() {
    for (CPropPage* page : m_pages) page->Load();
    m_loaded = true;
}

int CPropDlg::exec() {
    if (!m_loaded)
        LoadPages();
    return QDialog::exec();
}

void CPropDlg::accept() {
    if (CPropPage* page = ActivePage(); page && !page->CanLeave())
        return;
    for (CPropPage* page : m_pages) page->Store();
    QDialog::accept();
}

// The sheet opens wide enough for every tab; that size is its smallest.
void CPropDlg::showEvent(QShowEvent* event) {
    if (!m_sized) {
        // The tab bar's own wish is the width of all its tabs side by side.
        const int tabs = m_tabs->tabBar()->sizeHint().width();
        const int frame =
            width() - m_tabs->width() + 2 * style()->pixelMetric(QStyle::PM_TabBarBaseOverlap) + 16;
        if (width() < tabs + frame)
            resize(tabs + frame, height());
    }
    QDialog::showEvent(event);
    if (!m_sized) {
        m_sized = true;
        setMinimumSize(size());
    }
}

}  // namespace vesmar
