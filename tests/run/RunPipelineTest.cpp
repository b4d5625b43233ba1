// Whole runs of the driver against real data sources: the protocol lines in
// their order, the failure endings and the run outcome.
#include "engine/run/RunPipeline.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "engine/runtime/RunFiles.h"
#include "engine/runtime/Settings.h"
#include "res/CodePage.h"
#include "tests/support/JobRun.h"
#include "tests/support/TestSupport.h"

namespace vesmar {
namespace {

using test::Dbms;

// Turns each "\n" into "\r\n" and encodes the UTF-8 text as Windows-1251 before writing it.
// Callers pass bare "\n" only, since an existing "\r\n" would come out as "\r\r\n". Binary mode
// keeps the stream from changing the line ends again.
void WriteBytes(const std::string& path, const std::string& text) {
    std::string crlf;
    for (char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    std::ofstream(path, std::ios::binary) << FromUtf8(crlf, CodePage::Cp1251);
}

// Builds a pipeline with one ADD job that copies goods into goods_copy, with ID as the key field.
// The connection strings pass through PipelineConnect, and `parameters` fills the PARAMETERS block
// as it stands.
std::string Pipeline(const std::string& source, const std::string& dest,
                     const std::string& parameters = "integer id(Код)=1") {
    return "// test\nPARAMETERS{\n" + parameters + "\n}\nCONNECT{\nSource(" + test::PipelineConnect(source) +
           ")\nDestination(" + test::PipelineConnect(dest) +
           ")\n}\nVESMAR{\nName(Товары)\nSchema(COLUMNS)\nConvertText(UNCHANGED)\n"
           "Source(select id, name from goods)\nMessage()\n"
           "Destination(process=ADD owner= table=goods_copy\ncolumns(K:ID(I)=$ID;NAME(VA,40)=$NAME))\n}\n";
}

class RunPipelineTest : public ::testing::TestWithParam<Dbms> {
protected:
    // The settings are one object shared by the whole process, so they are reset before this
    // test's values go in. The protocol has to land in m_dir as protocol.txt, because Protocol()
    // reads it from there. If no database can be had, the fatal assertion ends SetUp and
    // googletest skips the test body.
    void SetUp() override {
        Settings& settings = AppSettings();
        settings = Settings();
        settings.DirLog = m_dir.Path().string() + "/";
        settings.FileLog = "protocol.txt";
        settings.WriteOpr = 1;
        settings.ShowErr = 0;
        m_connect = test::FreshDatabase(GetParam(), m_dir);
        ASSERT_FALSE(m_connect.empty());
        test::ExecSql(m_connect, {"create table goods (id integer primary key, name varchar(40))",
                                  "insert into goods values (1, 'Гайка')",
                                  "create table goods_copy (id integer primary key, name varchar(40))"});
    }
    // Puts the defaults back, so that later tests do not write into a temporary folder that is
    // gone.
    void TearDown() override { AppSettings() = Settings(); }

    // Decodes the file from Windows-1251, so that the result can be compared with the UTF-8
    // literals of the tests. The line ends stay "\r\n", and the expected texts spell them out.
    std::string Protocol() const {
        return ToUtf8(test::ReadFileBytes(m_dir.File("protocol.txt")), CodePage::Cp1251);
    }
    std::string WritePipeline(const std::string& text) const {
        const std::string path = m_dir.File("run.ppl");
        WriteBytes(path, text);
        return path;
    }

    test::TempDir m_dir;
    std::string m_connect;
};

// Every step line in order, each with the local time prefix.
TEST_P(RunPipelineTest, ProtocolHoldsEveryStepInOrder) {
    // Source and destination are the same database here; the job reads one table and writes
    // another.
    const std::string path = WritePipeline(Pipeline(m_connect, m_connect));
    RunOutcome outcome;
    EXPECT_EQ(RunPipeline(path, "Vesmar", kTransfer, false, nullptr, &outcome), 1);
    // The run has to close the protocol before it returns; the test reads the file right
    // afterwards.
    EXPECT_FALSE(ProtocolFile().IsOpen());

    // Matches a prefix such as "05.03.2024 14:07:09: ", with the blank after the last colon.
    const std::string time = R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d: )";
    // The group before the last time stamp lets through whatever lines the job itself writes, as
    // long as they hold no ">". A second START or STOP mark therefore cannot hide among them.
    const std::string expected = "\r\n>>> START VESMAR\r\n" + time + "Старт передачи данных\r\n" +
                                 time + "Чтение профиля\r\n" + time +
                                 "Инициализация параметров\r\n" + time +
                                 "Соединение с БД источника\r\n" + time +
                                 "Чтение информации об источнике\r\n" + time +
                                 "Соединение с БД приемника\r\n" + time +
                                 "Чтение информации о приемнике\r\n" + time +
                                 "Инициализация весмара: Товары\r\n" + time +
                                 "Запуск весмара: Товары\r\n" + "(?:[^>]*\r\n)*" + time +
                                 "Останов передачи данных\r\n>>> STOP VESMAR\r\n";
    // regex_match has to cover the whole protocol, so a line before the START mark or after the
    // STOP mark fails the test too.
    EXPECT_TRUE(std::regex_match(Protocol(), std::regex(expected))) << Protocol();
}

// Without WriteOpr only the end lines are written.
TEST_P(RunPipelineTest, WithoutStepLinesOnlyTheEndIsWritten) {
    // Overrides the 1 from SetUp; it must be set before RunPipeline is called.
    AppSettings().WriteOpr = 0;
    const std::string path = WritePipeline(Pipeline(m_connect, m_connect));
    EXPECT_EQ(RunPipeline(path, "Vesmar", kTransfer, false, nullptr), 1);
    const std::string time = R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d: )";
    // The whole file must match, which also proves that the START mark is missing.
    EXPECT_TRUE(std::regex_match(
        Protocol(), std::regex(time + "Останов передачи данных\r\n>>> STOP VESMAR\r\n")))
        << Protocol();
}

// A destination that cannot be reached ends the run before the jobs, with
// the connection string shown without its password.
TEST_P(RunPipelineTest, FailingDestinationEndsTheRunWithAMaskedPassword) {
    // The driver is fixed and does not follow the test parameter. The source stays a working
    // database, so the failure can only come from the destination.
    const std::string bad =
        "DRIVER=PostgreSQL Unicode;SERVER=127.0.0.1;PORT=1;DATABASE=x;UID=u;PWD=s3cr3t";
    const std::string path = WritePipeline(Pipeline(m_connect, bad));
    RunOutcome outcome;
    EXPECT_EQ(RunPipeline(path, "Vesmar", kTransfer, false, nullptr, &outcome), 0);
    const std::string protocol = Protocol();
    EXPECT_NE(protocol.find("Ошибка соединения с БД приемника:\r\nDRIVER=PostgreSQL Unicode;"),
              std::string::npos)
        << protocol;
    // The value must be gone from the whole protocol, while the key stays with "***" in its place.
    // The missing job line then shows that the run ended before any job was initialised.
    EXPECT_EQ(protocol.find("s3cr3t"), std::string::npos);
    EXPECT_NE(protocol.find("PWD=***"), std::string::npos);
    EXPECT_EQ(protocol.find("Инициализация весмара"), std::string::npos);
    EXPECT_TRUE(protocol.ends_with(">>> STOP VESMAR\r\n"));
}

// The database name becomes the suffix of the test name, so a failure shows which data source it
// belongs to.
INSTANTIATE_TEST_SUITE_P(AllDataSources, RunPipelineTest, ::testing::ValuesIn(test::AllDbms()),
                         [](const auto& info) { return test::DbmsName(info.param); });

// Runs that end before any job, so no database is prepared. DirMsg starts out equal to DirLog; the
// test about copying the messages file changes it.
class RunPipelineFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppSettings() = Settings();
        AppSettings().DirLog = m_dir.Path().string() + "/";
        AppSettings().DirMsg = AppSettings().DirLog;
        AppSettings().FileLog = "protocol.txt";
        AppSettings().WriteOpr = 1;
        AppSettings().ShowErr = 0;
    }
    void TearDown() override { AppSettings() = Settings(); }
    std::string Protocol() const {
        return ToUtf8(test::ReadFileBytes(m_dir.File("protocol.txt")), CodePage::Cp1251);
    }
    test::TempDir m_dir;
};

// The message, the path and the STOP mark are searched as one piece, so nothing may be written
// between them.
TEST_F(RunPipelineFileTest, MissingPipelineFileIsMessage21) {
    const std::string path = m_dir.File("absent.ppl");
    EXPECT_EQ(RunPipeline(path, "Vesmar", kTransfer, false, nullptr), 0);
    EXPECT_NE(Protocol().find("Ошибка чтения файла:\r\n" + path + "\r\n>>> STOP VESMAR\r\n"),
              std::string::npos)
        << Protocol();
}

TEST_F(RunPipelineFileTest, EmptyPathIsMessage2) {
    EXPECT_EQ(RunPipeline("", "Vesmar", kTransfer, false, nullptr), 0);
    EXPECT_NE(Protocol().find("Не указан файл профиля\r\n>>> STOP VESMAR\r\n"), std::string::npos);
}

TEST_F(RunPipelineFileTest, BadParametersAreMessage33) {
    const std::string path = m_dir.File("bad.ppl");
    // The parameter has no "=" and value, unlike "integer id(Код)=1" above. The data sources x and
    // y need not exist, because the syntax message is followed directly by the STOP mark.
    WriteBytes(path, "// x\nPARAMETERS{\ninteger id\n}\nCONNECT{\nSource(DSN=x)\nDestination(DSN=y)\n}\n");
    EXPECT_EQ(RunPipeline(path, "Vesmar", kTransfer, false, nullptr), 0);
    EXPECT_NE(Protocol().find("Ошибка синтаксиса параметров\r\n>>> STOP VESMAR"), std::string::npos);
}

// A password protected by another installation is never sent to the driver:
// the connection fails and says why.
TEST_F(RunPipelineFileTest, PasswordThisInstallationCannotDecryptFailsTheConnection) {
    // A key is set, so the run does not fail merely for having none; the password text is what
    // cannot be decrypted with it.
    AppSettings().PasswordKey = std::string(64, '1');
    const std::string foreign = "VSMX1" + std::string(96, 'a');
    const std::string path = m_dir.File("foreign.ppl");
    WriteBytes(path, "// x\nPARAMETERS{\n}\nCONNECT{\nSource(DRIVER=SQLite3;Database=" +
                         m_dir.File("s.db") + ";PWD=" + foreign +
                         ")\nDestination(DRIVER=SQLite3;Database=" + m_dir.File("d.db") +
                         ")\n}\n");
    EXPECT_EQ(RunPipeline(path, "Vesmar", kTransfer, false, nullptr), 0);
    const std::string protocol = Protocol();
    EXPECT_NE(protocol.find("Ошибка соединения с БД источника:\r\n"), std::string::npos) << protocol;
    EXPECT_NE(protocol.find("Пароль соединения не может быть расшифрован на этой установке"),
              std::string::npos)
        << protocol;
    // The protected form of the password must not appear in the protocol either.
    EXPECT_EQ(protocol.find(foreign), std::string::npos);
    // The SQLite driver creates a missing database file when it connects, so the absent file shows
    // that no connection was opened.
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("s.db")));
}

// Runs go on without a protocol when its folder cannot be written.
TEST_F(RunPipelineFileTest, UnwritableProtocolFolderDoesNotStopTheRun) {
    // The folder is never created, so the protocol cannot be opened. The result 0 comes from the
    // empty path, as in EmptyPathIsMessage2; the point is that the call returns normally.
    AppSettings().DirLog = m_dir.File("missing-folder") + "/";
    EXPECT_EQ(RunPipeline("", "Vesmar", kTransfer, false, nullptr), 0);
    EXPECT_FALSE(ProtocolFile().IsOpen());
}

// Import runs with WriteMsg create a messages file named by the start time.
TEST_F(RunPipelineFileTest, ImportRunCreatesTheMessagesFile) {
    AppSettings().WriteMsg = 1;
    AppSettings().FileMsg = "msg.txt";
    // The empty path ends the run early, yet the messages file must already have been created.
    EXPECT_EQ(RunPipeline("", "Vesmar", kImport, false, nullptr), 0);
    bool found = false;
    // The name depends on the start time, for example "05-03-2024_14-07-09_msg.txt", so the folder
    // is searched by pattern.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path())) {
        const std::string name = entry.path().filename().string();
        if (std::regex_match(name, std::regex(R"(\d\d-\d\d-\d{4}_\d\d-\d\d-\d\d_msg\.txt)"))) found = true;
    }
    EXPECT_TRUE(found);
    EXPECT_FALSE(MessagesFile().IsOpen());
}

// The finished messages file is copied to DirMsg when that is another folder.
TEST_F(RunPipelineFileTest, MessagesFileIsCopiedToItsOwnFolder) {
    const std::string copies = m_dir.File("copies");
    // The target folder is made beforehand, and DirMsg now differs from DirLog, which is the
    // condition for a copy.
    std::filesystem::create_directory(copies);
    AppSettings().DirMsg = copies + "/";
    AppSettings().WriteMsg = 1;
    AppSettings().FileMsg = "msg.txt";
    EXPECT_EQ(RunPipeline("", "Vesmar", kImport, false, nullptr), 0);
    int copied = 0;
    for (const auto& entry : std::filesystem::directory_iterator(copies)) {
        EXPECT_TRUE(entry.path().filename().string().ends_with("_msg.txt"));
        ++copied;
    }
    // The loop passes over an empty folder without a complaint, so the count is what proves that
    // exactly one copy arrived.
    EXPECT_EQ(copied, 1);
}

// Has the same settings as the import test; only the run type differs, so the type alone must
// suppress the file.
TEST_F(RunPipelineFileTest, TransferRunsNeverCreateAMessagesFile) {
    AppSettings().WriteMsg = 1;
    AppSettings().FileMsg = "msg.txt";
    EXPECT_EQ(RunPipeline("", "Vesmar", kTransfer, false, nullptr), 0);
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path())) {
        EXPECT_EQ(entry.path().filename().string().find("msg.txt"), std::string::npos);
    }
}

}  // namespace
}  // namespace vesmar
