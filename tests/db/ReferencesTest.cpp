#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/db/Catalog.h"
#include "engine/db/ConnectionInfo.h"
#include "engine/db/Odbc.h"
#include "engine/db/References.h"
#include "engine/db/TypeNames.h"
#include "engine/runtime/Settings.h"
#include "res/ErrorText.h"
#include "tests/support/TestSupport.h"

namespace vesmar {
namespace {

using test::Dbms;

// A length or precision left at 0 stands for an item that states no size, and several tests depend
// on what is then put in its place.
_FLD_INFO Item(const std::string& name, int sqlType, int length = 0, int precision = 0) {
    _FLD_INFO field;
    field.FieldName = name;
    field.SqlType = sqlType;
    field.Length = length;
    field.Precision = precision;
    return field;
}

// The code is what a ":" reference is matched against, while the caption goes into FieldName. The
// two differ on purpose, so a test can tell which of them an error text quotes.
_FLD_INFO Parameter(const std::string& code, const std::string& caption, int sqlType) {
    _FLD_INFO parameter = Item(caption, sqlType);
    parameter.Code = code;
    return parameter;
}

// Keeps the setting DefType for the length of a test.
class DefTypeScope {
public:
    // The setting is shared by the whole process. Restoring it in the destructor also covers a
    // test that leaves early through a failed ASSERT.
    explicit DefTypeScope(int value) : m_saved(AppSettings().DefType) {
        AppSettings().DefType = value;
    }
    ~DefTypeScope() { AppSettings().DefType = m_saved; }
    // A copy would write the saved value back a second time, perhaps over a value set in between.
    DefTypeScope(const DefTypeScope&) = delete;
    DefTypeScope& operator=(const DefTypeScope&) = delete;

private:
    int m_saved;
};

// The chosen type for `requested` on a connection, as ParseReferences must
// pick it.
int Substituted(const ConnectionInfo& info, int requested) {
    // Data sources number the same type differently, for example a date as SQL_DATE or
    // SQL_TYPE_DATE, so tests compare with the type chosen for this connection and not with a
    // fixed number.
    int chosen = 0;
    // EXPECT is used because ASSERT cannot leave a function that returns a value. On failure the
    // result is whatever SubstituteType left in `chosen`.
    EXPECT_TRUE(SubstituteType(info.Types, requested, chosen)) << requested;
    return chosen;
}

class ReferencesTest : public ::testing::TestWithParam<Dbms> {
protected:
    void SetUp() override {
        m_connect = test::FreshDatabase(GetParam(), m_dir);
        ASSERT_FALSE(m_connect.empty());
        std::string error;
        ASSERT_TRUE(m_connection.Connect(SharedEnvironment(), m_connect, error)) << error;
        // Needs the open connection from the line before. The type list it fills is what the
        // substitution of types chooses from.
        LoadConnectionInfo(m_connection.Get(), m_info);
        ASSERT_FALSE(m_info.Types.empty());

        // The order counts, because tests expect positions in the list: CODE is 0, P1 is 1 and DAY
        // is 2. Neither P1 nor the others have a length.
        m_parameters = {Parameter("CODE", "Код товара", SQL_INTEGER),
                        Parameter("P1", "Первый", SQL_VARCHAR), Parameter("DAY", "День", SQL_DATE)};
        // Positions again: ID 0, NAME 1, D 2, PRICE 3, MEMO 4. Put new items at the end, or the
        // expected indexes in the tests shift.
        m_source = {Item("ID", SQL_INTEGER, 10), Item("NAME", SQL_VARCHAR, 40),
                    Item("D", SQL_TYPE_DATE, 10), Item("PRICE", SQL_NUMERIC, 10, 2),
                    Item("MEMO", SQL_LONGVARCHAR, 65535)};
        m_sourceSub = {Item("LINE", SQL_SMALLINT, 5)};
        m_dest = {Item("ID", SQL_INTEGER, 10), Item("TITLE", SQL_CHAR, 20)};
        m_destSub = {Item("QTY", SQL_DOUBLE, 15)};
        // Only pointers are stored, so the lists must stay alive and in place as long as this is
        // used; all of them are members of the same fixture.
        m_lists = {&m_parameters, &m_source, &m_sourceSub, &m_dest, &m_destSub};
    }

    // The record with the driver's ability to describe markers taken away,
    // so that references get their types from the brackets or the lists.
    ConnectionInfo Undescribing() const {
        // Works on a copy, so a test can use the weakened record and the real one side by side.
        ConnectionInfo info = m_info;
        info.CanDescribeParam = 0;
        info.CanProcedureColumns = 0;
        return info;
    }

    test::TempDir m_dir;
    std::string m_connect;
    // Declared after m_dir and therefore destroyed before it, so the connection is closed while
    // the directory object still exists.
    ConnectionHandle m_connection;
    ConnectionInfo m_info;
    FieldList m_parameters, m_source, m_sourceSub, m_dest, m_destSub;
    ReferenceLists m_lists;
};

TEST_P(ReferencesTest, RewritesReferencesIntoMarkers) {
    struct Case {
        const char* text;
        const char* rewritten;
        const char* procedure;
        // The kind follows from the sign: ":" gives 2, "$" 4, "~" 5, "#" 6, "!" 7 and "^" 0.
        std::vector<int> kinds;
        // The position of the item in the list its sign stands for, counted from 0. A "^"
        // reference looks nothing up and gets -1, as ^KEY does.
        std::vector<int> indexes;
    } cases[] = {
        {"select * from t where code = :CODE and d > $D(DATE)",
         "select * from t where code = ? and d > ?",
         "",
         {2, 4},
         {0, 2}},
        // A "?" of the text disappears; names are found ignoring case.
        {"select a? from t where id=$id", "select a from t where id=?", "", {4}, {0}},
        {"update t set x=~line, y=#title, z=!qty where k=^KEY",
         "update t set x=?, y=?, z=? where k=?",
         "",
         {5, 6, 7, 0},
         {0, 1, 0, -1}},
        // Names end at the characters of the token rule.
        {"select $ID+$PRICE*2,$NAME from t", "select ?+?*2,? from t", "", {4, 4, 4}, {0, 3, 1}},
        {"call upd_price(:P1, $PRICE)", "{call upd_price(?, ?)}", "upd_price", {2, 4}, {1, 3}},
        {"{call upd_price(:P1)}", "{call upd_price(?)}", "upd_price", {2}, {1}},
        {"  {{ CALL Proc1 }} ", "{CALL Proc1}", "Proc1", {}, {}},
        {"{select $ID from t}", "select ? from t", "", {4}, {0}},
        // The brackets of a type go, with the blanks before them.
        {"select * from t where d=$D (D) and n=$NAME(VA,40)",
         "select * from t where d=? and n=?",
         "",
         {4, 4},
         {2, 1}},
    };
    for (const Case& c : cases) {
        // A copy is needed because ParseReferences rewrites the text it is given, and the messages
        // below still quote the original.
        std::string statement = c.text;
        // The old content must not survive: a statement that calls no procedure has to leave this
        // empty.
        std::string out = "stale";
        FieldList parameters(2);  // emptied first
        ASSERT_TRUE(ParseReferences(m_info, m_lists, &parameters, statement, out))
            << c.text << ": " << out;
        EXPECT_EQ(statement, c.rewritten) << c.text;
        EXPECT_EQ(out, c.procedure) << c.text;
        // Fatal, because the loop below uses the same index for the parameters and for both lists
        // of expected values.
        ASSERT_EQ(parameters.size(), c.kinds.size()) << c.text;
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            EXPECT_EQ(parameters[i].ValueKind, c.kinds[i]) << c.text << ", parameter " << i;
            EXPECT_EQ(parameters[i].ValueIndex, c.indexes[i]) << c.text << ", parameter " << i;
            EXPECT_EQ(parameters[i].FieldName, parameters[i].ValueText) << c.text;
        }
    }
}

TEST_P(ReferencesTest, BracketTypesGiveTypeLengthAndPrecision) {
    struct Case {
        const char* text;
        // What the brackets ask for. The result is compared after substitution, as the data source
        // may offer the type under another number.
        int requested;
        int length;
        int precision;
    } cases[] = {
        {"select * from t where d > $D(DATE)", SQL_DATE, 0, 0},
        {"select * from t where d > $D(d)", SQL_DATE, 0, 0},
        {"select * from t where n = $NAME(VA,40)", SQL_VARCHAR, 40, 0},
        {"select * from t where p = $PRICE( N , 10 , 2 )", SQL_NUMERIC, 10, 2},
        {"select * from t where p = :CODE(integer)", SQL_INTEGER, 0, 0},
        {"select * from t where p = ^X(TS)", SQL_TIMESTAMP, 0, 0},
    };
    // The brackets replace the item's own sizes and do not add to them: D has length 10 in the
    // list, yet $D(DATE) gives 0. Blanks inside the brackets do not matter, and the type may be
    // written in either case.
    for (const Case& c : cases) {
        std::string statement = c.text;
        std::string out;
        FieldList parameters;
        ASSERT_TRUE(ParseReferences(m_info, m_lists, &parameters, statement, out))
            << c.text << ": " << out;
        ASSERT_EQ(parameters.size(), 1u) << c.text;
        EXPECT_EQ(parameters[0].SqlType, Substituted(m_info, c.requested)) << c.text;
        EXPECT_EQ(parameters[0].Length, c.length) << c.text;
        EXPECT_EQ(parameters[0].Precision, c.precision) << c.text;
    }
}

TEST_P(ReferencesTest, FailuresGiveTheirCodes) {
    // A data source that offers only INTEGER and VARCHAR: nothing stands in
    // for a DATE.
    ConnectionInfo narrow = Undescribing();
    std::erase_if(narrow.Types, [](const _TYPE_INFO& type) {
        return !TypeMatches(type.DataType, SQL_INTEGER) && !TypeMatches(type.DataType, SQL_VARCHAR);
    });
    ASSERT_FALSE(narrow.Types.empty());
    struct Case {
        const ConnectionInfo* info;
        const char* text;
        std::string error;
    } cases[] = {
        {&m_info, "", GetErrorText(3)},
        {&m_info, "select &RATE from t", GetErrorText(94, "&")},
        {&m_info, "select @PROC from t", GetErrorText(94, "@")},
        {&m_info, "select :NOPE from t", GetErrorText(79, "NOPE")},
        {&m_info, "select $NOPE from t", GetErrorText(83, "NOPE")},
        {&m_info, "select ~NOPE from t", GetErrorText(84, "NOPE")},
        {&m_info, "select #NOPE from t", GetErrorText(86, "NOPE")},
        {&m_info, "select !NOPE from t", GetErrorText(87, "NOPE")},
        {&m_info, "select $ID(I from t", GetErrorText(32, "ID")},
        {&m_info, "select $ID(I;", GetErrorText(32, "ID")},
        {&m_info, "select $ID(", GetErrorText(32, "ID")},
        {&m_info, "select $ID(N,10,2,1) from t", GetErrorText(32, "ID")},
        // A quote inside the brackets opened a literal for the "?" removal.
        {&m_info, "select $ID(VA,4') from t where a = '?'", GetErrorText(32, "ID")},
        {&m_info, "select $ID(WHAT) from t", GetErrorText(90, "WHAT")},
        {&m_info, "select $ID(what) from t", GetErrorText(90, "WHAT")},
        {&narrow, "select $ID(D) from t", GetErrorText(98, "ID")},
        // Without a type, the type of the item: the parameter's caption or
        // the field's name names what could not be converted.
        {&narrow, "select :DAY from t", GetErrorText(98, "День")},
        {&narrow, "select $D from t", GetErrorText(99, "D")},
    };
    DefTypeScope defType(1);
    for (const Case& c : cases) {
        std::string statement = c.text;
        std::string out;
        FieldList parameters;
        EXPECT_FALSE(ParseReferences(*c.info, m_lists, &parameters, statement, out)) << c.text;
        EXPECT_EQ(out, c.error) << c.text;
    }
}

// Markers in literals, quoted names and comments are text, and a marker
// that no name follows is (part of) an operator.
TEST_P(ReferencesTest, LiteralsQuotedNamesCommentsAndOperatorsKeepTheirText) {
    DefTypeScope defType(1);
    const struct {
        const char* text;
        const char* rewritten;
        std::vector<std::string> names;
    } cases[] = {
        {"select 'ratio a:b' from t where id = $ID",
         "select 'ratio a:b' from t where id = ?",
         {"ID"}},
        {"select 'it''s :CODE' from t", "select 'it''s :CODE' from t", {}},
        {"select \"a:b\", `#c` from t", "select \"a:b\", `#c` from t", {}},
        {"select 1 from t where a != 1 and b = :CODE",
         "select 1 from t where a != 1 and b = ?",
         {"CODE"}},
        {"select x::text from t where y = $ID::int",
         "select x::text from t where y = ?::int",
         {"ID"}},
        {"select a from t -- don't :CODE\nwhere b = :CODE",
         "select a from t -- don't :CODE\nwhere b = ?",
         {"CODE"}},
        {"select a /* #ID */ from t", "select a /* #ID */ from t", {}},
        {"select 2 ^ 3, a # 1, j @> k, ~ b from t", "select 2 ^ 3, a # 1, j @> k, ~ b from t", {}},
        {"select 'what?' from t where a = ?", "select 'what?' from t where a = ", {}},
        // A quoted name, as the program writes names of other characters.
        {"select 1 from t where d = $\"Order Date\"(d) and e = $\"a \"\"b\"\"\"",
         "select 1 from t where d = ? and e = ?",
         {"Order Date", "a \"b\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string statement = c.text;
        std::string out;
        FieldList parameters;
        ASSERT_TRUE(ParseReferences(m_info, &parameters, statement, out)) << out;
        EXPECT_EQ(statement, c.rewritten);
        std::vector<std::string> names;
        for (const _FLD_INFO& parameter : parameters) names.push_back(parameter.FieldName);
        EXPECT_EQ(names, c.names);
    }
    for (const char* name : {"ID", "Order Date", "a \"b\"", "x) ; drop table t; --", "n?"}) {
        SCOPED_TRACE(name);
        std::string statement = "select 1 from t where k = $" + ReferenceName(name) + "(i)";
        std::string out;
        FieldList parameters;
        ASSERT_TRUE(ParseReferences(m_info, &parameters, statement, out)) << out;
        EXPECT_EQ(statement, "select 1 from t where k = ?");
        ASSERT_EQ(parameters.size(), 1u);
        EXPECT_EQ(parameters[0].FieldName, name);
    }
}

TEST_P(ReferencesTest, WithoutTypeOnAnUndescribingDriverDefTypeDecides) {
    const ConnectionInfo info = Undescribing();
    {
        // With 0, the type of the item is not used as a fallback, so a driver that cannot describe
        // markers leaves the reference without any type. Even ^KEY, which belongs to no list, is
        // refused.
        DefTypeScope defType(0);
        struct Case {
            const char* text;
            const char* name;
        } cases[] = {
            {"select * from t where id = $ID", "ID"},
            {"call p(:CODE)", "CODE"},
            {"select * from t where k = ^KEY", "KEY"},
        };
        for (const Case& c : cases) {
            std::string statement = c.text;
            std::string out;
            FieldList parameters;
            EXPECT_FALSE(ParseReferences(info, m_lists, &parameters, statement, out)) << c.text;
            EXPECT_EQ(out, GetErrorText(107, c.name)) << c.text;
        }
        // A type in brackets needs no description.
        std::string statement = "select * from t where id = $ID(I)";
        std::string out;
        FieldList parameters;
        EXPECT_TRUE(ParseReferences(info, m_lists, &parameters, statement, out)) << out;
        // A driver that describes markers needs no type at all.
        statement = "select * from t where id = $ID";
        EXPECT_TRUE(ParseReferences(m_info, m_lists, &parameters, statement, out)) << out;
        ASSERT_EQ(parameters.size(), 1u);
        // 0 means that the type is still open and left to the driver's description.
        EXPECT_EQ(parameters[0].SqlType, 0);
    }
    // The inner scope has ended and restored the old value by now, so this one starts from the
    // original setting.
    DefTypeScope defType(1);
    std::string statement =
        "select * from t where id = $ID and n = $NAME and p = :CODE and "
        "x = $PRICE and k = ^KEY";
    std::string out;
    FieldList parameters;
    ASSERT_TRUE(ParseReferences(info, m_lists, &parameters, statement, out)) << out;
    ASSERT_EQ(parameters.size(), 5u);
    // Type and sizes come from the item in the list: ID is an INTEGER of length 10, so 10 is
    // expected as the length next.
    EXPECT_EQ(parameters[0].SqlType, Substituted(info, SQL_INTEGER));
    EXPECT_EQ(parameters[0].Length, 10);
    EXPECT_EQ(parameters[1].SqlType, Substituted(info, SQL_VARCHAR));
    EXPECT_EQ(parameters[1].Length, 40);
    EXPECT_EQ(parameters[2].SqlType, Substituted(info, SQL_INTEGER));
    EXPECT_EQ(parameters[3].SqlType, Substituted(info, SQL_NUMERIC));
    EXPECT_EQ(parameters[3].Length, 10);
    // PRICE is the only item here with a precision, which shows that it is carried over together
    // with the length.
    EXPECT_EQ(parameters[3].Precision, 2);
    EXPECT_EQ(parameters[4].SqlType, 0) << "a literal reference gets no type";
}

TEST_P(ReferencesTest, WithoutListsOnlyMarkersAreWritten) {
    DefTypeScope defType(1);
    std::string statement = "select * from t where a = :ANY and b = $WHATEVER(I) and c = '1:2'";
    std::string out = "stale";
    ASSERT_TRUE(ParseReferences(m_info, nullptr, statement, out)) << out;
    EXPECT_EQ(statement, "select * from t where a = ? and b = ? and c = '1:2'");
    EXPECT_EQ(out, "");

    statement = "select * from t where a = :ANY";
    FieldList parameters;
    ASSERT_TRUE(ParseReferences(Undescribing(), &parameters, statement, out)) << out;
    ASSERT_EQ(parameters.size(), 1u);
    EXPECT_EQ(parameters[0].ValueIndex, -1);
    EXPECT_EQ(parameters[0].SqlType, 0);

    statement = "select &X from t";
    EXPECT_FALSE(ParseReferences(m_info, nullptr, statement, out));
    EXPECT_EQ(out, GetErrorText(94, "&"));
}

// The driver's description, sized by what each marker refers to, and value
// buffers ready for binding.
TEST_P(ReferencesTest, DescribeParametersPreparesBuffersOfSensibleSize) {
    // The table must exist first, because describing the markers makes the driver prepare the
    // statement against it.
    test::ExecSql(m_connect, {"create table goods (id integer, name varchar(40), d date, "
                              "price numeric(10,2))"});
    // Mixes fields with the parameter P1, which has no length, to see how each kind limits its
    // buffer.
    std::string statement =
        "select id from goods where id = $ID and name = $NAME and name <> :P1 and d = $D";
    std::string text;
    FieldList parameters;
    ASSERT_TRUE(DescribeParameters(m_info, m_lists, parameters, "", statement, text)) << text;
    EXPECT_EQ(statement, "select id from goods where id = ? and name = ? and name <> ? and d = ?");
    EXPECT_EQ(text, "");
    ASSERT_EQ(parameters.size(), 4u);
    for (const _FLD_INFO& parameter : parameters) {
        const int type = parameter.SqlType;
        SCOPED_TRACE(parameter.FieldName + " described as " + std::to_string(type) + "(" +
                     std::to_string(parameter.Length) + ")");
        // Binding needs both: a C type for the conversion and memory to bind. The exact SQL type
        // is left open, as it depends on what the driver describes.
        EXPECT_NE(parameter.Data.CType, 0);
        EXPECT_NE(parameter.Data.Buffer, nullptr);
        EXPECT_GE(parameter.Precision, 0);
        if (type == SQL_CHAR || type == SQL_VARCHAR) {
            EXPECT_GT(parameter.Length, 0);
            // Drivers may describe a text marker with a huge size, and the buffer must not grow
            // with it. 255 is the most allowed here.
            EXPECT_LE(parameter.Length, 255);
        }
    }
    // A text field caps a text marker at its own length.
    if (parameters[1].SqlType == SQL_VARCHAR) {
        // Checked only for SQL_VARCHAR, because a driver may describe the marker as another text
        // type. NAME has length 40 in the list, so 40 is the expected limit.
        EXPECT_EQ(parameters[1].Length, 40);
    }
    // A number stays a number and a date a date, even where the driver
    // describes every marker as text of unbounded size.
    EXPECT_EQ(parameters[0].Data.CType, SQL_C_SLONG);
    EXPECT_EQ(parameters[3].Data.CType, SQL_C_DATE);

    // A failed preparation leaves the driver's own text.
    statement = "select from where";
    std::string bad;
    // Only SQLite is required to fail at this point; for the servers the test makes no claim.
    if (GetParam() == Dbms::Sqlite) {
        EXPECT_FALSE(DescribeParameters(m_info, m_lists, parameters, "", statement, bad));
        EXPECT_FALSE(bad.empty());
    }
    // This fails while the names are looked up, so the text is the program's own code 83 and not a
    // message from the driver.
    statement = "select $NOPE from goods";
    EXPECT_FALSE(DescribeParameters(m_info, m_lists, parameters, "", statement, bad));
    EXPECT_EQ(bad, GetErrorText(83, "NOPE"));
}

TEST_P(ReferencesTest, DescribeParametersUsesParsedTypesWhereTheDriverCannotDescribe) {
    // Needed because the statement holds references without brackets; with 0 they would be refused
    // on this record.
    DefTypeScope defType(1);
    test::ExecSql(m_connect, {"create table goods (id integer, name varchar(40))"});
    const ConnectionInfo info = Undescribing();
    std::string statement =
        "select id from goods where id = $ID and name = :P1 and name <> $NAME(A,8)";
    std::string text;
    FieldList parameters;
    ASSERT_TRUE(DescribeParameters(info, m_lists, parameters, "", statement, text)) << text;
    ASSERT_EQ(parameters.size(), 3u);
    EXPECT_EQ(parameters[0].Data.CType, SQL_C_SLONG);
    // A parameter without length gets a buffer of a modest default size.
    EXPECT_EQ(parameters[1].Data.CType, SQL_C_CHAR);
    // P1 has length 0 in the list, so the default size takes over.
    EXPECT_EQ(parameters[1].Length, 255);
    // The brackets win over the list: NAME has length 40 there, but (A,8) asks for 8.
    EXPECT_EQ(parameters[2].Length, 8);
    EXPECT_EQ(parameters[2].TypeText, TypeInfoOf(info, parameters[2].SqlType).TypeName);
}

// Procedures exist on the servers only. A call is described by the catalog:
// one row per parameter, a function's return value not counted.
class ProcedureCallTest : public ReferencesTest {};

TEST_P(ProcedureCallTest, DescribeParametersTakesTheTypesOfTheProcedure) {
    test::ExecSql(m_connect,
                  {GetParam() == Dbms::Postgres
                       ? "create function upd_price(code integer, price numeric(10,2)) returns "
                         "integer as $$ select code $$ language sql"
                       : "create procedure upd_price(in code integer, in price decimal(10,2)) "
                         "begin select code; end"});
    std::string statement = "call upd_price(:CODE, $PRICE)";
    std::string text;
    FieldList parameters;
    ASSERT_TRUE(DescribeParameters(m_info, m_lists, parameters, m_info.UserName, statement, text))
        << text;
    EXPECT_EQ(statement, "{call upd_price(?, ?)}");
    EXPECT_EQ(text, "upd_price");
    ASSERT_EQ(parameters.size(), 2u);
    EXPECT_EQ(parameters[0].SqlType, SQL_INTEGER);
    EXPECT_EQ(parameters[0].Data.CType, SQL_C_SLONG);
    EXPECT_TRUE(parameters[1].SqlType == SQL_NUMERIC || parameters[1].SqlType == SQL_DECIMAL)
        << parameters[1].SqlType;
    // A double, or the decimal text where the data source gives no
    // precision that a double holds.
    EXPECT_TRUE(parameters[1].Data.CType == SQL_C_DOUBLE || parameters[1].Data.IsDecimal())
        << parameters[1].Length;
    EXPECT_FALSE(parameters[1].TypeText.empty());

    // Two parameters of the procedure, one marker of the call.
    statement = "call upd_price(:CODE)";
    EXPECT_FALSE(DescribeParameters(m_info, m_lists, parameters, m_info.UserName, statement, text));
    EXPECT_EQ(text, GetErrorText(120));
}

// Deriving from ReferencesTest brings only its set-up and members. The tests written for that
// class are not repeated here, as GoogleTest ties each one to the suite it names.
INSTANTIATE_TEST_SUITE_P(Servers, ProcedureCallTest,
                         ::testing::Values(Dbms::Postgres, Dbms::MariaDb),
                         [](const auto& info) { return test::DbmsName(info.param); });

INSTANTIATE_TEST_SUITE_P(AllDbms, ReferencesTest, ::testing::ValuesIn(test::AllDbms()),
                         [](const auto& info) { return test::DbmsName(info.param); });

}  // namespace
}  // namespace vesmar
