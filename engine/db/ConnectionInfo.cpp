/*
 * Fills a ConnectionInfo by questioning an open ODBC connection: identity texts first, then
 * numbers, flags and supported functions, then what is needed to write names, and last the rows of
 * SQLGetTypeInfo. LoadConnectionInfo drives the whole sequence. Small readers ask SQLGetInfo and
 * turn a failed call into 0 or an empty text, so one refused question does not stop the rest. A
 * numeric answer goes to a member when a target is given, otherwise into OtherInfo under the name
 * of its information type.
 */
#include "engine/db/ConnectionInfo.h"

#include <sqlext.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/db/Odbc.h"
#include "res/AsciiText.h"

namespace vesmar {
namespace {

// Text answers come in a buffer of 255 bytes.
constexpr SQLSMALLINT kInfoTextBuffer = 255;

// Reads a short text answer. The length the driver reports is not used: the text ends at the first
// NUL, and the scan stops at 254 bytes, so an answer without a terminator still gives a bounded
// string.
std::string InfoText(SQLHDBC connection, SQLUSMALLINT infoType) {
    char buffer[kInfoTextBuffer] = {};
    SQLSMALLINT length = 0;
    if (!Succeeded(SQLGetInfo(connection, infoType, buffer, kInfoTextBuffer, &length)))
        return {};
    return std::string(buffer, strnlen(buffer, sizeof buffer - 1));
}

// The buffers are wider than the size passed to the driver and start zeroed,
// so a driver that writes more than it was asked for harms nothing and the
// low-order bytes (little-endian) still hold the answer.
int InfoShort(SQLHDBC connection, SQLUSMALLINT infoType) {
    union {
        SQLUSMALLINT value;
        SQLUBIGINT guard;
    } answer{};
    if (!Succeeded(SQLGetInfo(connection, infoType, &answer.value, sizeof(SQLUSMALLINT), nullptr)))
        return 0;
    // The value is unsigned, so widening it to int keeps it between 0 and 65535.
    return answer.value;
}

long InfoLong(SQLHDBC connection, SQLUSMALLINT infoType) {
    union {
        SQLUINTEGER value;
        SQLUBIGINT guard;
    } answer{};
    if (!Succeeded(SQLGetInfo(connection, infoType, &answer.value, sizeof(SQLUINTEGER), nullptr)))
        return 0;
    // Where long has 32 bits, an answer with its top bit set comes out negative; StoreBits casts
    // back to unsigned long, so the bits survive.
    return static_cast<long>(answer.value);
}

// An answer text of any length (the keyword list runs to kilobytes).
std::string InfoLongText(SQLHDBC connection, SQLUSMALLINT infoType) {
    // Two calls are made. The first, with a tiny buffer, is there for the length: ODBC reports the
    // full length of a text even when it had to cut it. The second reads into a buffer of that
    // size.
    SQLSMALLINT length = 0;
    char probe[8] = {};
    if (!Succeeded(SQLGetInfo(connection, infoType, probe, sizeof probe, &length)) || length <= 0)
        return {};
    // The reported length leaves out the terminating NUL, hence one byte more.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    if (!Succeeded(SQLGetInfo(connection, infoType, text.data(),
                              static_cast<SQLSMALLINT>(text.size()), &length))) {
        return {};
    }
    // Drops the terminator and whatever lies behind it, so the string's size is that of the text.
    text.resize(strnlen(text.c_str(), text.size()));
    return text;
}

// Adds the words of a comma-separated list, upper-cased.
void AddWords(std::set<std::string>& words, std::string_view list) {
    std::size_t start = 0;
    // An empty list passes once with an empty word, which is dropped below. For "a,b" the second
    // word ends at 3, start becomes 4 and the loop stops.
    while (start <= list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string_view::npos)
            end = list.size();
        std::string word = AsciiUpper(TrimBlanks(list.substr(start, end - start)));
        if (!word.empty())
            words.insert(std::move(word));
        start = end + 1;
    }
}

// The reserved words of ODBC itself, which any driver may take as keywords.
// (The header's list runs ROWS and SCHEMA together.)
void AddOdbcKeywords(std::set<std::string>& words) {
    AddWords(words, SQL_ODBC_KEYWORDS);
    AddWords(words, "ROWS,SCHEMA");
}

// A failed call counts as "not supported", so callers need no error path of their own.
bool FunctionSupported(SQLHDBC connection, SQLUSMALLINT function) {
    SQLUSMALLINT supported = SQL_FALSE;
    if (!Succeeded(SQLGetFunctions(connection, function, &supported)))
        return false;
    return supported == SQL_TRUE;
}

// Chooses the reader for an information type. The kind must match the width ODBC defines for that
// type, because SQLGetInfo writes numbers in their own size whatever buffer length is passed.
enum class Answer { Short, Long, YesFlag };

struct InfoItem {
    // Points at the literal made by VESMAR_INFO, so it needs no owner; it becomes the key in
    // OtherInfo.
    const char* Name;
    SQLUSMALLINT Type;
    Answer Kind;
};

// An information type with its own name as the key.
// clang-format off
#define VESMAR_INFO(type, kind) InfoItem{#type, type, Answer::kind}
// clang-format on

// Reads one answer and stores it in `target`, or under its name in OtherInfo.
void StoreAnswer(SQLHDBC connection, ConnectionInfo& info, const InfoItem& item,
                 int* target = nullptr) {
    long value = 0;
    switch (item.Kind) {
        case Answer::Short:
            value = InfoShort(connection, item.Type);
            break;
        case Answer::Long:
            value = InfoLong(connection, item.Type);
            break;
        case Answer::YesFlag:
            // Anything but exactly "Y" counts as 0, including the empty text of a failed call.
            value = InfoText(connection, item.Type) == "Y" ? 1 : 0;
            break;
    }
    if (target != nullptr) {
        *target = static_cast<int>(value);
    } else {
        info.OtherInfo[item.Name] = value;
    }
}

void StoreAnswers(SQLHDBC connection, ConnectionInfo& info, std::initializer_list<InfoItem> items) {
    for (const InfoItem& item : items) StoreAnswer(connection, info, item);
}

// Asks a 32-bit bit mask once and stores the listed bits, in that order, as
// 0/1 flags named "<information type>[<bit>]"; a bit with a target member goes there.
struct BitTarget {
    // The number of the bit counted from 0, not its mask: 2 tests the value 4.
    int Bit;
    int* Target = nullptr;
};

void StoreBits(SQLHDBC connection, ConnectionInfo& info, const char* name, SQLUSMALLINT infoType,
               std::initializer_list<BitTarget> bits) {
    // A failed question gives a mask of 0, so each listed bit is still stored, as 0.
    const unsigned long mask = static_cast<unsigned long>(InfoLong(connection, infoType));
    for (const BitTarget& bit : bits) {
        // With a mask of 6, the bits 0, 1 and 2 give the flags 0, 1 and 1.
        const int flag = (mask >> bit.Bit) & 1u ? 1 : 0;
        if (bit.Target != nullptr) {
            *bit.Target = flag;
        } else {
            // The key is the type's name with the bit number, such as "SQL_UNION[1]".
            info.OtherInfo[std::string(name) + "[" + std::to_string(bit.Bit) + "]"] = flag;
        }
    }
}

// Takes `connection` and `info` from the scope where it is used. The preprocessor splits an
// argument like {1, &target} at its comma, since braces do not protect it; __VA_ARGS__ puts the
// pieces together again.
#define VESMAR_BITS(type, ...) StoreBits(connection, info, #type, type, {__VA_ARGS__})

// One row of SQLGetTypeInfo as bound: buffer sizes as the columns are read.
struct TypeRow {
    // Text buffers include the terminating NUL, so a name of up to 99 bytes fits here.
    char TypeName[100];
    SQLSMALLINT DataType;
    SQLINTEGER ColumnSize;
    char LiteralPrefix[10];
    char LiteralSuffix[10];
    char CreateParams[100];
    SQLSMALLINT Nullable;
    SQLSMALLINT CaseSensitive;
    SQLSMALLINT Searchable;
    SQLSMALLINT Unsigned;
    SQLSMALLINT FixedPrecScale;
    SQLSMALLINT AutoUniqueValue;
    char LocalTypeName[100];
    SQLSMALLINT MinimumScale;
    SQLSMALLINT MaximumScale;
    // One length or NULL mark per result column; column n uses element n - 1.
    SQLLEN Indicator[15];
};

// `size` must be the full size of the bound buffer. The scan stops one byte short of it, and a
// NULL column gives an empty text.
std::string BoundText(const char* buffer, std::size_t size, SQLLEN indicator) {
    if (indicator == SQL_NULL_DATA)
        return {};
    return std::string(buffer, strnlen(buffer, size - 1));
}

int BoundShort(SQLSMALLINT value, SQLLEN indicator) {
    return indicator == SQL_NULL_DATA ? 0 : value;
}

// Gives 1 only for a value of exactly 1. SQL_NULLABLE_UNKNOWN, which is 2, therefore reads as not
// nullable.
int BoundOne(SQLSMALLINT value, SQLLEN indicator) {
    return BoundShort(value, indicator) == 1;
}

void LoadTypes(SQLHDBC connection, TypeList& types) {
    // Cleared before the first check, so each early return leaves an empty list rather than old
    // types.
    types.clear();
    if (!FunctionSupported(connection, SQL_API_SQLGETTYPEINFO))
        return;
    // The row outlives the statement, which unbinds its columns when freed.
    TypeRow row{};
    StatementHandle statement;
    if (!statement.Allocate(connection))
        return;
    SQLHSTMT stmt = statement.Get();
    if (!Succeeded(SQLGetTypeInfo(stmt, SQL_ALL_TYPES)))
        return;

    SQLLEN* ind = row.Indicator;
    // Binding hands the driver addresses inside `row`, and each fetch writes there. The row may be
    // overwritten between fetches but must stay in place. Column numbers follow the result set of
    // SQLGetTypeInfo, and the C type named in each call must match the field's declared type. A
    // column that does not get bound reads as 0 or empty, because the row is zeroed before each
    // fetch.
    SQLBindCol(stmt, 1, SQL_C_CHAR, row.TypeName, sizeof row.TypeName, &ind[0]);
    SQLBindCol(stmt, 2, SQL_C_SSHORT, &row.DataType, 0, &ind[1]);
    SQLBindCol(stmt, 3, SQL_C_SLONG, &row.ColumnSize, 0, &ind[2]);
    SQLBindCol(stmt, 4, SQL_C_CHAR, row.LiteralPrefix, sizeof row.LiteralPrefix, &ind[3]);
    SQLBindCol(stmt, 5, SQL_C_CHAR, row.LiteralSuffix, sizeof row.LiteralSuffix, &ind[4]);
    SQLBindCol(stmt, 6, SQL_C_CHAR, row.CreateParams, sizeof row.CreateParams, &ind[5]);
    SQLBindCol(stmt, 7, SQL_C_SSHORT, &row.Nullable, 0, &ind[6]);
    SQLBindCol(stmt, 8, SQL_C_SSHORT, &row.CaseSensitive, 0, &ind[7]);
    SQLBindCol(stmt, 9, SQL_C_SSHORT, &row.Searchable, 0, &ind[8]);
    SQLBindCol(stmt, 10, SQL_C_SSHORT, &row.Unsigned, 0, &ind[9]);
    SQLBindCol(stmt, 11, SQL_C_SSHORT, &row.FixedPrecScale, 0, &ind[10]);
    SQLBindCol(stmt, 12, SQL_C_SSHORT, &row.AutoUniqueValue, 0, &ind[11]);
    SQLBindCol(stmt, 13, SQL_C_CHAR, row.LocalTypeName, sizeof row.LocalTypeName, &ind[12]);
    SQLBindCol(stmt, 14, SQL_C_SSHORT, &row.MinimumScale, 0, &ind[13]);
    SQLBindCol(stmt, 15, SQL_C_SSHORT, &row.MaximumScale, 0, &ind[14]);

    for (;;) {
        // A NULL leaves a bound buffer as it was: start every row clean.
        row = TypeRow{};
        // The end of the rows and a fetch error both end the loop here; the types read so far are
        // kept.
        if (!Succeeded(SQLFetch(stmt)))
            break;
        _TYPE_INFO type;
        type.TypeName = BoundText(row.TypeName, sizeof row.TypeName, ind[0]);
        type.DataType = BoundShort(row.DataType, ind[1]);
        // Tested in place because the column is 32 bits wide and BoundShort would cut it to 16.
        type.ColumnSize = ind[2] == SQL_NULL_DATA ? 0 : row.ColumnSize;
        type.LiteralPrefix = BoundText(row.LiteralPrefix, sizeof row.LiteralPrefix, ind[3]);
        type.LiteralSuffix = BoundText(row.LiteralSuffix, sizeof row.LiteralSuffix, ind[4]);
        type.CreateParams = BoundText(row.CreateParams, sizeof row.CreateParams, ind[5]);
        type.IsNullable = BoundOne(row.Nullable, ind[6]);
        type.CaseSensitive = BoundOne(row.CaseSensitive, ind[7]);
        // Kept as a number, not reduced to a flag: ODBC defines more than two values for this
        // column.
        type.Searchable = BoundShort(row.Searchable, ind[8]);
        type.IsUnsigned = BoundOne(row.Unsigned, ind[9]);
        type.FixedPrecScale = BoundOne(row.FixedPrecScale, ind[10]);
        type.AutoUniqueValue = BoundOne(row.AutoUniqueValue, ind[11]);
        type.LocalTypeName = BoundText(row.LocalTypeName, sizeof row.LocalTypeName, ind[12]);
        type.MinimumScale = BoundShort(row.MinimumScale, ind[13]);
        type.MaximumScale = BoundShort(row.MaximumScale, ind[14]);
        types.push_back(std::move(type));
    }
}

}  // namespace

void LoadConnectionInfo(SQLHDBC connection, ConnectionInfo& info) {
    // Starting from a fresh record keeps answers of an earlier connection out of a reused one.
    // With a null handle the defaults are the whole result.
    info = ConnectionInfo{};
    info.Handle = connection;
    if (connection == SQL_NULL_HDBC)
        return;

    // 1. Every information type, in the order of the record.
    info.UserName = InfoText(connection, SQL_USER_NAME);
    info.DbmsName = InfoText(connection, SQL_DBMS_NAME);
    info.DbmsVersion = InfoText(connection, SQL_DBMS_VER);
    info.DriverName = InfoText(connection, SQL_DRIVER_NAME);
    info.DriverVersion = InfoText(connection, SQL_DRIVER_VER);
    info.OdbcVersion = InfoText(connection, SQL_ODBC_VER);
    info.DriverOdbcVersion = InfoText(connection, SQL_DRIVER_ODBC_VER);

    StoreAnswers(connection, info,
                 {
                     VESMAR_INFO(SQL_ODBC_API_CONFORMANCE, Short),
                     VESMAR_INFO(SQL_ODBC_SQL_CONFORMANCE, Short),
                     VESMAR_INFO(SQL_INTEGRITY, YesFlag),
                     VESMAR_INFO(SQL_ODBC_SAG_CLI_CONFORMANCE, Short),
                     VESMAR_INFO(SQL_MAX_DRIVER_CONNECTIONS, Short),
                     VESMAR_INFO(SQL_MAX_CONCURRENT_ACTIVITIES, Short),
                     VESMAR_INFO(SQL_FILE_USAGE, Short),
                     VESMAR_INFO(SQL_MULT_RESULT_SETS, YesFlag),
                     VESMAR_INFO(SQL_DATA_SOURCE_READ_ONLY, YesFlag),
                     VESMAR_INFO(SQL_ACCESSIBLE_PROCEDURES, YesFlag),
                     VESMAR_INFO(SQL_ACCESSIBLE_TABLES, YesFlag),
                     VESMAR_INFO(SQL_MAX_BINARY_LITERAL_LEN, Long),
                     VESMAR_INFO(SQL_MAX_CHAR_LITERAL_LEN, Long),
                 });
    // Goes to a member because NameBufferSize needs it. If the driver does not answer, the 0
    // stored here makes that method fall back to 255 + 1 = 256 bytes.
    StoreAnswer(connection, info, VESMAR_INFO(SQL_MAX_COLUMN_NAME_LEN, Short),
                &info.MaxColumnNameLen);
    StoreAnswers(connection, info,
                 {
                     VESMAR_INFO(SQL_MAX_COLUMNS_IN_GROUP_BY, Short),
                     VESMAR_INFO(SQL_MAX_COLUMNS_IN_INDEX, Short),
                     VESMAR_INFO(SQL_MAX_COLUMNS_IN_ORDER_BY, Short),
                     VESMAR_INFO(SQL_MAX_COLUMNS_IN_SELECT, Short),
                     VESMAR_INFO(SQL_MAX_COLUMNS_IN_TABLE, Short),
                     VESMAR_INFO(SQL_MAX_CURSOR_NAME_LEN, Short),
                     VESMAR_INFO(SQL_MAX_INDEX_SIZE, Long),
                     VESMAR_INFO(SQL_MAX_SCHEMA_NAME_LEN, Short),
                     VESMAR_INFO(SQL_MAX_PROCEDURE_NAME_LEN, Short),
                     VESMAR_INFO(SQL_MAX_CATALOG_NAME_LEN, Short),
                     VESMAR_INFO(SQL_MAX_ROW_SIZE, Long),
                     VESMAR_INFO(SQL_MAX_ROW_SIZE_INCLUDES_LONG, YesFlag),
                     VESMAR_INFO(SQL_MAX_STATEMENT_LEN, Long),
                     VESMAR_INFO(SQL_MAX_TABLE_NAME_LEN, Short),
                     VESMAR_INFO(SQL_MAX_TABLES_IN_SELECT, Short),
                     VESMAR_INFO(SQL_MAX_USER_NAME_LEN, Short),
                 });

    // Each pair of braces is one BitTarget. Without a target, both flags go to OtherInfo, as
    // "SQL_ALTER_TABLE[0]" and "SQL_ALTER_TABLE[1]".
    VESMAR_BITS(SQL_ALTER_TABLE, {0}, {1});
    StoreAnswers(connection, info,
                 {
                     VESMAR_INFO(SQL_COLUMN_ALIAS, YesFlag),
                     VESMAR_INFO(SQL_CORRELATION_NAME, Short),
                 });
    // 2. The functions the jobs ask about, in their place in the record.
    info.CanDescribeParam = FunctionSupported(connection, SQL_API_SQLDESCRIBEPARAM) ? 1 : 0;
    info.CanProcedureColumns = FunctionSupported(connection, SQL_API_SQLPROCEDURECOLUMNS) ? 1 : 0;
    StoreAnswers(connection, info,
                 {
                     VESMAR_INFO(SQL_EXPRESSIONS_IN_ORDERBY, YesFlag),
                     VESMAR_INFO(SQL_GROUP_BY, Short),
                     VESMAR_INFO(SQL_LIKE_ESCAPE_CLAUSE, YesFlag),
                     VESMAR_INFO(SQL_ORDER_BY_COLUMNS_IN_SELECT, YesFlag),
                 });

    // Kept as text, since ODBC drivers may also answer "P" or "F" here, which a yes/no flag would
    // lose.
    info.OuterJoins = InfoText(connection, SQL_OUTER_JOINS);

    VESMAR_BITS(SQL_POSITIONED_STATEMENTS, {0}, {1}, {2});
    // The order of the bits does not change the result: the mask is asked once and each flag has
    // its own key.
    VESMAR_BITS(SQL_SUBQUERIES, {4}, {0}, {1}, {2}, {3});
    VESMAR_BITS(SQL_UNION, {0}, {1});

    StoreAnswer(connection, info, VESMAR_INFO(SQL_TXN_CAPABLE, Short), &info.TxnCapable);
    StoreAnswers(connection, info,
                 {
                     VESMAR_INFO(SQL_CURSOR_COMMIT_BEHAVIOR, Short),
                     VESMAR_INFO(SQL_CURSOR_ROLLBACK_BEHAVIOR, Short),
                 });
    VESMAR_BITS(SQL_TXN_ISOLATION_OPTION, {1}, {0}, {2}, {3});
    StoreAnswers(connection, info,
                 {
                     VESMAR_INFO(SQL_DEFAULT_TXN_ISOLATION, Long),
                     VESMAR_INFO(SQL_MULTIPLE_ACTIVE_TXN, YesFlag),
                 });
    VESMAR_BITS(SQL_BOOKMARK_PERSISTENCE, {0}, {1}, {2}, {6}, {3}, {4}, {5});
    VESMAR_BITS(SQL_LOCK_TYPES, {0}, {1}, {2});
    VESMAR_BITS(SQL_STATIC_SENSITIVITY, {0}, {1}, {2});
    StoreAnswers(connection, info,
                 {
                     VESMAR_INFO(SQL_NEED_LONG_DATA_LEN, YesFlag),
                     VESMAR_INFO(SQL_NON_NULLABLE_COLUMNS, Short),
                     VESMAR_INFO(SQL_CONCAT_NULL_BEHAVIOR, Short),
                     VESMAR_INFO(SQL_NULL_COLLATION, Short),
                     VESMAR_INFO(SQL_PROCEDURES, YesFlag),
                     VESMAR_INFO(SQL_ROW_UPDATES, YesFlag),
                 });
    VESMAR_BITS(SQL_FETCH_DIRECTION, {0}, {1}, {2}, {3}, {4}, {5}, {7});
    VESMAR_BITS(SQL_GETDATA_EXTENSIONS, {0}, {1}, {2}, {3});
    VESMAR_BITS(SQL_POS_OPERATIONS, {0}, {1}, {2}, {3}, {4});
    VESMAR_BITS(SQL_SCROLL_CONCURRENCY, {0}, {1}, {2}, {3});
    VESMAR_BITS(SQL_SCROLL_OPTIONS, {0}, {4}, {1}, {2}, {3});
    // Bits 1 and 2 go to members, the others to OtherInfo. An answer of 5 has bits 0 and 2 set, so
    // SchemaInTableDefinition becomes 1 and SchemaInProcedureCall 0.
    VESMAR_BITS(SQL_SCHEMA_USAGE, {0}, {1, &info.SchemaInProcedureCall},
                {2, &info.SchemaInTableDefinition}, {3}, {4});
    VESMAR_BITS(SQL_CATALOG_USAGE, {0}, {1}, {2}, {3}, {4});

    // How names are written in the texts the program builds.
    info.IdentifierQuote = InfoText(connection, SQL_IDENTIFIER_QUOTE_CHAR);
    info.IdentifierCase = InfoShort(connection, SQL_IDENTIFIER_CASE);
    AddOdbcKeywords(info.Keywords);
    // Adds to the same set as the ODBC words, so words in both lists are held once. If the driver
    // gives no list, the ODBC words still stand.
    AddWords(info.Keywords, InfoLongText(connection, SQL_KEYWORDS));

    // 3. The type list.
    LoadTypes(connection, info.Types);
}

#undef VESMAR_INFO
#undef VESMAR_BITS

}  // namespace vesmar
