#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/db/Binding.h"
#include "engine/db/ConnectionInfo.h"
#include "engine/db/Odbc.h"
#include "engine/db/References.h"
#include "engine/db/SelectBuilder.h"
#include "res/ErrorText.h"
#include "tests/support/TestSupport.h"

namespace vesmar {
namespace {

using test::Dbms;

// Length and precision default to 0, which suits types whose marker carries no size, such as the
// plain "(i)" of an integer. The value kind picks the marker character and the value text the name
// behind it.
_FLD_INFO Field(const std::string& name, int flag, int kind, const std::string& value, int sqlType,
                int length = 0, int precision = 0) {
    _FLD_INFO field;
    field.FieldName = name;
    field.Flag = flag;
    field.ValueKind = kind;
    field.ValueText = value;
    field.SqlType = sqlType;
    field.Length = length;
    field.Precision = precision;
    return field;
}

// Sets kFlagKey, which is what puts a field into the where clause when the SELECT is built by key.
// The tables below also give plain fields flags 1 and 2, and those stay out of the where clause.
_FLD_INFO Key(const std::string& name, int kind, const std::string& value, int sqlType,
              int length = 0, int precision = 0) {
    return Field(name, kFlagKey, kind, value, sqlType, length, precision);
}

TEST(SelectBuilderTest, BuildsTheSelectTexts) {
    struct Case {
        const char* label;
        FieldList fields;
        const char* table;
        const char* condition;
        bool byKey;
        const char* select;
    } cases[] = {
        {"the example",
         {Key("ID", kSourceField, "ID", SQL_INTEGER), Field("NAME", 0, 4, "NAME", SQL_VARCHAR, 40)},
         "T",
         "",
         true,
         "select ID,NAME from T where ID=$ID(i)"},
        {"all rows",
         {Field("A", 0, 0, "", SQL_INTEGER), Field("B", 1, 0, "", SQL_INTEGER)},
         "Goods",
         "",
         false,
         "select A,B from Goods"},
        {"a condition goes in as written, literals and all",
         {Field("A", 0, 0, "", SQL_INTEGER)},
         "Goods",
         "X = :P and region = 'N'",
         false,
         "select A from Goods where X = :P and region = 'N'"},
        {"by key the condition is not used",
         {Key("ID", kSourceField, "SrcId", SQL_INTEGER)},
         "t",
         "x = 1",
         true,
         "select ID from t where ID=$SrcId(i)"},
        {"keys in field order, plain fields skipped",
         {Key("A", kSourceField, "A", SQL_SMALLINT), Field("B", 2, 4, "B", SQL_INTEGER),
          Key("C", kDestField, "C", SQL_TYPE_DATE)},
         "t",
         "",
         true,
         "select A,B,C from t where A=$A(si) and C=#C(d)"},
        {"sizes of the sized types",
         {Key("C1", kSourceField, "C1", SQL_CHAR, 10), Key("C2", kSourceField, "C2", SQL_FLOAT, 15),
          Key("C3", kSourceField, "C3", SQL_VARCHAR, 40),
          Key("C4", kSourceField, "C4", SQL_VARBINARY, 16),
          Key("C5", kSourceField, "C5", SQL_BINARY, 4),
          Key("C6", kSourceField, "C6", SQL_NUMERIC, 10, 2),
          Key("C7", kSourceField, "C7", SQL_DECIMAL, 12, 3),
          Key("C8", kSourceField, "C8", SQL_TYPE_TIMESTAMP, 19, 3),
          Key("C9", kSourceField, "C9", SQL_WVARCHAR, 30),
          Key("C10", kSourceField, "C10", SQL_DOUBLE, 15, 2)},
         "t",
         "",
         true,
         "select C1,C2,C3,C4,C5,C6,C7,C8,C9,C10 from t where C1=$C1(a,10) and C2=$C2(f,15) and "
         "C3=$C3(va,40) and C4=$C4(vb,16) and C5=$C5(b,4) and C6=$C6(n,10,2) and "
         "C7=$C7(dc,12,3) and C8=$C8(ts) and C9=$C9(va,30) and C10=$C10(db)"},
        {"the marker of every kind; kinds 0, 1, 9, 10 name the field itself",
         {Key("K0", 0, "v0", SQL_INTEGER), Key("K1", 1, "v1", SQL_INTEGER),
          Key("K2", 2, "v2", SQL_INTEGER), Key("K3", 3, "v3", SQL_INTEGER),
          Key("K4", 4, "v4", SQL_INTEGER), Key("K5", 5, "v5", SQL_INTEGER),
          Key("K6", 6, "v6", SQL_INTEGER), Key("K7", 7, "v7", SQL_INTEGER),
          Key("K8", 8, "v8", SQL_INTEGER), Key("K9", 9, "v9", SQL_INTEGER),
          Key("K10", 10, "v10", SQL_INTEGER)},
         "t",
         "",
         true,
         "select K0,K1,K2,K3,K4,K5,K6,K7,K8,K9,K10 from t where K0=^K0(i) and K1=+K1(i) and "
         "K2=:v2(i) and K3=&v3(i) and K4=$v4(i) and K5=~v5(i) and K6=#v6(i) and K7=!v7(i) and "
         "K8=$v8(i) and K9=%K9(i) and K10=@K10(i)"},
        {"names in other scripts",
         {Field("Имя", 0, 0, "", SQL_VARCHAR, 10)},
         "Товары",
         "Цена > 1",
         false,
         "select Имя from Товары where Цена > 1"},
    };
    for (const Case& c : cases) {
        std::string select = "stale";
        std::string error;
        ASSERT_TRUE(
            BuildSelect(ConnectionInfo{}, c.fields, c.table, c.condition, c.byKey, select, error))
            << c.label << ": " << error;
        EXPECT_EQ(select, c.select) << c.label;
    }
}

TEST(SelectBuilderTest, FailuresGiveTheirCodes) {
    const FieldList plain = {Field("A", 0, 4, "A", SQL_INTEGER),
                             Field("B", 2, 4, "B", SQL_INTEGER)};
    struct Case {
        const char* label;
        FieldList fields;
        const char* table;
        bool byKey;
        unsigned code;
    } cases[] = {
        {"no table", plain, "", false, 4},
        {"no table before no fields", {}, "", true, 4},
        {"no fields", {}, "t", false, 108},
        {"by key without key fields", plain, "t", true, 5},
    };
    for (const Case& c : cases) {
        std::string select;
        std::string error;
        EXPECT_FALSE(BuildSelect(ConnectionInfo{}, c.fields, c.table, "", c.byKey, select, error))
            << c.label;
        EXPECT_EQ(error, GetErrorText(c.code)) << c.label;
    }
}

// A SELECT by key, described, bound and run on a real data source, finds
// exactly the row of the key values.
class SelectBuilderDbTest : public ::testing::TestWithParam<Dbms> {};

TEST_P(SelectBuilderDbTest, SelectByKeyFindsTheRowOfTheKeyValues) {
    test::TempDir dir;
    const std::string connect = test::FreshDatabase(GetParam(), dir);
    ASSERT_FALSE(connect.empty());
    test::ExecSql(connect, {"create table t (id integer, name varchar(40), d date)",
                            "insert into t values (1, 'Nut', '2003-12-31')",
                            "insert into t values (2, 'Bolt', '2004-01-15')",
                            "insert into t values (2, 'Screw', '2003-12-31')"});
    ConnectionHandle connection;
    std::string error;
    ASSERT_TRUE(connection.Connect(SharedEnvironment(), connect, error)) << error;
    ConnectionInfo info;
    LoadConnectionInfo(connection.Get(), info);

    FieldList source = {Field("SrcId", 0, 0, "", SQL_INTEGER, 10),
                        Field("SrcDay", 0, 0, "", SQL_TYPE_DATE, 10)};
    for (_FLD_INFO& field : source) field.Data.PrepareBuffer(field.SqlType, field.Length, true);
    // Names as the catalog gives them.
    FieldList dest = {Key("id", kSourceField, "SrcId", SQL_INTEGER, 10),
                      Field("name", 0, kSourceField, "SrcName", SQL_VARCHAR, 40),
                      Key("d", kSourceField, "SrcDay", SQL_TYPE_DATE, 10)};
    for (_FLD_INFO& field : dest) field.Data.PrepareBuffer(field.SqlType, field.Length, true);

    std::string select;
    ASSERT_TRUE(BuildSelect(info, dest, "t", "", true, select, error)) << error;
    EXPECT_EQ(select, "select id,name,d from t where id=$SrcId(i) and d=$SrcDay(d)");
    FieldList parameters;
    ReferenceLists lists;
    lists.Source = &source;
    std::string text;
    ASSERT_TRUE(DescribeParameters(info, lists, parameters, "", select, text)) << text;
    EXPECT_EQ(select, "select id,name,d from t where id=? and d=?");
    ASSERT_EQ(parameters.size(), 2u);

    struct Lookup {
        int id;
        int year, month, day;
        const char* name;  // nullptr: no such row
    } lookups[] = {
        {2, 2004, 1, 15, "Bolt"},
        {2, 2003, 12, 31, "Screw"},
        {1, 2003, 12, 31, "Nut"},
        {1, 2004, 1, 15, nullptr},
    };
    StatementHandle slot;
    ASSERT_TRUE(slot.Allocate(connection.Get()));
    for (const Lookup& lookup : lookups) {
        SCOPED_TRACE(std::to_string(lookup.id) + " " + std::to_string(lookup.year));
        source[0].Data.SetLong(lookup.id);
        source[1].Data.SetDate(lookup.year, lookup.month, lookup.day);
        // What the evaluation of the references does before each execution.
        for (_FLD_INFO& parameter : parameters) {
            ASSERT_TRUE(parameter.Data.Convert(source[parameter.ValueIndex].Data));
        }
        FreeStatement(slot, false);
        ASSERT_TRUE(BindParameters(info, slot.Get(), parameters, error)) << error;
        SQLRETURN rc =
            SQLExecDirect(slot.Get(), reinterpret_cast<SQLCHAR*>(select.data()), SQL_NTS);
        rc = ExecuteWithLongData(slot.Get(), parameters, rc);
        ASSERT_TRUE(Succeeded(rc)) << slot.Diagnostic();
        ASSERT_TRUE(BindColumns(info, slot.Get(), dest, error)) << error;
        rc = FetchRow(slot.Get(), dest, error);
        if (lookup.name == nullptr) {
            EXPECT_EQ(rc, SQL_NO_DATA) << dest[1].Data.ToText();
            continue;
        }
        ASSERT_TRUE(Succeeded(rc)) << error;
        EXPECT_EQ(dest[0].Data.GetLong(), lookup.id);
        EXPECT_EQ(dest[1].Data.ToText(), lookup.name);
        SQL_DATE_STRUCT day{};
        dest[2].Data.GetDate(day);
        EXPECT_EQ(day.year, lookup.year);
        EXPECT_EQ(day.month, lookup.month);
        EXPECT_EQ(day.day, lookup.day);
        EXPECT_EQ(FetchRow(slot.Get(), dest, error), SQL_NO_DATA);
    }
    FreeStatement(slot, true);
    EXPECT_FALSE(slot.IsAllocated());
}

// Runs the test once for each entry of AllDbms and puts the name of the database system into the
// test name.
INSTANTIATE_TEST_SUITE_P(AllDbms, SelectBuilderDbTest, ::testing::ValuesIn(test::AllDbms()),
                         [](const auto& info) { return test::DbmsName(info.param); });

}  // namespace
}  // namespace vesmar
