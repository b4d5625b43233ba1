// The pipeline card driven as a user drives it: fields, buttons, the job
// sheet and its pages, the close question; the file and the registry entry
// it writes, and a run of what it saved.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "UiTestSupport.h"
#include "app/ChildFrame.h"
#include "app/Commands.h"
#include "app/MainFrame.h"
#include "app/SettingsStore.h"
#include "engine/pipeline/PipelineFile.h"
#include "ui/CardPPLView.h"
#include "ui/EditGrid.h"
#include "ui/JobSheet.h"
#include "ui/ParametersDialog.h"
#include "ui/PipelineList.h"
#include "ui/UiCommands.h"
#include "ui/VsmCmdPage.h"
#include "ui/VsmGenPage.h"
#include "ui/VsmTabPage.h"

using namespace vesmar;
using namespace vesmar::test;

namespace {

// The control whose label reads `text`; null when none has that buddy.
template <typename T>
T* ByLabel(QWidget* root, const QString& text, int nth = 0) {
    // `nth` counts only labels that have both this text and a buddy, so 1 means the second such
    // label. With the default 0, "UID:" and "PWD:" give the source's fields. The result is also
    // null when the buddy is not a T.
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->text() == text && label->buddy()) {
            if (nth-- == 0)
                return qobject_cast<T*>(label->buddy());
        }
    }
    return nullptr;
}

// For controls that carry no label or text of their own, such as the "..." button named "Изменить
// параметры". Gives the first match, or null.
template <typename T>
T* ByAccessibleName(QWidget* root, const QString& name) {
    for (T* widget : root->findChildren<T*>()) {
        if (widget->accessibleName() == name)
            return widget;
    }
    return nullptr;
}

// Hidden buttons are passed over, and a button counts as hidden while the page around it is. A
// sheet's tab therefore has to be current before a button on its page is looked up. Null when none
// matches.
QPushButton* ButtonOf(QWidget* root, const QString& text) {
    for (QPushButton* button : root->findChildren<QPushButton*>()) {
        if (button->text() == text && button->isVisible())
            return button;
    }
    return nullptr;
}

// A click need not end on the new page: leaving a page with missing input can raise a warning
// instead. Callers that go on to use the page check currentIndex() first.
void ClickTab(QTabWidget* tabs, int index) {
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

// Opens the editor of a grid cell: a click on it, then F2.
void EditCell(CEditGrid* grid, int row, int col) {
    // visualRect() is in viewport coordinates, so the click goes to the viewport, while the key
    // goes to the grid itself.
    const QRect cell = grid->visualRect(grid->model()->index(row, col));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::keyClick(grid, Qt::Key_F2);
}

// The open cell editor of `grid` once it holds the focus (the grid itself
// when none opens).
QWidget* Editor(CEditGrid* grid) {
    // Up to 100 tries 10 ms apart, about a second in all; qWait runs the event loop, in which the
    // editor opens and takes the focus. IsEditing() alone could hold before the focus has moved,
    // and isAncestorOf() is false for the grid itself, so a focused grid does not count as an
    // editor.
    for (int i = 0; i < 100; ++i) {
        QWidget* focused = QApplication::focusWidget();
        if (grid->IsEditing() && focused && grid->isAncestorOf(focused))
            return focused;
        QTest::qWait(10);
    }
    // Never null, so callers can send keys without a check. If no editor opened, the keys go to
    // the grid and the later comparisons fail.
    return grid;
}

// The folder, settings, databases and data sources of one test. `dir` is declared first because
// the constructor places everything else in it. Tests create the fixture before the card, so the
// card is destroyed while the fixture still exists.
struct Fixture {
    TempDir dir;
    std::string source;
    std::string dest;
    Fixture() {
        UseOwnSettings(dir);
        source = "DRIVER=SQLite3;Database=" + dir.File("src.db");
        dest = "DRIVER=SQLite3;Database=" + dir.File("dst.db");
        // vsm_src and vsm_dst lead to the same files as `source` and `dest`. A pipeline can go
        // through the names while the test checks its result through the direct strings.
        UseOwnDataSources(dir,
                          {{"vsm_src", {{"Driver", "SQLite3"}, {"Database", dir.File("src.db")}}},
                           {"vsm_dst", {{"Driver", "SQLite3"}, {"Database", dir.File("dst.db")}}},
                           {"vsm_pg", DataSourceOf(ServerConnectString(Dbms::Postgres))}});
        // new_prices has no row for id 1. After EndToEnd's replace job, goods 1 therefore keeps
        // 1.5, while 2 and 3 get 20.5 and 30.5.
        ExecSql(
            source,
            {"create table goods (id integer primary key, name varchar(20), "
             "price numeric(10,2))",
             "insert into goods values (1, 'a', 1.5)", "insert into goods values (2, 'b', 2.5)",
             "insert into goods values (3, 'c', 3.5)",
             "create table new_prices (id integer, newprice numeric(10,2))",
             "insert into new_prices values (2, 20.5)", "insert into new_prices values (3, 30.5)"});
        // Takes one row for each OnInsert command run by EndToEnd's copy job.
        ExecSql(dest, {"create table copy_log (id integer)"});
    }
};

// A card as a window of its own, without a child frame, owned by the caller. With no frame to
// close, a wish to close shows only as the CloseRequested signal. The wait lets the window appear
// before mouse and keys are sent to it; a timeout only prints a warning.
std::unique_ptr<CCardPPLView> ShownCard() {
    auto card = std::make_unique<CCardPPLView>(QStringLiteral("Профиль"));
    card->resize(760, 520);
    card->show();
    if (!QTest::qWaitForWindowExposed(card.get()))
        qWarning("card not exposed");
    return card;
}

}  // namespace

// A modal dialog runs its own event loop, so the click that opens it returns only after the dialog
// is closed. WhenModal, AnswerBox and PressInModal therefore have to be called before that click.
// A failed QVERIFY inside a handler leaves the handler only, not the test, so handlers set
// variables such as copyDone that the test checks once the click has returned.
class CardPPLViewTest : public QObject {
    Q_OBJECT

private slots:
    void DataSourceListsHoldTheTestsSources() {
        Fixture fixture;
        auto card = ShownCard();
        for (const char* label : {"Источник:", "Приемник:"}) {
            auto* combo = ByLabel<QComboBox>(card.get(), QString::fromUtf8(label));
            QVERIFY(combo);
            // findText() gives -1 for a missing name; the name itself serves as the failure
            // message.
            for (const char* name : {"vsm_src", "vsm_dst", "vsm_pg"})
                QVERIFY2(combo->findText(name) >= 0, name);
        }
    }

    void NewCardSavedCreatesItsEntryOnce() {
        Fixture fixture;
        auto card = ShownCard();
        card->SetNew(true);
        QCOMPARE(card->windowTitle(), QString("Профиль: Новый"));
        QSignalSpy saved(card.get(), &CCardPPLView::EntrySaved);
        TypeText(ByLabel<QLineEdit>(card.get(), "Файл:"), "n.ppl");
        TypeText(ByLabel<QLineEdit>(card.get(), "Название:"), "Новый");
        // The combo box is editable, so a source name is typed into its line edit, as a user could
        // do without opening the list.
        TypeText(ByLabel<QComboBox>(card.get(), "Источник:")->lineEdit(), "vsm_src");
        TypeText(ByLabel<QLineEdit>(card.get(), "PWD:"), "Hidden1");
        QCOMPARE(ByLabel<QLineEdit>(card.get(), "PWD:")->echoMode(), QLineEdit::Password);
        QTest::mouseClick(ButtonOf(card.get(), "Запись"), Qt::LeftButton);
        QCOMPARE(saved.count(), 1);
        QCOMPARE(StoredPipelineValue("Count"), QString("1"));
        QCOMPARE(StoredPipelineValue("PPL0"), QString("0,n.ppl,Новый"));
        QCOMPARE(card->windowTitle(), QString("Профиль"));
        const std::string file = ReadFileBytes(fixture.dir.File("n.ppl"));
        // An empty UID still keeps its place in the string, and the password follows under the
        // VSMX1 mark. The typed password must not appear anywhere in the file.
        QVERIFY(file.find("DSN=vsm_src;UID=;PWD=VSMX1") != std::string::npos);
        QVERIFY(file.find("Hidden1") == std::string::npos);

        // The second save rewrites the entry only.
        TypeText(ByLabel<QLineEdit>(card.get(), "Название:"), "2");
        // TypeText adds to what the field holds: "Новый" and "2" make "Новый2". The star marks
        // unsaved changes of a card that is no longer new.
        QCOMPARE(card->windowTitle(), QString("Профиль *"));
        // F3 saves just as the "Запись" button does.
        QTest::keyClick(card.get(), Qt::Key_F3);
        QCOMPARE(saved.count(), 2);
        QCOMPARE(StoredPipelineValue("Count"), QString("1"));
        QCOMPARE(StoredPipelineValue("PPL0"), QString("0,n.ppl,Новый2"));
        // The name belongs to the registry entry, so the file keeps its bytes.
        QCOMPARE(ReadFileBytes(fixture.dir.File("n.ppl")), file);
    }

    void CloseQuestionOffersSaveDiscardCancel() {
        Fixture fixture;
        _PPL_INFO pipeline;
        pipeline.SourceConnect = "DSN=vsm_src;UID=u;PWD=p";
        pipeline.DestConnect = "DSN=vsm_dst;UID=;PWD=";
        QVERIFY(WritePipeline(fixture.dir.File("c.ppl"), "c", pipeline));
        const std::string before = ReadFileBytes(fixture.dir.File("c.ppl"));
        auto card = ShownCard();
        card->SetNew(false);
        // SetEntry loads the file into the fields, which is why "UID:" already shows "u" on the
        // next line.
        card->SetEntry(_PPL{0, 0, "c.ppl", "c"});
        QCOMPARE(ByLabel<QLineEdit>(card.get(), "UID:")->text(), QString("u"));
        QSignalSpy closing(card.get(), &CCardPPLView::CloseRequested);

        TypeText(ByLabel<QLineEdit>(card.get(), "UID:"), "x");
        QCOMPARE(card->windowTitle(), QString("Профиль *"));
        QString question;
        bool threeButtons = false;
        // The handler only records what it sees and cancels. It captures locals by reference,
        // which is sound because it runs inside the click below, while they still exist.
        WhenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            question = box->text();
            threeButtons = box->button(QMessageBox::Yes) && box->button(QMessageBox::No) &&
                           box->button(QMessageBox::Cancel);
            box->button(QMessageBox::Cancel)->click();
        });
        QTest::mouseClick(ButtonOf(card.get(), "Отмена"), Qt::LeftButton);
        QCOMPARE(question, QString("Сохранить изменения?"));
        QVERIFY(threeButtons);
        // After a cancel no close is requested and the change is still waiting to be saved.
        QCOMPARE(closing.count(), 0);
        QVERIFY(card->Model().ContentChanged);

        // No: closes without writing.
        AnswerBox(QMessageBox::No);
        // Called directly, MayClose only answers whether the card may go; the card stays open with
        // "ux" in the field. That is why "y", typed next, makes "uxy" in the saved string.
        QVERIFY(card->MayClose());
        QCOMPARE(ReadFileBytes(fixture.dir.File("c.ppl")), before);

        // Yes: saves, then may close.
        TypeText(ByLabel<QLineEdit>(card.get(), "UID:"), "y");
        AnswerBox(QMessageBox::Yes);
        QTest::mouseClick(ButtonOf(card.get(), "Отмена"), Qt::LeftButton);
        // The only close request of the test: neither the cancel nor the direct MayClose call sent
        // one.
        QCOMPARE(closing.count(), 1);
        _PPL_INFO saved;
        QVERIFY(ReadPipeline(fixture.dir.File("c.ppl"), saved));
        QCOMPARE(saved.SourceConnect, std::string("DSN=vsm_src;UID=uxy;PWD=p"));
    }

    void TypedFileNameMustExist() {
        Fixture fixture;
        _PPL_INFO pipeline;
        pipeline.SourceConnect = "DSN=vsm_src;UID=;PWD=";
        pipeline.DestConnect = "DSN=vsm_dst;UID=;PWD=";
        QVERIFY(WritePipeline(fixture.dir.File("a.ppl"), "a", pipeline));
        // Added after a.ppl was written, so only b.ppl holds this job. The number of rows in the
        // job list then tells which file is loaded.
        pipeline.Jobs.push_back(_VSM_INFO());
        pipeline.Jobs[0].Name = "из b";
        pipeline.Jobs[0].Source = "select 1";
        QVERIFY(WritePipeline(fixture.dir.File("b.ppl"), "b", pipeline));
        auto card = ShownCard();
        card->SetNew(false);
        card->SetEntry(_PPL{0, 0, "a.ppl", "a"});
        auto* file = ByLabel<QLineEdit>(card.get(), "Файл:");
        auto* jobs = card->findChild<QTreeWidget*>();
        QCOMPARE(jobs->topLevelItemCount(), 0);

        // Without the selection the typed name would be added to "a.ppl" instead of replacing it.
        file->selectAll();
        TypeText(file, "none.ppl");
        // A reference, so it can be taken before the box opens and read after the box is answered.
        QString& text = LastModalText();
        AnswerBox(QMessageBox::Ok);
        // Stands for leaving the field or pressing Enter. The box opens and is answered within
        // this call.
        emit file->editingFinished();
        QCOMPARE(text, "Файл не найден:\n" + QString::fromStdString(fixture.dir.File("none.ppl")));
        // A name without a file is turned down, and the field goes back to the file that is
        // loaded.
        QCOMPARE(file->text(), QString("a.ppl"));

        file->selectAll();
        TypeText(file, "b.ppl");
        emit file->editingFinished();
        // A name that exists is loaded at once, without a save: the list shows the job of b.ppl,
        // and the card counts as changed.
        QCOMPARE(jobs->topLevelItemCount(), 1);
        QCOMPARE(jobs->topLevelItem(0)->text(0), QString("из b"));
        QCOMPARE(card->windowTitle(), QString("Профиль *"));
    }

    void JobListInsertAndDelete() {
        Fixture fixture;
        _PPL_INFO pipeline;
        pipeline.SourceConnect = "DSN=vsm_src;UID=;PWD=";
        for (int i = 1; i <= 5; ++i) {
            _VSM_INFO job;
            job.Name = "job" + std::to_string(i);
            job.Source = "select 1";
            pipeline.Jobs.push_back(job);
        }
        QVERIFY(WritePipeline(fixture.dir.File("j.ppl"), "j", pipeline));
        auto card = ShownCard();
        card->SetNew(false);
        card->SetEntry(_PPL{0, 0, "j.ppl", "j"});
        auto* jobs = card->findChild<QTreeWidget*>();
        // Read from the model rather than the tree, so the comparisons cover the order that a save
        // would write.
        auto names = [&card] {
            QStringList list;
            for (const _VSM_INFO& job : card->Model().Jobs)
                list << QString::fromStdString(job.Name);
            return list.join(',');
        };
        // A new job before row 2: the sheet filled through its source page.
        jobs->setCurrentItem(jobs->topLevelItem(1));
        WhenModal([](QWidget* modal) {
            auto* sheet = qobject_cast<CJobSheet*>(modal);
            TypeText(ByLabel<QLineEdit>(sheet->SourcePage(), "Наименование:"), "new");
            TypeText(ByLabel<QPlainTextEdit>(sheet->SourcePage(), "SQL запрос таблицы источника:"),
                     "select 1");
            sheet->Buttons()->button(QDialogButtonBox::Ok)->click();
        });
        QTest::mouseClick(ButtonOf(card.get(), "Вставить"), Qt::LeftButton);
        // "Вставить" puts the job before the current row: with row 1 current, "new" takes index 1,
        // job2 moves to 2, and the new row becomes current.
        QCOMPARE(names(), QString("job1,new,job2,job3,job4,job5"));
        QCOMPARE(jobs->indexOfTopLevelItem(jobs->currentItem()), 1);

        // Cancel of the sheet changes nothing.
        WhenModal([](QWidget* modal) { qobject_cast<CJobSheet*>(modal)->reject(); });
        QTest::mouseClick(ButtonOf(card.get(), "Изменить"), Qt::LeftButton);
        QCOMPARE(names(), QString("job1,new,job2,job3,job4,job5"));

        // Deleting the last job focuses the new last row.
        jobs->setCurrentItem(jobs->topLevelItem(5));
        AnswerBox(QMessageBox::Yes);
        QTest::mouseClick(ButtonOf(card.get(), "Удалить"), Qt::LeftButton);
        QCOMPARE(names(), QString("job1,new,job2,job3,job4"));
        // Six jobs had rows 0 to 5. With row 5 gone the last one is 4, and the selection moves
        // there instead of being lost.
        QCOMPARE(jobs->indexOfTopLevelItem(jobs->currentItem()), 4);
        // Refusing the question keeps all five rows.
        AnswerBox(QMessageBox::No);
        QTest::mouseClick(ButtonOf(card.get(), "Удалить"), Qt::LeftButton);
        QCOMPARE(jobs->topLevelItemCount(), 5);
    }

    void AddKeyDependsOnTheFocus() {
        Fixture fixture;
        _PPL_INFO pipeline;
        QVERIFY(WritePipeline(fixture.dir.File("k.ppl"), "k", pipeline));
        auto card = ShownCard();
        card->SetNew(false);
        card->SetEntry(_PPL{0, 0, "k.ppl", "k"});
        // F2 on a new card does nothing; on this one it reloads.
        ByLabel<QLineEdit>(card.get(), "Название:")->setFocus();
        // The same command has two meanings, chosen by where the focus is. Here it is in a text
        // field, so the card is emptied for a new pipeline.
        card->RunCommand(kCmdRowAdd);  // Ctrl+Ins outside the job list: a new pipeline
        QVERIFY(card->IsNew());
        QCOMPARE(card->windowTitle(), QString("Профиль: Новый"));
        // The file name is cleared too, so a save of the new pipeline cannot land in k.ppl.
        QVERIFY(ByLabel<QLineEdit>(card.get(), "Файл:")->text().isEmpty());
        card->RunCommand(kCmdRowRefresh);
        QVERIFY(card->IsNew());

        bool sheetOpened = false;
        // Closing the dialog is needed even though only its type matters, since RunCommand does
        // not return while it is open.
        WhenModal([&](QWidget* modal) {
            sheetOpened = qobject_cast<CJobSheet*>(modal) != nullptr;
            modal->close();
        });
        card->findChild<QTreeWidget*>()->setFocus();
        card->RunCommand(kCmdRowAdd);  // in the job list: a new job
        QVERIFY(sheetOpened);
    }

    // The parameters dialog from "..." beside "Параметры:": its text comes
    // back by the line rule and counts as a change of the content.
    void ParametersFromTheDialog() {
        Fixture fixture;
        _PPL_INFO pipeline;
        // The definition is 85 characters long: 7 for "char C(", 75 for the name and 3 for ")=1".
        // The dialog hands such a long one back with a line break in front, so pressing OK without
        // an edit already changes the text.
        const std::string longName(75, 'x');
        pipeline.Parameters = "char C(" + longName + ")=1";
        QVERIFY(WritePipeline(fixture.dir.File("p.ppl"), "p", pipeline));
        auto card = ShownCard();
        card->SetNew(false);
        card->SetEntry(_PPL{0, 0, "p.ppl", "p"});
        // Set up before the click, which returns only once the dialog has been closed by its OK.
        PressInModal("OK");
        QTest::mouseClick(ByAccessibleName<QToolButton>(card.get(), "Изменить параметры"),
                          Qt::LeftButton);
        QCOMPARE(QString::fromStdString(card->Model().Parameters),
                 QString::fromStdString("\r\nchar C(" + longName + ")=1"));
        QVERIFY(card->Model().ContentChanged);
        QCOMPARE(card->windowTitle(), QString("Профиль *"));
    }

    // Opened by the pipeline list: a new card in a child frame, saved, the
    // list shows the entry; OK closes the frame without asking.
    void OpenedFromTheList() {
        Fixture fixture;
        CMainFrame main;
        InstallUiCommands(main);
        main.resize(1000, 700);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.RunCommand(kCmdProfiles);
        // The command leaves the list's window active, so the list is found as the widget inside
        // it.
        auto* list = qobject_cast<CListPPLView*>(main.MdiArea()->activeSubWindow()->widget());
        QVERIFY(list);
        list->RunCommand(kCmdRowAdd);
        QVERIFY(list->Card());
        auto* card = qobject_cast<CCardPPLView*>(list->Card()->widget());
        QVERIFY(card);
        QVERIFY(card->IsNew());
        QCOMPARE(list->Card()->windowTitle(), QString("Профиль: Новый"));
        // With no stored place the card opens at its default size, grown to
        // what shows all of its fields and buttons.
        QVERIFY(list->Card()->width() >= 560 && list->Card()->height() >= 370);
        QVERIFY(list->Card()->width() >= list->Card()->minimumSizeHint().width());
        QVERIFY(list->Card()->height() >= list->Card()->minimumSizeHint().height());
        TypeText(ByLabel<QLineEdit>(card, "Файл:"), "l.ppl");
        TypeText(ByLabel<QLineEdit>(card, "Название:"), "Из списка");
        QTest::mouseClick(ButtonOf(card, "Запись"), Qt::LeftButton);
        // The list takes up the saved entry by itself; nothing refreshes it here. Column 1 holds
        // the name.
        QCOMPARE(list->Table()->rowCount(), 1);
        QCOMPARE(list->Table()->item(0, 1)->text(), QString("Из списка"));
        QCOMPARE(list->Card()->windowTitle(), QString("Профиль"));

        // "Добавить" of the list while the card's job list had the focus:
        // the card starts a new pipeline, it adds no job.
        card->findChild<QTreeWidget*>()->setFocus();
        // Windows are listed in the order they were created, so the first is the list. It has to
        // be activated before its table takes the focus, or the card's window would stay the
        // active one.
        main.MdiArea()->setActiveSubWindow(main.MdiArea()->subWindowList().first());
        list->Table()->setFocus();
        bool sheet = false;
        {
            // A sheet, if one opened, is closed; the wait ends with this scope.
            QObject scope;
            // The expected result is that no sheet opens, which leaves this handler unused. Still
            // waiting, it could catch the question asked further down and close it before
            // AnswerBox does; tying it to `scope` ends the wait.
            WhenModal(
                [&sheet](QWidget* modal) {
                    sheet = qobject_cast<CJobSheet*>(modal) != nullptr;
                    modal->close();
                },
                &scope);
            list->RunCommand(kCmdRowAdd);
        }
        QVERIFY(!sheet);
        QVERIFY(card->IsNew());
        QCOMPARE(list->Card()->windowTitle(), QString("Профиль: Новый"));
        // "Отмена" of the new, unsaved card asks; "Нет" closes its frame.
        QPointer<CChildFrame> frame = list->Card();
        AnswerBox(QMessageBox::No);
        QTest::mouseClick(ButtonOf(card, "Отмена"), Qt::LeftButton);
        QCOMPARE(LastModalText(), QString("Сохранить изменения?"));
        // The frame is deleted later, from the event loop, and not within the click. QTRY_VERIFY
        // keeps that loop running until the QPointer turns null.
        QTRY_VERIFY(!frame);
        // What is left is closed without questions, so that no box opens while `main` is being
        // destroyed. subWindowList() returns a copy, so closing windows inside the loop does not
        // disturb it.
        for (QMdiSubWindow* window : main.MdiArea()->subWindowList())
            if (auto* child = qobject_cast<CChildFrame*>(window))
                child->CloseWithoutCheck();
        // The factory belongs to the class and not to this list, so it would outlast `main`.
        // Emptying it keeps later tests from using it.
        CListPPLView::SetCardFactory({});
    }

    // A screen reader reaches the buttons behind a box: the sheet's "Отмена"
    // and the card's "Отмена" pressed while the sheet's warning is still open
    // leave the card open (nothing is destroyed under the running box); once
    // the box is answered the card closes as usual.
    void CardStaysWhileItsBoxIsOpen() {
        Fixture fixture;
        _PPL_INFO pipeline;
        pipeline.SourceConnect = "DSN=vsm_src;UID=;PWD=";
        _VSM_INFO job;
        job.Name = "complex";
        job.Schema = 2;
        // With schema 2 the sheet also wants a subtable query, and this job has none. Leaving the
        // source page therefore brings up the warning that this test relies on.
        job.Source = "select g.* from goods g";
        pipeline.Jobs.push_back(job);
        QVERIFY(WritePipeline(fixture.dir.File("c.ppl"), "c", pipeline));
        CMainFrame main;
        main.resize(1000, 700);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        auto* card = new CCardPPLView(QStringLiteral("Профиль"));
        QPointer<CChildFrame> frame = new CChildFrame(card, QStringLiteral("CardPpl"));
        main.AddChildWindow(frame);
        card->SetNew(false);
        card->SetEntry(_PPL{0, 0, "c.ppl", "c"});
        // This QPointer and `frame` turn null when their objects are destroyed, so they can be
        // checked where the plain `card` pointer could dangle.
        QPointer<CCardPPLView> alive = card;
        auto* jobs = card->findChild<QTreeWidget*>();
        jobs->setCurrentItem(jobs->topLevelItem(0));

        QString boxText;
        bool cardBehindBox = false;
        bool parametersShown = false;
        // Two dialogs are nested here. This handler gets the sheet, sets up the handler for the
        // warning, and only then clicks the tab that raises it.
        WhenModal([&](QWidget* modal) {
            auto* sheet = qobject_cast<CJobSheet*>(modal);
            QVERIFY(sheet);
            // Once the warning of the source page is up, everything behind it.
            WhenModal([&, sheet = QPointer<CJobSheet>(sheet)](QWidget* box) {
                if (auto* message = qobject_cast<QMessageBox*>(box))
                    boxText = message->text();
                // click() acts on the button directly, as a screen reader does; a mouse click
                // would be held back by the open box. The sheet is kept in a QPointer because it
                // may already be gone by the time the box is up.
                if (sheet)
                    sheet->Buttons()->button(QDialogButtonBox::Cancel)->click();
                // Lets events that the cancelled sheet has queued run before the next button is
                // pressed.
                QTest::qWait(20);
                {
                    QObject scope;
                    // The parameters dialog opens on top of the warning and has to be cancelled
                    // before the click below can return. If it does not open, `scope` ends the
                    // wait.
                    WhenModal(
                        [&](QWidget* parameters) {
                            parametersShown = qobject_cast<CVsmParmDlg*>(parameters) != nullptr;
                            FindButton(parameters, "Отмена")->click();
                        },
                        &scope);
                    ByAccessibleName<QToolButton>(card, "Изменить параметры")->click();
                }
                ButtonOf(card, "Отмена")->click();
                // The frame's deferred deletion would come here.
                QTest::qWait(50);
                // Taken while the box is still open: both the card and its frame have to exist
                // after the pause.
                cardBehindBox = alive && frame;
                box->close();
            });
            // Last in the handler because it returns only when the warning is closed.
            ClickTab(sheet->Tabs(), 2);
        });
        // Nothing else in the test ends the sheet but its own "Отмена", pressed while the box was
        // up, so the return of this click shows that the press counted.
        QTest::mouseClick(ButtonOf(card, "Изменить"), Qt::LeftButton);
        QCOMPARE(boxText, QString("Введите SQL запрос субтаблицы источника"));
        QVERIFY(parametersShown);
        QVERIFY(cardBehindBox);
        QVERIFY(alive);
        // The sheet was cancelled, so the job is as it was loaded.
        QCOMPARE(card->Model().Jobs.at(0).Schema, 2);
        // The same button as before, now with no box open, closes the card. Nothing was changed,
        // so no question comes first.
        QTest::mouseClick(ButtonOf(card, "Отмена"), Qt::LeftButton);
        QTRY_VERIFY(!frame);
    }

    // Every push button of the card carries its icon, "OK" and "Вставить" too.
    void EveryButtonHasItsIcon() {
        Fixture fixture;
        auto card = ShownCard();
        QStringList seen;
        // Hidden buttons are skipped. The texts collected on the way are checked below, since this
        // loop alone would also pass for a card that lacks one of the buttons.
        for (QPushButton* button : card->findChildren<QPushButton*>()) {
            if (!button->isVisible())
                continue;
            seen << button->text();
            QVERIFY2(!button->icon().isNull(), qPrintable(button->text()));
        }
        for (const char* text :
             {"OK", "Запись", "Отмена", "Добавить", "Вставить", "Изменить", "Удалить"})
            QVERIFY2(seen.contains(QString::fromUtf8(text)), text);
    }

    void OkOnAnEmptyFileNameStaysOpen() {
        Fixture fixture;
        auto card = ShownCard();
        card->SetNew(true);
        QSignalSpy closing(card.get(), &CCardPPLView::CloseRequested);
        QString& text = LastModalText();
        AnswerBox(QMessageBox::Ok);
        QTest::mouseClick(ButtonOf(card.get(), "OK"), Qt::LeftButton);
        QCOMPARE(text, QString("Введите имя файла"));
        QCOMPARE(closing.count(), 0);
        // The card's own focusWidget() is asked, not the application's, so the check holds even if
        // the window is not the active one.
        QCOMPARE(card->focusWidget(), ByLabel<QLineEdit>(card.get(), "Файл:"));
    }

    // A new pipeline made through the widgets only: a COPY job with an
    // OnInsert command and a REPLACE job with a field map; saved, run, opened
    // again, one field map row changed and saved.
    void EndToEnd() {
        Fixture fixture;
        auto card = ShownCard();
        card->SetNew(true);
        TypeText(ByLabel<QLineEdit>(card.get(), "Файл:"), "e2e.ppl");
        TypeText(ByLabel<QLineEdit>(card.get(), "Название:"), "Сквозной");
        TypeText(ByLabel<QComboBox>(card.get(), "Источник:")->lineEdit(), "vsm_src");
        TypeText(ByLabel<QComboBox>(card.get(), "Приемник:")->lineEdit(), "vsm_dst");

        // The COPY job.
        bool copyDone = false;
        WhenModal([&](QWidget* modal) {
            auto* sheet = qobject_cast<CJobSheet*>(modal);
            QVERIFY(sheet);
            QCOMPARE(sheet->windowTitle(), QString("Весмар: Новый"));
            QWidget* gen = sheet->SourcePage();
            TypeText(ByLabel<QLineEdit>(gen, "Наименование:"), "Копия");
            // One step down from the first entry picks the copy schema. A source query is then
            // enough, and no field map has to be filled in.
            QTest::keyClick(ByLabel<QComboBox>(gen, "Схема:"), Qt::Key_Down);
            TypeText(ByLabel<QPlainTextEdit>(gen, "SQL запрос таблицы источника:"),
                     "select * from goods");
            ClickTab(sheet->Tabs(), 1);
            QCOMPARE(sheet->Tabs()->currentIndex(), 1);
            QWidget* table = sheet->TablePage();
            TypeText(ByLabel<QComboBox>(table, "Таблица:")->lineEdit(), "goods_copy");
            ClickTab(sheet->Tabs(), 3);
            QCOMPARE(sheet->Tabs()->currentIndex(), 3);
            QWidget* commands = sheet->CommandsPage();
            // "Добавить" adds a row and opens its command cell for typing.
            QTest::mouseClick(ButtonOf(commands, "Добавить"), Qt::LeftButton);
            TypeText(Editor(sheet->CommandsPage()->Grid()),
                     "insert into copy_log (id) values (#ID)");
            // Tab ends this cell and opens the event cell beside it. Each cell has an editor of
            // its own, so Editor() is asked again for every key instead of being kept.
            QTest::keyClick(Editor(sheet->CommandsPage()->Grid()), Qt::Key_Tab);
            // The event list: OnStart, OnEnd, CallExec, CallBack, OnInsert.
            for (int i = 0; i < 4; ++i)
                QTest::keyClick(Editor(sheet->CommandsPage()->Grid()), Qt::Key_Down);
            // Moves on from the event cell, which ends its editing before the sheet's OK is
            // pressed.
            QTest::keyClick(Editor(sheet->CommandsPage()->Grid()), Qt::Key_Tab);
            sheet->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            copyDone = true;
        });
        QTest::mouseClick(ButtonOf(card.get(), "Добавить"), Qt::LeftButton);
        QVERIFY(copyDone);
        QCOMPARE(card->Model().Jobs.size(), std::size_t(1));
        // The two cells are stored as one text, the event name around its command. The parentheses
        // inside the command stay as typed.
        QCOMPARE(QString::fromStdString(card->Model().Jobs[0].TabCommands),
                 QString("OnInsert(insert into copy_log (id) values (#ID))"));

        // The REPLACE job with its field map.
        bool replaceDone = false;
        WhenModal([&](QWidget* modal) {
            auto* sheet = qobject_cast<CJobSheet*>(modal);
            QVERIFY(sheet);
            QWidget* gen = sheet->SourcePage();
            TypeText(ByLabel<QLineEdit>(gen, "Наименование:"), "Цены");
            // The join gives only ids 2 and 3, and it names the price NEWPRICE. The field map has
            // to carry that name over to PRICE.
            TypeText(ByLabel<QPlainTextEdit>(gen, "SQL запрос таблицы источника:"),
                     "select p.id, g.name, p.newprice from new_prices p "
                     "join goods g on g.id = p.id");
            ClickTab(sheet->Tabs(), 1);
            QCOMPARE(sheet->Tabs()->currentIndex(), 1);
            QWidget* table = sheet->TablePage();
            TypeText(ByLabel<QComboBox>(table, "Таблица:")->lineEdit(), "goods_copy");
            auto* process = ByLabel<QComboBox>(table, "Процесс:");
            // Two steps down from the first process reach replacement, which the model stores as
            // kReplace.
            QTest::keyClick(process, Qt::Key_Down);
            QTest::keyClick(process, Qt::Key_Down);
            QCOMPARE(process->currentText(), QString("Замещение данных"));
            // Each cell as a user fills it: a click, F2, then the keys.
            struct Row {
                const char* Field;
                int FlagDowns;  // in " ", N, K, F, T
                int TypeDowns;  // in " ", Char, VarChar, LongVarChar, Decimal, Numeric...
                const char* Length;
                int MarkerDowns;  // in " ", +, :, &, $
                const char* Value;
            };
            // Steps are counted from the blank first entry: 2 flag steps give K, 5 type steps give
            // Numeric, and 4 marker steps give $. The rows thus become K:ID=$ID, NAME=$NAME and
            // PRICE(N,10,0)=$NEWPRICE, where the final 0 stands for a cell left empty.
            const Row rows[] = {{"ID", 2, 0, "", 4, "ID"},
                                {"NAME", 0, 0, "", 4, "NAME"},
                                {"PRICE", 0, 5, "10", 4, "NEWPRICE"}};
            CEditGrid* grid = sheet->TablePage()->Grid();
            for (const Row& row : rows) {
                QTest::mouseClick(ButtonOf(table, "Добавить"), Qt::LeftButton);
                // The number is read right after the row is added, while the focus is on it; the
                // cells below are then reached by this number.
                const int at = grid->FocusRow();
                TypeText(Editor(grid), row.Field);
                QTest::keyClick(Editor(grid), Qt::Key_Return);
                // `choose` steps through a list cell and `type` fills a text cell. Both open the
                // cell anew and end with Return, so no editor is left open for the next one.
                auto choose = [&](int col, int downs) {
                    EditCell(grid, at, col);
                    for (int i = 0; i < downs; ++i) QTest::keyClick(Editor(grid), Qt::Key_Down);
                    QTest::keyClick(Editor(grid), Qt::Key_Return);
                };
                auto type = [&](int col, const char* text) {
                    EditCell(grid, at, col);
                    TypeText(Editor(grid), text);
                    QTest::keyClick(Editor(grid), Qt::Key_Return);
                };
                // A count of 0 or an empty length leaves the cell untouched. Marker and value are
                // filled in every row, so they need no test.
                if (row.FlagDowns)
                    choose(2, row.FlagDowns);
                if (row.TypeDowns)
                    choose(3, row.TypeDowns);
                if (*row.Length)
                    type(4, row.Length);
                choose(6, row.MarkerDowns);
                type(7, row.Value);
            }
            sheet->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            replaceDone = true;
        });
        QTest::mouseClick(ButtonOf(card.get(), "Добавить"), Qt::LeftButton);
        QVERIFY(replaceDone);
        QCOMPARE(card->Model().Jobs.size(), std::size_t(2));
        QCOMPARE(QString::fromStdString(card->Model().Jobs[1].Columns),
                 QString("K:ID=$ID;NAME=$NAME;PRICE(N,10,0)=$NEWPRICE"));
        QCOMPARE(card->Model().Jobs[1].Process, int(kReplace));

        QTest::mouseClick(ButtonOf(card.get(), "Запись"), Qt::LeftButton);
        QVERIFY(!card->Model().ContentChanged);
        const std::string path = fixture.dir.File("e2e.ppl");
        QCOMPARE(RunVesmar(path), 0);
        // The first job creates goods_copy with three rows; the second replaces the two whose ids
        // new_prices holds. Item 1 keeps its copied price of 1.5, and no row is added.
        QCOMPARE(QueryRows(fixture.dest, "select id, name, price from goods_copy order by id"),
                 (std::vector<std::vector<std::string>>{
                     {"1", "a", "1.5"}, {"2", "b", "20.5"}, {"3", "c", "30.5"}}));
        // One log row for each of the three copied rows. The replace job has no commands, so it
        // adds none.
        QCOMPARE(QueryRows(fixture.dest, "select count(*) from copy_log"),
                 (std::vector<std::vector<std::string>>{{"3"}}));

        // Open it again, change one field map row, save: only that differs.
        const std::string first = ReadFileBytes(path);
        // A second card reads the saved file afresh, so what it shows owes nothing to the first
        // card's memory.
        auto again = ShownCard();
        again->SetNew(false);
        again->SetEntry(_PPL{0, 0, "e2e.ppl", "Сквозной"});
        auto* jobs = again->findChild<QTreeWidget*>();
        QCOMPARE(jobs->topLevelItemCount(), 2);
        QCOMPARE(jobs->topLevelItem(1)->text(0), QString("Цены"));
        QCOMPARE(jobs->topLevelItem(1)->text(1), QString("Таблица"));
        // F4 below goes to the job list and opens the current job, so both the focus and the row
        // are set first.
        jobs->setFocus();
        jobs->setCurrentItem(jobs->topLevelItem(1));
        bool edited = false;
        WhenModal([&](QWidget* modal) {
            auto* sheet = qobject_cast<CJobSheet*>(modal);
            QVERIFY(sheet);
            QCOMPARE(sheet->windowTitle(), QString("Весмар"));
            ClickTab(sheet->Tabs(), 1);
            CEditGrid* grid = sheet->TablePage()->Grid();
            QCOMPARE(grid->RowCount(), 3);
            EditCell(grid, 2, 4);  // "Длина" of PRICE
            // The cell already holds "10". End puts the cursor behind it, two Backspaces remove
            // both digits, and "12" is typed into the empty field.
            QTest::keyClick(Editor(grid), Qt::Key_End);
            QTest::keyClick(Editor(grid), Qt::Key_Backspace);
            QTest::keyClick(Editor(grid), Qt::Key_Backspace);
            TypeText(Editor(grid), "12");
            QTest::keyClick(Editor(grid), Qt::Key_Return);
            sheet->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            edited = true;
        });
        QTest::keyClick(jobs, Qt::Key_F4);
        QVERIFY(edited);
        QVERIFY(again->Model().ContentChanged);
        QCOMPARE(again->windowTitle(), QString("Профиль *"));
        QTest::mouseClick(ButtonOf(again.get(), "Запись"), Qt::LeftButton);
        QVERIFY(!again->Model().ContentChanged);
        const std::string second = ReadFileBytes(path);
        // The expected bytes are those of the first save with one length changed, so the
        // comparison also covers the other job, the connection strings and the line ends.
        std::string expected = first;
        const std::string from = "PRICE(N,10,0)";
        // The text has to be there before it is replaced: replace() with npos as its position
        // would throw.
        QVERIFY(expected.find(from) != std::string::npos);
        expected.replace(expected.find(from), from.size(), "PRICE(N,12,0)");
        QCOMPARE(second, expected);
    }
};

// Widgets need a full QApplication, unlike the model's test.
QTEST_MAIN(CardPPLViewTest)
#include "CardPPLViewTest.moc"
