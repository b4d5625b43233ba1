// Every key that a menu item shows after its text runs that command with
// the focus in any child window: the text viewer, the pipeline list and the
// pipeline card. Keys that the focused editor takes for itself (Ctrl+C in a
// text field) are left to it. Ctrl+F4 closes each of the three windows.

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

#include "app/ChildFrame.h"
#include "app/Commands.h"
#include "app/MainFrame.h"
#include "app/TextViewer.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/PipelineList.h"
#include "ui/UiCommands.h"

using namespace vesmar;
using namespace vesmar::test;

namespace {

// The key a menu item shows after its tab, as the string table writes it.
QKeySequence ShownKey(const QAction* action) {
    const qsizetype tab = action->text().indexOf(QLatin1Char('\t'));
    if (tab < 0)
        return {};
    QString shown = action->text().mid(tab + 1);
    shown.replace(QStringLiteral("Shift-"), QStringLiteral("Shift+"));
    return QKeySequence(shown, QKeySequence::PortableText);
}

// True when the widget takes `key` for itself before any shortcut.
bool WidgetTakes(QWidget* widget, const QKeySequence& key) {
    const QKeyCombination combination = key[0];
    QKeyEvent event(QEvent::ShortcutOverride, combination.key(), combination.keyboardModifiers());
    event.ignore();
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

// Every command of the menu bar with the key its item shows.
std::vector<std::pair<unsigned, QKeySequence>> MenuKeys(CMainFrame& main) {
    std::vector<std::pair<unsigned, QKeySequence>> keys;
    for (QAction* popup : main.menuBar()->actions()) {
        if (!popup->menu())
            continue;
        for (QAction* item : popup->menu()->actions()) {
            const QKeySequence key = ShownKey(item);
            if (!key.isEmpty())
                keys.emplace_back(item->data().toUInt(), key);
        }
    }
    return keys;
}

struct Windows {
    QPointer<QMdiSubWindow> Viewer;
    QPointer<QMdiSubWindow> List;
    QPointer<QMdiSubWindow> Card;
};

Windows OpenWindows(CMainFrame& main) {
    Windows windows;
    main.NewDocument();
    windows.Viewer = main.MdiArea()->activeSubWindow();
    main.RunCommand(kCmdProfiles);
    windows.List = main.MdiArea()->activeSubWindow();
    auto* list = qobject_cast<CListPPLView*>(windows.List->widget());
    list->RunCommand(kCmdRowAdd);
    windows.Card = list->Card();
    return windows;
}

// Activates the window and gives the focus to what it focuses first.
QWidget* Focus(CMainFrame& main, QMdiSubWindow* window) {
    // A box that closed may have left no window active.
    main.activateWindow();
    if (!QTest::qWaitForWindowActive(&main))
        qWarning("main window not active");
    main.MdiArea()->setActiveSubWindow(window);
    window->widget()->setFocus();
    QApplication::processEvents();
    QWidget* focus = QApplication::focusWidget();
    return focus && window->isAncestorOf(focus) ? focus : window->widget();
}

}  // namespace

class MenuKeysTest : public QObject {
    Q_OBJECT

private slots:
    void EveryShownKeyRunsItsCommandInEveryChildWindow() {
        TempDir dir;
        UseOwnSettings(dir);
        CMainFrame main;
        InstallUiCommands(main);
        main.resize(1000, 700);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        const Windows windows = OpenWindows(main);
        QVERIFY(windows.Viewer && windows.List && windows.Card);

        const auto keys = MenuKeys(main);
        // The menus show keys for the documents, the rows and the shell.
        for (unsigned command : {kCmdRowClose, kCmdRowAdd, kCmdRowEdit, kCmdFileSave, kCmdFind,
                                 kCmdSelectAll, kCmdClear, kCmdExit, kCmdHelpContext})
            QVERIFY2(std::any_of(keys.begin(), keys.end(),
                                 [command](const auto& key) { return key.first == command; }),
                     qPrintable(QString::number(command)));
        unsigned ran = 0;
        for (const auto& [command, key] : keys) {
            const unsigned which = command;
            main.SetCommandEnabler(which, [] { return true; });
            main.SetCommandHandler(which, [&ran, which] { ran = which; });
        }
        // Keys no editor takes for itself.
        const QList<QKeySequence> shellKeys = {
            QKeySequence(Qt::CTRL | Qt::Key_F4), QKeySequence(Qt::CTRL | Qt::Key_S),
            QKeySequence(Qt::CTRL | Qt::Key_N),  QKeySequence(Qt::CTRL | Qt::Key_O),
            QKeySequence(Qt::CTRL | Qt::Key_P),  QKeySequence(Qt::Key_F1),
            QKeySequence(Qt::ALT | Qt::Key_F4)};
        for (QMdiSubWindow* window : {windows.Viewer, windows.List, windows.Card}) {
            for (const auto& [command, key] : keys) {
                QWidget* focus = Focus(main, window);
                if (WidgetTakes(focus, key)) {
                    QVERIFY2(!shellKeys.contains(key), qPrintable(key.toString()));
                    continue;
                }
                ran = 0;
                QTest::keySequence(focus, key);
                const QString what = window->windowTitle() + QStringLiteral(": ") + key.toString();
                // There is no data exchange: its two keys stay without effect.
                if (command == kCmdExchangeStart || command == kCmdExchangeStop)
                    QVERIFY2(ran == 0, qPrintable(what));
                else
                    QVERIFY2(ran == command, qPrintable(what));
            }
        }
        for (QMdiSubWindow* window : main.MdiArea()->subWindowList()) {
            if (auto* child = qobject_cast<CChildFrame*>(window))
                child->CloseWithoutCheck();
            else if (auto* pad = qobject_cast<CPadFrame*>(window))
                pad->CloseAtOnce();
        }
        CListPPLView::SetCardFactory({});
    }

    // Ctrl+F4, "Закрыть" of the menu "Действия", closes the active window.
    void CtrlF4ClosesTheActiveWindow() {
        TempDir dir;
        UseOwnSettings(dir);
        CMainFrame main;
        InstallUiCommands(main);
        main.resize(1000, 700);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        const Windows windows = OpenWindows(main);
        const QKeySequence close(Qt::CTRL | Qt::Key_F4);
        // The new card asks whether to save it.
        AnswerBox(QMessageBox::No);
        QTest::keySequence(Focus(main, windows.Card), close);
        QTRY_VERIFY(!windows.Card);
        QTest::keySequence(Focus(main, windows.List), close);
        QTRY_VERIFY(!windows.List);
        QTest::keySequence(Focus(main, windows.Viewer), close);
        QTRY_VERIFY(!windows.Viewer);
        QVERIFY(main.MdiArea()->subWindowList().isEmpty());
        CListPPLView::SetCardFactory({});
    }
};

QTEST_MAIN(MenuKeysTest)
#include "MenuKeysTest.moc"
