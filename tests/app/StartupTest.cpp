// Start-up of the desktop program: without a display the program says in
// one line what to do and ends with status 2 (never a Qt abort), in the
// language of the settings; the main window takes its stored placement.

#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>

#include "GuiTestSupport.h"
#include "app/Desktop.h"
#include "app/MainFrame.h"
#include "app/SettingsStore.h"
#include "app/Startup.h"
#include "engine/runtime/Settings.h"

using namespace vesmar;
using vesmar::test::OwnSettingsFile;

namespace {

// Status holds the program's own exit code after a normal end, -2 after a crash, and stays -1 when
// the wait failed because the program never started or ran longer than 30 seconds. Both negative
// values lie outside the exit codes the tests expect, so neither can pass for a status of 2.
struct Started {
    int Status = -1;
    QString Errors;
    QString Output;
};

// Runs the built program as a child process that starts from this process's environment, so
// variables already set here reach it unless `unset` names them.
Started RunVesmar(const QStringList& arguments, const QMap<QString, QString>& set,
                  const QStringList& unset) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : unset) environment.remove(name);
    // Insertion follows removal, so a name found in both lists ends up set.
    for (auto it = set.begin(); it != set.end(); ++it) environment.insert(it.key(), it.value());
    QProcess vesmar;
    vesmar.setProcessEnvironment(environment);
    vesmar.start(QStringLiteral(VESMAR_BINARY_DIR "/bin/vesmar"), arguments);
    Started started;
    // After the kill a second wait collects the dead process, so that the QProcess is not
    // destroyed while its child still runs. The texts stay empty in that case.
    if (!vesmar.waitForFinished(30000)) {
        vesmar.kill();
        vesmar.waitForFinished();
        return started;
    }
    // An exit code means something only after a normal end, therefore a crash is told apart first.
    started.Status = vesmar.exitStatus() == QProcess::NormalExit ? vesmar.exitCode() : -2;
    started.Errors = QString::fromUtf8(vesmar.readAllStandardError());
    started.Output = QString::fromUtf8(vesmar.readAllStandardOutput());
    return started;
}

}  // namespace

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each data row too, so a LangID stored by one row is
    // gone before the next one. The locale rows depend on this, since they need settings without a
    // language.
    void init() { m_file = std::make_unique<OwnSettingsFile>(); }
    void cleanup() { m_file.reset(); }

    void WithoutADisplayOneLineAndStatusTwo_data() {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("locale");
        QTest::newRow("no display") << QString() << QStringLiteral("RUS")
                                    << QStringLiteral("программе нужен дисплей") << QString();
        QTest::newRow("display unreachable") << QStringLiteral(":97") << QStringLiteral("RUS")
                                             << QStringLiteral("программе нужен дисплей")
                                             << QString();
        // The stored language is set against the locale here: ENU with a Russian LANG must still
        // give the English text.
        QTest::newRow("English") << QString() << QStringLiteral("ENU")
                                 << QStringLiteral("the desktop program needs a display")
                                 << QStringLiteral("ru_RU.UTF-8");
        // No LangID stored: the locale's language.
        QTest::newRow("Russian locale") << QString() << QString()
                                        << QStringLiteral("программе нужен дисплей")
                                        << QStringLiteral("ru_RU.UTF-8");
        QTest::newRow("other locale") << QString() << QString()
                                      << QStringLiteral("the desktop program needs a display")
                                      << QStringLiteral("C.UTF-8");
    }
    void WithoutADisplayOneLineAndStatusTwo() {
        QFETCH(QString, display);
        QFETCH(QString, language);
        QFETCH(QString, expected);
        QFETCH(QString, locale);
        // The block ends before the program starts, because the QSettings destructor writes the
        // value to the file that the child process reads.
        if (!language.isEmpty()) {
            QSettings store(m_file->Path(), QSettings::IniFormat);
            store.setValue("Software/Vesmar/3.3/Config/options/LangID", language);
        }
        QMap<QString, QString> set;
        if (!display.isEmpty())
            set.insert(QStringLiteral("DISPLAY"), display);
        if (!locale.isEmpty())
            set.insert(QStringLiteral("LANG"), locale);
        // LC_ALL and LC_MESSAGES take precedence over LANG and would hide the locale of the row.
        // WAYLAND_DISPLAY and QT_QPA_PLATFORM could let Qt come up without an X display, so no
        // message would appear.
        QStringList unset = {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LC_ALL", "LC_MESSAGES"};
        if (display.isEmpty())
            unset << QStringLiteral("DISPLAY");
        const Started started = RunVesmar({}, set, unset);
        QCOMPARE(started.Status, 2);
        // Exactly one line feed: a second line, such as a warning from Qt, fails the test.
        QCOMPARE(started.Errors.count(QLatin1Char('\n')), 1);
        QVERIFY2(started.Errors.contains(expected), qPrintable(started.Errors));
        QVERIFY(started.Errors.contains(QStringLiteral("vesmar -f")));
        // The logging category of Qt's platform plugins, whose messages would show that Qt tried
        // to start before the program gave its own answer.
        QVERIFY(!started.Errors.contains(QStringLiteral("qt.qpa")));
        QVERIFY(started.Output.isEmpty());
    }

    // A command line that cannot be taken stops the desktop program as it
    // stops an unattended run: the argument named, status 2, no window.
    void BadCommandLineIsRefusedBeforeTheDesktop_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bad value") << QStringList{"--batch=12k"}
                                   << QStringLiteral("Неверное значение параметра командной "
                                                     "строки: --batch=12k");
        // The option is reported without its value, unlike the bad value above, which is quoted
        // whole.
        QTest::newRow("unknown option")
            << QStringList{"-m", "--delete-limt=10"}
            << QStringLiteral("Неизвестный параметр командной строки: --delete-limt");
        // One file is allowed, so the second one is the argument that is refused.
        QTest::newRow("two files") << QStringList{"a.ppl", "b.ppl"}
                                   << QStringLiteral("Лишний аргумент командной строки: b.ppl");
    }
    void BadCommandLineIsRefusedBeforeTheDesktop() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        // The temporary object is destroyed at the end of this statement, which puts the language
        // into the file before the program runs.
        QSettings(m_file->Path(), QSettings::IniFormat)
            .setValue("Software/Vesmar/3.3/Config/options/LangID", "RUS");
        // The display is taken away as well. Since a missing display also ends with status 2, the
        // last check shows that the command line was judged first.
        const Started started =
            RunVesmar(arguments, {}, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
        QCOMPARE(started.Status, 2);
        QVERIFY2(started.Errors.contains(expected), qPrintable(started.Errors));
        QVERIFY(!started.Errors.contains(QStringLiteral("дисплей")));
    }

    // The desktop program opens the file named on its command line (as a
    // file manager starts it) in the text viewer.
    void AFileOnTheCommandLineIsOpened() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("stock-v.ppl"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("// pipeline\r\nPARAMETERS{\r\n}\r\n");
        file.close();
        std::unique_ptr<CMainFrame> frame;
        // The installer is made before any window exists and is applied to the frame later, so the
        // file name has to survive inside it until then.
        const CommandInstaller opening = DesktopCommands({}, path.toStdString());
        frame = std::make_unique<CMainFrame>();
        opening(*frame);
        frame->show();
        // Polled, because the window may appear only once the event loop has run.
        QTRY_COMPARE(frame->MdiArea()->subWindowList().size(), 1);
        QVERIFY2(frame->MdiArea()->subWindowList().front()->windowTitle().contains(
                     QStringLiteral("stock-v.ppl")),
                 qPrintable(frame->MdiArea()->subWindowList().front()->windowTitle()));
        // No file: nothing opens.
        CMainFrame plain;
        // An empty file name stands for a command line without a file.
        DesktopCommands({}, {})(plain);
        plain.show();
        // The absence of a window cannot be polled for, so the event loop gets 50 ms in which a
        // wrongly opened one would show up.
        QTest::qWait(50);
        QVERIFY(plain.MdiArea()->subWindowList().isEmpty());
    }

    void HeadlessRunNeedsNoDisplay() {
        const Started started = RunVesmar({"-f", "/nonexistent/file.ppl", "-v"}, {},
                                          {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
        // Status 2 is shared with the missing display, so the error text is checked as well to
        // tell the two apart.
        QCOMPARE(started.Status, 2);
        QVERIFY(!started.Errors.contains(QStringLiteral("дисплей")));
    }

    void MainWindowTakesItsStoredPlacement() {
        // The four values must be stored before RestoreMainPlacement reads them, and that call
        // comes before show so that the window appears in its place.
        SaveWindowValue("FrameX", 120);
        SaveWindowValue("FrameY", 90);
        SaveWindowValue("FrameW", 640);
        SaveWindowValue("FrameH", 420);
        AppSettings() = Settings();
        CMainFrame frame;
        RestoreMainPlacement(frame);
        frame.show();
        // frameGeometry counts the window's border and title, so the stored width and height are
        // outer sizes. It is polled because the platform may settle the geometry after show.
        QTRY_COMPARE(frame.frameGeometry(), QRect(120, 90, 640, 420));
    }

    // Nothing is stored in the new settings file, so the placement falls back to position 100, 100
    // and size 600 by 400.
    void MissingPlacementGivesTheDefaults() {
        AppSettings() = Settings();
        CMainFrame frame;
        RestoreMainPlacement(frame);
        frame.show();
        QTRY_COMPARE(frame.frameGeometry(), QRect(100, 100, 600, 400));
    }

private:
    // Held by pointer so that its life is one test function or data row, while the test object
    // itself lives through the whole run.
    std::unique_ptr<OwnSettingsFile> m_file;
};

// Supplies main with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
