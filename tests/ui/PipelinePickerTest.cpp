// The pipeline picker and the run commands that use it: which entries it
// lists and preselects for each type filter, what OK, a double click and
// Cancel return, and the import command with UseImp on, which runs the
// registered pipeline whose file name matches PplImp in any letter case.

#include <QListWidget>
#include <QTest>

#include "tests/ui/UiTestSupport.h"
#include "ui/PipelinePicker.h"
#include "ui/RunCommands.h"

using namespace vesmar;
using namespace vesmar::test;

namespace {

// Fills the fields in the order index, type, file, name. The index should equal the entry's
// position in Pipelines, because Chosen() is compared with it.
_PPL Entry(int index, int type, const std::string& file, const std::string& name) {
    return {index, type, file, name};
}

// Types 0, 1, 1 and 2. Two entries share type 1, so the tests can tell a preselection by file name
// from the fallback to the first entry listed.
void RegisterFour() {
    AppSettings().Pipelines = {
        Entry(0, 0, "move.ppl", "Передача"), Entry(1, 1, "imp1.ppl", "Импорт один"),
        Entry(2, 1, "imp2.ppl", "Импорт два"), Entry(3, 2, "exp.ppl", "Экспорт")};
}

QStringList Names(QListWidget* list) {
    QStringList names;
    for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
    return names;
}

}  // namespace

class PipelinePickerTest : public QObject {
    Q_OBJECT

private slots:
    // The settings are global to the process. UseImp, PplImp and Pipelines from one test would
    // otherwise steer the next.
    void init() { AppSettings() = Settings(); }

    // "chosen" is the index among all registered entries, not the row in the filtered list. With
    // filter 1, imp2.ppl is in row 1 of the list but has index 2.
    void listsAndPreselects_data() {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("pplImp");
        QTest::addColumn<QString>("pplExp");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<int>("chosen");
        // Filter -1 lists every type. PplImp and PplExp both name registered files here, yet the
        // first entry is preselected.
        QTest::newRow("all, always the first")
            << -1 << "imp2.ppl"
            << "exp.ppl" << QStringList{"Передача", "Импорт один", "Импорт два", "Экспорт"} << 0;
        QTest::newRow("import named by PplImp")
            << 1 << "imp2.ppl"
            << "" << QStringList{"Импорт один", "Импорт два"} << 2;
        // Preselection compares letter case: "IMP2.PPL" does not match imp2.ppl, so the first
        // import entry, index 1, is taken. The import command with UseImp on ignores case, as the
        // test further down shows.
        QTest::newRow("PplImp in other letter case")
            << 1 << "IMP2.PPL"
            << "" << QStringList{"Импорт один", "Импорт два"} << 1;
        QTest::newRow("PplImp not registered")
            << 1 << "none.ppl"
            << "" << QStringList{"Импорт один", "Импорт два"} << 1;
        QTest::newRow("export") << 2 << "imp2.ppl"
                                << "exp.ppl" << QStringList{"Экспорт"} << 3;
    }
    void listsAndPreselects() {
        QFETCH(int, filter);
        QFETCH(QString, pplImp);
        QFETCH(QString, pplExp);
        QFETCH(QStringList, listed);
        QFETCH(int, chosen);
        RegisterFour();
        AppSettings().PplImp = pplImp.toStdString();
        AppSettings().PplExp = pplExp.toStdString();
        // PplImp and PplExp are set before this line because the preselection is checked without
        // the dialog being shown.
        CGetPPLDlg picker(filter);
        auto* list = picker.findChild<QListWidget*>();
        QCOMPARE(Names(list), listed);
        QCOMPARE(picker.Chosen(), chosen);
        QCOMPARE(list->currentItem()->isSelected(), true);
        QCOMPARE(picker.windowTitle(), QStringLiteral("Выбор профиля"));
        FindButton(&picker, "OK")->click();
        QCOMPARE(picker.result(), int(QDialog::Accepted));
        // Chosen() has to give the same index after OK, since callers read it once the dialog has
        // closed.
        QCOMPARE(picker.Chosen(), chosen);
    }

    // No entry has type 2, so the list is empty. OK still ends as Accepted, and only Chosen()
    // being -1 says that there is nothing to run; a caller must test the index as well as the
    // result.
    void okWithEmptyListReturnsNothing() {
        AppSettings().Pipelines = {Entry(0, 0, "move.ppl", "Передача")};
        CGetPPLDlg picker(2);
        QCOMPARE(picker.findChild<QListWidget*>()->count(), 0);
        FindButton(&picker, "OK")->click();
        QCOMPARE(picker.result(), int(QDialog::Accepted));
        QCOMPARE(picker.Chosen(), -1);
    }

    void doubleClickChoosesAndCancelDoesNot() {
        RegisterFour();
        CGetPPLDlg picker(-1);
        // The dialog has to be on screen for the item rectangle and the mouse events to be real.
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        auto* list = picker.findChild<QListWidget*>();
        // With filter -1 nothing is left out, so row 2 is also index 2.
        const QRect third = list->visualItemRect(list->item(2));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, third.center());
        QCOMPARE(picker.result(), int(QDialog::Accepted));
        QCOMPARE(picker.Chosen(), 2);

        CGetPPLDlg cancelled(-1);
        list = cancelled.findChild<QListWidget*>();
        // A row other than the first is picked before Cancel, to show that a changed choice does
        // not turn the result into Accepted.
        list->setCurrentRow(3);
        FindButton(&cancelled, "Отмена")->click();
        QCOMPARE(cancelled.result(), int(QDialog::Rejected));
    }

    // With UseImp on the command runs the registered pipeline at once; with
    // no registered file of that name it does nothing at all.
    void importCommandWithUseImp_data() {
        QTest::addColumn<QString>("pplImp");
        QTest::addColumn<bool>("runs");
        QTest::newRow("same name") << "Imp.ppl" << true;
        QTest::newRow("name in other letter case") << "IMP.PPL" << true;
        QTest::newRow("not registered") << "other.ppl" << false;
    }
    void importCommandWithUseImp() {
        QFETCH(QString, pplImp);
        QFETCH(bool, runs);
        TempDir dir;
        const SqlitePipeline pipeline = MakeSqlitePipeline(dir, "Imp.ppl");
        UseFolderSettings(dir);
        AppSettings().Pipelines = {Entry(0, 0, "move.ppl", "Передача"),
                                   Entry(1, 1, "Imp.ppl", "Загрузка")};
        AppSettings().UseImp = 1;
        AppSettings().PplImp = pplImp.toStdString();
        Feedback startsEverything;
        // The feedback is a local object, so the pointer is set back to null right after the run
        // and before the object goes out of scope.
        SetCurrentFeedback(&startsEverything);
        // Stands for an abort left over from an earlier run. The command must clear it: otherwise
        // the case without a match would still read true at the end, and a flag still set could
        // stop the run in the other cases.
        SetAbortFlag(true);
        RunTypedPipelineCommand(nullptr, 1);
        SetCurrentFeedback(nullptr);
        const std::string protocol = FolderProtocol(dir);
        // An empty protocol shows that no step was started, and the cleared flag shows that the
        // command still reset the state.
        if (!runs) {
            QVERIFY(protocol.empty());
            QVERIFY(AbortFlag() == false);
            return;
        }
        QVERIFY2(protocol.find("Запуск весмара: Первый") != std::string::npos, protocol.c_str());
        QVERIFY2(protocol.find("Запуск весмара: Второй") != std::string::npos, protocol.c_str());
        // The protocol only says that the steps began. The rows A and B in the table show that the
        // data arrived.
        QCOMPARE(QueryRows(pipeline.Connect, "select code from first_items order by code"),
                 (std::vector<std::vector<std::string>>{{"A"}, {"B"}}));
    }

    // Without UseImp the picker offers the import pipelines; Cancel starts
    // no run.
    void importCommandPickerCancelled() {
        TempDir dir;
        MakeSqlitePipeline(dir, "imp.ppl");
        UseFolderSettings(dir);
        AppSettings().Pipelines = {Entry(0, 1, "imp.ppl", "Загрузка")};
        QStringList offered;
        // Has to be set up before the command, which does not return until the dialog is closed.
        // For the same reason capturing "offered" by reference is sound: the variable is still
        // alive when the lambda runs.
        WhenModal([&offered](QWidget* picker) {
            offered = Names(picker->findChild<QListWidget*>());
            FindButton(picker, "Отмена")->click();
        });
        // UseImp keeps its default from init(), so the command asks with the picker. Type 1 limits
        // it to import entries.
        RunTypedPipelineCommand(nullptr, 1);
        QCOMPARE(offered, QStringList{"Загрузка"});
        QVERIFY(FolderProtocol(dir).empty());
    }
};

// The picker is a widget, so the test needs the QApplication that this macro makes.
QTEST_MAIN(PipelinePickerTest)
#include "PipelinePickerTest.moc"
