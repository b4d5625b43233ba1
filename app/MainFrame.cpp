/*
 * Runs the main window: an MDI area with menus, two toolbars, a status bar and a tray icon, driven
 * by one table of commands. CreateActions makes one QAction per table entry, and menus and
 * toolbars share it, so a change of state shows in all of them at once. A triggered action reaches
 * Dispatch, which tries a registered handler, then the active child window or the built-in
 * behaviour. UpdateCommands decides along similar lines what is enabled; it runs on a timer, on
 * focus and window changes and after each command. The remaining code manages child windows,
 * settings and the stored window place.
 */
#include "app/MainFrame.h"

#include <strings.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMoveEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QWhatsThis>
#include <algorithm>

#include "app/AboutDlg.h"
#include "app/CommandTarget.h"
#include "app/Commands.h"
#include "app/FileDialogs.h"
#include "app/GuiFeedback.h"
#include "app/Icons.h"
#include "app/Language.h"
#include "app/PropDlg.h"
#include "app/RunCommands.h"
#include "app/SettingsPages.h"
#include "app/SettingsStore.h"
#include "app/TextViewer.h"
#include "app/ToolbarCustomize.h"
#include "app/UiText.h"
#include "engine/runtime/Feedback.h"
#include "engine/runtime/Settings.h"
#include "res/ErrorText.h"
#include "res/ShellTexts.h"
#include "res/StringTable.h"
#include "res/TextIds.h"

namespace vesmar {
namespace {

// The frame behind Instance(): set by the constructor and cleared by the destructor, so it is null
// outside the frame's lifetime.
CMainFrame* g_instance = nullptr;

// One command: its menu text, its prompt ("status\ntip") and its keys.
struct CommandEntry {
    unsigned Command;
    unsigned Text;
    unsigned Prompt;
    const char* Keys;  // further keys beside the one its menu text shows, "|" between two
};

// The source of all actions. A command used in one of the menu lists below must have an entry
// here, because CreateMenus looks it up with at(), which throws for an unknown number.
// UpdateCommands does the same for the three view commands and the page setup.
constexpr CommandEntry kCommands[] = {
    {kCmdFileNew, kShellFileNew, kShellFileNewPrompt, ""},
    {kCmdFileOpen, kShellFileOpen, kShellFileOpenPrompt, ""},
    {kCmdFileClose, kShellFileClose, kShellFileClosePrompt, ""},
    {kCmdFileSave, kShellFileSave, kShellFileSavePrompt, ""},
    {kCmdFileSaveAs, kShellFileSaveAs, kShellFileSaveAsPrompt, ""},
    {kCmdFilePrintSetup, kShellFilePrintSetup, kShellFilePrintSetupPrompt, ""},
    {kCmdFilePageSetup, kShellFilePageSetup, kShellFilePageSetupPrompt, ""},
    {kCmdFilePrint, kShellFilePrint, kShellFilePrintPrompt, ""},
    {kCmdImport, kShellImport, kShellImportPrompt, ""},
    {kCmdExport, kShellExport, kShellExportPrompt, ""},
    {kCmdVesmar, kShellVesmar, kShellVesmarPrompt, ""},
    {kCmdExchangeStart, kShellExchangeStart, kShellExchangeStartPrompt, ""},
    {kCmdExchangeStop, kShellExchangeStop, kShellExchangeStopPrompt, ""},
    {kCmdProfiles, kShellProfiles, kShellProfilesPrompt, ""},
    {kCmdSettings, kShellSettings, kShellSettingsPrompt, ""},
    {kCmdExit, kShellExit, kShellExitPrompt, ""},
    {kCmdUndo, kShellUndo, kShellUndoPrompt, "Alt+Backspace"},
    {kCmdCut, kShellCut, kShellCutPrompt, ""},
    {kCmdCopy, kShellCopy, kShellCopyPrompt, ""},
    {kCmdPaste, kShellPaste, kShellPastePrompt, ""},
    {kCmdClear, kShellClear, kShellClearPrompt, ""},
    {kCmdSelectAll, kShellSelectAll, kShellSelectAllPrompt, ""},
    {kCmdFind, kShellFind, kShellFindPrompt, ""},
    {kCmdReplace, kShellReplace, kShellReplacePrompt, ""},
    {kCmdRowAdd, kShellRowAdd, kShellRowAddPrompt, ""},
    {kCmdRowRefresh, kShellRowRefresh, kShellRowRefreshPrompt, ""},
    {kCmdRowSave, kShellRowSave, kShellRowSavePrompt, ""},
    {kCmdRowEdit, kShellRowEdit, kShellRowEditPrompt, ""},
    {kCmdRowDelete, kShellRowDelete, kShellRowDeletePrompt, ""},
    {kCmdRowFirst, kShellRowFirst, kShellRowFirstPrompt, ""},
    {kCmdRowPrevious, kShellRowPrevious, kShellRowPreviousPrompt, ""},
    {kCmdRowNext, kShellRowNext, kShellRowNextPrompt, ""},
    {kCmdRowLast, kShellRowLast, kShellRowLastPrompt, ""},
    {kCmdRowClose, kShellRowClose, kShellRowClosePrompt, ""},
    {kCmdViewMainBar, kShellViewMainBar, kShellViewMainBarPrompt, ""},
    {kCmdViewProfilesBar, kShellViewProfilesBar, kShellViewProfilesBarPrompt, ""},
    {kCmdViewStatusBar, kShellViewStatusBar, kShellViewStatusBarPrompt, ""},
    {kCmdCustomizeMain, kShellCustomizeMain, kShellCustomizeMainPrompt, ""},
    {kCmdCustomizeProfiles, kShellCustomizeProfiles, kShellCustomizeProfilesPrompt, ""},
    {kCmdWindowCascade, kShellWindowCascade, kShellWindowCascadePrompt, ""},
    {kCmdWindowTile, kShellWindowTile, kShellWindowTilePrompt, ""},
    {kCmdWindowArrange, kShellWindowArrange, kShellWindowArrangePrompt, ""},
    {kCmdHelpIndex, kShellHelpIndex, kShellHelpIndexPrompt, ""},
    {kCmdHelpContext, kShellHelpContext, kShellHelpContextPrompt, ""},
    {kCmdAbout, kShellAbout, kShellAboutPrompt, ""},
};

// Menu 147, popup by popup; 0 is a separator. Menu 128 is the same without
// the popups "Правка" and "Действия" and without "Параметры страницы...".
const std::vector<unsigned> kFileMenu = {kCmdFileNew,
                                         kCmdFileOpen,
                                         kCmdFileClose,
                                         kCmdFileSave,
                                         kCmdFileSaveAs,
                                         0,
                                         kCmdFilePrintSetup,
                                         kCmdFilePageSetup,
                                         kCmdFilePrint,
                                         0,
                                         kCmdImport,
                                         kCmdExport,
                                         kCmdVesmar,
                                         0,
                                         kCmdExchangeStart,
                                         kCmdExchangeStop,
                                         0,
                                         kCmdProfiles,
                                         kCmdSettings,
                                         0,
                                         kCmdExit};
const std::vector<unsigned> kEditMenu = {kCmdUndo,  0,         kCmdCut,    kCmdCopy,
                                         kCmdPaste, kCmdClear, 0,          kCmdSelectAll,
                                         0,         kCmdFind,  kCmdReplace};
// These commands act on the active child window, and the whole popup is hidden while no child
// window is open.
const std::vector<unsigned> kActionsMenu = {
    kCmdRowAdd,      kCmdRowRefresh, kCmdRowSave, kCmdRowEdit, kCmdRowDelete, 0, kCmdRowFirst,
    kCmdRowPrevious, kCmdRowNext,    kCmdRowLast, 0,           kCmdRowClose};
const std::vector<unsigned> kViewMenu = {kCmdViewMainBar,   kCmdViewProfilesBar,
                                         kCmdViewStatusBar, 0,
                                         kCmdCustomizeMain, kCmdCustomizeProfiles};
const std::vector<unsigned> kWindowMenu = {kCmdWindowCascade, kCmdWindowTile, kCmdWindowArrange};
const std::vector<unsigned> kHelpMenu = {kCmdHelpIndex, kCmdHelpContext, 0, kCmdAbout};

// Toolbars 128 and 153, in button order; 0 is a separator.
const std::vector<unsigned> kMainBarButtons = {kCmdFileNew,
                                               kCmdFileOpen,
                                               kCmdFileSave,
                                               0,
                                               kCmdImport,
                                               kCmdExport,
                                               kCmdVesmar,
                                               0,
                                               kCmdExchangeStart,
                                               kCmdExchangeStop,
                                               0,
                                               kCmdProfiles,
                                               kCmdSettings,
                                               0,
                                               kCmdFilePrint,
                                               kCmdAbout,
                                               kCmdHelpContext,
                                               0,
                                               kCmdExit};
// Like the list above, this serves twice: as the layout when no usable one is stored, and as the
// set of commands the customising dialog offers.
const std::vector<unsigned> kProfilesBarButtons = {kCmdCut,         kCmdCopy,
                                                   kCmdPaste,       0,
                                                   kCmdRowAdd,      kCmdRowRefresh,
                                                   kCmdRowSave,     kCmdRowEdit,
                                                   kCmdRowDelete,   kCmdRowFirst,
                                                   kCmdRowPrevious, kCmdRowNext,
                                                   kCmdRowLast,     0,
                                                   kCmdRowClose};

// The names under which the toolbar layouts are saved and loaded. Under a changed name, a layout
// the user saved earlier would no longer be found.
constexpr char kMainBarStore[] = "Main";
constexpr char kProfilesBarStore[] = "Profiles";

// The keys of a command: the one its menu text shows after the tab (as the
// string table writes it, "Shift-F1" too), then `extra`.
QList<QKeySequence> CommandKeys(const QString& menuText, const char* extra) {
    // A menu text ending in a tab and "Shift-F1" with no extra keys gives the single key Shift+F1.
    // A text without a tab contributes nothing, and the extra keys are then the whole list.
    QStringList names;
    if (const qsizetype tab = menuText.indexOf(QLatin1Char('\t')); tab >= 0) {
        QString shown = menuText.mid(tab + 1).trimmed();
        // QKeySequence expects "+" between the parts. Only a dash directly after a modifier name
        // is replaced, so a dash that is itself the key survives: "Ctrl--" becomes "Ctrl+-".
        static const QRegularExpression dash(QStringLiteral("(Ctrl|Shift|Alt|Meta)-"));
        shown.replace(dash, QStringLiteral("\\1+"));
        if (!shown.isEmpty())
            names << shown;
    }
    names << QString::fromLatin1(extra).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QList<QKeySequence> keys;
    for (const QString& name : names) {
        // Names that yield no key are dropped, and so are repeats, so a key listed in both places
        // is registered once.
        const QKeySequence key(name, QKeySequence::PortableText);
        if (!key.isEmpty() && !keys.contains(key))
            keys.append(key);
    }
    return keys;
}

// Commands that act on the active child window.
bool IsChildCommand(unsigned command) {
    // Relies on the numbers from kCmdRowAdd to kCmdRowClose being reserved for row commands. Any
    // other command numbered into that range would be sent to the child window instead of the
    // frame.
    return IsDocumentCommand(command) || (command >= kCmdRowAdd && command <= kCmdRowClose);
}

// The help behind F1: the README installed with the program, if any
// (looked up once).
QString HelpFilePath() {
    // The result is kept because UpdateCommands asks for it several times a second through
    // FrameHandles. A file that appears later is noticed only after a restart.
    static const QString path = [] {
        const QString folder = QCoreApplication::applicationDirPath();
        // The installed copy wins; the path fixed at build time is tried second.
        for (const QString& candidate : {folder + QStringLiteral("/../share/doc/vesmar/README.md"),
                                         QStringLiteral(VESMAR_SOURCE_README)}) {
            if (QFileInfo::exists(candidate))
                return QFileInfo(candidate).canonicalFilePath();
        }
        return QString();
    }();
    return path;
}

}  // namespace

// Builds the window in dependency order: the MDI area and the actions first, since menus and
// toolbars are filled from m_actions. UpdateCommands touches the area, both bars and the menus, so
// nothing may trigger it before they all exist.
CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent) {
    g_instance = this;
    setWindowTitle(AppTitle());
    setWindowIcon(ProgramIcon());
    m_mdi = new QMdiArea(this);
    m_mdi->setAccessibleName(UiText(kShellMdiArea));
    setCentralWidget(m_mdi);
    CreateActions();
    CreateMenus();
    CreateStatusBar();
    CreateToolBars();
    CreateTray();
    // Without a stored place the window takes three quarters of the screen
    // (never less than 600x400), so that a pipeline card or a protocol fits
    // inside it; a stored place replaces this at start-up.
    QSize size(600, 400);
    // Width and height are compared separately: 1920x1040 available gives 1440x780, while 1000x700
    // gives 750x525, raised to 750x600.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.expandedTo(screen->availableGeometry().size() * 3 / 4);
    resize(size);

    // Connections whose signals can still fire during destruction are collected, so that the
    // destructor can cut them first.
    m_connections << connect(
        m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
            setWindowTitle(window ? AppTitle() + QStringLiteral(" - ") + window->windowTitle()
                                  : AppTitle());
            UpdateCommands();
        });
    m_connections << connect(qApp, &QApplication::focusChanged, this, [this] { UpdateCommands(); });
    // Child windows change what they can do (a selection, an edit) without
    // telling the frame; the commands follow a few times a second.
    m_updateTimer = new QTimer(this);
    m_updateTimer->setInterval(250);
    connect(m_updateTimer, &QTimer::timeout, this, &CMainFrame::UpdateCommands);
    m_updateTimer->start();
    UpdateCommands();
}

CMainFrame::~CMainFrame() {
    // The child windows would otherwise go in QWidget's destructor, when
    // nothing they signal may reach this frame any more.
    if (g_instance == this)
        g_instance = nullptr;
    // Timer and connections go before the MDI area: deleting it closes down the child windows, and
    // the resulting activation and focus signals would run UpdateCommands on a half-destroyed
    // frame.
    m_updateTimer->stop();
    for (const QMetaObject::Connection& connection : m_connections) disconnect(connection);
    if (m_tray)
        m_tray->hide();
    delete m_mdi;
    // UpdateCommands returns at once when this is null, so a late call does no harm.
    m_mdi = nullptr;
}

CMainFrame* CMainFrame::Instance() {
    return g_instance;
}

QString CMainFrame::AppTitle() {
    return UiText(kTextAppTitle);
}

// Creates the actions with their texts, keys, icons and handlers. The texts are fetched here once,
// in the language in force at that moment.
void CMainFrame::CreateActions() {
    for (const CommandEntry& entry : kCommands) {
        auto* action = new QAction(UiText(entry.Text), this);
        action->setObjectName(QStringLiteral("cmd%1").arg(entry.Command));
        // CustomizeToolbar reads this number back to learn which command a toolbar button stands
        // for.
        action->setData(entry.Command);
        action->setStatusTip(UiPromptStatus(entry.Prompt));
        const QString tip = UiPromptTip(entry.Prompt);
        const QString plain = UiPlainText(action->text());
        // The tip from the prompt is preferred; without one the menu text serves, reduced to plain
        // text.
        action->setIconText(tip.isEmpty() ? plain : tip);
        action->setToolTip(tip.isEmpty() ? plain : tip);
        action->setIcon(CommandIcon(entry.Command));
        action->setIconVisibleInMenu(true);
        // Every key a menu item shows works wherever the focus is in this
        // window, in a child window too.
        action->setShortcuts(CommandKeys(action->text(), entry.Keys));
        const unsigned command = entry.Command;
        // The number is copied into the lambda, which lives on after this loop.
        connect(action, &QAction::triggered, this, [this, command] { Dispatch(command); });
        // Belonging to the window itself keeps the shortcuts working when the action is on no
        // visible toolbar or menu.
        addAction(action);
        m_actions[command] = action;
    }
    // A click toggles the check mark by itself, but UpdateCommands runs after the command and sets
    // it from the real state of the bar.
    for (unsigned command : {kCmdViewMainBar, kCmdViewProfilesBar, kCmdViewStatusBar})
        m_actions[command]->setCheckable(true);
}

void CMainFrame::CreateMenus() {
    // Builds one popup from a command list and returns it, so that the caller can keep those it
    // has to change later.
    auto fill = [this](unsigned title, const std::vector<unsigned>& items) {
        QMenu* menu = menuBar()->addMenu(UiText(title));
        for (unsigned command : items) {
            if (command == 0)
                menu->addSeparator();
            else
                menu->addAction(m_actions.at(command));
        }
        // Refreshes the items just before they are seen; otherwise their state could be as old as
        // the timer interval.
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands);
        return menu;
    };
    fill(kShellMenuFile, kFileMenu);
    m_editMenu = fill(kShellMenuEdit, kEditMenu);
    m_actionsMenu = fill(kShellMenuActions, kActionsMenu);
    fill(kShellMenuView, kViewMenu);
    m_windowMenu = fill(kShellMenuWindow, kWindowMenu);
    // Marks the end of the fixed items. FillWindowMenu deletes everything behind it, so a
    // permanent item must be added before this line.
    m_windowListSeparator = m_windowMenu->addSeparator();
    connect(m_windowMenu, &QMenu::aboutToShow, this, &CMainFrame::FillWindowMenu);
    fill(kShellMenuHelp, kHelpMenu);
}

// The window menu ends with one item per child window, as MDI frames do.
void CMainFrame::FillWindowMenu() {
    const QList<QAction*> actions = m_windowMenu->actions();
    // Rebuilding starts right behind the separator, which leaves the fixed commands alone.
    const int first = actions.indexOf(m_windowListSeparator) + 1;
    for (int i = first; i < actions.size(); ++i) {
        m_windowMenu->removeAction(actions[i]);
        // removeAction only detaches an item. Without the delete the old entries would pile up
        // each time the menu opens.
        delete actions[i];
    }
    const QList<QMdiSubWindow*> windows = m_mdi->subWindowList();
    m_windowListSeparator->setVisible(!windows.isEmpty());
    int number = 1;
    for (QMdiSubWindow* window : windows) {
        // Gives "&1 Title", "&2 Title" and so on, with the digit as the access key. The number is
        // inserted before the title, so a "%1" inside a title is not taken for a placeholder.
        QAction* item = m_windowMenu->addAction(
            QStringLiteral("&%1 %2").arg(number++).arg(window->windowTitle()));
        item->setCheckable(true);
        item->setChecked(window == m_mdi->activeSubWindow());
        connect(item, &QAction::triggered, this,
                [this, window] { m_mdi->setActiveSubWindow(window); });
    }
}

// Creates both bars and fills them from the stored layouts. The actions must already exist,
// because ApplyToolbarLayout silently leaves out a command it cannot find.
void CMainFrame::CreateToolBars() {
    m_mainBar = addToolBar(UiText(kShellMainBarTitle));
    m_mainBar->setObjectName(QStringLiteral("bar128"));
    m_profilesBar = addToolBar(UiText(kShellProfilesBarTitle));
    m_profilesBar->setObjectName(QStringLiteral("bar153"));
    for (QToolBar* bar : {m_mainBar, m_profilesBar}) {
        bar->setIconSize(QSize(16, 16));
        bar->setAccessibleName(bar->windowTitle());
    }
    // Falls back to the defaults both when nothing is stored and when the stored text parses to an
    // empty layout.
    auto stored = [](const char* name, const std::vector<unsigned>& defaults) {
        const QString text = LoadToolbarLayout(name);
        if (text.isEmpty())
            return defaults;
        std::vector<unsigned> layout = ParseToolbarLayout(text);
        return layout.empty() ? defaults : layout;
    };
    ApplyToolbarLayout(m_mainBar, stored(kMainBarStore, kMainBarButtons));
    ApplyToolbarLayout(m_profilesBar, stored(kProfilesBarStore, kProfilesBarButtons));
    // Stays hidden until ChildFrameCreated shows it.
    m_profilesBar->hide();

    // A bar can also be hidden from outside the View menu, for instance from the main window's own
    // context menu; the signal keeps the check marks right.
    m_connections << connect(m_mainBar, &QToolBar::visibilityChanged, this,
                             [this](bool) { UpdateCommands(); });
    m_connections << connect(m_profilesBar, &QToolBar::visibilityChanged, this,
                             [this](bool) { UpdateCommands(); });
}

// Replaces the whole content of the bar. clear() takes the command actions off without destroying
// them, since they belong to the frame and are used by the menus too. A 0 becomes a separator, and
// a number without an action is skipped.
void CMainFrame::ApplyToolbarLayout(QToolBar* bar, const std::vector<unsigned>& layout) {
    bar->clear();
    for (unsigned command : layout) {
        if (command == 0) {
            bar->addSeparator();
        } else if (QAction* action = Action(command)) {
            bar->addAction(action);
        }
    }
}

void CMainFrame::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    m_ready = new QLabel(UiText(kShellReady), bar);
    // The stretch of 1 lets this label take the free space, which pushes the indicators to the
    // right.
    bar->addWidget(m_ready, 1);
    for (unsigned id : {kShellCapsLock, kShellNumLock, kShellScrollLock}) {
        auto* indicator = new QLabel(UiText(id), bar);
        indicator->setAlignment(Qt::AlignCenter);
        // One common minimum width keeps the three fields aligned even when their texts differ in
        // length.
        indicator->setMinimumWidth(
            indicator->fontMetrics().horizontalAdvance(QStringLiteral("SCRLW")));
        indicator->setEnabled(false);
        bar->addPermanentWidget(indicator);
    }
}

// Prepares the tray icon without showing it; changeEvent does that when the window is minimised.
void CMainFrame::CreateTray() {
    m_tray = new QSystemTrayIcon(ProgramIcon(), this);
    m_tray->setToolTip(AppTitle().left(127));
    // The tray icon does not take ownership of its context menu, so the frame holds the menu
    // itself.
    m_trayMenu = std::make_unique<QMenu>(UiText(kShellMenuTray));
    struct TrayItem {
        unsigned Command;
        unsigned Text;
    };
    for (const TrayItem& item :
         {TrayItem{kCmdExchangeStart, kShellTrayExchangeStart},
          TrayItem{kCmdExchangeStop, kShellTrayExchangeStop},
          TrayItem{kCmdSettings, kShellTraySettings}, TrayItem{kCmdExit, kShellTrayExit}}) {
        QAction* action = m_trayMenu->addAction(UiText(item.Text));
        action->setObjectName(QStringLiteral("tray%1").arg(item.Command));
        action->setData(item.Command);
        const unsigned command = item.Command;
        // These actions are separate from m_actions, so UpdateCommands does not reach them and the
        // state set here remains.
        action->setEnabled(command != kCmdExchangeStart && command != kCmdExchangeStop);
        connect(action, &QAction::triggered, this, [this, command] { Dispatch(command); });
    }
    m_tray->setContextMenu(m_trayMenu.get());
    connect(m_tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick)
                    RestoreFromTray();
            });
}

// Null for a number that is not in the command table; callers that accept stored or foreign
// numbers rely on that.
QAction* CMainFrame::Action(unsigned command) const {
    const auto found = m_actions.find(command);
    return found == m_actions.end() ? nullptr : found->second;
}

// Registers what a command does, ahead of the child window and the built-in behaviour. An empty
// function removes the entry, and the command falls back to those two.
void CMainFrame::SetCommandHandler(unsigned command, std::function<void()> handler) {
    if (handler)
        m_handlers[command] = std::move(handler);
    else
        m_handlers.erase(command);
    UpdateCommands();
}

// An enabler overrides every other rule in UpdateCommands except the one for the exchange
// commands. It is called at each refresh, several times a second, so it has to be quick and free
// of side effects. An empty function removes it.
void CMainFrame::SetCommandEnabler(unsigned command, std::function<bool()> enabled) {
    if (enabled)
        m_enablers[command] = std::move(enabled);
    else
        m_enablers.erase(command);
    UpdateCommands();
}

// Runs a command from code under the same conditions as a click. The refresh comes first because
// the enabled state may lag behind by up to one timer interval; an unknown or disabled command
// does nothing.
void CMainFrame::RunCommand(unsigned command) {
    UpdateCommands();
    QAction* action = Action(command);
    if (action && action->isEnabled())
        Dispatch(command);
}

// Finds who receives child commands: the active child window itself if it implements
// CommandTarget, otherwise the widget inside it. Null when no window is active or neither of them
// does.
CommandTarget* CMainFrame::ActiveTarget() const {
    QMdiSubWindow* window = m_mdi->activeSubWindow();
    if (!window)
        return nullptr;
    if (auto* target = dynamic_cast<CommandTarget*>(window))
        return target;
    return dynamic_cast<CommandTarget*>(window->widget());
}

// Carries out a command without asking whether it is enabled; RunCommand and the action's own
// state take care of that. A registered handler wins even for a child command, so a cut handler,
// for example, would keep the command from the active document.
void CMainFrame::Dispatch(unsigned command) {
    const auto handler = m_handlers.find(command);
    if (handler != m_handlers.end()) {
        // A copy: the handler may replace itself.
        const std::function<void()> run = handler->second;
        run();
    } else if (IsChildCommand(command)) {
        // Without a willing target the command is dropped; it does not fall through to
        // DefaultCommand.
        if (CommandTarget* target = ActiveTarget(); target && target->HandlesCommand(command))
            target->RunCommand(command);
    } else {
        DefaultCommand(command);
    }
    // The command may have opened, closed or changed something, so the states are renewed without
    // waiting for the timer.
    UpdateCommands();
}

// The built-in behaviour of frame commands that have no registered handler. Commands without a
// case do nothing here.
void CMainFrame::DefaultCommand(unsigned command) {
    switch (command) {
        case kCmdFileNew:
            NewDocument();
            break;
        case kCmdFileOpen:
            OpenWithDialog();
            break;
        case kCmdFilePrintSetup:
            PrinterSetup(this);
            break;
        case kCmdImport:
            // closeEvent raises this flag to stop a run; it is lowered here so that the new run
            // does not begin with it raised.
            SetAbortFlag(false);
            RunConfiguredPipeline(kImportType);
            break;
        case kCmdExport:
            SetAbortFlag(false);
            RunConfiguredPipeline(kExportType);
            break;
        case kCmdSettings:
            ShowSettingsDialog();
            break;
        case kCmdAbout:
            ShowAboutBox();
            break;
        case kCmdViewMainBar:
            m_mainBar->setVisible(!m_mainBar->isVisible());
            break;
        case kCmdViewProfilesBar:
            m_profilesBar->setVisible(!m_profilesBar->isVisible());
            break;
        case kCmdViewStatusBar:
            statusBar()->setVisible(!statusBar()->isVisible());
            break;
        case kCmdCustomizeMain:
            CustomizeToolbar(m_mainBar, kMainBarStore, kMainBarButtons);
            break;
        case kCmdCustomizeProfiles:
            CustomizeToolbar(m_profilesBar, kProfilesBarStore, kProfilesBarButtons);
            break;
        case kCmdWindowCascade:
            m_mdi->cascadeSubWindows();
            break;
        case kCmdWindowTile:
            m_mdi->tileSubWindows();
            break;
        case kCmdWindowArrange:
            // Minimised child windows line up along the bottom edge.
            for (QMdiSubWindow* window : m_mdi->subWindowList()) {
                if (window->isMinimized())
                    window->showMinimized();
            }
            break;
        case kCmdHelpIndex:
            if (const QString help = HelpFilePath(); !help.isEmpty())
                OpenDocumentFile(help);
            break;
        case kCmdHelpContext:
            QWhatsThis::enterWhatsThisMode();
            break;
        case kCmdExit:
            // Goes through closeEvent, so a run in progress or a child window that refuses to
            // close also stops this command.
            close();
            break;
        default:
            break;
    }
}

// Lets the user choose an existing file and hands it to OpenDocumentFile. Cancelling gives an
// empty path and nothing is opened.
void CMainFrame::OpenWithDialog() {
    const QString start = QDir::currentPath();
    QFileDialog dialog(this, UiPlainText(UiText(kShellFileOpen)), start,
                       UiText(kShellDocFilter) + QStringLiteral(";;") + UiText(kShellDocFilterAll));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    PrepareFileDialog(dialog);
    const QString path = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                             ? dialog.selectedFiles().first()
                             : QString();
    // The dialog may change the current folder; the start folder comes back.
    QDir::setCurrent(start);
    if (!path.isEmpty())
        OpenDocumentFile(path);
}

// Answers for commands without enabler or handler that are not meant for a child window. The
// window commands need at least one child window and the help index needs a help file; other frame
// commands are available.
bool CMainFrame::FrameHandles(unsigned command) const {
    switch (command) {
        case kCmdExchangeStart:
        case kCmdExchangeStop:
            return false;
        case kCmdWindowCascade:
        case kCmdWindowTile:
        case kCmdWindowArrange:
            return !m_mdi->subWindowList().isEmpty();
        case kCmdHelpIndex:
            return !HelpFilePath().isEmpty();
        default:
            return !IsChildCommand(command);
    }
}

// Recomputes all command states from scratch, so it can be called at any time and as often as
// needed. The first rule that applies decides: exchange commands are off, then an enabler, then
// the presence of a handler, then the active child window, then FrameHandles.
void CMainFrame::UpdateCommands() {
    if (!m_mdi)
        return;
    CommandTarget* target = ActiveTarget();
    for (const auto& [command, action] : m_actions) {
        bool enabled = false;
        if (command == kCmdExchangeStart || command == kCmdExchangeStop) {
            enabled = false;  // there is no data exchange
        } else if (const auto enabler = m_enablers.find(command); enabler != m_enablers.end()) {
            // The enabler alone decides, even if the command has no handler.
            enabled = enabler->second();
        } else if (m_handlers.count(command)) {
            enabled = true;
        } else if (IsChildCommand(command)) {
            // The target is asked first whether it knows the command and only then whether it can
            // run now; without a target the command is off.
            enabled = target && target->HandlesCommand(command) && target->CommandEnabled(command);
        } else {
            enabled = FrameHandles(command);
        }
        if (action->isEnabled() != enabled)
            action->setEnabled(enabled);
    }
    // isHidden tells whether the bar itself was hidden. isVisible would also be false while the
    // whole frame is hidden, and the check marks would be lost.
    m_actions.at(kCmdViewMainBar)->setChecked(!m_mainBar->isHidden());
    m_actions.at(kCmdViewProfilesBar)->setChecked(!m_profilesBar->isHidden());
    m_actions.at(kCmdViewStatusBar)->setChecked(!statusBar()->isHidden());

    // Menu 147 while a child window is open, menu 128 otherwise.
    const bool children = !m_mdi->subWindowList().isEmpty();
    m_editMenu->menuAction()->setVisible(children);
    m_actionsMenu->menuAction()->setVisible(children);
    m_actions.at(kCmdFilePageSetup)->setVisible(children);
}

// Shows the second toolbar as soon as there is a child window for its commands to act on.
void CMainFrame::ChildFrameCreated() {
    m_profilesBar->show();
    m_profilesBar->update();
    UpdateCommands();
}

// The window passed in may still be in the list, so it is left out of the count: if it is the only
// entry, the toolbar is hidden.
void CMainFrame::ChildFrameDestroyed(QMdiSubWindow* gone) {
    bool others = false;
    for (QMdiSubWindow* window : m_mdi->subWindowList()) {
        if (window != gone)
            others = true;
    }
    if (!others)
        m_profilesBar->hide();
    m_profilesBar->update();
    // The list may still hold the closing window; it has left once control
    // is back in the event loop.
    QTimer::singleShot(0, this, &CMainFrame::UpdateCommands);
    UpdateCommands();
}

// Takes a ready child window into the MDI area, shows it and makes it active. Both new and opened
// documents pass through here.
void CMainFrame::AddChildWindow(QMdiSubWindow* window) {
    // A child window's system menu brings keys of its own (Ctrl+F4 for its
    // "Close"). Two owners of one key leave it without effect, so the menu
    // commands of this window keep theirs.
    if (QMenu* system = window->systemMenu()) {
        for (QAction* item : system->actions()) {
            // Keeps the keys that no command of the frame uses. If a menu command owns Ctrl+F4,
            // the system menu item loses that key and retains any others.
            QList<QKeySequence> kept;
            for (const QKeySequence& key : item->shortcuts()) {
                const bool taken =
                    std::any_of(m_actions.begin(), m_actions.end(), [&key](const auto& command) {
                        return command.second->shortcuts().contains(key);
                    });
                if (!taken)
                    kept << key;
            }
            item->setShortcuts(kept);
        }
    }
    m_mdi->addSubWindow(window);
    // The setting decides whether a child window opens maximised or at normal size.
    if (AppSettings().MaxiMDI)
        window->showMaximized();
    else
        window->show();
    m_mdi->setActiveSubWindow(window);
    UpdateCommands();
}

// Looks for an exact title. The active window is preferred when several share it; the others are
// searched in stacking order, from the bottom up. Null when there is no match.
QMdiSubWindow* CMainFrame::FindChildWindow(const QString& title) const {
    if (QMdiSubWindow* active = m_mdi->activeSubWindow(); active && active->windowTitle() == title)
        return active;
    for (QMdiSubWindow* window : m_mdi->subWindowList(QMdiArea::StackingOrder)) {
        if (window->windowTitle() == title)
            return window;
    }
    return nullptr;
}

CPadView* CMainFrame::NewDocument() {
    auto* frame = new CPadFrame(this);
    // The counter goes up before use and is not lowered when a document closes, so a number is not
    // given out twice.
    frame->View()->NewDocument(UiText(kShellDocNew) + QString::number(++m_newDocuments));
    AddChildWindow(frame);
    return frame->View();
}

// Returns the view that shows the file, or null when it cannot be opened. The comparison uses
// canonical paths, so a file reached through a symbolic link or a path with ".." is recognised as
// already open.
CPadView* CMainFrame::OpenDocumentFile(const QString& path) {
    // A file already open is activated instead of opened twice.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    for (QMdiSubWindow* window : m_mdi->subWindowList()) {
        auto* frame = qobject_cast<CPadFrame*>(window);
        // The canonical path is empty for a file that does not exist; without this test it would
        // match a view whose own path is empty.
        if (frame && !canonical.isEmpty() && frame->View()->FilePath() == canonical) {
            m_mdi->setActiveSubWindow(frame);
            return frame->View();
        }
    }
    auto* frame = new CPadFrame(this);
    // The file is read before the window joins the MDI area, so a failed attempt shows no empty
    // child window.
    if (!frame->View()->OpenFile(path)) {
        delete frame;
        return nullptr;
    }
    AddChildWindow(frame);
    return frame->View();
}

// Lets the user rearrange one toolbar, then applies the result and stores it under storeName.
// Cancelling changes nothing.
void CMainFrame::CustomizeToolbar(QToolBar* bar, const char* storeName,
                                  const std::vector<unsigned>& defaults) {
    // The present layout is read off the bar itself in the form the lists above use: a separator
    // becomes 0 and a button gives the number kept in its action.
    std::vector<unsigned> current;
    for (QAction* action : bar->actions())
        current.push_back(action->isSeparator() ? 0u : action->data().toUInt());
    std::vector<std::pair<unsigned, QAction*>> available;
    // Only commands from the bar's default list are offered, so a command of the other toolbar
    // cannot be added.
    for (unsigned command : defaults) {
        if (command != 0)
            available.emplace_back(command, Action(command));
    }
    CToolbarCustomizeDlg dialog(bar->windowTitle(), available, current, defaults, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const std::vector<unsigned> layout = dialog.Layout();
    ApplyToolbarLayout(bar, layout);
    SaveToolbarLayout(storeName, FormatToolbarLayout(layout));
}

// Edits the settings and, if the language changed, switches the texts at once. The steps after the
// dialog depend on their order, since each uses what the previous one left behind.
void CMainFrame::ShowSettingsDialog() {
    Settings& settings = AppSettings();
    // A real copy, because the reference will show the new value once the edited settings are
    // taken over.
    const std::string oldLanguage = settings.LangID;
    // The pages edit a copy: Cancel leaves the settings as they were.
    Settings edited = settings;
    CPropDlg sheet(UiText(kShellSettingsTitle), this);
    AddSettingsPages(sheet, edited);
    if (sheet.exec() != QDialog::Accepted)
        return;
    settings = edited;
    // Letter case is ignored, so going from "enu" to "ENU" does not count as a change.
    if (strcasecmp(oldLanguage.c_str(), settings.LangID.c_str()) != 0) {
        if (!SelectLanguage(settings.LangID)) {
            QApplication::beep();
            QMessageBox::warning(
                this, AppTitle(),
                QString::fromStdString(GetErrorText(22, std::string(kLanguageFileName))));
            // After a failed load the built-in Russian texts are in force; the setting is changed
            // to match them, and this is the value saved below.
            settings.LangID = "RUS";
        }
        // Must follow SelectLanguage, whose outcome it reads to decide whether Qt's Russian
        // translation is needed.
        SelectQtTranslation();
        SelectInterfaceLocale(IsEnglish(settings.LangID));
        // Menus and actions keep the texts they got at construction; nothing here fetches them
        // again.
        QMessageBox::information(this, AppTitle(), UiText(kShellLanguageChanged));
    }
    // Saving comes last so that a corrected language is what gets stored.
    SaveSettings();
}

void CMainFrame::ShowAboutBox() {
    Settings& settings = AppSettings();
    CAboutDlg about(settings.SplashW != 0, this);
    about.exec();
    // Reduced to 0 or 1 for the comparison. A stored 2 with the box still ticked therefore counts
    // as a change and is saved as 1.
    const int splash = about.ShowAtStart() ? 1 : 0;
    if (splash != settings.SplashW) {
        settings.SplashW = splash;
        SaveSetting("SplashW");
    }
}

// Handles minimising into the tray and the way back. Other events only get the standard treatment.
void CMainFrame::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    if (isMinimized()) {
        // Without a working tray the window is left minimised as usual, since a hidden window
        // would offer no way to bring it back.
        if (AppSettings().SysTray && QSystemTrayIcon::isSystemTrayAvailable()) {
            m_tray->show();
            // Hiding waits for the event loop, so that the window is not hidden in the middle of
            // its own state change.
            QTimer::singleShot(0, this, &QWidget::hide);
        }
    } else {
        // Reached by any state change that does not end minimised, maximising included; the call
        // has no effect unless a progress window is hidden.
        ShowHiddenProgress();
    }
}

void CMainFrame::ShowHiddenProgress() {
    if (m_hiddenProgress && m_hiddenProgress->isHidden())
        m_hiddenProgress->show();
}

// showNormal leaves the minimised state, which reaches changeEvent and brings back a hidden
// progress window as well. Raising and activating then put the frame in front of other windows.
void CMainFrame::RestoreFromTray() {
    m_tray->hide();
    showNormal();
    raise();
    activateWindow();
}

// Stores the position during each move, if the setting asks for it. Moves while minimised or not
// yet visible are ignored, because they would overwrite the place the user chose.
void CMainFrame::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (!AppSettings().SavePos || isMinimized() || !isVisible())
        return;
    // The outer frame is measured, title bar and borders included, not just the client area.
    const QRect outer = frameGeometry();
    SaveWindowValue("FrameX", outer.x());
    SaveWindowValue("FrameY", outer.y());
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (!AppSettings().SavePos || !isVisible())
        return;
    // Only a normal size is stored, so the last one remains known after the window has been
    // maximised or shown full screen.
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const QRect outer = frameGeometry();
    SaveWindowValue("FrameW", outer.width());
    SaveWindowValue("FrameH", outer.height());
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // A run goes on inside this window's event handling: closing asks it to
    // stop at its next step or row, and the window stays until it has.
    auto* feedback = dynamic_cast<GuiFeedback*>(&CurrentFeedback());
    // Either window signals a run in progress. The progress window may be missing while a message
    // is open, hence the separate test below; the abort flag is raised in both cases.
    if (feedback && (feedback->ProgressWindow() || feedback->MessageWindow())) {
        if (CProgressDlg* progress = feedback->ProgressWindow())
            progress->RequestAbort();
        SetAbortFlag(true);
        event->ignore();
        return;
    }
    // A child window may refuse to close. It then stays in the list, and the frame remains open
    // with it.
    m_mdi->closeAllSubWindows();
    if (!m_mdi->subWindowList().isEmpty()) {
        event->ignore();
        return;
    }
    if (m_tray)
        m_tray->hide();
    // The progress window is closed explicitly so that it does not outlast the frame.
    if (m_hiddenProgress)
        m_hiddenProgress->close();
    event->accept();
}

}  // namespace vesmar
