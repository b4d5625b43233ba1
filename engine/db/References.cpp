#include "engine/db/References.h"


#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "engine/db/Odbc.h"
#include "engine/db/SqlTokens.h"
#include "engine/db/TypeNames.h"
#include "engine/db/ValueMarkers.h"
#include "engine/runtime/Settings.h"
#include "res/AsciiText.h"
#include "res/ErrorText.h"

namespace vesmar {
namespace {

// The markers a statement is searched for; constants and procedures are refused.
const std::string kMarkers = MarkersOf({kLiteral, kParameter, kConstant, kSourceField,
                                        kSourceSubField, kDestField, kDestSubField, kProcedure});
// What ends a reference name besides white space and the end of the text.
constexpr std::string_view kNameEnd = " \t\r\n*(){}[].,;:+-=/><";

// A parameter that refers to nothing with a length (a pipeline parameter,
// say) and is described as text or bytes of no or unbounded size gets a
// buffer of this many characters; longer values are cut, as the column
// would cut them.
constexpr int kDefaultParameterLength = 255;

// A text marker described this long or longer tells nothing of its column:
// sqliteodbc answers 65536 and MariaDB's driver 25165824 for every marker.
constexpr int kUnknownTextSize = 65536;

struct MarkerInfo {
    int Kind;
    unsigned NotFound;  // error code when the name is not in its list
};

constexpr MarkerInfo kMarkerTable[] = {
    {kLiteral, 0},         {kParameter, 79}, {kSourceField, 83},
    {kSourceSubField, 84}, {kDestField, 86}, {kDestSubField, 87},
};

const MarkerInfo* FindMarker(char marker) {
    const int kind = ValueKindOfMarker(marker);
    for (const MarkerInfo& m : kMarkerTable) {
        if (m.Kind == kind)
            return &m;
    }
    return nullptr;
}

const FieldList* ListOf(const ReferenceLists& lists, int kind) {
    switch (kind) {
        case kParameter:
            return lists.Parameters;
        case kSourceField:
            return lists.Source;
        case kSourceSubField:
            return lists.SourceSub;
        case kDestField:
            return lists.Dest;
        case kDestSubField:
            return lists.DestSub;
        default:
            return nullptr;
    }
}

// The item a parameter refers to, or null when there is none to consult.
const _FLD_INFO* ReferencedItem(const ReferenceLists& lists, const _FLD_INFO& parameter) {
    const FieldList* list = ListOf(lists, parameter.ValueKind);
    if (list == nullptr || parameter.ValueIndex < 0 ||
        parameter.ValueIndex >= static_cast<int>(list->size())) {
        return nullptr;
    }
    return &(*list)[parameter.ValueIndex];
}

bool IsSizedType(int sqlType) {
    return sqlType == SQL_CHAR || sqlType == SQL_VARCHAR || sqlType == SQL_BINARY ||
           sqlType == SQL_VARBINARY;
}

bool IsLongType(int sqlType) {
    return sqlType == SQL_LONGVARCHAR || sqlType == SQL_LONGVARBINARY;
}

bool IsCharacterType(int sqlType) {
    return sqlType == SQL_CHAR || sqlType == SQL_VARCHAR || sqlType == SQL_LONGVARCHAR;
}

// The SQL types a value buffer can be prepared for.
bool IsBufferType(int sqlType) {
    switch (sqlType) {
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_LONGVARCHAR:
        case SQL_NUMERIC:
        case SQL_DECIMAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_REAL:
        case SQL_INTEGER:
        case SQL_BIGINT:
        case SQL_SMALLINT:
        case SQL_TINYINT:
        case SQL_BIT:
        case SQL_DATE:
        case SQL_TIME:
        case SQL_TIMESTAMP:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
        case SQL_TYPE_TIMESTAMP:
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY:
            return true;
        default:
            return false;
    }
}

bool IsBinaryType(int sqlType) {
    return sqlType == SQL_BINARY || sqlType == SQL_VARBINARY || sqlType == SQL_LONGVARBINARY;
}

// Removes white space and the given bracket from both ends of the text.
void TrimBraces(std::string& text) {
    const std::string_view front = " \t\r\n{";
    const std::string_view back = " \t\r\n}";
    std::size_t first = 0;
    while (first < text.size() && front.find(text[first]) != std::string_view::npos) ++first;
    std::size_t last = text.size();
    while (last > first && back.find(text[last - 1]) != std::string_view::npos) --last;
    text = text.substr(first, last - first);
}

// Reads "(" type ["," length ["," precision]] ")" from `pos`, which stands
// at the "(" token; `pos` ends up after the ")". False on any other shape,
// and for a token with a quote in it: the quote opened a literal or a quoted
// name when the text's "?" characters were removed, so taking the brackets
// away would change what the rest of the text is.
bool ReadTypeBrackets(std::string_view text, std::size_t& pos, std::string& type, int& length,
                      int& precision) {
    bool quoted = false;
    auto next = [&] {
        std::string token = NextToken(text, pos);
        quoted = quoted || token.find_first_of("'\"`") != std::string::npos;
        return token;
    };
    if (next() != "(")
        return false;
    type = AsciiUpper(next());
    if (type.empty())
        return false;
    std::string token = next();
    if (token == ",") {
        length = std::atoi(next().c_str());
        token = next();
        if (token == ",") {
            precision = std::atoi(next().c_str());
            token = next();
        }
    }
    return token == ")" && !quoted;
}

bool Fail(std::string& out, unsigned code, std::string_view argument = {}) {
    out = GetErrorText(code, argument);
    return false;
}

// A character that can start a reference name: a letter, a digit, "_", a
// byte of a non-ASCII character, or the quote of a quoted name.
bool StartsName(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u >= 0x80 || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= '0' && c <= '9') || c == '_' || c == '"';
}

// The end of what starts at `pos` and is text rather than references: a
// literal ('...'), a quoted name ("..." or `...`), each with its quote
// doubled inside, or a comment (-- to the line end, /* to */). `pos` itself
// when nothing of the kind starts there.
std::size_t SkipText(std::string_view text, std::size_t pos) {
    const char c = text[pos];
    if (c == '\'' || c == '"' || c == '`') {
        std::size_t at = pos + 1;
        while (at < text.size()) {
            if (text[at] == c) {
                if (at + 1 < text.size() && text[at + 1] == c) {
                    at += 2;
                    continue;
                }
                return at + 1;
            }
            ++at;
        }
        return text.size();
    }
    if (c == '-' && pos + 1 < text.size() && text[pos + 1] == '-') {
        const std::size_t end = text.find('\n', pos);
        return end == std::string_view::npos ? text.size() : end;
    }
    if (c == '/' && pos + 1 < text.size() && text[pos + 1] == '*') {
        const std::size_t end = text.find("*/", pos + 2);
        return end == std::string_view::npos ? text.size() : end + 2;
    }
    return pos;
}

// True when the quoted name opening at `open` has its closing quote.
bool QuotedNameCloses(std::string_view text, std::size_t open) {
    std::size_t at = open + 1;
    while (at < text.size()) {
        if (text[at] == '"') {
            if (at + 1 < text.size() && text[at + 1] == '"') {
                at += 2;
                continue;
            }
            return true;
        }
        ++at;
    }
    return false;
}

// The position of the next reference marker from `from` on, or npos. A
// marker inside a literal, a quoted name or a comment is text; a marker
// followed by a character that cannot start a name is part of an operator
// ("!=", "::", "#>", "@>", "a ^ b"), the two characters together when both
// are markers.
std::size_t NextReference(std::string_view text, std::size_t from) {
    std::size_t pos = from;
    while (pos < text.size()) {
        const std::size_t skipped = SkipText(text, pos);
        if (skipped != pos) {
            pos = skipped;
            continue;
        }
        if (kMarkers.find(text[pos]) == std::string_view::npos) {
            ++pos;
            continue;
        }
        // A quoted name counts only with its closing quote.
        if (pos + 1 < text.size() && StartsName(text[pos + 1]) &&
            (text[pos + 1] != '"' || QuotedNameCloses(text, pos + 1))) {
            return pos;
        }
        pos +=
            pos + 1 < text.size() && kMarkers.find(text[pos + 1]) != std::string_view::npos ? 2 : 1;
    }
    return std::string::npos;
}

// Removes every "?" that is not text (a literal, a quoted name, a comment).
void RemoveQuestionMarks(std::string& statement) {
    std::string result;
    result.reserve(statement.size());
    std::size_t pos = 0;
    while (pos < statement.size()) {
        const std::size_t skipped = SkipText(statement, pos);
        if (skipped != pos) {
            result.append(statement, pos, skipped - pos);
            pos = skipped;
            continue;
        }
        if (statement[pos] != '?')
            result += statement[pos];
        ++pos;
    }
    statement = std::move(result);
}

// Reads the name of the reference whose marker stands at `marker`: a quoted
// name ("..." with "" inside) or the characters up to a name end. `end`
// receives the position after it.
std::string ReadReferenceName(std::string_view text, std::size_t marker, std::size_t& end) {
    std::size_t at = marker + 1;
    if (at < text.size() && text[at] == '"') {
        std::string name;
        ++at;
        while (at < text.size()) {
            if (text[at] == '"') {
                if (at + 1 < text.size() && text[at + 1] == '"') {
                    name += '"';
                    at += 2;
                    continue;
                }
                ++at;
                break;
            }
            name += text[at++];
        }
        end = at;
        return name;
    }
    // A quote ends a plain name as well: it opens a literal or a quoted name.
    end = at;
    while (end < text.size() && kNameEnd.find(text[end]) == std::string_view::npos &&
           text[end] != '\'' && text[end] != '"' && text[end] != '`') {
        ++end;
    }
    return std::string(text.substr(at, end - at));
}

bool Parse(const ConnectionInfo& info, const ReferenceLists& lists, FieldList* parameters,
           std::string& statement, std::string& out, bool& isCall) {
    isCall = false;
    out.clear();
    if (statement.empty())
        return Fail(out, 3);
    if (parameters != nullptr)
        parameters->clear();
    RemoveQuestionMarks(statement);

    std::size_t pos = 0;
    if (NextToken(statement, pos) == "{")
        TrimBraces(statement);

    std::string procedure;
    pos = 0;
    if (EqualsIgnoringCase(NextToken(statement, pos), "call")) {
        isCall = true;
        procedure = NextToken(statement, pos);
        statement = "{" + statement + "}";
    }
    const bool canDescribe = isCall ? info.CanProcedureColumns != 0 : info.CanDescribeParam != 0;

    std::size_t from = 0;
    while ((from = NextReference(statement, from)) != std::string::npos) {
        const char marker = statement[from];
        std::size_t nameEnd = from + 1;
        const std::string name = ReadReferenceName(statement, from, nameEnd);
        statement.replace(from, nameEnd - from, 1, '?');
        const int kind = ValueKindOfMarker(marker);
        if (kind == kConstant || kind == kProcedure)
            return Fail(out, 94, std::string(1, marker));

        const MarkerInfo* markerInfo = FindMarker(marker);
        _FLD_INFO parameter;
        parameter.FieldName = name;
        parameter.ValueText = name;
        parameter.ValueKind = markerInfo->Kind;
        parameter.ValueIndex = -1;
        const FieldList* list = ListOf(lists, markerInfo->Kind);
        const _FLD_INFO* item = nullptr;
        if (list != nullptr) {
            parameter.ValueIndex = markerInfo->Kind == kParameter ? FindParameter(*list, name)
                                                                  : FindField(*list, name);
            if (parameter.ValueIndex < 0)
                return Fail(out, markerInfo->NotFound, name);
            item = &(*list)[parameter.ValueIndex];
        }

        // A type in brackets right after the reference.
        std::size_t bracketEnd = from + 1;
        std::size_t probe = bracketEnd;
        if (NextToken(statement, probe) == "(") {
            std::string typeText;
            int length = 0;
            int precision = 0;
            if (!ReadTypeBrackets(statement, bracketEnd, typeText, length, precision)) {
                return Fail(out, 32, name);
            }
            const int code = TypeCodeOf(typeText);
            if (code == 0)
                return Fail(out, 90, typeText);
            int chosen = 0;
            if (!SubstituteType(info.Types, code, chosen))
                return Fail(out, 98, name);
            parameter.SqlType = chosen;
            parameter.Length = length;
            parameter.Precision = precision;
            statement.erase(from + 1, bracketEnd - from - 1);
        } else if (!canDescribe) {
            if (AppSettings().DefType == 0)
                return Fail(out, 107, name);
            if (item != nullptr) {
                int chosen = 0;
                if (!SubstituteType(info.Types, NarrowSqlType(item->SqlType), chosen)) {
                    return markerInfo->Kind == kParameter ? Fail(out, 98, item->FieldName)
                                                          : Fail(out, 99, item->FieldName);
                }
                parameter.SqlType = chosen;
                parameter.Length = item->Length;
                parameter.Precision = item->Precision;
            }
        }
        if (parameters != nullptr)
            parameters->push_back(std::move(parameter));
        from += 1;
    }
    out = procedure;
    return true;
}

// The length to give a parameter of type `sqlType` that the driver (or the
// parsed reference) sizes `reported`. Text and byte-string buffers are bound
// with their full size, and some drivers report sizes of many megabytes for
// every marker, so the size is capped by what the reference says: the length
// written in its brackets, else the length of a text or byte-string item it
// refers to, else kDefaultParameterLength.
int SizedLength(int sqlType, int reported, int parsedLength, const _FLD_INFO* item) {
    if (!IsSizedType(sqlType))
        return reported;
    int limit = kDefaultParameterLength;
    if (parsedLength > 0) {
        limit = parsedLength;
    } else if (item != nullptr) {
        const int itemType = NarrowSqlType(item->SqlType);
        if ((IsSizedType(itemType) || IsLongType(itemType)) && item->Length > 0) {
            limit = item->Length;
        }
    }
    return reported > 0 ? std::min(reported, limit) : limit;
}

// Sets a parameter's type as described and prepares its value buffer.
// `byDriver` tells a type the driver reported from one the reference gave.
void SetDescribed(const ConnectionInfo& info, const ReferenceLists& lists, _FLD_INFO& parameter,
                  int sqlType, long long length, int precision, int nullable, bool byDriver) {
    const int parsedType = NarrowSqlType(parameter.SqlType);
    const int parsedLength = parameter.Length;
    int type = NarrowSqlType(sqlType);
    int size = static_cast<int>(std::clamp<long long>(length, 0, 0x7fffffff));
    const _FLD_INFO* item = ReferencedItem(lists, parameter);
    if (byDriver) {
        // A driver that cannot infer a marker's type describes it as text of
        // an unbounded size (every marker alike). A value sent as text goes in
        // the program's display form ("31.12.2003", "0x0aff"), which a data
        // source does not read back as the date or bytes it was: a reference
        // that names its own type (in brackets, else the item it refers to)
        // keeps that type instead.
        if (IsCharacterType(type) && size >= kUnknownTextSize) {
            const int ownType = parsedType != 0   ? parsedType
                                : item != nullptr ? NarrowSqlType(item->SqlType)
                                                  : 0;
            int chosen = 0;
            if (IsBufferType(ownType) && SubstituteType(info.Types, ownType, chosen)) {
                type = chosen;
                size = parsedType != 0 ? parsedLength : item->Length;
                precision = parsedType != 0 ? parameter.Precision : item->Precision;
            }
        }
        // A value of a long item may be of any length: send it in pieces
        // rather than through a buffer of a guessed size.
        if (IsSizedType(type) && item != nullptr && IsLongType(NarrowSqlType(item->SqlType))) {
            type = IsBinaryType(type) ? SQL_LONGVARBINARY : SQL_LONGVARCHAR;
        }
    }
    parameter.SqlType = type;
    parameter.Length = SizedLength(type, size, parsedLength, item);
    // Some drivers answer -1 for "not applicable".
    parameter.Precision = std::max(precision, 0);
    parameter.Nullable = nullable;
    parameter.TypeText = TypeInfoOf(info, type).TypeName;
    // An integer that takes an unsigned item's value needs that item's range.
    if (IsIntegerSqlType(type) && item != nullptr && IsIntegerSqlType(NarrowSqlType(item->SqlType)))
        parameter.Unsigned = item->Unsigned;
    // A parameter's digits of the second are not its column's: any fraction goes.
    const bool stamp = type == SQL_TIMESTAMP || type == SQL_TYPE_TIMESTAMP;
    parameter.Data.PrepareBuffer(type, parameter.Length, true, stamp ? -1 : parameter.Precision,
                                 parameter.Unsigned != 0);
}

// Prepares a parameter that the driver did not describe from its parsed type.
void SetParsed(const ConnectionInfo& info, const ReferenceLists& lists, _FLD_INFO& parameter) {
    SetDescribed(info, lists, parameter, parameter.SqlType, parameter.Length, parameter.Precision,
                 parameter.Nullable, false);
}

bool DescribeProcedure(const ConnectionInfo& info, const ReferenceLists& lists,
                       FieldList& parameters, const std::string& owner,
                       const std::string& procedure, std::string& text) {
    StatementHandle catalog;
    if (!catalog.Allocate(info.Handle))
        return Fail(text, 39);
    SQLHSTMT h = catalog.Get();
    const bool useSchema = info.SchemaInProcedureCall != 0 && !owner.empty();
    SQLRETURN rc = SQLProcedureColumns(
        h, nullptr, 0,
        useSchema ? reinterpret_cast<SQLCHAR*>(const_cast<char*>(owner.c_str())) : nullptr,
        useSchema ? SQL_NTS : 0, reinterpret_cast<SQLCHAR*>(const_cast<char*>(procedure.c_str())),
        SQL_NTS, nullptr, 0);
    if (!Succeeded(rc))
        return Fail(text, 118, catalog.Diagnostic());
    SQLSMALLINT columnType = 0;
    SQLSMALLINT dataType = 0;
    SQLINTEGER columnSize = 0;
    SQLSMALLINT decimalDigits = 0;
    SQLSMALLINT nullable = 0;
    SQLLEN indicators[5] = {};
    SQLBindCol(h, 5, SQL_C_SSHORT, &columnType, 0, &indicators[4]);
    SQLBindCol(h, 6, SQL_C_SSHORT, &dataType, 0, &indicators[0]);
    SQLBindCol(h, 8, SQL_C_SLONG, &columnSize, 0, &indicators[1]);
    SQLBindCol(h, 10, SQL_C_SSHORT, &decimalDigits, 0, &indicators[2]);
    SQLBindCol(h, 12, SQL_C_SSHORT, &nullable, 0, &indicators[3]);
    std::size_t row = 0;
    while (true) {
        columnType = 0;
        dataType = 0;
        columnSize = 0;
        decimalDigits = 0;
        nullable = 0;
        rc = SQLFetch(h);
        if (rc == SQL_NO_DATA)
            break;
        if (!Succeeded(rc))
            return Fail(text, 118, catalog.Diagnostic());
        // A function's return value and the columns of a result set it
        // returns have no marker in the call.
        if (indicators[4] != SQL_NULL_DATA &&
            (columnType == SQL_RETURN_VALUE || columnType == SQL_RESULT_COL)) {
            continue;
        }
        if (row >= parameters.size())
            return Fail(text, 120);
        SetDescribed(info, lists, parameters[row], dataType,
                     indicators[1] == SQL_NULL_DATA ? 0 : columnSize,
                     indicators[2] == SQL_NULL_DATA ? 0 : decimalDigits,
                     indicators[3] == SQL_NULL_DATA ? 0 : nullable, true);
        ++row;
    }
    // Parameters the catalog did not describe keep their parsed types; they
    // still need buffers to be bound.
    for (; row < parameters.size(); ++row) SetParsed(info, lists, parameters[row]);
    return true;
}

}  // namespace

std::string ReferenceName(const std::string& name) {
    bool plain = !name.empty() && StartsName(name.front()) && name.front() != '"';
    for (char c : name) {
        plain = plain && kNameEnd.find(c) == std::string_view::npos && c != '"' && c != '\'' &&
                c != '?' && c != '`';
    }
    if (plain)
        return name;
    std::string text = "\"";
    for (char c : name) {
        text += c;
        if (c == '"')
            text += '"';
    }
    return text + "\"";
}

bool ParseReferences(const ConnectionInfo& info, const ReferenceLists& lists, FieldList* parameters,
                     std::string& statement, std::string& out) {
    bool isCall = false;
    return Parse(info, lists, parameters, statement, out, isCall);
}

bool ParseReferences(const ConnectionInfo& info, FieldList* parameters, std::string& statement,
                     std::string& out) {
    return ParseReferences(info, ReferenceLists{}, parameters, statement, out);
}

bool DescribeParameters(const ConnectionInfo& info, const ReferenceLists& lists,
                        FieldList& parameters, const std::string& owner, std::string& statement,
                        std::string& text) {
    bool isCall = false;
    if (!Parse(info, lists, &parameters, statement, text, isCall))
        return false;
    const std::string procedure = text;

    StatementHandle prepared;
    if (!prepared.Allocate(info.Handle))
        return Fail(text, 39);
    SQLHSTMT h = prepared.Get();
    if (!Succeeded(SQLPrepare(h, reinterpret_cast<SQLCHAR*>(statement.data()), SQL_NTS))) {
        text = prepared.Diagnostic();
        return false;
    }

    if (isCall && info.CanProcedureColumns != 0) {
        if (!DescribeProcedure(info, lists, parameters, owner, procedure, text))
            return false;
        text = procedure;
        return true;
    }

    SQLSMALLINT markers = 0;
    if (!Succeeded(SQLNumParams(h, &markers)))
        return Fail(text, 118, prepared.Diagnostic());
    if (static_cast<int>(parameters.size()) < markers)
        return Fail(text, 120);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        _FLD_INFO& parameter = parameters[i];
        if (!isCall && info.CanDescribeParam != 0 && static_cast<int>(i) < markers) {
            SQLSMALLINT dataType = 0;
            SQLULEN size = 0;
            SQLSMALLINT digits = 0;
            SQLSMALLINT nullable = 0;
            SQLRETURN rc = SQLDescribeParam(h, static_cast<SQLUSMALLINT>(i + 1), &dataType, &size,
                                            &digits, &nullable);
            if (!Succeeded(rc))
                return Fail(text, 118, prepared.Diagnostic());
            SetDescribed(info, lists, parameter, dataType,
                         size > 0x7fffffffULL ? 0x7fffffffLL : static_cast<long long>(size), digits,
                         nullable, true);
        } else {
            SetParsed(info, lists, parameter);
        }
    }
    text = procedure;
    return true;
}

bool DescribeParameters(const ConnectionInfo& info, FieldList& parameters, const std::string& owner,
                        std::string& statement, std::string& text) {
    return DescribeParameters(info, ReferenceLists{}, parameters, owner, statement, text);
}

}  // namespace vesmar
