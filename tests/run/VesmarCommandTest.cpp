// The vesmar program run as a user runs it: "vesmar -f FILE" without a
// display, its exit status, and what it prints on standard error.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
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

// --- Pipeline files as people write them ------------------------------------

// A job block copying goods into copy with the given process word and
// commands; `source` the query.
std::string JobBlock(const std::string& name, const std::string& process,
                     const std::string& columns = "K:ID(I)=$ID;NAME(VA,20)=$NAME",
                     const std::string& commands = "",
                     const std::string& source = "select id, name from goods") {
    std::string block = "VESMAR{\r\nName(" + name +
                        ")\r\nSchema(COLUMNS)\r\nConvertText(UNCHANGED)\r\nSource(" + source +
                        ")\r\nMessage()\r\nDestination(" + process +
                        " owner= table=copy\r\ncolumns(" + columns + "))\r\n";
    if (!commands.empty())
        block += "TabCommands(\r\n" + commands + ")\r\n";
    return block + "}\r\n";
}

class PipelineFileCommandTest : public VesmarCommandTest {
protected:
    // The file as bytes: `connect` in both connection strings, the blocks.
    std::string WriteRaw(const std::string& name, const std::string& jobs,
                         const std::string& connect = "", bool cp1251 = true) const {
        const std::string c = connect.empty() ? m_connect : connect;
        const std::string text = "// t\r\nPARAMETERS{\r\n}\r\nCONNECT{\r\nSource(" + c +
                                 ")\r\nDestination(" + c + ")\r\n}\r\n" + jobs;
        const std::string path = m_dir.File(name);
        std::ofstream(path, std::ios::binary) << (cp1251 ? FromUtf8(text, CodePage::Cp1251) : text);
        return path;
    }

    std::vector<std::vector<std::string>> Copied() const {
        return test::QueryRows(m_connect, "select id, name from copy order by id");
    }
};

TEST_F(PipelineFileCommandTest, APathWithABlankInQuotesIsRun) {
    std::filesystem::create_directories(m_dir.File("my pipelines"));
    const std::string path = WriteRaw("my pipelines/stock run.ppl", JobBlock("A", "process=ADD"));
    const CommandResult result = Run("-f \"" + path + "\" -v");
    EXPECT_EQ(result.Status, 0) << result.Errors;
    EXPECT_EQ(Copied(), (std::vector<std::vector<std::string>>{{"1", "Гайка"}}));
}

// A slip in the process word fails the job naming it and leaves the table
// alone (CREATE would have dropped it); blanks around "=" are fine.
TEST_F(PipelineFileCommandTest, AProcessSlipFailsTheJobAndTheTableStays) {
    test::ExecSql(m_connect, {"insert into copy values (7, 'только здесь')",
                              "create index copy_name on copy (name)"});
    for (const char* slip : {"process=REPLAC", "process=UPDATE", "process=", "Schema(COPI)"}) {
        SCOPED_TRACE(slip);
        std::string block =
            JobBlock("Сбой", std::string(slip).rfind("process", 0) == 0 ? slip : "process=ADD");
        if (std::string(slip).rfind("Schema", 0) == 0)
            block.replace(block.find("Schema(COLUMNS)"), 15, slip);
        const CommandResult result = Run("-f " + WriteRaw("slip.ppl", block));
        EXPECT_EQ(result.Status, 1) << result.Errors;
        EXPECT_NE(result.Errors.find("Недопустимое значение в описании задания: "),
                  std::string::npos)
            << result.Errors;
        EXPECT_NE(result.Errors.find(slip), std::string::npos) << result.Errors;
        EXPECT_EQ(Copied(), (std::vector<std::vector<std::string>>{{"7", "только здесь"}}));
        EXPECT_EQ(test::QueryRows(m_connect,
                                  "select count(*) from sqlite_master where name = 'copy_name'"),
                  (std::vector<std::vector<std::string>>{{"1"}}));
    }
    const CommandResult spaced =
        Run("-f " + WriteRaw("spaced.ppl", JobBlock("A", "process = ADD")));
    EXPECT_EQ(spaced.Status, 0) << spaced.Errors;
    EXPECT_EQ(Copied(),
              (std::vector<std::vector<std::string>>{{"1", "Гайка"}, {"7", "только здесь"}}));
}

TEST_F(PipelineFileCommandTest, DamagedJobsAreReportedWithTheirNames) {
    const std::string good = JobBlock("Хорошее", "process=ADD");
    // A field map with an unclosed bracket, then a file cut in its last block.
    const std::string unclosed = JobBlock("Скобка", "process=ADD", "K:ID(I=$ID");
    const std::string cut = "VESMAR{\r\nName(Обрезанное)\r\nSource(select id from goods)\r\n";
    const CommandResult result = Run("-f " + WriteRaw("damaged.ppl", unclosed + good + cut));
    EXPECT_EQ(result.Status, 1) << result.Errors;
    EXPECT_NE(result.Errors.find("Описание задания не закрыто: Обрезанное"), std::string::npos)
        << result.Errors;
    EXPECT_EQ(Copied(), (std::vector<std::vector<std::string>>{{"1", "Гайка"}}))
        << "the good job runs";
    const std::string protocol =
        ToUtf8(test::ReadFileBytes(m_dir.File("protocol.txt")), CodePage::Cp1251);
    EXPECT_NE(protocol.find("Задание не прочитано: Скобка"), std::string::npos) << protocol;

    const CommandResult nothing = Run("-f " + WriteRaw("nothing.ppl", unclosed + cut) + " -v");
    EXPECT_EQ(nothing.Status, 2);
}

// Balanced braces inside values belong to them: a driver in braces, an ODBC
// escape and a literal holding "}".
TEST_F(PipelineFileCommandTest, BracesInsideValuesBelongToThem) {
    test::ExecSql(m_connect, {"create table log (ev varchar(20))"});
    const std::string connect = "DRIVER={SQLite3};Database=" + m_dir.File("data.db");
    const std::string block = JobBlock("Скобки", "process=ADD", "K:ID(I)=$ID;NAME(VA,20)=$NAME",
                                       "OnInsert(insert into log (ev) values ('{x}'))\r\n"
                                       "OnEnd(insert into log (ev) values ('конец }'))",
                                       "select id, name from goods where {fn lower('A')} = 'a'");
    const CommandResult result = Run("-f " + WriteRaw("braces.ppl", block, connect) + " -v");
    EXPECT_EQ(result.Status, 0) << result.Errors;
    EXPECT_EQ(Copied(), (std::vector<std::vector<std::string>>{{"1", "Гайка"}}));
    EXPECT_EQ(test::QueryRows(m_connect, "select ev from log order by ev"),
              (std::vector<std::vector<std::string>>{{"{x}"}, {"конец }"}}));
}

// A file saved as UTF-8 without a byte-order mark reads as UTF-8.
TEST_F(PipelineFileCommandTest, AnUnmarkedUtf8FileIsReadAsUtf8) {
    test::ExecSql(m_connect, {"insert into goods values (2, 'Шайба')"});
    const std::string block = JobBlock("Фильтр", "process=ADD", "K:ID(I)=$ID;NAME(VA,20)=$NAME", "",
                                       "select id, name from goods where name = 'Шайба'");
    const CommandResult result =
        Run("-f " + WriteRaw("utf8.ppl", block, "", /*cp1251=*/false) + " -v");
    EXPECT_EQ(result.Status, 0) << result.Errors;
    EXPECT_EQ(Copied(), (std::vector<std::vector<std::string>>{{"2", "Шайба"}}));
}

}  // namespace
}  // namespace vesmar
