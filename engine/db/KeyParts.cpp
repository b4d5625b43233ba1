#include "engine/db/KeyParts.h"

#include <sql.h>
#include <sqlext.h>

#include <array>

#include "engine/db/SelectBuilder.h"
#include "engine/db/SqlNames.h"

namespace vesmar {
namespace {

// How many characters from each end of a text go into its part.
constexpr int kTextEnds = 16;

// The weights of those characters, from the first and from the last: primes
// above 100, so that no count of parts up to 100 shares a factor with them
// and each character moves the part by every step.
constexpr std::array<int, kTextEnds> kFirstWeights = {101, 103, 107, 109, 113, 127, 131, 137,
                                                      139, 149, 151, 157, 163, 167, 173, 179};
constexpr std::array<int, kTextEnds> kLastWeights = {181, 191, 193, 197, 199, 211, 223, 227,
                                                     229, 233, 239, 241, 251, 257, 263, 269};

// The functions a data source has for a text's length in characters and a
// character's code point; empty where none is known.
struct TextFunctions {
    std::string Length;     // "(x)" follows
    std::string CodeStart;  // around "substr(x,i,1)"
    std::string CodeEnd;
};

TextFunctions TextFunctionsOf(const ConnectionInfo& info) {
    if (info.DbmsName == "SQLite")
        return {"length", "unicode(", ")"};
    if (info.DbmsName == "PostgreSQL")
        return {"char_length", "ascii(", ")"};
    // A character converted to UTF-32 is its code point in four bytes, which
    // ord() reads as one number.
    if (info.DbmsName == "MariaDB" || info.DbmsName == "MySQL")
        return {"char_length", "ord(convert(", " using utf32))"};
    return {};
}

std::string Modulo(const ConnectionInfo& info, const std::string& value, const std::string& count) {
    // Oracle has no "%" operator.
    if (info.DbmsName == "Oracle")
        return "mod(" + value + "," + count + ")";
    return "(" + value + ")%" + count;
}

std::string WholeNumberPart(const ConnectionInfo& info, const std::string& name,
                            const std::string& count) {
    return Modulo(info, Modulo(info, name, count) + "+" + count, count);
}

std::string TextPart(const ConnectionInfo& info, const TextFunctions& functions,
                     const std::string& name, const std::string& count) {
    const std::string length = functions.Length + "(" + name + ")";
    auto code = [&](const std::string& position) {
        return Modulo(
            info,
            functions.CodeStart + "substr(" + name + "," + position + ",1)" + functions.CodeEnd,
            count);
    };
    // Each character counts once: the last ones only where they are not
    // among the first (two weights of one character would add up to an
    // even one, which an even count of parts would halve).
    std::string sum = Modulo(info, length, count);
    for (int i = 1; i <= kTextEnds; ++i) {
        const std::string at = std::to_string(i);
        sum += "+case when " + length + ">=" + at + " then (" + code(at) + ")*" +
               std::to_string(kFirstWeights[i - 1]) + " else 0 end";
    }
    for (int i = 1; i <= kTextEnds; ++i) {
        sum += "+case when " + length + ">=" + std::to_string(kTextEnds + i) + " then (" +
               code(length + "-" + std::to_string(i - 1)) + ")*" +
               std::to_string(kLastWeights[i - 1]) + " else 0 end";
    }
    return Modulo(info, sum, count);
}

}  // namespace

PartKeyKind PartKeyKindOf(int sqlType) {
    switch (sqlType) {
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_BIGINT:
            return PartKeyKind::WholeNumber;
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_LONGVARCHAR:
        case SQL_WCHAR:
        case SQL_WVARCHAR:
        case SQL_WLONGVARCHAR:
            return PartKeyKind::Text;
        default:
            return PartKeyKind::None;
    }
}

bool PartExpression(const ConnectionInfo& info, const std::vector<PartKeyColumn>& key, int count,
                    std::string& expression, std::string& column, bool& textKey) {
    textKey = false;
    const std::string n = std::to_string(count);
    const TextFunctions functions = TextFunctionsOf(info);
    std::string anyNull;
    std::string sum;
    for (const PartKeyColumn& part : key) {
        const std::string name = SqlName(info, part.Name);
        std::string number;
        switch (PartKeyKindOf(part.SqlType)) {
            case PartKeyKind::WholeNumber:
                number = WholeNumberPart(info, name, n);
                break;
            case PartKeyKind::Text:
                if (functions.Length.empty()) {
                    column = part.Name;
                    textKey = true;
                    return false;
                }
                number = TextPart(info, functions, name, n);
                break;
            case PartKeyKind::None:
                column = part.Name;
                return false;
        }
        anyNull += (anyNull.empty() ? "" : " or ") + name + " is null";
        sum += (sum.empty() ? "" : "+") + number;
    }
    if (key.empty())
        return false;
    expression = "case when " + anyNull + " then 0 else " + Modulo(info, sum, n) + " end";
    return true;
}

std::string SelectInPart(const std::string& select, const std::string& expression, int index) {
    return "select * from (" + WithoutStatementEnd(select) + ") vesmar_part where " + expression +
           "=" + std::to_string(index);
}

}  // namespace vesmar
