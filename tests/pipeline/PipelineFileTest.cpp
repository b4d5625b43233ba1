/*
 * Checks ReadPipeline and WritePipeline through real files on disk, comparing bytes, records and
 * the boxes shown to the user. Input goes from UTF-8 program text to raw bytes in a temporary
 * folder, through the reader into a _PPL_INFO, and from there to the comparison helpers; writer
 * tests run the other way, or both ways in a row. The fixture swaps in its own feedback object and
 * password key before a test and takes them out afterwards, because settings and feedback are
 * process-wide state. One sample record and the stored small.ppl describe the same pipeline, so a
 * change to either needs the matching change in the other.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/runtime/Feedback.h"
#include "engine/runtime/Settings.h"
#include "engine/pipeline/Password.h"
#include "engine/pipeline/PipelineFile.h"
#include "res/CodePage.h"

namespace vesmar {
namespace {

namespace fs = std::filesystem;

// Records the boxes the reader shows.
class BoxRecorder final : public Feedback {
public:
    // Filled by position from {caption, text}, so swapping the two members would silently swap the
    // recorded values.
    struct Box {
        std::string caption;
        std::string text;
    };
    // Warnings and information boxes land in this one list in the order shown. A test can check
    // texts and their sequence, but not which of the two kinds a box was.
    std::vector<Box> boxes;

    void WarningBox(const std::string& caption, const std::string& text) override {
        boxes.push_back({caption, text});
    }
    void InformationBox(const std::string& caption, const std::string& text) override {
        boxes.push_back({caption, text});
    }
    // The prompts and the start dialog answer at once with Cancel or false and record nothing, so
    // a test cannot hang on user input, and an unexpected prompt does not show up in boxes.
    Answer ErrorPrompt(const std::string&, const std::string&) override { return Answer::Cancel; }
    Answer ReversePrompt(const std::string&, const std::string&) override { return Answer::Cancel; }
    bool RunStartDialog(const std::string&, std::vector<_VSM_INFO>&,
                        std::vector<_FLD_INFO>&) override {
        return false;
    }
};

// Binary mode keeps CR LF and the encoding as stored. A file that cannot be opened gives an empty
// string instead of an error, so a caller that depends on the file must check for that itself.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces an existing file entirely, which lets a loop reuse one name for its cases. The stream
// is closed on return, so the bytes are on hand for the reader that runs next.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Program text (UTF-8, "\n" line ends) as a Windows-1251 file with CR LF.
std::string AsFile(const std::string& text) {
    // A CR is put before each LF without looking at what precedes it: "a\nb" becomes "a\r\nb", but
    // text that already has "\r\n" would end up with "\r\r\n". Callers therefore pass plain "\n"
    // text.
    std::string withCrLf;
    for (char c : text) {
        if (c == '\n')
            withCrLf += '\r';
        withCrLf += c;
    }
    return FromUtf8(withCrLf, CodePage::Cp1251);
}

// VESMAR_SOURCE_DIR is a macro the build has to supply; it makes the fixtures reachable whatever
// directory the tests are started from.
fs::path FixturePath(const std::string& name) {
    return fs::path(VESMAR_SOURCE_DIR) / "tests" / "fixtures" / "pipeline" / name;
}

// Prepared and Selected are expected to be 0 whatever `want` holds, since a job fresh from a file
// carries no run state. UnreadableName is not compared here, so tests that care about it check it
// separately. A new text field of the job needs a line here, or the round-trip tests will not
// notice its loss.
void ExpectSameJob(const _VSM_INFO& got, const _VSM_INFO& want, const std::string& label) {
    // Adds the label to the failure messages below; without it a mismatch would not tell which job
    // of the pipeline it belongs to.
    SCOPED_TRACE(label);
    EXPECT_EQ(got.Prepared, 0);
    EXPECT_EQ(got.Selected, 0);
    EXPECT_EQ(got.Schema, want.Schema);
    EXPECT_EQ(got.ConvertText, want.ConvertText);
    EXPECT_EQ(got.Name, want.Name);
    EXPECT_EQ(got.Message, want.Message);
    EXPECT_EQ(got.Process, want.Process);
    EXPECT_EQ(got.Source, want.Source);
    EXPECT_EQ(got.Owner, want.Owner);
    EXPECT_EQ(got.Table, want.Table);
    EXPECT_EQ(got.Condition, want.Condition);
    EXPECT_EQ(got.Columns, want.Columns);
    EXPECT_EQ(got.TabCommands, want.TabCommands);
    EXPECT_EQ(got.SubProcess, want.SubProcess);
    EXPECT_EQ(got.SubSQL, want.SubSQL);
    EXPECT_EQ(got.SubOwner, want.SubOwner);
    EXPECT_EQ(got.SubTable, want.SubTable);
    EXPECT_EQ(got.SubCondition, want.SubCondition);
    EXPECT_EQ(got.SubColumns, want.SubColumns);
    EXPECT_EQ(got.SubCommands, want.SubCommands);
}

void ExpectSamePipeline(const _PPL_INFO& got, const _PPL_INFO& want) {
    EXPECT_EQ(got.Parameters, want.Parameters);
    EXPECT_EQ(got.SourceConnect, want.SourceConnect);
    EXPECT_EQ(got.DestConnect, want.DestConnect);
    // The size check has to be fatal because the loop indexes both lists by the length of one. It
    // leaves just this helper, though: the calling test carries on after the failure.
    ASSERT_EQ(got.Jobs.size(), want.Jobs.size());
    for (std::size_t i = 0; i < got.Jobs.size(); ++i) {
        ExpectSameJob(got.Jobs[i], want.Jobs[i], "job " + std::to_string(i));
    }
}

// The record that tests/fixtures/pipeline/small.ppl holds.
_PPL_INFO SmallPipeline() {
    _PPL_INFO pipeline;
    pipeline.Parameters = "date dfrom(Дата начала)=01.01.2024, char region(Регион)=Север";
    pipeline.SourceConnect = "DSN=Склад;UID=reader;PWD=";
    pipeline.DestConnect = "DSN=archive;UID=writer;PWD=";

    // The reference stays in use only until the next job is added, because growing the list may
    // move its elements. Fill one job completely before the next emplace_back.
    _VSM_INFO& clients = pipeline.Jobs.emplace_back();
    clients.Name = "Клиенты";
    clients.Schema = kColumns;
    clients.ConvertText = kUnchanged;
    clients.Source =
        "select id, name, count(*) as n\nfrom clients where region = :region group by id, name";
    clients.Message = "$name";
    clients.Process = kAdd;
    clients.Table = "clients";
    clients.Columns = "K:id(I)=$id; name(VA,40)=$name";

    _VSM_INFO& orders = pipeline.Jobs.emplace_back();
    orders.Name = "Заказы";
    // A COMPLEX job, which makes the writer put out the subtable fields as well. Tests that alter
    // or check SubTable therefore work on Jobs[1] and not on the COLUMNS job before it.
    orders.Schema = kComplex;
    orders.ConvertText = kOemToAnsi;
    orders.Source = "select * from orders";
    orders.SubSQL = "select * from lines where order_id = $id";
    orders.Process = kFull;
    orders.Owner = "dbo";
    orders.Table = "orders";
    orders.Condition = "created >= :dfrom";
    orders.Columns = "K:id=$id";
    orders.SubProcess = kReplace;
    orders.SubOwner = "dbo";
    orders.SubTable = "order_lines";
    orders.SubColumns = "K:order_id=#id; K:line=~line";
    // Commands are separated by a line break within the one string, so this value also checks that
    // multi-line text survives in an element.
    orders.TabCommands = "OnStart(delete from log)\nOnChange.name(update audit set n = n + 1)";
    orders.SubCommands = "OnInsert(insert into log(id) values($id))";
    return pipeline;
}

class PipelineFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep test programs running at the same time out of
        // each other's folders.
        m_dir = fs::temp_directory_path() /
                ("vesmar-pipeline-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can come round again, so a folder left by an aborted run is cleared first;
        // stale files would otherwise be mistaken for output of this test.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        // Both settings are saved before they are overwritten, and TearDown puts them back. Any
        // further setting changed here needs the same pair of steps.
        m_savedKey = AppSettings().PasswordKey;
        m_savedShowErr = AppSettings().ShowErr;
        AppSettings().PasswordKey = CreatePasswordKey();
        // The reader shows its boxes whatever ShowErr says.
        AppSettings().ShowErr = 0;
        // Hands out the address of a fixture member, so it must be withdrawn before the fixture is
        // destroyed.
        SetCurrentFeedback(&m_boxes);
    }
    void TearDown() override {
        // Comes first so that nothing reports to m_boxes while the rest is being undone. The
        // feedback is set to null rather than to an earlier one, which is not remembered.
        SetCurrentFeedback(nullptr);
        AppSettings().PasswordKey = m_savedKey;
        AppSettings().ShowErr = m_savedShowErr;
        std::error_code ignored;
        // The error_code overload does not throw when a file cannot be removed, so failed cleanup
        // does not turn a passing test into a failing one.
        fs::remove_all(m_dir, ignored);
    }

    // Full path as a string, the form the reader and writer take, while ReadBytes and WriteBytes
    // are given the fs::path directly.
    std::string File(const std::string& name) const { return (m_dir / name).string(); }

    // Writes `text` (program text with "\n") as a file and reads it back.
    _PPL_INFO ReadText(const std::string& text) {
        WriteBytes(m_dir / "in.ppl", AsFile(text));
        _PPL_INFO pipeline;
        // EXPECT and not ASSERT, because a fatal assertion needs a function returning void. After
        // a failed read the caller gets whatever the record then holds. The same in.ppl is
        // overwritten by each call.
        EXPECT_TRUE(ReadPipeline(File("in.ppl"), pipeline));
        return pipeline;
    }

    fs::path m_dir;
    std::string m_savedKey;
    // The initial value is replaced by SetUp before a test body runs.
    int m_savedShowErr = 1;
    BoxRecorder m_boxes;
};

// Also requires that a well-formed file raises no box at all, which the field comparison alone
// would not show.
TEST_F(PipelineFileTest, ReadsTheSmallFixture) {
    _PPL_INFO pipeline;
    ASSERT_TRUE(ReadPipeline(FixturePath("small.ppl").string(), pipeline));
    ExpectSamePipeline(pipeline, SmallPipeline());
    EXPECT_TRUE(m_boxes.boxes.empty());
}

TEST_F(PipelineFileTest, WritesTheSmallFixtureByteForByte) {
    ASSERT_TRUE(WritePipeline(File("out.ppl"), "Перенос клиентов", SmallPipeline()));
    const std::string written = ReadBytes(m_dir / "out.ppl");
    const std::string expected = ReadBytes(FixturePath("small.ppl"));
    // A missing fixture reads as an empty string; this stops with a clear cause instead of a long
    // byte difference.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(written, expected);
}

// The grammar spelled out for one job with every optional part absent.
TEST_F(PipelineFileTest, WritesTheGrammarOfAMinimalJob) {
    _PPL_INFO pipeline;
    pipeline.SourceConnect = "DSN=a";
    _VSM_INFO& job = pipeline.Jobs.emplace_back();
    job.Name = "J";
    job.Schema = kCopy;
    job.ConvertText = kAnsiToOem;
    job.Source = "select 1";
    job.Process = kReplace;
    job.Table = "t";
    // Subtable fields of a non-COMPLEX job are not written.
    job.SubSQL = "select 2";
    // With schema COPY, neither "select 2" nor "s" may turn up in the expected text below. That
    // text also shows how absent parts look: empty Message and owner keep their labels, while
    // condition, columns and commands leave no line.
    job.SubTable = "s";
    ASSERT_TRUE(WritePipeline(File("out.ppl"), "P", pipeline));
    EXPECT_EQ(ReadBytes(m_dir / "out.ppl"),
              "// P\r\n"
              "PARAMETERS{\r\n"
              "}\r\n"
              "CONNECT{\r\n"
              "Source(DSN=a)\r\n"
              "Destination()\r\n"
              "}\r\n"
              "VESMAR{\r\n"
              "Name(J)\r\n"
              "Schema(COPY)\r\n"
              "ConvertText(ANSITOOEM)\r\n"
              "Source(select 1)\r\n"
              "Message()\r\n"
              "Destination(process=REPLACE owner= table=t)\r\n"
              "}\r\n");
}

// The cases fix where a head block starts and ends. Its keyword needs something before it, which
// is why the header line matters: in "CONNECT{...}PARAMETERS{...}" at the start of a file the
// connections are lost but the parameters, now further on, are read. The end is the brace less one
// character, normally the line break: "{char a(A)}" yields "char a(A".
TEST_F(PipelineFileTest, HeadBlocks) {
    struct Case {
        std::string text;
        std::string parameters;
        std::string source;
        std::string dest;
    };
    const std::vector<Case> cases = {
        {"// x\nPARAMETERS{\n  char a(A)=1 \n}\nCONNECT{\nSource(DSN=s)\nDestination(DSN=d)\n}\n",
         "char a(A)=1", "DSN=s", "DSN=d"},
        // At the first character of the file neither block counts.
        {"PARAMETERS{\nchar a(A)\n}\nCONNECT{\nSource(DSN=s)\n}\n", "", "DSN=s", ""},
        {"CONNECT{\nSource(DSN=s)\n}\nPARAMETERS{\nchar a(A)\n}\n", "char a(A)", "", ""},
        // The character before "}" is dropped, whatever it is.
        {"//\nPARAMETERS{char a(A)}\n", "char a(A", "", ""},
        {"//\nPARAMETERS{}\nCONNECT{\n}\n", "", "", ""},
        // Without "}" the block is empty.
        {"//\nPARAMETERS{\nchar a(A)\n", "", "", ""},
        {"//\nCONNECT{\nSource(DSN=s)\n", "", "", ""},
        // Only the exact keyword counts.
        {"//\nparameters{\nchar a(A)\n}\n", "", "", ""},
    };
    for (const Case& c : cases) {
        const _PPL_INFO pipeline = ReadText(c.text);
        // The input is streamed as the message because these cases have no label; the checks are
        // non-fatal so the remaining cases still run.
        EXPECT_EQ(pipeline.Parameters, c.parameters) << c.text;
        EXPECT_EQ(pipeline.SourceConnect, c.source) << c.text;
        EXPECT_EQ(pipeline.DestConnect, c.dest) << c.text;
    }
}

TEST_F(PipelineFileTest, JobBlocks) {
    // Stands in front of the job blocks of all cases but one, so that a difference in the result
    // comes from the job text. `good` mostly follows a faulty block to prove that reading picks up
    // again after it.
    const std::string head = "// P\nPARAMETERS{\n}\nCONNECT{\n}\n";
    const std::string good = "VESMAR{\nName(Good)\nSource(s)\nDestination(table=t)\n}\n";
    struct Case {
        std::string label;
        std::string jobs;
        std::vector<std::string> names;  // of the jobs read
        std::vector<std::string> boxes;  // texts of the boxes shown
    };
    // In "unbalanced Source" the depth goes 1 at Source(, 2 at max(, 1 after x), 2 at Destination(
    // and 1 again at its end, so Source never closes and is the element named, although
    // Destination looks whole. In "Destination closed by the block" the character before the brace
    // is dropped; that is the closing bracket, so the reported text ends in "table=t".
    const std::vector<Case> cases = {
        {"empty block", "VESMAR{ \n\t \n}\n" + good, {"Good"}, {}},
        {"directly closed block", "VESMAR{}" + good, {"Good"}, {}},
        {"no Name",
         "VESMAR{\nSource(s)\nDestination(table=t)\n}\n" + good,
         {"Good"},
         {"Ошибка в описании:\n<Name>:\nSource(s)\nDestination(table=t)"}},
        {"unbalanced Source",
         "VESMAR{\nName(A)\nSource(max(x)\nDestination(table=t)\n}\n",
         {},
         {"Ошибка в описании:\n<Source>:\nName(A)\nSource(max(x)\nDestination(table=t)"}},
        {"Destination closed by the block",
         "VESMAR{\nName(A)\nSource(s)\nDestination(table=t)}" + good,
         {"Good"},
         {"Ошибка в описании:\n<Destination>:\nName(A)\nSource(s)\nDestination(table=t"}},
        {"balanced braces inside a value belong to it",
         "VESMAR{\nName(A)\nSource(select {fn now()} from t)\nDestination(table=t)\n}\n" + good,
         {"A", "Good"},
         {}},
        {"a brace inside a value's literal belongs to it",
         "VESMAR{\nName(A)\nSource(select '}' from t)\nDestination(table=t)\n}\n" + good,
         {"A", "Good"},
         {}},
        {"unclosed last block is reported with its name",
         good + "VESMAR{\nName(C)\nSource(s)\nDestination(table=t)\n",
         {"Good"},
         {"Описание задания не закрыто: C:\nName(C)\nSource(s)\nDestination(table=t)"}},
        {"an unclosed bracket ends the block at its first brace, as always",
         "VESMAR{\nName(A)\nSource(s)\nDestination(table=t columns(X=1)\n}\n" + good,
         {"Good"},
         {"Ошибка в описании:\n<Destination>:\nName(A)\nSource(s)\nDestination(table=t "
          "columns(X=1)"}},
        {"keyword at the first character",
         "VESMAR{\nName(B)\nSource(s)\nDestination()\n}\n",
         {"B"},
         {}},
        {"several good ones", good + good + good, {"Good", "Good", "Good"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // One recorder serves the whole loop, so boxes from the previous case have to go before
        // the next file is read.
        m_boxes.boxes.clear();
        // The case is picked by its label text. If the label is reworded here or in the table
        // alone, the head is put in front again and the block no longer starts the file. Unlike
        // the head blocks, a job block does count at the first character.
        const bool atStart = c.label == "keyword at the first character";
        const _PPL_INFO pipeline = ReadText(atStart ? c.jobs : head + c.jobs);
        std::vector<std::string> names;
        for (const _VSM_INFO& job : pipeline.Jobs) names.push_back(job.Name);
        EXPECT_EQ(names, c.names);
        std::vector<std::string> texts;
        for (const BoxRecorder::Box& box : m_boxes.boxes) {
            EXPECT_EQ(box.caption, "Весмар");
            texts.push_back(box.text);
        }
        // Comparing whole lists checks number, order and wording together. The texts hold "\n"
        // although the file had CR LF, as the reader hands back plain line feeds.
        EXPECT_EQ(texts, c.boxes);
    }
}

TEST_F(PipelineFileTest, ElementValuesAndDefaults) {
    // The first job has no Destination, so it is dropped with one box and the indexes below start
    // at "Full". Keywords in values are matched without regard to case: "complex" and "oemToAnsi"
    // count like their capital forms.
    const _PPL_INFO pipeline = ReadText(
        "//\n"
        // A dropped job full of non-default values...
        "VESMAR{\nName(Dropped)\nSchema(COMPLEX)\nConvertText(ANSITOOEM)\nMessage(m)\n"
        "SubSQL(q)\nSource(s)\nTabCommands(OnEnd(x))\n}\n"
        // ...leaks nothing into the next one, nor does a good one.
        "VESMAR{\nName(Full)\nSchema(complex)\nConvertText(oemToAnsi)\nSource(s)\nMessage(m)\n"
        "Destination(process=full owner=dbo.clients table=t)\n"
        "Detail(process=Add owner=o table=st\ncondition(x > (1))\ncolumns(a=$a))\n}\n"
        "VESMAR{\nName(Plain)\nSchema(TABLE)\nConvertText(?)\nSource(s)\n"
        "Destination(owner=o table=t)\n}\n"
        // A job name holding "Source(" ahead of the real element.
        "VESMAR{\nName(copy Source(x) rows)\nSource(select 1)\nDestination(table=t)\n}\n");
    // Fatal, because the checks below index the first three jobs and the first box.
    ASSERT_EQ(pipeline.Jobs.size(), 3u);
    ASSERT_EQ(m_boxes.boxes.size(), 1u);
    // Compares just the heading up to the first colon; the element name and block text that follow
    // are covered by the job block cases.
    EXPECT_EQ(m_boxes.boxes[0].text.substr(0, m_boxes.boxes[0].text.find(':')),
              "Ошибка в описании");

    const _VSM_INFO& full = pipeline.Jobs[0];
    EXPECT_EQ(full.Schema, kComplex);
    EXPECT_EQ(full.ConvertText, kOemToAnsi);
    EXPECT_EQ(full.Process, kFull);
    EXPECT_EQ(full.Owner, "dbo");  // cut at the point
    EXPECT_EQ(full.Table, "t");
    EXPECT_EQ(full.SubProcess, kAdd);
    EXPECT_EQ(full.SubOwner, "o");
    EXPECT_EQ(full.SubTable, "st");
    EXPECT_EQ(full.SubCondition, "x > (1)");
    EXPECT_EQ(full.SubColumns, "a=$a");
    // "Full" has no TabCommands, so a value here could only be the OnEnd(x) of the dropped job
    // before it.
    EXPECT_EQ(full.TabCommands, "");

    // Sets only what the file states for "Plain"; everything else is the default of a new
    // _VSM_INFO. That makes the unknown Schema(TABLE), the unknown ConvertText(?) and the missing
    // process= equal to the defaults without naming them here.
    _VSM_INFO plainDefaults;
    plainDefaults.Name = "Plain";
    plainDefaults.Source = "s";
    plainDefaults.Owner = "o";
    plainDefaults.Table = "t";
    ExpectSameJob(pipeline.Jobs[1], plainDefaults, "unknown words and no process=");

    EXPECT_EQ(pipeline.Jobs[2].Name, "copy Source(x) rows");
    // An element is taken where its word first occurs in the block, so the x inside the job name
    // is found ahead of "select 1".
    EXPECT_EQ(pipeline.Jobs[2].Source, "x");
}

// Owner and table names of the Destination and Detail elements: a quoted
// name is read whole without its quotes, a plain one as far as an
// attribute's value goes; a name that goes on beyond that cannot be read,
// and the job carries its element for the run to refuse.
TEST_F(PipelineFileTest, TargetNamesAreReadWholeOrMarked) {
    struct Case {
        const char* label;
        const char* destination;  // the element's text inside "Destination(...)"
        const char* owner;
        const char* table;
        bool readable;
    };
    // A doubled closing quote stands for one: [a]]b] gives a]b. When a quote never closes or has
    // text after it, the value is read as a plain one instead, quote included, up to the next
    // blank: "Order Lines without its end gives "Order and is marked unreadable. A plain owner
    // also stops at a point, so dbo.clients gives dbo and is marked too.
    const Case cases[] = {
        {"plain", "process=FULL owner= table=goods", "", "goods", true},
        {"plain, more attributes after it", "table=goods process=ADD owner=o", "o", "goods", true},
        {"plain before condition", "process=ADD owner= table=goods\ncondition(x > 1)", "", "goods",
         true},
        {"blanks around =", "process=ADD owner = o table = goods", "o", "goods", true},
        {"double quotes", "process=FULL owner= table=\"Order Lines\"", "", "Order Lines", true},
        {"square brackets", "process=FULL owner= table=[Order Lines]", "", "Order Lines", true},
        {"backquotes", "process=FULL owner= table=`Order Lines`", "", "Order Lines", true},
        {"doubled quote inside", "table=\"say \"\"hi\"\"\"", "", "say \"hi\"", true},
        {"doubled bracket inside", "table=[a]]b]", "", "a]b", true},
        {"quoted owner with a point", "owner=\"sales.2024\" table=t", "sales.2024", "t", true},
        {"quoted Cyrillic", "table=\"Заказ клиента\"\ncolumns(K:id=$id)", "", "Заказ клиента",
         true},
        {"empty quoted name", "table=\"\" process=ADD", "", "", true},
        // Only the attribute itself names the table, never a text inside the
        // condition or the field map, nor a longer word ending in "table".
        {"condition first, holding table=", "condition(note = 'table=evil') table=goods", "",
         "goods", true},
        {"field map first, with a field MYTABLE", "columns(MYTABLE=$X) owner=o table=goods", "o",
         "goods", true},
        {"blank in a plain name", "process=FULL owner= table=Order Lines", "", "Order", false},
        {"blank, then columns", "table=Order Lines\ncolumns(K:id=$id)", "", "Order", false},
        {"point in a plain owner", "owner=dbo.clients table=t", "dbo", "t", false},
        {"comma in a plain table", "table=a,b", "", "a", false},
        {"quote never closes", "table=\"Order Lines", "", "\"Order", false},
        {"text after the closing quote", "table=\"Order\"Lines", "", "\"Order\"Lines", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const _PPL_INFO pipeline = ReadText(std::string("//\nVESMAR{\nName(J)\nSource(s)\n") +
                                            "Destination(" + c.destination + ")\n}\n");
        // A name that cannot be read does not cost the job: it stays in the list, with the
        // shortened name and the mark.
        ASSERT_EQ(pipeline.Jobs.size(), 1u);
        const _VSM_INFO& job = pipeline.Jobs[0];
        EXPECT_EQ(job.Owner, c.owner);
        EXPECT_EQ(job.Table, c.table);
        if (c.readable) {
            EXPECT_EQ(job.UnreadableName, "");
        } else {
            // The mark is the complete element as it stood in the file, not just the doubtful
            // name, so line breaks and other attributes have to match as well.
            std::string element = std::string("Destination(") + c.destination + ")";
            EXPECT_EQ(job.UnreadableName, element);
        }
    }

    // The subtable's element is read the same way and named as itself.
    const _PPL_INFO pipeline = ReadText(
        "//\nVESMAR{\nName(J)\nSchema(COMPLEX)\nSource(s)\nSubSQL(q)\n"
        "Destination(table=\"Order\")\nDetail(process=ADD table=Order Lines)\n}\n");
    ASSERT_EQ(pipeline.Jobs.size(), 1u);
    EXPECT_EQ(pipeline.Jobs[0].Table, "Order");
    EXPECT_EQ(pipeline.Jobs[0].UnreadableName, "Detail(process=ADD table=Order Lines)");
    // Covers the loop above too, since the boxes are never cleared in this test: an unreadable
    // name is noted in the job without a box at reading time.
    EXPECT_TRUE(m_boxes.boxes.empty());
}

// A name the reader could not take plain is written so that it comes back
// whole, and a plain one as it always was.
TEST_F(PipelineFileTest, NamesComeBackWholeAfterWriting) {
    // The names hold what would end or confuse a plain value: blank, point, comma, quotes of the
    // several kinds, equals sign and brackets. "goods" is the control that needs no quoting.
    for (const std::string name : {"goods", "Order Lines", "sales.goods", "a,b", "say \"hi\"",
                                   "[x]", "`y`", "Заказ клиента", "x=1", "f(x)"}) {
        SCOPED_TRACE(name);
        _PPL_INFO pipeline = SmallPipeline();
        // One name goes into three places because owner and table end at different characters, and
        // the subtable is written in an element of its own.
        pipeline.Jobs[1].Owner = name;
        pipeline.Jobs[1].Table = name;
        pipeline.Jobs[1].SubTable = name;
        ASSERT_TRUE(WritePipeline(File("names.ppl"), "P", pipeline));
        _PPL_INFO back;
        ASSERT_TRUE(ReadPipeline(File("names.ppl"), back));
        ExpectSamePipeline(back, pipeline);
        // Needed besides the record comparison, which does not look at this field: a name could
        // match and still be marked.
        EXPECT_EQ(back.Jobs[1].UnreadableName, "");
    }
    _PPL_INFO pipeline = SmallPipeline();
    ASSERT_TRUE(WritePipeline(File("plain.ppl"), "P", pipeline));
    // The blank in front and CR LF behind pin the exact form, so quotes added around a plain name
    // would fail here.
    EXPECT_NE(ReadBytes(m_dir / "plain.ppl").find(" owner=dbo table=orders\r\n"),
              std::string::npos);
}

// A file that holds no pipeline, or is marked UTF-8 and is not, is read as
// far as it goes and says what is wrong with it, naming the file.
TEST_F(PipelineFileTest, FilesThatAreNoPipelineSaySo) {
    // Spelled with "\r\n" because these cases go to disk through WriteBytes without AsFile, which
    // leaves encoding and mark entirely to the case.
    const std::string good =
        "// p\r\nPARAMETERS{\r\n}\r\nCONNECT{\r\nSource(DSN=a)\r\nDestination(DSN=b)\r\n}\r\n";
    struct Case {
        const char* label;
        std::string bytes;
        std::string problem;  // "" for none
    };
    const std::string path = File("case.ppl");
    const std::string notPipeline = "Файл не является файлом профиля: " + path;
    const auto badUtf8 = [&](int line) {
        return "Файл " + path + ": недопустимая последовательность UTF-8 в строке " +
               std::to_string(line);
    };
    const Case cases[] = {
        {"a pipeline", good, ""},
        {"a pipeline in UTF-8 with its mark", "\xEF\xBB\xBF" + good + "// Привет\r\n", ""},
        {"a pipeline in Windows-1251", good + "// \xCF\xF0\xE8\xE2\xE5\xF2\r\n", ""},
        {"only a job block", "VESMAR{\r\nName(J)\r\nSource(s)\r\nDestination(table=t)\r\n}\r\n",
         ""},
        {"empty", "", notPipeline},
        {"only blanks and a header", "// nothing\r\n\r\n", notPipeline},
        {"binary",
         std::string("\x7F"
                     "ELF\x02\x01\x01\x00\x00",
                     9) +
             "CONNECT{",
         notPipeline},
        {"text of another kind", "[Section]\r\nkey=value\r\n", notPipeline},
        {"marked UTF-8, Windows-1251 on line 3",
         "\xEF\xBB\xBF" + std::string("// p\r\nPARAMETERS{\r\nchar c(\xCA\xEE\xE4)=1\r\n}\r\n"),
         badUtf8(3)},
        {"marked UTF-8, cut in its last character", "\xEF\xBB\xBF" + good + "\xD0", badUtf8(8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WriteBytes(path, c.bytes);
        _PPL_INFO pipeline;
        // Reading succeeds even for an empty or binary file; the problem is told through
        // FileProblem. A caller that looks at the result alone will not notice it.
        ASSERT_TRUE(ReadPipeline(path, pipeline));
        EXPECT_EQ(pipeline.FileProblem, c.problem);
    }
}

TEST_F(PipelineFileTest, UnreadableFileLeavesTheRecord) {
    _PPL_INFO pipeline;
    pipeline.Parameters = "kept";
    pipeline.Jobs.emplace_back().Name = "kept";
    // False means that nothing could be read, and then the record must be untouched. The folder is
    // a separate case because on Linux a folder can be opened and fails only when it is read.
    EXPECT_FALSE(ReadPipeline(File("missing.ppl"), pipeline));
    EXPECT_FALSE(ReadPipeline(m_dir.string(), pipeline));  // a folder
    EXPECT_EQ(pipeline.Parameters, "kept");
    ASSERT_EQ(pipeline.Jobs.size(), 1u);
    EXPECT_EQ(pipeline.Jobs[0].Name, "kept");
}

TEST_F(PipelineFileTest, ReadingReplacesWhatTheRecordHeld) {
    _PPL_INFO pipeline;
    pipeline.Parameters = "old";
    pipeline.Jobs.emplace_back().Name = "old";
    // An empty file is still a readable one, so it clears the record, in contrast to a missing
    // file.
    WriteBytes(m_dir / "empty.ppl", "");
    ASSERT_TRUE(ReadPipeline(File("empty.ppl"), pipeline));
    EXPECT_EQ(pipeline.Parameters, "");
    EXPECT_TRUE(pipeline.Jobs.empty());
}

TEST_F(PipelineFileTest, BinaryGarbageReadsWhatCanBeRead) {
    // A fixed seed makes the same bytes come back on every run with the same standard library, so
    // a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    auto garbage = [&](bool withStructure) {
        std::string bytes;
        for (int i = 0; i < 4000; ++i) {
            char c = static_cast<char>(byte(random));
            // Without braces and brackets the noise can neither form "VESMAR{" nor close a block,
            // which is what lets the test demand exactly one job in mixed.ppl.
            if (!withStructure && (c == '{' || c == '}' || c == '(' || c == ')'))
                c = 'x';
            bytes += c;
        }
        return bytes;
    };
    // Garbage around one whole block and an unclosed one.
    WriteBytes(m_dir / "mixed.ppl",
               garbage(false) + "\r\nVESMAR{\r\nName(J)\r\nSource(s)\r\nDestination(table=t)\r\n}" +
                   garbage(false) + "VESMAR{\r\nName(unclosed");
    _PPL_INFO pipeline;
    ASSERT_TRUE(ReadPipeline(File("mixed.ppl"), pipeline));
    // The whole block counts; the one cut off at "Name(unclosed" does not.
    ASSERT_EQ(pipeline.Jobs.size(), 1u);
    EXPECT_EQ(pipeline.Jobs[0].Name, "J");

    // Pure garbage, with the keywords sprinkled in, as cp1251 and as UTF-8.
    const std::vector<std::string> keywords = {
        "VESMAR{", "PARAMETERS{", "CONNECT{", "Name(", "Source(", "Destination(", "}", ")", "("};
    for (int round = 0; round < 50; ++round) {
        // Odd rounds start with the UTF-8 mark although the bytes behind it are random, so the
        // handling of invalid UTF-8 is exercised as well.
        std::string bytes = round % 2 ? "\xEF\xBB\xBF" : "";
        for (int piece = 0; piece < 40; ++piece) {
            bytes += garbage(true).substr(0, 50);
            // The remainder keeps the index inside the nine keywords: 255 % 9 is 3, which picks
            // "Name(".
            bytes += keywords[static_cast<std::size_t>(byte(random)) % keywords.size()];
        }
        WriteBytes(m_dir / "garbage.ppl", bytes);
        _PPL_INFO any;
        // What is read from such bytes is not predictable enough to check; the point is that the
        // reader returns, and returns true.
        EXPECT_TRUE(ReadPipeline(File("garbage.ppl"), any));
    }
}

TEST_F(PipelineFileTest, RoundTripKeepsEveryField) {
    _PPL_INFO pipeline = SmallPipeline();
    // Values with their own line breaks, CR LF ones included.
    pipeline.Jobs[1].Source = "select *\r\nfrom orders\nwhere 1 = 1";
    // The blanks at both ends are there to be lost: the reader trims the value, so this field does
    // not come back as it was set.
    pipeline.Jobs[1].Message = "  Заказ №$id  ";
    ASSERT_TRUE(WritePipeline(File("round.ppl"), "Круг", pipeline));

    const std::string bytes = ReadBytes(m_dir / "round.ppl");
    // Every line break of the file is CR LF.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            // The first test keeps i - 1 from running below zero when the file starts with a line
            // feed. The mixed "\r\n" and "\n" of Source must both have become CR LF, with none
            // left bare.
            ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "offset " << i;
        }
    }

    _PPL_INFO back;
    ASSERT_TRUE(ReadPipeline(File("round.ppl"), back));
    // Starts from what was written and changes the two fields that reading normalises: CR LF
    // becomes "\n" and outer blanks go. All other compared fields must be identical.
    _PPL_INFO expected = pipeline;
    expected.Jobs[1].Source = "select *\nfrom orders\nwhere 1 = 1";
    expected.Jobs[1].Message = "Заказ №$id";
    ExpectSamePipeline(back, expected);
}

TEST_F(PipelineFileTest, CyrillicIsWrittenAsWindows1251) {
    ASSERT_TRUE(WritePipeline(File("ru.ppl"), "Имя", SmallPipeline()));
    const std::string bytes = ReadBytes(m_dir / "ru.ppl");
    EXPECT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF");
    // Three bytes for "// " and one for each of the three letters; in UTF-8 the letters alone
    // would take six.
    EXPECT_EQ(bytes.substr(0, 6), "// \xC8\xEC\xFF");  // "Имя" in Windows-1251
    EXPECT_NE(bytes.find("Name(\xCA\xEB\xE8\xE5\xED\xF2\xFB)"), std::string::npos);  // "Клиенты"
    EXPECT_EQ(bytes.find("Клиенты"), std::string::npos);                             // not as UTF-8
}

TEST_F(PipelineFileTest, TextOutsideWindows1251IsWrittenAsUtf8WithMark) {
    _PPL_INFO pipeline = SmallPipeline();
    // The check mark and the two Japanese characters have no place in Windows-1251, so a single
    // field like this switches the encoding of the whole file.
    pipeline.Jobs[0].Message = "Zürich ✓ 東京 Клиент";
    ASSERT_TRUE(WritePipeline(File("utf8.ppl"), "Имя", pipeline));
    const std::string bytes = ReadBytes(m_dir / "utf8.ppl");
    ASSERT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    const std::string header = "// Имя\r\n";
    // The header begins right after the three bytes of the mark. Being UTF-8 here, it shows that
    // the text outside the odd field changed encoding with it.
    EXPECT_EQ(bytes.substr(3, header.size()), header);
    EXPECT_NE(bytes.find("Message(Zürich ✓ 東京 Клиент)\r\n"), std::string::npos);

    _PPL_INFO back;
    ASSERT_TRUE(ReadPipeline(File("utf8.ppl"), back));
    // The reader goes by the mark, so nothing has to be told about the encoding and the record
    // returns unchanged.
    ExpectSamePipeline(back, pipeline);
}

TEST_F(PipelineFileTest, UnwritableFileFails) {
    std::string error;
    // The writer does not create the parent folder. This overload also reports a reason, which
    // must not be left empty; the shorter one below gives just the result.
    EXPECT_FALSE(WritePipeline(File("no-such-folder/x.ppl"), "P", SmallPipeline(), error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(WritePipeline(m_dir.string(), "P", SmallPipeline()));
}

}  // namespace
}  // namespace vesmar
