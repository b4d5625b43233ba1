/*
 * Checks how change statements are built, how linked values reach their parameters, and how tables
 * are created. The tests of the builders, of value copying and of the creation texts work on
 * hand-filled field lists and ConnectionInfo values, without a database. The later tests get a
 * fresh database, connect through ODBC, load a ConnectionInfo from the open connection and pass it
 * to CreateTable. They then read the outcome back through the ODBC catalog calls on that
 * connection, or with queries made from the connection string.
 */
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <strings.h>

#include <cctype>
#include <string>
#include <vector>

#include "engine/db/Catalog.h"
#include "engine/db/ChangeStatements.h"
#include "engine/db/ConnectionInfo.h"
#include "engine/db/Odbc.h"
#include "res/ErrorText.h"
#include "tests/support/TestSupport.h"

namespace vesmar {
namespace {

// ValueText gets the prefix src_ so that it differs from FieldName; a test can then tell whether a
// builder kept the reference or put the field's name in its place. Nullable is left at its
// default, which the expected texts treat as a column that can't hold NULL.
_FLD_INFO Field(const std::string& name, int sqlType, int length = 0, int precision = 0,
                int flag = kFlagNone) {
    _FLD_INFO field;
    field.FieldName = name;
    field.SqlType = sqlType;
    field.Length = length;
    field.Precision = precision;
    field.Flag = flag;
    field.ValueKind = kSourceField;
    field.ValueText = "src_" + name;
    // Tests write values straight into the returned field, so its buffer is prepared here for the
    // field's type and length.
    field.Data.PrepareBuffer(sqlType, length, true);
    return field;
}

// Keeps the order and any repeats, because markers are matched to parameters by position: a key
// used twice has to show up as id, id.
std::vector<std::string> Names(const FieldList& fields) {
    std::vector<std::string> names;
    for (const _FLD_INFO& field : fields) names.push_back(field.FieldName);
    return names;
}

// --- The builders -----------------------------------------------------------

// A data source that folds unquoted names to lower case and quotes with '"'.
ConnectionInfo LowerCaseSource() {
    ConnectionInfo info;
    info.IdentifierQuote = "\"";
    info.IdentifierCase = SQL_IC_LOWER;
    // The words stand in upper case while the tests name fields by and order, so the expected
    // quoting depends on a comparison that ignores case.
    info.Keywords = {"BY", "ORDER", "SELECT", "TABLE"};
    info.SchemaInTableDefinition = 1;
    return info;
}

// Runs all three builders over one table of cases and compares the exact text and the parameter
// order. Both matter together: a right text with parameters in another order would bind values to
// the wrong columns.
TEST(ChangeStatementsTest, BuildersWriteNamesAsTheyStandWithOneParameterPerMarker) {
    // The flags decide where a field appears. The key id goes into the where clause of update and
    // delete, and qty with kFlagN is inserted but left out of the update's set list, so the update
    // has three markers against four in the insert.
    FieldList goods = {Field("id", SQL_INTEGER, 0, 0, kFlagKey), Field("name", SQL_VARCHAR, 40),
                       Field("qty", SQL_NUMERIC, 10, 2, kFlagN), Field("price", SQL_DOUBLE)};
    goods[0].ValueIndex = 3;
    FieldList nullableKey = goods;
    // In SQL id=? is not true for NULL, so a nullable key needs a second test. With a NULL
    // parameter and a NULL id, coalesce(?,id) is NULL and the row matches; with parameter 5 and a
    // NULL id it yields 5 and the row does not. The value is bound to two markers, hence id twice
    // in the parameter list.
    nullableKey[0].Nullable = 1;
    // Each name needs quotes for a different reason: a reserved word, a blank, a quote character
    // inside the name, and an upper-case letter that the source would fold. The inner quote is
    // doubled, so x") becomes "x"") and the rest of the name stays inside the quoted identifier.
    const FieldList odd = {
        Field("by", SQL_INTEGER, 0, 0, kFlagKey), Field("Order Date", SQL_TYPE_DATE),
        Field("x\") ; drop table t; --", SQL_VARCHAR, 5), Field("Price", SQL_DOUBLE)};

    // The table name is given as finished SQL text, which is why sales."Goods" comes back
    // unchanged while field names are quoted. The parameter lists hold the raw field names without
    // quotes. In the two-key case, c with kFlagOnChange still belongs to the set list.
    const struct {
        const char* name;
        FieldList fields;
        const char* table;
        const char* insert;
        std::vector<std::string> insertParameters;
        const char* update;
        std::vector<std::string> updateParameters;
        const char* remove;
        std::vector<std::string> deleteParameters;
    } cases[] = {
        {"plain lower-case names: as they always were",
         goods,
         "goods",
         "insert into goods (id,name,qty,price) values (?,?,?,?)",
         {"id", "name", "qty", "price"},
         "update goods set name=?,price=? where id=?",
         {"name", "price", "id"},
         "delete from goods where id=?",
         {"id"}},
        {"a key that may be NULL matches NULL, with its value twice",
         nullableKey,
         "goods",
         "insert into goods (id,name,qty,price) values (?,?,?,?)",
         {"id", "name", "qty", "price"},
         "update goods set name=?,price=? where (id=? or (id is null and coalesce(?,id) is null))",
         {"name", "price", "id", "id"},
         "delete from goods where (id=? or (id is null and coalesce(?,id) is null))",
         {"id", "id"}},
        {"two keys",
         {Field("a", SQL_INTEGER, 0, 0, kFlagKey), Field("b", SQL_INTEGER, 0, 0, kFlagKey),
          Field("c", SQL_VARCHAR, 5, 0, kFlagOnChange)},
         "goods",
         "insert into goods (a,b,c) values (?,?,?)",
         {"a", "b", "c"},
         "update goods set c=? where a=? and b=?",
         {"c", "a", "b"},
         "delete from goods where a=? and b=?",
         {"a", "b"}},
        {"reserved, blank, crafted and mixed-case names are quoted",
         odd,
         "sales.\"Goods\"",
         "insert into sales.\"Goods\" (\"by\",\"Order Date\",\"x\"\") ; drop table t; --\","
         "\"Price\") values (?,?,?,?)",
         {"by", "Order Date", "x\") ; drop table t; --", "Price"},
         "update sales.\"Goods\" set \"Order Date\"=?,\"x\"\") ; drop table t; --\"=?,"
         "\"Price\"=? where \"by\"=?",
         {"Order Date", "x\") ; drop table t; --", "Price", "by"},
         "delete from sales.\"Goods\" where \"by\"=?",
         {"by"}},
    };
    const ConnectionInfo info = LowerCaseSource();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The outputs start with old contents and are reused for the three calls, so a builder
        // that appended instead of replacing would fail the comparison.
        FieldList parameters = {Field("stale", SQL_INTEGER)};
        std::string text = "stale";
        std::string error;
        ASSERT_TRUE(BuildInsert(info, c.fields, parameters, c.table, text, false, error)) << error;
        EXPECT_EQ(text, c.insert);
        EXPECT_EQ(Names(parameters), c.insertParameters);
        ASSERT_TRUE(BuildUpdate(info, c.fields, parameters, c.table, text, false, error)) << error;
        EXPECT_EQ(text, c.update);
        EXPECT_EQ(Names(parameters), c.updateParameters);
        ASSERT_TRUE(BuildDelete(info, c.fields, parameters, c.table, text, false, error)) << error;
        EXPECT_EQ(text, c.remove);
        EXPECT_EQ(Names(parameters), c.deleteParameters);
    }
}

TEST(ChangeStatementsTest, ParametersAreCopiesLinkedToTheirDestinationField) {
    // The key stands in the middle on purpose: its position in the field list then differs from
    // its position among the update's parameters, and a mix-up of the two shows in LinkIndex.
    FieldList goods = {Field("Name", SQL_VARCHAR, 40), Field("ID", SQL_INTEGER, 0, 0, kFlagKey),
                       Field("Price", SQL_NUMERIC, 10, 2)};
    goods[1].ValueIndex = 7;
    // The value 2 is SQL_NULLABLE_UNKNOWN in ODBC. A key that might hold NULL is handled like one
    // that does, so it takes two parameters in the where clause.
    goods[1].Nullable = 2;
    // A value kind and index other than those Field sets, to see that the copy carries them over
    // as they are.
    goods[2].ValueKind = kParameter;
    goods[2].ValueIndex = 2;

    for (const bool subtable : {false, true}) {
        SCOPED_TRACE(subtable ? "subtable" : "table");
        // The builders' flag decides which list the parameters point back to; CopyLinkedValues
        // later uses this kind to choose between DestFields and DestSubFields.
        const int link = subtable ? kDestSubField : kDestField;
        FieldList parameters;
        std::string text;
        std::string error;

        ASSERT_TRUE(
            BuildUpdate(ConnectionInfo{}, goods, parameters, "goods", text, subtable, error))
            << error;
        // Two fields to set, Name and Price, plus the key ID twice, make four.
        ASSERT_EQ(parameters.size(), 4u);
        const int order[] = {0, 2, 1, 1};  // set fields first, then the key (may be NULL: twice)
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            const _FLD_INFO& parameter = parameters[i];
            // Parameter 0 comes from goods[0], parameter 1 from goods[2], and parameters 2 and 3
            // both from goods[1]; LinkIndex has to hold these source positions.
            const _FLD_INFO& field = goods[static_cast<std::size_t>(order[i])];
            EXPECT_EQ(parameter.FieldName, field.FieldName);
            EXPECT_EQ(parameter.SqlType, field.SqlType);
            EXPECT_EQ(parameter.Length, field.Length);
            EXPECT_EQ(parameter.Precision, field.Precision);
            EXPECT_EQ(parameter.Nullable, field.Nullable);
            EXPECT_EQ(parameter.Flag, field.Flag);
            EXPECT_EQ(parameter.ValueKind, field.ValueKind);
            EXPECT_EQ(parameter.ValueIndex, field.ValueIndex);
            EXPECT_EQ(parameter.ValueText, field.ValueText) << "UPDATE keeps the reference";
            EXPECT_EQ(parameter.LinkKind, link);
            EXPECT_EQ(parameter.LinkIndex, order[i]);
            EXPECT_EQ(parameter.Data.CType, field.Data.CType) << "a buffer of the field's type";
            // With a shared buffer, writing a parameter's value would also change the destination
            // field it was copied from.
            EXPECT_NE(parameter.Data.Buffer, field.Data.Buffer) << "a buffer of its own";
        }

        ASSERT_TRUE(
            BuildDelete(ConnectionInfo{}, goods, parameters, "goods", text, subtable, error))
            << error;
        // Just the key remains, again twice, and its link still says 1, the position in goods and
        // not the position in this shorter list.
        ASSERT_EQ(parameters.size(), 2u);
        EXPECT_EQ(parameters[0].ValueText, "ID") << "DELETE names the field";
        EXPECT_EQ(parameters[0].LinkIndex, 1);
        EXPECT_EQ(parameters[0].LinkKind, link);

        ASSERT_TRUE(
            BuildInsert(ConnectionInfo{}, goods, parameters, "goods", text, subtable, error))
            << error;
        // An insert has no where clause, so the nullable key is not doubled and the parameters
        // line up one to one with the fields.
        ASSERT_EQ(parameters.size(), 3u);
        EXPECT_EQ(parameters[0].ValueText, "src_Name");
        EXPECT_EQ(parameters[2].LinkIndex, 2);
    }
}

TEST(ChangeStatementsTest, BuildersFailWithCodes4And5And7AndLeaveNothingBehind) {
    // Has a key but nothing an update could set, which separates code 7 from the missing key of
    // the next list, code 5.
    const FieldList allN = {Field("ID", SQL_INTEGER, 0, 0, kFlagKey),
                            Field("NAME", SQL_VARCHAR, 10, 0, kFlagN)};
    const FieldList noKey = {Field("ID", SQL_INTEGER), Field("NAME", SQL_VARCHAR, 10)};
    const FieldList nothing;
    const FieldList good = {Field("ID", SQL_INTEGER, 0, 0, kFlagKey),
                            Field("NAME", SQL_VARCHAR, 10)};
    using Builder = bool (*)(const ConnectionInfo&, const FieldList&, FieldList&,
                             const std::string&, std::string&, bool, std::string&);
    // The three builders share one signature, so a case can hold a plain function pointer. The
    // fields member is a reference, so the lists above have to outlive the table. An empty table
    // name gives code 4, no key gives 5 for update and delete, and an update with nothing to set
    // gives 7, even when the key is missing too.
    const struct {
        const char* name;
        Builder build;
        const FieldList& fields;
        const char* table;
        unsigned code;  // 0: succeeds
    } cases[] = {
        {"insert, no table", BuildInsert, good, "", 4},
        {"update, no table", BuildUpdate, good, "", 4},
        {"delete, no table", BuildDelete, good, "", 4},
        {"update, every other field N", BuildUpdate, allN, "goods", 7},
        {"insert, every other field N", BuildInsert, allN, "goods", 0},
        {"delete, every other field N", BuildDelete, allN, "goods", 0},
        {"update, no key", BuildUpdate, noKey, "goods", 5},
        {"delete, no key", BuildDelete, noKey, "goods", 5},
        {"insert, no key", BuildInsert, noKey, "goods", 0},
        {"update, no fields: nothing to set comes first", BuildUpdate, nothing, "goods", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled beforehand so that the checks after a failure prove the builder emptied both
        // outputs and did not just leave them untouched.
        FieldList parameters = {Field("stale", SQL_INTEGER)};
        std::string text = "stale";
        std::string error;
        const bool built =
            c.build(ConnectionInfo{}, c.fields, parameters, c.table, text, false, error);
        if (c.code == 0) {
            EXPECT_TRUE(built) << error;
            EXPECT_FALSE(text.empty());
            continue;
        }
        EXPECT_FALSE(built);
        EXPECT_EQ(error, GetErrorText(c.code));
        EXPECT_EQ(text, "");
        EXPECT_TRUE(parameters.empty());
    }
}

// --- Linked values ------------------------------------------------------------

TEST(ChangeStatementsTest, CopyLinkedValuesConvertsFromTheLinkedListsOnly) {
    FieldList table = {Field("ID", SQL_INTEGER), Field("NAME", SQL_VARCHAR, 10)};
    table[0].Data.SetLong(42);
    table[1].Data.SetText("Nut");
    // The text is stored first and the NULL set after it, so the copy has to go by the null state
    // and not by the characters.
    table[1].Data.SetNull(true);
    FieldList subtable = {Field("QTY", SQL_DOUBLE)};
    subtable[0].Data.SetDouble(2.0);
    ExecutionContext context;
    // The context holds pointers, not copies: both lists have to outlive it, and the later change
    // to 2.5 is seen by the second call without setting the context again.
    context.DestFields = &table;
    context.DestSubFields = &subtable;

    FieldList parameters = {Field("ID", SQL_VARCHAR, 10), Field("NAME", SQL_VARCHAR, 10),
                            Field("QTY", SQL_INTEGER), Field("OTHER", SQL_INTEGER)};
    parameters[0].LinkKind = kDestField;
    parameters[0].LinkIndex = 0;
    parameters[1].LinkKind = kDestField;
    parameters[1].LinkIndex = 1;
    parameters[2].LinkKind = kDestSubField;
    parameters[2].LinkIndex = 0;
    // A source link does not belong to the destination lists. The context is given no source
    // fields here, and the call still has to succeed with this parameter in the list.
    parameters[3].LinkKind = kSourceField;
    parameters[3].LinkIndex = 0;
    // A marker value: if the copy touched this parameter, -1 would be replaced, for instance by
    // the 42 at index 0 of the table list.
    parameters[3].Data.SetLong(-1);

    std::string error;
    ASSERT_TRUE(CopyLinkedValues(context, parameters, error)) << error;
    EXPECT_STREQ(parameters[0].Data.GetText(), "42") << "converted to the parameter's type";
    EXPECT_TRUE(parameters[1].Data.IsNull()) << "a NULL stays NULL";
    // The double 2.0 has no fraction, so it fits the integer parameter exactly.
    EXPECT_EQ(parameters[2].Data.GetLong(), 2);
    EXPECT_EQ(parameters[3].Data.GetLong(), -1) << "another link is left alone";
    // A fraction would be lost in the integer parameter: the copy fails.
    subtable[0].Data.SetDouble(2.5);
    EXPECT_FALSE(CopyLinkedValues(context, parameters, error));
}

TEST(ChangeStatementsTest, CopyLinkedValuesFailsWithCode102NamingTheField) {
    FieldList table = {Field("WHEN", SQL_TYPE_DATE)};
    // A date has no conversion to the integer parameter below, which forces the copy to fail on
    // the value itself.
    table[0].Data.SetDate(2026, 12, 17);
    ExecutionContext context;
    context.DestFields = &table;

    FieldList parameters = {Field("P", SQL_INTEGER)};
    parameters[0].LinkKind = kDestField;
    parameters[0].LinkIndex = 0;
    std::string error;
    EXPECT_FALSE(CopyLinkedValues(context, parameters, error));
    // The list and the field exist here, so the message names the destination field WHEN and not
    // the parameter P.
    EXPECT_EQ(error, GetErrorText(102, "WHEN"));

    // A subtable link without a subtable list.
    parameters[0].LinkKind = kDestSubField;
    EXPECT_FALSE(CopyLinkedValues(context, parameters, error));
    // Without a list there is no destination field to name, so the message falls back on the
    // parameter's own name.
    EXPECT_EQ(error, GetErrorText(102, "P"));
}

// --- Table creation texts -----------------------------------------------------

_TYPE_INFO Type(const std::string& name, int dataType, int fixedPrecScale = 0,
                const std::string& createParams = "") {
    // Stands for one row of the data source's type list. Empty CreateParams describe a type that
    // takes no size, and fixedPrecScale 1 one whose precision and scale are fixed, such as money.
    _TYPE_INFO type;
    type.TypeName = name;
    type.DataType = dataType;
    type.FixedPrecScale = fixedPrecScale;
    type.CreateParams = createParams;
    return type;
}

// A column that may hold NULL.
_FLD_INFO NullableField(const std::string& name, int sqlType, int length = 0, int precision = 0,
                        int flag = kFlagNone) {
    _FLD_INFO field = Field(name, sqlType, length, precision, flag);
    field.Nullable = SQL_NULLABLE;
    return field;
}

TEST(ChangeStatementsTest, CreateTableTextsOfTheExample) {
    // Two steps are tested together: DescribeNewTable picks a type from the list for each source
    // field, and CreateTableStatements writes the texts from the result. ID has length 10, yet int
    // has no creation parameters and gets no size, while varchar takes one number and numeric
    // takes two.
    ConnectionInfo info;
    info.Types = {Type("int", SQL_INTEGER), Type("varchar", SQL_VARCHAR, 0, "max. length"),
                  Type("numeric", SQL_NUMERIC, 0, "precision,scale")};
    const FieldList source = {Field("ID", SQL_INTEGER, 10, 0, kFlagKey),
                              NullableField("NAME", SQL_VARCHAR, 40),
                              NullableField("PRICE", SQL_NUMERIC, 10, 2)};
    FieldList destination;
    std::string error;
    ASSERT_TRUE(DescribeNewTable(info, 1, destination, FieldList{}, source, "Goods", error))
        << error;
    // The order is part of the result: drop the old table, create the new one, then index it. The
    // index is named after the table with _pk added, and the plain table name is lower-cased while
    // the column names stay as given.
    EXPECT_EQ(CreateTableStatements(info, destination, "", "Goods"),
              (std::vector<std::string>{
                  "drop table goods",
                  "create table goods (ID int not null,NAME varchar(40),PRICE numeric(10,2))",
                  "create unique index goods_pk on goods (ID)"}))
        << "the key keeps its NOT NULL";
}

// Only a type that the data source lists with CREATE_PARAMS takes a size;
// a declaration taken whole from the same kind of data source stands as it
// is; NOT NULL follows the column.
TEST(ChangeStatementsTest, CreateTableSizesFollowTheType) {
    ConnectionInfo info;
    info.Types = {Type("money", SQL_DECIMAL, 1),
                  Type("numeric", SQL_NUMERIC, 0, "precision,scale"),
                  Type("char", SQL_CHAR, 0, "length"),
                  Type("varchar", SQL_VARCHAR, 0, "length"),
                  Type("binary", SQL_BINARY, 0, "length"),
                  Type("varbinary", SQL_VARBINARY, 0, "length"),
                  Type("bytea", SQL_VARBINARY),
                  Type("bool", SQL_BIT)};
    // All fields but L can hold NULL, even the keys A and J, so L alone gets not null: being a key
    // does not add it. For K, L and M the field's length is ignored because of the type's name,
    // whatever their SQL type.
    FieldList fields = {NullableField("A", SQL_CHAR, 3, 0, kFlagKey),
                        NullableField("B", SQL_VARCHAR, 40),
                        NullableField("C", SQL_BINARY, 8),
                        NullableField("D", SQL_VARBINARY, 16),
                        NullableField("E", SQL_NUMERIC, 12, 3),
                        NullableField("F", SQL_DECIMAL, 19, 4),
                        NullableField("G", SQL_INTEGER, 10),
                        NullableField("H", SQL_TYPE_DATE, 10),
                        NullableField("I", SQL_LONGVARCHAR, 65535),
                        NullableField("J", SQL_DOUBLE, 15, 2, kFlagKey),
                        NullableField("K", SQL_VARBINARY, 255),
                        Field("L", SQL_VARCHAR, 5),
                        NullableField("M", SQL_VARCHAR, 255),
                        NullableField("N", SQL_NUMERIC, 15, 4)};
    // Matched to the fields by position, A to N, so both lists have to keep the same length and
    // order. Setting TypeText directly leaves DescribeNewTable out of this test.
    const char* types[] = {"char",  "varchar", "binary", "varbinary", "numeric", "money", "int",
                           "date",  "text",    "float8", "bytea",     "bool",    "mood",  "numeric"};
    for (std::size_t i = 0; i < fields.size(); ++i) fields[i].TypeText = types[i];
    // Field N would otherwise become numeric(15,4) from its type and sizes; the declared text wins
    // and is written unchanged, with its brackets.
    fields[13].DeclaredType = "numeric(15,4)[]";
    EXPECT_EQ(CreateTableStatements(info, fields, "", "T"),
              (std::vector<std::string>{
                  "drop table t",
                  "create table t (A char(3),B varchar(40),C binary(8),D varbinary(16),E "
                  "numeric(12,3),F money,G int,H date,I text,J float8,K bytea,L bool not null,"
                  "M mood,N numeric(15,4)[])",
                  "create unique index t_pk on t (A,J)"}));
}

TEST(ChangeStatementsTest, CreateTableTextsQuoteOddNamesQualifyTheOwnerAndNeedNoKey) {
    ConnectionInfo info = LowerCaseSource();
    // The first name needs quotes as a reserved word, the second for its blank and capitals. The
    // owner Sales is quoted to keep its case, while the plain table name Goods is lower-cased.
    FieldList fields = {NullableField("order", SQL_INTEGER),
                        NullableField("Order Date", SQL_TYPE_DATE)};
    fields[0].TypeText = "int";
    fields[1].TypeText = "date";
    EXPECT_EQ(CreateTableStatements(info, fields, "Sales", "Goods"),
              (std::vector<std::string>{
                  "drop table \"Sales\".goods",
                  "create table \"Sales\".goods (\"order\" int,\"Order Date\" date)"}))
        << "no keys: no unique index";
    fields[0].Flag = kFlagKey;
    // The index is the last statement, hence back(). The suffix goes inside the quotes, since
    // "Order Lines"_pk would not be one identifier.
    EXPECT_EQ(CreateTableStatements(info, fields, "", "Order Lines").back(),
              "create unique index \"Order Lines_pk\" on \"Order Lines\" (\"order\")");
}

// --- Table creation on the data sources ---------------------------------------

// Runs one statement on an open connection: true when it succeeded.
bool Runs(SQLHDBC connection, const std::string& sql) {
    StatementHandle statement;
    // A handle that can't be allocated also counts as a failed statement.
    if (!statement.Allocate(connection))
        return false;
    // SQLExecDirect takes a pointer to non-const characters, so it gets a copy; SQL_NTS relies on
    // the terminating zero that std::string keeps.
    std::string text = sql;
    return Succeeded(
        SQLExecDirect(statement.Get(), reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS));
}

// The lower-cased column names of a table, in order, from the catalog.
std::vector<std::string> Columns(SQLHDBC connection, const std::string& table) {
    // A failed call and a missing table both give an empty list, which the tests read as no such
    // table.
    std::vector<std::string> names;
    StatementHandle statement;
    if (!statement.Allocate(connection))
        return names;
    std::string name = table;
    // The table name is a search pattern in SQLColumns, where an underscore matches any character;
    // the names looked up here contain none.
    if (!Succeeded(SQLColumns(statement.Get(), nullptr, 0, nullptr, 0,
                              reinterpret_cast<SQLCHAR*>(name.data()), SQL_NTS, nullptr, 0))) {
        return names;
    }
    while (Succeeded(SQLFetch(statement.Get()))) {
        char column[256] = "";
        SQLLEN length = 0;
        // Column 4 of the result is COLUMN_NAME. The rows arrive in the order of the table's
        // columns, so the list can be compared as a sequence.
        SQLGetData(statement.Get(), 4, SQL_C_CHAR, column, sizeof column, &length);
        std::string text = column;
        // The cast to unsigned char is needed because tolower is undefined for negative char
        // values other than EOF.
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        names.push_back(text);
    }
    return names;
}

// The unique indexes of a table with their columns: "name(col,...)", lower case.
std::vector<std::string> UniqueIndexes(SQLHDBC connection, const std::string& table) {
    std::vector<std::string> indexes;
    StatementHandle statement;
    if (!statement.Allocate(connection))
        return indexes;
    std::string name = table;
    // SQL_INDEX_UNIQUE leaves out indexes that allow duplicates, so an entry here shows both that
    // the index exists and that it is unique.
    if (!Succeeded(SQLStatistics(statement.Get(), nullptr, 0, nullptr, 0,
                                 reinterpret_cast<SQLCHAR*>(name.data()), SQL_NTS, SQL_INDEX_UNIQUE,
                                 SQL_QUICK))) {
        return indexes;
    }
    while (Succeeded(SQLFetch(statement.Get()))) {
        char index[256] = "";
        char column[256] = "";
        SQLLEN length = 0;
        // Column 6 is INDEX_NAME, which is NULL in the row describing the table as a whole. The
        // indicator has to be checked before the buffer is used.
        SQLGetData(statement.Get(), 6, SQL_C_CHAR, index, sizeof index, &length);
        if (length == SQL_NULL_DATA)
            continue;  // the table's own statistics row
        // Column 9 is COLUMN_NAME, one index column per row, so the single key ID gives the one
        // entry goods_pk(id). It is read after column 6 because a driver may require ascending
        // column order.
        SQLGetData(statement.Get(), 9, SQL_C_CHAR, column, sizeof column, &length);
        std::string text = std::string(index) + "(" + column + ")";
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        indexes.push_back(text);
    }
    return indexes;
}

// Tests change this list by position, so its order matters: 0 is the key, 1 the text column and 2
// the numeric one. With one key, goods gets an index on id alone.
FieldList ExampleSource() {
    return {Field("ID", SQL_INTEGER, 10, 0, kFlagKey), Field("NAME", SQL_VARCHAR, 40),
            Field("PRICE", SQL_NUMERIC, 10, 2)};
}

// Gives each test its own database on the data source named by the parameter. CreateTable receives
// m_info and no connection handle, so SetUp has to connect first and load m_info from the open
// connection. A failed assertion in SetUp keeps the test body from running.
class CreateTableDbTest : public ::testing::TestWithParam<test::Dbms> {
protected:
    void SetUp() override {
        m_connect = test::FreshDatabase(GetParam(), m_dir);
        ASSERT_FALSE(m_connect.empty());
        std::string error;
        ASSERT_TRUE(m_connection.Connect(SharedEnvironment(), m_connect, error)) << error;
        LoadConnectionInfo(m_connection.Get(), m_info);
    }

    // Members are destroyed in reverse order, so the connection goes before the directory that was
    // handed to FreshDatabase.
    test::TempDir m_dir;
    std::string m_connect;
    ConnectionHandle m_connection;
    ConnectionInfo m_info;
};

TEST_P(CreateTableDbTest, CreatesTheTableWithItsUniqueIndexAndReplacesIt) {
    FieldList destination;
    std::string error;
    ASSERT_TRUE(
        CreateTable(m_info, 1, destination, FieldList{}, ExampleSource(), "", "Goods", error))
        << error;
    // Plain names take the case the data source keeps unquoted names in.
    std::vector<std::string> names = Names(destination);
    for (std::string& name : names) {
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"id", "name", "price"}));
    EXPECT_EQ(Columns(m_connection.Get(), "goods"),
              (std::vector<std::string>{"id", "name", "price"}));
    EXPECT_EQ(UniqueIndexes(m_connection.Get(), "goods"),
              (std::vector<std::string>{"goods_pk(id)"}));
    EXPECT_TRUE(Runs(m_connection.Get(), "insert into goods values (1, 'Nut', 1.25)"));
    // Just the id repeats; name and price differ, so the unique index on id is what refuses the
    // row.
    EXPECT_FALSE(Runs(m_connection.Get(), "insert into goods values (1, 'Bolt', 2)"))
        << "the index is unique";

    // Another connection sees the table: the DDL is committed.
    EXPECT_EQ(test::QueryRows(m_connect, "select id, name from goods"),
              (std::vector<std::vector<std::string>>{{"1", "Nut"}}));

    // Created again, the table is new and empty.
    ASSERT_TRUE(
        CreateTable(m_info, 1, destination, FieldList{}, ExampleSource(), "", "goods", error))
        << error;
    // The row with Nut is gone, so the old table was dropped and not kept. The second call wrote
    // goods where the first wrote Goods, and both have to reach the same table.
    EXPECT_TRUE(test::QueryRows(m_connect, "select id from goods").empty());
    EXPECT_EQ(UniqueIndexes(m_connection.Get(), "goods"),
              (std::vector<std::string>{"goods_pk(id)"}));
}

TEST_P(CreateTableDbTest, AFailedCreateGivesCode40WithTheDiagnostic) {
    FieldList source = ExampleSource();
    source[1].FieldName = "id";  // a second column of that name
    FieldList destination;
    std::string error;
    EXPECT_FALSE(CreateTable(m_info, 1, destination, FieldList{}, source, "", "goods", error));
    // With an empty detail the message is reduced to its fixed part. The data source's own words
    // differ from one to the next, so the test compares this start and asks that something follows
    // it.
    const std::string prefix = GetErrorText(40, "");
    ASSERT_GT(error.size(), prefix.size()) << error;
    EXPECT_EQ(error.substr(0, prefix.size()), prefix);
    EXPECT_TRUE(Columns(m_connection.Get(), "goods").empty());
}

// A column the data source refuses is named with its type in front of the
// data source's message.
TEST_P(CreateTableDbTest, ARefusedColumnIsNamedWithItsType) {
    FieldList source = ExampleSource();
    // This type is written as it stands when source and destination are the same kind of data
    // source, which the last argument of the call below states by passing the destination's own
    // DbmsName.
    source[1].DeclaredType = "no_such_type";
    FieldList destination;
    std::string error;
    const bool created = CreateTable(m_info, 1, destination, FieldList{}, source, "", "goods",
                                     error, m_info.DbmsName);
    // The three data sources part ways here: SQLite accepts the unknown type, PostgreSQL gets text
    // in its place, and MariaDB refuses the statement, so the checks of the message below are
    // reached on MariaDB alone.
    EXPECT_EQ(created, GetParam() != test::Dbms::MariaDb) << error;
    const std::string prefix = GetErrorText(40, "NAME no_such_type\n");
    if (GetParam() == test::Dbms::Sqlite) {
        // SQLite takes any type name.
        EXPECT_TRUE(error.empty()) << error;
        return;
    }
    if (GetParam() == test::Dbms::Postgres) {
        // PostgreSQL's own check finds no such type: the column becomes text.
        EXPECT_TRUE(error.empty()) << error;
        EXPECT_EQ(destination[1].TypeText, "text");
        return;
    }
    ASSERT_GT(error.size(), prefix.size()) << error;
    EXPECT_EQ(error.substr(0, prefix.size()), prefix) << error;
    EXPECT_TRUE(Columns(m_connection.Get(), "goods").empty());
}

TEST_P(CreateTableDbTest, ATableWithoutKeysIsCreatedWithoutIndexAndNoNameFailsFirst) {
    FieldList source = ExampleSource();
    // The example's single key flag is removed, so there is no column left to index, yet the
    // creation still has to succeed.
    source[0].Flag = kFlagNone;
    FieldList destination;
    std::string error;
    ASSERT_TRUE(CreateTable(m_info, 1, destination, FieldList{}, source, "", "goods", error))
        << error;
    EXPECT_EQ(Columns(m_connection.Get(), "goods"),
              (std::vector<std::string>{"id", "name", "price"}));
    EXPECT_TRUE(UniqueIndexes(m_connection.Get(), "goods").empty());
    // The same code 4 that the builders give for an empty table name, here with a source that is
    // otherwise valid.
    EXPECT_FALSE(CreateTable(m_info, 1, destination, FieldList{}, ExampleSource(), "", "", error));
    EXPECT_EQ(error, GetErrorText(4));
}

// Runs every test of the fixture once per data source and adds the data source's name to the
// test's name, so a failure shows where it happened.
INSTANTIATE_TEST_SUITE_P(AllDbms, CreateTableDbTest, ::testing::ValuesIn(test::AllDbms()),
                         [](const auto& info) { return test::DbmsName(info.param); });

// Index names are shared by the tables of a database on SQLite and
// PostgreSQL, so a name already taken makes the index fail.
TEST(CreateTableIndexTest, AFailedIndexGivesCode41) {
    // MariaDB is left out because its index names belong to their table, so the same name on
    // another table would not clash.
    for (const test::Dbms dbms : {test::Dbms::Sqlite, test::Dbms::Postgres}) {
        SCOPED_TRACE(test::DbmsName(dbms));
        test::TempDir dir;
        const std::string connect = test::FreshDatabase(dbms, dir);
        ASSERT_FALSE(connect.empty());
        // CreateTable derives goods_pk from the table name goods; taking that name on another
        // table lets the create succeed and the index fail.
        test::ExecSql(connect,
                      {"create table other (x int)", "create unique index goods_pk on other (x)"});
        ConnectionHandle connection;
        std::string error;
        ASSERT_TRUE(connection.Connect(SharedEnvironment(), connect, error)) << error;
        ConnectionInfo info;
        LoadConnectionInfo(connection.Get(), info);
        FieldList destination;
        EXPECT_FALSE(
            CreateTable(info, 1, destination, FieldList{}, ExampleSource(), "", "goods", error));
        const std::string prefix = GetErrorText(41, "");
        ASSERT_GT(error.size(), prefix.size()) << error;
        EXPECT_EQ(error.substr(0, prefix.size()), prefix);
        EXPECT_EQ(Columns(connection.Get(), "goods"),
                  (std::vector<std::string>{"id", "name", "price"}))
            << "the table stays created";
    }
}

// A NUMERIC whose type has a fixed precision and scale (money) takes no size.
TEST(CreateTableMoneyTest, MoneyIsCreatedWithoutSizeOnPostgreSql) {
    test::TempDir dir;
    const std::string connect = test::FreshDatabase(test::Dbms::Postgres, dir);
    ASSERT_FALSE(connect.empty());
    ConnectionHandle connection;
    std::string error;
    ASSERT_TRUE(connection.Connect(SharedEnvironment(), connect, error)) << error;
    ConnectionInfo info;
    LoadConnectionInfo(connection.Get(), info);
    // The driver leaves money out of its type list; the server has it.
    info.Types.insert(info.Types.begin(), Type("money", SQL_NUMERIC, 1));

    FieldList destination;
    ASSERT_TRUE(CreateTable(info, 1, destination, FieldList{}, ExampleSource(), "", "goods", error))
        << error;
    EXPECT_EQ(destination[2].TypeText, "money");
    // TypeText shows just what was chosen, so the server is asked what it stored. PostgreSQL
    // refuses money with a size, so writing money(10,2) would already have failed the creation.
    EXPECT_EQ(test::QueryRows(connect,
                              "select data_type from information_schema.columns where "
                              "table_name = 'goods' and column_name = 'price'"),
              (std::vector<std::vector<std::string>>{{"money"}}));
}

// Without autocommit the DDL is committed, and on a PostgreSQL connection
// that keeps a failed statement's transaction aborted (Protocol=7.4-0) the
// failed DROP of a missing table does not keep the CREATE from running.
TEST(CreateTableManualCommitTest, ManualCommitOnPostgreSqlCreatesAndCommits) {
    test::TempDir dir;
    const std::string fresh = test::FreshDatabase(test::Dbms::Postgres, dir);
    ASSERT_FALSE(fresh.empty());
    const std::string connect = test::WithAttribute(fresh, "Protocol", "7.4-0");
    ConnectionHandle connection;
    std::string error;
    ASSERT_TRUE(connection.Connect(SharedEnvironment(), connect, error)) << error;
    ASSERT_TRUE(Succeeded(SQLSetConnectAttr(connection.Get(), SQL_ATTR_AUTOCOMMIT,
                                            reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)));
    // The connection really keeps an aborted transaction.
    EXPECT_FALSE(Runs(connection.Get(), "drop table nowhere"));
    EXPECT_FALSE(Runs(connection.Get(), "select 1"));
    // Ends the aborted transaction, as the queries that follow on this connection would be refused
    // too.
    SQLEndTran(SQL_HANDLE_DBC, connection.Get(), SQL_ROLLBACK);

    ConnectionInfo info;
    LoadConnectionInfo(connection.Get(), info);
    FieldList destination;
    // The table goods does not exist yet, so the leading drop fails just like the one above, and
    // the create has to run in spite of it.
    ASSERT_TRUE(CreateTable(info, 1, destination, FieldList{}, ExampleSource(), "", "goods", error))
        << error;
    EXPECT_EQ(Columns(connection.Get(), "goods"),
              (std::vector<std::string>{"id", "name", "price"}));
    EXPECT_TRUE(test::QueryRows(connect, "select id from goods").empty())
        << "another connection sees the committed table";
    // Looks for the index from outside the connection as well, so it is shown to be committed
    // along with the table.
    EXPECT_EQ(
        test::QueryRows(connect, "select count(*) from pg_indexes where indexname = 'goods_pk'"),
        (std::vector<std::vector<std::string>>{{"1"}}));
}

}  // namespace
}  // namespace vesmar
