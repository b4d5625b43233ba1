// The main window: menus, toolbars and accelerators as the program defines
// them, enabled states with and without a child window, the profiles
// toolbar following the child windows, handlers of the layers above, the
// customise dialog's stored layout, the about box's SplashW, the import
// command with a configured pipeline, and the window placement values.

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QToolBar>

#include "GuiTestSupport.h"
#include "app/AboutDlg.h"
#include "app/Commands.h"
#include "app/GuiFeedback.h"
#include "app/MainFrame.h"
#include "app/SettingsStore.h"
#include "app/TextViewer.h"
#include "app/ToolbarCustomize.h"
#include "engine/runtime/Settings.h"

using namespace vesmar;
using vesmar::test::ModalAnswerer;
using vesmar::test::OwnSettingsFile;

namespace {

// Text is UTF-8 and is compared whole with the action's text, so the & mark and the key after the
// tab count too.
struct Item {
    unsigned Command;
    const char* Text;
};

// The order of Items is part of what is expected, since it is compared with the order of the
// commands in the menu.
struct Popup {
    const char* Title;
    std::vector<Item> Items;
};

// Menu 147, separators left out.
const std::vector<Popup>& Menu147() {
    // Built on the first call and kept for the whole run, so references into it, such as the
    // expected popup in the menu test, stay good.
    static const std::vector<Popup> menu = {
        {"&Файл",
         {{57600, "&Создать\tCtrl+N"},
          {57601, "&Открыть...\tCtrl+O"},
          {57602, "&Закрыть"},
          {57603, "Со&хранить\tCtrl+S"},
          {57604, "Сохранить &как..."},
          {57606, "&Настройка принтера..."},
          {57605, "Параметры страницы..."},
          {57607, "&Печать...\tCtrl+P"},
          {32773, "&Импорт..."},
          {32772, "&Экспорт..."},
          {32771, "&Весмар..."},
          {32821, "За&пуск обмена\tCtrl+R"},
          {32822, "Останов обмена\tCtrl+T"},
          {32774, "Про&фили данных"},
          {32770, "Параметры..."},
          {57665, "&Выход\tAlt+F4"}}},
        {"&Правка",
         {{57643, "&Отменить\tCtrl+Z"},
          {57635, "&Вырезать\tCtrl+X"},
          {57634, "&Копировать\tCtrl+C"},
          {57637, "Вст&авить\tCtrl+V"},
          {57632, "О&чистить\tDel"},
          {57642, "В&ыделить все\tCtrl+A"},
          {57636, "&Найти\tCtrl+F"},
          {57641, "&Заменить\tCtrl+H"}}},
        {"&Действия",
         {{32790, "&Добавить\tCtrl+Ins"},
          {32791, "&Обновить\tF2"},
          {32792, "&Сохранить\tF3"},
          {32793, "&Изменить\tF4"},
          {32794, "&Удалить\tCtrl+Del"},
          {32795, "&Начало\tCtrl+Home"},
          {32796, "&Назад\tCtrl+Up"},
          {32797, "&Вперед\tCtrl+Down"},
          {32798, "&Конец\tCtrl+End"},
          {32799, "&Закрыть\tCtrl+F4"}}},
        {"&Вид",
         {{59392, "&Панель основная"},
          {32830, "Панель профилей"},
          {59393, "&Строка состояния"},
          {32829, "&Настроить основную панель..."},
          {32831, "Настроить панель профилей..."}}},
        {"&Окна", {{57650, "&Каскадно"}, {57651, "&Упорядочить"}, {57649, "Раположить &иконки"}}},
        {"&?",
         {{57667, "&Вызов справки\tF1"},
          {57669, "&Что это такое?\tShift-F1"},
          {57664, "&О программе..."}}},
    };
    return menu;
}

// The visible popups and, for each, its visible commands in order.
std::vector<std::pair<QString, std::vector<unsigned>>> VisibleMenus(CMainFrame& frame) {
    std::vector<std::pair<QString, std::vector<unsigned>>> menus;
    for (QAction* top : frame.menuBar()->actions()) {
        // isVisible of an action is its own setting and does not need the frame on screen, so the
        // menus can be read from a frame that was not shown.
        if (!top->isVisible() || !top->menu())
            continue;
        std::vector<unsigned> commands;
        for (QAction* item : top->menu()->actions()) {
            // An entry whose object name does not begin with "cmd" is passed over, so it can
            // neither pass nor fail a comparison of commands.
            if (item->isSeparator() || !item->isVisible() || !item->objectName().startsWith("cmd"))
                continue;
            commands.push_back(item->data().toUInt());
        }
        menus.emplace_back(top->text(), commands);
    }
    return menus;
}

// Lists a toolbar from left to right with 0 for a separator, so the grouping is compared along
// with the commands. An action without data would also give 0.
std::vector<unsigned> Buttons(QToolBar* bar) {
    std::vector<unsigned> buttons;
    for (QAction* action : bar->actions())
        buttons.push_back(action->isSeparator() ? 0u : action->data().toUInt());
    return buttons;
}

// Reads the file through a QSettings of its own, so a test sees what was stored and not what
// AppSettings holds in memory. A missing key gives an invalid QVariant, which isValid tells apart
// from a stored 0.
QVariant StoredValue(const QString& key) {
    QSettings store(SettingsFilePath(), QSettings::IniFormat);
    return store.value(key);
}

}  // namespace

// Qt Test runs init before and cleanup after each test slot, so a test starts with default
// settings and an empty folder, whatever the one before it stored. Tests that need another setting
// change AppSettings first and build the frame after that.
class MainFrameTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // Sets VESMAR_CONFIG before any frame of the test exists, so what the frame reads or
        // stores goes to the test's own file.
        m_settings = std::make_unique<OwnSettingsFile>();
        AppSettings() = Settings();
    }
    // Unsets VESMAR_CONFIG and removes the folder. The frames are locals of the tests and are
    // already destroyed by then.
    void cleanup() { m_settings.reset(); }

    void Menu147HoldsEveryItemInOrder() {
        CMainFrame frame;
        // The expected table belongs to the state with a child window open; without one, two of
        // the popups are gone, as the next test shows.
        frame.NewDocument();
        frame.UpdateCommands();
        const auto menus = VisibleMenus(frame);
        // A failed QCOMPARE leaves the test, so the index p below cannot run past the end of the
        // expected table.
        QCOMPARE(menus.size(), Menu147().size());
        for (std::size_t p = 0; p < menus.size(); ++p) {
            const Popup& expected = Menu147()[p];
            QCOMPARE(menus[p].first, QString::fromUtf8(expected.Title));
            std::vector<unsigned> commands;
            for (const Item& item : expected.Items) {
                commands.push_back(item.Command);
                QAction* action = frame.Action(item.Command);
                // Leaves the test on a null action before the next lines use it, and names the
                // command that has none.
                QVERIFY2(action, qPrintable(QString::number(item.Command)));
                QCOMPARE(action->objectName(), QStringLiteral("cmd%1").arg(item.Command));
                QCOMPARE(action->text(), QString::fromUtf8(item.Text));
            }
            // The loop above proves that each expected command exists with its text; this
            // comparison also catches one that is hidden, surplus or out of order.
            QCOMPARE(menus[p].second, commands);
        }
    }

    void Menu128LacksEditActionsAndPageSetup() {
        CMainFrame frame;
        frame.UpdateCommands();
        QStringList titles;
        for (const auto& [title, commands] : VisibleMenus(frame)) titles << title;
        QCOMPARE(titles, QStringList({"&Файл", "&Вид", "&Окна", "&?"}));
        // Copies the list out of the temporary that VisibleMenus returns; a reference would dangle
        // after this line.
        const std::vector<unsigned> file = VisibleMenus(frame).front().second;
        QVERIFY(std::find(file.begin(), file.end(), 57605u) == file.end());
        // The File popup has 16 items in the table, so 15 are expected here: page setup is the one
        // that goes.
        QCOMPARE(file.size(), Menu147().front().Items.size() - 1);
    }

    // The accelerators of table 128, and every further key a menu item shows
    // (Alt+F4, Del, Ctrl+A, Ctrl+F4): a key shown in a menu works.
    void AcceleratorsOfTable128() {
        CMainFrame frame;
        const std::vector<std::pair<unsigned, QStringList>> keys = {
            {57665, {"Alt+F4"}},
            {57632, {"Del"}},
            {57642, {"Ctrl+A"}},
            {32799, {"Ctrl+F4"}},
            {57600, {"Ctrl+N"}},
            {57601, {"Ctrl+O"}},
            {57603, {"Ctrl+S"}},
            {57607, {"Ctrl+P"}},
            {32821, {"Ctrl+R"}},
            {32822, {"Ctrl+T"}},
            {57643, {"Ctrl+Z", "Alt+Backspace"}},
            {57635, {"Ctrl+X"}},
            {57634, {"Ctrl+C"}},
            {57637, {"Ctrl+V"}},
            {57636, {"Ctrl+F"}},
            {57641, {"Ctrl+H"}},
            {32790, {"Ctrl+Ins"}},
            {32791, {"F2"}},
            {32792, {"F3"}},
            {32793, {"F4"}},
            {32794, {"Ctrl+Del"}},
            {32795, {"Ctrl+Home"}},
            {32796, {"Ctrl+Up"}},
            {32797, {"Ctrl+Down"}},
            {32798, {"Ctrl+End"}},
            {57667, {"F1"}},
            {57669, {"Shift+F1"}},
        };
        // Counts actions, not keys: command 57643 has two keys and counts once. The total must be
        // the 27 rows of the table, so an action that gained a key without a row here fails the
        // test.
        int withKeys = 0;
        for (QAction* action : frame.findChildren<QAction*>()) {
            if (!action->shortcuts().isEmpty())
                ++withKeys;
        }
        QCOMPARE(withKeys, int(keys.size()));
        for (const auto& [command, expected] : keys) {
            QStringList actual;
            // PortableText gives the same key names on every platform and in every language. The
            // order counts as well: for 57643, Ctrl+Z has to come before Alt+Backspace.
            for (const QKeySequence& key : frame.Action(command)->shortcuts())
                actual << key.toString(QKeySequence::PortableText);
            QCOMPARE(actual, expected);
        }
    }

    void ToolbarsHoldTheirButtonsInOrder() {
        CMainFrame frame;
        QCOMPARE(frame.MainBar()->windowTitle(), QStringLiteral("Панель основная"));
        QCOMPARE(frame.ProfilesBar()->windowTitle(), QStringLiteral("Панель профилей"));
        QCOMPARE(Buttons(frame.MainBar()),
                 std::vector<unsigned>({57600, 57601, 57603, 0, 32773, 32772, 32771, 0, 32821,
                                        32822, 0, 32774, 32770, 0, 57607, 57664, 57669, 0, 57665}));
        QCOMPARE(Buttons(frame.ProfilesBar()),
                 std::vector<unsigned>({57635, 57634, 57637, 0, 32790, 32791, 32792, 32793, 32794,
                                        32795, 32796, 32797, 32798, 0, 32799}));
        // Separators are skipped because they carry no icon.
        for (QAction* action : frame.MainBar()->actions()) {
            if (!action->isSeparator())
                QVERIFY(!action->icon().isNull());
        }
    }

    void PromptsGiveStatusTextAndTip() {
        CMainFrame frame;
        const std::vector<std::tuple<unsigned, const char*, const char*>> prompts = {
            {32770, "Параметры Весмара", "Параметры"},
            {32771, "Весмар", "Весмар"},
            {32772, "Экспорт данных", "Экспорт"},
            {32773, "Импорт данных", "Импорт"},
            {32774, "Профили данных", "Профили"},
            {32790, "Добавить", "Добавить"},
            {32799, "Закрыть", "Закрыть"},
            {32821, "Запуск обмена данными", "Запуск обмена"},
            {32822, "Останов обмена данными", "Останов обмена"},
            {32830, "Показать или скрыть панель профилей", "Переключение панели профилей"},
            {57600, "Создать новый файл", "Создать"},
        };
        // The tip is a text of its own, not the menu text without its marks: command 32774 reads
        // "Про&фили данных" in the menu, but its tip is "Профили".
        for (const auto& [command, status, tip] : prompts) {
            QCOMPARE(frame.Action(command)->statusTip(), QString::fromUtf8(status));
            QCOMPARE(frame.Action(command)->toolTip(), QString::fromUtf8(tip));
        }
        QCOMPARE(frame.Action(32829)->statusTip(),
                 QStringLiteral("Настроить основную панель инструментов"));
    }

    void EnabledStatesWithAndWithoutChild() {
        CMainFrame frame;
        // Shown first because a widget in a hidden window does not get the focus, which the view
        // is given further down.
        frame.show();
        const std::vector<unsigned> always = {57600, 57601, 32770, 32771,
                                              32772, 32773, 32774, 57665};
        const std::vector<unsigned> viewer = {57602, 57603, 57604, 57605, 57607, 57642, 32799};
        const std::vector<unsigned> never = {32821, 32822};
        // Checked only with the text child open, where they must stay disabled. Commands 32796 and
        // 32797 are in none of the four lists, so this test says nothing about them.
        const std::vector<unsigned> listOnly = {32790, 32791, 32792, 32793, 32794, 32795, 32798};
        auto enabled = [&frame](unsigned command) { return frame.Action(command)->isEnabled(); };

        // The states are worked out on this call, so it is repeated after each change before they
        // are read again.
        frame.UpdateCommands();
        for (unsigned command : always)
            QVERIFY2(enabled(command), qPrintable(QString::number(command)));
        for (unsigned command : viewer)
            QVERIFY2(!enabled(command), qPrintable(QString::number(command)));
        for (unsigned command : never) QVERIFY(!enabled(command));
        QVERIFY(!enabled(kCmdWindowCascade));
        QVERIFY(!enabled(kCmdCopy));

        CPadView* view = frame.NewDocument();
        // The text must not be empty: selectAll in an empty document selects nothing, and the copy
        // and cut checks at the end need a selection.
        view->setPlainText(QStringLiteral("строка"));
        view->setFocus();
        frame.UpdateCommands();
        for (unsigned command : always)
            QVERIFY2(enabled(command), qPrintable(QString::number(command)));
        for (unsigned command : viewer)
            QVERIFY2(enabled(command), qPrintable(QString::number(command)));
        for (unsigned command : never) QVERIFY(!enabled(command));
        for (unsigned command : listOnly)
            QVERIFY2(!enabled(command), qPrintable(QString::number(command)));
        QVERIFY(enabled(kCmdWindowCascade));
        // Copy and cut follow the selection.
        QVERIFY(!enabled(kCmdCopy));
        view->selectAll();
        frame.UpdateCommands();
        QVERIFY(enabled(kCmdCopy));
        QVERIFY(enabled(kCmdCut));
    }

    void ProfilesBarFollowsChildWindows() {
        CMainFrame frame;
        frame.show();
        // isHidden tells whether the bar itself was hidden, whereas isVisible would also depend on
        // its parents being shown.
        QVERIFY(frame.ProfilesBar()->isHidden());
        frame.NewDocument();
        QVERIFY(!frame.ProfilesBar()->isHidden());
        frame.NewDocument();
        auto windows = frame.MdiArea()->subWindowList();
        QCOMPARE(windows.size(), 2);
        // Destroys the child window directly. The bar is checked with no event loop in between, so
        // its state has to be right as soon as the delete returns.
        delete windows[0];
        QVERIFY(!frame.ProfilesBar()->isHidden());
        delete windows[1];
        QVERIFY(frame.ProfilesBar()->isHidden());
        // The menu may change a little later than the bar, so this check polls while events are
        // handled.
        QTRY_VERIFY(!frame.Action(kCmdFilePageSetup)->isVisible());
    }

    void HandlersOfHigherLayersRunAndEnable() {
        CMainFrame frame;
        // The handlers add 1 and 10, so the sum tells who ran and how often: 1 after the first,
        // and 1 + 10 = 11 only if the second ran once and the first did not run again.
        int runs = 0;
        frame.SetCommandHandler(kCmdProfiles, [&runs] { ++runs; });
        frame.Action(kCmdProfiles)->trigger();
        QCOMPARE(runs, 1);
        bool may = false;
        frame.SetCommandHandler(kCmdRowAdd, [&runs] { runs += 10; });
        // The enabler captures may by reference and is asked again by UpdateCommands, so the
        // change of may takes effect on the action only after the second call.
        frame.SetCommandEnabler(kCmdRowAdd, [&may] { return may; });
        frame.UpdateCommands();
        QVERIFY(!frame.Action(kCmdRowAdd)->isEnabled());
        may = true;
        frame.UpdateCommands();
        QVERIFY(frame.Action(kCmdRowAdd)->isEnabled());
        frame.RunCommand(kCmdRowAdd);
        QCOMPARE(runs, 11);
    }

    void ProfilesCommandFindsWindowByExactTitle() {
        CMainFrame frame;
        CPadView* view = frame.NewDocument();
        auto* window = frame.MdiArea()->subWindowList().first();
        // An ordinary text child is given the title, since the search goes by title and not by the
        // kind of window. The shorter "Профили" must not match, although the title begins with it.
        window->setWindowTitle(QStringLiteral("Профили данных"));
        QCOMPARE(frame.FindChildWindow(QStringLiteral("Профили данных")), window);
        QCOMPARE(frame.FindChildWindow(QStringLiteral("Профили")), nullptr);
        Q_UNUSED(view);
    }

    void CustomizedToolbarIsKeptInTheStore() {
        {
            // This frame lives in a block of its own and is destroyed before the next one is
            // built, so the second can know the layout only from the store.
            CMainFrame frame;
            // The user removes the first button ("Создать") and presses OK.
            ModalAnswerer answerer({}, [](QDialog* dialog) {
                auto* customize = qobject_cast<CToolbarCustomizeDlg*>(dialog);
                // False leaves the dialog unmarked, so ModalAnswerer offers it again at its next
                // tick, while true keeps it from being handled twice.
                if (!customize)
                    return false;
                customize->CurrentList()->setCurrentRow(0);
                // Queued so that the handler returns, and the dialog is marked as dealt with,
                // before the click and accept run. With the dialog as context, the call is dropped
                // if the dialog is destroyed first.
                QMetaObject::invokeMethod(
                    customize,
                    [customize] {
                        for (QPushButton* button : customize->findChildren<QPushButton*>()) {
                            if (button->text() == QStringLiteral("<- &Убрать"))
                                button->click();
                        }
                        customize->accept();
                    },
                    Qt::QueuedConnection);
                return true;
            });
            // The next line reads the bar at once, so the command must return only after the
            // dialog has closed. The answerer's timer runs in the dialog's own event loop
            // meanwhile.
            frame.RunCommand(kCmdCustomizeMain);
            QCOMPARE(Buttons(frame.MainBar()).front(), 57601u);
        }
        CMainFrame again;
        QCOMPARE(Buttons(again.MainBar()).front(), 57601u);
        // The default bar has 19 entries, 14 commands and 5 separators, so 18 are left after one
        // removal.
        QCOMPARE(Buttons(again.MainBar()).size(), 18u);
        // The profiles bar still starts with its default first button, so the change to the main
        // bar did not spill over.
        QCOMPARE(Buttons(again.ProfilesBar()).front(), 57635u);
    }

    void AboutBoxStoresSplashWAtOnce() {
        // Starts from 1 so that clearing the check box is a real change to 0.
        AppSettings().SplashW = 1;
        CMainFrame frame;
        ModalAnswerer answerer({}, [](QDialog* dialog) {
            auto* about = qobject_cast<CAboutDlg*>(dialog);
            if (!about)
                return false;
            QMetaObject::invokeMethod(
                about,
                [about] {
                    // findChild without a name takes the first check box it meets, so the box must
                    // have one. setChecked emits toggled but not clicked.
                    about->findChild<QCheckBox*>()->setChecked(false);
                    about->accept();
                },
                Qt::QueuedConnection);
            return true;
        });
        frame.RunCommand(kCmdAbout);
        // Looks at the value in memory first and then at the stored one, as the dialog has to
        // change both.
        QCOMPARE(AppSettings().SplashW, 0);
        QCOMPARE(StoredValue("Software/Vesmar/3.3/Config/options/SplashW").toInt(), 0);
        // Only that value was written.
        QVERIFY(!StoredValue("Software/Vesmar/3.3/Config/options/DirPpl").isValid());
    }

    void TrayMenuHoldsMenu203() {
        CMainFrame frame;
        QMenu* menu = frame.TrayIcon()->contextMenu();
        QVERIFY(menu);
        QStringList texts;
        for (QAction* action : menu->actions()) texts << action->text();
        // Comparing the whole list first also makes sure that the indexes used below exist.
        QCOMPARE(texts, QStringList({"Запуск обмена", "Останов обмена", "Параметры", "Выход"}));
        // Start and stop are disabled here just as commands 32821 and 32822 are in the main menu.
        QVERIFY(!menu->actions()[0]->isEnabled());
        QVERIFY(!menu->actions()[1]->isEnabled());
        QVERIFY(menu->actions()[2]->isEnabled());
        QCOMPARE(frame.TrayIcon()->toolTip(), QStringLiteral("Весмар"));
    }

    void DoubleClickOnTheTrayIconBringsTheWindowBack() {
        // Set before the frame is built, so the frame finds it from the start.
        AppSettings().SysTray = 1;
        CMainFrame frame;
        frame.show();
        frame.TrayIcon()->show();
        frame.hide();
        // The signal is emitted by hand, as a test cannot click a real tray icon. This way it also
        // runs where there is no notification area.
        emit frame.TrayIcon()->activated(QSystemTrayIcon::DoubleClick);
        QVERIFY(frame.isVisible());
        QVERIFY(!frame.isMinimized());
        QVERIFY(!frame.TrayIcon()->isVisible());
        // Without a notification area, minimising keeps the window reachable.
        if (!QSystemTrayIcon::isSystemTrayAvailable()) {
            // A minimised window still counts as visible in Qt and a hidden one does not, so the
            // check tells whether the frame was hidden.
            frame.showMinimized();
            QTest::qWait(20);
            QVERIFY(frame.isVisible());
        }
    }

    void ImportWithUnregisteredPipelineDoesNothing() {
        GuiFeedback feedback;
        // The feedback object is a local, so the pointer is taken back at the end of the test
        // before the object is destroyed.
        SetCurrentFeedback(&feedback);
        // A reference to the shared settings, not a copy, so the changes made further down are
        // there for the second import.
        Settings& settings = AppSettings();
        settings.UseImp = 1;
        settings.PplImp = "missing.ppl";
        // The one registered pipeline has another file name than PplImp, so the first import finds
        // no match.
        settings.Pipelines = {{0, 1, "other.ppl", "Другой"}};
        CMainFrame frame;
        ModalAnswerer answerer;
        frame.RunCommand(kCmdImport);
        // Gives the answerer's 10 ms timer several turns, so a box that did open would have been
        // recorded by now.
        QTest::qWait(50);
        QVERIFY(answerer.Seen().empty());

        // A file name that differs only in letter case is run: its file is
        // missing, which the run reports in a box titled with its name.
        settings.PplImp = "OTHER.PPL";
        // The folder is the test's own and no pipeline file was put in it, so the run is sure to
        // miss it.
        settings.DirPpl = m_settings->Folder().toStdString() + "/";
        frame.RunCommand(kCmdImport);
        QTRY_VERIFY(!answerer.Seen().empty());
        // The title is the name from the pipeline entry, not the file name, which shows that
        // "OTHER.PPL" was matched with "other.ppl".
        QCOMPARE(answerer.Seen().back().Title, QStringLiteral("Другой"));
        SetCurrentFeedback(nullptr);
    }

    void SavePosWritesOuterPlacement() {
        AppSettings().SavePos = 1;
        CMainFrame frame;
        frame.show();
        // Waits until the window is really on screen, so that the move below acts on a placed
        // window.
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        frame.move(140, 150);
        // Polls because the move may reach the frame only after events are handled. The expected
        // value is read from the frame and not written as 140, as the window system may place it
        // elsewhere.
        QTRY_COMPARE(StoredValue("Software/Vesmar/3.3/Settings/FrameX").toInt(),
                     frame.frameGeometry().x());
        // Read without polling, so FrameY has to be stored by the time FrameX is.
        QCOMPARE(StoredValue("Software/Vesmar/3.3/Settings/FrameY").toInt(),
                 frame.frameGeometry().y());
        frame.resize(640, 420);
        // resize sets the size without borders, but the outer width is stored: with borders of 4
        // pixels on each side, 640 would become 648.
        QTRY_COMPARE(StoredValue("Software/Vesmar/3.3/Settings/FrameW").toInt(),
                     frame.frameGeometry().width());
        // Kept for the last check: maximising must leave the stored normal width as it was, so
        // that it is not lost.
        const int width = StoredValue("Software/Vesmar/3.3/Settings/FrameW").toInt();
        frame.showMaximized();
        QTest::qWait(50);
        QCOMPARE(StoredValue("Software/Vesmar/3.3/Settings/FrameW").toInt(), width);
    }

    void SavePosOffWritesNothing() {
        // SavePos is not touched here, so this test rests on its default in Settings being off.
        CMainFrame frame;
        frame.show();
        frame.move(160, 170);
        frame.resize(500, 300);
        QTest::qWait(30);
        // Asks whether the key exists, since 0 would be a possible position.
        QVERIFY(!StoredValue("Software/Vesmar/3.3/Settings/FrameX").isValid());
        QVERIFY(!StoredValue("Software/Vesmar/3.3/Settings/FrameW").isValid());
    }

private:
    // Held by pointer so that init can make a new folder for each test and cleanup can remove it.
    std::unique_ptr<OwnSettingsFile> m_settings;
};

// Supplies main with a QApplication and runs the slots. The class is declared in a .cpp file, so
// the moc output has to be included below it.
QTEST_MAIN(MainFrameTest)
#include "MainFrameTest.moc"
