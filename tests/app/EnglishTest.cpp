// With the English texts in force (LangID "ENU" and the language file
// beside the program) no window of the shell shows a Cyrillic letter, and
// the standard buttons speak English.

#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSystemTrayIcon>
#include <QTest>
#include <QToolBar>

#include "GuiTestSupport.h"
#include "app/AboutDlg.h"
#include "app/Commands.h"
#include "app/GuiFeedback.h"
#include "app/Language.h"
#include "app/MainFrame.h"
#include "app/PropDlg.h"
#include "app/RunWindows.h"
#include "app/SettingsPages.h"
#include "app/TextViewer.h"
#include "app/ToolbarCustomize.h"
#include "engine/runtime/Settings.h"

using namespace vesmar;
using vesmar::test::CyrillicTexts;
using vesmar::test::ModalAnswerer;
using vesmar::test::OwnSettingsFile;

// Builds the real shell windows, collects their texts with CyrillicTexts and expects an empty
// list, or just the user data that may stay Russian. The language is chosen once for the class,
// while the settings are reset before each test, so no test depends on what another left behind.
// Modal dialogs are read from inside a ModalAnswerer, which has to exist before the command that
// opens them.
class EnglishTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // A failed check here makes Qt Test skip all the tests of the class, so none runs against
        // Russian texts.
        QVERIFY(SelectLanguage("ENU"));
        SelectQtTranslation();
    }
    void init() {
        m_file = std::make_unique<OwnSettingsFile>();
        AppSettings() = Settings();
        // Must follow the reset above, which would wipe it.
        AppSettings().LangID = "ENU";
        AppSettings().Pipelines = {{0, 1, "imp.ppl", "Импорт склада"}};
    }
    void cleanup() { m_file.reset(); }

    void MainWindowMenusAndBars() {
        CMainFrame frame;
        frame.NewDocument();
        frame.UpdateCommands();
        QCOMPARE(CyrillicTexts(&frame), QStringList());
        QStringList menus;
        for (QAction* top : frame.menuBar()->actions()) {
            // Tests the action's own flag, not whether it is on screen: the frame is never shown
            // in this test.
            if (!top->isVisible())
                continue;
            menus << top->text();
            QCOMPARE(CyrillicTexts(top->menu()), QStringList());
        }
        QCOMPARE(menus, QStringList({"&File", "&Edit", "&Actions", "&View", "&Window", "&Help"}));
        QCOMPARE(CyrillicTexts(frame.TrayIcon()->contextMenu()), QStringList());
        QCOMPARE(frame.MainBar()->windowTitle(), QStringLiteral("Main Toolbar"));
    }

    void SettingsSheetAndItsPages() {
        // The pipeline's own name is user data and stays as it is.
        AppSettings().PplImp = "imp.ppl";
        CMainFrame frame;
        QStringList found;
        QStringList buttons;
        ModalAnswerer answerer({}, [&](QDialog* dialog) {
            auto* sheet = qobject_cast<CPropDlg*>(dialog);
            if (!sheet)
                return false;
            found = CyrillicTexts(sheet);
            for (QAbstractButton* button : sheet->Buttons()->buttons()) buttons << button->text();
            // Queued, so the sheet closes after this callback has returned and not while its
            // buttons are being read.
            QMetaObject::invokeMethod(sheet, &QDialog::reject, Qt::QueuedConnection);
            return true;
        });
        frame.RunCommand(kCmdSettings);
        // The one exact entry proves two things: the pipeline's name is shown untranslated, and
        // nothing else is Cyrillic.
        QCOMPARE(found, QStringList({"QLabel: Импорт склада"}));
        buttons.replaceInStrings(QStringLiteral("&"), QString());
        // Sorted so that the check does not depend on the order in which the button box lists its
        // buttons.
        buttons.sort();
        QCOMPARE(buttons, QStringList({"Cancel", "OK"}));
    }

    void AboutBoxCustomiseDialogAndViewer() {
        CMainFrame frame;
        frame.show();
        CAboutDlg about(false, &frame);
        QCOMPARE(CyrillicTexts(&about), QStringList());
        CToolbarCustomizeDlg customize(frame.MainBar()->windowTitle(),
                                       {{kCmdFileNew, frame.Action(kCmdFileNew)}}, {kCmdFileNew, 0},
                                       {kCmdFileNew}, &frame);
        QCOMPARE(CyrillicTexts(&customize), QStringList());
        CPadView* view = frame.NewDocument();
        view->setFocus();
        // Changes the document; without it the close command below would have nothing to ask
        // about.
        view->insertPlainText(QStringLiteral("text"));
        frame.RunCommand(kCmdReplace);
        auto* find = frame.findChild<CFindDialog*>();
        QVERIFY(find);
        QCOMPARE(CyrillicTexts(find), QStringList());
        // The save question of a changed document.
        ModalAnswerer answerer({QMessageBox::Cancel});
        frame.RunCommand(kCmdFileClose);
        QCOMPARE(answerer.Seen().size(), 1u);
        QCOMPARE(answerer.Seen()[0].Text, QStringLiteral("Save changes to New1?"));
        QStringList buttons = answerer.Seen()[0].ButtonTexts;
        buttons.sort();
        // In sorted order "&" comes before letters, so the two buttons with a mnemonic precede
        // "Cancel".
        QCOMPARE(buttons, QStringList({"&No", "&Yes", "Cancel"}));
    }

    void RunWindows() {
        CMainFrame frame;
        frame.show();
        CMessageDlg message(CMainFrame::AppTitle(), &frame);
        message.SetText(QStringLiteral("Reading the pipeline"));
        QCOMPARE(CyrillicTexts(&message), QStringList());
        CProgressDlg progress(QStringLiteral("Goods"), &frame);
        progress.SetRowCounter(3, 10);
        // 3 and 10 fill the two inserts of the counter text; the doubled spaces are part of that
        // text.
        QCOMPARE(progress.RowsLabel()->text(), QStringLiteral("Row:  3  of  10"));
        QCOMPARE(progress.AbortButton()->text(), QStringLiteral("Abort"));
        QCOMPARE(CyrillicTexts(&progress), QStringList());
    }

private:
    std::unique_ptr<OwnSettingsFile> m_file;
};

QTEST_MAIN(EnglishTest)
#include "EnglishTest.moc"
