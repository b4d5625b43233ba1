// Fuzzes the reader of references in SQL texts. The first input byte picks
// the connection's abilities, whether the lists are given and the setting
// DefType; the rest is the statement text. The connection record is made up:
// a type list of common types and no open handle (ParseReferences never
// talks to the driver).
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "engine/db/ConnectionInfo.h"
#include "engine/db/References.h"
#include "engine/runtime/Settings.h"

using namespace vesmar;

namespace {

// Turns references in a statement into "?" markers and checks the result against made-up field
// lists. The helpers fill a shared fixture once; each input then sets the abilities and DefType,
// picks one of two connection records, and runs ParseReferences. On success the markers must match
// the parameters in number, and every parameter must name a valid place in the list its kind
// selects.
_TYPE_INFO Type(const char* name, int dataType, int columnSize) {
    _TYPE_INFO type;
    type.TypeName = name;
    type.LocalTypeName = name;
    type.DataType = dataType;
    type.ColumnSize = columnSize;
    return type;
}

// Only the description is filled in; no value is stored in the field.
_FLD_INFO Item(const char* name, int sqlType, int length = 0, int precision = 0) {
    _FLD_INFO field;
    field.FieldName = name;
    field.SqlType = sqlType;
    field.Length = length;
    field.Precision = precision;
    return field;
}

// A parameter carries two names: for the second one below, Code is "P1" and FieldName is "First".
_FLD_INFO Parameter(const char* code, const char* caption, int sqlType) {
    _FLD_INFO parameter = Item(caption, sqlType);
    parameter.Code = code;
    return parameter;
}

// The reference lists hold pointers into this object, so it has to outlive each call. ID occurs in
// both Source and Dest, which makes the kind of a reference matter and not just its name.
struct Fixture {
    ConnectionInfo Info;
    ConnectionInfo Narrow;  // INTEGER and VARCHAR only
    FieldList Parameters{Parameter("CODE", "Code", SQL_INTEGER), Parameter("P1", "First", SQL_VARCHAR),
                         Parameter("DAY", "Day", SQL_DATE), Parameter("BIN", "Bytes", SQL_VARBINARY)};
    FieldList Source{Item("ID", SQL_INTEGER, 10), Item("NAME", SQL_VARCHAR, 40),
                     Item("D", SQL_TYPE_DATE, 10), Item("PRICE", SQL_NUMERIC, 10, 2),
                     Item("MEMO", SQL_LONGVARCHAR, 65535), Item("W", SQL_WVARCHAR, 20)};
    FieldList SourceSub{Item("LINE", SQL_SMALLINT, 5), Item("G", SQL_GUID, 16)};
    FieldList Dest{Item("ID", SQL_INTEGER, 10), Item("TITLE", SQL_CHAR, 20)};
    // The second field has an empty name, as an edge case for the search by name.
    FieldList DestSub{Item("QTY", SQL_DOUBLE, 15), Item("", SQL_BIT)};

    Fixture() {
        Info.Types = {Type("integer", SQL_INTEGER, 10),     Type("smallint", SQL_SMALLINT, 5),
                      Type("varchar", SQL_VARCHAR, 255),    Type("char", SQL_CHAR, 255),
                      Type("numeric", SQL_NUMERIC, 38),     Type("double", SQL_DOUBLE, 15),
                      Type("date", SQL_TYPE_DATE, 10),      Type("time", SQL_TYPE_TIME, 8),
                      Type("timestamp", SQL_TYPE_TIMESTAMP, 26), Type("text", SQL_LONGVARCHAR, 65535),
                      Type("bytea", SQL_LONGVARBINARY, 65535), Type("nvarchar", SQL_WVARCHAR, 255)};
        Narrow.Types = {Type("int", SQL_INTEGER, 10), Type("varchar", SQL_VARCHAR, 255)};
    }
};

// Built on the first call and kept for the later inputs. What an input changes in it is set again
// at the start of each run, so results do not depend on the order of inputs.
Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputCursor input(data, size);
    const std::uint8_t flags = input.Byte();
    Fixture& f = Shared();
    ConnectionInfo& info = (flags & 0x20) ? f.Narrow : f.Info;
    info.CanDescribeParam = flags & 1;
    info.CanProcedureColumns = (flags >> 1) & 1;
    AppSettings().DefType = (flags & 8) ? 0 : 1;
    ReferenceLists lists;
    if (flags & 4)
        lists = {&f.Parameters, &f.Source, &f.SourceSub, &f.Dest, &f.DestSub};
    const bool withList = (flags & 0x10) == 0;

    std::string statement(input.Rest());
    // The names are read from the text without its "?" characters.
    // (A "?" inside a literal, a quoted name or a comment stays.)
    const std::string given = statement;
    std::string original = statement;
    std::erase(original, '?');
    std::string out = "stale";
    FieldList parameters(2);  // emptied first
    const bool ok = ParseReferences(info, lists, withList ? &parameters : nullptr, statement, out);
    if (!ok) {
        VESMAR_FUZZ_CHECK(!out.empty());
        return 0;
    }
    // Every reference became a "?": read again, the text has none left (the
    // markers still in it are text or operators). A "?" removed on the
    // second reading may join "-" or "/" into a comment that was none, so
    // texts with those are left out.
    if (statement.find_first_of("-/") == std::string::npos) {
        std::string again = statement;
        std::string againOut;
        FieldList none;
        VESMAR_FUZZ_CHECK(ParseReferences(info, ReferenceLists{}, &none, again, againOut) ||
                          again.empty());
        VESMAR_FUZZ_CHECK(none.empty());
    }
    if (!out.empty())
        VESMAR_FUZZ_CHECK(statement.size() >= 2 && statement.front() == '{' && statement.back() == '}');
    if (!withList)
        return 0;
    // "?" in literals, quoted names and comments stay.
    VESMAR_FUZZ_CHECK(static_cast<std::size_t>(std::count(statement.begin(), statement.end(), '?')) >=
                      parameters.size());
    for (const _FLD_INFO& p : parameters) {
        VESMAR_FUZZ_CHECK(p.FieldName == p.ValueText);
        // A quoted name has its inner quotes doubled in the text.
        VESMAR_FUZZ_CHECK(p.FieldName.find('"') != std::string::npos ||
                          original.find(p.FieldName) != std::string::npos ||
                          given.find(p.FieldName) != std::string::npos);
        // The name written as a reference reads back as itself.
        std::string written = "$" + ReferenceName(p.FieldName) + "(i)";
        std::string writtenOut;
        FieldList one;
        if (!p.FieldName.empty() && ParseReferences(f.Info, ReferenceLists{}, &one, written, writtenOut)) {
            VESMAR_FUZZ_CHECK(one.size() == 1 && one[0].FieldName == p.FieldName);
            VESMAR_FUZZ_CHECK(written == "?");
        }
        const FieldList* list = nullptr;
        switch (p.ValueKind) {
            case 0: break;
            case 2: list = lists.Parameters; break;
            case 4: list = lists.Source; break;
            case 5: list = lists.SourceSub; break;
            case 6: list = lists.Dest; break;
            case 7: list = lists.DestSub; break;
            default: VESMAR_FUZZ_CHECK(!"a reference of an unknown kind");
        }
        if (list == nullptr) {
            VESMAR_FUZZ_CHECK(p.ValueIndex == -1);
        } else {
            VESMAR_FUZZ_CHECK(p.ValueIndex >= 0 &&
                              static_cast<std::size_t>(p.ValueIndex) < list->size());
        }
    }
    return 0;
}
