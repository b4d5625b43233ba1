// The pipeline list window inside the main frame: Refresh with names that
// hold commas, the rewrite of the stored list after "Удалить", the row
// commands, "Изменить" with and without a card, the close check with a card
// that refuses, and the window placement kept under SaveMDI.

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QToolBar>

#include "app/ChildFrame.h"
#include "app/Commands.h"
#include "app/MainFrame.h"
#include "app/SettingsStore.h"
#include "app/Startup.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/PipelineList.h"
#include "ui/UiCommands.h"

using namespace vesmar;
using namespace vesmar::test;

namespace {

// A card stand-in that records what the list asks of it.
class FakeCard : public QWidget, public CChildView, public CommandTarget {
public:
    FakeCard() { setWindowTitle(QStringLiteral("Профиль")); }
    // Holds copies made in LoadEntry, so tests can compare an entry after the list has reloaded
    // its own storage. One element is added per non-null call, in call order, which makes size() a
    // count of loads.
    std::vector<_PPL> Loaded;
    bool IsNew = false;
    // The answer MustStayOpen gives. A test sets it to true to make the card refuse to close.
    bool Stay = false;
    int Adds = 0;
    // IsNew has two writers: the list through this method, and tests that assign the field
    // directly to put the card in the "new pipeline" state that HoldsNewPipeline reports.
    void SetNewPipeline(bool isNew) override { IsNew = isNew; }
    bool HoldsNewPipeline() const override { return IsNew; }
    void LoadEntry(const _PPL* entry) override {
        if (entry)
            Loaded.push_back(*entry);
    }
    bool MustStayOpen() override { return Stay; }
    // Claims kCmdRowAdd alone, while RunCommand counts whatever it is given. Adds therefore counts
    // add commands only as long as callers send nothing else.
    bool HandlesCommand(unsigned command) const override { return command == kCmdRowAdd; }
    void RunCommand(unsigned) override { ++Adds; }
};

}  // namespace

// Each test runs on a main frame and an ini file of its own, both made by init(). A test writes
// entries with Store(), opens the window with OpenList(), acts through commands, then compares up
// to three places that must agree: the table (Rows), the file (Stored) and
// AppSettings().Pipelines.
class PipelineListTest : public QObject {
    Q_OBJECT

private:
    // Declared before m_main, so the directory is destroyed after the window and the ini file is
    // still there while the window goes down.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CMainFrame> m_main;
    // Raised only by the card factories that count. It stays at 1 when an open card is reused.
    int m_cardsMade = 0;
    // Not owned here, and null until a factory has run. It may dangle once the card's window is
    // closed, so read it only while the card is open.
    FakeCard* m_lastCard = nullptr;

    QString ConfigPath() const { return m_dir->filePath("vesmar.ini"); }

    // Replaces the whole stored list. Entries are numbered from 0, so two of them give Count=2,
    // PPL0 and PPL1. A negative count means "use the real number of entries". The local QSettings
    // writes its changes out at the latest when it is destroyed on return.
    void Store(const QStringList& entries, int count = -1) {
        QSettings store(ConfigPath(), QSettings::IniFormat);
        store.beginGroup(kPipelineGroup);
        // An empty key removes every key of the current group. Without this, storing one entry
        // after three would leave PPL1 and PPL2 behind, and Stored() would report them.
        store.remove(QString());
        store.setValue("Count", count < 0 ? int(entries.size()) : count);
        for (int i = 0; i < entries.size(); ++i)
            store.setValue(QString("PPL%1").arg(i), entries[i]);
    }

    // Returns every key of the group as "key=value", not just those Count covers, so a PPLn left
    // over after a delete makes the comparison fail. It opens the file afresh instead of asking
    // the list.
    QStringList Stored() const {
        QSettings store(ConfigPath(), QSettings::IniFormat);
        store.beginGroup(kPipelineGroup);
        QStringList values;
        for (const QString& key : store.childKeys())
            values << key + "=" + store.value(key).toString();
        // Plain text order: "Count=" comes before "PPL0=", which the expected lists rely on. From
        // eleven entries on, "PPL10=" would sort before "PPL1=".
        values.sort();
        return values;
    }

    // Opens the list as a user would, by the main frame's command, and takes whichever child
    // window is active afterwards. Returns null when none is active or the active one holds
    // another kind of view.
    CListPPLView* OpenList() {
        m_main->RunCommand(kCmdProfiles);
        QMdiSubWindow* window = m_main->MdiArea()->activeSubWindow();
        return window ? qobject_cast<CListPPLView*>(window->widget()) : nullptr;
    }

    // Gives one "file|name" string per row, for example "a.ppl|А". Both cells of each row must
    // have an item, as item() returns null for an empty cell.
    QStringList Rows(CListPPLView* list) const {
        QStringList rows;
        QTableWidget* table = list->Table();
        for (int r = 0; r < table->rowCount(); ++r)
            rows << table->item(r, 0)->text() + "|" + table->item(r, 1)->text();
        return rows;
    }

private slots:
    // The order matters: the directory comes first because ConfigPath() reads it, then the
    // environment variable and the cleared settings, and only then the main frame. The settings
    // are global to the process, so without the reset SaveMDI or Pipelines would carry over from
    // the previous test.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        qputenv("VESMAR_CONFIG", ConfigPath().toLocal8Bit());
        AppSettings() = Settings();
        m_main = std::make_unique<CMainFrame>();
        InstallUiCommands(*m_main);
        m_main->resize(900, 600);
        m_main->show();
        // Tests check isVisible() and send mouse clicks, which need a window that is really on
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        m_cardsMade = 0;
        m_lastCard = nullptr;
        // The factory is static and outlives a test. An empty one means that edit and add open no
        // card.
        CListPPLView::SetCardFactory({});
    }
    void cleanup() {
        // As the program ends: the main window closes its child windows first.
        for (QMdiSubWindow* window : m_main->MdiArea()->subWindowList())
            if (auto* frame = qobject_cast<CChildFrame*>(window))
                frame->CloseWithoutCheck();
        m_main->close();
        // Lets events posted by the closing run while the main window still exists.
        QCoreApplication::processEvents();
        m_main.reset();
        // The installed lambdas capture this and write to its fields, so none may stay behind in
        // the static factory.
        CListPPLView::SetCardFactory({});
    }

    // An entry is "type,file,name", and only the first two commas separate. "1,imp.ppl,Загрузка,
    // вариант 2, новый" gives type 1, file imp.ppl and everything after that as the name.
    void refreshKeepsNamesWithCommas() {
        Store({"1,imp.ppl,Загрузка, вариант 2, новый", "0,move.ppl,Передача"});
        CListPPLView* list = OpenList();
        QVERIFY(list);
        QCOMPARE(m_main->MdiArea()->activeSubWindow()->windowTitle(),
                 QStringLiteral("Профили данных"));
        QCOMPARE(Rows(list),
                 QStringList({"imp.ppl|Загрузка, вариант 2, новый", "move.ppl|Передача"}));
        // The first cell carries the entry's type as user data: 1 here, although the row and the
        // index are 0.
        QCOMPARE(list->Table()->item(0, 0)->data(Qt::UserRole).toInt(), 1);
        QCOMPARE(list->FocusedRow(), 0);
        // Moves the focus off row 0, so that the check after the refresh shows the focus being
        // kept and not reset to the first row.
        list->RunCommand(kCmdRowLast);
        list->RunCommand(kCmdRowRefresh);
        QCOMPARE(Rows(list),
                 QStringList({"imp.ppl|Загрузка, вариант 2, новый", "move.ppl|Передача"}));
        QCOMPARE(list->FocusedRow(), 1);
        QCOMPARE(AppSettings().Pipelines[0].Name, std::string("Загрузка, вариант 2, новый"));

        // Deleting the other entry rewrites the name unchanged.
        AnswerBox(QMessageBox::Yes);
        // The focus is on row 1, so move.ppl goes and the entry with commas is written back. Had
        // its commas been stored as list separators, toString() in Stored() would not give the
        // line back.
        list->RunCommand(kCmdRowDelete);
        QCOMPARE(LastModalText(), QStringLiteral("Вы действительно хотите удалить?"));
        QCOMPARE(Stored(), QStringList({"Count=1", "PPL0=1,imp.ppl,Загрузка, вариант 2, новый"}));
    }

    // "after" uses the form of Stored(): the Count line, then the entries renumbered from 0
    // without a gap. A focus of -1 means that no row is left.
    void deleting_data() {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("focused");
        QTest::newRow("the only entry")
            << QStringList{"0,a.ppl,А"} << 0 << QStringList{"Count=0"} << -1;
        // c.ppl moves from PPL2 to PPL1, and the focus stays at 1, which is now c.ppl. In the next
        // case row 2 no longer exists, so the focus drops to 1, the new last row.
        QTest::newRow("the second of three")
            << QStringList{"0,a.ppl,А", "1,b.ppl,Б", "2,c.ppl,В"} << 1
            << QStringList{"Count=2", "PPL0=0,a.ppl,А", "PPL1=2,c.ppl,В"} << 1;
        QTest::newRow("the last of three")
            << QStringList{"0,a.ppl,А", "1,b.ppl,Б", "2,c.ppl,В"} << 2
            << QStringList{"Count=2", "PPL0=0,a.ppl,А", "PPL1=1,b.ppl,Б"} << 1;
    }
    void deleting() {
        QFETCH(QStringList, stored);
        QFETCH(int, row);
        QFETCH(QStringList, after);
        QFETCH(int, focused);
        Store(stored);
        CListPPLView* list = OpenList();
        list->Table()->selectRow(row);
        // Must be set up before the command: the question is modal and is answered inside
        // RunCommand, so code after that call would come too late.
        AnswerBox(QMessageBox::Yes);
        list->RunCommand(kCmdRowDelete);
        QCOMPARE(Stored(), after);
        QCOMPARE(list->FocusedRow(), focused);
        // Selection and focus must agree: nothing is selected exactly when the focus is -1.
        QCOMPARE(list->Table()->selectedItems().isEmpty(), focused < 0);
        const std::vector<_PPL>& memory = AppSettings().Pipelines;
        // "after" has one extra line, Count. The same offset gives after[i + 1] below.
        QCOMPARE(int(memory.size()), after.size() - 1);
        for (size_t i = 0; i < memory.size(); ++i) {
            QCOMPARE(memory[i].Index, int(i));
            // Rebuilds the stored line from memory. After the second of three is deleted,
            // memory[1] has type 2, file c.ppl and name В, giving "PPL1=2,c.ppl,В". The index must
            // have been renumbered too, from 2 to 1.
            QCOMPARE(QString("PPL%1=%2,%3,%4")
                         .arg(i)
                         .arg(memory[i].Type)
                         .arg(QString::fromStdString(memory[i].File),
                              QString::fromStdString(memory[i].Name)),
                     after[int(i) + 1]);
        }
    }

    // Row 0 has the focus after opening, so the command has a row to delete and only the answer
    // stops it.
    void deleteAnsweredNoKeepsEverything() {
        Store({"0,a.ppl,А", "1,b.ppl,Б"});
        CListPPLView* list = OpenList();
        AnswerBox(QMessageBox::No);
        list->RunCommand(kCmdRowDelete);
        QCOMPARE(Stored(), QStringList({"Count=2", "PPL0=0,a.ppl,А", "PPL1=1,b.ppl,Б"}));
        QCOMPARE(list->Table()->rowCount(), 2);
    }

    // The ends do not wrap: back from row 0 stays at 0, and forward from row 2 stays at 2.
    void rowCommands_data() {
        QTest::addColumn<int>("start");
        // The column type, the casts below and QFETCH must all say unsigned, since Qt Test
        // requires the exact type.
        QTest::addColumn<unsigned>("command");
        QTest::addColumn<int>("focused");
        QTest::newRow("Назад on the first row") << 0 << unsigned(kCmdRowPrevious) << 0;
        QTest::newRow("Вперед on the last row") << 2 << unsigned(kCmdRowNext) << 2;
        QTest::newRow("Назад") << 2 << unsigned(kCmdRowPrevious) << 1;
        QTest::newRow("Вперед") << 0 << unsigned(kCmdRowNext) << 1;
        QTest::newRow("Начало") << 2 << unsigned(kCmdRowFirst) << 0;
        QTest::newRow("Конец") << 0 << unsigned(kCmdRowLast) << 2;
    }
    void rowCommands() {
        QFETCH(int, start);
        QFETCH(unsigned, command);
        QFETCH(int, focused);
        Store({"0,a.ppl,А", "1,b.ppl,Б", "2,c.ppl,В"});
        CListPPLView* list = OpenList();
        list->Table()->selectRow(start);
        // Through the main frame's action, as the menu and the keys do.
        m_main->Action(command)->trigger();
        QCOMPARE(list->FocusedRow(), focused);
        // The visible selection has to move with the focus, not just the current cell.
        QCOMPARE(list->Table()->selectedItems().front()->row(), focused);
    }

    void secondOpenActivatesTheFirst() {
        Store({"0,a.ppl,А"});
        CListPPLView* first = OpenList();
        CListPPLView* second = OpenList();
        QCOMPARE(first, second);
        QCOMPARE(m_main->MdiArea()->subWindowList().size(), 1);
    }

    // Takes the two conditions apart: first a factory but no rows, then a row but no factory. The
    // one window counted is the list itself.
    void editWithoutRowsOrCardOpensNothing() {
        Store({});
        CListPPLView::SetCardFactory([this](CListPPLView*) {
            ++m_cardsMade;
            return new FakeCard;
        });
        CListPPLView* list = OpenList();
        list->RunCommand(kCmdRowEdit);
        QCOMPARE(m_cardsMade, 0);
        QCOMPARE(m_main->MdiArea()->subWindowList().size(), 1);

        // With rows but no card layer installed, nothing opens either.
        CListPPLView::SetCardFactory({});
        Store({"0,a.ppl,А"});
        // The entry was stored while the list was already open, so the list has to read the store
        // again before it has a row to edit.
        list->Refresh();
        list->RunCommand(kCmdRowEdit);
        list->RunCommand(kCmdRowAdd);
        QCOMPARE(m_main->MdiArea()->subWindowList().size(), 1);
    }

    // A registered pipeline named on the desktop program's command line (a
    // file manager's "vesmar FILE") opens in its card; another file opens in
    // the text viewer.
    void aFileOnTheCommandLineOpensItsCard() {
        Store({"1,a.ppl,Первый", "2,b.ppl,Второй"});
        AppSettings().DirPpl = m_dir->path().toStdString() + "/";
        // No list window is opened first here, so the test itself loads the stored entries into
        // memory, after Store() and after DirPpl is set.
        LoadPipelines();
        for (const char* name : {"a.ppl", "b.ppl", "other.ppl"}) {
            QFile file(m_dir->filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("// pipeline\r\n");
        }
        CListPPLView::SetCardFactory([this](CListPPLView*) {
            ++m_cardsMade;
            m_lastCard = new FakeCard;
            return m_lastCard;
        });
        // The path as given, with a detour: the same file all the same.
        QVERIFY(QDir().mkpath(m_dir->filePath("sub")));
        // DesktopCommands returns a function that is then called with the main frame. The checks
        // after it wait with QTRY, so the window may open later from the event loop.
        DesktopCommands({}, m_dir->filePath("sub/../b.ppl").toStdString())(*m_main);
        QTRY_COMPARE(m_cardsMade, 1);
        QCOMPARE(int(m_lastCard->Loaded.size()), 1);
        // b.ppl is stored as PPL1, hence index 1. A match on the wrong entry would give 0.
        QCOMPARE(m_lastCard->Loaded[0].Index, 1);
        QCOMPARE(m_lastCard->Loaded[0].File, std::string("b.ppl"));
        QCOMPARE(m_lastCard->Loaded[0].Name, std::string("Второй"));

        // Taken after the card has opened, so the next check demands exactly one more window
        // whatever is open by now.
        const int windows = int(m_main->MdiArea()->subWindowList().size());
        DesktopCommands({}, m_dir->filePath("other.ppl").toStdString())(*m_main);
        QTRY_COMPARE(int(m_main->MdiArea()->subWindowList().size()), windows + 1);
        QCOMPARE(m_cardsMade, 1);
        QVERIFY(m_main->MdiArea()->activeSubWindow()->windowTitle().contains("other.ppl"));
    }

    // The first edit makes the card; later edits and adds reuse it. That shows in m_cardsMade
    // staying at 1 while Loaded and Adds grow.
    void editAndAddUseOneCard() {
        Store({"1,a.ppl,Первый, с запятой", "2,b.ppl,Второй"});
        CListPPLView::SetCardFactory([this](CListPPLView*) {
            ++m_cardsMade;
            m_lastCard = new FakeCard;
            return m_lastCard;
        });
        CListPPLView* list = OpenList();
        list->Table()->selectRow(1);
        list->RunCommand(kCmdRowEdit);
        QCOMPARE(m_cardsMade, 1);
        QVERIFY(list->Card());
        QCOMPARE(m_main->MdiArea()->activeSubWindow(), list->Card());
        QCOMPARE(list->Card()->geometry(), QRect(0, 0, 560, 370));
        QCOMPARE(int(m_lastCard->Loaded.size()), 1);
        // Index 1 comes from the key PPL1, and type 2 from the first field of "2,b.ppl,Второй".
        QCOMPARE(m_lastCard->Loaded[0].Index, 1);
        QCOMPARE(m_lastCard->Loaded[0].Type, 2);
        QCOMPARE(m_lastCard->Loaded[0].File, std::string("b.ppl"));
        QCOMPARE(m_lastCard->Loaded[0].Name, std::string("Второй"));

        list->Table()->selectRow(0);
        list->RunCommand(kCmdRowEdit);
        QCOMPARE(m_cardsMade, 1);
        QCOMPARE(m_lastCard->Loaded.back().Name, std::string("Первый, с запятой"));

        // "Добавить" hands the open card its own command, unless it is new.
        list->RunCommand(kCmdRowAdd);
        QCOMPARE(m_lastCard->Adds, 1);
        // Set on the card directly, so HoldsNewPipeline() now returns true. The list must then
        // neither repeat the add nor load an entry over the unsaved one: Adds stays 1, and Loaded
        // keeps the two entries of the earlier edits.
        m_lastCard->IsNew = true;
        list->RunCommand(kCmdRowAdd);
        list->RunCommand(kCmdRowEdit);
        QCOMPARE(m_lastCard->Adds, 1);
        QCOMPARE(int(m_lastCard->Loaded.size()), 2);

        // The card announces a saved entry: the list refreshes and focuses it.
        Store({"1,a.ppl,Первый, с запятой", "2,b.ppl,Второй", "0,c.ppl,Третий"});
        // The field order is Index, Type, File, Name. Index 2 matches PPL2 just stored, and row 2
        // exists in the table only once LoadEntry has refreshed it.
        _PPL saved{2, 0, "c.ppl", "Третий"};
        list->LoadEntry(&saved);
        QCOMPARE(list->Table()->rowCount(), 3);
        QCOMPARE(list->FocusedRow(), 2);
    }

    void enterAndDoubleClickEdit_data() {
        QTest::addColumn<bool>("doubleClick");
        QTest::newRow("Enter") << false;
        QTest::newRow("double click") << true;
    }
    void enterAndDoubleClickEdit() {
        QFETCH(bool, doubleClick);
        Store({"0,a.ppl,А", "1,b.ppl,Б"});
        CListPPLView::SetCardFactory([this](CListPPLView*) {
            m_lastCard = new FakeCard;
            return m_lastCard;
        });
        CListPPLView* list = OpenList();
        QTableWidget* table = list->Table();
        // visualItemRect() is in viewport coordinates, so the clicks must go to the viewport and
        // not to the table.
        const QPoint second = table->visualItemRect(table->item(1, 1)).center();
        // Puts the focus on row 1 in both cases. Enter acts on the focused row, so without this
        // click it would edit a.ppl.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, second);
        if (doubleClick)
            QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, second);
        else
            QTest::keyClick(table, Qt::Key_Return);
        QVERIFY(m_lastCard);
        // Exactly one load: a gesture that fired the edit twice would show up here.
        QCOMPARE(int(m_lastCard->Loaded.size()), 1);
        QCOMPARE(m_lastCard->Loaded[0].File, std::string("b.ppl"));
    }

    void closeAsksTheCard() {
        Store({"0,a.ppl,А"});
        CListPPLView::SetCardFactory([this](CListPPLView*) {
            m_lastCard = new FakeCard;
            m_lastCard->IsNew = true;
            return m_lastCard;
        });
        CListPPLView* list = OpenList();
        list->RunCommand(kCmdRowAdd);
        QVERIFY(m_lastCard && m_lastCard->IsNew);
        // QPointer turns null when its window is destroyed, which is what the waits at the end
        // look for.
        QPointer<CChildFrame> card = list->Card();
        m_lastCard->Stay = true;
        // Brings the list forward, so that finding the card active afterwards proves that the
        // refused close activated it.
        m_main->MdiArea()->setActiveSubWindow(m_main->FindChildWindow("Профили данных"));
        list->RunCommand(kCmdRowClose);
        QCoreApplication::processEvents();
        QCOMPARE(m_main->MdiArea()->subWindowList().size(), 2);
        QCOMPARE(m_main->MdiArea()->activeSubWindow(), card.data());

        m_lastCard->Stay = false;
        QPointer<CListPPLView> alive = list;
        list->RunCommand(kCmdRowClose);
        // Once the card agrees, closing the list takes the card along. The windows may be
        // destroyed later from the event loop, hence the waits.
        QTRY_VERIFY(!card);
        QTRY_VERIFY(!alive);
        QTRY_COMPARE(m_main->MdiArea()->subWindowList().size(), 0);
    }

    void placementUnderSaveMdi() {
        Store({"0,a.ppl,А"});
        {
            // The inner scope destroys this QSettings, and so writes the values out, before the
            // list is opened.
            QSettings store(ConfigPath(), QSettings::IniFormat);
            store.setValue(QString(kPlacementGroup) + "/ListPplX", 30);
            store.setValue(QString(kPlacementGroup) + "/ListPplY", 20);
            store.setValue(QString(kPlacementGroup) + "/ListPplW", 350);
            store.setValue(QString(kPlacementGroup) + "/ListPplH", 250);
        }
        AppSettings().SaveMDI = 1;
        OpenList();
        QMdiSubWindow* window = m_main->MdiArea()->activeSubWindow();
        QCOMPARE(window->geometry(), QRect(30, 20, 350, 250));
        window->move(0, 0);
        window->resize(300, 200);
        // Read while the window is still open, so moving and resizing must save at once. The
        // default -1 tells a missing key from a saved 0.
        QCOMPARE(LoadWindowValue("ListPplX", -1), 0);
        QCOMPARE(LoadWindowValue("ListPplY", -1), 0);
        QCOMPARE(LoadWindowValue("ListPplW", -1), 300);
        QCOMPARE(LoadWindowValue("ListPplH", -1), 200);
    }

    void noPlacementWithoutSaveMdi() {
        Store({"0,a.ppl,А"});
        OpenList();
        QMdiSubWindow* window = m_main->MdiArea()->activeSubWindow();
        window->move(10, 10);
        window->resize(310, 210);
        // -1 is the default passed in, so getting it back means that nothing was saved.
        QCOMPARE(LoadWindowValue("ListPplX", -1), -1);
        QCOMPARE(LoadWindowValue("ListPplW", -1), -1);
    }

    void profilesToolbarFollowsChildWindows() {
        Store({"0,a.ppl,А"});
        QVERIFY(!m_main->ProfilesBar()->isVisible());
        CListPPLView* list = OpenList();
        QVERIFY(m_main->ProfilesBar()->isVisible());
        list->RunCommand(kCmdRowClose);
        QTRY_VERIFY(!m_main->ProfilesBar()->isVisible());
    }
};

// Makes a QApplication, which widgets need. The moc file is included because the Q_OBJECT class is
// defined in this source file.
QTEST_MAIN(PipelineListTest)
#include "PipelineListTest.moc"
