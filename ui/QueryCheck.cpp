#include "ui/QueryCheck.h"

#include <sqlext.h>

#include <cctype>
#include <string_view>

#include "engine/db/Catalog.h"
#include "engine/pipeline/PipelineText.h"
#include "res/ErrorText.h"

namespace vesmar {
namespace {

constexpr unsigned kErrorEmpty = 3;
constexpr unsigned kErrorSource = 24;
constexpr unsigned kErrorReference = 32;
constexpr unsigned kErrorMainTable = 38;
constexpr unsigned kErrorHandle = 39;

constexpr std::string_view kReferenceMarkers = "^:&$~#!@";

std::string Lower(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Past an attached "(type[,length[,precision]])" from `pos` (just after the
// name); `pos` stays when no "(" follows. False when the "(" is not closed
// in that form.
bool SkipAttachedType(std::string_view text, std::size_t& pos) {
    std::size_t look = pos;
    std::string token = NextToken(text, look);
    if (token != "(")
        return true;
    if (NextToken(text, look).empty())
        return false;
    for (int part = 0; part < 3; ++part) {
        token = NextToken(text, look);
        if (token == ")") {
            pos = look;
            return true;
        }
        if (token != "," || part == 2)
            return false;
        if (NextToken(text, look).empty())
            return false;
    }
    return false;
}

}  // namespace

bool CheckSelectStar(const std::string& lower, std::string& message) {
    const std::size_t select = lower.find("select");
    if (select == std::string::npos)
        return true;
    std::size_t pos = select + 6;
    std::string token = NextToken(lower, pos);
    if (pos < lower.size() && lower[pos] == '.')
        token = NextToken(lower, ++pos);
    const bool star = token == "*" && NextToken(lower, pos) != ",";
    if (!star)
        message = GetErrorText(kErrorMainTable);
    return star;
}

bool ReplaceReferences(std::string& text, std::string& message) {
    std::string work;
    for (char c : text) {
        if (c != '?')
            work += c;
    }
    if (TrimBlanks(work).empty()) {
        message = GetErrorText(kErrorEmpty);
        return false;
    }
    std::string out;
    std::size_t pos = 0;
    while (pos < work.size()) {
        const char c = work[pos];
        if (kReferenceMarkers.find(c) == std::string_view::npos) {
            out += c;
            ++pos;
            continue;
        }
        ++pos;
        const std::string name = NextToken(work, pos);
        if (!SkipAttachedType(work, pos)) {
            message = GetErrorText(kErrorReference, name);
            return false;
        }
        out += '?';
    }
    text = std::move(out);
    return true;
}

QueryCheckResult CheckQuery(CPageConnection& connection, const std::string& connect, int scheme,
                            const std::string& query) {
    QueryCheckResult result;
    std::string text = Lower(query);
    if ((scheme == 1 || scheme == 2) && !CheckSelectStar(text, result.Message)) {
        result.Passed = false;
        return result;
    }
    if (!ReplaceReferences(text, result.Message))
        return result;
    if (!connection.Open(connect, kErrorSource, result.Message))
        return result;
    StatementHandle statement;
    if (!statement.Allocate(connection.Get())) {
        result.Message = GetErrorText(kErrorHandle);
        return result;
    }
    SQLRETURN rc = SQLPrepare(statement.Get(), reinterpret_cast<SQLCHAR*>(text.data()),
                              static_cast<SQLINTEGER>(text.size()));
    // Some drivers (PostgreSQL) only send the text to the server when the
    // statement is described; asking for its columns makes them do it.
    SQLSMALLINT columns = 0;
    if (Succeeded(rc))
        rc = SQLNumResultCols(statement.Get(), &columns);
    if (!Succeeded(rc)) {
        result.Passed = false;
        result.Message = WithoutPassword(statement.Diagnostic(), connect);
        if (result.Message.empty())
            result.Message = "SQLPrepare failed";
    }
    return result;
}

}  // namespace vesmar
