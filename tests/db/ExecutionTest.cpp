/*
 * Exercises the execution of SQL statements and the reporting of their errors, first on each data
 * source that test::AllDbms() gives, then without one. The database fixtures connect to a fresh
 * database and hand an ExecutionContext pointers to their own field lists, so a value set in
 * m_source or m_dest goes out with the next statement. A recording feedback answers the prompts in
 * place of a user, and a guard resets the global settings, the feedback and the protocol file
 * around each test. Results are mostly read back through the connect string instead of the handle
 * under test. Source fields have to be filled before a statement runs, and the protocol has to be
 * closed before its text is read.
 */
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "engine/db/Binding.h"
#include "engine/db/Catalog.h"
#include "engine/db/ChangeStatements.h"
#include "engine/db/Commands.h"
#include "engine/db/ConnectionInfo.h"
#include "engine/db/Execution.h"
#include "engine/db/Odbc.h"
#include "engine/db/Reporting.h"
#include "engine/runtime/Feedback.h"
#include "engine/runtime/RunFiles.h"
#include "engine/runtime/Settings.h"
#include "res/CodePage.h"
#include "res/ErrorText.h"
#include "tests/support/TestSupport.h"

namespace vesmar {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Answers the prompts as told and records, in order, what it was asked.
class RecordingFeedback final : public Feedback {
public:
    // Each kind of event starts with a word of its own, so a test can pick out one kind by its
    // prefix and still check the order across kinds.
    void SetWaitCursor(bool on) override { events.push_back(on ? "wait" : "unwait"); }
    Answer ErrorPrompt(const std::string& caption, const std::string& error) override {
        events.push_back("error " + caption + ": " + error);
        return errorAnswer;
    }
    Answer ReversePrompt(const std::string& caption, const std::string& error) override {
        events.push_back("reverse " + caption + ": " + error);
        return reverseAnswer;
    }
    Answer TraceQuestion(const std::string& caption, const std::string& statement) override {
        events.push_back("trace " + caption + ": " + statement);
        // Kept a second time without the caption, for tests that compare statements and not the
        // order of events.
        traced.push_back(statement);
        return traceAnswer;
    }
    void Repaint() override { events.push_back("repaint"); }
    // Goes to its own list and not to events, so that an empty events list still means that
    // nothing was asked.
    void Notice(const std::string& caption, const std::string& text) override {
        notices.push_back(caption + ": " + text);
    }

    // With these defaults a run goes on: No to a trace question lets the statement run, while Yes
    // to an error or reverse prompt keeps further messages on. A test that wants a stop sets
    // traceAnswer to Yes.
    Answer traceAnswer = Answer::No;
    Answer reverseAnswer = Answer::Yes;
    Answer errorAnswer = Answer::Yes;
    std::vector<std::string> events;
    std::vector<std::string> traced;   // the statements of the trace questions
    std::vector<std::string> notices;  // texts told without a box (ShowErr off)
};

// Puts the settings, the feedback and the protocol back as they were.
class RunStateGuard {
public:
    // The settings are copied in the initializer list, before the body clears the switches. Copied
    // any later, the destructor would put the cleared values back.
    RunStateGuard() : m_saved(AppSettings()) {
        AppSettings().TraceSel = 0;
        AppSettings().TraceOpr = 0;
        AppSettings().TraceCmd = 0;
        AppSettings().WriteOpr = 0;
        AppSettings().ShowErr = 0;
        SetCurrentFeedback(&feedback);
    }
    // The global pointer is cleared while the feedback it points to still exists, because members
    // are destroyed after this body. It goes back to null and not to an earlier feedback, so two
    // guards must not be alive at once.
    ~RunStateGuard() {
        ProtocolFile().Close();
        SetCurrentFeedback(nullptr);
        AppSettings() = m_saved;
    }
    // A copy would put the settings back a second time, and the global feedback pointer would
    // still point into the first object.
    RunStateGuard(const RunStateGuard&) = delete;
    RunStateGuard& operator=(const RunStateGuard&) = delete;

    RecordingFeedback feedback;

private:
    Settings m_saved;
};

// Builds a field by hand, with its buffer ready to take a value, for lists that no query
// describes. The length matters for text types; numbers leave it at 0.
_FLD_INFO Field(const std::string& name, int sqlType, int length = 0, int flag = kFlagNone) {
    _FLD_INFO field;
    field.FieldName = name;
    field.ValueText = name;
    field.SqlType = sqlType;
    field.Length = length;
    field.Flag = flag;
    field.Data.PrepareBuffer(sqlType, length, true);
    return field;
}

// A parameter that takes its value from source field `index`.
_FLD_INFO SourceParameter(const std::string& name, int sqlType, int index, int length = 0) {
    _FLD_INFO parameter = Field(name, sqlType, length);
    // The index counts from 0, so 1 takes the second source field. It is not checked here: an
    // index outside the list shows up as code 125 when the statement is run.
    parameter.ValueKind = kSourceField;
    parameter.ValueIndex = index;
    return parameter;
}

// What the pipeline reader gives for one event command.
struct CommandText {
    int Event;
    std::string EventName;
    // Empty for a command of the whole record; the OnChange and ReChange commands name the field
    // they belong to.
    std::string FieldName;
    // May hold several statements separated by semicolons, and $NAME references to source fields.
    std::string Text;
};

CommandText Command(int event, const std::string& eventName, const std::string& field,
                    const std::string& text) {
    return {event, eventName, field, text};
}

// compare() cuts the range at the end of the text, so a text shorter than the prefix is unequal
// and not an error: "ab" against "abc" compares "ab" with "abc" and gives false.
bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// --- Against the data sources -------------------------------------------------

class ExecutionDbTest : public ::testing::TestWithParam<test::Dbms> {
protected:
    // A failed ASSERT leaves just this function, so a derived SetUp has to look at
    // HasFatalFailure() before it uses the connection.
    void SetUp() override {
        m_connect = test::FreshDatabase(GetParam(), m_dir);
        ASSERT_FALSE(m_connect.empty());
        std::string error;
        ASSERT_TRUE(m_connection.Connect(SharedEnvironment(), m_connect, error)) << error;
        LoadConnectionInfo(m_connection.Get(), m_info);
        // The context holds addresses of fixture members. Assigning a new list to m_source or
        // m_dest keeps them valid; a test that wants another list altogether has to change the
        // pointer.
        m_context.Dest = &m_info;
        m_context.DestFields = &m_dest;
        m_context.SourceFields = &m_source;
        m_context.JobName = "Goods job";
        m_context.Table = "goods";
    }

    // Runs before the members are destroyed, so the slot and the commands are let go while
    // m_connection is still there.
    void TearDown() override {
        FreeStatement(m_slot, true);
        ClearCommands(m_commands);
    }

    // Replaces the commands of an earlier call. Tests whose commands use $NAME references fill
    // m_source first. A failed ASSERT in here returns to the caller, which goes on, so the failure
    // is recorded but the test is not cut short.
    void Prepare(const std::vector<CommandText>& texts) {
        ClearCommands(m_commands);
        for (const CommandText& text : texts) {
            _CMD_INFO& command = m_commands.emplace_back();
            command.Event = text.Event;
            command.EventName = text.EventName;
            command.FieldName = text.FieldName;
            command.Command = text.Text;
        }
        std::string error;
        ASSERT_TRUE(PrepareCommands(m_context, m_info, false, m_commands, true, error)) << error;
    }

    // Counts over the connection under test, so rows of its open transaction are seen too. A
    // failure is reported here and still comes back as a negative number.
    long Count(const std::string& select) {
        FieldList none;
        std::string error;
        const long count = CountRows(m_context, m_info, select, none, error);
        EXPECT_GE(count, 0) << error;
        return count;
    }

    // Closing first makes sure that what was written has reached the file. To write more after
    // this call, a test has to open the protocol again.
    std::string Protocol() {
        ProtocolFile().Close();
        return test::ReadFileBytes(m_dir.File("protocol.txt"));
    }

    // Members are destroyed in reverse order, so the order here matters: commands and slot go
    // before the connection, the connection before the directory handed to FreshDatabase, and the
    // guard last of all.
    RunStateGuard m_state;
    test::TempDir m_dir;
    std::string m_connect;
    ConnectionHandle m_connection;
    ConnectionInfo m_info;
    FieldList m_source;
    FieldList m_dest;
    ExecutionContext m_context;
    StatementHandle m_slot;
    CommandList m_commands;
};

// The value texts of one row of `fields`, NULL marked.
std::vector<std::string> Texts(const FieldList& fields) {
    std::vector<std::string> texts;
    for (const _FLD_INFO& field : fields) {
        // A column that really held the text NULL would look the same, so the test rows avoid that
        // word.
        texts.push_back(field.Data.IsNull() ? "NULL" : field.Data.ToText());
    }
    return texts;
}

// The three dialects differ in two types. PostgreSQL has no blob, and a MariaDB timestamp column
// can turn a NULL into the current time, which would break the NULL row of the test. The order of
// the columns matters to the caller: id is field 0, txt field 5 and raw field 11.
std::string KindsTable(test::Dbms dbms) {
    const char* stamp = dbms == test::Dbms::MariaDb ? "datetime" : "timestamp";
    const char* bytes = dbms == test::Dbms::Postgres ? "bytea" : "blob";
    return std::string(
               "create table kinds (id integer not null primary key, small smallint, big "
               "bigint, num numeric(10,2), dbl double precision, txt varchar(40), fix "
               "char(5), day date, clock time, stamp ") +
           stamp + ", memo text, raw " + bytes + ")";
}

// INSERT, UPDATE and DELETE built from the described table carry every
// common type and NULL there and back.
TEST_P(ExecutionDbTest, ChangesCarryEveryCommonTypeAndNull) {
    test::ExecSql(m_connect, {KindsTable(GetParam())});
    std::string error;
    ASSERT_TRUE(DescribeQuery(m_info, m_dest, "select * from kinds", error)) << error;
    ASSERT_EQ(m_dest.size(), 12u);
    // The key flag decides which field picks the row: BuildUpdate and BuildDelete below find their
    // row by id.
    m_dest[0].Flag = kFlagKey;

    const std::string memo(5000, 'm');
    // Zero bytes at the front and at the end, and a 255: a value treated as text would be cut at
    // the first zero, and one that lost its length would lose the last.
    const std::vector<std::uint8_t> raw = {0, 1, 2, 255, 0};
    // Takes one text for each field but the last, 11 for the 12 columns, where nullptr means NULL.
    // The raw column gets bytes, so each caller sets it separately after the call. A failed ASSERT
    // leaves just the lambda.
    auto fill = [&](const std::vector<const char*>& texts) {
        for (std::size_t i = 0; i + 1 < m_dest.size(); ++i) {
            CDataValue& value = m_dest[i].Data;
            if (texts[i] == nullptr) {
                // The old value is reset before the NULL mark is set, so nothing of the row filled
                // before stays behind in the field.
                value.SetDefault();
                value.SetNull(true);
            } else {
                ASSERT_TRUE(value.FromText(texts[i])) << m_dest[i].FieldName << " " << texts[i];
            }
        }
    };
    FieldList read;
    auto readRow = [&](const std::string& id) {
        // Gives the result the field list of the table, so that each column is read back in the
        // type it was written in.
        read = m_dest;
        FieldList noParameters;
        StatementHandle slot;
        std::string readError;
        EXPECT_EQ(ExecuteSelect(m_context, m_info, slot, read, noParameters,
                                "select * from kinds where id = " + id, true, readError),
                  SQL_SUCCESS)
            << readError;
        FreeStatement(slot, true);
    };

    // The parameters are linked to the fields of m_dest. The statement is therefore built once,
    // and each later fill() reaches it without another build.
    FieldList insertParameters;
    std::string insert;
    ASSERT_TRUE(
        BuildInsert(ConnectionInfo{}, m_dest, insertParameters, "kinds", insert, false, error))
        << error;
    StatementHandle insertSlot;

    // 9007199254740993 is 2 to the power of 53 plus 1, the first whole number that a double cannot
    // hold: had it passed through a double, it would come back as ...992. 0.25 is exact in binary,
    // so its text can be compared as it stands.
    fill({"1", "-7", "9007199254740993", "1234.5", "0.25", "Гайка M8", "ABCDE", "31.12.2003",
          "23:59", "31.12.2003 23:59", memo.c_str()});
    ASSERT_TRUE(m_dest[11].Data.SetBytes(raw.data(), static_cast<int>(raw.size())));
    const std::vector<std::string> first = Texts(m_dest);
    // The rows are later compared with texts taken from the fields themselves, so a text spoiled
    // on its way into the field would go unnoticed without this check.
    EXPECT_EQ(first[5], "Гайка M8");
    // The false before the error text has the values taken from the linked destination fields.
    // GoodsTest::Insert passes true there and has them taken from the source fields.
    ASSERT_EQ(ExecuteChange(m_context, m_info, insertSlot, kChangeInsert, insertParameters, insert,
                            false, error),
              SQL_SUCCESS)
        << error;

    // The same prepared INSERT now sends NULL in each column but the key, so a length or NULL mark
    // left over from row 1 would show.
    fill({"2", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
          nullptr});
    m_dest[11].Data.SetNull(true);
    const std::vector<std::string> second = Texts(m_dest);
    ASSERT_EQ(ExecuteChange(m_context, m_info, insertSlot, kChangeInsert, insertParameters, insert,
                            false, error),
              SQL_SUCCESS)
        << error;
    EXPECT_EQ(insertSlot.PreparedText(), insert) << "prepared once, run for every row";

    readRow("1");
    EXPECT_EQ(Texts(read), first);
    readRow("2");
    EXPECT_EQ(Texts(read), second);

    // Row 1 gets new values and some NULLs, row 2 values for its NULLs.
    FieldList updateParameters;
    std::string update;
    ASSERT_TRUE(
        BuildUpdate(ConnectionInfo{}, m_dest, updateParameters, "kinds", update, false, error))
        << error;
    StatementHandle updateSlot;
    // Values turn to NULL and the memo shrinks from 5000 characters to 5, so a stale length would
    // leave an old tail. The 29.02.2004 is a leap day.
    fill({"1", "32000", nullptr, "-0.5", "1e+20", nullptr, "ZYXWV", "01.01.1999", nullptr,
          "29.02.2004 00:01", "short"});
    m_dest[11].Data.SetNull(true);
    const std::vector<std::string> changed = Texts(m_dest);
    ASSERT_EQ(ExecuteChange(m_context, m_info, updateSlot, kChangeUpdate, updateParameters, update,
                            false, error),
              SQL_SUCCESS)
        << error;
    fill({"2", "1", "2", "3", "4", "five", "sixty", "07.07.2007", "07:07", "07.07.2007 07:07",
          "eight"});
    // Just the first two bytes, 0 and 1, shorter than what the parameter carried for row 1 in the
    // INSERT.
    ASSERT_TRUE(m_dest[11].Data.SetBytes(raw.data(), 2));
    const std::vector<std::string> filled = Texts(m_dest);
    ASSERT_EQ(ExecuteChange(m_context, m_info, updateSlot, kChangeUpdate, updateParameters, update,
                            false, error),
              SQL_SUCCESS)
        << error;
    readRow("1");
    EXPECT_EQ(Texts(read), changed);
    readRow("2");
    EXPECT_EQ(Texts(read), filled);

    // An UPDATE that finds its row but changes nothing in it is a success:
    // 100 says that the row is not there.
    EXPECT_EQ(ExecuteChange(m_context, m_info, updateSlot, kChangeUpdate, updateParameters, update,
                            false, error),
              SQL_SUCCESS)
        << error;

    // An UPDATE or DELETE that finds no row gives 100 on every data source.
    ASSERT_TRUE(m_dest[0].Data.FromText("3"));
    EXPECT_EQ(ExecuteChange(m_context, m_info, updateSlot, kChangeUpdate, updateParameters, update,
                            false, error),
              SQL_NO_DATA)
        << error;

    FieldList deleteParameters;
    std::string remove;
    ASSERT_TRUE(
        BuildDelete(ConnectionInfo{}, m_dest, deleteParameters, "kinds", remove, false, error))
        << error;
    StatementHandle deleteSlot;
    ASSERT_TRUE(m_dest[0].Data.FromText("1"));
    EXPECT_EQ(ExecuteChange(m_context, m_info, deleteSlot, kChangeDelete, deleteParameters, remove,
                            false, error),
              SQL_SUCCESS)
        << error;
    // The same DELETE again: its row went with the first run, so this one finds none.
    EXPECT_EQ(ExecuteChange(m_context, m_info, deleteSlot, kChangeDelete, deleteParameters, remove,
                            false, error),
              SQL_NO_DATA)
        << error;
    // Row 2 is still there, which shows that the DELETE was held to its key.
    EXPECT_EQ(test::QueryRows(m_connect, "select id from kinds"), (Rows{{"2"}}));
}

// Adds a table goods with a key, and an INSERT whose two parameters take their values from the
// source fields: id from ID at index 0, name from NAME at index 1. Tests may bend
// m_insertParameters to provoke failures, but must put them right before the next good insert.
class GoodsTest : public ExecutionDbTest {
protected:
    void SetUp() override {
        ExecutionDbTest::SetUp();
        // ASSERT in the base SetUp returns from that function alone. Without this check the code
        // below would go on without a working connection.
        if (HasFatalFailure())
            return;
        test::ExecSql(m_connect, {"create table goods (id integer not null primary key, name "
                                  "varchar(40))"});
        std::string error;
        ASSERT_TRUE(DescribeQuery(m_info, m_dest, "select id, name from goods", error)) << error;
        m_dest[0].Flag = kFlagKey;
        m_source = {Field("ID", SQL_INTEGER), Field("NAME", SQL_VARCHAR, 40)};
        for (int i = 0; i < 2; ++i) {
            m_dest[i].ValueKind = kSourceField;
            m_dest[i].ValueIndex = i;
            m_dest[i].ValueText = m_source[i].FieldName;
        }
        ASSERT_TRUE(BuildInsert(ConnectionInfo{}, m_dest, m_insertParameters, "goods", m_insert,
                                false, error));
    }

    // Inserts the source row (id, name) through the INSERT of the table.
    int Insert(int id, const std::string& name, std::string& error) {
        // Sets the source fields alone; the values in m_dest stay as they are, because the true in
        // the call takes the parameters from the source.
        m_source[0].Data.SetLong(id);
        m_source[1].Data.SetText(name);
        return ExecuteChange(m_context, m_info, m_slot, kChangeInsert, m_insertParameters, m_insert,
                             true, error);
    }

    FieldList m_insertParameters;
    std::string m_insert;
};

TEST_P(GoodsTest, TheTraceWritesTheInsertWithItsValuesToTheProtocol) {
    ASSERT_TRUE(ProtocolFile().OpenAppend(m_dir.File("protocol.txt")));
    // TraceOpr turns the trace of changes on and WriteOpr sends it to the protocol. ShowErr stays
    // at 0 from the guard, so no question comes up.
    AppSettings().TraceOpr = 1;
    AppSettings().WriteOpr = 1;
    std::string error;
    ASSERT_EQ(Insert(1, "Nut", error), SQL_SUCCESS) << error;
    const std::string written = Protocol();
    // An entry is a time stamp with a header, then the statement with its values in place, text in
    // quotes and numbers bare, then an empty line. Line ends are CR LF. regex_match covers the
    // whole file, so a second entry would fail too.
    EXPECT_TRUE(std::regex_match(
        written, std::regex(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d: SQL INSERT:\r\n)"
                            R"(insert into goods \(id,name\) values \(1,'Nut'\)\r\n\r\n)")))
        << written;
    EXPECT_TRUE(m_state.feedback.traced.empty()) << "ShowErr off asks nothing";
    EXPECT_EQ(test::QueryRows(m_connect, "select id, name from goods"), (Rows{{"1", "Nut"}}));
}

TEST_P(GoodsTest, YesToTheTraceQuestionStopsBeforeTheStatementRuns) {
    AppSettings().TraceOpr = 1;
    AppSettings().ShowErr = 1;
    m_state.feedback.traceAnswer = Answer::Yes;
    // A preset text shows whether the call wrote to error at all. A stop is no failure and leaves
    // it alone.
    std::string error = "unchanged";
    EXPECT_EQ(Insert(1, "Nut", error), -1);
    EXPECT_EQ(error, "unchanged");
    // A stop and a failure both return -1; Stopped is what tells them apart.
    EXPECT_TRUE(m_context.Stopped);
    EXPECT_EQ(m_state.feedback.events,
              (std::vector<std::string>{
                  "trace Goods job: insert into goods (id,name) values (1,'Nut')", "repaint"}));
    EXPECT_TRUE(test::QueryRows(m_connect, "select id from goods").empty());

    // A command stopped at its trace names itself and its statement.
    AppSettings().TraceCmd = 1;
    // Cleared so that the check below sees the stop of the command and not that of the insert
    // before it.
    m_context.Stopped = false;
    Prepare({Command(kOnInsert, "OnInsert", "", "insert into goods values ($ID, $NAME)")});
    error = "unchanged";
    EXPECT_EQ(ExecuteCommand(m_context, m_info, m_commands, kOnInsert, "", error), -1);
    EXPECT_TRUE(m_context.Stopped);
    ASSERT_EQ(m_state.feedback.traced.size(), 2u);
    // The command puts its name and statement in front of whatever error held. The stop itself
    // added nothing, so the preset text is still at the end.
    EXPECT_EQ(error, "OnInsert:\n" + m_state.feedback.traced[1] + "\nunchanged");
    EXPECT_TRUE(test::QueryRows(m_connect, "select id from goods").empty());
}

// With transactions a failing statement rolls back the destination's open
// transaction; without, what ran before stays.
TEST_P(GoodsTest, AFailingStatementRollsTheTransactionBack) {
    // On MariaDB a DDL statement commits the open transaction, so the table has to exist before
    // the transaction of this test begins, as it does after SetUp.
    if (GetParam() == test::Dbms::MariaDb) {
        EXPECT_EQ(m_info.TxnCapable, SQL_TC_DDL_COMMIT);
    }
    // With autocommit on, the first insert would be final at once and a rollback would have
    // nothing to take back.
    ASSERT_TRUE(Succeeded(SQLSetConnectAttr(m_connection.Get(), SQL_ATTR_AUTOCOMMIT,
                                            reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)));
    const struct {
        bool transactions;
        long kept;
    } cases[] = {{true, 0}, {false, 1}};
    // Both cases insert Nut and then fail on the same key with Bolt. With transactions the failure
    // takes Nut back as well, so 0 rows are left; without, Nut stays in the open transaction and 1
    // is counted.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transactions ? "transactions" : "no transactions");
        m_context.Transactions = c.transactions;
        std::string error;
        ASSERT_EQ(Insert(1, "Nut", error), SQL_SUCCESS) << error;
        EXPECT_EQ(Insert(1, "Bolt", error), -1) << "the key is taken";
        EXPECT_FALSE(error.empty()) << "the driver's diagnostic";
        EXPECT_EQ(Count("select id from goods"), c.kept);
        // Takes back the Nut that the second case leaves pending. Turning autocommit on commits an
        // open transaction, so without this the row would become permanent.
        SQLEndTran(SQL_HANDLE_DBC, m_connection.Get(), SQL_ROLLBACK);
    }
    SQLSetConnectAttr(m_connection.Get(), SQL_ATTR_AUTOCOMMIT,
                      reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
}

TEST_P(GoodsTest, FillingFailuresAreCode125AndChangesOfNoKindHaveNoHeader) {
    // A reference outside the source list cannot be filled.
    m_insertParameters[1].ValueIndex = 5;
    std::string error;
    EXPECT_EQ(Insert(1, "Nut", error), -1);
    // Code 125 with an empty detail gives the fixed head of the message; the next check makes sure
    // that a detail follows it.
    EXPECT_TRUE(StartsWith(error, GetErrorText(125, ""))) << error;
    EXPECT_GT(error.size(), GetErrorText(125, "").size());
    m_insertParameters[1].ValueIndex = 1;

    // Linked values that do not convert.
    ASSERT_TRUE(m_dest[0].Data.FromText("7"));
    FieldList parameters = m_insertParameters;
    // Index 9 lies outside the two destination fields. The change is made in a copy, so
    // m_insertParameters stays usable for the insert below. The id got a value above, which leaves
    // the name as the one parameter that fails.
    parameters[1].LinkIndex = 9;
    EXPECT_EQ(
        ExecuteChange(m_context, m_info, m_slot, kChangeInsert, parameters, m_insert, false, error),
        -1);
    // The messages are nested: code 102 names the parameter, and code 125 wraps it.
    EXPECT_EQ(error, GetErrorText(125, GetErrorText(102, "name")));

    // Another kind is traced under TraceOpr without a header.
    ASSERT_TRUE(ProtocolFile().OpenAppend(m_dir.File("protocol.txt")));
    AppSettings().TraceOpr = 1;
    AppSettings().WriteOpr = 1;
    // The source fields are set directly because Insert() always passes kChangeInsert, and this
    // run needs the kind 9.
    m_source[0].Data.SetLong(2);
    m_source[1].Data.SetText("Bolt");
    ASSERT_EQ(
        ExecuteChange(m_context, m_info, m_slot, 9, m_insertParameters, m_insert, true, error),
        SQL_SUCCESS)
        << error;
    // Without a header the statement follows the time stamp on the same line. The statement itself
    // still runs, as the result above shows.
    EXPECT_TRUE(std::regex_match(Protocol(), std::regex(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d: )"
                                                        R"(insert into goods \(id,name\) values )"
                                                        R"(\(2,'Bolt'\)\r\n\r\n)")));
}

TEST_P(ExecutionDbTest, CountRowsCountsTheRowsOfTheSelect) {
    // Compared by byte everywhere, so that case counts on MariaDB too.
    const char* text = GetParam() == test::Dbms::MariaDb ? "varchar(5) binary" : "varchar(5)";
    test::ExecSql(m_connect, {std::string("create table t (a integer, b ") + text + ")",
                              "insert into t values (1, 'X')", "insert into t values (2, 'x')",
                              "insert into t values (3, 'X')"});
    AppSettings().TraceSel = 1;
    AppSettings().ShowErr = 1;
    m_source = {Field("P", SQL_INTEGER), Field("Q", SQL_INTEGER)};
    // The order of the parameters matters here: the first ? gets 100 and the second gets 1, so a >
    // 1 finds rows 2 and 3. Swapped, a > 100 would find none and the count would be 0.
    m_source[0].Data.SetLong(100);
    m_source[1].Data.SetLong(1);
    const bool sqlite = GetParam() == test::Dbms::Sqlite;
    // Each count follows from the rows (1,X), (2,x) and (3,X). The limit of 3 from offset 1 has
    // two rows left to give. The union gets nothing from a > 5 and rows 1 and 3 from its second
    // half, so 2. The last select ends in a semicolon, which would be a syntax error inside the
    // parentheses if it were carried over.
    const struct {
        std::string select;
        bool withParameters;
        long count;
    } cases[] = {
        {"select a from t order by a", false, 3},
        {"SELECT a FROM t ORDER BY a", false, 3},
        // The text keeps its case: the literal counts what it selects.
        {"select a from t where b = 'X' order by a", false, 2},
        {"select a, b from t where a > 1", false, 2},
        {"select ? as p, a from t where a > ? order by a", true, 2},
        // Every form of query counts its own rows.
        {"select (select max(a) from t) as m, a from t", false, 3},
        {"with w as (select a from t where a < 3) select a from w", false, 2},
        {"select a from t where a > 5 union all select a from t where b = 'X'", false, 2},
        {"select a from t order by a limit 3 offset 1", false, 2},
        {sqlite ? "select substr(b, 1, 1) as s from t where a > 1"
                : "select substring(b from 1 for 1) as s from t where a > 1",
         false, 2},
        {sqlite ? "select strftime('%Y', '2024-01-01') as y, a from t"
                : "select extract(year from current_date) as y, a from t",
         false, 3},
        {"select a from t where a = 1;", false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.select);
        // The lists grow over the whole test, so without clearing them the checks of one case
        // would see the events of the case before.
        m_state.feedback.traced.clear();
        m_state.feedback.events.clear();
        FieldList parameters;
        if (c.withParameters) {
            parameters = {SourceParameter("P", SQL_INTEGER, 0),
                          SourceParameter("Q", SQL_INTEGER, 1)};
        }
        std::string error;
        EXPECT_EQ(CountRows(m_context, m_info, c.select, parameters, error), c.count) << error;
        // One question means that one statement was sent, and its text shows how the count is
        // done: the select becomes a subquery named q under count(*).
        ASSERT_EQ(m_state.feedback.traced.size(), 1u);
        const std::string& traced = m_state.feedback.traced.front();
        EXPECT_EQ(traced.rfind("select count(*) from (", 0), 0u) << traced;
        EXPECT_EQ(traced.substr(traced.size() - 3), ") q") << traced;
        ASSERT_FALSE(m_state.feedback.events.empty());
        // The trace question falls between the two cursor events, so the wait cursor goes on
        // before the statement is traced and comes off last.
        EXPECT_EQ(m_state.feedback.events.front(), "wait");
        EXPECT_EQ(m_state.feedback.events.back(), "unwait");
    }

    std::string error;
    FieldList none;
    EXPECT_EQ(CountRows(m_context, m_info, "select a from nowhere", none, error), -1);
    EXPECT_FALSE(error.empty());
    // A stop returns -1 just as the failure above does, but leaves the error text alone and sets
    // Stopped.
    m_state.feedback.traceAnswer = Answer::Yes;
    error = "unchanged";
    EXPECT_EQ(CountRows(m_context, m_info, "select a from t", none, error), -1);
    EXPECT_EQ(error, "unchanged");
    EXPECT_TRUE(m_context.Stopped);
}

TEST_P(ExecutionDbTest, ExecuteSelectRunsItsTextAgainAndPreparesAnotherAnew) {
    test::ExecSql(m_connect,
                  {"create table t (a integer, b varchar(5))", "insert into t values (1, 'one')",
                   "insert into t values (2, 'two')", "insert into t values (3, 'three')"});
    m_source = {Field("A", SQL_INTEGER)};
    FieldList parameters = {SourceParameter("A", SQL_INTEGER, 0)};
    FieldList fields = {Field("a", SQL_INTEGER), Field("b", SQL_VARCHAR, 5)};
    const std::string byKey = "select a, b from t where a = ?";
    // Key 9 has no row and stands between keys that have one, so the run for 3 shows that an empty
    // result leaves the slot usable.
    const struct {
        int a;
        int rc;
        const char* b;
    } rows[] = {{2, SQL_SUCCESS, "two"},
                {1, SQL_SUCCESS, "one"},
                {9, SQL_NO_DATA, nullptr},
                {3, SQL_SUCCESS, "three"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.a);
        m_source[0].Data.SetLong(row.a);
        std::string error;
        // The true reads the first row into the fields straight away, so SQL_NO_DATA comes back
        // when there is none. With false, as further down, success means that the statement ran
        // and the rows wait for FetchRow.
        ASSERT_EQ(ExecuteSelect(m_context, m_info, m_slot, fields, parameters, byKey, true, error),
                  row.rc)
            << error;
        EXPECT_EQ(m_slot.PreparedText(), byKey);
        // Without a row there is nothing to compare; the fields are not looked at.
        if (row.b == nullptr)
            continue;
        EXPECT_EQ(fields[0].Data.GetLong(), row.a);
        EXPECT_STREQ(fields[1].Data.GetText(), row.b);
    }

    // The same slot with another text, read row by row.
    FieldList one = {Field("b", SQL_VARCHAR, 5)};
    FieldList none;
    std::string error;
    // A different text in the same slot has to be prepared anew, and it has one column and no
    // parameter where the old one had two columns and one parameter.
    ASSERT_EQ(ExecuteSelect(m_context, m_info, m_slot, one, none, "select b from t order by a",
                            false, error),
              SQL_SUCCESS)
        << error;
    // Each text goes into a string of its own before the next fetch, because the one field is used
    // again for every row.
    std::vector<std::string> read;
    while (FetchRow(m_slot.Get(), one, error) == SQL_SUCCESS) read.push_back(one[0].Data.GetText());
    EXPECT_EQ(read, (std::vector<std::string>{"one", "two", "three"}));

    // Failures: the driver's text, and code 125 for values that cannot be had.
    EXPECT_EQ(
        ExecuteSelect(m_context, m_info, m_slot, one, none, "select b from nowhere", true, error),
        -1);
    EXPECT_FALSE(error.empty());
    // There is a single source field, so index 4 lies outside the list.
    parameters[0].ValueIndex = 4;
    EXPECT_EQ(ExecuteSelect(m_context, m_info, m_slot, fields, parameters, byKey, true, error), -1);
    EXPECT_TRUE(StartsWith(error, GetErrorText(125, ""))) << error;
    // The slot still works.
    parameters[0].ValueIndex = 0;
    m_source[0].Data.SetLong(1);
    EXPECT_EQ(ExecuteSelect(m_context, m_info, m_slot, fields, parameters, byKey, true, error),
              SQL_SUCCESS)
        << error;
}

TEST_P(ExecutionDbTest, ACommandStopsAtAStatementThatAffectsNoRow) {
    test::ExecSql(m_connect, {"create table log (n integer)"});
    Prepare({Command(kOnStart, "OnStart", "",
                     "insert into log values (1); update log set n = 5 where n = 99; insert into "
                     "log values (3)"),
             Command(kOnEnd, "OnEnd", "",
                     "insert into log values (4); update log set n = 6 where n = 4;")});
    std::string error;
    // The first insert works, the update finds no row with n = 99 and gives 100, and the third
    // statement is not run. The log therefore holds 1 but not 3.
    EXPECT_EQ(ExecuteCommand(m_context, m_info, m_commands, kOnStart, "", error), SQL_NO_DATA)
        << error;
    EXPECT_EQ(test::QueryRows(m_connect, "select n from log"), (Rows{{"1"}}));

    EXPECT_EQ(ExecuteCommand(m_context, m_info, m_commands, kOnEnd, "", error), SQL_SUCCESS)
        << error;
    // The 4 was inserted and then updated to 6 by the next statement, so the statements run in the
    // order written. The semicolon at the end adds no empty statement that could fail.
    EXPECT_EQ(test::QueryRows(m_connect, "select n from log order by n"), (Rows{{"1"}, {"6"}}));

    // The list holds no OnDelete command, and that counts as success, because 0 is also the value
    // of SQL_SUCCESS.
    EXPECT_EQ(ExecuteCommand(m_context, m_info, m_commands, kOnDelete, "", error), 0)
        << "no command for the event";
}

TEST_P(ExecutionDbTest, AFailingCommandNamesItselfAndItsStatement) {
    test::ExecSql(m_connect, {"create table log (tag varchar(10) not null primary key)"});
    m_source = {Field("TAG", SQL_VARCHAR, 10)};
    m_source[0].Data.SetText("Nut");
    // The second statement finds the key taken.
    Prepare({Command(kOnInsert, "OnInsert", "",
                     "insert into log values ($TAG); insert into log values ($TAG)")});
    std::string error;
    EXPECT_EQ(ExecuteCommand(m_context, m_info, m_commands, kOnInsert, "", error), -1);
    // The failing statement is shown with its value in place of the reference. Both statements
    // read alike, so the row found below is what shows that the first one went through.
    const std::string head = "OnInsert:\ninsert into log values ('Nut')\n";
    EXPECT_TRUE(StartsWith(error, head)) << error;
    EXPECT_GT(error.size(), head.size()) << "the driver's diagnostic follows";
    EXPECT_EQ(test::QueryRows(m_connect, "select tag from log"), (Rows{{"Nut"}}));

    // Values that cannot be filled: the statement as written.
    FieldList empty;
    // The command is already prepared; what changes is the list its values come from. The list is
    // local, so m_context must not run anything once this test body ends.
    m_context.SourceFields = &empty;
    EXPECT_EQ(ExecuteCommand(m_context, m_info, m_commands, kOnInsert, "", error), -1);
    EXPECT_TRUE(
        StartsWith(error, "OnInsert:\ninsert into log values (?)\n" + GetErrorText(125, "")))
        << error;
}

// Five fields, each with an OnChange command that writes the tag c0 to c4 and a ReChange command
// that writes r0 to r4. The tags in the trace tell which commands ran and in what order. Just F1,
// F2 and F3 qualify: F0 has changed but lacks the flag, and F4 has the flag but has not changed.
class OnChangeTest : public ExecutionDbTest {
protected:
    void SetUp() override {
        ExecutionDbTest::SetUp();
        if (HasFatalFailure())
            return;
        test::ExecSql(m_connect, {"create table log (tag varchar(10))"});
        m_dest = {Field("F0", SQL_INTEGER), Field("F1", SQL_INTEGER), Field("F2", SQL_INTEGER),
                  Field("F3", SQL_INTEGER), Field("F4", SQL_INTEGER)};
        const struct {
            int flag, changed;
        } marks[] = {{kFlagNone, 1},
                     {kFlagOnChange, 1},
                     {kFlagOnChange, 1},
                     {kFlagOnChange, 1},
                     {kFlagOnChange, 0}};
        for (std::size_t i = 0; i < m_dest.size(); ++i) {
            m_dest[i].Flag = marks[i].flag;
            m_dest[i].Changed = marks[i].changed;
        }
        // With both switches on, each command statement is put to the feedback before it runs. The
        // feedback answers No, so the run goes on and the statement is on record even when it then
        // fails.
        AppSettings().TraceCmd = 1;
        AppSettings().ShowErr = 1;
    }

    // The arguments are tags: "c3" sends the OnChange command of f3 to a table that does not
    // exist, and "r1" does so for the ReChange of f1. An empty argument lets them all work.
    std::vector<CommandText> Commands(const std::string& failingOnChange,
                                      const std::string& failingReChange) {
        std::vector<CommandText> commands;
        for (const char* field : {"f0", "f1", "f2", "f3", "f4"}) {
            // Steps over the letter, so "f3" gives "3" and the tags "c3" and "r3". The commands
            // name their fields in lower case while m_dest has them in upper case, so the match
            // has to ignore case.
            const std::string n = field + 1;
            const std::string on = "c" + n == failingOnChange ? "nowhere" : "log";
            const std::string re = "r" + n == failingReChange ? "nowhere" : "log";
            commands.push_back(Command(kOnChange, "OnChange", field,
                                       "insert into " + on + " values ('c" + n + "')"));
            commands.push_back(Command(kReChange, "ReChange", field,
                                       "insert into " + re + " values ('r" + n + "')"));
        }
        return commands;
    }

    // Cuts each traced statement down to the two characters after its first quote: "insert into
    // nowhere values ('c3')" gives c3. A statement of another form is kept whole, so that it
    // stands out in the comparison.
    std::vector<std::string> Traced() {
        std::vector<std::string> tags;
        for (const std::string& statement : m_state.feedback.traced) {
            const std::size_t quote = statement.find('\'');
            tags.push_back(statement.substr(0, 12) == "insert into " && quote != std::string::npos
                               ? statement.substr(quote + 1, 2)
                               : statement);
        }
        return tags;
    }
};

TEST_P(OnChangeTest, AFailureRunsTheReChangeOfTheEarlierFieldsLastFirst) {
    Prepare(Commands("c3", ""));
    std::string error;
    EXPECT_EQ(RunOnChangeCommands(m_context, m_info, m_dest, m_commands, kOnChange, error), -1);
    EXPECT_TRUE(StartsWith(error, "OnChange.f3:\ninsert into nowhere values ('c3')\n")) << error;
    // c3 was tried and failed, so nothing of f3 has to be undone and r3 is missing. What went
    // through before is undone backwards, f2 and then f1.
    EXPECT_EQ(Traced(), (std::vector<std::string>{"c1", "c2", "c3", "r2", "r1"}));
    EXPECT_EQ(test::QueryRows(m_connect, "select tag from log order by tag"),
              (Rows{{"c1"}, {"c2"}, {"r1"}, {"r2"}}));
}

TEST_P(OnChangeTest, WithTransactionsNoReChangeRuns) {
    Prepare(Commands("c3", ""));
    m_context.Transactions = true;
    std::string error;
    EXPECT_EQ(RunOnChangeCommands(m_context, m_info, m_dest, m_commands, kOnChange, error), -1);
    // c1 and c2 went through before c3 failed, but with transactions undoing them is the task of
    // the rollback. Autocommit is left on here, so the test looks at which commands ran and not at
    // the table.
    EXPECT_EQ(Traced(), (std::vector<std::string>{"c1", "c2", "c3"}));
}

TEST_P(OnChangeTest, AFailingReChangeIsShownAndTheFirstFailureKept) {
    Prepare(Commands("c3", "r1"));
    std::string error;
    EXPECT_EQ(RunOnChangeCommands(m_context, m_info, m_dest, m_commands, kOnChange, error), -1);
    EXPECT_TRUE(StartsWith(error, "OnChange.f3:\n")) << error;
    // r2 works and r1 fails after it. The failure of r1 goes to a prompt, while error still holds
    // the text of c3, the cause of it all.
    EXPECT_EQ(Traced(), (std::vector<std::string>{"c1", "c2", "c3", "r2", "r1"}));
    std::vector<std::string> prompts;
    for (const std::string& event : m_state.feedback.events) {
        if (StartsWith(event, "reverse "))
            prompts.push_back(event);
    }
    ASSERT_EQ(prompts.size(), 1u);
    // The shown text has the bare event name ReChange, unlike OnChange.f3 in the returned error.
    EXPECT_TRUE(
        StartsWith(prompts[0], "reverse Goods job: ReChange:\ninsert into nowhere values ('r1')\n"))
        << prompts[0];

    // Without messages nothing is shown.
    m_context.ShowMessages = false;
    // The same commands run once more. The log table has no key, so the tags already in it do not
    // get in the way.
    m_state.feedback.events.clear();
    EXPECT_EQ(RunOnChangeCommands(m_context, m_info, m_dest, m_commands, kOnChange, error), -1);
    for (const std::string& event : m_state.feedback.events)
        EXPECT_FALSE(StartsWith(event, "reverse "));
}

TEST_P(OnChangeTest, WithoutFailureTheLastResultComesBack) {
    Prepare(Commands("", ""));
    std::string error;
    // Passed as the event itself, ReChange runs forwards from f1 to f3; the backward order belongs
    // to undoing a failed run.
    EXPECT_EQ(RunOnChangeCommands(m_context, m_info, m_dest, m_commands, kReChange, error), 0)
        << error;
    EXPECT_EQ(Traced(), (std::vector<std::string>{"r1", "r2", "r3"}));

    // With no field changed there is nothing to run, and the result is 0 all the same.
    for (_FLD_INFO& field : m_dest) field.Changed = 0;
    m_state.feedback.traced.clear();
    EXPECT_EQ(RunOnChangeCommands(m_context, m_info, m_dest, m_commands, kOnChange, error), 0);
    EXPECT_TRUE(Traced().empty());
}

// The probe that tells a failed statement from a table gone: a table that
// stands is readable, empty or not; one dropped, or never there, is not.
TEST_P(ExecutionDbTest, TableReadableTellsWhetherTheTableStands) {
    // MariaDB quotes names with backticks and by default reads double quotes as a string.
    // TableReadable gets the name already quoted, as it would stand in a statement, and the blank
    // in it would break a select without quotes.
    const char* quote = GetParam() == test::Dbms::MariaDb ? "`" : "\"";
    const std::string spaced = std::string(quote) + "Order Lines" + quote;
    test::ExecSql(m_connect,
                  {"create table stands (id integer)", "create table " + spaced + " (id integer)",
                   "insert into " + spaced + " values (1)", "create table gone (id integer)"});
    EXPECT_TRUE(TableReadable(m_info, "stands"));
    EXPECT_TRUE(TableReadable(m_info, spaced));
    EXPECT_TRUE(TableReadable(m_info, "gone"));
    test::ExecSql(m_connect, {"drop table gone"});
    EXPECT_FALSE(TableReadable(m_info, "gone"));
    EXPECT_FALSE(TableReadable(m_info, "never_made"));
    // The connection goes on working after the probe failed.
    EXPECT_TRUE(TableReadable(m_info, "stands"));
}

// The name of the data source becomes part of the test name, so DbmsName has to give distinct
// names of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(AllDbms, ExecutionDbTest, ::testing::ValuesIn(test::AllDbms()),
                         [](const auto& info) { return test::DbmsName(info.param); });
// A derived fixture is a suite of its own for GoogleTest and needs its own instantiation; the one
// for ExecutionDbTest does not cover it.
INSTANTIATE_TEST_SUITE_P(AllDbms, GoodsTest, ::testing::ValuesIn(test::AllDbms()),
                         [](const auto& info) { return test::DbmsName(info.param); });
INSTANTIATE_TEST_SUITE_P(AllDbms, OnChangeTest, ::testing::ValuesIn(test::AllDbms()),
                         [](const auto& info) { return test::DbmsName(info.param); });

// --- Without a data source --------------------------------------------------

TEST(ReverseEventTest, EventsPairUp) {
    const int pairs[][2] = {{kCallExec, kCallBack},
                            {kOnInsert, kReInsert},
                            {kOnUpdate, kReUpdate},
                            {kOnDelete, kReDelete},
                            {kOnChange, kReChange}};
    // Each pair is checked both ways, because undoing an undo command leads back to the first
    // event.
    for (const auto& pair : pairs) {
        EXPECT_EQ(ReverseEvent(pair[0]), pair[1]) << pair[0];
        EXPECT_EQ(ReverseEvent(pair[1]), pair[0]) << pair[1];
    }
    // 0 doubles as the answer for an event without a counterpart, so 0 itself must not have one
    // either.
    for (const int none : {0, 1, 2, 13}) EXPECT_EQ(ReverseEvent(none), 0) << none;
}

// Holds a context without any connection, since reporting needs the settings, the feedback and the
// protocol file alone. ShowErr is on, so the prompts reach the feedback unless a test turns it
// off.
class ReportingTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context.JobName = "Goods job";
        AppSettings().ShowErr = 1;
    }
    std::string Protocol() {
        ProtocolFile().Close();
        return test::ReadFileBytes(m_dir.File("protocol.txt"));
    }

    RunStateGuard m_state;
    test::TempDir m_dir;
    ExecutionContext m_context;
};

TEST_F(ReportingTest, WarnCountsAndWritesWhenTheProtocolIsOpen) {
    // Starts at 2 and not at 0, so that a count set to 1 would be told apart from one raised by 1.
    int warnings = 2;
    Warn("not written", warnings);
    EXPECT_EQ(warnings, 3);
    ASSERT_TRUE(ProtocolFile().OpenAppend(m_dir.File("protocol.txt")));
    Warn("first\nsecond", warnings);
    EXPECT_EQ(warnings, 4);
    // The line break inside the text becomes CR LF, and one more ends the entry. The first warning
    // came while the protocol was closed: it was counted but is not in the file.
    EXPECT_EQ(Protocol(), "first\r\nsecond\r\n");
    EXPECT_TRUE(m_state.feedback.events.empty());
}

TEST_F(ReportingTest, ReportErrorPutsTheMessageLineInFrontAndAsksWhileMessagesShow) {
    const std::string message = GetErrorText(128, "inner");
    // The line "Row 7" goes in front when both the message line and the run window are there. The
    // answer No turns later messages off. In the last case messages are off from the start, so
    // nothing is asked, yet the text still goes to the protocol and the error is counted.
    const struct {
        bool messageLine, runWindow, showMessages;
        Answer answer;
        std::string text;
        bool showsAfter;
    } cases[] = {
        {true, true, true, Answer::Yes, "Row 7:\n" + message, true},
        {true, true, true, Answer::No, "Row 7:\n" + message, false},
        {true, false, true, Answer::Yes, message, true},
        {false, true, true, Answer::Yes, message, true},
        {true, true, false, Answer::Yes, "Row 7:\n" + message, false},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(number++);
        m_context.MessageLine = "Row 7";
        m_context.HasMessageLine = c.messageLine;
        m_context.HasRunWindow = c.runWindow;
        m_context.ShowMessages = c.showMessages;
        m_state.feedback.reverseAnswer = c.answer;
        m_state.feedback.events.clear();
        ASSERT_TRUE(ProtocolFile().OpenAppend(m_dir.File("protocol.txt")));
        int errors = 0;
        ReportError(m_context, 128, "inner", errors);
        EXPECT_EQ(errors, 1);
        // The protocol is written in code page 1251 while the expected text is UTF-8, so the bytes
        // are converted before they are compared.
        const std::string written = ToUtf8(Protocol(), CodePage::Cp1251);
        std::string expected = c.text + "\n";
        // Puts a CR before each LF and then steps over both. In "a\nb" the break is found at 1,
        // the insert makes it "a\r\nb", and the search goes on at 3. A step of less than 2 would
        // find the same LF again and never end.
        for (std::size_t pos = 0; (pos = expected.find('\n', pos)) != std::string::npos; pos += 2) {
            expected.insert(pos, "\r");
        }
        EXPECT_EQ(written, expected);
        // The protocol is opened for appending, so without this the next case would read the text
        // of this one as well.
        std::filesystem::remove(m_dir.File("protocol.txt"));
        if (c.showMessages) {
            EXPECT_EQ(m_state.feedback.events,
                      (std::vector<std::string>{"reverse Goods job: " + c.text, "repaint"}));
        } else {
            EXPECT_TRUE(m_state.feedback.events.empty());
        }
        EXPECT_EQ(m_context.ShowMessages, c.showsAfter);
    }
}

TEST_F(ReportingTest, AskShowMoreOrStopReturnsTheAnswer) {
    const struct {
        Answer answer;
        bool showsAfter;
    } cases[] = {{Answer::Yes, true}, {Answer::No, false}, {Answer::Cancel, true}};
    // Cancel leaves messages on: stopping is up to the caller, who gets the answer back. No is the
    // one answer here that turns them off.
    for (const auto& c : cases) {
        m_context.ShowMessages = true;
        m_state.feedback.errorAnswer = c.answer;
        m_state.feedback.events.clear();
        EXPECT_EQ(AskShowMoreOrStop(m_context, "Caption", "text"), c.answer);
        EXPECT_EQ(m_context.ShowMessages, c.showsAfter);
        EXPECT_EQ(m_state.feedback.events,
                  (std::vector<std::string>{"error Caption: text", "repaint"}));
    }
    // AskShowMore goes through the reverse prompt and not the error prompt, so it is reverseAnswer
    // that counts here.
    m_state.feedback.reverseAnswer = Answer::No;
    m_state.feedback.events.clear();
    AskShowMore(m_context, "Caption", "text");
    EXPECT_FALSE(m_context.ShowMessages);
    EXPECT_EQ(m_state.feedback.events,
              (std::vector<std::string>{"reverse Caption: text", "repaint"}));
}

// With ShowErr off nothing is asked: the text is told, and the job goes on
// without further messages, as after No.
TEST_F(ReportingTest, WithoutShowErrThePromptsTellTheTextAndAnswerNo) {
    AppSettings().ShowErr = 0;
    m_context.ShowMessages = true;
    EXPECT_EQ(AskShowMoreOrStop(m_context, "Caption", "first"), Answer::No);
    EXPECT_FALSE(m_context.ShowMessages);
    // The first call turned messages off, so they are turned on again to show that AskShowMore
    // does the same by itself.
    m_context.ShowMessages = true;
    AskShowMore(m_context, "Caption", "second");
    EXPECT_FALSE(m_context.ShowMessages);
    int errors = 0;
    // Messages are off by now, so the third text is neither asked nor told; the list below ends
    // with the second. The error is counted all the same.
    ReportError(m_context, 128, "third", errors);
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(m_state.feedback.events.empty());
    EXPECT_EQ(m_state.feedback.notices,
              (std::vector<std::string>{"Caption: first", "Caption: second"}));
}

TEST_F(ReportingTest, PrefixMessageLineNeedsBothTheLineAndTheRunWindow) {
    m_context.MessageLine = "Nut";
    // All four combinations, so that neither flag is enough alone. When one is missing, the text
    // has to stay exactly as it was.
    const struct {
        bool messageLine, runWindow;
        const char* result;
    } cases[] = {{true, true, "Nut:\nfailed"},
                 {true, false, "failed"},
                 {false, true, "failed"},
                 {false, false, "failed"}};
    for (const auto& c : cases) {
        m_context.HasMessageLine = c.messageLine;
        m_context.HasRunWindow = c.runWindow;
        std::string text = "failed";
        PrefixMessageLine(m_context, text);
        EXPECT_EQ(text, c.result) << c.messageLine << c.runWindow;
    }
}

}  // namespace
}  // namespace vesmar
