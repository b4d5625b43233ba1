// CListPPLView: the list window "Профили данных" of the registered
// pipelines (AppSettings().Pipelines and the stored "Count"/"PPL<n>"
// values). It shows file and name with an icon by type, refreshes, moves the
// focus, deletes registrations and opens the focused pipeline in the
// pipeline card, of which it keeps at most one.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "app/ChildFrame.h"
#include "app/CommandTarget.h"

class QTableWidget;

namespace vesmar {

class CMainFrame;

class CListPPLView : public QWidget, public CChildView, public CommandTarget {
    Q_OBJECT
public:
    // Makes the view of a new pipeline card: a widget that also answers the
    // shell's questions (CChildView), titled as its window is. `list` is the
    // list the card tells of a saved entry (list->LoadEntry). The card's
    // layer installs it; until then "Добавить" and "Изменить" open nothing.
    using CardFactory = std::function<QWidget*(CListPPLView* list)>;
    static void SetCardFactory(CardFactory factory);

    explicit CListPPLView(QWidget* parent = nullptr);

    // Command "Профили данных": activates the open list window or opens one.
    static void OpenListWindow(CMainFrame& main);
    // Opens the list window with the registered pipeline at `row` focused,
    // and that pipeline in the card (as "Изменить" does).
    static void OpenRegistered(CMainFrame& main, int row);

    // Reads the stored list again and shows it, keeping the focused row number.
    void Refresh();
    // The focused row; -1 when none.
    int FocusedRow() const;
    QTableWidget* Table() const { return m_table; }
    // The card this list opened, while it is open.
    CChildFrame* Card() const { return m_card; }

    // CommandTarget: the actions 32790 to 32799.
    bool HandlesCommand(unsigned command) const override;
    void RunCommand(unsigned command) override;

    // CChildView: a card saved `entry` (Refresh, then its row gets the
    // focus); whether the list must stay open (its card refuses to close).
    void LoadEntry(const _PPL* entry) override;
    bool MustStayOpen() override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void AddPipeline();
    void EditPipeline();
    void DeletePipeline();
    void FocusRow(int row);
    void CloseList();
    bool OpenCard();
    void LoadFocusedIntoCard();
    CChildFrame* Frame() const;

    QTableWidget* m_table;
    QPointer<CChildFrame> m_card;
};

}  // namespace vesmar
