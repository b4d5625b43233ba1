// Runs of registered pipelines from the desktop program take the batch size
// of its command line, which beats the setting BatchRows for every run.

#include <QTemporaryDir>
#include <QTest>
#include <fstream>

#include "GuiTestSupport.h"
#include "app/RunCommands.h"
#include "engine/run/CommandLine.h"
#include "engine/runtime/Feedback.h"
#include "engine/runtime/RunFiles.h"
#include "engine/runtime/Settings.h"
#include "res/CodePage.h"
#include "tests/support/TestSupport.h"

using namespace vesmar;
using vesmar::test::OwnSettingsFile;

namespace {

// Says OK to the start dialog and nothing else.
class StartingFeedback final : public Feedback {};

}  // namespace

// Runs one small SQLite pipeline through RunRegisteredPipeline for four pairs of command-line
// batch size and stored BatchRows, and tells from the protocol text whether a batch run was asked
// for. The pipeline has a command for its inserted rows, so both modes give the same table
// contents and only the protocol differs. Settings, abort flag, feedback and desktop run options
// are shared by the process, so they are set before the run, and the last two are reset after it,
// ahead of the checks.
class RunCommandsTest : public QObject {
    Q_OBJECT

private slots:
    // The third row tells an explicit zero from a missing option: "--batch=0" over a setting of 50
    // must run row by row, while no option lets the 50 through.
    void BatchSizeOfTheCommandLine_data() {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<int>("setting");
        QTest::addColumn<bool>("batches");
        QTest::newRow("neither") << QString() << 0 << false;
        QTest::newRow("command line") << QStringLiteral("--batch=50") << 0 << true;
        QTest::newRow("command line row by row") << QStringLiteral("--batch=0") << 50 << false;
        QTest::newRow("setting") << QString() << 50 << true;
    }
    void BatchSizeOfTheCommandLine() {
        QFETCH(QString, commandLine);
        QFETCH(int, setting);
        QFETCH(bool, batches);
        OwnSettingsFile file;
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString() + "/";
        const std::string connect = "DRIVER=SQLite3;Database=" + folder + "data.db";
        test::ExecSql(connect,
                      {"create table src (id integer primary key)", "insert into src values (1)",
                       "insert into src values (2)", "create table dst (id integer primary key)",
                       "create table seen (id integer)"});
        // Its rows run a command, so a batch run says it goes row by row.
        const std::string text =
            "// t\r\nPARAMETERS{\r\n}\r\nCONNECT{\r\nSource(" + connect + ")\r\nDestination(" +
            connect +
            ")\r\n}\r\nVESMAR{\r\nName(Копия)\r\nSchema(COLUMNS)\r\nConvertText(UNCHANGED)\r\n"
            "Source(select id from src order by id)\r\nMessage()\r\n"
            "Destination(process=ADD owner= table=dst\r\ncolumns(K:ID=$ID))\r\n"
            "TabCommands(\r\nOnInsert(insert into seen (id) values (#ID))\r\n)\r\n}\r\n";
        // The text is UTF-8 here but is stored as Cp1251, and binary mode keeps each \r\n as
        // written. The temporary stream closes at the end of the statement, so the file is
        // complete before the run.
        std::ofstream(folder + "copy.ppl", std::ios::binary) << FromUtf8(text, CodePage::Cp1251);

        Settings& settings = AppSettings();
        settings = Settings();
        settings.DirPpl = folder;
        settings.DirLog = folder;
        settings.FileLog = "protocol.txt";
        settings.WriteOpr = 1;
        settings.BatchRows = setting;
        SetAbortFlag(false);
        std::vector<std::string> arguments;
        // Without an option the argument list stays empty; an empty string is not passed as an
        // argument.
        if (!commandLine.isEmpty())
            arguments.push_back(commandLine.toStdString());
        SetDesktopRunOptions(ParseCommandLine(arguments).Run);
        StartingFeedback feedback;
        SetCurrentFeedback(&feedback);
        _PPL entry;
        entry.File = "copy.ppl";
        entry.Name = "Копия";
        const int result = RunRegisteredPipeline(entry);
        // The feedback object is local, so its pointer is withdrawn before a failing QCOMPARE can
        // leave the function.
        SetCurrentFeedback(nullptr);
        SetDesktopRunOptions(RunOptions());
        ProtocolFile().Close();

        QCOMPARE(result, 1);
        // Two source rows give two inserts into seen, whichever mode was chosen.
        QCOMPARE(test::QueryRows(connect, "select count(*) from seen")[0][0], std::string("2"));
        const std::string protocol =
            ToUtf8(test::ReadFileBytes(folder + "protocol.txt"), CodePage::Cp1251);
        QCOMPARE(protocol.find("Пакетный режим: задание выполняется построчно (SQL-команды "
                               "строк)") != std::string::npos,
                 batches);
    }
};

QTEST_MAIN(RunCommandsTest)
#include "RunCommandsTest.moc"
