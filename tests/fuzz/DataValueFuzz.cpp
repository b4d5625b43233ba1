// Fuzzes CDataValue: the first input byte picks the SQL type of a value
// (PrepareBuffer), the next two its signed size, the fourth the SQL type of a second
// value that the first is converted into; the rest is the text stored with
// FromText. Every reading, copying and converting operation then runs on it.
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "engine/db/DataValue.h"

using namespace vesmar;

namespace {

// The SQL types PrepareBuffer knows, and two it does not.
constexpr int kSqlTypes[] = {
    SQL_CHAR,          SQL_VARCHAR,     SQL_NUMERIC,   SQL_DECIMAL,  SQL_FLOAT,
    SQL_DOUBLE,        SQL_INTEGER,     SQL_BIGINT,    SQL_SMALLINT, SQL_REAL,
    SQL_DATE,          SQL_TYPE_DATE,   SQL_TIME,      SQL_TYPE_TIME, SQL_TIMESTAMP,
    SQL_TYPE_TIMESTAMP, SQL_BIT,        SQL_TINYINT,   SQL_VARBINARY, SQL_BINARY,
    SQL_LONGVARCHAR,   SQL_LONGVARBINARY, SQL_WCHAR,   SQL_WVARCHAR, SQL_WLONGVARCHAR,
    SQL_GUID,          0,
};
constexpr std::size_t kTypeCount = sizeof kSqlTypes / sizeof kSqlTypes[0];

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool IsCalendarDate(int year, int month, int day) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1)
        return false;
    return day <= days[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

// Reads everything a value offers; none of it may fail or read out of bounds.
void ReadEverything(const CDataValue& value) {
    value.ToText();
    value.GetTinyInt();
    value.GetShort();
    value.GetLong();
    value.GetFloat();
    value.GetDouble();
    SQL_DATE_STRUCT date{};
    SQL_TIME_STRUCT time{};
    SQL_TIMESTAMP_STRUCT timestamp{};
    value.GetDate(date);
    value.GetTime(time);
    value.GetTimestamp(timestamp);
    if (const char* text = value.GetText())
        VESMAR_FUZZ_CHECK(std::string_view(text).size() < static_cast<std::size_t>(
                                                               value.BufferLength > 0 ? value.BufferLength : 1));
    if (const std::uint8_t* bytes = value.GetBytes())
        CDataValue::BytesToHex(bytes, value.BufferLength);
}

// A value of the same type stored from `value`'s text reads back the same.
void CheckRoundTrip(const CDataValue& value) {
    CDataValue back(value);
    back.Clear();
    switch (value.CType) {
        case SQL_C_SLONG:
        case SQL_C_SSHORT:
        case SQL_C_BIT:
            VESMAR_FUZZ_CHECK(back.FromText(value.ToText()));
            VESMAR_FUZZ_CHECK(back.IsEqual(value));
            break;
        case SQL_C_DATE: {
            SQL_DATE_STRUCT date{};
            value.GetDate(date);
            if (date.year >= 1970 && date.year <= 3000 &&
                IsCalendarDate(date.year, date.month, date.day)) {
                VESMAR_FUZZ_CHECK(back.FromText(value.ToText()));
                VESMAR_FUZZ_CHECK(back.IsEqual(value));
            }
            break;
        }
        default:
            break;
    }
}

// A time reads any text a driver may fetch into its bound buffer without
// reading past it; one it takes it writes back as a text that reads the same.
void CheckBoundTime(std::string_view text) {
    CDataValue time;
    time.PrepareBuffer(SQL_TYPE_TIME, 8, true);
    auto* buffer = static_cast<char*>(time.BoundBuffer());
    const std::size_t room = static_cast<std::size_t>(time.BoundLength());
    const std::size_t length = std::min(text.size(), room - 1);
    text.copy(buffer, length);
    buffer[length] = '\0';
    time.Indicator = static_cast<SQLLEN>(text.size());
    if (!time.ReadBoundText())
        return;
    CDataValue back(time);
    time.WriteBoundText();
    std::string written(static_cast<const char*>(time.BoundBuffer()));
    written.copy(static_cast<char*>(back.BoundBuffer()), written.size());
    static_cast<char*>(back.BoundBuffer())[written.size()] = '\0';
    back.Indicator = static_cast<SQLLEN>(written.size());
    back.SetTime(0, 0, 0);
    VESMAR_FUZZ_CHECK(back.ReadBoundText());
    VESMAR_FUZZ_CHECK(back.IsEqual(time));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputCursor input(data, size);
    const int sqlType = kSqlTypes[input.Byte() % kTypeCount];
    // Sizes from -4096 to 4096: drivers do report 0 and negative sizes.
    const int high = input.Byte();
    const int length = static_cast<std::int16_t>(high << 8 | input.Byte()) % 4097;
    const int otherType = kSqlTypes[input.Byte() % kTypeCount];
    const std::uint8_t flags = input.Byte();
    const std::string_view text = input.Rest();

    CDataValue value;
    value.PrepareBuffer(sqlType, length, true);
    const int cType = value.CType;
    const bool stored = value.FromText(text);
    VESMAR_FUZZ_CHECK(value.CType == cType);
    VESMAR_FUZZ_CHECK(!value.IsNull());
    if (stored && sqlType == SQL_LONGVARCHAR)
        VESMAR_FUZZ_CHECK(value.ToText() == text.substr(0, text.find('\0')));
    ReadEverything(value);
    CheckRoundTrip(value);
    CheckBoundTime(text);

    // Copies are exact; comparable types compare equal to their copy.
    const CDataValue copy(value);
    VESMAR_FUZZ_CHECK(copy.CType == value.CType && copy.BufferLength == value.BufferLength);
    VESMAR_FUZZ_CHECK(copy.ToText() == value.ToText());
    if (value.CType != 0 && value.CType != SQL_C_BINARY && value.CType != SQL_C_FLOAT &&
        value.CType != SQL_C_DOUBLE)
        VESMAR_FUZZ_CHECK(copy.IsEqual(value));

    // Conversion into a value of another type, and assignment both ways.
    CDataValue other;
    other.PrepareBuffer(otherType, length / 2, (flags & 1) != 0);
    if (flags & 2)
        other.SetNull(true);
    other.Convert(value);
    ReadEverything(other);
    CDataValue assigned;
    assigned.PrepareBuffer(otherType, length, true);
    assigned = value;
    ReadEverything(assigned);
    other.Assign(value);
    ReadEverything(other);
    value.Convert(copy);
    ReadEverything(value);
    value.IsEqual(other);

    // Re-pointing the buffer for another type without allocating, then
    // clearing and defaults.
    value.PrepareBuffer(otherType, length, false);
    ReadEverything(value);
    if (flags & 4) {
        value.SetNull(true);
        value.Clear();
    } else {
        value.SetDefault();
    }
    ReadEverything(value);
    value.SetBytesFromText(text);
    ReadEverything(value);
    return 0;
}
