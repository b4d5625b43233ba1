/*
 * Checks how table and query columns are described, merged with a field map and marked as keys,
 * and how key links, change marks and row snapshots are built on such field lists. The first half
 * needs no database: it feeds hand-made type lists and field lists to the functions and compares
 * the result field by field. The second half opens a fresh database through a fixture, loads the
 * connection's description, creates tables and then describes them. That half runs once per
 * supported DBMS, and a last group on PostgreSQL checks how a table is found among several
 * schemas. Expected failures are compared with the full text built by GetErrorText, so the number
 * and the name in a message both count.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/db/Catalog.h"
#include "engine/db/ConnectionInfo.h"
#include "engine/db/Odbc.h"
#include "engine/db/RowInfo.h"
#include "engine/db/TypeNames.h"
#include "res/ErrorText.h"
#include "tests/support/TestSupport.h"

namespace vesmar {
namespace {

// Scheme numbers handed to DescribeNewTable and DescribeTable. With kColumns the field map
// supplies the flags and values of the result; with kCopy and kComplex the existing columns are
// the starting point and the map changes some of them.
constexpr int kColumns = 0;
constexpr int kCopy = 1;
constexpr int kComplex = 2;

// The defaults make Field("A") an unflagged field with an empty literal value, since kind 0 is
// kLiteral. Tests rely on this when they check that a field was left alone.
_FLD_INFO Field(const std::string& name, int flag = 0, int kind = 0, const std::string& value = "",
                int sqlType = 0, int length = 0, int precision = 0) {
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

// What a described field must look like after merging.
struct Expected {
    std::string name;
    // Tables below write the flag as a plain number: 1 is kFlagKey, 2 is kFlagN, 5 is kFlagT.
    int flag;
    // Written as a number as well: 0 kLiteral, 2 kParameter, 4 kSourceField, 8 kSameName, 9
    // kFunction. Renumbering those constants would break the expectations below even if the
    // behaviour stayed the same.
    int kind;
    std::string value;
};

// Compares names with their exact spelling, so a case also pins whether the map's or the table's
// upper and lower case survives. It has to return void, because a fatal gtest assertion is a plain
// return; a size mismatch therefore ends this helper but not the calling test.
void ExpectFields(const FieldList& fields, const std::vector<Expected>& expected,
                  const std::string& label) {
    // Checked before the loop, which indexes fields by the length of expected and would otherwise
    // read past a shorter list.
    ASSERT_EQ(fields.size(), expected.size()) << label;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(fields[i].FieldName, expected[i].name) << label << ", field " << i;
        EXPECT_EQ(fields[i].Flag, expected[i].flag) << label << ", " << expected[i].name;
        EXPECT_EQ(fields[i].ValueKind, expected[i].kind) << label << ", " << expected[i].name;
        EXPECT_EQ(fields[i].ValueText, expected[i].value) << label << ", " << expected[i].name;
    }
}

// `base` with some entries replaced.
std::vector<Expected> Replaced(std::vector<Expected> base,
                               const std::vector<std::pair<std::size_t, Expected>>& changes) {
    // Takes base by value, so the shared list of a test stays intact between cases. The index is
    // not checked and must lie within base.
    for (const auto& [index, e] : changes) base[index] = e;
    return base;
}

// Keeps the order of the field list, not that of an index, and compares the flag for equality, so
// a field with another non-zero flag is not a key here.
std::vector<std::string> KeyNames(const FieldList& fields) {
    std::vector<std::string> keys;
    for (const _FLD_INFO& field : fields) {
        if (field.Flag == kFlagKey)
            keys.push_back(field.FieldName);
    }
    return keys;
}

// --- Type codes and the type list -----------------------------------------

TEST(CatalogTypesTest, NarrowSqlTypeTurnsNationalTypesIntoTheirNarrowTwins) {
    // The first three pairs are the codes that change: -8 to 1, -9 to 12 and -10 to -1. The rest
    // must come back as they went in, including the narrow twins themselves, the neighbouring -11
    // and 0.
    const int cases[][2] = {{-8, 1}, {-9, 12}, {-10, -1}, {1, 1}, {12, 12},   {-1, -1},
                            {4, 4},  {91, 91}, {93, 93},  {9, 9}, {-11, -11}, {0, 0}};
    for (const auto& c : cases) EXPECT_EQ(NarrowSqlType(c[0]), c[1]) << "code " << c[0];
}

TEST(CatalogTypesTest, FindTypePrefersTheExactCodeThenAnEquivalentOne) {
    ConnectionInfo info;
    // The order matters. nvarchar stands before varchar, so code 12 gives index 1 only if an exact
    // match beats an earlier equivalent one. There is no entry for 1, 11 or 91, which forces the
    // equivalent search: 1 ends at nchar (4), 11 at datetime (2) and 91 at date (3).
    const std::pair<const char*, int> types[] = {{"nvarchar", -9}, {"varchar", 12},
                                                 {"datetime", 93}, {"date", 9},
                                                 {"nchar", -8},    {"int", 4}};
    for (const auto& [name, code] : types) {
        _TYPE_INFO type;
        type.TypeName = name;
        type.DataType = code;
        info.Types.push_back(type);
    }
    const struct {
        int code;
        int index;
    } cases[] = {
        {12, 1}, {-9, 0}, {93, 2}, {11, 2},  {9, 3},   {91, 3}, {1, 4},
        {-8, 4}, {4, 5},  {7, -1}, {10, -1}, {-1, -1}, {0, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindType(info, c.code), c.index) << "code " << c.code;
        // TypeInfoOf must agree with FindType. For a code with no match, index -1, it gives an
        // entry with an empty name and data type 0 instead of failing.
        _TYPE_INFO found = TypeInfoOf(info, c.code);
        EXPECT_EQ(found.TypeName, c.index < 0 ? "" : info.Types[c.index].TypeName) << c.code;
        EXPECT_EQ(found.DataType, c.index < 0 ? 0 : info.Types[c.index].DataType) << c.code;
    }
}

// --- DescribeNewTable on a fixed type list -------------------------------

ConnectionInfo InfoWithTypes() {
    // Deliberately short: with no numeric, date, char or smallint entry, the columns of
    // SourceColumns cannot all keep their own type, and DescribeNewTable has to pick a substitute.
    ConnectionInfo info;
    const std::pair<const char*, int> types[] = {
        {"int", 4}, {"nvarchar", -9}, {"varchar", 12}, {"double", 8}, {"timestamp", 93}};
    for (const auto& [name, code] : types) {
        _TYPE_INFO type;
        type.TypeName = name;
        type.DataType = code;
        info.Types.push_back(type);
    }
    return info;
}

// ID and NAME have types that InfoWithTypes lists. The others need a substitute: 2 becomes double,
// 91 timestamp, 1 varchar and 5 int. ID is the single key, which the rename and override cases
// depend on.
FieldList SourceColumns() {
    return {Field("ID", kFlagKey, 0, "", 4),    Field("NAME", 0, 0, "", 12, 40),
            Field("PRICE", 0, 0, "", 2, 10, 2), Field("BORN", 0, 0, "", 91),
            Field("CODE", 0, 0, "", 1, 5),      Field("SMALL", 0, 0, "", 5)};
}

TEST(DescribeNewTableTest, CopiesSourceColumnsWithSubstitutedTypes) {
    ConnectionInfo info = InfoWithTypes();
    // The leftover entry shows that the destination is replaced and not appended to: with it kept,
    // the size check below would see 7 fields instead of 6.
    FieldList destination = {Field("stale")};
    std::string error;
    ASSERT_TRUE(DescribeNewTable(info, kCopy, destination, {}, SourceColumns(), "Goods", error))
        << error;
    // Length and precision are carried over even when the type changes. PRICE comes in as type 2
    // with 10 and 2 and leaves as double, still with 10 and 2. The C type follows the substituted
    // type, not the source type.
    const struct {
        const char* name;
        int sqlType;
        const char* typeText;
        int length;
        int precision;
        int cType;
    } expected[] = {
        {"ID", 4, "int", 0, 0, SQL_C_SLONG},
        {"NAME", 12, "varchar", 40, 0, SQL_C_CHAR},
        {"PRICE", 8, "double", 10, 2, SQL_C_DOUBLE},
        // A date type keeps the code the data source lists.
        {"BORN", 93, "timestamp", 0, 0, SQL_C_TIMESTAMP},
        {"CODE", 12, "varchar", 5, 0, SQL_C_CHAR},
        {"SMALL", 4, "int", 0, 0, SQL_C_SLONG},
    };
    ASSERT_EQ(destination.size(), std::size(expected));
    for (std::size_t i = 0; i < destination.size(); ++i) {
        const _FLD_INFO& f = destination[i];
        EXPECT_EQ(f.FieldName, expected[i].name);
        EXPECT_EQ(f.SqlType, expected[i].sqlType) << f.FieldName;
        EXPECT_EQ(f.TypeText, expected[i].typeText) << f.FieldName;
        EXPECT_EQ(f.Length, expected[i].length) << f.FieldName;
        EXPECT_EQ(f.Precision, expected[i].precision) << f.FieldName;
        EXPECT_EQ(f.Data.CType, expected[i].cType) << f.FieldName;
        EXPECT_EQ(f.ValueKind, kSameName) << f.FieldName;
        EXPECT_EQ(f.ValueText, expected[i].name) << f.FieldName;
        // The key flag of the source column survives the copy, and no other column gains one.
        EXPECT_EQ(f.Flag, i == 0 ? kFlagKey : kFlagNone) << f.FieldName;
    }
    // Room for at least 40 characters and the terminating NUL.
    EXPECT_GE(destination[1].Data.BufferLength, 41);
}

TEST(DescribeNewTableTest, AppliesTheFieldMapToCopiedColumns) {
    // The result with an empty map: source names, the key flag on ID and kind 8 with the column's
    // own name as value. Successful cases are written as changes to this list, so an unintended
    // change to another column shows up too.
    const std::vector<Expected> copied = {{"ID", 1, 8, "ID"},       {"NAME", 0, 8, "NAME"},
                                          {"PRICE", 0, 8, "PRICE"}, {"BORN", 0, 8, "BORN"},
                                          {"CODE", 0, 8, "CODE"},   {"SMALL", 0, 8, "SMALL"}};
    auto with = [&](std::size_t index, Expected e) { return Replaced(copied, {{index, e}}); };
    const struct {
        const char* label;
        // For kSameName the field name is the new name and the value text the old one, so
        // {"TITLE", kSameName, "NAME"} turns NAME into TITLE and keeps NAME as the value to read.
        // With the other kinds the field name selects the column to override, ignoring case.
        FieldList map;
        unsigned code;  // 0: success
        // The name the message must carry. A refused rename reports the old name if that column is
        // a key or missing, but the new name if it is already taken. A refused override reports
        // the name as the map spells it, "id" for the column ID.
        std::string argument;
        // Left empty for failing cases, where the destination is not looked at. An empty literal
        // is not a value: it changes the flag but leaves name, kind and value text as copied. In
        // the double rename the map is applied in order: TITLE first frees the name NAME, which
        // CODE can then take.
        std::vector<Expected> fields;
    } cases[] = {
        {"NEW=<OLD renames",
         {Field("TITLE", 0, kSameName, "NAME")},
         0,
         "",
         with(1, {"TITLE", 0, 8, "NAME"})},
        {"renaming onto an existing column",
         {Field("PRICE", 0, kSameName, "NAME")},
         114,
         "PRICE",
         {}},
        {"a column keeps its own name",
         {Field("name", 2, kSameName, "NAME")},
         0,
         "",
         with(1, {"name", 2, 8, "NAME"})},
        {"renaming a key", {Field("X", 0, kSameName, "ID")}, 113, "ID", {}},
        {"renaming a missing column", {Field("X", 0, kSameName, "NOPE")}, 83, "NOPE", {}},
        {"overriding a missing column", {Field("NOPE", 0, kLiteral, "1")}, 86, "NOPE", {}},
        {"overriding a key", {Field("id", 0, kSourceField, "ID")}, 112, "id", {}},
        {"empty literal keeps the copy",
         {Field("name", kFlagN, kLiteral, "")},
         0,
         "",
         with(1, {"NAME", 2, 8, "NAME"})},
        {"literal value",
         {Field("PRICE", 0, kLiteral, "9.5")},
         0,
         "",
         with(2, {"PRICE", 0, 0, "9.5"})},
        {"parameter and new key",
         {Field("SMALL", kFlagKey, kParameter, "P")},
         0,
         "",
         with(5, {"SMALL", 1, 2, "P"})},
        {"second rename after the first",
         {Field("TITLE", 0, kSameName, "NAME"), Field("NAME", 0, kSameName, "CODE")},
         0,
         "",
         Replaced(copied, {{1, {"TITLE", 0, 8, "NAME"}}, {4, {"NAME", 0, 8, "CODE"}}})},
    };
    ConnectionInfo info = InfoWithTypes();
    for (const auto& c : cases) {
        // Both schemes must give the same fields and the same messages for a new table, so each
        // case runs twice with a new destination.
        for (int scheme : {kCopy, kComplex}) {
            FieldList destination;
            std::string error;
            bool ok =
                DescribeNewTable(info, scheme, destination, c.map, SourceColumns(), "goods", error);
            std::string label = std::string(c.label) + ", scheme " + std::to_string(scheme);
            if (c.code != 0) {
                EXPECT_FALSE(ok) << label;
                // The whole message is compared, so a failure for a different reason than the
                // intended one does not pass.
                EXPECT_EQ(error, GetErrorText(c.code, c.argument)) << label;
                continue;
            }
            ASSERT_TRUE(ok) << label << ": " << error;
            ExpectFields(destination, c.fields, label);
        }
    }
}

TEST(DescribeNewTableTest, TakesColumnsFromTheFieldMapWithSchemeColumns) {
    ConnectionInfo info = InfoWithTypes();
    // Here each map item has its own type and length, since the map alone defines the table. The
    // source columns are passed as well, but none of them may be added: the result has the three
    // map fields, not six more.
    FieldList map = {Field("ID", kFlagKey, kSourceField, "ID", 4),
                     Field("TITLE", 0, kSourceField, "NAME", 12, 30),
                     Field("STAMP", kFlagT, kLiteral, "", 93)};
    FieldList destination;
    std::string error;
    ASSERT_TRUE(DescribeNewTable(info, kColumns, destination, map, SourceColumns(), "g", error))
        << error;
    // kSourceField stays as it is, unlike the copying schemes, which turn columns into kSameName.
    // The empty literal of STAMP is also kept, because there is no copied value for it to fall
    // back on.
    ExpectFields(destination, {{"ID", 1, 4, "ID"}, {"TITLE", 0, 4, "NAME"}, {"STAMP", 5, 0, ""}},
                 "columns");
    EXPECT_EQ(destination[1].SqlType, 12);
    EXPECT_EQ(destination[1].TypeText, "varchar");
    // 30 is the length from the map item; the source column NAME, which supplies the value, has
    // 40. The map wins.
    EXPECT_EQ(destination[1].Length, 30);
    EXPECT_EQ(destination[2].SqlType, 93);
    EXPECT_EQ(destination[2].TypeText, "timestamp");
}

// A created table needs no key: without one it gets no unique index.
TEST(DescribeNewTableTest, ATableWithoutKeysIsDescribed) {
    ConnectionInfo info = InfoWithTypes();
    FieldList noKey = {Field("A", 0, kSourceField, "A", 4)};
    const FieldList none;
    for (const int scheme : {kColumns, kCopy}) {
        FieldList destination;
        std::string error;
        // The same keyless column is given as the map under kColumns and as the source under
        // kCopy, with the other list empty, so both ways of building a table are covered.
        EXPECT_TRUE(DescribeNewTable(info, scheme, destination, scheme == kColumns ? noKey : none,
                                     scheme == kCopy ? noKey : none, "t", error))
            << error;
        ASSERT_EQ(destination.size(), 1u);
        EXPECT_EQ(destination[0].Flag, kFlagNone);
    }
}

TEST(DescribeNewTableTest, FailsWithoutTableOrASupportedType) {
    ConnectionInfo info = InfoWithTypes();
    FieldList noKey = {Field("A", 0, kSourceField, "A", 4)};
    // ID has a type the list can serve, PIC with -4 has none. The message must therefore name PIC,
    // the column that failed, and not simply the first one.
    FieldList blob = {Field("ID", kFlagKey, 0, "", 4), Field("PIC", 0, 0, "", -4)};
    // A map item with type 0 has nothing to look up, so kColumns cannot describe it and reports
    // the same error 99 as for an unsupported type.
    FieldList untyped = {Field("ID", kFlagKey, kSourceField, "ID", 0)};
    const struct {
        const char* label;
        int scheme;
        // Null here and in source stands for an empty list, which the call below replaces with
        // none.
        const FieldList* map;
        const FieldList* source;
        const char* table;
        unsigned code;
        const char* argument;
    } cases[] = {
        {"empty table name", kCopy, nullptr, nullptr, "", 4, ""},
        {"unsupported type", kCopy, nullptr, &blob, "t", 99, "PIC"},
        {"map item without type", kColumns, &untyped, nullptr, "t", 99, "ID"},
    };
    const FieldList none;
    for (const auto& c : cases) {
        FieldList destination;
        std::string error;
        EXPECT_FALSE(DescribeNewTable(info, c.scheme, destination, c.map ? *c.map : none,
                                      c.source ? *c.source : none, c.table, error))
            << c.label;
        EXPECT_EQ(error, GetErrorText(c.code, c.argument)) << c.label;
    }
}

// --- LinkKeys, MarkOnChangeFields, SnapshotRow --------------------------

TEST(LinkKeysTest, PointsKeysAtTheDestinationFieldsThatTakeTheirValues) {
    // The value text is what gets matched, not the field name. Y and Z both refer to "code"
    // without regard to case, but one through a subtable and the other through the source, so the
    // kind has to decide between them.
    FieldList destination = {Field("X", 0, kSourceField, "id"),
                             Field("Y", 0, kSourceSubField, "code"),
                             Field("Z", 0, kSourceField, "CODE"), Field("W", 0, kDestField, "id")};
    // "CODE" gives 2 for the source and 1 for the subtable. "id" in a subtable gives -1 although X
    // and W both mention it, because neither is a subtable reference. "W" gives -1 since a field's
    // own name does not make it a referrer.
    const struct {
        const char* name;
        bool subtable;
        int index;
    } referrers[] = {{"ID", false, 0}, {"code", false, 2}, {"CODE", true, 1},
                     {"id", true, -1}, {"W", false, -1},   {"nope", false, -1}};
    for (const auto& r : referrers) {
        EXPECT_EQ(FindReferrer(destination, r.name, r.subtable), r.index)
            << r.name << (r.subtable ? " (subtable)" : "");
    }

    // NAME carries no key flag and must pass through untouched. The two keys are redirected from
    // the source to the destination: CODE ends as kDestField with index 2 and text "Z", skipping Y
    // at index 1.
    FieldList keys = {Field("ID", kFlagKey, kSourceField, "ID"), Field("NAME"),
                      Field("CODE", kFlagKey, kSourceField, "CODE")};
    std::string error;
    ASSERT_TRUE(LinkKeys(keys, false, destination, error)) << error;
    EXPECT_EQ(keys[0].ValueKind, kDestField);
    EXPECT_EQ(keys[0].ValueIndex, 0);
    EXPECT_EQ(keys[0].ValueText, "X");
    EXPECT_EQ(keys[2].ValueKind, kDestField);
    EXPECT_EQ(keys[2].ValueIndex, 2);
    EXPECT_EQ(keys[2].ValueText, "Z");
    EXPECT_EQ(keys[1].ValueKind, kLiteral);
    EXPECT_EQ(keys[1].ValueText, "");

    // Keys are linked in list order. CODE finds Y and is linked; ID then finds no subtable
    // reference and the call fails with 85.
    FieldList subKeys = {Field("CODE", kFlagKey), Field("ID", kFlagKey)};
    EXPECT_FALSE(LinkKeys(subKeys, true, destination, error));
    EXPECT_EQ(error, GetErrorText(85, "ID"));
    // A failed call does not undo earlier links, so after a false result the key list may be
    // partly converted. Subtable keys get kDestSubField instead of kDestField.
    EXPECT_EQ(subKeys[0].ValueKind, kDestSubField);
    EXPECT_EQ(subKeys[0].ValueIndex, 1);
    EXPECT_EQ(subKeys[0].ValueText, "Y");
}

// The command text is the same each time, as the tests vary the event and the watched field and
// nothing else.
_CMD_INFO Command(int event, const std::string& field) {
    _CMD_INFO command;
    command.Event = event;
    command.FieldName = field;
    command.Command = "update t set a = 1";
    return command;
}

TEST(MarkOnChangeFieldsTest, MarksWatchedFieldsAndRefusesFlaggedOnes) {
    // A is watched twice, in two spellings. The second command must not be refused because the
    // first one has just set kFlagOnChange. B and C belong to other events and stay unmarked, and
    // a command on an unknown field is skipped without an error.
    FieldList destination = {Field("A"), Field("B"), Field("C")};
    CommandList commands;
    commands.push_back(Command(kOnChange, "a"));
    commands.push_back(Command(kOnChange, "A"));
    commands.push_back(Command(kOnInsert, "B"));
    commands.push_back(Command(kReChange, "C"));
    commands.push_back(Command(kOnChange, "NOT_A_FIELD"));
    std::string error;
    ASSERT_TRUE(MarkOnChangeFields(destination, commands, error)) << error;
    EXPECT_EQ(destination[0].Flag, kFlagOnChange);
    EXPECT_EQ(destination[1].Flag, kFlagNone);
    EXPECT_EQ(destination[2].Flag, kFlagNone);

    // A field that already has a flag on entry cannot be watched, and that includes kFlagOnChange
    // itself. The message uses the field's spelling "K", not the "k" of the command, and the old
    // flag stays in place.
    for (int flag : {kFlagKey, kFlagN, kFlagOnChange, kFlagF, kFlagT}) {
        FieldList flagged = {Field("A"), Field("K", flag)};
        CommandList watch;
        watch.push_back(Command(kOnChange, "k"));
        EXPECT_FALSE(MarkOnChangeFields(flagged, watch, error)) << "flag " << flag;
        EXPECT_EQ(error, GetErrorText(95, "K")) << "flag " << flag;
        EXPECT_EQ(flagged[1].Flag, flag);
    }
}

TEST(SnapshotRowTest, AppendsPrivateCopiesOfBothLists) {
    FieldList first = {Field("A"), Field("B"), Field("C")};
    // A number, a text and a date are stored in turn, and C is left without data, so the copy is
    // tried with several kinds of buffer and with an empty one.
    first[0].Data.SetLong(7);
    first[0].Changed = 1;
    first[1].Data.SetText("abc");
    FieldList second = {Field("D")};
    second[0].Data.SetDate(2003, 12, 31);
    second[0].Changed = 1;

    RowLog log;
    // The four numbers differ so that swapped arguments would show: 5, 2, 3 and 1 land in
    // RowNumber, Action, Arg and Mark.
    SnapshotRow(log, first, second, 5, 2, 3, 1);
    SnapshotRow(log, {}, first, 6, 0, 0, 0);
    // The originals are changed after logging and before the log is read. If an entry shared
    // buffers with them, it would now show 8, "xyz" and 1999 instead of 7, "abc" and 2003.
    first[0].Data.SetLong(8);
    first[1].Data.SetText("xyz");
    second[0].Data.SetDate(1999, 1, 1);

    ASSERT_EQ(log.size(), 2u);
    const _ROW_INFO& entry = log[0];
    EXPECT_EQ(entry.RowNumber, 5);
    EXPECT_EQ(entry.Action, 2);
    EXPECT_EQ(entry.Arg, 3);
    EXPECT_EQ(entry.Mark, 1);
    // Both pointers are asserted before they are dereferenced below; a null one would crash the
    // run instead of failing the test.
    ASSERT_TRUE(entry.Fields && entry.OtherFields);
    ASSERT_EQ(entry.Fields->size(), 3u);
    ASSERT_EQ(entry.OtherFields->size(), 1u);
    const FieldList& f = *entry.Fields;
    EXPECT_EQ(f[0].Data.CType, SQL_C_SLONG);
    EXPECT_EQ(f[0].Data.GetLong(), 7);
    EXPECT_EQ(f[0].Changed, 1);
    ASSERT_EQ(f[1].Data.CType, SQL_C_CHAR);
    EXPECT_STREQ(f[1].Data.GetText(), "abc");
    EXPECT_EQ(f[1].Changed, 0);
    // A field that never got data is copied in that state, with C type 0.
    EXPECT_EQ(f[2].Data.CType, 0);
    SQL_DATE_STRUCT date{};
    (*entry.OtherFields)[0].Data.GetDate(date);
    EXPECT_EQ(date.year, 2003);
    EXPECT_EQ(date.month, 12);
    EXPECT_EQ(date.day, 31);
    EXPECT_EQ((*entry.OtherFields)[0].Changed, 1);

    EXPECT_EQ(log[1].RowNumber, 6);
    // An empty list is still logged as a list of its own, not as a null pointer, so a reader of
    // the log can dereference both without a check.
    ASSERT_TRUE(log[1].Fields && log[1].OtherFields);
    EXPECT_TRUE(log[1].Fields->empty());
    ASSERT_EQ(log[1].OtherFields->size(), 3u);
    EXPECT_EQ((*log[1].OtherFields)[0].Data.GetLong(), 7);
}

// --- Against the data sources ---------------------------------------------

class CatalogDbTest : public ::testing::TestWithParam<test::Dbms> {
protected:
    // The order is fixed: the connection string comes first, then the connection, then the
    // information loaded from its handle. The tables are created last, through a call that takes
    // the connection string and not m_connection, so m_info is filled before any of them exists.
    void SetUp() override {
        m_connect = test::FreshDatabase(GetParam(), m_dir);
        ASSERT_FALSE(m_connect.empty());
        std::string error;
        ASSERT_TRUE(m_connection.Connect(SharedEnvironment(), m_connect, error)) << error;
        LoadConnectionInfo(m_connection.Get(), m_info);
        // The three tables differ in their indexes. goods has a primary key on id and a second
        // unique index on code, pairs has one unique index over two columns and no primary key,
        // and loose has an index that is not unique and so offers no key.
        test::ExecSql(
            m_connect,
            {"create table goods (id integer not null primary key, code varchar(10) not "
             "null, name varchar(20), price numeric(10,2), born date, qty integer)",
             "create unique index goods_code on goods (code)",
             "create table pairs (a integer not null, b integer not null, c integer)",
             "create unique index pairs_ab on pairs (a, b)",
             "create table loose (a integer, b varchar(5))", "create index loose_a on loose (a)"});
    }

    // The owner a job without Owner passes: the user's name.
    const std::string& UserOwner() const { return m_info.UserName; }

    // Declared first and so destroyed last: the connection is gone before the directory object
    // that FreshDatabase was given.
    test::TempDir m_dir;
    std::string m_connect;
    ConnectionHandle m_connection;
    // Loaded from m_connection and passed to the functions under test in place of a handle, so the
    // connection has to live as long as this is used.
    ConnectionInfo m_info;
};

TEST_P(CatalogDbTest, DescribeQueryDescribesTheColumnsOfAQueryWithTypedReferences) {
    // $ID(I) in the query refers to this field, which is found through lists.Source.
    FieldList source = {Field("ID", 0, 0, "", 4)};
    ReferenceLists lists;
    lists.Source = &source;
    FieldList fields = {Field("stale")};
    std::string error;
    ASSERT_TRUE(DescribeQuery(m_info, lists, fields,
                              "select id, name, price, born from goods where id = $ID(I)", error))
        << error;
    ASSERT_EQ(fields.size(), 4u);
    const char* names[] = {"id", "name", "price", "born"};
    const bool sqlite = m_info.DbmsName == "SQLite";
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(FindField(fields, names[i]), static_cast<int>(i)) << fields[i].FieldName;
        EXPECT_FALSE(fields[i].TypeText.empty()) << names[i] << " type " << fields[i].SqlType;
        // For SQLite the id column is left out. Its code is widened to BIGINT while its name
        // remains that of the column, so a name looked up by the code need not match.
        if (i > 0 || !sqlite) {
            EXPECT_EQ(fields[i].TypeText, TypeInfoOf(m_info, fields[i].SqlType).TypeName)
                << names[i];
        }
    }
    // An SQLite integer holds 64 bits: it is read as a BIGINT, its type name
    // staying the column's own.
    EXPECT_EQ(fields[0].SqlType, sqlite ? SQL_BIGINT : SQL_INTEGER);
    EXPECT_EQ(fields[0].Data.CType, sqlite ? SQL_C_SBIGINT : SQL_C_SLONG);
    if (sqlite) {
        EXPECT_EQ(fields[0].TypeText, "integer");
    }
    EXPECT_EQ(fields[1].SqlType, SQL_VARCHAR);
    EXPECT_EQ(fields[1].Length, 20);
    EXPECT_EQ(fields[1].Nullable, SQL_NULLABLE);
    EXPECT_EQ(fields[1].Data.CType, SQL_C_CHAR);
    // Room for 20 characters and the terminating NUL.
    EXPECT_GE(fields[1].Data.BufferLength, 21);
    EXPECT_EQ(fields[2].Data.CType, SQL_C_DOUBLE);
    // Both codes stand for a date: SQL_DATE is the ODBC 2 value, SQL_TYPE_DATE the ODBC 3 value,
    // and which one arrives depends on the driver.
    EXPECT_TRUE(fields[3].SqlType == SQL_TYPE_DATE || fields[3].SqlType == SQL_DATE)
        << fields[3].SqlType;
    EXPECT_EQ(fields[3].Data.CType, SQL_C_DATE);

    // Without lists the reference is rewritten unchecked.
    ASSERT_TRUE(DescribeQuery(m_info, fields, "select code from goods where id = $ID", error))
        << error;
    // The four fields of the previous query are replaced, since the same list is passed again.
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].Length, 10);
}

TEST_P(CatalogDbTest, DescribeQueryFailsForStatementsWithoutColumnsAndBadReferences) {
    ReferenceLists lists;
    FieldList source = {Field("ID")};
    lists.Source = &source;
    // The update and the delete are valid statements but yield no columns, hence error 6. An
    // unresolvable reference and an empty query fail while references are rewritten, so their own
    // message is wrapped in 115. The last query passes that step and fails in the driver.
    const struct {
        const char* query;
        std::string error;  // empty: any non-empty text (the driver's diagnostic)
    } cases[] = {
        {"update goods set name = 'x'", GetErrorText(6)},
        {"delete from goods where id = $ID", GetErrorText(6)},
        {"select id from goods where id = $NOPE", GetErrorText(115, GetErrorText(83, "NOPE"))},
        {"", GetErrorText(115, GetErrorText(3))},
        {"select nosuch from goods", ""},
    };
    for (const auto& c : cases) {
        // The leftover entry shows that the list is emptied on failure too, so a caller never sees
        // the columns of an earlier query.
        FieldList fields = {Field("stale")};
        std::string error;
        EXPECT_FALSE(DescribeQuery(m_info, lists, fields, c.query, error)) << c.query;
        if (c.error.empty()) {
            EXPECT_FALSE(error.empty()) << c.query;
        } else {
            EXPECT_EQ(error, c.error) << c.query;
        }
        EXPECT_TRUE(fields.empty()) << c.query;
    }
    // Nothing ran: the table is unchanged.
    test::ExecSql(m_connect, {"insert into goods (id, code) values (1, 'a')"});
    // Describing a delete must not carry it out. With the row just inserted, the count has to
    // remain "1"; had the statement run, it would be "0".
    std::string error;
    FieldList fields;
    EXPECT_FALSE(DescribeQuery(m_info, fields, "delete from goods", error));
    EXPECT_EQ(test::QueryRows(m_connect, "select count(*) from goods")[0][0], "1");
}

TEST_P(CatalogDbTest, FindKeysMarksTheColumnsOfEveryUniqueIndex) {
    // goods collects keys from two indexes, id from the primary key and code from goods_code. For
    // pairs the query selects c, b, a, so the keys come out as b, a: the order is that of the
    // fields, not of the index.
    const struct {
        const char* query;
        const char* table;
        std::vector<std::string> keys;
    } cases[] = {
        {"select id, code, name from goods", "goods", {"id", "code"}},
        {"select c, b, a from pairs", "pairs", {"b", "a"}},
    };
    for (const auto& c : cases) {
        FieldList fields;
        std::string error;
        ASSERT_TRUE(DescribeQuery(m_info, fields, c.query, error)) << c.query << ": " << error;
        ASSERT_TRUE(FindKeys(m_info, fields, UserOwner(), c.table, error, OwnerOrigin::UserName))
            << c.table << ": " << error;
        EXPECT_EQ(KeyNames(fields), c.keys) << c.table;
    }
}

TEST_P(CatalogDbTest, FindKeysFailsForMissingKeyColumnsAndTablesWithoutUniqueIndex) {
    // The first query leaves out code, which a unique index of goods covers, and one missing key
    // column is enough to fail although id is there. In loose both columns are present, but its
    // index is not unique.
    const struct {
        const char* query;
        const char* table;
        std::string error;
    } cases[] = {
        {"select id, name from goods", "goods", GetErrorText(81, "code")},
        {"select a, b from loose", "loose", GetErrorText(5)},
    };
    for (const auto& c : cases) {
        FieldList fields;
        std::string error;
        ASSERT_TRUE(DescribeQuery(m_info, fields, c.query, error)) << error;
        EXPECT_FALSE(FindKeys(m_info, fields, UserOwner(), c.table, error, OwnerOrigin::UserName))
            << c.table;
        EXPECT_EQ(error, c.error) << c.table;
    }
}

TEST_P(CatalogDbTest, DescribeTableMergesTheFieldMapByScheme) {
    // What the table alone gives: both uniquely indexed columns as keys, and kind 8 with the
    // column's own name.
    const std::vector<Expected> copied = {{"id", 1, 8, "id"},     {"code", 1, 8, "code"},
                                          {"name", 0, 8, "name"}, {"price", 0, 8, "price"},
                                          {"born", 0, 8, "born"}, {"qty", 0, 8, "qty"}};
    auto with = [&](std::size_t index, Expected e) { return Replaced(copied, {{index, e}}); };
    // One item for each of the six columns, none with a type. CODE has flag 0 although the table
    // has a unique index on it, so the first case can tell the map's flags from the table's.
    FieldList fullMap = {
        Field("ID", kFlagKey, kSourceField, "ID"),   Field("CODE", 0, kLiteral, "x"),
        Field("NAME", kFlagN, kSourceField, "NAME"), Field("PRICE", 0, kLiteral, ""),
        Field("BORN", 0, kParameter, "D"),           Field("QTY", 0, kFunction, "max(qty)")};
    // Without the last item the column qty has no entry, which kColumns rejects with error 82.
    FieldList shortMap(fullMap.begin(), fullMap.end() - 1);
    const struct {
        const char* label;
        int scheme;
        FieldList map;
        unsigned code;
        // Spelled as in the table: the map says ID, the message "id". DescribeNewTable instead
        // reports a refused override in the map's spelling.
        std::string argument;
        std::vector<Expected> fields;
    } cases[] = {
        {"COLUMNS takes the map's flags",
         kColumns,
         fullMap,
         0,
         "",
         {{"id", 1, 4, "ID"},
          {"code", 0, 0, "x"},
          {"name", 2, 4, "NAME"},
          {"price", 0, 0, ""},
          {"born", 0, 2, "D"},
          {"qty", 0, 9, "max(qty)"}}},
        {"COLUMNS needs every column", kColumns, shortMap, 82, "qty", {}},
        {"COPY without map", kCopy, {}, 0, "", copied},
        {"COPY with an empty literal",
         kCopy,
         {Field("Name", kFlagN, kLiteral, "")},
         0,
         "",
         with(2, {"name", 2, 8, "name"})},
        {"COPY with a value",
         kCopy,
         {Field("QTY", 0, kLiteral, "7")},
         0,
         "",
         with(5, {"qty", 0, 0, "7"})},
        {"COPY naming a key", kCopy, {Field("ID", 0, kSourceField, "ID")}, 112, "id", {}},
        {"COMPLEX naming a key", kComplex, {Field("code", 0, kLiteral, "")}, 112, "code", {}},
    };
    for (const auto& c : cases) {
        FieldList destination = {Field("stale")};
        std::string error;
        // The table was created as goods and is asked for as "Goods", so the lookup has to cope
        // with a different case.
        bool ok = DescribeTable(m_info, c.scheme, destination, c.map, UserOwner(), "Goods", error,
                                OwnerOrigin::UserName);
        if (c.code != 0) {
            EXPECT_FALSE(ok) << c.label;
            EXPECT_EQ(error, GetErrorText(c.code, c.argument)) << c.label;
            continue;
        }
        ASSERT_TRUE(ok) << c.label << ": " << error;
        ExpectFields(destination, c.fields, c.label);
        // Every SQLite integer column holds 64 bits.
        const bool sqlite = m_info.DbmsName == "SQLite";
        // The map items carry no type or length, so these values must come from the table itself
        // under every scheme, kColumns included.
        EXPECT_EQ(destination[0].SqlType, sqlite ? SQL_BIGINT : SQL_INTEGER) << c.label;
        EXPECT_EQ(destination[0].Nullable, SQL_NO_NULLS) << c.label;
        EXPECT_EQ(destination[0].Data.CType, sqlite ? SQL_C_SBIGINT : SQL_C_SLONG) << c.label;
        EXPECT_EQ(destination[2].SqlType, SQL_VARCHAR) << c.label;
        EXPECT_EQ(destination[2].Length, 20) << c.label;
        EXPECT_EQ(destination[2].Nullable, SQL_NULLABLE) << c.label;
        EXPECT_GE(destination[2].Data.BufferLength, 21) << c.label;
        EXPECT_FALSE(destination[2].TypeText.empty()) << c.label;
    }
}

TEST_P(CatalogDbTest, DescribeTableFailsForMissingTablesAndKeys) {
    // An unknown table is reported exactly as the caller wrote it, "NoSuch" included. For loose
    // the table is found but has no unique index, and the key error 5 is wrapped in 110.
    const struct {
        const char* table;
        std::string error;
    } cases[] = {
        {"", GetErrorText(4)},
        {"nosuch", GetErrorText(109, "nosuch")},
        {"NoSuch", GetErrorText(109, "NoSuch")},
        {"loose", GetErrorText(110, GetErrorText(5))},
    };
    for (const auto& c : cases) {
        FieldList destination;
        std::string error;
        EXPECT_FALSE(DescribeTable(m_info, kCopy, destination, {}, UserOwner(), c.table, error,
                                   OwnerOrigin::UserName))
            << c.table;
        EXPECT_EQ(error, c.error) << c.table;
    }
}

// A COPY of a described source result set creates a table on the same data
// source with the type names of its type list.
TEST_P(CatalogDbTest, DescribeNewTableGivesTypesTheDataSourceCanCreate) {
    FieldList source;
    std::string error;
    ASSERT_TRUE(
        DescribeQuery(m_info, source, "select id, code, name, price, born from goods", error))
        << error;
    // Marks id and code as keys in the source, and the copy takes these flags over. The renamed
    // column must therefore be a non-key one, such as name.
    ASSERT_TRUE(FindKeys(m_info, source, UserOwner(), "goods", error, OwnerOrigin::UserName))
        << error;
    FieldList map = {Field("TITLE", 0, kSameName, "name")};
    FieldList destination;
    ASSERT_TRUE(DescribeNewTable(m_info, kCopy, destination, map, source, "Goods_Copy", error))
        << error;
    ASSERT_EQ(destination.size(), 5u);
    std::string create = "create table goods_copy (";
    for (const _FLD_INFO& field : destination) {
        EXPECT_FALSE(field.TypeText.empty()) << field.FieldName << " type " << field.SqlType;
        create += field.FieldName + " " + field.TypeText;
        // A type with fixed precision and scale takes no arguments in a create statement, so the
        // numeric branch below leaves out the parentheses for it.
        const bool fixed = TypeInfoOf(m_info, field.SqlType).FixedPrecScale != 0;
        // Character types need their length, so TITLE, copied from name, is written as its type
        // name followed by (20).
        if (field.SqlType == 1 || field.SqlType == 12) {
            create += "(" + std::to_string(field.Length) + ")";
        } else if ((field.SqlType == 2 || field.SqlType == 3) && !fixed) {
            create +=
                "(" + std::to_string(field.Length) + "," + std::to_string(field.Precision) + ")";
        }
        // Every column ends with a comma, including the last, and id is also declared not null.
        create += field.FieldName == "id" ? " not null," : ",";
    }
    // Turns the comma after the last column into the closing parenthesis.
    create.back() = ')';
    test::ExecSql(m_connect, {create, "create unique index goods_copy_pk on goods_copy (id)"});

    FieldList described;
    ASSERT_TRUE(DescribeTable(m_info, kCopy, described, {}, UserOwner(), "goods_copy", error,
                              OwnerOrigin::UserName))
        << create << ": " << error;
    ASSERT_EQ(described.size(), destination.size());
    for (std::size_t i = 0; i < described.size(); ++i) {
        // The lookup ignores case, which is needed because a data source may fold TITLE to lower
        // case when it creates the table.
        EXPECT_EQ(FindField(described, destination[i].FieldName), static_cast<int>(i));
    }
    EXPECT_EQ(FindField(described, "title"), 2);
    EXPECT_EQ(described[2].Length, 20);
    // Only id is expected, although code was a key in the source: the new table got a unique index
    // on id alone, and the description reads the real indexes.
    EXPECT_EQ(KeyNames(described), std::vector<std::string>{"id"});
}

// The suffix names the DBMS in the test name. gtest accepts letters, digits and underscores there
// and needs each name to be unique.
INSTANTIATE_TEST_SUITE_P(AllDbms, CatalogDbTest, ::testing::ValuesIn(test::AllDbms()),
                         [](const auto& info) { return test::DbmsName(info.param); });

// --- Schemas on PostgreSQL -------------------------------------------------

class PostgresSchemaTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_connect = test::FreshDatabase(test::Dbms::Postgres, m_dir);
        ASSERT_FALSE(m_connect.empty());
        std::string error;
        ASSERT_TRUE(m_connection.Connect(SharedEnvironment(), m_connect, error)) << error;
        LoadConnectionInfo(m_connection.Get(), m_info);
        ASSERT_NE(m_info.SchemaInTableDefinition, 0);
        // The user's name stands in for an empty owner in the tests below, so an empty one would
        // make those cases meaningless.
        ASSERT_FALSE(m_info.UserName.empty());
        // plain exists in public alone, apart in other alone, twice in two schemas besides public,
        // and both in public and other. Tables that share a name have different columns, so the
        // column list tells which one was read.
        test::ExecSql(m_connect,
                      {"create schema other", "create schema third",
                       "create table public.plain (id integer primary key, a integer)",
                       "create table other.apart (id integer primary key, b varchar(5), c integer)",
                       "create table other.twice (id integer primary key, x integer)",
                       "create table third.twice (id integer primary key, y integer)",
                       "create table public.both (id integer primary key, p integer)",
                       "create table other.both (k integer primary key, q integer, r integer)"});
    }

    std::vector<std::string> Names(const FieldList& fields) {
        std::vector<std::string> names;
        for (const _FLD_INFO& f : fields) names.push_back(f.FieldName);
        return names;
    }

    test::TempDir m_dir;
    std::string m_connect;
    ConnectionHandle m_connection;
    ConnectionInfo m_info;
};

TEST_F(PostgresSchemaTest, DescribeTableUsesTheSchemaOfTheOwner) {
    const struct {
        // A given owner is the one schema searched: "other" does not find plain, which is in
        // public. With the user's name standing in, the search goes wider, but more than one hit
        // is an error that lists the candidates. public gets no preference, as both shows.
        const char* owner;  // null: the user's name standing in for an empty owner
        const char* table;
        std::vector<std::string> columns;  // empty: fails
        std::string error;
    } cases[] = {
        {"other", "apart", {"id", "b", "c"}, ""},
        {"other", "both", {"k", "q", "r"}, ""},
        {"public", "both", {"id", "p"}, ""},
        {nullptr, "plain", {"id", "a"}, ""},
        {nullptr, "apart", {"id", "b", "c"}, ""},
        {nullptr, "twice", {}, GetErrorText(109, "twice (other.twice, third.twice)")},
        {nullptr, "both", {}, GetErrorText(109, "both (other.both, public.both)")},
        {"other", "plain", {}, GetErrorText(109, "plain")},
        {"vesmar_nobody", "plain", {}, GetErrorText(109, "plain")},
        {nullptr, "nosuch", {}, GetErrorText(109, "nosuch")},
    };
    for (const auto& c : cases) {
        const std::string owner = c.owner ? c.owner : m_info.UserName;
        // The owner text alone cannot tell a schema someone asked for from the user's name used as
        // a fallback; the origin carries that difference.
        const OwnerOrigin origin = c.owner ? OwnerOrigin::Given : OwnerOrigin::UserName;
        const std::string label = owner + "/" + c.table;
        FieldList destination;
        std::string error;
        bool ok = DescribeTable(m_info, kCopy, destination, {}, owner, c.table, error, origin);
        if (c.columns.empty()) {
            EXPECT_FALSE(ok) << label;
            EXPECT_EQ(error, c.error) << label;
            continue;
        }
        ASSERT_TRUE(ok) << label << ": " << error;
        EXPECT_EQ(Names(destination), c.columns) << label;
        // In each table used here the primary key is the first column, so the first expected name
        // is also the one key.
        EXPECT_EQ(KeyNames(destination), std::vector<std::string>{c.columns[0]}) << label;
    }
}

TEST_F(PostgresSchemaTest, FindKeysOnTheSourceLooksBeyondTheUsersSchemaOnlyForTheUserName) {
    FieldList fields;
    std::string error;
    ASSERT_TRUE(DescribeQuery(m_info, fields, "select id, a from plain", error)) << error;
    ASSERT_TRUE(FindKeys(m_info, fields, m_info.UserName, "plain", error, OwnerOrigin::UserName))
        << error;
    EXPECT_EQ(KeyNames(fields), std::vector<std::string>{"id"});

    // A given owner is taken as it stands: its schema holds no such table.
    fields[0].Flag = 0;
    // The same owner name succeeded above with OwnerOrigin::UserName. The key flag was cleared
    // beforehand, so the key seen after the next successful call must have been set by that call.
    EXPECT_FALSE(FindKeys(m_info, fields, m_info.UserName, "plain", error, OwnerOrigin::Given));
    EXPECT_EQ(error, GetErrorText(5));
    ASSERT_TRUE(FindKeys(m_info, fields, "public", "plain", error)) << error;
    EXPECT_EQ(KeyNames(fields), std::vector<std::string>{"id"});

    // Holds the columns of both tables named twice, so the failure comes from the ambiguity and
    // not from a missing key column.
    FieldList twice = {Field("id"), Field("x"), Field("y")};
    EXPECT_FALSE(FindKeys(m_info, twice, m_info.UserName, "twice", error, OwnerOrigin::UserName));
    EXPECT_EQ(error, GetErrorText(109, "twice (other.twice, third.twice)"));
}

}  // namespace
}  // namespace vesmar
