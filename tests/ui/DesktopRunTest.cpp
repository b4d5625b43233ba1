// A run from the desktop program as a user makes it: two registered SQLite
// pipelines in the settings file, "Весмар..." chosen through the main
// frame's menu action, the second pipeline picked, its parameter changed and
// one of its two jobs left unticked in the start dialog, OK. The protocol
// and the destination show that job alone, with that value.

#include <QListWidget>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "app/Commands.h"
#include "app/GuiFeedback.h"
#include "app/MainFrame.h"
#include "app/SettingsStore.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/EditGrid.h"
#include "ui/UiCommands.h"

using namespace vesmar;
using namespace vesmar::test;

class DesktopRunTest : public QObject {
    Q_OBJECT

private slots:
    void runTheSecondPipelineWithOneJob() {
        TempDir dir;
        // Both pipelines share the folder but have different file names and separate connections,
        // so a run of the wrong one shows up in the wrong database.
        const SqlitePipeline first = MakeSqlitePipeline(dir, "first.ppl");
        const SqlitePipeline second = MakeSqlitePipeline(dir, "second.ppl");
        const QString config = QString::fromStdString(dir.File("vesmar.ini"));
        {
            // The block ends the life of the QSettings object, which writes its pending values to
            // the file. Without it LoadSettings could read a file that is not complete yet.
            QSettings store(config, QSettings::IniFormat);
            const QString folder = QString::fromStdString(dir.Path().string()) + "/";
            store.beginGroup(kOptionsGroup);
            store.setValue("DirPpl", folder);
            store.setValue("DirLog", folder);
            store.setValue("FileLog", "protocol.txt");
            store.setValue("WriteOpr", 1);
            store.endGroup();
            store.beginGroup(kPipelineGroup);
            // Count goes with the numbered keys: entries are PPL0 up to Count - 1, and the picker
            // later offers them in that order.
            store.setValue("Count", 2);
            store.setValue("PPL0", "0,first.ppl,Первый профиль");
            store.setValue("PPL1", "0,second.ppl,Второй профиль");
        }
        // Must be set before LoadSettings, which takes the path of the settings file from it. The
        // size check that follows shows that the test's own file was read.
        qputenv("VESMAR_CONFIG", config.toLocal8Bit());
        LoadSettings();
        QCOMPARE(int(AppSettings().Pipelines.size()), 2);

        GuiFeedback feedback;
        // The feedback object lives on this stack frame, so the pointer is set back to null
        // further down, before the object goes away.
        SetCurrentFeedback(&feedback);
        CMainFrame main;
        InstallUiCommands(main);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));

        QStringList offered;
        QString startTitle;
        QStringList boxes;
        bool started = false;
        // Any box after the start dialog (the summary) is answered "No"; the
        // last wait ends with the test.
        QObject waits;
        // Held in a std::function captured by reference so that it can call itself: after each box
        // it answers, it waits for the next one. The box texts are kept for the final check.
        std::function<void()> answerBoxes = [&] {
            WhenModal(
                [&](QWidget* modal) {
                    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                        boxes << box->text();
                        QAbstractButton* no = box->button(QMessageBox::No);
                        (no ? no : box->button(QMessageBox::Ok))->click();
                        answerBoxes();
                    }
                },
                &waits);
        };
        // The dialogs run modally inside the trigger call below, so every step is registered
        // beforehand. Each handler in turn sets up the wait for the next window before it clicks
        // the button that opens it.
        WhenModal([&](QWidget* picker) {
            auto* list = picker->findChild<QListWidget*>();
            for (int i = 0; i < list->count(); ++i) offered << list->item(i)->text();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(1)).center());
            WhenModal([&](QWidget* dialog) {
                started = true;
                startTitle = dialog->windowTitle();
                // The value of the first parameter is in edit: type over it.
                dialog->activateWindow();
                // Key events reach the cell editor through the focus widget, and there is one only
                // while the window is active.
                if (!QTest::qWaitForWindowActive(dialog))
                    qWarning("start dialog not active");
                auto* grid = dialog->findChild<CEditGrid*>();
                QWidget* editor = QApplication::focusWidget();
                if (!grid->IsEditing() || !editor)
                    return;
                QTest::keyClicks(editor, "2");
                QTest::keyClick(editor, Qt::Key_Return);
                // Return ends the edit in a queued step, so events are processed before the dialog
                // is used further; otherwise the new value might not be stored yet.
                QCoreApplication::processEvents();
                auto* jobs = dialog->findChildren<QListWidget*>().front();
                QListWidgetItem* firstJob = jobs->item(0);
                QCOMPARE(firstJob->checkState(), Qt::Checked);
                // The first job fills first_items, which is why that table must stay empty in the
                // second pipeline's database.
                firstJob->setCheckState(Qt::Unchecked);
                answerBoxes();
                // The click is queued so that this handler has returned before OK starts the run.
                // The dialog pointer is captured by value because the handler's parameter is gone
                // by then.
                QTimer::singleShot(0, [dialog] { FindButton(dialog, "OK")->click(); });
            });
            FindButton(picker, "OK")->click();
        });
        // Returns only after the picker, the start dialog and the summary are done, so everything
        // below checks a finished run.
        main.Action(kCmdVesmar)->trigger();

        SetCurrentFeedback(nullptr);
        QVERIFY(started);
        QCOMPARE(offered, QStringList({"Первый профиль", "Второй профиль"}));
        QCOMPARE(startTitle, QStringLiteral("Второй профиль"));
        const std::string protocol = FolderProtocol(dir);
        QVERIFY2(protocol.find("Запуск весмара: Второй") != std::string::npos, protocol.c_str());
        QVERIFY2(protocol.find("Запуск весмара: Первый") == std::string::npos, protocol.c_str());
        // Three places are checked: the ticked job wrote its one row, the unticked job wrote none,
        // and the first pipeline's database was left alone.
        QCOMPARE(QueryRows(second.Connect, "select code, qty from second_items"),
                 (std::vector<std::vector<std::string>>{{"A", "1"}}));
        QCOMPARE(QueryRows(second.Connect, "select count(*) from first_items")[0][0],
                 std::string("0"));
        QCOMPARE(QueryRows(first.Connect, "select count(*) from second_items")[0][0],
                 std::string("0"));
        QVERIFY2(boxes.join(" ").contains("Успешно завершено"),
                 qPrintable(boxes.join(" | ")));
        main.close();
    }
};

QTEST_MAIN(DesktopRunTest)
#include "DesktopRunTest.moc"
