#include "engine/db/TypeNames.h"

#include <sql.h>
#include <sqlext.h>
#include <strings.h>

#include <array>

#include "engine/runtime/LocalTime.h"
#include "res/AsciiText.h"

namespace vesmar {
namespace {

struct TypeName {
    const char* FullName;
    const char* ShortCode;
    int Code;
};

// In the order in which names are tried.
constexpr std::array<TypeName, 19> kTypeNames{{
    {"BIT", "BT", -7},          {"TINYINT", "TI", -6},
    {"SMALLINT", "SI", 5},      {"INTEGER", "I", 4},
    {"BIGINT", "BI", -5},       {"REAL", "R", 7},
    {"FLOAT", "F", 6},          {"DOUBLE", "DB", 8},
    {"DECIMAL", "DC", 3},       {"NUMERIC", "N", 2},
    {"CHAR", "A", 1},           {"VARCHAR", "VA", 12},
    {"LONGVARCHAR", "LVA", -1}, {"BINARY", "B", -2},
    {"VARBINARY", "VB", -3},    {"LONGVARBINARY", "LVB", -4},
    {"DATE", "D", 9},           {"TIME", "T", 10},
    {"TIMESTAMP", "TS", 11},
}};

struct Substitution {
    int Requested;
    std::array<int, 7> Order;  // ends at the first 0
};

// Substitution lists, in order of preference. They hold the ODBC 2 date
// codes only; see Canonical for how ODBC 3 and national codes are matched.
constexpr Substitution kSubstitutions[] = {
    {1, {1, 12}},
    {2, {2, 8, 6, 7}},
    {3, {3, 8, 6, 7}},
    {4, {4, -5, 7, 6, 8}},
    {5, {5, 4, -5, 7, 6, 8}},
    {6, {6, 8}},
    {7, {7, 6, 8}},
    {8, {8}},
    {9, {9, 11}},
    {10, {10, 11}},
    {11, {11, 9, 10}},
    {12, {12, 1}},
    {-1, {-1}},
    {-2, {-2, -3}},
    {-3, {-3, -2}},
    {-4, {-4, -3, -2}},
    {-5, {-5, 7, 6, 8}},
    {-6, {-6, 5, 4, -5, 7, 6, 8}},
    {-7, {-7, -6, 5, 4, -5}},
    // A GUID, where the data source has no type of its own, as its text.
    {-11, {-11, 12, 1}},
};

// The code a type is matched by. Drivers in an ODBC 3 environment list the
// dates as 91/92/93 while pipelines and the substitution lists speak of
// 9/10/11, so both forms are one type here. Unicode drivers (MariaDB's, say)
// list and describe text columns as WCHAR/WVARCHAR/WLONGVARCHAR (-8/-9/-10);
// the program binds all text narrow (UTF-8), so these count as CHAR, VARCHAR
// and LONGVARCHAR.
int Canonical(int code) {
    switch (code) {
        case 91:
            return 9;
        case 92:
            return 10;
        case 93:
            return 11;
        case -8:
            return 1;
        case -9:
            return 12;
        case -10:
            return -1;
        default:
            return code;
    }
}

bool IsNational(int code) {
    return code == -8 || code == -9 || code == -10;
}

}  // namespace

int TypeCodeOf(std::string_view text) {
    const std::string upper = AsciiUpper(text);
    for (const TypeName& row : kTypeNames) {
        if (upper == row.FullName || upper == row.ShortCode)
            return row.Code;
    }
    return 0;
}

std::string ShortCodeOf(int typeCode) {
    switch (typeCode) {
        case 91:
            return "D";
        case 92:
            return "T";
        case 93:
            return "TS";
        default:
            break;
    }
    for (const TypeName& row : kTypeNames) {
        if (row.Code == typeCode)
            return row.ShortCode;
    }
    return {};
}

std::string DefaultValueOf(int typeCode) {
    return DefaultValueOf(typeCode, std::time(nullptr));
}

std::string DefaultValueOf(int typeCode, std::time_t now) {
    switch (typeCode) {
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case -7:
        case -6:
        case -5:
            return "0";
        case 9:
        case 91:
            return FormatLocalTime(now, "%d.%m.%Y");
        case 10:
        case 92:
            return FormatLocalTime(now, "%H:%M");
        case 11:
        case 93:
            return FormatLocalTime(now, "%d.%m.%Y %H:%M");
        default:
            return {};
    }
}

bool TypeMatches(int listed, int code) {
    return Canonical(listed) == Canonical(code);
}

namespace {

const Substitution* SubstitutionOf(int requested) {
    for (const Substitution& substitution : kSubstitutions) {
        if (substitution.Requested == requested)
            return &substitution;
    }
    return nullptr;
}

bool SameName(const std::string& a, std::string_view b) {
    return !b.empty() && a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

int ChooseType(const TypeList& types, int requested, std::string_view sourceName, int sourceSize,
               bool isUnsigned) {
    const Substitution* substitution = SubstitutionOf(Canonical(requested));
    if (substitution == nullptr)
        return -1;
    // Walks the list's codes in order and the types of each code in the
    // data source's order; the first type that `accept` takes wins.
    auto find = [&](auto accept) {
        for (int candidate : substitution->Order) {
            if (candidate == 0)
                break;
            // A type of the code itself before one that stands for it.
            for (int exact = 1; exact >= 0; --exact) {
                for (std::size_t i = 0; i < types.size(); ++i) {
                    const bool match = exact != 0 ? types[i].DataType == candidate
                                                  : TypeMatches(types[i].DataType, candidate);
                    if (match && accept(types[i]))
                        return static_cast<int>(i);
                }
            }
        }
        return -1;
    };
    const auto sign = [&](const _TYPE_INFO& type) { return (type.IsUnsigned != 0) == isUnsigned; };
    int index = find(
        [&](const _TYPE_INFO& type) { return sign(type) && SameName(type.TypeName, sourceName); });
    // Sizes tell numbers and texts apart; integer and date codes say all.
    const int wanted = Canonical(requested);
    const bool sized = wanted == 1 || wanted == 12 || wanted == -1 || wanted == 2 || wanted == 3 ||
                       wanted == 6 || wanted == 7 || wanted == 8 || wanted == -2 || wanted == -3 ||
                       wanted == -4;
    if (index < 0 && sized && sourceSize > 0) {
        index = find([&](const _TYPE_INFO& type) {
            return sign(type) && (type.ColumnSize <= 0 || type.ColumnSize >= sourceSize);
        });
    }
    if (index < 0)
        index = find([&](const _TYPE_INFO& type) { return sign(type); });
    if (index < 0)
        index = find([](const _TYPE_INFO&) { return true; });
    return index;
}

bool SubstituteType(const TypeList& types, int requested, int& chosen) {
    chosen = 0;
    // A request for 91/92/93 uses the list of 9/10/11, and one for a national
    // type the list of its narrow type.
    const int wanted = Canonical(requested);
    for (const Substitution& substitution : kSubstitutions) {
        if (substitution.Requested != wanted)
            continue;
        for (int candidate : substitution.Order) {
            if (candidate == 0)
                break;
            for (const _TYPE_INFO& type : types) {
                if (!TypeMatches(type.DataType, candidate))
                    continue;
                // A date type comes back as the code the data source listed
                // (91 where it lists 91), so the type is found again in its
                // list; a national type comes back narrow, so binding stays
                // narrow.
                chosen = IsNational(type.DataType) ? candidate : type.DataType;
                return true;
            }
        }
        return false;
    }
    return false;
}

int NarrowSqlType(int sqlType) {
    switch (sqlType) {
        case SQL_WCHAR:
            return SQL_CHAR;
        case SQL_WVARCHAR:
            return SQL_VARCHAR;
        case SQL_WLONGVARCHAR:
            return SQL_LONGVARCHAR;
        default:
            return sqlType;
    }
}

int FindType(const ConnectionInfo& info, int dataType) {
    for (std::size_t i = 0; i < info.Types.size(); ++i) {
        if (info.Types[i].DataType == dataType)
            return static_cast<int>(i);
    }
    for (std::size_t i = 0; i < info.Types.size(); ++i) {
        if (TypeMatches(info.Types[i].DataType, dataType))
            return static_cast<int>(i);
    }
    return -1;
}

_TYPE_INFO TypeInfoOf(const ConnectionInfo& info, int dataType) {
    int index = FindType(info, dataType);
    return index < 0 ? _TYPE_INFO{} : info.Types[index];
}

}  // namespace vesmar
