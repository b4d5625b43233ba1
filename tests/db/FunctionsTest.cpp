/*
 * Checks the functions that fetch a single value through a generated SELECT, from name lookup and
 * argument splitting to the finished statement and its result. The tests of the function table
 * need no connection. FunctionsDbTest runs once per DBMS on a fresh database: a test sets values
 * in the source row, and EvaluateFunction or NextValue reaches them through the shared execution
 * context. Settings, feedback and protocol file are global, so the fixture holds a guard that
 * resets them after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/db/ConnectionInfo.h"
#include "engine/db/Functions.h"
#include "engine/db/Odbc.h"
#include "engine/runtime/Feedback.h"
#include "engine/runtime/RunFiles.h"
#include "engine/runtime/Settings.h"
#include "res/ErrorText.h"
#include "tests/support/TestSupport.h"

namespace vesmar {
namespace {

// --- The function table and the SELECT texts ------------------------------

TEST(FunctionTableTest, FindsNamesIgnoringCase) {
    // The whole name has to match apart from case, so a trailing space already gives -1.
    const struct {
        const char* name;
        int index;
    } cases[] = {
        {"SQLGetVal", 0},  {"SQLMaxVal", 1}, {"sqlmaxval", 1},   {"SQLMINVAL", 2},
        {"SqlAvgVal", 3},  {"SQLSumVal", 4}, {"SQLVarVal", 5},   {"sqlcount", 6},
        {"SQLMedian", -1}, {"SQLMax", -1},   {"SQLMaxVal ", -1}, {"", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(FindFunction(c.name), c.index) << "\"" << c.name << "\"";
    // The round trip ties both lookups together: if two entries shared a name, one of them would
    // come back with the other's index.
    for (int i = 0; i < kFunctionCount; ++i) EXPECT_EQ(FindFunction(FunctionName(i)), i);
    EXPECT_EQ(FunctionName(-1), "");
    EXPECT_EQ(FunctionName(kFunctionCount), "");
}

// Only the leading commas separate parts; later ones belong to the condition, as in "a = 1, b =
// 2". Index 6 takes no expression, so its first comma already ends the table. Parts lose their
// outer blanks, and an empty condition drops the where.
TEST(FunctionTableTest, SplitsArgumentsAtCommasAndBuildsTheSelect) {
    const struct {
        int index;
        const char* arguments;
        const char* expression;
        const char* table;
        const char* condition;
        const char* select;
    } cases[] = {
        {1, "price, goods, group_id = $GROUP", "price", "goods", "group_id = $GROUP",
         "select max(price) from goods where group_id = $GROUP"},
        {1, "price, goods, ", "price", "goods", "", "select max(price) from goods"},
        {0, " name ,goods,id = 1", "name", "goods", "id = 1",
         "select name from goods where id = 1"},
        {2, "qty,t,", "qty", "t", "", "select min(qty) from t"},
        {3, "qty,t,a = 1, b = 2", "qty", "t", "a = 1, b = 2",
         "select avg(qty) from t where a = 1, b = 2"},
        {4, "qty,t,x", "qty", "t", "x", "select sum(qty) from t where x"},
        {5, "qty,t,", "qty", "t", "", "select var(qty) from t"},
        {6, "goods,", "", "goods", "", "select count(*) from goods"},
        {6, "goods, qty > 0", "", "goods", "qty > 0", "select count(*) from goods where qty > 0"},
        // Without its "," a part is empty and the rest is the condition.
        {6, "goods", "", "", "goods", "select count(*) from  where goods"},
        {1, "price, goods", "price", "", "goods", "select max(price) from  where goods"},
        {1, "price", "", "", "price", "select max() from  where price"},
        {6, "", "", "", "", "select count(*) from "},
    };
    for (const auto& c : cases) {
        const FunctionArguments parts = SplitFunctionArguments(c.index, c.arguments);
        EXPECT_EQ(parts.Expression, c.expression) << c.index << " \"" << c.arguments << "\"";
        EXPECT_EQ(parts.Table, c.table) << c.index << " \"" << c.arguments << "\"";
        EXPECT_EQ(parts.Condition, c.condition) << c.index << " \"" << c.arguments << "\"";
        std::string select;
        // Incomplete arguments still count as success here; the malformed SELECT is left for the
        // data source to reject.
        EXPECT_TRUE(BuildFunctionSelect(c.index, c.arguments, select));
        EXPECT_EQ(select, c.select) << c.index << " \"" << c.arguments << "\"";
    }
    // Valid indexes end at 6, so 7 and -1 are the nearest values outside. A refused index also
    // empties the output.
    std::string select = "stale";
    EXPECT_FALSE(BuildFunctionSelect(7, "a,b,", select));
    EXPECT_FALSE(BuildFunctionSelect(-1, "a,b,", select));
    EXPECT_EQ(select, "");
}

TEST(FunctionTableTest, AnIndexOutsideTheTableGivesCode88) {
    // Neither object is connected to anything, so the index has to be refused before a statement
    // is needed.
    ExecutionContext context;
    ConnectionInfo info;
    std::string result = "stale";
    std::string error;
    EXPECT_EQ(EvaluateFunction(context, info, 7, "a, b, ", result, error), -1);
    EXPECT_EQ(error, GetErrorText(88, ""));
    EXPECT_EQ(result, "");
}

// --- Against the data sources ---------------------------------------------

// Answers the trace question as told and remembers what it was shown.
class TraceFeedback final : public Feedback {
public:
    explicit TraceFeedback(Answer answer) : m_answer(answer) {}
    // Both lists grow together, so the same position in each belongs to one question.
    Answer TraceQuestion(const std::string& caption, const std::string& statement) override {
        captions.push_back(caption);
        statements.push_back(statement);
        return m_answer;
    }

    std::vector<std::string> captions;
    std::vector<std::string> statements;

private:
    // Fixed for the object's life; a test that needs both answers installs a second object.
    Answer m_answer;
};

// Puts the settings and the feedback back as they were.
class SettingsGuard {
public:
    // Takes the copy on construction, so the guard has to exist before a test changes a setting.
    SettingsGuard() : m_saved(AppSettings()) {}
    ~SettingsGuard() {
        AppSettings() = m_saved;
        // Tests install feedback objects that live on their own stack and are gone by now, so the
        // global pointer must not keep their address.
        SetCurrentFeedback(nullptr);
        // Covers a test that a failed ASSERT ended before its own Close.
        ProtocolFile().Close();
    }
    // A copy would restore the settings a second time, at the end of its own life.
    SettingsGuard(const SettingsGuard&) = delete;
    SettingsGuard& operator=(const SettingsGuard&) = delete;

private:
    Settings m_saved;
};

// Builds a field whose buffer is already prepared, so a test can call SetLong on it at once. The
// length matters for text types; numeric fields leave it at 0.
_FLD_INFO Field(const std::string& name, int sqlType, int length = 0) {
    _FLD_INFO field;
    field.FieldName = name;
    field.ValueText = name;
    field.SqlType = sqlType;
    field.Length = length;
    field.Data.PrepareBuffer(sqlType, length, true);
    return field;
}

class FunctionsDbTest : public ::testing::TestWithParam<test::Dbms> {
protected:
    void SetUp() override {
        m_connect = test::FreshDatabase(GetParam(), m_dir);
        ASSERT_FALSE(m_connect.empty());
        std::string error;
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a connection
        // that did not open.
        ASSERT_TRUE(m_connection.Connect(SharedEnvironment(), m_connect, error)) << error;
        LoadConnectionInfo(m_connection.Get(), m_info);
        test::ExecSql(m_connect, {"create table goods (id integer not null primary key, group_id "
                                  "integer, price numeric(10,2), name varchar(20))",
                                  "create table empty_goods (id integer, price numeric(10,2))"});
        // The names are what "$" references in conditions look up. Tests also address the fields
        // by position, 0 for ID and 1 for GROUP, so the order matters.
        m_source = {Field("ID", SQL_INTEGER), Field("GROUP", SQL_INTEGER),
                    Field("NAME", SQL_VARCHAR, 20)};
        // The context holds addresses of fixture members, which must outlive it; it is declared
        // last and so destroyed first.
        m_context.Dest = &m_info;
        m_context.SourceFields = &m_source;
        m_context.JobName = "Goods job";
        m_context.Table = "goods";
    }

    // Kept out of SetUp because the NextValue test needs goods empty at first. Expected results
    // elsewhere follow from these rows: group 2 has prices 7 and 30, so its maximum is 30 and its
    // average 18.5.
    void Fill() {
        test::ExecSql(m_connect, {"insert into goods values (1, 1, 10.5, 'Nut')",
                                  "insert into goods values (2, 1, 12.25, 'Bolt')",
                                  "insert into goods values (3, 2, 7, 'Washer')",
                                  "insert into goods values (4, 2, 30, 'Screw')",
                                  "insert into goods values (5, 3, 2, 'Pin')"});
    }

    // Declared first, so it saves the settings before the other members are built and restores
    // them after those are destroyed.
    SettingsGuard m_settings;
    test::TempDir m_dir;
    std::string m_connect;
    ConnectionHandle m_connection;
    ConnectionInfo m_info;
    FieldList m_source;
    ExecutionContext m_context;
};

// The condition's "$" reference is a parameter filled from the current row.
TEST_P(FunctionsDbTest, MaxValReadsTheRowsReferenceAsAParameter) {
    Fill();
    // Group 1 comes back at the end to show that the value of an earlier round is not kept.
    const struct {
        int group;
        double max;
    } rows[] = {{1, 12.25}, {2, 30}, {3, 2}, {1, 12.25}};
    for (const auto& row : rows) {
        m_source[1].Data.SetLong(row.group);
        std::string result;
        std::string error;
        ASSERT_GE(EvaluateFunction(m_context, m_info, 1, "price, goods, group_id = $GROUP", result,
                                   error),
                  0)
            << error;
        // Compared as a number because drivers may write the same value differently, such as 30 or
        // 30.00.
        EXPECT_DOUBLE_EQ(std::stod(result), row.max) << "group " << row.group;
    }
}

TEST_P(FunctionsDbTest, EveryFunctionRunsItsSelect) {
    Fill();
    // Two rows refer to $ID: id 3 is the Washer, and the prices up to id 3 add up to 10.5 + 12.25
    // + 7 = 29.75.
    m_source[0].Data.SetLong(3);
    const struct {
        int index;
        const char* arguments;
        double number;  // expected when text is null
        const char* text;
    } cases[] = {
        {0, "name, goods, id = $ID", 0, "Washer"},
        {1, "price, goods, ", 30, nullptr},
        {2, "price, goods, group_id = 1", 10.5, nullptr},
        {3, "price, goods, group_id = 2", 18.5, nullptr},
        {4, "price, goods, id <= $ID", 29.75, nullptr},
        {6, "goods,", 5, nullptr},
        {6, "goods, group_id = 2", 2, nullptr},
        {6, "empty_goods, ", 0, nullptr},
    };
    for (const auto& c : cases) {
        std::string result;
        std::string error;
        ASSERT_GE(EvaluateFunction(m_context, m_info, c.index, c.arguments, result, error), 0)
            << c.index << " " << c.arguments << ": " << error;
        if (c.text != nullptr) {
            EXPECT_EQ(result, c.text) << c.arguments;
        } else {
            EXPECT_DOUBLE_EQ(std::stod(result), c.number) << c.index << " " << c.arguments;
        }
    }
}

// Without the "," after the table, the table part is empty: the data source
// rejects the statement, and the error names the function and the SELECT.
TEST_P(FunctionsDbTest, CountWithoutItsCommaFailsNamingTheStatement) {
    Fill();
    std::string result;
    std::string error;
    EXPECT_EQ(EvaluateFunction(m_context, m_info, 6, "goods", result, error), -1);
    // The empty table part leaves two blanks between from and where.
    const std::string suffix = "\nSQLCount: select count(*) from  where goods";
    // Guards the subtraction below, which would wrap around for an error shorter than the suffix.
    // Only the end is compared, since the diagnostic before it differs between data sources.
    ASSERT_GE(error.size(), suffix.size()) << error;
    EXPECT_EQ(error.substr(error.size() - suffix.size()), suffix) << error;
    EXPECT_GT(error.size(), suffix.size()) << "the data source's diagnostic comes first";
}

TEST_P(FunctionsDbTest, ABadReferenceInTheConditionGivesCode115WithTheSelect) {
    std::string result;
    std::string error;
    EXPECT_EQ(
        EvaluateFunction(m_context, m_info, 1, "price, goods, group_id = $NOPE", result, error),
        -1);
    // The texts nest: code 83 names the unknown field, code 115 wraps it, and the function's name
    // with its SELECT follows on a new line.
    EXPECT_EQ(error, GetErrorText(115, GetErrorText(83, "NOPE")) +
                         "\nSQLMaxVal: select max(price) from goods where group_id = $NOPE");
}

TEST_P(FunctionsDbTest, NextValueReadsTheMaximumAndKeepsTheValueOnAnEmptyTable) {
    // The field's name supplies the column and the context's Table the table, giving select
    // max(id) from goods.
    _FLD_INFO field = Field("id", SQL_INTEGER);
    field.Data.SetLong(42);
    std::string error;
    ASSERT_GE(NextValue(m_context, m_info, field, error), 0) << error;
    EXPECT_EQ(field.Data.GetLong(), 42) << "a NULL maximum leaves the value";
    EXPECT_FALSE(field.Data.IsNull());

    Fill();
    ASSERT_GE(NextValue(m_context, m_info, field, error), 0) << error;
    EXPECT_EQ(field.Data.GetLong(), 5);

    // The column is numeric(10,2) but the field is a double, so the maximum arrives in the field's
    // own type.
    _FLD_INFO price = Field("price", SQL_DOUBLE);
    ASSERT_GE(NextValue(m_context, m_info, price, error), 0) << error;
    EXPECT_DOUBLE_EQ(price.Data.GetDouble(), 30);

    _FLD_INFO missing = Field("nope", SQL_INTEGER);
    EXPECT_EQ(NextValue(m_context, m_info, missing, error), -1);
    EXPECT_FALSE(error.empty());
}

// With TraceSel on the SELECT goes to the protocol with its values, and a Yes
// to the trace question stops the job before the statement runs.
TEST_P(FunctionsDbTest, TheTraceShowsTheSelectAndMayStopIt) {
    Fill();
    const std::string protocol = m_dir.File("protocol.txt");
    ASSERT_TRUE(ProtocolFile().OpenAppend(protocol));
    AppSettings().TraceSel = 1;
    AppSettings().WriteOpr = 1;
    AppSettings().ShowErr = 1;

    TraceFeedback goOn(Answer::No);
    SetCurrentFeedback(&goOn);
    // Group 2 has the maximum 30, which the result must begin with whatever decimals the driver
    // adds.
    m_source[1].Data.SetLong(2);
    std::string result;
    std::string error;
    ASSERT_GE(
        EvaluateFunction(m_context, m_info, 1, "price, goods, group_id = $GROUP", result, error), 0)
        << error;
    EXPECT_EQ(result.substr(0, 2), "30") << result;
    // The value is quoted when the driver describes the parameter as text.
    ASSERT_EQ(goOn.statements.size(), 1u);
    // Kept as shown, because either quoting is valid and the protocol has to contain the same one.
    const std::string traced = goOn.statements[0];
    EXPECT_TRUE(traced == "select max(price) from goods where group_id = 2" ||
                traced == "select max(price) from goods where group_id = '2'")
        << traced;
    EXPECT_EQ(goOn.captions[0], "Goods job");
    EXPECT_FALSE(m_context.Stopped);

    TraceFeedback stop(Answer::Yes);
    SetCurrentFeedback(&stop);
    _FLD_INFO field = Field("id", SQL_INTEGER);
    // No maximum of the filled table can be -1, so finding it afterwards proves that nothing was
    // fetched.
    field.Data.SetLong(-1);
    // A stop by the user returns -1 just as an error does, but leaves the error text alone;
    // Stopped tells the two apart.
    error = "unchanged";
    EXPECT_EQ(NextValue(m_context, m_info, field, error), -1);
    EXPECT_EQ(error, "unchanged");
    EXPECT_TRUE(m_context.Stopped);
    EXPECT_EQ(field.Data.GetLong(), -1) << "the statement did not run";
    ASSERT_EQ(stop.statements.size(), 1u);
    EXPECT_EQ(stop.statements[0], "select max(id) from goods");

    // Closed before reading so that everything written has reached the file.
    ProtocolFile().Close();
    const std::string written = test::ReadFileBytes(protocol);
    EXPECT_NE(written.find("SQL SELECT:\r\n" + traced + "\r\n\r\n"), std::string::npos) << written;
    // The stopped SELECT is in the protocol too, although it never ran.
    EXPECT_NE(written.find("SQL SELECT:\r\nselect max(id) from goods\r\n\r\n"), std::string::npos)
        << written;
}

// The name generator puts the DBMS into each test's name, so a failure shows which one it
// concerns.
INSTANTIATE_TEST_SUITE_P(AllDbms, FunctionsDbTest, ::testing::ValuesIn(test::AllDbms()),
                         [](const auto& info) { return test::DbmsName(info.param); });

}  // namespace
}  // namespace vesmar
