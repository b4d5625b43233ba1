// CMainFrame: the program's main window. An MDI frame with the menu bar, the
// main and profiles toolbars, the status bar, the notification-area icon and
// the child windows (pipeline list, pipeline cards, text viewers). It owns
// the commands that belong to no child window; the others go to the active
// child window (CommandTarget). Higher layers install the handlers of the
// commands they implement (SetCommandHandler) from the program's start-up.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class QToolBar;

namespace vesmar {

class CommandTarget;
class CPadView;

class CMainFrame : public QMainWindow {
    Q_OBJECT

public:
    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    // The frame of the running program; null before it exists.
    static CMainFrame* Instance();

    // The action of a command (objectName "cmd<number>"); null when unknown.
    QAction* Action(unsigned command) const;

    // Makes `handler` run when the command is chosen, replacing what the frame
    // itself does for it. An empty handler gives the command back to the frame.
    void SetCommandHandler(unsigned command, std::function<void()> handler);
    // Makes the command's enabled state follow `enabled` (checked whenever the
    // frame updates its commands); an empty function removes it.
    void SetCommandEnabler(unsigned command, std::function<bool()> enabled);

    // Runs a command as the menu would (only when it is enabled).
    void RunCommand(unsigned command);

    QMdiArea* MdiArea() const { return m_mdi; }
    QToolBar* MainBar() const { return m_mainBar; }
    QToolBar* ProfilesBar() const { return m_profilesBar; }

    // Child frames call these after they are created and after they are
    // destroyed: the first shows the toolbar "Панель профилей", the second
    // hides it unless a child window is still open. `gone` is the window
    // being destroyed, when it is still in the MDI area's list.
    void ChildFrameCreated();
    void ChildFrameDestroyed(QMdiSubWindow* gone = nullptr);

    // Adds a child window to the MDI area and shows it (maximised when
    // MaxiMDI is on) and activates it.
    void AddChildWindow(QMdiSubWindow* window);

    // The child window whose title is exactly `title`, the active one first.
    QMdiSubWindow* FindChildWindow(const QString& title) const;

    // Text viewer: a new empty document, or the file at `path` (the protocol
    // at the end of a run). Null when the file could not be read.
    CPadView* NewDocument();
    CPadView* OpenDocumentFile(const QString& path);

    // The settings dialog (command "Параметры...") and the about box.
    void ShowSettingsDialog();
    void ShowAboutBox();

    // Enables and disables every command and switches between the menus with
    // and without child windows.
    void UpdateCommands();

    // The run progress window hidden while this window is minimised; shown
    // again when the window is restored.
    void SetHiddenProgressWindow(QWidget* window) { m_hiddenProgress = window; }
    QWidget* HiddenProgressWindow() const { return m_hiddenProgress; }

    QSystemTrayIcon* TrayIcon() const { return m_tray; }

    // The application title ("Весмар").
    static QString AppTitle();

protected:
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBars();
    void CreateStatusBar();
    void CreateTray();
    void Dispatch(unsigned command);
    void DefaultCommand(unsigned command);
    void CustomizeToolbar(QToolBar* bar, const char* storeName,
                          const std::vector<unsigned>& defaults);
    void ApplyToolbarLayout(QToolBar* bar, const std::vector<unsigned>& layout);
    void RestoreFromTray();
    void ShowHiddenProgress();
    void OpenWithDialog();
    CommandTarget* ActiveTarget() const;
    bool FrameHandles(unsigned command) const;
    void FillWindowMenu();

    QMdiArea* m_mdi = nullptr;
    QToolBar* m_mainBar = nullptr;
    QToolBar* m_profilesBar = nullptr;
    QMenu* m_editMenu = nullptr;
    QMenu* m_actionsMenu = nullptr;
    QMenu* m_windowMenu = nullptr;
    QAction* m_windowListSeparator = nullptr;
    QLabel* m_ready = nullptr;
    QTimer* m_updateTimer = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
    std::unique_ptr<QMenu> m_trayMenu;
    QPointer<QWidget> m_hiddenProgress;
    std::map<unsigned, QAction*> m_actions;
    std::map<unsigned, std::function<void()>> m_handlers;
    std::map<unsigned, std::function<bool()>> m_enablers;
    int m_newDocuments = 0;
    QList<QMetaObject::Connection> m_connections;
};

}  // namespace vesmar
