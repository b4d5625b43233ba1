// The vesmar program run as a user runs it: "vesmar -f FILE" without a
// display, its exit status, and what it prints on standard error.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "res/CodePage.h"
#include "res/StringTable.h"
#include "res/TextIds.h"
#include "tests/support/JobRun.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/RunSummaryJson.h"
#include "tests/support/TestSupport.h"

namespace vesmar {
namespace {

using test::CommandResult;

class VesmarCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The program's own settings: protocol in the test folder.
        test::WriteProgramSettings(m_dir);
        m_connect = "DRIVER=SQLite3;Database=" + m_dir.File("data.db");
        test::ExecSql(m_connect, {"create table goods (id integer primary key, name varchar(20))",
                                  "insert into goods values (1, 'Гайка')",
                                  "create table copy (id integer primary key, name varchar(20))"});
    }

    // Runs the built program with `arguments`, no display, the test's
    // settings; `environment` ("NAME=value ...", "-u NAME") goes before them.
    CommandResult Run(const std::string& arguments, const std::string& environment = "") const {
        return test::RunProgram(m_dir, arguments, environment);
    }

    // The shell command that runs the program with `arguments`.
    std::string Command(const std::string& arguments, const std::string& environment = "") const {
        return test::ProgramCommand(m_dir, arguments, environment);
    }

    std::string WriteText(const std::string& name, const std::string& text) const {
        const std::string path = m_dir.File(name);
        std::ofstream(path, std::ios::binary) << FromUtf8(text, CodePage::Cp1251);
        return path;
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

// A run option with a value it cannot take stops the run before anything
// is read, with exit status 2 and the option named; a good value runs.
TEST_F(VesmarCommandTest, BadOptionValuesStopTheRun) {
    const std::string path = WritePipeline("ok.ppl", "K:ID(I)=$ID;NAME(VA,20)=$NAME");
    for (const char* option :
         {"--batch=12k", "--batch=-1", "--batch=100001", "--delete-limit=abc"}) {
        SCOPED_TRACE(option);
        const CommandResult result = Run("-f " + path + " " + option);
        EXPECT_EQ(result.Status, 2) << result.Errors;
        EXPECT_NE(result.Errors.find(FormatString(kTextBadOptionValue, {option})),
                  std::string::npos)
            << result.Errors;
    }
    EXPECT_TRUE(test::QueryRows(m_connect, "select id from copy").empty());
    const CommandResult good = Run("-f " + path + " --batch=50 -v");
    EXPECT_EQ(good.Status, 0) << good.Errors;
    EXPECT_EQ(test::QueryRows(m_connect, "select id, name from copy"),
              (std::vector<std::vector<std::string>>{{"1", "Гайка"}}));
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

// A file that holds no pipeline, or whose UTF-8 mark does not match its
// bytes, stops the run naming the file and what is wrong with it, before
// any connection is tried.
TEST_F(VesmarCommandTest, FileThatIsNoPipelineIsNamed) {
    const std::string good = FromUtf8(
        "// t\r\nPARAMETERS{\r\n}\r\nCONNECT{\r\nSource(" + m_connect + ")\r\nDestination(" +
            m_connect +
            ")\r\n}\r\nVESMAR{\r\nName(Копия)\r\nSource(select id, name from goods)\r\n"
            "Destination(process=ADD owner= table=copy\r\ncolumns(K:ID(I)=$ID;NAME(VA,20)=$NAME))"
            "\r\n}\r\n",
        CodePage::Cp1251);
    struct Case {
        const char* label;
        std::string bytes;
        std::string problem;  // after the file's path; "" for a file that runs
    };
    const Case cases[] = {
        {"empty", "", "Not a pipeline file"},
        {"binary",
         std::string("\x7F"
                     "ELF\x02\x01\x01\x00\x00\x00\xFF\xFE",
                     12),
         "Not a pipeline file"},
        {"a text of another kind", "[Section]\r\nkey=value\r\n", "Not a pipeline file"},
        // Windows-1251 "Копия" in the Name line (line 9) behind a UTF-8 mark.
        {"Windows-1251 behind a UTF-8 mark", "\xEF\xBB\xBF" + good, "invalid UTF-8 at line 9"},
        {"the same in Windows-1251 without a mark", good, ""},
    };
    // In the English texts, which say it as the Russian ones do.
    std::ofstream(m_dir.File("vesmar.ini"), std::ios::app)
        << "Vesmar\\3.3\\Config\\options\\LangID=ENU\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test::ExecSql(m_connect, {"delete from copy"});
        const std::string path = m_dir.File("file.ppl");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        const CommandResult result = Run("-f " + path + " -v");
        if (c.problem.empty()) {
            EXPECT_EQ(result.Status, 0) << result.Errors;
            EXPECT_EQ(test::QueryRows(m_connect, "select id from copy"),
                      (std::vector<std::vector<std::string>>{{"1"}}));
            continue;
        }
        EXPECT_EQ(result.Status, 2) << result.Errors;
        EXPECT_NE(result.Errors.find(path), std::string::npos) << result.Errors;
        EXPECT_NE(result.Errors.find(c.problem), std::string::npos) << result.Errors;
        EXPECT_EQ(result.Errors.find("Data source name not found"), std::string::npos)
            << result.Errors;
        EXPECT_TRUE(test::QueryRows(m_connect, "select id from copy").empty());
    }
}

// A connection that fails shows its string without the password, whatever
// key the password stands under and whatever its braces hold: on standard
// error and in the protocol.
TEST_F(VesmarCommandTest, FailedConnectionNeverShowsThePassword) {
    const struct {
        const char* Key;
        const char* Value;
    } cases[] = {
        {"PWD", "Ge4eim-PWD"},
        {"PASSWORD", "Ge4eim-PASSWORD"},
        {"Password", "Ge4eim-Password"},
        {"PWD", "{Ge4eim;UID=Ge4eim}}Ge4eim=Ge4eim}"},
        {"PWD", "{Ge4eim}Ge4eim"},
    };
    for (const auto& [key, secret] : cases) {
        SCOPED_TRACE(secret);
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

// "-v" shows no box, but why a run failed still reaches standard error, and
// the protocol has the failure as well.
TEST_F(VesmarCommandTest, QuietRunStillTellsWhyItStopped) {
    const CommandResult result = Run("-f " + m_dir.File("absent.ppl") + " -v");
    EXPECT_EQ(result.Status, 2);
    EXPECT_NE(result.Errors.find("Ошибка чтения файла"), std::string::npos) << result.Errors;
    const std::string protocol =
        ToUtf8(test::ReadFileBytes(m_dir.File("protocol.txt")), CodePage::Cp1251);
    EXPECT_NE(protocol.find("Ошибка чтения файла"), std::string::npos);
}

// A failing row is told on standard error with "-v" too, and the same when
// "-v" is only part of the pipeline's path.
TEST_F(VesmarCommandTest, QuietRunStillShowsAFailingRow) {
    test::ExecSql(m_connect, {"insert into copy values (1, 'x')"});
    std::filesystem::create_directories(m_dir.File("nightly-v2"));
    const std::string plain = WritePipeline("dup.ppl", "K:ID(I)=$ID;NAME(VA,20)=$NAME");
    const std::string inFolder =
        WritePipeline("nightly-v2/dup.ppl", "K:ID(I)=$ID;NAME(VA,20)=$NAME");
    const std::string expected = Run("-f " + plain).Errors;
    ASSERT_NE(expected.find("Добавление строки в таблицу"), std::string::npos) << expected;
    for (const std::string& arguments : {"-f " + plain + " -v", "-v -f " + plain, "-f " + inFolder}) {
        SCOPED_TRACE(arguments);
        const CommandResult result = Run(arguments);
        EXPECT_EQ(result.Status, 1);
        EXPECT_EQ(result.Errors, expected);
    }
}

// --- The command line as the shell hands it over ----------------------------

// "--help" and "--version" work without a display or a settings file:
// standard output, status 0, nothing on standard error.
TEST_F(VesmarCommandTest, HelpAndVersionNeedNoDisplay) {
    struct Case {
        const char* arguments;
        const char* expected;  // the start of standard output
    };
    const Case cases[] = {{"--help", "Использование:\n  vesmar -f ФАЙЛ"},
                          {"-h", "Использование:\n  vesmar -f ФАЙЛ"},
                          {"--version", "vesmar 3.3\n"},
                          {"-V", "vesmar 3.3\n"},
                          {"-f x.ppl --version", "vesmar 3.3\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const CommandResult result = Run(c.arguments);
        EXPECT_EQ(result.Status, 0) << result.Errors;
        EXPECT_EQ(result.Errors, "");
        EXPECT_EQ(result.Output.rfind(c.expected, 0), 0u) << result.Output;
    }
    EXPECT_EQ(Run("--version").Output, "vesmar 3.3\n");
    const std::string usage = Run("--help").Output;
    for (const char* option : {"-f ", "-p [", "-v ", "-m ", "-t ", "--dry-run", "--summary=",
                               "--changes=", "--delete-limit=", "--batch=", "--help",
                               "--version"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
    // Not even a damaged settings file stands in the way.
    std::ofstream(m_dir.File("vesmar.ini")) << "no settings\n";
    EXPECT_EQ(Run("--version").Status, 0);
}

// Command lines as the shell splits them: the argument after "-f" is the
// file, a path holding "-f" or "-v" is a path, values after "=" or a blank,
// and a slip stops everything before a row is read, naming the argument.
TEST_F(VesmarCommandTest, CommandLinesAsTheShellSplitsThem) {
    std::filesystem::create_directories(m_dir.File("nightly-v2"));
    const std::string path = WritePipeline("nightly-v2/run-f.ppl", "K:ID(I)=$ID;NAME(VA,20)=$NAME");
    const std::string summary = m_dir.File("out-f.json");
    struct Case {
        std::string arguments;
        int status;
        std::string error;  // on standard error; empty: nothing is told
        bool copied;
    };
    const Case cases[] = {
        {"--summary=" + summary + " -f " + path, 0, "", true},
        {"--summary " + summary + " -f " + path + " -v", 0, "", true},
        {"-f " + path + " -p [id=0 name=x] --batch 10", 0, "", true},
        {"-vf " + path + " -p [id=1]", 0, "", false},
        {"-f " + path + " --delete-limt=10", 2,
         FormatString(kTextUnknownOption, {"--delete-limt"}), false},
        {"-f " + path + " --summary", 2, FormatString(kTextOptionNeedsValue, {"--summary"}),
         false},
        {"-f " + path + " extra.ppl", 2, FormatString(kTextExtraArgument, {"extra.ppl"}), false},
        {"-f " + path + " -p id=1", 2, FormatString(kTextOverridesNeedBrackets, {"-p id=1"}),
         false},
        {"-f " + path + " --batch 12k", 2, FormatString(kTextBadOptionValue, {"--batch=12k"}),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        test::ExecSql(m_connect, {"delete from copy"});
        std::filesystem::remove(summary);
        const CommandResult result = Run(c.arguments);
        EXPECT_EQ(result.Status, c.status) << result.Errors;
        if (c.error.empty()) {
            EXPECT_EQ(result.Errors, "");
        } else {
            EXPECT_EQ(result.Errors, "vesmar: " + c.error + "\nСправка: vesmar --help\n");
        }
        EXPECT_EQ(test::QueryRows(m_connect, "select count(*) from copy")[0][0],
                  c.copied ? "1" : "0");
    }
    // Both forms of "--summary" wrote the file the option names.
    Run("--summary " + summary + " -f " + path);
    EXPECT_EQ(nlohmann::json::parse(test::ReadFileBytes(summary)).at("pipeline").at("name"),
              "run-f.ppl");
}

// The delete limit arrives in both forms; misspelt, it stops the run
// instead of leaving the destination without its guard.
TEST_F(VesmarCommandTest, DeleteLimitInBothFormsAndMisspelt) {
    test::ExecSql(m_connect, {"create table empty_src (id integer primary key, name varchar(20))"});
    test::JobText job;
    job.Name = "Сверка";
    job.Process = "FULL";
    job.Source = "select id, name from empty_src";
    job.Table = "copy";
    job.Columns = "K:ID=$ID;NAME=$NAME";
    const std::string path =
        WriteText("full.ppl", test::PipelineText("", m_connect, m_connect, {job}));
    for (const char* option : {"--delete-limit=50", "--delete-limit 50", "--delete-limt=50"}) {
        SCOPED_TRACE(option);
        test::ExecSql(m_connect, {"delete from copy", "insert into copy values (1, 'a')",
                                  "insert into copy values (2, 'b')"});
        const CommandResult result = Run("-f " + path + " -v " + option);
        EXPECT_EQ(result.Status, std::string(option).find("limt") == std::string::npos ? 1 : 2)
            << result.Errors;
        EXPECT_EQ(test::QueryRows(m_connect, "select count(*) from copy"), (test::Rows{{"2"}}));
    }
}

// The README's dry run of the demo: on a fresh destination its second job
// works on a table only the first would create, so it cannot be prepared
// (status 1); once the demo has run, the dry run is clean and writes nothing.
TEST_F(VesmarCommandTest, DryRunOfTheDemo) {
    const std::string out = m_dir.File("demo-out");
    std::filesystem::create_directories(out);
    ASSERT_EQ(std::system(("sqlite3 '" + out + "/shop.db' < '" VESMAR_SOURCE_DIR
                           "/demo/shop.sql'")
                              .c_str()),
              0);
    const std::string dryRun =
        "-f '" VESMAR_SOURCE_DIR "/demo/demo.ppl' --dry-run --summary=- -v";
    auto inDemo = [&](const std::string& arguments) {
        return Run(arguments, "-C '" + out + "'");
    };
    const CommandResult fresh = inDemo(dryRun);
    EXPECT_EQ(fresh.Status, 1) << fresh.Errors;
    const nlohmann::json freshSummary = nlohmann::json::parse(fresh.Output);
    EXPECT_EQ(freshSummary.at("failed_preparations"), 1);
    EXPECT_EQ(freshSummary.at("jobs").at(1).at("prepared"), false);

    ASSERT_EQ(inDemo("-f '" VESMAR_SOURCE_DIR "/demo/demo.ppl' -v").Status, 0);
    const test::Rows before =
        test::QueryRows("DRIVER=SQLite3;Database=" + out + "/warehouse.db",
                        "select id, name, price from goods order by id");
    const CommandResult after = inDemo(dryRun);
    EXPECT_EQ(after.Status, 0) << after.Errors;
    const nlohmann::json summary = nlohmann::json::parse(after.Output);
    EXPECT_EQ(summary.at("dry_run"), true);
    EXPECT_EQ(summary.at("pipeline").at("name"), "demo.ppl");
    EXPECT_EQ(summary.at("jobs").at(1).at("prepared"), true);
    EXPECT_EQ(test::QueryRows("DRIVER=SQLite3;Database=" + out + "/warehouse.db",
                              "select id, name, price from goods order by id"),
              before);
}

// --- The settings file --------------------------------------------------------

// A fresh install: no settings file at the default place. The run uses the
// defaults (no protocol) and says nothing about files.
TEST_F(VesmarCommandTest, NoSettingsFileAtTheDefaultPlaceIsNoMessage) {
    const std::string path = WritePipeline("ok.ppl", "K:ID(I)=$ID;NAME(VA,20)=$NAME");
    const std::string home = m_dir.File("home");
    std::filesystem::create_directories(home);
    for (const char* quiet : {"", " -v"}) {
        SCOPED_TRACE(quiet);
        test::ExecSql(m_connect, {"delete from copy"});
        const CommandResult result =
            Run("-f " + path + quiet, "-u VESMAR_CONFIG -u XDG_CONFIG_HOME HOME='" + home + "'");
        EXPECT_EQ(result.Status, 0) << result.Errors;
        EXPECT_EQ(result.Errors, "");
        EXPECT_EQ(test::QueryRows(m_connect, "select count(*) from copy")[0][0], "1");
    }
    // Nothing was created on the way.
    EXPECT_FALSE(std::filesystem::exists(home + "/.config"));
}

// A settings file named by VESMAR_CONFIG: missing, the run goes on with the
// defaults and one warning that names it (status 1); there but unreadable
// or damaged, nothing runs and the message names it (status 2).
TEST_F(VesmarCommandTest, ANamedSettingsFileThatCannotBeTaken) {
    const std::string path = WritePipeline("ok.ppl", "K:ID(I)=$ID;NAME(VA,20)=$NAME");
    const std::string folder = m_dir.File("a-folder.ini");
    std::filesystem::create_directories(folder);
    const std::string damaged = m_dir.File("damaged.ini");
    std::ofstream(damaged) << "[Software]\nVesmar\\3.3\\Config\\options\\DeleteLimit=20\n"
                           << "this line is no setting\n";
    const std::string binary = m_dir.File("binary.ini");
    std::ofstream(binary, std::ios::binary) << std::string("[Software]\n\0\x01\x02", 14);
    const std::string missing = m_dir.File("missing.ini");
    struct Case {
        std::string file;
        int status;
        std::string message;
        bool copied;
    };
    std::vector<Case> cases = {
        {missing, 1, "Settings file not found, the defaults apply: " + missing, true},
        {folder, 2, "vesmar: Cannot read the settings file: " + folder + " (", false},
        {damaged, 2, "vesmar: The settings file is damaged: " + damaged + ":3\n", false},
        {binary, 2, "vesmar: The settings file is damaged: " + binary + ":2\n", false},
    };
    // The superuser reads every file, whatever its mode.
    if (geteuid() != 0) {
        const std::string locked = m_dir.File("locked.ini");
        std::ofstream(locked) << "[Software]\n";
        std::filesystem::permissions(locked, std::filesystem::perms::none);
        cases.push_back({locked, 2, "vesmar: Cannot read the settings file: " + locked, false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        test::ExecSql(m_connect, {"delete from copy"});
        // English from the locale: no settings file stores a language.
        const CommandResult result =
            Run("-f " + path + " -v", "VESMAR_CONFIG='" + c.file + "' LC_ALL=C.UTF-8");
        EXPECT_EQ(result.Status, c.status) << result.Errors;
        EXPECT_NE(result.Errors.find(c.message), std::string::npos) << result.Errors;
        // Told once.
        EXPECT_EQ(result.Errors.find(c.message, result.Errors.find(c.message) + 1),
                  std::string::npos)
            << result.Errors;
        EXPECT_EQ(test::QueryRows(m_connect, "select count(*) from copy")[0][0],
                  c.copied ? "1" : "0");
        EXPECT_FALSE(std::filesystem::exists(missing));
    }
}

// Without a stored LangID the locale decides (English unless Russian); a
// stored one wins over the locale.
TEST_F(VesmarCommandTest, LanguageFollowsTheLocaleUnlessLangIdIsStored) {
    const std::string unset = m_dir.File("none.ini");
    std::ofstream(unset) << "[Software]\n";
    const std::string english = m_dir.File("english.ini");
    std::ofstream(english) << "[Software]\nVesmar\\3.3\\Config\\options\\LangID=ENU\n";
    struct Case {
        std::string settings;
        const char* locale;
        bool russian;
    };
    const Case cases[] = {
        {unset, "-u LC_ALL -u LC_MESSAGES LANG=ru_RU.UTF-8", true},
        {unset, "-u LC_ALL -u LC_MESSAGES LANG=C.UTF-8", false},
        {unset, "-u LC_ALL -u LC_MESSAGES LANG=de_DE.UTF-8", false},
        {unset, "-u LC_ALL -u LC_MESSAGES -u LANG", false},
        {unset, "-u LC_ALL LC_MESSAGES=ru_RU.UTF-8 LANG=en_GB.UTF-8", true},
        {unset, "LC_ALL=en_US.UTF-8 LC_MESSAGES=ru_RU.UTF-8 LANG=ru_RU.UTF-8", false},
        // The test's own settings store LangID=RUS.
        {m_dir.File("vesmar.ini"), "LC_ALL=en_US.UTF-8", true},
        {english, "LC_ALL=ru_RU.UTF-8", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings + " " + c.locale);
        const CommandResult result =
            Run("--bogus", std::string(c.locale) + " VESMAR_CONFIG='" + c.settings + "'");
        EXPECT_EQ(result.Status, 2);
        EXPECT_EQ(result.Errors, c.russian ? "vesmar: Неизвестный параметр командной строки: "
                                             "--bogus\nСправка: vesmar --help\n"
                                           : "vesmar: Unknown command-line option: --bogus\n"
                                             "Help: vesmar --help\n");
    }
}

// "-v" changes nothing on the console: whatever a run tells, it tells on
// standard error with and without it, as the manual page says.
TEST_F(VesmarCommandTest, MessagesReachStandardErrorWithAndWithoutQuiet) {
    test::ExecSql(m_connect, {"insert into copy values (1, 'x')"});
    struct Case {
        const char* label;
        std::string path;
        std::string arguments;
        std::string told;
    };
    const Case cases[] = {
        {"a failing row", WritePipeline("dup.ppl", "K:ID(I)=$ID;NAME(VA,20)=$NAME"), "",
         "Добавление строки в таблицу"},
        {"a job that cannot be prepared",
         WritePipeline("bad.ppl", "K:ID(I)=$ID;NAME(VA,20)=$MISSING"), "", "MISSING"},
        {"a run stopped before the jobs", WritePipeline("ok.ppl", "K:ID(I)=$ID;NAME(VA,20)=$NAME"),
         " -p [ID=x]", "Ошибка конвертации значения параметра"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const CommandResult plain = Run("-f " + c.path + c.arguments);
        const CommandResult quiet = Run("-f " + c.path + c.arguments + " -v");
        EXPECT_NE(plain.Errors.find(c.told), std::string::npos) << plain.Errors;
        EXPECT_EQ(quiet.Errors, plain.Errors);
        EXPECT_EQ(quiet.Status, plain.Status);
    }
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

// A FULL job over a source that came back empty: with a delete limit the
// destination keeps its rows and the run says why; without, as before.
TEST_F(VesmarCommandTest, DeleteLimitStopsAnEmptyingReconciliation) {
    test::ExecSql(m_connect, {"create table empty_src (id integer primary key, name varchar(20))",
                              "insert into copy values (1, 'a')", "insert into copy values (2, 'b')"});
    test::JobText job;
    job.Name = "Сверка";
    job.Process = "FULL";
    job.Source = "select id, name from empty_src";
    job.Table = "copy";
    job.Columns = "K:ID=$ID;NAME=$NAME";
    const std::string path =
        WriteText("full.ppl", test::PipelineText("", m_connect, m_connect, {job}));

    const CommandResult limited = Run("-f " + path + " --delete-limit=50");
    EXPECT_EQ(limited.Status, 1);
    EXPECT_NE(limited.Errors.find("сверка удалила бы 2 из 2 строк приемника"), std::string::npos)
        << limited.Errors;
    EXPECT_EQ(test::QueryRows(m_connect, "select count(*) from copy"), (test::Rows{{"2"}}));

    const CommandResult plain = Run("-f " + path + " -v");
    EXPECT_EQ(plain.Status, 0) << plain.Errors;
    EXPECT_EQ(test::QueryRows(m_connect, "select count(*) from copy"), (test::Rows{{"0"}}));
}

// "--summary=-" puts the summary on standard output; a dry run writes
// nothing; an option with a value it cannot take stops before the run.
TEST_F(VesmarCommandTest, SummaryOnStandardOutputOfADryRun) {
    const std::string path = WritePipeline("ok.ppl", "K:ID(I)=$ID;NAME(VA,20)=$NAME");
    const CommandResult result = Run("-f " + path + " --dry-run --summary=- -v");
    EXPECT_EQ(result.Status, 0) << result.Errors;
    const nlohmann::json summary = nlohmann::json::parse(result.Output);
    EXPECT_EQ(summary.at("dry_run"), true);
    EXPECT_EQ(summary.at("exit_status"), 0);
    EXPECT_EQ(summary.at("jobs").at(0).at("inserted"), 1);
    EXPECT_TRUE(test::QueryRows(m_connect, "select id from copy").empty());

    const CommandResult bad = Run("-f " + path + " --delete-limit=half");
    EXPECT_EQ(bad.Status, 2);
    EXPECT_NE(bad.Errors.find("--delete-limit=half"), std::string::npos) << bad.Errors;
    EXPECT_TRUE(test::QueryRows(m_connect, "select id from copy").empty());
}

// One large table split by key ranges: the same pipeline run twice at once,
// each run given its range with "-p", reconciles one destination; the
// condition keeps each run to its own rows, and together they make the
// destination equal to the source.
TEST_F(VesmarCommandTest, KeyRangesRunInParallelIntoOneDestination) {
    const std::string dest = test::FreshDatabase(test::Dbms::Postgres, m_dir);
    ASSERT_FALSE(dest.empty());
    std::vector<std::string> source = {"create table big (id integer primary key, name varchar(20))"};
    std::vector<std::string> target = {"create table big (id integer not null, name varchar(20))",
                                       "create unique index big_id on big (id)"};
    for (int id = 1; id <= 1000; ++id) {
        const std::string name = "'строка " + std::to_string(id) + "'";
        if (id % 7 != 0)
            source.push_back("insert into big values (" + std::to_string(id) + ", " + name + ")");
        // Rows the source lost, rows that changed, rows that are missing.
        if (id % 7 == 0 || id % 5 == 0)
            target.push_back("insert into big values (" + std::to_string(id) + ", 'старая')");
    }
    test::ExecSql(m_connect, source);
    test::ExecSql(dest, target);

    test::JobText job;
    job.Name = "Диапазон";
    job.Process = "FULL";
    job.Source = "select id, name from big where id >= :from and id <= :to order by id";
    job.Table = "big";
    job.Condition = "id >= :from and id <= :to";
    job.Columns = "K:ID=$ID;NAME=$NAME";
    const std::string path = WriteText(
        "range.ppl", test::PipelineText("integer from(От)=0, integer to(До)=0", m_connect,
                                        dest, {job}));

    const std::string first =
        Command("-f " + path + " -p [from=1 to=500] -v --summary=" + m_dir.File("s1.json"));
    const std::string second =
        Command("-f " + path + " -p [from=501 to=1000] -v --summary=" + m_dir.File("s2.json"));
    const std::string both = first + " & a=$!; " + second + " & b=$!; wait $a; ra=$?; wait $b; "
                             "rb=$?; exit $((ra * 10 + rb))";
    const int status = std::system(both.c_str());
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    EXPECT_EQ(test::QueryRows(dest, "select id, name from big order by id"),
              test::QueryRows(m_connect, "select id, name from big order by id"));
    for (const char* summaryFile : {"s1.json", "s2.json"}) {
        const nlohmann::json job =
            nlohmann::json::parse(test::ReadFileBytes(m_dir.File(summaryFile))).at("jobs").at(0);
        SCOPED_TRACE(job.dump());
        EXPECT_EQ(job.at("failed"), 0);
        EXPECT_GT(job.at("deleted"), 0);
        EXPECT_GT(job.at("updated"), 0);
        EXPECT_GT(job.at("inserted"), 0);
    }
}

// --- Batches of any size -----------------------------------------------------

struct BatchSizeCase {
    const char* Name;
    const char* Process;
    const char* Keys;  // the key fields of the field map
    int Batch;
    // inserted, updated, unchanged, deleted
    std::vector<long> Counts;
};

void PrintTo(const BatchSizeCase& c, std::ostream* out) {
    *out << c.Name;
}

class BatchSizeCommandTest
    : public VesmarCommandTest,
      public ::testing::WithParamInterface<std::tuple<test::Dbms, BatchSizeCase>> {};

// Every batch size a run may be given works on every data source, as
// source and as destination: each statement that grows with the batch (the
// multi-row INSERT, the look-up of a batch's keys in the destination and,
// for FULL, in the source) keeps within what the driver takes, so that no
// batch fails, none is reported as a lost connection and the destination
// ends as the source is.
TEST_P(BatchSizeCommandTest, EveryBatchSizeWorksOnEveryDataSource) {
    const test::Dbms dbms = std::get<0>(GetParam());
    const BatchSizeCase& c = std::get<1>(GetParam());
    const std::string source = test::FreshDatabase(dbms, m_dir);
    const std::string dest = test::FreshDatabase(dbms, m_dir);
    ASSERT_FALSE(source.empty());
    ASSERT_FALSE(dest.empty());
    constexpr long kRows = 8000;
    const std::string table = "(id integer not null, part integer not null, name varchar(40))";
    const std::string name = test::Concat(dbms, "'n'", "i");
    test::ExecSql(
        source,
        {"create table src " + table, "create unique index src_key on src (id, part)",
         test::InsertSeries(dbms, "src", 1, kRows, "select i, i % 3, " + name + " from n")});
    std::vector<std::string> target = {"create table dst " + table,
                                       "create unique index dst_key on dst (id, part)"};
    if (std::string(c.Process) != "ADD") {
        // Half the rows are there, every other one of them changed; 500
        // rows are not in the source.
        target.push_back(test::InsertSeries(
            dbms, "dst", 1, kRows / 2,
            "select i, i % 3, case when i % 2 = 0 then " + name + " else 'old' end from n"));
        target.push_back(
            test::InsertSeries(dbms, "dst", 9001, 9500, "select i, i % 3, 'gone' from n"));
    }
    test::ExecSql(dest, target);

    test::JobText job;
    job.Name = "Пакеты";
    job.Process = c.Process;
    job.Source = "select id, part, name from src order by id";
    job.Table = "dst";
    job.Columns = std::string(c.Keys) + "NAME=$NAME";
    const std::string path = WriteText("batch.ppl", test::PipelineText("", source, dest, {job}));
    const std::string summaryPath = m_dir.File("summary.json");
    const CommandResult result =
        Run("-f " + path + " -v --batch=" + std::to_string(c.Batch) + " --summary=" + summaryPath);

    EXPECT_EQ(result.Status, 0) << result.Errors;
    EXPECT_EQ(result.Errors.find(LoadString(kTextDestLost)), std::string::npos) << result.Errors;
    EXPECT_EQ(result.Errors.find(LoadString(kTextSourceLost)), std::string::npos) << result.Errors;
    const nlohmann::json summary = nlohmann::json::parse(test::ReadFileBytes(summaryPath));
    std::vector<long> expected = {kRows};
    expected.insert(expected.end(), c.Counts.begin(), c.Counts.end());
    expected.push_back(0);
    EXPECT_EQ(test::SummaryCounts(summary.at("jobs").at(0)), expected) << summary.dump();
    const std::string rows = "select id, part, name from ";
    const std::string kept = std::string(c.Process) == "REPLACE" ? " where id <= 8000" : "";
    EXPECT_EQ(test::QueryRows(dest, rows + "dst" + kept + " order by id"),
              test::QueryRows(source, rows + "src order by id"));
}

const BatchSizeCase kBatchSizeCases[] = {
    {"AddOf7499", "ADD", "K:ID=$ID;PART=$PART;", 7499, {8000, 0, 0, 0}},
    {"AddOf100000", "ADD", "K:ID=$ID;PART=$PART;", 100000, {8000, 0, 0, 0}},
    {"ReplaceByOneKeyOf7499", "REPLACE", "K:ID=$ID;PART=$PART;", 7499, {4000, 2000, 2000, 0}},
    {"ReplaceByTwoKeysOf1875", "REPLACE", "K:ID=$ID;K:PART=$PART;", 1875, {4000, 2000, 2000, 0}},
    {"ReplaceByTwoKeysOf100000",
     "REPLACE",
     "K:ID=$ID;K:PART=$PART;",
     100000,
     {4000, 2000, 2000, 0}},
    {"FullByOneKeyOf100000", "FULL", "K:ID=$ID;PART=$PART;", 100000, {4000, 2000, 2000, 500}},
    {"FullByTwoKeysOf100000", "FULL", "K:ID=$ID;K:PART=$PART;", 100000, {4000, 2000, 2000, 500}},
};

INSTANTIATE_TEST_SUITE_P(DataSources, BatchSizeCommandTest,
                         ::testing::Combine(::testing::ValuesIn(test::AllDbms()),
                                            ::testing::ValuesIn(kBatchSizeCases)),
                         [](const auto& info) {
                             return std::string(test::DbmsName(std::get<0>(info.param))) +
                                    std::get<1>(info.param).Name;
                         });

}  // namespace
}  // namespace vesmar
