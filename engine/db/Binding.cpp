#include "engine/db/Binding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include "engine/db/Catalog.h"
#include "res/ErrorText.h"
#include "res/StringTable.h"
#include "res/TextIds.h"

namespace vesmar {
namespace {

// Piece size for drivers that cannot tell a long column's total length.
constexpr SQLLEN kLongPiece = 64 * 1024;

bool IsLongSqlType(int sqlType) {
    return sqlType == SQL_LONGVARCHAR || sqlType == SQL_LONGVARBINARY;
}

bool IsDateSqlType(int sqlType) {
    return (sqlType >= SQL_DATE && sqlType <= SQL_TIMESTAMP) ||
           (sqlType >= SQL_TYPE_DATE && sqlType <= SQL_TYPE_TIMESTAMP);
}

bool IsDateCType(int cType) {
    return cType == SQL_C_DATE || cType == SQL_C_TIME || cType == SQL_C_TIMESTAMP;
}

// Characters of a date ("yyyy-mm-dd") or timestamp without fraction: the
// smallest column size that holds the whole value.
SQLULEN DateTextSize(int cType) {
    return cType == SQL_C_DATE ? 10 : 19;
}

// Characters of the longest time text, "hh:mm:ss.fffffffff".
constexpr SQLULEN kTimeTextChars = 18;

std::string Diagnostic(SQLHSTMT statement) {
    return DiagnosticText(SQL_HANDLE_STMT, statement);
}

// Makes `value` a LongData value of `cType` whose buffer holds `size` bytes
// and starts with the first `kept` bytes it held before. False when the
// memory cannot be had.
// The value's column shape (a CHAR's padding, a decimal's digits) stays.
bool GrowLong(CDataValue& value, int cType, SQLLEN size, SQLLEN kept) {
    if (size > 0x7fffffff || value.CType != cType)
        return false;
    if (!value.ResizeLong(static_cast<int>(size)))
        return false;
    if (cType == SQL_C_CHAR)
        value.TextBuffer[kept] = '\0';
    return true;
}

// True when a bound text column's value did not fit its buffer.
bool TextCut(const CDataValue& value) {
    return value.CType == SQL_C_CHAR && !value.LongData && value.Indicator != SQL_NULL_DATA &&
           (value.Indicator == SQL_NO_TOTAL || value.Indicator >= value.BufferLength);
}

// The SQLSTATE of the statement's first diagnostic record.
std::string FirstState(SQLHSTMT statement) {
    SQLCHAR state[6] = "";
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLCHAR message[8];
    if (!Succeeded(SQLGetDiagRec(SQL_HANDLE_STMT, statement, 1, state, &native, message,
                                 sizeof message, &length))) {
        return {};
    }
    return reinterpret_cast<const char*>(state);
}

SQLRETURN OutOfMemory(CDataValue& value, std::string& error) {
    value.Clear();
    error = GetErrorText(0, "not enough memory for a long column");
    return SQL_ERROR;
}

// Reads a long text column. The value's buffer is used as it stands when the
// text fits; otherwise it grows to the total the driver reports (one more
// read), or piece by piece when the driver cannot tell the total.
SQLRETURN ReadLongText(SQLHSTMT statement, SQLUSMALLINT column, CDataValue& value,
                       std::string& error) {
    if (!value.LongData || value.TextBuffer == nullptr || value.BufferLength < 1) {
        if (value.PrepareBuffer(SQL_LONGVARCHAR, 1, true) == nullptr)
            return OutOfMemory(value, error);
    }
    SQLLEN stored = 0;  // characters already in the buffer
    for (;;) {
        const SQLLEN room = value.BufferLength - stored;
        SQLLEN indicator = 0;
        SQLRETURN rc =
            SQLGetData(statement, column, SQL_C_CHAR, value.TextBuffer + stored, room, &indicator);
        if (rc == SQL_NO_DATA && stored > 0) {
            // The previous piece was the last one.
            value.TextBuffer[stored] = '\0';
            value.Indicator = stored;
            return SQL_SUCCESS;
        }
        if (!Succeeded(rc)) {
            error = Diagnostic(statement);
            return rc;
        }
        value.Indicator = indicator;
        if (indicator == SQL_NULL_DATA) {
            value.Clear();
            value.Indicator = SQL_NULL_DATA;
            return rc;
        }
        const bool truncated =
            rc == SQL_SUCCESS_WITH_INFO && (indicator == SQL_NO_TOTAL || indicator >= room);
        if (!truncated) {
            if (rc == SQL_SUCCESS_WITH_INFO)
                error = Diagnostic(statement);
            return rc;
        }
        const SQLLEN got = room - 1;
        stored += got;
        const SQLLEN size = indicator == SQL_NO_TOTAL ? value.BufferLength + kLongPiece
                                                      : stored + (indicator - got) + 1;
        if (!GrowLong(value, SQL_C_CHAR, size, stored))
            return OutOfMemory(value, error);
    }
}

// Makes a byte string of exactly `total` bytes out of the first `total`
// bytes of the buffer; an empty one has BufferLength 0.
bool FitBytes(CDataValue& value, SQLLEN total) {
    if (total == value.BufferLength)
        return true;
    if (total == 0) {
        value.Clear();
        return true;
    }
    return GrowLong(value, SQL_C_BINARY, total, total);
}

// Reads a long byte-string column. A buffer of exactly the data's length is
// used as it stands; otherwise the value is sized to the data.
SQLRETURN ReadLongBytes(SQLHSTMT statement, SQLUSMALLINT column, CDataValue& value,
                        std::string& error) {
    if (!value.LongData || value.ByteBuffer == nullptr || value.BufferLength < 1) {
        if (value.PrepareBuffer(SQL_LONGVARBINARY, 1, true) == nullptr) {
            return OutOfMemory(value, error);
        }
    }
    SQLLEN stored = 0;  // bytes already in the buffer
    for (;;) {
        const SQLLEN room = value.BufferLength - stored;
        SQLLEN indicator = 0;
        SQLRETURN rc = SQLGetData(statement, column, SQL_C_BINARY, value.ByteBuffer + stored, room,
                                  &indicator);
        if (rc == SQL_NO_DATA && stored > 0) {
            if (!FitBytes(value, stored))
                return OutOfMemory(value, error);
            value.Indicator = stored;
            return SQL_SUCCESS;
        }
        if (!Succeeded(rc)) {
            error = Diagnostic(statement);
            return rc;
        }
        if (indicator == SQL_NULL_DATA) {
            value.Clear();
            value.Indicator = SQL_NULL_DATA;
            return rc;
        }
        const bool truncated =
            rc == SQL_SUCCESS_WITH_INFO && (indicator == SQL_NO_TOTAL || indicator > room);
        if (!truncated) {
            if (!FitBytes(value, stored + indicator))
                return OutOfMemory(value, error);
            value.Indicator = stored + indicator;
            if (rc == SQL_SUCCESS_WITH_INFO)
                error = Diagnostic(statement);
            return rc;
        }
        stored += room;
        const SQLLEN size = indicator == SQL_NO_TOTAL ? value.BufferLength + kLongPiece
                                                      : stored + (indicator - room);
        if (!GrowLong(value, SQL_C_BINARY, size, stored))
            return OutOfMemory(value, error);
    }
}

}  // namespace

namespace {

// SQLite keeps a timestamp as the text it is given; its driver reads and
// writes only milliseconds through a timestamp record.
bool KeepsTimestampsAsText(const ConnectionInfo& info) {
    return info.DbmsName == "SQLite";
}

bool SendsAtExecution(const _FLD_INFO& parameter) {
    return IsLongSqlType(NarrowSqlType(parameter.SqlType)) || parameter.Data.LongData;
}

// Points the value's buffer at its storage and sets the indicator that tells
// the driver how to read it for this execution.
void SetIndicator(_FLD_INFO& parameter) {
    CDataValue& value = parameter.Data;
    value.PrepareBuffer(NarrowSqlType(parameter.SqlType), parameter.Length, false);
    if (SendsAtExecution(parameter)) {
        value.Indicator = SQL_DATA_AT_EXEC;
    } else if (value.IsNull()) {
        value.Indicator = SQL_NULL_DATA;
    } else if (value.BoundCType() == SQL_C_CHAR) {
        value.WriteBoundText();
        value.Indicator = SQL_NTS;
    } else {
        value.Indicator = value.BufferLength;
    }
}

}  // namespace

namespace {

constexpr std::size_t kDigestWords = 6;

// The digest words of one field: what its binding points at.
std::array<std::uintptr_t, kDigestWords> DigestOf(const _FLD_INFO& field) {
    const CDataValue& value = field.Data;
    const bool atExecution = SendsAtExecution(field);
    return {reinterpret_cast<std::uintptr_t>(atExecution ? nullptr : value.BoundBuffer()),
            reinterpret_cast<std::uintptr_t>(&value.Indicator),
            static_cast<std::uintptr_t>(value.BoundCType()),
            static_cast<std::uintptr_t>(atExecution ? 0 : value.BoundLength()),
            static_cast<std::uintptr_t>(field.SqlType),
            static_cast<std::uintptr_t>(atExecution)};
}

}  // namespace

std::vector<std::uintptr_t> BindingDigest(const FieldList& fields) {
    std::vector<std::uintptr_t> digest;
    digest.reserve(fields.size() * kDigestWords);
    for (const _FLD_INFO& field : fields) {
        const auto words = DigestOf(field);
        digest.insert(digest.end(), words.begin(), words.end());
    }
    return digest;
}

bool MatchesDigest(const std::vector<std::uintptr_t>& digest, const FieldList& fields) {
    if (digest.empty() || digest.size() != fields.size() * kDigestWords)
        return false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto words = DigestOf(fields[i]);
        if (!std::equal(words.begin(), words.end(), digest.begin() + i * kDigestWords))
            return false;
    }
    return true;
}

bool RefreshParameters(StatementHandle& slot, FieldList& parameters) {
    bool keep = true;
    for (_FLD_INFO& parameter : parameters) {
        SetIndicator(parameter);
        // Values sent at execution are bound anew each time: some drivers
        // (sqliteodbc) keep the length of the last value sent otherwise.
        if (SendsAtExecution(parameter))
            keep = false;
    }
    return keep && MatchesDigest(slot.BoundParameters(), parameters);
}

bool BindParameters(const ConnectionInfo& info, SQLHSTMT statement, FieldList& parameters,
                    std::string& error) {
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        _FLD_INFO& parameter = parameters[i];
        CDataValue& value = parameter.Data;
        const int sqlType = NarrowSqlType(parameter.SqlType);
        value.SetTimestampText(KeepsTimestampsAsText(info));
        SetIndicator(parameter);

        SQLSMALLINT odbcType = static_cast<SQLSMALLINT>(sqlType);
        SQLPOINTER pointer = value.BoundBuffer();
        if (SendsAtExecution(parameter)) {
            parameter.Length = TypeInfoOf(info, sqlType).ColumnSize;
            // The token SQLParamData hands back names the parameter.
            pointer = reinterpret_cast<SQLPOINTER>(static_cast<std::intptr_t>(i));
        }
        if (IsDateSqlType(sqlType) && IsDateCType(value.CType)) {
            odbcType = static_cast<SQLSMALLINT>(value.CType);
        }
        SQLULEN columnSize = parameter.Length > 0 ? static_cast<SQLULEN>(parameter.Length) : 0;
        SQLSMALLINT digits = static_cast<SQLSMALLINT>(std::max(parameter.Precision, 0));
        // A date, time or timestamp is sent whole: some drivers cut the
        // seconds off when the column size given is shorter than the text.
        if (IsDateSqlType(sqlType) && columnSize > 0)
            columnSize = std::max<SQLULEN>(columnSize, DateTextSize(value.CType));
        // A timestamp goes with the digits of the second its column holds
        // (all nine where the column does not say), so its fraction is not
        // cut off.
        if (value.CType == SQL_C_TIMESTAMP) {
            digits = static_cast<SQLSMALLINT>(
                parameter.Precision < 0 || parameter.Precision > 9 ? 9 : parameter.Precision);
            columnSize = digits > 0 ? 20 + static_cast<SQLULEN>(digits) : 19;
        }
        // A time goes as its text, which every driver takes into a time
        // column with its fraction (a time record has none, and MariaDB
        // refuses a timestamp record or a text declared as a time); so
        // does a timestamp that its data source keeps as text.
        if (value.CType == SQL_C_TIME) {
            odbcType = SQL_VARCHAR;
            columnSize = kTimeTextChars;
            digits = 0;
        } else if (value.IsTimestampText()) {
            odbcType = SQL_VARCHAR;
            columnSize = static_cast<SQLULEN>(value.BoundLength() - 1);
            digits = 0;
        }
        SQLRETURN rc =
            SQLBindParameter(statement, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT,
                             static_cast<SQLSMALLINT>(value.BoundCType()), odbcType, columnSize,
                             digits, pointer, value.BoundLength(), &value.Indicator);
        if (!Succeeded(rc)) {
            error = GetErrorText(121, parameter.FieldName + "\n" + Diagnostic(statement));
            return false;
        }
    }
    return true;
}

bool BindColumns(const ConnectionInfo& info, SQLHSTMT statement, FieldList& fields,
                 std::string& error) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        _FLD_INFO& field = fields[i];
        CDataValue& value = field.Data;
        const int sqlType = NarrowSqlType(field.SqlType);
        if (IsLongSqlType(sqlType) || value.LongData) {
            field.Length = TypeInfoOf(info, sqlType).ColumnSize;
            continue;
        }
        value.SetTimestampText(KeepsTimestampsAsText(info));
        SQLRETURN rc = SQLBindCol(statement, static_cast<SQLUSMALLINT>(i + 1),
                                  static_cast<SQLSMALLINT>(value.BoundCType()), value.BoundBuffer(),
                                  value.BoundLength(), &value.Indicator);
        if (!Succeeded(rc)) {
            error = GetErrorText(122, field.FieldName + "\n" + Diagnostic(statement));
            return false;
        }
    }
    return true;
}

SQLRETURN FetchRow(SQLHSTMT statement, FieldList& fields, std::string& error) {
    // MariaDB's driver leaves the indicator of a BIT column as the previous
    // row set it when the value is not NULL: a NULL would stick to the rows
    // after it.
    for (_FLD_INFO& field : fields) {
        if (field.Data.CType == SQL_C_BIT)
            field.Data.Indicator = 0;
    }
    SQLRETURN rc = SQLFetch(statement);
    if (rc == SQL_ERROR) {
        error = Diagnostic(statement);
        return rc;
    }
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
        error.clear();
        return rc;
    }
    // A warning that only says a text was cut is answered below by reading
    // that text whole.
    bool onlyCut = false;
    if (rc == SQL_SUCCESS_WITH_INFO) {
        onlyCut = FirstState(statement) == "01004";
        error = Diagnostic(statement);
    }
    SQLRETURN result = rc;
    bool cutLeft = false;
    std::string unreadable;  // the first value that does not read as its type
    for (std::size_t i = 0; i < fields.size(); ++i) {
        _FLD_INFO& field = fields[i];
        CDataValue& value = field.Data;
        if (TextCut(value)) {
            // The column holds more than its described size (an unsized
            // PostgreSQL varchar is described as 255 characters): it is
            // unbound and from now on read in parts, this row's value whole.
            SQLBindCol(statement, static_cast<SQLUSMALLINT>(i + 1), SQL_C_CHAR, nullptr, 0,
                       nullptr);
            if (!value.ResizeLong(value.BufferLength)) {
                cutLeft = true;
                continue;
            }
        }
        if (value.LongData || IsLongSqlType(NarrowSqlType(field.SqlType))) {
            // GetLongData replaces the whole value, so it is not cleared first.
            SQLRETURN read = GetLongData(statement, static_cast<int>(i + 1), value, error);
            if (read != SQL_SUCCESS && read != SQL_SUCCESS_WITH_INFO)
                return read;
            // A warning of the fetch or of any long read stays the result.
            if (read == SQL_SUCCESS_WITH_INFO)
                result = read;
        }
        if (value.Indicator == SQL_NULL_DATA) {
            value.Clear();
            value.SetNull(true);
        } else {
            value.SetNull(false);
            if (!value.ReadBoundText() && unreadable.empty()) {
                unreadable =
                    FormatString(kTextValueNotConverted,
                                 {field.FieldName,
                                  static_cast<const char*>(std::as_const(value).BoundBuffer())});
            }
            // A bound byte string shorter than its buffer: the rest of the
            // buffer still holds the previous row's bytes.
            if (value.CType == SQL_C_BINARY && !value.LongData && value.Indicator >= 0 &&
                value.Indicator < value.BufferLength) {
                std::memset(value.ByteBuffer + value.Indicator, 0,
                            static_cast<std::size_t>(value.BufferLength - value.Indicator));
            }
        }
    }
    if (!unreadable.empty()) {
        error = unreadable;
        return SQL_ERROR;
    }
    if (rc == SQL_SUCCESS_WITH_INFO && result == rc && onlyCut && !cutLeft) {
        error.clear();
        return SQL_SUCCESS;
    }
    return result;
}

SQLRETURN GetLongData(SQLHSTMT statement, int column, CDataValue& value, std::string& error) {
    const auto number = static_cast<SQLUSMALLINT>(column);
    if (value.CType == SQL_C_CHAR)
        return ReadLongText(statement, number, value, error);
    if (value.CType == SQL_C_BINARY)
        return ReadLongBytes(statement, number, value, error);
    return SQL_SUCCESS;
}

SQLRETURN PutLongData(SQLHSTMT statement, const CDataValue& value) {
    if (!value.IsNull()) {
        if (value.CType == SQL_C_CHAR) {
            static char empty[] = "";
            if (value.BufferLength <= 0 || value.TextBuffer == nullptr) {
                return SQLPutData(statement, empty, SQL_NTS);
            }
            return SQLPutData(statement, value.TextBuffer, SQL_NTS);
        }
        if (value.CType == SQL_C_BINARY) {
            static std::uint8_t none = 0;
            if (value.BufferLength <= 0 || value.ByteBuffer == nullptr) {
                return SQLPutData(statement, &none, 0);
            }
            return SQLPutData(statement, value.ByteBuffer, value.BufferLength);
        }
    }
    return SQLPutData(statement, nullptr, SQL_NULL_DATA);
}

SQLRETURN ExecuteWithLongData(SQLHSTMT statement, FieldList& parameters, SQLRETURN first) {
    SQLRETURN rc = first;
    while (rc == SQL_NEED_DATA) {
        SQLPOINTER token = nullptr;
        rc = SQLParamData(statement, &token);
        if (rc != SQL_NEED_DATA)
            break;
        const auto index = reinterpret_cast<std::intptr_t>(token);
        if (index < 0 || index >= static_cast<std::intptr_t>(parameters.size())) {
            // Not a token of ours: give the statement back in a usable state.
            SQLCancel(statement);
            return SQL_ERROR;
        }
        SQLRETURN put = PutLongData(statement, parameters[index].Data);
        if (!Succeeded(put))
            return put;
    }
    return rc;
}

void FreeStatement(StatementHandle& slot, bool drop) {
    if (!slot.IsAllocated())
        return;
    SQLHSTMT h = slot.Get();
    SQLFreeStmt(h, SQL_CLOSE);
    SQLFreeStmt(h, SQL_UNBIND);
    SQLFreeStmt(h, SQL_RESET_PARAMS);
    slot.ForgetBindings();
    if (drop)
        slot.Free();
}

void CloseCursor(StatementHandle& slot) {
    if (slot.IsAllocated())
        SQLFreeStmt(slot.Get(), SQL_CLOSE);
}

}  // namespace vesmar
