/*
 * Decides how table and column names are spelled in SQL text, reading nothing but the connection's
 * settings and keeping no state. SqlName leaves a name bare when IsPlainName accepts its shape,
 * keyword status and letter case, and otherwise quotes it. The Created functions only choose a new
 * name's case, so their result still has to go through SqlName.
 */
#include "engine/db/SqlNames.h"

#include <sqlext.h>

#include "res/AsciiText.h"

namespace vesmar {
namespace {

// Bytes outside ASCII never count as letters, whatever the locale, so an accented name is not
// plain.
bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsNameCharacter(char c) {
    return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_';
}

// Letters, digits and "_" starting with a letter.
bool HasPlainShape(std::string_view name) {
    if (name.empty() || !IsAsciiLetter(name.front()))
        return false;
    for (char c : name) {
        if (!IsNameCharacter(c))
            return false;
    }
    return true;
}

bool IsReserved(const ConnectionInfo& info, std::string_view name) {
    return info.Keywords.count(AsciiUpper(name)) != 0;
}

// The quote character, or empty when the data source has none (ODBC answers
// a blank then).
std::string_view QuoteOf(const ConnectionInfo& info) {
    if (info.IdentifierQuote.empty() || info.IdentifierQuote == " ")
        return {};
    return info.IdentifierQuote;
}

}  // namespace

bool IsPlainName(const ConnectionInfo& info, std::string_view name) {
    if (!HasPlainShape(name) || IsReserved(info, name))
        return false;
    switch (info.IdentifierCase) {
        case SQL_IC_LOWER:
            return AsciiLower(name) == name;
        case SQL_IC_UPPER:
            return AsciiUpper(name) == name;
        default:
            return true;
    }
}

std::string SqlName(const ConnectionInfo& info, const std::string& name) {
    const std::string_view quote = QuoteOf(info);
    // The empty test also protects the loop below, which would never advance past an empty quote.
    if (quote.empty() || IsPlainName(info, name))
        return name;
    std::string text(quote);
    std::size_t from = 0;
    // Copies up to and including each quote, then adds a second one: with the quote ", a"b becomes
    // "a""b".
    while (true) {
        const std::size_t at = name.find(quote, from);
        if (at == std::string::npos) {
            text.append(name, from, std::string::npos);
            break;
        }
        text.append(name, from, at - from + quote.size());
        text.append(quote);
        from = at + quote.size();
    }
    text.append(quote);
    return text;
}

std::string SqlTableName(const ConnectionInfo& info, const std::string& owner,
                         const std::string& table) {
    // Where tables have no schema, the owner means nothing to the data
    // source (the catalog is not asked with it either).
    if (owner.empty() || info.SchemaInTableDefinition == 0)
        return SqlName(info, table);
    // Each part is quoted separately; quotes around the joined text would make the dot part of one
    // name.
    return SqlName(info, owner) + "." + SqlName(info, table);
}

std::string CreatedTableName(const ConnectionInfo& info, const std::string& name) {
    if (!HasPlainShape(name))
        return name;
    return info.IdentifierCase == SQL_IC_UPPER ? AsciiUpper(name) : AsciiLower(name);
}

std::string CreatedColumnName(const ConnectionInfo& info, const std::string& name) {
    // A reserved word passes this test too: Order folds to order under SQL_IC_LOWER, and SqlName
    // still quotes it.
    if (!HasPlainShape(name))
        return name;
    switch (info.IdentifierCase) {
        case SQL_IC_LOWER:
            return AsciiLower(name);
        case SQL_IC_UPPER:
            return AsciiUpper(name);
        default:
            return name;
    }
}

}  // namespace vesmar
