// Runs through the desktop program's feedback: real pipelines on SQLite,
// started through the run driver with the main window up. The user's part
// (pressing "Прервать", closing the progress window, answering boxes) is
// played by timers that act on the windows as they appear.

#include <fcntl.h>
#include <unistd.h>

#include <QAccessible>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <cstdio>
#include <fstream>

#include "GuiTestSupport.h"
#include "app/GuiFeedback.h"
#include "app/Language.h"
#include "app/MainFrame.h"
#include "app/RunWindows.h"
#include "app/TextViewer.h"
#include "engine/run/RunPipeline.h"
#include "engine/runtime/Feedback.h"
#include "engine/runtime/Settings.h"
#include "res/CodePage.h"
#include "tests/support/TestSupport.h"

using namespace vesmar;
using vesmar::test::ModalAnswerer;
using vesmar::test::OwnSettingsFile;

namespace {

// Prepares, for each test, a temporary folder with a filled source database and a pipeline file of
// two copy jobs, then mostly lets RunPipeline work through it. That call returns when the run is
// over, so whatever acts during it (a Probe for the windows, a ModalAnswerer for the boxes) must
// be created before it. Afterwards the tests judge the run by the rows in the destination, the
// boxes seen, the window titles and the abort flag. Settings, abort flag and current feedback are
// shared by the whole process, so init() sets them afresh and cleanup() detaches the feedback
// before destroying it.
constexpr int kRows = 8000;

// Writes a pipeline file as the program does: Windows-1251, CR LF.
void WritePipeline(const QString& path, const std::string& text) {
    std::string crlf;
    for (char c : text) {
        // Expects bare LF in the text: a CR already there would be doubled, "\r\n" becoming
        // "\r\r\n".
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    // Binary mode keeps the line ends exactly as built above on any platform. The conversion can
    // come last because CR and LF have the same codes in both encodings.
    std::ofstream(path.toStdString(), std::ios::binary) << FromUtf8(crlf, CodePage::Cp1251);
}

// SyncPragma=OFF makes the SQLite driver work without waiting for the disk at commits; the
// databases are thrown away after the test, so durability does not matter.
std::string Connect(const QString& file) {
    return "DRIVER=SQLite3;Database=" + file.toStdString() + ";SyncPragma=OFF";
}

// The job name reappears as the caption of the progress window and the title of the abort
// question, and the table name is what Count() looks for. Both go into the text unescaped, so they
// must not contain characters of the pipeline syntax.
std::string CopyJob(const std::string& name, const std::string& table) {
    return "VESMAR{\nName(" + name +
           ")\nSchema(COPY)\nConvertText(UNCHANGED)\n"
           "Source(select id, name from src order by id)\nMessage(Строка $ID)\n"
           "Destination(process=CREATE owner= table=" +
           table + ")\n}\n";
}

// Tells a missing table (-1) from an empty one (0). The abort tests rely on this: they expect 0
// for the second job, which means its table was made but received no rows.
long Count(const std::string& connect, const std::string& table) {
    const auto exists =
        test::QueryRows(connect, "select count(*) from sqlite_master where name = '" + table + "'");
    // Asked first because selecting from a table that does not exist would be an SQL error.
    if (exists.empty() || exists[0][0] != "1")
        return -1;
    return std::stol(test::QueryRows(connect, "select count(*) from " + table)[0][0]);
}

// Calls `act` every few milliseconds while the run handles events, until it
// returns true.
class Probe : public QObject {
public:
    // An `act` that returns false throughout is called on every tick until the probe is destroyed,
    // which is how the tests watch a whole run. After the first true it is not called again,
    // though the timer keeps ticking. The probe has to be created in the thread that handles the
    // events.
    explicit Probe(std::function<bool()> act) : m_act(std::move(act)) {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (!m_done && m_act())
                m_done = true;
        });
        m_timer.start(5);
    }
    // Tests check this after the run: false means the awaited moment never came, and the other
    // results would then prove nothing about the user's action.
    bool Done() const { return m_done; }

private:
    std::function<bool()> m_act;
    QTimer m_timer;
    bool m_done = false;
};

// The program's feedback, recording what its run windows show at the moment
// the engine hands them a text, so that no step is missed however short.
class RecordingFeedback : public GuiFeedback {
public:
    void SetMessageText(const std::string& text) override {
        // The base class goes first, so that the window already shows the new text when it is read
        // back from the label.
        GuiFeedback::SetMessageText(text);
        // Hidden windows are not recorded, so Steps holds just what a user could have seen.
        if (CMessageDlg* message = MessageWindow(); message && message->isVisible())
            Steps << message->Text()->text();
    }
    // Captions are taken both here and in SetProgressCaption(), since either call can put a new
    // one on the window.
    void OpenProgress(const std::string& caption) override {
        GuiFeedback::OpenProgress(caption);
        RecordCaption();
    }
    void SetProgressCaption(const std::string& caption) override {
        GuiFeedback::SetProgressCaption(caption);
        RecordCaption();
    }

    // Repeated texts stay in this list, unlike the captions below.
    QStringList Steps;
    QStringList ProgressCaptions;

private:
    // Adds a caption once, at its first appearance, so the list gives the order of the jobs
    // however often the engine sets the same caption.
    void RecordCaption() {
        CProgressDlg* progress = ProgressWindow();
        if (progress && progress->isVisible() &&
            !ProgressCaptions.contains(progress->windowTitle()))
            ProgressCaptions << progress->windowTitle();
    }
};

}  // namespace

class GuiFeedbackTest : public QObject {
    Q_OBJECT

private slots:
    // Loads Qt's own translation, on which the Russian standard buttons ("&Да", "&Нет", "Отмена")
    // depend. No language file is selected, so the program's texts are the built-in Russian ones.
    void initTestCase() { SelectQtTranslation(); }

    void init() {
        m_file = std::make_unique<OwnSettingsFile>();
        m_dir = std::make_unique<QTemporaryDir>();
        Settings& settings = AppSettings();
        // Drops what an earlier test changed, such as ShowErr or TraceOpr; the values for this
        // test must be set after it.
        settings = Settings();
        settings.DirLog = m_dir->path().toStdString() + "/";
        // Also the window title expected when the protocol is opened in the viewer.
        settings.FileLog = "protocol.txt";
        settings.WriteOpr = 1;
        // An aborted run leaves the flag set, as AbortYesStopsTheJobAndTheRun checks, and the next
        // test must not start with it.
        SetAbortFlag(false);
        m_source = Connect(m_dir->filePath("src.db"));
        m_dest = Connect(m_dir->filePath("dst.db"));
        // The recursive query counts i from 1 and stops at kRows: 7999 still yields 8000, and 8000
        // yields nothing. The table must be big enough for a probe that looks every 5 ms to act
        // before the last row is copied; with far fewer rows the abort tests could find the job
        // already finished.
        test::ExecSql(m_source, {"create table src (id integer primary key, name varchar(40))",
                                 "insert into src with recursive n(i) as (select 1 union all "
                                 "select i + 1 from n where i < " +
                                     std::to_string(kRows) + ") select i, 'имя ' || i from n"});
        m_pipeline = m_dir->filePath("two.ppl");
        // Both jobs read the same source but fill different tables, so the count in "second" shows
        // whether the run went on after the first job.
        WritePipeline(m_pipeline, "PARAMETERS{\n}\nCONNECT{\nSource(" +
                                      test::WithAttribute(m_source, "DRIVER", "SQLite3") +
                                      ")\nDestination(" + m_dest + ")\n}\n" +
                                      CopyJob("Первое", "first") + CopyJob("Второе", "second"));
        m_frame = std::make_unique<CMainFrame>();
        m_feedback = std::make_unique<GuiFeedback>();
        SetCurrentFeedback(m_feedback.get());
    }
    void cleanup() {
        // The engine was given a plain pointer, so it is withdrawn before the object behind it is
        // destroyed.
        SetCurrentFeedback(nullptr);
        // The feedback goes before the main window, the reverse of the order in which init() made
        // them.
        m_feedback.reset();
        m_frame.reset();
        // Deletes the folder with its databases, pipeline files and protocol.
        m_dir.reset();
        m_file.reset();
    }

    // The texts that change during a run are what a screen reader reads (the
    // fixed names describe them), and each change is announced.
    void ChangingTextsAreReadAndAnnounced() {
        // Static because the handler below is a plain function pointer: its lambda can capture
        // nothing. The list therefore outlives the test and is cleared at the start.
        static QList<QPair<QObject*, QAccessible::Event>> events;
        events.clear();
        QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            // Copies the object and the type, since the event itself is valid only during the
            // call.
            events.append({event->object(), event->type()});
        });
        QAccessible::setActive(true);
        // Changes are announced only while assistive technology listens: on
        // the accessibility bus (RunWindowsAccessibility), not offscreen.
        m_frame->show();
        if (qEnvironmentVariableIsSet("GUI_SESSION_DIR"))
            QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 10000);
        // Read once, after the wait. Names and values are checked in either case; the
        // announcements are required only when this is true.
        const bool listening = QAccessible::isActive();
        CProgressDlg progress(QStringLiteral("Первое"), m_frame.get());
        progress.Start();
        CMessageDlg message(QStringLiteral("Тест"), m_frame.get());
        message.show();
        // One label, a call that changes it, the text it must then give as its accessible name,
        // and the fixed description that must stay beside it.
        struct Case {
            QLabel* Label;
            std::function<void()> Change;
            QString Text;
            QString Description;
        };
        const Case cases[] = {
            {progress.RowsLabel(), [&] { progress.SetRowCounter(78783, 400000); },
             QStringLiteral("Строка:  78783  из  400000"), QStringLiteral("Счетчик строк")},
            {progress.StepLabel(), [&] { progress.SetStepText(QStringLiteral("Выборка данных")); },
             QStringLiteral("Выборка данных"), QStringLiteral("Шаг выполнения")},
            {progress.SecondLabel(),
             [&] { progress.SetSecondLine(QStringLiteral("Субтаблица 3")); },
             QStringLiteral("Субтаблица 3"), QStringLiteral("Строка субтаблицы")},
            {message.Text(), [&] { message.SetText(QStringLiteral("Подключение к источнику")); },
             QStringLiteral("Подключение к источнику"), QStringLiteral("Шаг выполнения")},
        };
        for (const Case& test : cases) {
            // Leaves only the events of this one change, so an announcement made earlier cannot
            // satisfy the check.
            events.clear();
            test.Change();
            QAccessibleInterface* label = QAccessible::queryAccessibleInterface(test.Label);
            QVERIFY(label);
            QCOMPARE(label->text(QAccessible::Name), test.Text);
            QCOMPARE(label->text(QAccessible::Description), test.Description);
            if (listening)
                QVERIFY2(events.contains({test.Label, QAccessible::NameChanged}),
                         qPrintable(test.Text));
        }
        // The bar is read by its value under its fixed name.
        progress.SetRange(0, 200);
        events.clear();
        progress.SetPos(50);
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(progress.Bar());
        QCOMPARE(bar->text(QAccessible::Name), QStringLiteral("Выполнено"));
        // The value is the position itself, 50, and not the share of the range, which would be 25
        // % of 200.
        QCOMPARE(bar->valueInterface()->currentValue().toInt(), 50);
        if (listening)
            QVERIFY(events.contains({progress.Bar(), QAccessible::ValueChanged}));
        // The handler serves the whole process; left in place, it would go on collecting events
        // from the windows of later tests.
        QAccessible::installUpdateHandler(nullptr);
        QAccessible::setActive(false);
    }

    void AbortYesStopsTheJobAndTheRun() {
        m_frame->show();
        ModalAnswerer answerer({QMessageBox::Yes});
        QString question;
        Probe user([&] {
            CProgressDlg* progress = m_feedback->ProgressWindow();
            // There is no progress window before the first job opens it. Waiting for the bar to
            // leave 0 as well ensures that some rows are already copied, so the run is stopped in
            // the middle of a job.
            if (!progress || !progress->AbortButton()->isEnabled() || progress->Bar()->value() < 1)
                return false;
            QTest::mouseClick(progress->AbortButton(), Qt::LeftButton);
            return true;
        });
        RunOutcome outcome;
        RunPipeline(m_pipeline.toStdString(), "Тест", kTransfer, true, nullptr, &outcome);
        QVERIFY(user.Done());
        QVERIFY(!answerer.Seen().empty());
        const auto& box = answerer.Seen().front();
        QCOMPARE(box.Text, QStringLiteral("Прервать процесс?"));
        // The question carries the name of the running job, not the "Тест" given to RunPipeline,
        // which titles the end box.
        QCOMPARE(box.Title, QStringLiteral("Первое"));
        QCOMPARE(box.Icon, QMessageBox::Question);
        const long copied = Count(m_dest, "first");
        // Strictly between the limits: 0 would mean the abort came before any row, and 8000 that
        // it had no effect.
        QVERIFY2(copied > 0 && copied < kRows, qPrintable(QString::number(copied)));
        // The second job's table was made at preparation; no row reached it.
        QCOMPARE(Count(m_dest, "second"), 0L);
        // The flag stays set after the run has returned; init() clears it for the next test.
        QVERIFY(AbortFlag());
        QVERIFY(!m_feedback->ProgressWindow());
    }

    // Presses the button at the same moment as the test before, but the answer No must leave no
    // trace: both tables are complete and the flag is clear.
    void AbortNoChangesNothing() {
        m_frame->show();
        ModalAnswerer answerer({QMessageBox::No});
        Probe user([&] {
            CProgressDlg* progress = m_feedback->ProgressWindow();
            if (!progress || !progress->AbortButton()->isEnabled() || progress->Bar()->value() < 1)
                return false;
            progress->AbortButton()->click();
            return true;
        });
        RunOutcome outcome;
        RunPipeline(m_pipeline.toStdString(), "Тест", kTransfer, true, nullptr, &outcome);
        QVERIFY(user.Done());
        QCOMPARE(Count(m_dest, "first"), long(kRows));
        QCOMPARE(Count(m_dest, "second"), long(kRows));
        QVERIFY(!AbortFlag());
        // The question, then the end box.
        QCOMPARE(answerer.Seen().size(), 2u);
        QCOMPARE(answerer.Seen()[1].Text, QStringLiteral("Успешно завершено"));
        QCOMPARE(answerer.Seen()[1].Title, QStringLiteral("Тест"));
    }

    void SystemCloseStopsWithoutAQuestion() {
        m_frame->show();
        // No answers are prepared, because no abort question is expected.
        ModalAnswerer answerer;
        Probe user([&] {
            CProgressDlg* progress = m_feedback->ProgressWindow();
            if (!progress || !progress->AbortButton()->isEnabled() || progress->Bar()->value() < 1)
                return false;
            progress->close();
            return true;
        });
        RunPipeline(m_pipeline.toStdString(), "Тест", kTransfer, true, nullptr);
        QVERIFY(user.Done());
        // Looks at the text of each box instead of demanding that there be none, so other messages
        // of the stopped run do not fail the test.
        for (const auto& box : answerer.Seen())
            QVERIFY(box.Text != QStringLiteral("Прервать процесс?"));
        const long copied = Count(m_dest, "first");
        QVERIFY2(copied > 0 && copied < kRows, qPrintable(QString::number(copied)));
        QCOMPARE(Count(m_dest, "second"), 0L);
    }

    void ClosingTheMainWindowStopsTheRunAndKeepsTheWindow() {
        m_frame->show();
        ModalAnswerer answerer;
        Probe user([&] {
            CProgressDlg* progress = m_feedback->ProgressWindow();
            if (!progress || progress->Bar()->value() < 1)
                return false;
            // During a run this close request is refused but taken as a wish to stop: the window
            // is still visible afterwards and the first table is only partly filled.
            m_frame->close();
            return true;
        });
        RunPipeline(m_pipeline.toStdString(), "Тест", kTransfer, true, nullptr);
        QVERIFY(user.Done());
        QVERIFY(m_frame->isVisible());
        const long copied = Count(m_dest, "first");
        QVERIFY2(copied > 0 && copied < kRows, qPrintable(QString::number(copied)));
        QCOMPARE(Count(m_dest, "second"), 0L);
        // Once the run is over the window closes as usual.
        QVERIFY(m_frame->close());
    }

    void MinimisedMainWindowShowsProgressInItsTitle() {
        m_frame->show();
        m_frame->showMinimized();
        // Minimising may take effect only after some event handling, so the state is awaited
        // before the run starts.
        QTRY_VERIFY(m_frame->isMinimized());
        // Kept to check that the run puts the title back once its percentages are gone.
        const QString title = m_frame->windowTitle();
        ModalAnswerer answerer;
        QStringList titles;
        bool progressShown = false;
        Probe watcher([&] {
            if (m_feedback->ProgressWindow() && m_feedback->ProgressWindow()->isVisible())
                progressShown = true;
            // Stricter than the check of the progress window: a message window counts as soon as
            // it exists, visible or not.
            if (m_feedback->MessageWindow())
                progressShown = true;
            // Notes a title only when it differs from the last one, which keeps the list short
            // although the probe looks every 5 ms.
            if (titles.isEmpty() || titles.back() != m_frame->windowTitle())
                titles << m_frame->windowTitle();
            // Never done, so the watching lasts for the whole run.
            return false;
        });
        RunPipeline(m_pipeline.toStdString(), "Тест", kTransfer, true, nullptr);
        QVERIFY(!progressShown);
        // Matches titles such as "37 % - Первое": the percentage, then the name of the running
        // job.
        const QRegularExpression progress(QStringLiteral("^\\d+ % - Первое$"));
        QVERIFY2(titles.filter(progress).size() > 0, qPrintable(titles.join(" | ")));
        QVERIFY2(titles.filter(QRegularExpression(QStringLiteral("^\\d+ % - Второе$"))).size() > 0,
                 qPrintable(titles.join(" | ")));
        QCOMPARE(m_frame->windowTitle(), title);
        // A minimised run ending well shows no box.
        QVERIFY(answerer.Seen().empty());
        QCOMPARE(Count(m_dest, "second"), long(kRows));
    }

    void MinimisingTheProgressWindowMinimisesTheMainWindow() {
        m_frame->show();
        const QString title = m_frame->windowTitle();
        ModalAnswerer answerer;
        bool minimised = false;
        QStringList titles;
        Probe user([&] {
            CProgressDlg* progress = m_feedback->ProgressWindow();
            if (!progress)
                return false;
            // The flag makes this happen once; the probe then carries on as a watcher, collecting
            // titles from the same tick on.
            if (!minimised && progress->isVisible() && progress->Bar()->value() >= 1) {
                progress->showMinimized();
                minimised = true;
            }
            if (minimised)
                titles << m_frame->windowTitle();
            return false;
        });
        RunPipeline(m_pipeline.toStdString(), "Тест", kTransfer, true, nullptr);
        QVERIFY(minimised);
        // The main window is not brought back at the end of the run.
        QVERIFY(m_frame->isMinimized());
        QVERIFY2(!titles.filter(QRegularExpression(QStringLiteral("^\\d+ % - Первое$"))).isEmpty(),
                 qPrintable(titles.join(" | ")));
        QCOMPARE(m_frame->windowTitle(), title);
        QCOMPARE(Count(m_dest, "second"), long(kRows));
    }

    void RowErrorsPromptAndOfferTheProtocol() {
        const QString pipeline = WriteKeyedPipeline();
        m_frame->show();
        // The first error: "No" (no further prompts); the end: "Yes" (open the protocol).
        ModalAnswerer answerer({QMessageBox::No, QMessageBox::Yes});
        RunOutcome outcome;
        RunPipeline(pipeline.toStdString(), "Ключи", kTransfer, true, nullptr, &outcome);
        QCOMPARE(outcome.Errors, 2);
        // Two rows fail, but after the first No the second failure is not shown: the two boxes are
        // one prompt and the end box.
        QCOMPARE(answerer.Seen().size(), 2u);
        const auto& prompt = answerer.Seen()[0];
        QVERIFY2(prompt.Text.endsWith(QStringLiteral(
                     "\n\nВыдавать сообщение: <Да>,<Нет>,\nили прервать выполнение: <Отмена> ?")),
                 qPrintable(prompt.Text));
        QCOMPARE(prompt.Buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // Cancel, which stops the run, is the default here, while the trace questions of the demo
        // test default to No, which goes on.
        QCOMPARE(prompt.Default, QMessageBox::Cancel);
        QStringList buttons = prompt.ButtonTexts;
        buttons.sort();
        QCOMPARE(buttons, QStringList({"&Да", "&Нет", "Отмена"}));
        const auto& end = answerer.Seen()[1];
        QCOMPARE(end.Text, QStringLiteral("Завершено с ошибками!\n\nПредупреждений: 0\nОшибок: "
                                          "2\n\nПоказать файл протокола ошибок?"));
        QCOMPARE(end.Icon, QMessageBox::Warning);
        // The two rows that were there before plus 1, 3 and 5 from the source; the refused rows 2
        // and 4 do not stop the others.
        QCOMPARE(Count(m_dest, "keyed"), 5L);
        // The protocol opened in the viewer, read as Windows-1251.
        QMdiSubWindow* window = m_frame->MdiArea()->activeSubWindow();
        QVERIFY(window);
        auto* frame = qobject_cast<CPadFrame*>(window);
        QVERIFY(frame);
        QCOMPARE(frame->windowTitle(), QStringLiteral("protocol.txt"));
        QVERIFY(!frame->View()->Encoding().Utf8);
        QVERIFY(frame->View()->toPlainText().contains(QStringLiteral("Старт передачи данных")));
        QVERIFY(!m_frame->ProfilesBar()->isHidden());
    }

    // With ShowErr off ("-v") no box appears and nothing is asked, but the
    // failures and the end of the run still reach standard error; the run
    // ends as when the prompts are answered No.
    void WithoutBoxesTheTextsGoToStandardError() {
        const QString pipeline = WriteKeyedPipeline();
        AppSettings().ShowErr = 0;
        m_frame->show();
        ModalAnswerer answerer;
        RunOutcome outcome;
        const QString errors = m_dir->filePath("stderr.txt");
        // Sends out what is still buffered, so that older output does not land in the file.
        std::fflush(stderr);
        // Keeps the real standard error for later. Until it is restored, no check may stand in
        // between: a failing one returns at once and would leave the output of all later tests in
        // the file.
        const int saved = dup(fileno(stderr));
        {
            const int file =
                open(errors.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(file, fileno(stderr));
            // Standard error now has its own descriptor for the file, so this one is no longer
            // needed.
            close(file);
        }
        RunPipeline(pipeline.toStdString(), "Ключи", kTransfer, true, nullptr, &outcome);
        // Must come before the restore, or buffered text of the run would miss the file.
        std::fflush(stderr);
        dup2(saved, fileno(stderr));
        close(saved);
        QCOMPARE(answerer.Seen().size(), 0u);
        QCOMPARE(outcome.Errors, 2);
        QCOMPARE(Count(m_dest, "keyed"), 5L);
        const QString text = QString::fromStdString(test::ReadFileBytes(errors.toStdString()));
        // Row 2 is the first one refused, and its message line "Строка $ID" becomes "Строка 2".
        // Starting exactly there also proves that nothing was written before the first failure.
        QVERIFY2(text.startsWith(QStringLiteral("Ключи: Строка 2:\n")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("Выдавать сообщение")), qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral(
                     "Ключи: Завершено с ошибками!\n\nПредупреждений: 0\nОшибок: 2\n")),
                 qPrintable(text));
        // Nobody was asked about the protocol, so it must not have been opened.
        QVERIFY(!m_frame->MdiArea()->activeSubWindow());
    }

    // The demo pipeline of the repository, as a user runs it from the menu.
    void DemoPipelineRunsThroughTheWindows() {
        const QString out = m_dir->filePath("demo");
        QDir().mkpath(out);
        QProcess sqlite;
        // Feeds the script to the sqlite3 command-line program, which must therefore be installed
        // and on the path.
        sqlite.setStandardInputFile(QStringLiteral(VESMAR_SOURCE_DIR "/demo/shop.sql"));
        sqlite.start(QStringLiteral("sqlite3"), {out + "/shop.db"});
        QVERIFY(sqlite.waitForFinished(30000) && sqlite.exitCode() == 0);
        const QString start = QDir::currentPath();
        // The run works in the folder where shop.db was just made and where warehouse.db is looked
        // for afterwards.
        QDir::setCurrent(out);
        AppSettings().TraceOpr = 1;
        m_frame->show();
        auto recording = std::make_unique<RecordingFeedback>();
        // Steps and ProgressCaptions are reached through this reference, since m_feedback knows
        // only the base type. It stays valid after the move below, which hands over the pointer
        // and not the object.
        RecordingFeedback& windows = *recording;
        // The engine is switched to the new feedback first; the assignment below destroys the old
        // one, which must no longer be in use by then.
        SetCurrentFeedback(recording.get());
        m_feedback = std::move(recording);
        ModalAnswerer answerer;
        RunOutcome outcome;
        const int result = RunPipeline(VESMAR_SOURCE_DIR "/demo/demo.ppl", "Демо", kTransfer, true,
                                       nullptr, &outcome);
        // Restored before the first check on the run, because a failing check leaves the function
        // at once.
        QDir::setCurrent(start);
        QCOMPARE(result, 1);
        QCOMPARE(outcome.Errors, 0);
        QCOMPARE(outcome.Warnings, 0);
        QVERIFY2(!windows.Steps.isEmpty(), "the message window showed no step");
        QCOMPARE(windows.ProgressCaptions, QStringList({"Копия товаров", "Новые цены"}));
        // With the trace on, each change statement asks whether to stop
        // (No, the default, goes on); the end box comes last.
        const auto& seen = answerer.Seen();
        QVERIFY(seen.size() >= 2);
        // Covers all boxes but the last. Written as i + 1 < size() because size() - 1 would wrap
        // around for an empty list.
        for (std::size_t i = 0; i + 1 < seen.size(); ++i) {
            QVERIFY2(seen[i].Text.endsWith(QStringLiteral("\n\nПрервать процесс?")),
                     qPrintable(seen[i].Text));
            QCOMPARE(seen[i].Default, QMessageBox::No);
        }
        QVERIFY(seen[0].Text.startsWith(QStringLiteral("insert into goods")));
        QCOMPARE(seen.back().Text, QStringLiteral("Успешно завершено"));
        QCOMPARE(seen.back().Title, QStringLiteral("Демо"));
        const auto rows =
            test::QueryRows("DRIVER=SQLite3;Database=" + (out + "/warehouse.db").toStdString(),
                            "select id, name, price from goods order by id");
        const std::vector<std::vector<std::string>> expected = {{"1", "Гайка М6", "1.5"},
                                                                {"2", "Болт М6х30", "4.5"},
                                                                {"3", "Шайба 6", "0.35"},
                                                                {"4", "Винт М4х12", "1.95"}};
        QCOMPARE(rows, expected);
    }

private:
    // A destination whose key refuses rows 2 and 4 of the five copied.
    QString WriteKeyedPipeline() {
        // Ids 2 and 4 are taken in advance. The other names, 'x' and 'y', differ from those of the
        // source, so these rows are not copies of it.
        test::ExecSql(m_dest, {"create table keyed (id integer primary key, name varchar(40))",
                               "insert into keyed select id, name from (select 2 as id, 'x' as "
                               "name union all select 4, 'y')"});
        const QString pipeline = m_dir->filePath("keyed.ppl");
        // Adds to the existing table with process=ADD, where the jobs of CopyJob() create theirs.
        // The source is cut to ids 1 to 5, which gives exactly two failures.
        WritePipeline(
            pipeline,
            "PARAMETERS{\n}\nCONNECT{\nSource(" + m_source + ")\nDestination(" + m_dest +
                ")\n}\nVESMAR{\nName(Ключи)\nSchema(COLUMNS)\nConvertText(UNCHANGED)\n"
                "Source(select id, name from src where id <= 5 order by id)\nMessage(Строка $ID)\n"
                "Destination(process=ADD owner= "
                "table=keyed\ncolumns(K:ID(I)=$ID;NAME(VA,40)=$NAME))\n}\n");
        return pipeline;
    }
    std::unique_ptr<OwnSettingsFile> m_file;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CMainFrame> m_frame;
    // Owns the object that the engine's current feedback points to, so replacing or resetting it
    // requires SetCurrentFeedback() first.
    std::unique_ptr<GuiFeedback> m_feedback;
    // Connection strings, not file names; they go both into the pipeline files and to the test
    // helpers that query the databases directly.
    std::string m_source;
    std::string m_dest;
    QString m_pipeline;
};

QTEST_MAIN(GuiFeedbackTest)
#include "GuiFeedbackTest.moc"
