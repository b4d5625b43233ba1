/*
 * Checks how a command's text is split, labelled, looked up, prepared and finally cleared. The
 * plain tests need no database; those on the fixture run against each source that test::AllDbms()
 * returns, with a fresh database and field lists that one ExecutionContext reaches through
 * pointers. Preparing turns the text of a _CMD_INFO into statements in which a ? stands for each
 * reference, and records for each ? the kind of list and the index it came from. The same call
 * with its full flag off checks the references and writes nothing back. The last test holds real
 * cursors open to show that emptying the list gives the statement handles back.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/db/Binding.h"
#include "engine/db/Commands.h"
#include "engine/db/ConnectionInfo.h"
#include "engine/db/Odbc.h"
#include "res/ErrorText.h"
#include "tests/support/TestSupport.h"

namespace vesmar {
namespace {

// Sets the four members a caller writes and leaves the statement count, statement lists and handle
// as constructed, so the result is an unprepared command. The event number and its name are passed
// separately and nothing here ties them together: lookups go by the number, labels show the name.
_CMD_INFO Command(int event, const std::string& eventName, const std::string& field,
                  const std::string& text) {
    _CMD_INFO command;
    command.Event = event;
    command.EventName = eventName;
    command.FieldName = field;
    command.Command = text;
    return command;
}

// A command list from commands, which can only be moved.
template <typename... Commands>
CommandList ListOf(Commands&&... commands) {
    // Elements of an initializer list can only be copied out, so the fold expression below pushes
    // the commands one at a time instead. It runs left to right, and the tests rely on that
    // because they address commands by position.
    CommandList list;
    (list.push_back(std::forward<Commands>(commands)), ...);
    return list;
}

TEST(CommandsTest, SplitsATextIntoTrimmedStatements) {
    // A semicolon at the very end closes the last statement and adds none, but anything after it
    // counts, even a blank: "a;b;" gives two statements, while "a; " gives "a" and an empty one.
    // An empty text still gives one empty statement. These empty entries matter, because
    // PrepareCommands refuses them with error text 3.
    const struct {
        const char* text;
        std::vector<std::string> statements;
    } cases[] = {
        {"update a set x=1; update b set y=2", {"update a set x=1", "update b set y=2"}},
        {"update a set x=1;", {"update a set x=1"}},
        {"  update a set x=1  ", {"update a set x=1"}},
        {"a;b;", {"a", "b"}},
        {"a; ", {"a", ""}},
        {"a;;b", {"a", "", "b"}},
        {";", {""}},
        {"", {""}},
        {"a;\r\n\tb\r\n", {"a", "b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitStatements(c.text), c.statements) << "\"" << c.text << "\"";
}

// The field is added for kOnChange alone, and only when there is one. A kReChange command on QTY
// is labelled plain "ReChange", although FindCommand does tell such commands apart by field.
// Preparation errors begin with this label.
TEST(CommandsTest, LabelsNameTheEventAndTheWatchedField) {
    EXPECT_EQ(CommandLabel(Command(kOnInsert, "OnInsert", "", "x")), "OnInsert");
    EXPECT_EQ(CommandLabel(Command(kOnChange, "OnChange", "QTY", "x")), "OnChange.QTY");
    EXPECT_EQ(CommandLabel(Command(kOnChange, "OnChange", "", "x")), "OnChange");
    EXPECT_EQ(CommandLabel(Command(kReChange, "ReChange", "QTY", "x")), "ReChange");
}

TEST(CommandsTest, FindCommandMatchesTheEventAndForChangesTheField) {
    // kOnStart stands at positions 0 and 5, so a lookup that returns 0 proves that the first match
    // wins. The stored field "ignored" on kOnInsert and the mixed case of Price and price show
    // which events look at the field and that its letter case does not count.
    const CommandList commands = ListOf(
        Command(kOnStart, "OnStart", "", "a"), Command(kOnChange, "OnChange", "QTY", "b"),
        Command(kOnChange, "OnChange", "Price", "c"), Command(kReChange, "ReChange", "price", "d"),
        Command(kOnInsert, "OnInsert", "ignored", "e"), Command(kOnStart, "OnStart", "", "f"));
    const struct {
        int event;
        const char* field;
        // Position in the list, or -1 when nothing matches. For kOnChange an empty field is no
        // wildcard: it finds neither QTY nor Price and gives -1. For kOnStart the field plays no
        // part, so "anything" still finds position 0.
        int index;
    } cases[] = {
        {kOnStart, "", 0},       {kOnStart, "anything", 0}, {kOnChange, "qty", 1},
        {kOnChange, "PRICE", 2}, {kOnChange, "name", -1},   {kOnChange, "", -1},
        {kReChange, "Price", 3}, {kReChange, "qty", -1},    {kOnInsert, "", 4},
        {kOnEnd, "", -1},        {kOnDelete, "", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindCommand(commands, c.event, c.field), c.index) << c.event << " " << c.field;
    }
    EXPECT_EQ(FindCommand(CommandList{}, kOnStart, ""), -1);
}

// --- Against the data sources ---------------------------------------------

class CommandsDbTest : public ::testing::TestWithParam<test::Dbms> {
protected:
    // The connection has to be open before LoadConnectionInfo can question it, and m_info has to
    // be filled before the context points tests at it. A failed ASSERT leaves only this function,
    // but GoogleTest then skips the test body, so no test runs on a half-built fixture.
    void SetUp() override {
        m_connect = test::FreshDatabase(GetParam(), m_dir);
        ASSERT_FALSE(m_connect.empty());
        std::string error;
        ASSERT_TRUE(m_connection.Connect(SharedEnvironment(), m_connect, error)) << error;
        LoadConnectionInfo(m_connection.Get(), m_info);
        test::ExecSql(m_connect,
                      {"create table a (x integer)", "create table b (y integer)",
                       "create table goods (id integer, qty integer, name varchar(20))"});
        // Code and FieldName differ on purpose of the lookup: a :QTY that resolves to this entry
        // must have matched Code, since the field name is "Quantity".
        _FLD_INFO code;
        code.Code = "QTY";
        code.FieldName = "Quantity";
        code.ValueText = "4";
        m_parameters = {code};
        // The order fixes the indexes the tests expect: $ID is source field 0 and $NAME is 1,
        // while #qty is destination field 1.
        m_source = {Field("ID", SQL_INTEGER, 0), Field("NAME", SQL_VARCHAR, 20)};
        m_dest = {Field("id", SQL_INTEGER, 0), Field("qty", SQL_INTEGER, 0)};
        // The context stores addresses, not copies. The lists must stay alive while it is used,
        // and a later change to a list is seen through it.
        m_context.Dest = &m_info;
        m_context.Parameters = &m_parameters;
        m_context.SourceFields = &m_source;
        m_context.DestFields = &m_dest;
    }

    // Builds a field as a loaded column would look, with a value buffer already allocated for its
    // SQL type; the last argument of PrepareBuffer asks for that allocation.
    static _FLD_INFO Field(const std::string& name, int sqlType, int length) {
        _FLD_INFO field;
        field.FieldName = name;
        field.SqlType = sqlType;
        field.Length = length;
        field.Data.PrepareBuffer(sqlType, length, true);
        return field;
    }

    // Declared first and therefore destroyed last, so the directory handed to FreshDatabase
    // outlives the connection below it.
    test::TempDir m_dir;
    std::string m_connect;
    ConnectionHandle m_connection;
    ConnectionInfo m_info;
    FieldList m_parameters;
    FieldList m_source;
    FieldList m_dest;
    ExecutionContext m_context;
};

TEST_P(CommandsDbTest, PreparesEveryStatementWithItsParameters) {
    // The first text ends in a semicolon and must still give two statements, not three. The second
    // mixes three reference marks and a line break, so one preparation covers parameters, source
    // fields, destination fields and whitespace.
    CommandList commands =
        ListOf(Command(kOnStart, "OnStart", "", "update a set x=1; update b set y=2;"),
               Command(kOnChange, "OnChange", "qty",
                       "update goods set qty = :QTY\r\nwhere id = $ID and name = $NAME; delete "
                       "from b where y = #qty"));
    std::string error;
    // The false selects the main record's lists instead of the subtable's, and the true asks for
    // the statements to be built rather than merely checked.
    ASSERT_TRUE(PrepareCommands(m_context, m_info, false, commands, true, error)) << error;

    EXPECT_EQ(commands[0].StatementCount, 2);
    EXPECT_EQ(commands[0].Statements,
              (std::vector<std::string>{"update a set x=1", "update b set y=2"}));
    ASSERT_EQ(commands[0].StatementParameters.size(), 2u);
    // A statement without references still gets an empty parameter list. That keeps
    // StatementParameters parallel to Statements, so one index serves both.
    EXPECT_TRUE(commands[0].StatementParameters[0].empty());
    EXPECT_TRUE(commands[0].StatementParameters[1].empty());

    const _CMD_INFO& change = commands[1];
    // Preparation rewrites the command text too: the line break becomes one blank. The references
    // stay readable here, and only Statements carries the ? marks.
    EXPECT_EQ(change.Command,
              "update goods set qty = :QTY where id = $ID and name = $NAME; delete from b where y "
              "= #qty");
    ASSERT_EQ(change.StatementCount, 2);
    EXPECT_EQ(change.Statements,
              (std::vector<std::string>{"update goods set qty = ? where id = ? and name = ?",
                                        "delete from b where y = ?"}));
    ASSERT_EQ(change.StatementParameters.size(), 2u);
    // Parameters follow the ? marks from left to right, which is the order ODBC numbers them in.
    // For the first statement that is :QTY as parameter 0, $ID as source field 0 and $NAME as
    // source field 1.
    const FieldList& first = change.StatementParameters[0];
    ASSERT_EQ(first.size(), 3u);
    const struct {
        int kind;
        int index;
    } expected[] = {{kParameter, 0}, {kSourceField, 0}, {kSourceField, 1}};
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].ValueKind, expected[i].kind) << i;
        EXPECT_EQ(first[i].ValueIndex, expected[i].index) << i;
        // A CType of 0 is a value without a type and so without storage, which could not be bound
        // to a ? mark.
        EXPECT_NE(first[i].Data.CType, 0) << i << ": the value buffer is prepared";
    }
    ASSERT_EQ(change.StatementParameters[1].size(), 1u);
    // QTY is also the code of parameter 0. The mark # decides that the destination list is
    // searched, where qty stands at index 1.
    EXPECT_EQ(change.StatementParameters[1][0].ValueKind, kDestField);
    EXPECT_EQ(change.StatementParameters[1][0].ValueIndex, 1);

    // Preparing again starts from scratch, with the slot closed first.
    ASSERT_TRUE(commands[1].Statement.Allocate(m_info.Handle));
    ASSERT_TRUE(PrepareCommands(m_context, m_info, false, commands, true, error)) << error;
    // Appending to the first run's result would leave four statements and four parameter lists
    // here instead of two.
    EXPECT_EQ(commands[1].StatementCount, 2);
    EXPECT_EQ(commands[1].Statements.size(), 2u);
    EXPECT_EQ(commands[1].StatementParameters.size(), 2u);
    EXPECT_EQ(commands[1].StatementParameters[0].size(), 3u);
}

// An error is built from three layers: the command's label, error text 116 and, inside that, the
// reason. For the $NOPE row this is "OnDelete - " followed by text 116 filled with text 83, which
// is itself filled with NOPE.
TEST_P(CommandsDbTest, FailuresNameTheCommandInCode116) {
    const struct {
        int event;
        const char* eventName;
        const char* field;
        const char* text;
        const char* label;
        // The reason expected inside text 116. An empty statement gives 3, whether it stands
        // between two semicolons, after a last blank or is the whole text. An unknown name gives
        // 79 for a parameter and 83 for a source field, and the mark & gives 94 with the mark
        // itself.
        std::string inner;
    } cases[] = {
        {kOnInsert, "OnInsert", "", "update a set x=1;; update b set y=2", "OnInsert",
         GetErrorText(3)},
        {kOnInsert, "OnInsert", "", "update a set x=1; ", "OnInsert", GetErrorText(3)},
        {kOnChange, "OnChange", "QTY", "", "OnChange.QTY", GetErrorText(3)},
        {kOnUpdate, "OnUpdate", "", "update a set x=&RATE", "OnUpdate", GetErrorText(94, "&")},
        {kOnDelete, "OnDelete", "", "update a set x=1; delete from a where x=$NOPE", "OnDelete",
         GetErrorText(83, "NOPE")},
        {kReChange, "ReChange", "qty", "update a set x=:NOPE", "ReChange",
         GetErrorText(79, "NOPE")},
    };
    // Both modes must refuse the same texts with the same message, so a check beforehand reports
    // what a full preparation would.
    for (const bool full : {false, true}) {
        for (const auto& c : cases) {
            // A valid command comes first, so the label in the message has to come from the
            // command that failed and not simply from the head of the list. The list is rebuilt
            // each round because preparing writes into it.
            CommandList commands = ListOf(Command(kOnStart, "OnStart", "", "update b set y=3"),
                                          Command(c.event, c.eventName, c.field, c.text));
            std::string error;
            EXPECT_FALSE(PrepareCommands(m_context, m_info, false, commands, full, error))
                << c.text << (full ? " (full)" : " (check)");
            EXPECT_EQ(error, std::string(c.label) + " - " + GetErrorText(116, c.inner))
                << c.text << (full ? " (full)" : " (check)");
        }
    }
}

// Checking leaves the commands unprepared and their texts as written.
TEST_P(CommandsDbTest, CheckingOnlyReadsTheReferences) {
    CommandList commands = ListOf(
        Command(kOnInsert, "OnInsert", "", "update goods set qty = :QTY\r\nwhere id = $ID;"));
    std::string error;
    // The fifth argument is false here. Both references resolve, so the call succeeds, yet the
    // line break and the last semicolon must survive; a full preparation would have replaced the
    // break with a blank.
    ASSERT_TRUE(PrepareCommands(m_context, m_info, false, commands, false, error)) << error;
    EXPECT_EQ(commands[0].StatementCount, 0);
    EXPECT_TRUE(commands[0].Statements.empty());
    EXPECT_TRUE(commands[0].StatementParameters.empty());
    EXPECT_EQ(commands[0].Command, "update goods set qty = :QTY\r\nwhere id = $ID;");
}

// Subtable commands resolve "<" references in the source subtable.
TEST_P(CommandsDbTest, SubtableCommandsResolveAgainstTheSubtableLists) {
    // The context points at this local list, so it is valid for this test body and no longer.
    FieldList sourceSub = {Field("QTY", SQL_INTEGER, 0)};
    m_context.SourceSubFields = &sourceSub;
    m_context.SubOwner = "";
    // The mark ~ searches the subtable's source fields. A parameter QTY exists as well, so the
    // kind checked below shows which list gave the answer.
    CommandList commands =
        ListOf(Command(kOnInsert, "OnInsert", "", "update goods set qty = ~QTY"));
    std::string error;
    ASSERT_TRUE(PrepareCommands(m_context, m_info, true, commands, true, error)) << error;
    ASSERT_EQ(commands[0].StatementParameters.size(), 1u);
    ASSERT_EQ(commands[0].StatementParameters[0].size(), 1u);
    EXPECT_EQ(commands[0].StatementParameters[0][0].ValueKind, kSourceSubField);
    EXPECT_EQ(commands[0].StatementParameters[0][0].ValueIndex, 0);
}

// Emptying frees each command's slot. With declared-cursor fetching the
// PostgreSQL driver keeps a server cursor for each open statement, which
// pg_cursors lists for the session: the count shows whether a slot is gone.
TEST(CommandsPostgresTest, ClearCommandsFreesTheSlotsAndEmptiesTheList) {
    test::TempDir dir;
    const std::string database = test::FreshDatabase(test::Dbms::Postgres, dir);
    ASSERT_FALSE(database.empty());
    // With a fetch size of one, reading the first of the two rows in table a cannot exhaust the
    // result, so each cursor is still open when it is counted.
    const std::string connect =
        test::WithAttribute(test::WithAttribute(database, "UseDeclareFetch", "1"), "Fetch", "1");
    test::ExecSql(connect, {"create table a (x integer)", "insert into a values (1)",
                            "insert into a values (2)"});
    ConnectionHandle connection;
    std::string error;
    ASSERT_TRUE(connection.Connect(SharedEnvironment(), connect, error)) << error;
    ConnectionInfo info;
    LoadConnectionInfo(connection.Get(), info);
    FieldList parameters;
    _FLD_INFO qty;
    qty.Code = "QTY";
    qty.ValueText = "4";
    parameters.push_back(qty);
    ExecutionContext context;
    context.Dest = &info;
    context.Parameters = &parameters;

    // Cursors of the session besides the one that counts them.
    auto openCursors = [&]() {
        StatementHandle statement;
        // EXPECT is used inside this lambda because a failing ASSERT returns without a value, and
        // the lambda has to return a count.
        EXPECT_TRUE(statement.Allocate(info.Handle));
        SQLCHAR sql[] = "select count(*) - 1 from pg_cursors";
        EXPECT_TRUE(Succeeded(SQLExecDirect(statement.Get(), sql, SQL_NTS)))
            << statement.Diagnostic();
        // Starts at -1 so that a failed fetch cannot pass for "no cursors left".
        SQLINTEGER count = -1;
        SQLLEN indicator = 0;
        SQLBindCol(statement.Get(), 1, SQL_C_SLONG, &count, 0, &indicator);
        EXPECT_TRUE(Succeeded(SQLFetch(statement.Get())));
        return count;
    };

    CommandList commands = ListOf(Command(kOnStart, "OnStart", "", "update a set x=1"),
                                  Command(kOnEnd, "OnEnd", "", "update a set x = :QTY"));
    ASSERT_TRUE(PrepareCommands(context, info, false, commands, true, error)) << error;
    // Gives each command an open result with one of two rows read, which accounts for the two
    // cursors expected below.
    for (_CMD_INFO& command : commands) {
        ASSERT_TRUE(command.Statement.Allocate(info.Handle));
        SQLCHAR sql[] = "select x from a";
        ASSERT_TRUE(Succeeded(SQLExecDirect(command.Statement.Get(), sql, SQL_NTS)));
        ASSERT_TRUE(Succeeded(SQLFetch(command.Statement.Get())));
    }
    // The second slot also gets a bound parameter, so clearing is tried on a handle with bindings
    // as well as on one without.
    ASSERT_TRUE(BindParameters(info, commands[1].Statement.Get(),
                               commands[1].StatementParameters[0], error))
        << error;
    // Without this count the zero at the end would prove nothing, as no cursor might have been
    // open in the first place.
    ASSERT_EQ(openCursors(), 2);

    ClearCommands(commands);
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(openCursors(), 0);
}

// Runs each fixture test once per source and uses the source's name, not its index, as the suffix
// of the test name.
INSTANTIATE_TEST_SUITE_P(AllDbms, CommandsDbTest, ::testing::ValuesIn(test::AllDbms()),
                         [](const auto& info) { return test::DbmsName(info.param); });

}  // namespace
}  // namespace vesmar
