// CPropDlg: the modal, resizable property sheet that hosts the settings
// pages and the job sheet of the pipeline card. Pages derive from CPropPage
// and share one protocol: Load() fills the controls from the page's data when
// the sheet opens, CanLeave() may keep the user on the page (and put the
// focus on the offending control), Store() writes the controls back at OK.
// Cancel stores nothing.
#pragma once

#include <QDialog>
#include <vector>

class QDialogButtonBox;
class QTabWidget;

namespace vesmar {

class CPropPage : public QWidget {
    Q_OBJECT

public:
    // `tabText` is shown on the page's tab as it stands.
    explicit CPropPage(const QString& tabText, QWidget* parent = nullptr);

    const QString& TabText() const { return m_tabText; }

    // Controls from the page's data.
    virtual void Load() = 0;
    // Whether the page may be left (another tab, or OK); a page that says no
    // tells the user why.
    virtual bool CanLeave() { return true; }
    // The page's data from the controls.
    virtual void Store() = 0;

private:
    QString m_tabText;
};

class CPropDlg : public QDialog {
    Q_OBJECT

public:
    CPropDlg(const QString& caption, QWidget* parent = nullptr);

    // The sheet takes ownership of the page; pages show in the order added.
    void AddPage(CPropPage* page);
    int PageCount() const { return static_cast<int>(m_pages.size()); }
    CPropPage* Page(int index) const { return m_pages.at(index); }
    CPropPage* ActivePage() const;
    void SetActivePage(int index);

    QTabWidget* Tabs() const { return m_tabs; }
    QDialogButtonBox* Buttons() const { return m_buttons; }

    // Loads every page; exec() does it when the sheet opens.
    void LoadPages();

    int exec() override;
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void PageChanging(int index);

    QTabWidget* m_tabs = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    std::vector<CPropPage*> m_pages;
    int m_current = -1;
    bool m_loaded = false;
    bool m_sized = false;
};

}  // namespace vesmar
