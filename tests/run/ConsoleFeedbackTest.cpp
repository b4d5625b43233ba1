/*
 * Checks what ConsoleFeedback writes when its output goes to a temporary file that is read back as
 * text. The constructor's second argument says whether the output counts as a terminal: 1 draws a
 * progress line, 0 leaves it out. Messages and questions are printed either way as plain lines,
 * and the questions are answered without waiting for input.
 */
#include "engine/run/ConsoleFeedback.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/JobRun.h"

namespace vesmar {
namespace {

// Everything a console feedback wrote into a temporary file.
class ConsoleOutput {
public:
    // The C library deletes the temporary file when it is closed. Declare this object before the
    // ConsoleFeedback that writes to it, so that the file is closed last.
    ConsoleOutput() : m_file(std::tmpfile()) {}
    ~ConsoleOutput() { std::fclose(m_file); }
    std::FILE* File() const { return m_file; }
    std::string Text() const {
        // The stream was last written to; C requires a flush or a reposition before it may be
        // read.
        std::fflush(m_file);
        std::rewind(m_file);
        std::string text;
        // c is an int so that EOF stays distinct from a byte 0xFF.
        for (int c; (c = std::fgetc(m_file)) != EOF;) text += static_cast<char>(c);
        return text;
    }

private:
    std::FILE* m_file;
};

TEST(ConsoleFeedbackTest, BoxesAndPromptsPrintAndAskNothing) {
    ConsoleOutput out;
    ConsoleFeedback console(out.File(), 0);
    console.WarningBox("Товары", "Ошибка");
    EXPECT_EQ(console.ErrorPrompt("Товары", "строка 5"), Answer::No);
    EXPECT_EQ(console.TraceQuestion("Товары", "insert into t values (1)"), Answer::No);
    EXPECT_EQ(console.WarningYesNo("Vesmar", "Завершено с ошибками!"), Answer::No);
    EXPECT_EQ(out.Text(),
              "Товары: Ошибка\nТовары: строка 5\nТовары: insert into t values (1)\n"
              "Vesmar: Завершено с ошибками!\n");
}

// On a terminal one line shows the rows; it is rewritten in place and ended
// when the job closes its progress.
TEST(ConsoleFeedbackTest, ProgressLineIsRewrittenInPlace) {
    ConsoleOutput out;
    ConsoleFeedback console(out.File(), 1);
    console.OpenProgress("Товары");
    console.SetRowCounter(1, 3);
    console.SetRowCounter(2, 3);  // too soon after the first: not drawn
    // As soon after the first call as the second was, but drawn because it is the last row.
    console.SetRowCounter(3, 3);
    console.CloseProgress();
    const std::string text = out.Text();
    // rfind with position 0 tests how the text begins. "\r" returns to the line's start and
    // "\033[K" erases what was there.
    EXPECT_EQ(text.rfind("\r\033[KТовары: 1 / 3 rows", 0), 0u) << text;
    EXPECT_NE(text.find("\r\033[KТовары: 3 / 3 rows, "), std::string::npos) << text;
    EXPECT_EQ(text.find("2 / 3"), std::string::npos) << text;
    EXPECT_EQ(text.back(), '\n');
}

// A whole job: the line ends at the last row, "250 / 250".
TEST(ConsoleFeedbackTest, ProgressOfAJobEndsAtItsLastRow) {
    test::TempDir dir;
    const std::string connect = test::FreshDatabase(test::Dbms::Sqlite, dir);
    test::ExecSql(connect,
                  {"create table src (id integer)",
                   "with recursive n(i) as (select 1 union all select i + 1 from n where i < 250) "
                   "insert into src select i from n",
                   "create table copy (id integer primary key)"});
    test::JobText job;
    job.Name = "Копия";
    job.Source = "select id from src";
    job.Table = "copy";
    job.Columns = "K:ID=$ID";
    ConsoleOutput out;
    ConsoleFeedback console(out.File(), 1);
    test::RunOptions options;
    options.OtherFeedback = &console;
    const test::RunResult run =
        test::RunPipelineText(dir, test::PipelineText("", connect, connect, {job}), options);
    ASSERT_EQ(run.Outcome.Errors + run.Outcome.FailedPreparations, 0) << run.Protocol;
    const std::string text = out.Text();
    // What follows the last erase sequence is the line left on screen.
    const std::size_t last = text.rfind("\r\033[K");
    ASSERT_NE(last, std::string::npos) << text;
    EXPECT_EQ(text.substr(last, text.find(" rows", last) - last), "\r\033[KКопия: 250 / 250")
        << text;
}

TEST(ConsoleFeedbackTest, NoProgressWhenNotATerminal) {
    ConsoleOutput out;
    ConsoleFeedback console(out.File(), 0);
    console.OpenProgress("Товары");
    console.SetRowCounter(1, 3);
    console.CloseProgress();
    EXPECT_EQ(out.Text(), "");
}

}  // namespace
}  // namespace vesmar
