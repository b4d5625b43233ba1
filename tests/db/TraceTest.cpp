/*
 * Checks what happens to an SQL statement on its way through TraceStatement: whether it is written
 * to the protocol file, whether the user is asked or just told, and whether the job goes on. The
 * fixture supplies a job context and two parameters, and QuestionFeedback stands in for the user
 * by giving a fixed answer and recording each call as a line of text. Settings, protocol file and
 * current feedback are shared by the whole process, so SetUp saves the settings and TearDown puts
 * things back.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "engine/db/Trace.h"
#include "engine/runtime/Feedback.h"
#include "engine/runtime/RunFiles.h"
#include "engine/runtime/Settings.h"
#include "tests/support/TestSupport.h"

namespace vesmar {
namespace {

// Answers the trace question as told and records what it was asked.
class QuestionFeedback final : public Feedback {
public:
    // The answer is fixed for the object's lifetime, so a test that needs both answers makes two
    // objects and sets each as current.
    explicit QuestionFeedback(Answer answer) : m_answer(answer) {}
    // The recorded line joins caption and statement, for example "question Goods: insert into
    // goods ...". One string comparison thus covers the kind of call, the job name and the
    // expanded parameters.
    Answer TraceQuestion(const std::string& caption, const std::string& statement) override {
        events.push_back("question " + caption + ": " + statement);
        return m_answer;
    }
    void Notice(const std::string& caption, const std::string& text) override {
        events.push_back("notice " + caption + ": " + text);
    }
    void Repaint() override { events.push_back("repaint"); }

    // Calls in the order they came; the tests rely on that order to see the repaint after the
    // question.
    std::vector<std::string> events;

private:
    Answer m_answer;
};

class TraceStatementTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = AppSettings();
        m_context.JobName = "Goods";
        _FLD_INFO id;
        id.FieldName = "id";
        id.Data.SetLong(1);
        _FLD_INFO name;
        name.FieldName = "name";
        name.Data.SetText("Nut");
        m_parameters = {id, name};
    }
    // The feedback objects are locals of the test bodies and are already gone here, so the global
    // pointer is cleared before anything could use it. The settings go back last, as the tests
    // change them freely.
    void TearDown() override {
        ProtocolFile().Close();
        SetCurrentFeedback(nullptr);
        AppSettings() = m_saved;
    }

    std::string Protocol() {
        ProtocolFile().Close();
        return test::ReadFileBytes(m_dir.File("protocol.txt"));
    }

    test::TempDir m_dir;
    Settings m_saved;
    ExecutionContext m_context;
    FieldList m_parameters;
};

// Both parameters are needed to show the two forms of expansion: the number 1 goes in bare, and
// the text Nut goes in between single quotes.
const char* const kInsert = "insert into goods (id,name) values (?,?)";
const char* const kExpanded = "insert into goods (id,name) values (1,'Nut')";

// Each kind follows its own setting and writes its own header.
TEST_F(TraceStatementTest, EachKindFollowsItsSettingAndWritesItsHeader) {
    // An empty header differs from a null one: TraceKind::Change is traced without a heading line,
    // while null means that neither a protocol entry nor a question is expected. The rows with the
    // other two settings on show that a kind does not react to a setting that is not its own.
    const struct {
        TraceKind kind;
        int traceSel, traceOpr, traceCmd;
        const char* header;  // null: nothing traced
    } cases[] = {
        {TraceKind::Select, 1, 0, 0, "SQL SELECT:\r\n"},
        {TraceKind::Select, 0, 1, 1, nullptr},
        {TraceKind::Insert, 0, 1, 0, "SQL INSERT:\r\n"},
        {TraceKind::Update, 0, 1, 0, "SQL UPDATE:\r\n"},
        {TraceKind::Delete, 0, 1, 0, "SQL DELETE:\r\n"},
        {TraceKind::Change, 0, 1, 0, ""},
        {TraceKind::Insert, 1, 0, 1, nullptr},
        {TraceKind::Delete, 1, 0, 1, nullptr},
        {TraceKind::Command, 0, 0, 1, "SQL COMMAND:\r\n"},
        {TraceKind::Command, 1, 1, 0, nullptr},
    };
    // Matches a time stamp such as "31.12.2003 10:20:30: ". The time itself varies, so its form is
    // checked and not its value.
    const std::regex stamp(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d: )");
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(number++);
        AppSettings().TraceSel = c.traceSel;
        AppSettings().TraceOpr = c.traceOpr;
        AppSettings().TraceCmd = c.traceCmd;
        // Entry and question are both switched on for every case, which leaves the setting of the
        // kind as the one thing that decides.
        AppSettings().WriteOpr = 1;
        AppSettings().ShowErr = 1;
        // The protocol is opened for appending, so each case gets a file of its own and reads back
        // nothing but its own entry.
        const std::string path = m_dir.File("kind" + std::to_string(number) + ".txt");
        ASSERT_TRUE(ProtocolFile().OpenAppend(path));
        QuestionFeedback feedback(Answer::No);
        SetCurrentFeedback(&feedback);

        EXPECT_TRUE(TraceStatement(m_context, c.kind, kInsert, m_parameters));
        // Closed before reading, so that the whole entry is in the file.
        ProtocolFile().Close();
        const std::string written = test::ReadFileBytes(path);
        if (c.header == nullptr) {
            EXPECT_EQ(written, "");
            EXPECT_TRUE(feedback.events.empty());
            continue;
        }
        const std::string expected = std::string(c.header) + kExpanded + "\r\n\r\n";
        // Stops the test when the entry is too short, because the unsigned subtraction below would
        // wrap round.
        ASSERT_GT(written.size(), expected.size()) << written;
        const std::string prefix = written.substr(0, written.size() - expected.size());
        EXPECT_TRUE(std::regex_match(prefix, stamp)) << written;
        EXPECT_EQ(written.substr(prefix.size()), expected);
        EXPECT_EQ(feedback.events, (std::vector<std::string>{
                                       std::string("question Goods: ") + kExpanded, "repaint"}));
    }
    EXPECT_FALSE(m_context.Stopped);
}

// WriteOpr decides the protocol entry, ShowErr the question, each alone;
// without the question the statement is still told, and runs.
TEST_F(TraceStatementTest, WriteOprAndShowErrSwitchTheEntryAndTheQuestionApart) {
    const struct {
        bool protocolOpen;
        int writeOpr, showErr;
        bool written, asked;
    } cases[] = {
        {true, 1, 1, true, true},   {true, 0, 1, false, true},  {true, 1, 0, true, false},
        {true, 0, 0, false, false}, {false, 1, 1, false, true},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(number++);
        AppSettings().TraceOpr = 1;
        AppSettings().WriteOpr = c.writeOpr;
        AppSettings().ShowErr = c.showErr;
        const std::string path = m_dir.File("switch" + std::to_string(number) + ".txt");
        if (c.protocolOpen) {
            ASSERT_TRUE(ProtocolFile().OpenAppend(path));
        }
        QuestionFeedback feedback(Answer::No);
        SetCurrentFeedback(&feedback);

        EXPECT_TRUE(TraceStatement(m_context, TraceKind::Insert, kInsert, m_parameters));
        ProtocolFile().Close();
        const std::string written = test::ReadFileBytes(path);
        EXPECT_EQ(written.find(kExpanded) != std::string::npos, c.written) << written;
        // A question is followed by a repaint, while a mere notice stands alone. The last case has
        // no open protocol and still asks, so the question does not depend on the file.
        const std::vector<std::string> told =
            c.asked ? std::vector<std::string>{std::string("question Goods: ") + kExpanded,
                                               "repaint"}
                    : std::vector<std::string>{std::string("notice Goods: ") + kExpanded};
        EXPECT_EQ(feedback.events, told);
    }
}

TEST_F(TraceStatementTest, YesStopsTheJobAndNoLetsTheStatementRun) {
    AppSettings().TraceOpr = 1;
    AppSettings().ShowErr = 1;
    QuestionFeedback goOn(Answer::No);
    SetCurrentFeedback(&goOn);
    // The parameters are passed in the order of the question marks, name before id, so the list is
    // the reverse of the fixture's.
    EXPECT_TRUE(TraceStatement(m_context, TraceKind::Update, "update goods set name=? where id=?",
                               {m_parameters[1], m_parameters[0]}));
    EXPECT_FALSE(m_context.Stopped);
    EXPECT_EQ(goOn.events,
              (std::vector<std::string>{"question Goods: update goods set name='Nut' where id=1",
                                        "repaint"}));

    QuestionFeedback stop(Answer::Yes);
    SetCurrentFeedback(&stop);
    // Yes means stop: the call returns false and Stopped is set in the same context that the No
    // above left untouched.
    EXPECT_FALSE(TraceStatement(m_context, TraceKind::Insert, kInsert, m_parameters));
    EXPECT_TRUE(m_context.Stopped);
    EXPECT_EQ(stop.events.size(), 2u) << "the windows are repainted after the question";
}

}  // namespace
}  // namespace vesmar
