/*
 * Shows the registered pipelines as a two-column table and runs the row commands on it. The
 * settings hold the list: Refresh copies it into the table, and a deletion rebuilds it from the
 * table and saves it, so a row number doubles as the entry's Index. Adding and editing share one
 * card window, made by the factory given to SetCardFactory and kept in m_card. The card can hold
 * the list open, so closing the list goes through MustStayOpen, which asks the card first.
 */
#include "ui/PipelineList.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMessageBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/Commands.h"
#include "app/Icons.h"
#include "app/MainFrame.h"
#include "app/SettingsStore.h"
#include "app/UiText.h"
#include "res/DialogTexts.h"

namespace vesmar {
namespace {

// Being local to the function, the factory is built at the first call, whatever the order in which
// other statics are set up. It stays empty until SetCardFactory runs, and until then OpenCard
// returns false.
CListPPLView::CardFactory& Factory() {
    static CListPPLView::CardFactory factory;
    return factory;
}

// Icons by pipeline type: transfer, import, export.
QIcon TypeIcon(int type) {
    switch (type) {
        case 1:
            return CommandIcon(kCmdImport);
        case 2:
            return CommandIcon(kCmdExport);
        // Type 0 and every unlisted type get this icon.
        default:
            return CommandIcon(kCmdVesmar);
    }
}

const QRect kCardDefaults(0, 0, 560, 370);
const QRect kListDefaults(0, 0, 400, 300);

// Enter on the list acts as "Изменить"; everything else as usual.
class CEnterFilter : public QObject {
public:
    CEnterFilter(std::function<void()> enter, QObject* parent)
        : QObject(parent), m_enter(std::move(enter)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Return is the main key and Enter the one on the keypad. Returning true swallows the
            // key, so the table does not act on it as well.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_enter();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_enter;
};

}  // namespace

void CListPPLView::SetCardFactory(CardFactory factory) {
    Factory() = std::move(factory);
}

CListPPLView::CListPPLView(QWidget* parent) : QWidget(parent), m_table(new QTableWidget(this)) {
    setWindowTitle(UiText(kListTitle));
    m_table->setAccessibleName(UiText(kListAccessibleName));
    m_table->setColumnCount(2);
    m_table->setHorizontalHeaderLabels({UiText(kListColumnFile), UiText(kListColumnName)});
    m_table->verticalHeader()->hide();
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setShowGrid(true);
    m_table->setWordWrap(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    // The filter is a child of this view, so it does not outlive the `this` held by its callback.
    m_table->installEventFilter(new CEnterFilter([this] { EditPipeline(); }, this));
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this] { EditPipeline(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
    Refresh();
}

void CListPPLView::OpenListWindow(CMainFrame& main) {
    // The window is recognised by its title, so a second call activates the open list instead of
    // making another. FindChildWindow must therefore get the same text as the constructor's
    // setWindowTitle.
    if (QMdiSubWindow* open = main.FindChildWindow(UiText(kListTitle))) {
        main.MdiArea()->setActiveSubWindow(open);
        return;
    }
    auto* view = new CListPPLView;
    auto* frame = new CChildFrame(view, QStringLiteral("ListPpl"));
    frame->setWindowIcon(CommandIcon(kCmdProfiles));
    main.AddChildWindow(frame);
    // A maximized MDI layout leaves the frame's size alone. Otherwise the stored placement is used
    // if placements are saved, and a default size based on the MDI area if not.
    if (AppSettings().SaveMDI && !AppSettings().MaxiMDI)
        frame->SetOuterGeometry(
            CChildFrame::StoredPlacement(QStringLiteral("ListPpl"), kListDefaults));
    else if (!AppSettings().MaxiMDI)
        frame->resize(DefaultChildSize(QStringLiteral("ListPpl"), main.MdiArea(), 0.5, 0.6,
                                       kListDefaults.size()));
    // File gets one third of the width, the name the rest.
    view->m_table->setColumnWidth(0, frame->width() / 3);
    view->m_table->setFocus();
}

// Opens or activates the list and then edits the given row, as if the user had chosen it. With a
// row outside the table the list is still shown, but no card opens.
void CListPPLView::OpenRegistered(CMainFrame& main, int row) {
    OpenListWindow(main);
    QMdiSubWindow* list = main.FindChildWindow(UiText(kListTitle));
    auto* view = list ? qobject_cast<CListPPLView*>(list->widget()) : nullptr;
    if (!view || row < 0 || row >= view->m_table->rowCount())
        return;
    view->FocusRow(row);
    view->EditPipeline();
}

void CListPPLView::Refresh() {
    // Taken before the rows are removed, because emptying the table also loses the current cell.
    const int remembered = FocusedRow();
    m_table->setRowCount(0);
    LoadPipelines();
    const std::vector<_PPL>& pipelines = AppSettings().Pipelines;
    m_table->setRowCount(int(pipelines.size()));
    for (size_t i = 0; i < pipelines.size(); ++i) {
        auto* file = new QTableWidgetItem(TypeIcon(pipelines[i].Type),
                                          QString::fromStdString(pipelines[i].File));
        // The type is shown only as an icon, so its number is stored with the item; editing and
        // deletion read it back from there.
        file->setData(Qt::UserRole, pipelines[i].Type);
        m_table->setItem(int(i), 0, file);
        m_table->setItem(int(i), 1,
                         new QTableWidgetItem(QString::fromStdString(pipelines[i].Name)));
    }
    // The remembered row is fitted into the new table: 4 becomes 2 when three rows are left, and
    // -1 (no focus) becomes 0.
    if (m_table->rowCount() > 0)
        FocusRow(qBound(0, remembered, m_table->rowCount() - 1));
}

int CListPPLView::FocusedRow() const {
    const QModelIndex current = m_table->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// Ignores a row outside the table, so callers need not check for an empty list: "last" then asks
// for row -1 and nothing happens.
void CListPPLView::FocusRow(int row) {
    if (row < 0 || row >= m_table->rowCount())
        return;
    m_table->setCurrentCell(row, 0,
                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_table->scrollToItem(m_table->item(row, 0));
}

// Relies on the row commands having consecutive numbers from kCmdRowAdd to kCmdRowClose;
// contextMenuEvent walks the same range.
bool CListPPLView::HandlesCommand(unsigned command) const {
    return command >= kCmdRowAdd && command <= kCmdRowClose;
}

void CListPPLView::RunCommand(unsigned command) {
    const int rows = m_table->rowCount();
    switch (command) {
        case kCmdRowAdd:
            AddPipeline();
            break;
        case kCmdRowRefresh:
            Refresh();
            break;
        case kCmdRowSave:
            break;
        case kCmdRowEdit:
            EditPipeline();
            break;
        case kCmdRowDelete:
            DeletePipeline();
            break;
        case kCmdRowFirst:
            FocusRow(0);
            break;
        case kCmdRowPrevious:
            if (FocusedRow() > 0)
                FocusRow(FocusedRow() - 1);
            break;
        case kCmdRowNext:
            if (FocusedRow() >= 0 && FocusedRow() + 1 < rows)
                FocusRow(FocusedRow() + 1);
            break;
        case kCmdRowLast:
            FocusRow(rows - 1);
            break;
        case kCmdRowClose:
            CloseList();
            break;
        default:
            break;
    }
}

// Climbs the parents until it meets a child frame; null while the view is not placed in one, which
// callers must expect.
CChildFrame* CListPPLView::Frame() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* frame = qobject_cast<CChildFrame*>(w))
            return frame;
    }
    return nullptr;
}

// Creates the card in a frame of its own and remembers the frame. False, with m_card unchanged,
// when there is no factory or main frame or when the factory returns no view. Callers test m_card
// first, which keeps the card single.
bool CListPPLView::OpenCard() {
    CMainFrame* main = CMainFrame::Instance();
    if (!Factory() || !main)
        return false;
    QWidget* view = Factory()(this);
    if (!view)
        return false;
    auto* frame = new CChildFrame(view, QStringLiteral("CardPpl"));
    // The hints leave out the minimize and maximize buttons.
    frame->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint);
    frame->setWindowIcon(CommandIcon(kCmdProfiles));
    main->AddChildWindow(frame);
    if (!AppSettings().MaxiMDI) {
        // The size is raised in each direction separately: a stored 500 x 400 with a minimum of
        // 560 x 370 becomes 560 x 400.
        QRect place = AppSettings().SaveMDI
                          ? CChildFrame::StoredPlacement(QStringLiteral("CardPpl"), kCardDefaults)
                          : kCardDefaults;
        // Never smaller than what shows every field and button of the card.
        place.setSize(place.size().expandedTo(frame->minimumSizeHint()));
        frame->SetOuterGeometry(place);
    }
    m_card = frame;
    return true;
}

void CListPPLView::AddPipeline() {
    if (m_card) {
        // The command goes to the card before it is activated: activation
        // gives the focus back to the card's job list, where "Добавить"
        // would add a job instead of starting a new pipeline.
        CChildView* card = m_card->View();
        // A card that already holds a new pipeline is only activated, so what was entered there is
        // not started over.
        if (card && !card->HoldsNewPipeline()) {
            if (auto* target = dynamic_cast<CommandTarget*>(m_card->widget()))
                target->RunCommand(kCmdRowAdd);
        }
        // Tested again because the command above ran the card's own code in between.
        if (m_card)
            if (CMainFrame* main = CMainFrame::Instance())
                main->MdiArea()->setActiveSubWindow(m_card);
        return;
    }
    if (!OpenCard())
        return;
    if (CChildView* card = m_card->View())
        card->SetNewPipeline(true);
}

// Brings up the card with the focused row. An open card is reused, but one holding a new pipeline
// is only activated, so the row does not replace it.
void CListPPLView::EditPipeline() {
    if (m_table->rowCount() == 0)
        return;
    if (m_card) {
        if (CMainFrame* main = CMainFrame::Instance())
            main->MdiArea()->setActiveSubWindow(m_card);
        if (CChildView* card = m_card->View(); card && card->HoldsNewPipeline())
            return;
    } else if (!OpenCard()) {
        return;
    }
    LoadFocusedIntoCard();
}

void CListPPLView::LoadFocusedIntoCard() {
    CChildView* card = m_card ? m_card->View() : nullptr;
    const int row = FocusedRow();
    // The card is asked before it is given another entry; if it must stay as it is, the load is
    // dropped and the card keeps its pipeline.
    if (!card || card->MustStayOpen() || row < 0)
        return;
    _PPL entry;
    entry.Index = row;
    entry.Type = m_table->item(row, 0)->data(Qt::UserRole).toInt();
    entry.File = m_table->item(row, 0)->text().toStdString();
    entry.Name = m_table->item(row, 1)->text().toStdString();
    card->LoadEntry(&entry);
}

void CListPPLView::DeletePipeline() {
    const QList<QTableWidgetItem*> selected = m_table->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = selected.front()->row();
    const QString caption = Frame() ? Frame()->windowTitle() : windowTitle();
    if (QMessageBox::question(this, caption, UiText(kListDeleteQuestion),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // The row leaves the table first, and the list is then rebuilt from what remains. This
    // renumbers the entries: after deleting row 1 of 4, old row 2 gets Index 1 and old row 3 gets
    // Index 2.
    m_table->removeRow(row);
    std::vector<_PPL> rest;
    for (int i = 0; i < m_table->rowCount(); ++i) {
        _PPL entry;
        entry.Index = i;
        entry.Type = m_table->item(i, 0)->data(Qt::UserRole).toInt();
        entry.File = m_table->item(i, 0)->text().toStdString();
        entry.Name = m_table->item(i, 1)->text().toStdString();
        rest.push_back(entry);
    }
    // Both the stored list and the one in memory are replaced, so that they agree with the table.
    SavePipelines(rest);
    AppSettings().Pipelines = rest;
    // The pipeline file stays, and an open card is not told.
    if (m_table->rowCount() > 0)
        FocusRow(qMin(row, m_table->rowCount() - 1));
    else
        m_table->setCurrentIndex(QModelIndex());
}

// Reloads the list and focuses the entry's row; a null entry only reloads.
void CListPPLView::LoadEntry(const _PPL* entry) {
    Refresh();
    if (entry)
        FocusRow(entry->Index);
}

// More than a question: when the card has no objection it is closed here, so false means the list
// may close and its card has been told to go. When the card objects, it is activated to show the
// user what holds the list open.
bool CListPPLView::MustStayOpen() {
    if (!m_card)
        return false;
    if (CChildView* card = m_card->View(); card && card->MustStayOpen()) {
        if (CMainFrame* main = CMainFrame::Instance())
            main->MdiArea()->setActiveSubWindow(m_card);
        return true;
    }
    m_card->CloseWithoutCheck();
    return false;
}

void CListPPLView::CloseList() {
    if (MustStayOpen())
        return;
    // CloseWithoutCheck is used because MustStayOpen has just asked, and asking twice could repeat
    // the card's questions.
    if (CChildFrame* frame = Frame())
        frame->CloseWithoutCheck();
}

void CListPPLView::contextMenuEvent(QContextMenuEvent* event) {
    CMainFrame* main = CMainFrame::Instance();
    if (!main)
        return;
    // The "Действия" menu of the child windows, its commands going to the frame.
    QMenu menu(this);
    for (unsigned command = kCmdRowAdd; command <= kCmdRowClose; ++command) {
        // The actions belong to the main frame and the menu only borrows them, so they survive
        // this local menu. Numbers without an action are skipped.
        if (QAction* action = main->Action(command))
            menu.addAction(action);
    }
    main->UpdateCommands();
    menu.exec(event->globalPos());
}

}  // namespace vesmar
