// The vesmar program run as a user runs it: "vesmar -f FILE" without a
// display, its exit status, and what it prints on standard error.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "res/CodePage.h"
#include "res/StringTable.h"
#include "res/TextIds.h"
#include "tests/support/TestSupport.h"

namespace vesmar {
namespace {

struct CommandResult {
    int Status = -1;
    std::string Errors;  // standard error
};

class VesmarCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The program's own settings: protocol in the test folder.
        std::ofstream(m_dir.File("vesmar.ini"))
            << "[Software]\n"
            << "Vesmar\\3.3\\Config\\options\\DirLog=" << m_dir.Path().string() << "/\n"
            << "Vesmar\\3.3\\Config\\options\\FileLog=protocol.txt\n"
            << "Vesmar\\3.3\\Config\\options\\WriteOpr=1\n";
        m_connect = "DRIVER=SQLite3;Database=" + m_dir.File("data.db");
        test::ExecSql(m_connect, {"create table goods (id integer primary key, name varchar(20))",
                                  "insert into goods values (1, 'Гайка')",
                                  "create table copy (id integer primary key, name varchar(20))"});
    }

    // Runs the built program with `arguments`, no display, the test's settings.
    CommandResult Run(const std::string& arguments) const {
        const std::string errors = m_dir.File("stderr.txt");
        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY VESMAR_CONFIG='" +
                                    m_dir.File("vesmar.ini") + "' '" VESMAR_BINARY_DIR
                                    "/bin/vesmar' " + arguments + " 2>'" + errors + "'";
        CommandResult result;
        const int status = std::system(command.c_str());
        result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.Errors = test::ReadFileBytes(errors);
        return result;
    }

    std::string WritePipeline(const std::string& name, const std::string& columns) const {
        const std::string text =
            "// t\r\nPARAMETERS{\r\ninteger id(Код)=0\r\n}\r\nCONNECT{\r\nSource(" + m_connect +
            ")\r\nDestination(" + m_connect +
            ")\r\n}\r\nVESMAR{\r\nName(Копия)\r\nSchema(COLUMNS)\r\nConvertText(UNCHANGED)\r\n"
            "Source(select id, name from goods where id > :id)\r\nMessage()\r\n"
            "Destination(process=ADD owner= table=copy\r\ncolumns(" +
            columns + "))\r\n}\r\n";
        const std::string path = m_dir.File(name);
        std::ofstream(path, std::ios::binary) << FromUtf8(text, CodePage::Cp1251);
        return path;
    }

    test::TempDir m_dir;
    std::string m_connect;
};

TEST_F(VesmarCommandTest, CleanRunExitsWithZero) {
    const std::string path = WritePipeline("ok.ppl", "K:ID(I)=$ID;NAME(VA,20)=$NAME");
    const CommandResult result = Run("-f " + path + " -v");
    EXPECT_EQ(result.Status, 0) << result.Errors;
    EXPECT_EQ(test::QueryRows(m_connect, "select id, name from copy"),
              (std::vector<std::vector<std::string>>{{"1", "Гайка"}}));
}

// "-p" overrides the parameter: no row is newer than id 1.
TEST_F(VesmarCommandTest, OverridesReachTheQuery) {
    const std::string path = WritePipeline("ok.ppl", "K:ID(I)=$ID;NAME(VA,20)=$NAME");
    EXPECT_EQ(Run("-f " + path + " -p [ID=1] -v").Status, 0);
    EXPECT_TRUE(test::QueryRows(m_connect, "select id from copy").empty());
}

// A row that fails (the key is inserted twice) makes the run end with errors.
TEST_F(VesmarCommandTest, RowErrorsExitWithOne) {
    test::ExecSql(m_connect, {"insert into copy values (1, 'x')"});
    const std::string path = WritePipeline("dup.ppl", "K:ID(I)=$ID;NAME(VA,20)=$NAME");
    const CommandResult result = Run("-f " + path);
    EXPECT_EQ(result.Status, 1);
    // Without "-v" the failure is shown on standard error, in the user's texts.
    EXPECT_NE(result.Errors.find("Добавление строки в таблицу"), std::string::npos)
        << result.Errors;
}

// A job that cannot be prepared did not run: that is no clean run either.
TEST_F(VesmarCommandTest, FailedPreparationExitsWithOne) {
    const std::string path = WritePipeline("bad.ppl", "K:ID(I)=$ID;NAME(VA,20)=$MISSING");
    EXPECT_EQ(Run("-f " + path + " -v").Status, 1);
}

TEST_F(VesmarCommandTest, RunStoppedBeforeTheJobsExitsWithTwo) {
    const CommandResult missing = Run("-f " + m_dir.File("absent.ppl"));
    EXPECT_EQ(missing.Status, 2);
    EXPECT_NE(missing.Errors.find("Ошибка чтения файла"), std::string::npos) << missing.Errors;
    const CommandResult empty = Run("-f");
    EXPECT_EQ(empty.Status, 2);
    EXPECT_NE(empty.Errors.find("Не указан файл профиля"), std::string::npos) << empty.Errors;
}

// A connection that fails shows its string without the password, whatever
// key the password stands under: on standard error and in the protocol.
TEST_F(VesmarCommandTest, FailedConnectionNeverShowsThePassword) {
    for (const char* key : {"PWD", "PASSWORD", "Password"}) {
        SCOPED_TRACE(key);
        const std::string secret = "Ge4eim-" + std::string(key);
        const std::string dest = "DRIVER=MariaDB Unicode;SERVER=127.0.0.1;PORT=1;DATABASE=x;UID=u;" +
                                 std::string(key) + "=" + secret;
        const std::string text = "// t\r\nPARAMETERS{\r\n}\r\nCONNECT{\r\nSource(" + m_connect +
                                 ")\r\nDestination(" + dest + ")\r\n}\r\n";
        const std::string path = m_dir.File("secret.ppl");
        std::ofstream(path, std::ios::binary) << text;
        std::remove(m_dir.File("protocol.txt").c_str());

        const CommandResult result = Run("-f " + path);
        EXPECT_EQ(result.Status, 2) << result.Errors;
        const std::string protocol = test::ReadFileBytes(m_dir.File("protocol.txt"));
        EXPECT_NE(result.Errors.find(std::string(key) + "=***"), std::string::npos)
            << result.Errors;
        EXPECT_NE(protocol.find(std::string(key) + "=***"), std::string::npos) << protocol;
        EXPECT_EQ(result.Errors.find("Ge4eim"), std::string::npos) << result.Errors;
        EXPECT_EQ(protocol.find("Ge4eim"), std::string::npos) << protocol;
    }
}

// Values arrive exactly or their row fails: a fraction of a second goes
// along, a text that is no number fails its row with the field and the value
// named on standard error, and the exit status says the run had errors.
TEST_F(VesmarCommandTest, AValueThatDoesNotFitFailsItsRow) {
    test::ExecSql(m_connect,
                  {"create table vals (id integer primary key, t varchar(40), ts timestamp)",
                   "insert into vals values (1, ' 12 ', '2024-05-06 07:08:09.123')",
                   "insert into vals values (2, 'abc', '2024-05-06 07:08:10.5')",
                   "create table nums (id integer primary key, n integer, ts timestamp)"});
    const std::string text =
        "// t\r\nPARAMETERS{\r\n}\r\nCONNECT{\r\nSource(" + m_connect + ")\r\nDestination(" +
        m_connect +
        ")\r\n}\r\nVESMAR{\r\nName(Числа)\r\nSchema(COLUMNS)\r\nConvertText(UNCHANGED)\r\n"
        "Source(select id, t, ts from vals order by id)\r\nMessage()\r\n"
        "Destination(process=ADD owner= table=nums\r\ncolumns(K:ID=$ID;N=$T;TS=$TS))\r\n}\r\n";
    const std::string path = m_dir.File("values.ppl");
    std::ofstream(path, std::ios::binary) << FromUtf8(text, CodePage::Cp1251);
    const CommandResult result = Run("-f " + path);
    EXPECT_EQ(result.Status, 1) << result.Errors;
    EXPECT_NE(result.Errors.find(FormatString(kTextValueNotNumber, {"n", "abc"})),
              std::string::npos)
        << result.Errors;
    EXPECT_EQ(test::QueryRows(m_connect, "select id, n, ts from nums"),
              (std::vector<std::vector<std::string>>{{"1", "12", "2024-05-06 07:08:09.123"}}));
}

// "-v" keeps standard error quiet; the protocol still has the failure.
TEST_F(VesmarCommandTest, QuietRunShowsNothing) {
    const CommandResult result = Run("-f " + m_dir.File("absent.ppl") + " -v");
    EXPECT_EQ(result.Status, 2);
    EXPECT_EQ(result.Errors, "");
    const std::string protocol =
        ToUtf8(test::ReadFileBytes(m_dir.File("protocol.txt")), CodePage::Cp1251);
    EXPECT_NE(protocol.find("Ошибка чтения файла"), std::string::npos);
}

}  // namespace
}  // namespace vesmar
