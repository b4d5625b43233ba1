/*
 * Holds one database value in the ODBC C type of its column and converts between such values,
 * refusing a number or a text that the column cannot take. PrepareBuffer picks the C type for an
 * SQL type, Allocate makes the storage, and the limits noted then (characters, digits, scale,
 * integer range) are what the Store functions test later. Convert and FromText choose a route by
 * the kinds of source and target and leave the reason of a refusal in `m_fault`. The plain Set
 * functions skip those tests, and when the type differs they reallocate, which drops the limits.
 */
#include "engine/db/DataValue.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <new>
#include <vector>

#include "engine/db/NumberText.h"
#include "res/AsciiText.h"

namespace vesmar {
namespace {

// Sizes are passed as int here, so text and byte lengths are capped at this value before they are
// cast down from a wider type.
constexpr int kMaxLength = std::numeric_limits<int>::max();
// Significant digits that a real and a double carry through text.
constexpr int kFloatDigits = 7;
// Also the highest precision at which a NUMERIC or DECIMAL column is held as a double; from 16
// digits on, PrepareBuffer keeps the decimal text instead.
constexpr int kDoubleDigits = 15;
// Digits of the largest BIGINT UNSIGNED, 18446744073709551615.
constexpr int kUnsignedBigDigits = 20;
constexpr int kGuidLength = 36;

// The value kinds that the conversions tell apart.
enum class Kind { None, Text, Decimal, Floating, Date, Time, Timestamp, Tiny, Integer, Bit, Bytes };

// Groups the C types so that the conversions have few cases to tell apart. The three signed
// integer widths share one kind, while SQL_C_UTINYINT has its own, because FromText and ToText
// treat it as a character code. A type that is not listed becomes None, which Convert refuses.
// Decimal does not come from here: KindOfValue adds it.
Kind KindOf(int cType) {
    switch (cType) {
        case SQL_C_CHAR:
            return Kind::Text;
        case SQL_C_FLOAT:
        case SQL_C_DOUBLE:
            return Kind::Floating;
        case SQL_C_DATE:
            return Kind::Date;
        case SQL_C_TIME:
            return Kind::Time;
        case SQL_C_TIMESTAMP:
            return Kind::Timestamp;
        case SQL_C_UTINYINT:
            return Kind::Tiny;
        case SQL_C_SLONG:
        case SQL_C_SSHORT:
        case SQL_C_SBIGINT:
            return Kind::Integer;
        case SQL_C_BIT:
            return Kind::Bit;
        case SQL_C_BINARY:
            return Kind::Bytes;
        default:
            return Kind::None;
    }
}

// Floating to integer: toward zero, saturated to 64 bits (NaN reads as 0), so
// that narrowing afterwards keeps the low bits as integer conversions do.
std::int64_t TruncateToInt64(double value) {
    // NaN compares false with both bounds below and would reach the cast, whose result is then
    // undefined.
    if (std::isnan(value))
        return 0;
    // The bound is 2^63, which a double holds exactly; the largest 64-bit integer, 2^63 - 1, would
    // round up to it, hence `>=`. The lower bound -2^63 is itself a valid integer, so the test
    // there is `<` and lets it through to the cast.
    if (value >= 9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::max();
    if (value < -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

// Double to float without the undefined cast of an out-of-range value.
float NarrowToFloat(double value) {
    // An infinity takes one of these two branches and stays infinite. NaN fails both tests and
    // passes through the cast as NaN.
    if (value > FLT_MAX)
        return std::numeric_limits<float>::infinity();
    if (value < -FLT_MAX)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// "%f" with trailing zeros and then a trailing point removed.
std::string FormatNumber(double value) {
    std::string text = FixedText(value);
    // Zeros may go only after a point: "100.000000" becomes "100", but stripping a text without a
    // point would turn "100" into "1".
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    return text;
}

// C atol / atoi with a 32-bit result: the decimal integer at the start of the
// text, 0 when there is none, saturated when it does not fit.
std::int32_t ParseLeadingInteger(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    std::int64_t magnitude = 0;
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        // Saturating at each digit keeps `magnitude` at or below `limit`, so the multiplication
        // stays far inside 64 bits however long the text is: "9999999999" stops at 2147483647. The
        // negative limit is one higher, so that -2147483648 can be reached. Characters after the
        // digits are ignored, so "12abc" gives 12.
        magnitude = std::min(limit, magnitude * 10 + (text[pos] - '0'));
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

// Exponents beyond this make no number a column holds.
constexpr int kMaxExponent = 400;

// Reads a whole decimal number text: blanks around it, an optional sign,
// digits with an optional point (at least one digit) and an optional
// exponent. `digits` gets every digit in order, `pointAt` the number of
// digits before the point after the exponent is applied.
bool ScanNumber(std::string_view text, bool& negative, std::string& digits, long& pointAt,
                bool& integral) {
    text = TrimBlanks(text);
    std::size_t pos = 0;
    negative = false;
    integral = true;
    digits.clear();
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    long before = 0;
    bool point = false;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c >= '0' && c <= '9') {
            digits.push_back(c);
            // Digits after the point go into `digits` too but are not counted here, so `before`
            // marks where the point stood: "12.50" gives the digits "1250" and 2. Leading zeros
            // are kept and counted; NormaliseDecimal removes them.
            if (!point)
                ++before;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // A blank text, a lone sign and a lone point all end here. Callers that want blank to mean 0
    // test for it before they call.
    if (digits.empty())
        return false;
    long exponent = 0;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        bool negativeExponent = false;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
            negativeExponent = text[pos] == '-';
            ++pos;
        }
        const std::size_t start = pos;
        for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
            // The cap stops a long exponent from overflowing, and because it lies one above
            // kMaxExponent the test below still sees it as too large.
            exponent = std::min<long>(exponent * 10 + (text[pos] - '0'), kMaxExponent + 1);
        }
        if (pos == start || exponent > kMaxExponent)
            return false;
        if (negativeExponent)
            exponent = -exponent;
        integral = false;
    }
    // Anything left over makes the whole text no number, so "12abc" is refused here, unlike in
    // ParseLeadingInteger.
    if (pos != text.size())
        return false;
    if (point && before != static_cast<long>(digits.size()))
        integral = false;
    // The result may lie outside the digits on either side: "1.25e2" has one digit before the
    // point and gives 3, while "5e-3" gives -2. NormaliseDecimal fills the gap with zeros.
    pointAt = before + exponent;
    return true;
}

// The plain normalised form of a decimal number text: an optional "-",
// the integer digits without leading zeros ("0" when there are none), and
// when there are fraction digits, "." and those without trailing zeros;
// "-0" is "0". False when the text is not a number.
bool NormaliseDecimal(std::string_view text, std::string& out) {
    bool negative = false;
    bool integral = true;
    long pointAt = 0;
    std::string digits;
    // On failure `out` keeps what it held, so a caller can go on with its own default or with the
    // original text.
    if (!ScanNumber(text, negative, digits, pointAt, integral))
        return false;
    std::size_t first = 0;
    // Dropping a leading zero moves the point one place nearer to the start: "007.50" comes in as
    // "00750" with the point at 3 and goes on as "750" with the point at 1. A zero loses all its
    // digits here and ends as "0" below.
    while (first < digits.size() && digits[first] == '0') {
        ++first;
        --pointAt;
    }
    digits.erase(0, first);
    std::string integer;
    std::string fraction;
    // The point lies in front of the first digit that is left: "0.05" comes down to "5" with
    // `pointAt` -1, so one zero goes in front and the fraction is "05".
    if (pointAt <= 0) {
        fraction.assign(static_cast<std::size_t>(-pointAt), '0');
        fraction += digits;
    } else if (pointAt >= static_cast<long>(digits.size())) {
        // The point lies at or behind the last digit: "12e3" has the digits "12" and `pointAt` 5,
        // so three zeros follow and give "12000".
        integer = digits;
        integer.append(static_cast<std::size_t>(pointAt) - digits.size(), '0');
    } else {
        integer = digits.substr(0, static_cast<std::size_t>(pointAt));
        fraction = digits.substr(static_cast<std::size_t>(pointAt));
    }
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (integer.empty())
        integer = "0";
    out.clear();
    // The sign is settled last, when both parts are final, so that "-0.00" loses it. Equal numbers
    // thus share one text, on which IsEqual relies when it compares decimal values as strings.
    if (negative && (integer != "0" || !fraction.empty()))
        out.push_back('-');
    out += integer;
    if (!fraction.empty()) {
        out.push_back('.');
        out += fraction;
    }
    return true;
}

// A normalised decimal text as a 64-bit number; false when it does not fit,
// and when it has a fraction: an integer column that took 12.7 as 12 would
// change the value without a word.
bool DecimalToInt64(std::string_view normalised, std::int64_t& out) {
    if (normalised.find('.') != std::string_view::npos)
        return false;
    // std::from_chars reports a number outside 64 bits through `ec` and then leaves `out` as it
    // was. The test of `end` refuses a text that is a number only at its start.
    const auto [end, ec] = std::from_chars(normalised.data(), normalised.data() + normalised.size(), out);
    return ec == std::errc() && end == normalised.data() + normalised.size();
}

// The shortest decimal text that reads back as the same double (or float).
std::string ShortestText(double value, bool asFloat) {
    char buffer[64];
    const auto [end, ec] =
        asFloat ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value))
                : std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc())
        return {};
    std::string out;
    // std::to_chars may choose an exponent form such as "1e+23"; normalising writes it out in
    // plain digits, so that the result can be compared with, or stored as, a decimal text. An
    // infinity or NaN has no digits to scan and gives the empty text.
    if (!NormaliseDecimal(std::string_view(buffer, end - buffer), out))
        return {};
    return out;
}

// True when two numbers agree in their first `digits` significant digits.
bool SameAtDigits(double a, double b, int digits) {
    // Settles equal infinities before the test for finite numbers, and 0 against -0, whose printed
    // texts would differ by the sign.
    if (a == b)
        return true;
    if (!std::isfinite(a) || !std::isfinite(b))
        return false;
    char x[40];
    char y[40];
    // The "e" form prints one digit before the point, hence a precision of `digits` - 1. Both
    // numbers are rounded, not cut: with 7 digits, 1.23456789 and 1.23456812 both print as
    // 1.234568e+00 and count as the same.
    std::snprintf(x, sizeof x, "%.*e", digits - 1, a);
    std::snprintf(y, sizeof y, "%.*e", digits - 1, b);
    return std::strcmp(x, y) == 0;
}

// True when a fraction of a second in nanoseconds has no more than `scale`
// decimal digits (a negative scale: the column does not say, any fits).
bool FractionFits(std::uint32_t fraction, int scale) {
    if (scale < 0 || scale >= 9)
        return true;
    std::uint32_t unit = 1;
    // Makes `unit` ten to the power 9 - scale, the smallest step the column holds. Scale 3 gives
    // 1000000: a fraction of 120000000 divides evenly and fits, while 123400000 leaves 400000 and
    // does not.
    for (int i = scale; i < 9; ++i) unit *= 10;
    return fraction % unit == 0;
}

// A text without its trailing blanks.
std::string_view WithoutTrailingBlanks(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// True for the bytes 0x80 to 0xBF, which continue a UTF-8 sequence. CutLength counts characters by
// counting the bytes for which this is false.
bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Bytes of the longest head of `text` with at most `maxBytes` bytes and, when
// `maxChars` is not 0, at most `maxChars` characters, never ending inside a
// UTF-8 sequence. Bytes that are not UTF-8 count as characters of their own.
std::size_t CutLength(std::string_view text, std::size_t maxBytes, std::size_t maxChars) {
    std::size_t length = std::min(text.size(), maxBytes);
    // A text holds no more characters than bytes.
    if (maxChars > 0 && length > maxChars) {
        std::size_t chars = 0;
        // The cut falls where character `maxChars` + 1 would begin, so the continuation bytes of
        // the last counted character stay in. For "äbc", four bytes long, and a limit of 2
        // characters the loop stops at the "c" and gives 3 bytes.
        for (std::size_t i = 0; i < length; ++i) {
            if (IsContinuation(text[i]))
                continue;
            if (chars == maxChars) {
                length = i;
                break;
            }
            ++chars;
        }
    }
    // A split is possible only when the first byte left out is a continuation byte; otherwise the
    // cut already lies between two characters.
    if (length < text.size() && IsContinuation(text[length])) {
        // Step back to the lead byte when it starts a sequence that the cut splits.
        for (std::size_t back = 1; back <= 3 && back <= length; ++back) {
            const auto c = static_cast<unsigned char>(text[length - back]);
            if (c >= 0xC0) {
                // The lead byte tells how long its sequence is. When a three-byte character was
                // cut after two bytes, `back` is 2, less than 3, and both bytes go. When the
                // sequence was complete before the cut, the continuation byte after it is a stray
                // one and the cut stands.
                const std::size_t sequence = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
                if (back < sequence)
                    length -= back;
                break;
            }
            // An ASCII byte ends the search, since the continuation bytes after it belong to no
            // sequence that could be split.
            if (!IsContinuation(text[length - back]))
                break;
        }
    }
    return length;
}

// Code of the first character of a UTF-8 text: 0 for an empty text, -1 when
// the character does not fit a byte. A byte that starts no UTF-8 sequence is
// its own code.
int FirstCharCode(std::string_view text) {
    if (text.empty())
        return 0;
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80)
        return lead;
    std::size_t sequence = 0;
    // The ranges leave out 0xC0, 0xC1 and the bytes from 0xF5 up, which start no valid UTF-8
    // sequence. They keep `sequence` at 0, as a stray continuation byte does, and are returned as
    // their own code.
    if (lead >= 0xC2 && lead <= 0xDF)
        sequence = 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        sequence = 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        sequence = 4;
    if (sequence == 0 || text.size() < sequence)
        return lead;
    for (std::size_t i = 1; i < sequence; ++i) {
        if (!IsContinuation(text[i]))
            return lead;
    }
    // A two-byte sequence stays within 255 up to the lead byte 0xC3; a higher lead or a longer
    // sequence stands for a larger code.
    if (sequence > 2 || lead > 0xC3)
        return -1;
    // Joins five bits of the lead byte with six of the next: 0xC3 0xA4 gives 3 * 64 + 36 = 228,
    // the code of "ä".
    return ((lead & 0x1F) << 6) | (static_cast<unsigned char>(text[1]) & 0x3F);
}

// The character whose code is `code` (0 to 255), in UTF-8; "" for code 0.
std::string CharOfCode(std::uint8_t code) {
    // Mirrors FirstCharCode, which gives 0 for an empty text, so that an empty text survives the
    // way into a SQL_C_UTINYINT value and back.
    if (code == 0)
        return "";
    if (code < 0x80)
        return std::string(1, static_cast<char>(code));
    std::string text(2, '\0');
    // Splits the code the other way round from FirstCharCode: 228 gives the lead byte 0xC3 from
    // its upper two bits and 0xA4 from its lower six.
    text[0] = static_cast<char>(0xC0 | (code >> 6));
    text[1] = static_cast<char>(0x80 | (code & 0x3F));
    return text;
}

// Calendar.
bool IsLeapYear(int year) {
    // The Gregorian rule: 2024 and 2000 are leap years, 1900 is not, because a full century counts
    // only when 400 divides it.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// `month` must be 1 to 12, since it becomes an index into the table without a test.
int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// The order of the tests matters: the month is known to be 1 to 12 before DaysInMonth uses it as
// an index. `minYear` is the part that differs between callers: 1900 when a date is written as
// text, 1 when one is parsed.
bool IsValidDate(int year, int month, int day, int minYear) {
    return year >= minYear && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month);
}

// Second 60 is refused, which is why SetDefault lowers a leap second to 59 before it stores the
// time.
bool IsValidTime(int hour, int minute, int second) {
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

// Dates written as text start at 1900; the parser accepts every year from 1.
constexpr int kFirstTextYear = 1900;

// "%d.%m.%Y"; "" for a date outside the calendar.
std::string FormatDate(int year, int month, int day) {
    // ConvertDate and ConvertTimestamp take the empty text as a refusal, so a date before 1900
    // does not convert into a text column at all.
    if (!IsValidDate(year, month, day, kFirstTextYear))
        return "";
    char text[32];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", day, month, year);
    return text;
}

// "%H:%M"; "" for a time outside the day.
std::string FormatTime(int hour, int minute, int second) {
    // The seconds are tested although they are not written, so 12:30:75 gives "" and not "12:30".
    if (!IsValidTime(hour, minute, second))
        return "";
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", hour, minute);
    return text;
}

// "hh:mm:ss" and, when the second has a fraction, "." and its digits
// without trailing zeros, into `out` (at least 19 bytes); the length
// written. Parts outside their range are written as they are.
int WriteTimeText(char* out, unsigned hour, unsigned minute, unsigned second,
                  std::uint32_t fraction) {
    // The `% 10` on the tens holds each part to two characters, so the fixed offsets below stay
    // right whatever number comes in: 123 is written as "23".
    const auto two = [](char* at, unsigned number) {
        at[0] = static_cast<char>('0' + number / 10 % 10);
        at[1] = static_cast<char>('0' + number % 10);
    };
    two(out, hour);
    out[2] = ':';
    two(out + 3, minute);
    out[5] = ':';
    two(out + 6, second);
    int length = 8;
    // Below one second the first division by `unit` gives a single digit, and nine digits are the
    // most that can follow. With "hh:mm:ss", the point and the terminator that makes the 19 bytes
    // the caller has to provide.
    fraction %= 1000000000U;
    if (fraction != 0) {
        out[length++] = '.';
        std::uint32_t unit = 100000000U;
        // Writes the digits from the tenths downwards and stops as soon as nothing is left, which
        // is what leaves the trailing zeros out: 120000000 gives ".12".
        while (fraction != 0) {
            out[length++] = static_cast<char>('0' + fraction / unit);
            fraction %= unit;
            unit /= 10;
        }
    }
    out[length] = '\0';
    return length;
}

// A time of day as a text that keeps all of it: "%H:%M" when it has no
// seconds, else with its seconds and fraction; "" for a time outside the day.
std::string FormatWholeTime(int hour, int minute, int second, std::uint32_t fraction) {
    if (!IsValidTime(hour, minute, second))
        return "";
    if (second == 0 && fraction % 1000000000U == 0)
        return FormatTime(hour, minute, second);
    char text[24];
    const int length =
        WriteTimeText(text, static_cast<unsigned>(hour), static_cast<unsigned>(minute),
                      static_cast<unsigned>(second), fraction);
    return std::string(text, static_cast<std::size_t>(length));
}

// The short form, without seconds and fraction, that ToText gives; conversions into text columns
// use FormatWholeTimestamp instead. A date or a time outside its range makes the whole text empty,
// not just its own half.
std::string FormatTimestamp(const SQL_TIMESTAMP_STRUCT& ts) {
    std::string date = FormatDate(ts.year, ts.month, ts.day);
    std::string time = FormatTime(ts.hour, ts.minute, ts.second);
    if (date.empty() || time.empty())
        return "";
    return date + " " + time;
}

// A timestamp as a text that keeps all of it: "%d.%m.%Y %H:%M", the
// seconds and fraction added when it has them.
std::string FormatWholeTimestamp(const SQL_TIMESTAMP_STRUCT& ts) {
    std::string date = FormatDate(ts.year, ts.month, ts.day);
    std::string time = FormatWholeTime(ts.hour, ts.minute, ts.second, ts.fraction);
    if (date.empty() || time.empty())
        return "";
    return date + " " + time;
}

// What the parsers found in a text. They fill it part by part and may stop halfway, so its
// contents count only after they returned true. Parts that the text does not name stay 0, and
// `hasDate` tells a time alone from a date with a time.
struct DateTimeParts {
    bool hasDate = false;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::uint32_t fraction = 0;  // nanoseconds
};

// Reads minDigits to maxDigits decimal digits at `pos`.
bool ReadDigits(std::string_view text, std::size_t& pos, int minDigits, int maxDigits, int& out) {
    // Reading stops after `maxDigits` even when more digits follow; the caller's next ReadChar or
    // test for the end of the text then fails. The callers ask for 9 digits at the most, so `out`
    // stays inside an int.
    int count = 0;
    out = 0;
    while (pos < text.size() && count < maxDigits && text[pos] >= '0' && text[pos] <= '9') {
        out = out * 10 + (text[pos] - '0');
        ++pos;
        ++count;
    }
    return count >= minDigits;
}

// `pos` moves only on a match, so a caller can try an optional character and go on from the same
// place when it is missing.
bool ReadChar(std::string_view text, std::size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c)
        return false;
    ++pos;
    return true;
}

// "h:mm", optionally ":ss" and a fraction of a second (up to nanoseconds).
bool ReadTime(std::string_view text, std::size_t& pos, DateTimeParts& parts) {
    if (!ReadDigits(text, pos, 1, 2, parts.hour) || !ReadChar(text, pos, ':') ||
        !ReadDigits(text, pos, 1, 2, parts.minute)) {
        return false;
    }
    // Without a second colon the text has no seconds, and `parts` keeps the zeros it started with
    // for the second and the fraction.
    if (!ReadChar(text, pos, ':'))
        return true;
    if (!ReadDigits(text, pos, 1, 2, parts.second))
        return false;
    if (ReadChar(text, pos, '.') || ReadChar(text, pos, ',')) {
        const std::size_t start = pos;
        int fraction = 0;
        if (!ReadDigits(text, pos, 1, 9, fraction))
            return false;
        // Scales the digits to nanoseconds: ".25" reads as 25 from two digits, and seven
        // multiplications make it 250000000. Nine digits need none, so the largest result is
        // 999999999.
        for (std::size_t digits = pos - start; digits < 9; ++digits) fraction *= 10;
        parts.fraction = static_cast<std::uint32_t>(fraction);
    }
    return true;
}

// Parses a time of day alone, as a data source writes it.
bool ParseTimeOfDay(std::string_view text, DateTimeParts& parts) {
    // Takes no date, unlike ParseDateTime. ReadBoundText uses it for a time column, where a text
    // with a date in it counts as unreadable.
    text = TrimBlanks(text);
    std::size_t pos = 0;
    return ReadTime(text, pos, parts) && pos == text.size() &&
           IsValidTime(parts.hour, parts.minute, parts.second);
}

// Parses "d.m.yyyy" or "yyyy-mm-dd", optionally followed by a space (or "T")
// and a time, or a time alone. Every part must be inside the calendar.
bool ParseDateTime(std::string_view text, DateTimeParts& parts) {
    text = TrimBlanks(text);
    std::size_t pos = 0;
    // The fifth character tells the two date orders apart: "2024-03-05" has a dash there,
    // "5.3.2024" does not. After this choice there is no way back to the other form.
    const bool iso = text.size() > 4 && text[4] == '-';
    if (iso) {
        parts.hasDate = ReadDigits(text, pos, 4, 4, parts.year) && ReadChar(text, pos, '-') &&
                        ReadDigits(text, pos, 1, 2, parts.month) && ReadChar(text, pos, '-') &&
                        ReadDigits(text, pos, 1, 2, parts.day);
        if (!parts.hasDate)
            return false;
    } else {
        // Looks ahead with its own position: one or two digits and then a point mean a date.
        // Otherwise `pos` is still at the start, and the same digits are read again below as the
        // hour of a time.
        std::size_t probe = 0;
        int first = 0;
        if (!ReadDigits(text, probe, 1, 2, first))
            return false;
        if (probe < text.size() && text[probe] == '.') {
            parts.hasDate = ReadDigits(text, pos, 1, 2, parts.day) && ReadChar(text, pos, '.') &&
                            ReadDigits(text, pos, 1, 2, parts.month) && ReadChar(text, pos, '.') &&
                            ReadDigits(text, pos, 4, 4, parts.year);
            if (!parts.hasDate)
                return false;
        }
    }
    // What follows a date must be a "T" or blanks and then a readable time. The text was trimmed
    // before, so "2024-03-05T" fails in ReadTime for want of an hour.
    if (parts.hasDate && pos < text.size()) {
        if (text[pos] == 'T') {
            ++pos;
        } else if (text[pos] == ' ') {
            while (pos < text.size() && text[pos] == ' ') ++pos;
        } else {
            return false;
        }
        if (!ReadTime(text, pos, parts))
            return false;
    } else if (!parts.hasDate && !ReadTime(text, pos, parts)) {
        return false;
    }
    if (pos != text.size())
        return false;
    // So far the date was read only as digits; this is where 31.2.2024 is refused. A time alone
    // skips the test, because its day, month and year are still 0.
    if (parts.hasDate && !IsValidDate(parts.year, parts.month, parts.day, 1))
        return false;
    return IsValidTime(parts.hour, parts.minute, parts.second);
}

// The local date and time now.
bool LocalNow(std::tm& now) {
    const std::time_t clock = std::time(nullptr);
    // localtime_r writes into the caller's structure, while localtime would share one static
    // result between threads.
    return localtime_r(&clock, &now) != nullptr;
}

}  // namespace

// A new value has no type and no storage; a Set function or PrepareBuffer gives it both.
CDataValue::CDataValue() {
    Release();
}

// CloneFrom also takes over `Indicator` and `LongData`, which assignment through Assign does not
// copy.
CDataValue::CDataValue(const CDataValue& other) {
    CloneFrom(other);
}

CDataValue& CDataValue::operator=(const CDataValue& other) {
    if (this == &other)
        return *this;
    // Assign refuses a source without a type and would leave the old contents in place, so
    // assigning an empty value has to clear this one here.
    if (other.CType == 0) {
        Release();
    } else {
        Assign(other);
    }
    return *this;
}

CDataValue::~CDataValue() {
    Release();
}

// Frees the storage and sets the fields below back to their starting state; `Indicator` is not
// among them. Allocate runs it first, so a change of type also loses the column limits, the null
// flag and the last fault. The pointers become null after the delete, so that a further call frees
// nothing twice.
void CDataValue::Release() {
    delete[] TextBuffer;
    delete[] ByteBuffer;
    delete DateBuffer;
    delete TimeBuffer;
    delete TimestampBuffer;
    TextBuffer = nullptr;
    ByteBuffer = nullptr;
    DateBuffer = nullptr;
    TimeBuffer = nullptr;
    TimestampBuffer = nullptr;
    Buffer = nullptr;
    CType = 0;
    BufferLength = 0;
    LongData = false;
    BitValue = 0;
    TinyValue = 0;
    ShortValue = 0;
    LongValue = 0;
    BigValue = 0;
    FloatValue = 0;
    DoubleValue = 0;
    TimeFraction = 0;
    m_timeText[0] = '\0';
    m_null = false;
    m_capacity = 0;
    m_charLimit = 0;
    m_fault = Fault::None;
    m_decimal = false;
    m_padded = false;
    m_digits = 0;
    m_sourceDigits = 0;
    // -1 means that no scale is known. A 0 here would be a real limit: StoreDecimal and
    // FractionFits would then refuse every fraction.
    m_scale = -1;
    m_unsigned = false;
    m_min = 0;
    m_max = 0;
}

// Finds the member that holds the value for the current C type. Text and byte arrays move when
// Reserve replaces them, so `Buffer` has to be set from here again after that.
void* CDataValue::Storage() {
    switch (CType) {
        case SQL_C_CHAR:
            return TextBuffer;
        case SQL_C_BINARY:
            return ByteBuffer;
        case SQL_C_FLOAT:
            return &FloatValue;
        case SQL_C_DOUBLE:
            return &DoubleValue;
        case SQL_C_DATE:
            return DateBuffer;
        case SQL_C_TIME:
            return TimeBuffer;
        case SQL_C_TIMESTAMP:
            return TimestampBuffer;
        case SQL_C_UTINYINT:
            return &TinyValue;
        case SQL_C_SLONG:
            return &LongValue;
        case SQL_C_SBIGINT:
            return &BigValue;
        case SQL_C_SSHORT:
            return &ShortValue;
        case SQL_C_BIT:
            return &BitValue;
        default:
            return nullptr;
    }
}

// Gives the value a new type; `size` counts bytes and matters for text and byte strings only.
// Release runs first, so the old contents are gone even when the result is null, which happens for
// an unknown type or when memory runs out. A caller whose source lies in the old array must copy
// it beforehand, as SetText and SetBytes do.
void* CDataValue::Allocate(int cType, int size) {
    Release();
    size = std::max(size, 0);
    try {
        switch (cType) {
            case SQL_C_CHAR:
                // One byte is there even for size 0, so that the terminator has a place.
                // `BufferLength` keeps the size asked for, and the two can therefore differ.
                m_capacity = std::max(size, 1);
                TextBuffer = new char[m_capacity];
                TextBuffer[0] = '\0';
                BufferLength = size;
                break;
            case SQL_C_BINARY:
                m_capacity = std::max(size, 1);
                ByteBuffer = new std::uint8_t[m_capacity]();
                BufferLength = size;
                break;
            case SQL_C_DATE:
                DateBuffer = new SQL_DATE_STRUCT{};
                BufferLength = sizeof(SQL_DATE_STRUCT);
                break;
            case SQL_C_TIME:
                TimeBuffer = new SQL_TIME_STRUCT{};
                BufferLength = sizeof(SQL_TIME_STRUCT);
                break;
            case SQL_C_TIMESTAMP:
                TimestampBuffer = new SQL_TIMESTAMP_STRUCT{};
                BufferLength = sizeof(SQL_TIMESTAMP_STRUCT);
                break;
            case SQL_C_FLOAT:
                BufferLength = sizeof(float);
                break;
            case SQL_C_DOUBLE:
                BufferLength = sizeof(double);
                break;
            case SQL_C_UTINYINT:
                BufferLength = 1;
                break;
            case SQL_C_SLONG:
                BufferLength = 4;
                break;
            case SQL_C_SBIGINT:
                BufferLength = 8;
                break;
            case SQL_C_SSHORT:
                BufferLength = 2;
                break;
            case SQL_C_BIT:
                BufferLength = 4;
                break;
            default:
                return nullptr;
        }
    } catch (const std::bad_alloc&) {
        Release();
        return nullptr;
    }
    // The type is set only once its storage exists, because the other methods follow the pointer
    // that `CType` names without testing it for null.
    CType = cType;
    Buffer = Storage();
    // Integer types start with the full range of their C type. PrepareBuffer narrows it afterwards
    // for a column that takes less, and StoreInteger tests against the result.
    switch (cType) {
        case SQL_C_UTINYINT:
            m_min = 0;
            m_max = 255;
            break;
        case SQL_C_SSHORT:
            m_min = std::numeric_limits<std::int16_t>::min();
            m_max = std::numeric_limits<std::int16_t>::max();
            break;
        case SQL_C_SLONG:
            m_min = std::numeric_limits<std::int32_t>::min();
            m_max = std::numeric_limits<std::int32_t>::max();
            break;
        case SQL_C_SBIGINT:
            m_min = std::numeric_limits<std::int64_t>::min();
            m_max = std::numeric_limits<std::int64_t>::max();
            break;
        default:
            break;
    }
    return Buffer;
}

// Chooses the C type and the limits that go with an SQL column type. The limits are set after
// Allocate, since that call resets them. With `allocate` false the existing storage and limits
// stay, and only `Buffer` and possibly `LongData` are set. An SQL type that is not listed changes
// nothing and returns the current `Buffer`.
void* CDataValue::PrepareBuffer(int sqlType, int size, bool allocate, int scale, bool isUnsigned) {
    int cType = 0;
    std::int64_t bytes = 0;
    int charLimit = 0;
    bool longData = false;
    bool decimal = false;
    bool padded = false;
    int digits = 0;
    // The range of an integer column, when narrower than its C type's.
    std::int64_t min = 0;
    std::int64_t max = 0;
    switch (sqlType) {
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_WCHAR:
        case SQL_WVARCHAR:
            // The size counts characters; a UTF-8 character takes up to 4 bytes.
            cType = SQL_C_CHAR;
            charLimit = std::max(size, 0);
            // Counted in 64 bits, because four times the size can exceed an int. The extra byte is
            // the terminator: a VARCHAR of 10 characters gets 41 bytes and a limit of 10
            // characters.
            bytes = std::min<std::int64_t>(std::int64_t{charLimit} * 4 + 1, kMaxLength);
            padded = sqlType == SQL_CHAR || sqlType == SQL_WCHAR;
            break;
        case SQL_GUID:
            // "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx"
            cType = SQL_C_CHAR;
            charLimit = kGuidLength;
            bytes = kGuidLength + 1;
            break;
        case SQL_NUMERIC:
        case SQL_DECIMAL:
            if (size > kDoubleDigits) {
                // More digits than a double carries: the exact decimal text,
                // with room for a sign, a point and a leading zero.
                cType = SQL_C_CHAR;
                decimal = true;
                digits = size;
                // The fourth extra byte is for the terminator: a precision of 18 gives 22 bytes.
                bytes = std::min<std::int64_t>(std::int64_t{size} + 4, kMaxLength);
            } else {
                cType = SQL_C_DOUBLE;
                digits = kDoubleDigits;
            }
            break;
        case SQL_FLOAT:
        case SQL_DOUBLE:
            cType = SQL_C_DOUBLE;
            digits = kDoubleDigits;
            break;
        case SQL_INTEGER:
            if (isUnsigned) {
                cType = SQL_C_SBIGINT;
                // An unsigned 32-bit number reaches 4294967295, too much for SQL_C_SLONG, so the
                // next wider signed type holds it. `min` stays 0, and with `max` it keeps the
                // column's own range. SQL_SMALLINT is treated the same way one size down.
                max = std::numeric_limits<std::uint32_t>::max();
            } else {
                cType = SQL_C_SLONG;
            }
            break;
        case SQL_BIGINT:
            // 64-bit keys and counters keep every digit; an unsigned one
            // beyond the signed range is held as its decimal text.
            if (isUnsigned) {
                cType = SQL_C_CHAR;
                decimal = true;
                digits = kUnsignedBigDigits;
                // Overrides the caller's scale, so that StoreDecimal refuses any fraction for what
                // is an integer column held as text.
                scale = 0;
                bytes = kUnsignedBigDigits + 4;
            } else {
                cType = SQL_C_SBIGINT;
            }
            break;
        case SQL_SMALLINT:
            if (isUnsigned) {
                cType = SQL_C_SLONG;
                max = std::numeric_limits<std::uint16_t>::max();
            } else {
                cType = SQL_C_SSHORT;
            }
            break;
        case SQL_REAL:
            cType = SQL_C_FLOAT;
            digits = kFloatDigits;
            break;
        case SQL_DATE:
        case SQL_TYPE_DATE:
            cType = SQL_C_DATE;
            break;
        case SQL_TIME:
        case SQL_TYPE_TIME:
            cType = SQL_C_TIME;
            break;
        case SQL_TIMESTAMP:
        case SQL_TYPE_TIMESTAMP:
            cType = SQL_C_TIMESTAMP;
            break;
        case SQL_BIT:
            cType = SQL_C_BIT;
            break;
        case SQL_TINYINT:
            // Signed (-128 to 127) or unsigned (0 to 255): a 16-bit integer
            // holds either.
            cType = SQL_C_SSHORT;
            min = isUnsigned ? 0 : -128;
            max = isUnsigned ? 255 : 127;
            break;
        case SQL_VARBINARY:
        case SQL_BINARY:
            // A byte string has no length but its buffer's, and drivers give
            // the column's size, not the value's (SQLite says 255 for any
            // BLOB): byte strings are read and sent in parts, so that each
            // keeps its own length instead of being padded or cut.
            cType = SQL_C_BINARY;
            bytes = std::max(size, 0);
            longData = true;
            break;
        case SQL_LONGVARCHAR:
        case SQL_WLONGVARCHAR:
            cType = SQL_C_CHAR;
            // The length of a long value is not known yet, so it starts with one byte and grows
            // through Reserve.
            bytes = 1;
            longData = true;
            break;
        case SQL_LONGVARBINARY:
            cType = SQL_C_BINARY;
            bytes = 1;
            longData = true;
            break;
        default:
            return Buffer;
    }
    if (allocate) {
        if (Allocate(cType, static_cast<int>(bytes)) == nullptr)
            return nullptr;
        m_charLimit = charLimit;
        m_decimal = decimal;
        m_padded = padded;
        m_digits = digits;
        m_scale = scale;
        // Only a decimal text needs the flag, because its sign is tested as text in StoreDecimal.
        // An unsigned integer column is covered by `m_min`, which is 0.
        m_unsigned = decimal && isUnsigned;
        if (decimal)
            Clear();  // a number starts as 0
        // `max` is still 0 for a column that uses the whole range of its C type; the bounds from
        // Allocate then stay.
        if (max != 0) {
            m_min = min;
            m_max = max;
        }
    } else {
        Buffer = Storage();
    }
    if (longData)
        LongData = true;
    return Buffer;
}

// Makes a text or byte value a long one of `size` bytes. The storage grows when it has to and does
// not shrink, and the bytes already there are kept. No terminator is written here; TextView stops
// at the capacity when it finds none.
bool CDataValue::ResizeLong(int size) {
    if ((CType != SQL_C_CHAR && CType != SQL_C_BINARY) || size < 0)
        return false;
    if (!Reserve(std::max(size, 1)))
        return false;
    BufferLength = size;
    LongData = true;
    // 0 means no limit on characters to CutLength; a long text is bounded by its bytes alone.
    m_charLimit = 0;
    return true;
}

// Grows the array and leaves `BufferLength` to the caller. The new array is made before the old
// one is deleted, so a failure for want of memory leaves the value as it was. After success,
// pointers and views taken earlier no longer point to the value's storage.
bool CDataValue::Reserve(int size) {
    if (size <= m_capacity)
        return true;
    if (CType != SQL_C_CHAR && CType != SQL_C_BINARY)
        return false;
    try {
        if (CType == SQL_C_CHAR) {
            char* text = new char[size];
            // Copies the whole old capacity and not just `BufferLength` bytes, so that CopyText
            // can find its source again at the same offset wherever it lay in the array.
            std::memcpy(text, TextBuffer, m_capacity);
            delete[] TextBuffer;
            TextBuffer = text;
        } else {
            auto* bytes = new std::uint8_t[size]();
            std::memcpy(bytes, ByteBuffer, m_capacity);
            delete[] ByteBuffer;
            ByteBuffer = bytes;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_capacity = size;
    Buffer = Storage();
    return true;
}

// Tells whether `p` lies in this value's own array, in which case a setter has to rescue or find
// the source again before that array is replaced. std::less gives an order for unrelated pointers
// too, which the plain `<` does not promise.
bool CDataValue::OwnsPointer(const void* p) const {
    const char* begin = nullptr;
    if (CType == SQL_C_CHAR)
        begin = TextBuffer;
    if (CType == SQL_C_BINARY)
        begin = reinterpret_cast<const char*>(ByteBuffer);
    if (begin == nullptr || p == nullptr)
        return false;
    const auto* q = static_cast<const char*>(p);
    return std::less_equal<const char*>()(begin, q) &&
           std::less<const char*>()(q, begin + m_capacity);
}

// Ends at the first zero byte, or at the capacity when the array has none, so it does not read
// beyond the storage. The view refers to the value's own array and lasts only until that is
// replaced.
std::string_view CDataValue::TextView() const {
    if (CType != SQL_C_CHAR || TextBuffer == nullptr)
        return {};
    return std::string_view(TextBuffer, strnlen(TextBuffer, m_capacity));
}

void CDataValue::CloneFrom(const CDataValue& other) {
    Indicator = other.Indicator;
    if (other.CType == 0 || Allocate(other.CType, other.BufferLength) == nullptr)
        return;
    switch (CType) {
        case SQL_C_CHAR:
            // Allocate made room for `BufferLength` bytes, while a source that has grown can have
            // a larger capacity, so the smaller of the two bounds the copy. The copy may then lack
            // its terminator, which the next line puts into the last byte.
            std::memcpy(TextBuffer, other.TextBuffer, std::min(m_capacity, other.m_capacity));
            TextBuffer[m_capacity - 1] = '\0';
            break;
        case SQL_C_BINARY:
            std::memcpy(ByteBuffer, other.ByteBuffer, std::min(m_capacity, other.m_capacity));
            break;
        case SQL_C_DATE:
            *DateBuffer = *other.DateBuffer;
            break;
        case SQL_C_TIME:
            *TimeBuffer = *other.TimeBuffer;
            TimeFraction = other.TimeFraction;
            break;
        case SQL_C_TIMESTAMP:
            *TimestampBuffer = *other.TimestampBuffer;
            break;
        default:
            // Copies all the plain fields whichever one is in use; only the one that `CType` names
            // counts.
            BitValue = other.BitValue;
            TinyValue = other.TinyValue;
            ShortValue = other.ShortValue;
            LongValue = other.LongValue;
            BigValue = other.BigValue;
            FloatValue = other.FloatValue;
            DoubleValue = other.DoubleValue;
            break;
    }
    LongData = other.LongData;
    // Has to come after Allocate, which reset these limits and the null flag.
    CopyShape(other);
    m_null = other.m_null;
}

// Takes over what the column says about a value: its limits, digits, scale and integer range.
// Assign and CloneFrom call it, because their target becomes what the source is. Convert does not,
// because there the target keeps its own column's limits.
void CDataValue::CopyShape(const CDataValue& other) {
    m_charLimit = other.m_charLimit;
    m_decimal = other.m_decimal;
    m_padded = other.m_padded;
    m_digits = other.m_digits;
    m_sourceDigits = other.m_sourceDigits;
    m_scale = other.m_scale;
    m_unsigned = other.m_unsigned;
    m_min = other.m_min;
    m_max = other.m_max;
}

// Returns false so that a caller can note the reason and leave in a single return statement.
bool CDataValue::Failed(Fault fault) {
    m_fault = fault;
    return false;
}

// The pattern of the setters that follow: a value already of this type keeps its storage and
// limits, another is reallocated and loses them. The new value is stored without a test against
// the column's range, which is the task of the Store functions. The null flag goes, so a caller
// that copies a null has to set it again afterwards.
bool CDataValue::SetBit(int value) {
    if (CType != SQL_C_BIT && Allocate(SQL_C_BIT, 0) == nullptr)
        return false;
    BitValue = value;
    m_null = false;
    return true;
}

bool CDataValue::SetTinyInt(std::uint8_t value) {
    if (CType != SQL_C_UTINYINT && Allocate(SQL_C_UTINYINT, 0) == nullptr)
        return false;
    TinyValue = value;
    m_null = false;
    return true;
}

bool CDataValue::SetShort(std::int16_t value) {
    if (CType != SQL_C_SSHORT && Allocate(SQL_C_SSHORT, 0) == nullptr)
        return false;
    ShortValue = value;
    m_null = false;
    return true;
}

bool CDataValue::SetLong(std::int32_t value) {
    if (CType != SQL_C_SLONG && Allocate(SQL_C_SLONG, 0) == nullptr)
        return false;
    LongValue = value;
    m_null = false;
    return true;
}

bool CDataValue::SetBigInt(std::int64_t value) {
    if (CType != SQL_C_SBIGINT && Allocate(SQL_C_SBIGINT, 0) == nullptr)
        return false;
    BigValue = value;
    m_null = false;
    return true;
}

bool CDataValue::SetFloat(float value) {
    if (CType != SQL_C_FLOAT && Allocate(SQL_C_FLOAT, 0) == nullptr)
        return false;
    FloatValue = value;
    m_null = false;
    return true;
}

bool CDataValue::SetDouble(double value) {
    if (CType != SQL_C_DOUBLE && Allocate(SQL_C_DOUBLE, 0) == nullptr)
        return false;
    DoubleValue = value;
    m_null = false;
    return true;
}

// The parts are not tested against the calendar here, only narrowed to the fields of the
// structure; FromText has them checked by ParseDateTime before it calls.
bool CDataValue::SetDate(int year, int month, int day) {
    if (CType != SQL_C_DATE && Allocate(SQL_C_DATE, 0) == nullptr)
        return false;
    DateBuffer->year = static_cast<SQLSMALLINT>(year);
    DateBuffer->month = static_cast<SQLUSMALLINT>(month);
    DateBuffer->day = static_cast<SQLUSMALLINT>(day);
    m_null = false;
    return true;
}

bool CDataValue::SetTime(int hour, int minute, int second, std::uint32_t fraction) {
    if (CType != SQL_C_TIME && Allocate(SQL_C_TIME, 0) == nullptr)
        return false;
    TimeBuffer->hour = static_cast<SQLUSMALLINT>(hour);
    TimeBuffer->minute = static_cast<SQLUSMALLINT>(minute);
    TimeBuffer->second = static_cast<SQLUSMALLINT>(second);
    // SQL_TIME_STRUCT has no field for a fraction, so the nanoseconds are kept beside it. Whoever
    // copies or compares a time has to take both.
    TimeFraction = fraction;
    m_null = false;
    return true;
}

// Turns the text that was bound in place of a time or timestamp structure into that structure; for
// other values there is nothing to do and the answer is true. The structure is written only after
// the text was read in full, so a refusal, reported as Fault::Type, leaves it as it was.
bool CDataValue::ReadBoundText() {
    if (!BoundAsText())
        return true;
    // Puts a terminator at the end in any case, so that strlen stays inside the array.
    m_timeText[kTimeTextSize - 1] = '\0';
    const std::string_view text(m_timeText, std::strlen(m_timeText));
    // A text longer than the buffer was cut: what is left may read as
    // another time.
    if (Indicator == SQL_NO_TOTAL || Indicator > static_cast<SQLLEN>(text.size()))
        return Failed(Fault::Type);
    DateTimeParts parts;
    if (CType == SQL_C_TIMESTAMP) {
        // A time alone parses well but names no day, so "12:30" is refused for a timestamp.
        if (!ParseDateTime(text, parts) || !parts.hasDate)
            return Failed(Fault::Type);
        *TimestampBuffer = SQL_TIMESTAMP_STRUCT{
            static_cast<SQLSMALLINT>(parts.year),  static_cast<SQLUSMALLINT>(parts.month),
            static_cast<SQLUSMALLINT>(parts.day),  static_cast<SQLUSMALLINT>(parts.hour),
            static_cast<SQLUSMALLINT>(parts.minute), static_cast<SQLUSMALLINT>(parts.second),
            parts.fraction};
        return true;
    }
    if (!ParseTimeOfDay(text, parts))
        return Failed(Fault::Type);
    TimeBuffer->hour = static_cast<SQLUSMALLINT>(parts.hour);
    TimeBuffer->minute = static_cast<SQLUSMALLINT>(parts.minute);
    TimeBuffer->second = static_cast<SQLUSMALLINT>(parts.second);
    TimeFraction = parts.fraction;
    return true;
}

// The counterpart of ReadBoundText: writes the structure into `m_timeText`, so that the text
// agrees with the value. Types other than a time and a timestamp held as text are left alone.
void CDataValue::WriteBoundText() {
    if (CType == SQL_C_TIME) {
        WriteTimeText(m_timeText, TimeBuffer->hour, TimeBuffer->minute, TimeBuffer->second,
                      TimeFraction);
    } else if (IsTimestampText()) {
        // Milliseconds always, as the driver wrote them, so that a key
        // written before reads the same; more digits where the value has them.
        const SQL_TIMESTAMP_STRUCT& ts = *TimestampBuffer;
        const std::uint32_t fraction = ts.fraction % 1000000000U;
        // Takes the shortest of three lengths that loses nothing: 120000000 needs 3 digits,
        // 123456000 needs 6 and 123456789 needs all 9.
        const int digits = fraction % 1000000U == 0 ? 3 : fraction % 1000U == 0 ? 6 : 9;
        std::uint32_t shown = fraction;
        // Divides away the digits that are not shown: with 3 digits 5000000 is divided by ten six
        // times and gives 5. The width in the format then puts the leading zeros back, so the text
        // ends in ".005".
        for (int cut = digits; cut < 9; ++cut) shown /= 10;
        std::snprintf(m_timeText, kTimeTextSize, "%04d-%02u-%02u %02u:%02u:%02u.%0*u",
                      static_cast<int>(ts.year), ts.month % 100U, ts.day % 100U, ts.hour % 100U,
                      ts.minute % 100U, ts.second % 100U, digits, static_cast<unsigned>(shown));
    }
}

bool CDataValue::SetTimestamp(int year, int month, int day, int hour, int minute, int second,
                              std::uint32_t fraction) {
    if (CType != SQL_C_TIMESTAMP && Allocate(SQL_C_TIMESTAMP, 0) == nullptr)
        return false;
    TimestampBuffer->year = static_cast<SQLSMALLINT>(year);
    TimestampBuffer->month = static_cast<SQLUSMALLINT>(month);
    TimestampBuffer->day = static_cast<SQLUSMALLINT>(day);
    TimestampBuffer->hour = static_cast<SQLUSMALLINT>(hour);
    TimestampBuffer->minute = static_cast<SQLUSMALLINT>(minute);
    TimestampBuffer->second = static_cast<SQLUSMALLINT>(second);
    TimestampBuffer->fraction = fraction;
    m_null = false;
    return true;
}

namespace {

// The number held by a numeric value; 0 for any other type.
double NumberOf(const CDataValue& value) {
    switch (value.CType) {
        case SQL_C_FLOAT:
            return value.FloatValue;
        case SQL_C_DOUBLE:
            return value.DoubleValue;
        case SQL_C_UTINYINT:
            return value.TinyValue;
        case SQL_C_SLONG:
            return value.LongValue;
        case SQL_C_SSHORT:
            return value.ShortValue;
        case SQL_C_SBIGINT:
            // Beyond 2^53 this cast rounds, so the result may differ from the stored integer.
            // IntegerOf reads `BigValue` directly for that reason.
            return static_cast<double>(value.BigValue);
        case SQL_C_BIT:
            return value.BitValue;
        default:
            return 0;
    }
}

// The integer held by a numeric value, floating values truncated toward zero.
std::int64_t IntegerOf(const CDataValue& value) {
    switch (value.CType) {
        case SQL_C_FLOAT:
        case SQL_C_DOUBLE:
            return TruncateToInt64(NumberOf(value));
        case SQL_C_SBIGINT:
            return value.BigValue;
        default:
            // The integer types that are left are narrow enough for a double to carry them
            // exactly, so the detour through NumberOf changes nothing. Text, bytes and dates give
            // 0.
            return static_cast<std::int64_t>(NumberOf(value));
    }
}

}  // namespace

// Like the other integer getters, this narrows by keeping the low bits and reports nothing: 300
// gives 44. Convert is the way that tests the range.
std::uint8_t CDataValue::GetTinyInt() const {
    return static_cast<std::uint8_t>(IntegerOf(*this));
}

std::int16_t CDataValue::GetShort() const {
    return static_cast<std::int16_t>(IntegerOf(*this));
}

std::int32_t CDataValue::GetLong() const {
    return static_cast<std::int32_t>(IntegerOf(*this));
}

// A float is returned as stored. Another number goes through a double, and one beyond the range of
// a float becomes an infinity.
float CDataValue::GetFloat() const {
    return CType == SQL_C_FLOAT ? FloatValue : NarrowToFloat(NumberOf(*this));
}

double CDataValue::GetDouble() const {
    return NumberOf(*this);
}

// For a value of another type `out` is left as it was, here and in the two getters below, so the
// caller has to give it a starting value.
void CDataValue::GetDate(SQL_DATE_STRUCT& out) const {
    if (CType == SQL_C_DATE)
        out = *DateBuffer;
}

void CDataValue::GetTime(SQL_TIME_STRUCT& out) const {
    if (CType == SQL_C_TIME)
        out = *TimeBuffer;
}

void CDataValue::GetTimestamp(SQL_TIMESTAMP_STRUCT& out) const {
    if (CType == SQL_C_TIMESTAMP)
        out = *TimestampBuffer;
}

// Points into the value's own array, so the pointer is of no use after a call that grows or
// replaces it.
const char* CDataValue::GetText() const {
    return CType == SQL_C_CHAR ? TextBuffer : nullptr;
}

const std::uint8_t* CDataValue::GetBytes() const {
    if (CType == SQL_C_CHAR)
        return reinterpret_cast<const std::uint8_t*>(TextBuffer);
    if (CType == SQL_C_BINARY)
        return ByteBuffer;
    return nullptr;
}

// A value that is text already keeps its column limits, and the new text is cut to them. Any other
// value becomes a text of just the length needed and loses its former type and limits.
bool CDataValue::SetText(std::string_view text) {
    if (CType == SQL_C_CHAR)
        return CopyText(text);
    // A text taken from this value's own bytes must outlive the new buffer.
    std::string kept;
    if (OwnsPointer(text.data())) {
        kept.assign(text);
        text = kept;
    }
    // One less than kMaxLength, so that the length with its terminator still fits an int.
    const auto length = static_cast<int>(std::min<std::size_t>(text.size(), kMaxLength - 1));
    if (Allocate(SQL_C_CHAR, length + 1) == nullptr)
        return false;
    return CopyText(text);
}

// Writes the text into the existing array. A long value grows to take all of it, another one cuts
// it at a character boundary without reporting that. StoreText and StoreDecimal do the measuring
// where a cut must be refused.
bool CDataValue::CopyText(std::string_view text) {
    if (CType != SQL_C_CHAR)
        return false;
    text = text.substr(0, std::min<std::size_t>(text.size(), kMaxLength - 1));
    if (LongData) {
        const int needed = static_cast<int>(text.size()) + 1;
        const bool own = OwnsPointer(text.data());
        // Reserve may move the array, so a source inside it is remembered as an offset and found
        // again in the new one, to which the old contents were copied.
        const std::size_t offset = own ? text.data() - TextBuffer : 0;
        if (!Reserve(needed))
            return false;
        if (own)
            text = std::string_view(TextBuffer + offset, text.size());
        BufferLength = needed;
    }
    const std::size_t maxBytes = BufferLength > 0 ? BufferLength - 1 : 0;
    const std::size_t length = CutLength(text, maxBytes, m_charLimit);
    // memmove, because the source may be a part of this same text and overlap the target.
    std::memmove(TextBuffer, text.data(), length);
    TextBuffer[length] = '\0';
    m_null = false;
    return true;
}

// The result depends on the value: a long byte string takes the new length, one of fixed size
// keeps its own and is filled up or cut in StoreBytes, and another type is reallocated to exactly
// `length` bytes.
bool CDataValue::SetBytes(const std::uint8_t* bytes, int length) {
    length = std::max(length, 0);
    if (CType != SQL_C_BINARY) {
        // Bytes taken from this value's own text must outlive the new buffer.
        std::vector<std::uint8_t> kept;
        if (OwnsPointer(bytes)) {
            kept.assign(bytes, bytes + length);
            bytes = kept.data();
        }
        if (Allocate(SQL_C_BINARY, length) == nullptr)
            return false;
        return StoreBytes(bytes, length);
    }
    return StoreBytes(bytes, length);
}

bool CDataValue::StoreBytes(const std::uint8_t* bytes, int length) {
    if (LongData) {
        const bool own = OwnsPointer(bytes);
        // The same precaution as in CopyText: Reserve may move the array that the source points
        // into.
        const std::size_t offset = own ? bytes - ByteBuffer : 0;
        if (!Reserve(std::max(length, 1)))
            return false;
        if (own)
            bytes = ByteBuffer + offset;
        BufferLength = length;
    }
    // A null pointer counts as no bytes at all, so the value then consists of zeros over its whole
    // length.
    const int count = bytes == nullptr ? 0 : std::min(length, BufferLength);
    if (count > 0)
        std::memmove(ByteBuffer, bytes, count);
    // Zeroes the part that the new bytes do not reach, so nothing of the earlier value shows: 3
    // bytes in a string of fixed length 8 are followed by five zeros.
    std::memset(ByteBuffer + count, 0, BufferLength - count);
    m_null = false;
    return true;
}

// The characters themselves become the bytes, with no reading of hexadecimal: "0x41" gives four
// bytes, not one.
bool CDataValue::SetBytesFromText(std::string_view text) {
    // An empty text clears the value in the type it has, whereas SetBytes would turn a value of
    // another type into bytes.
    if (text.empty()) {
        Clear();
        m_null = false;
        return true;
    }
    const auto length = static_cast<int>(std::min<std::size_t>(text.size(), kMaxLength));
    return SetBytes(reinterpret_cast<const std::uint8_t*>(text.data()), length);
}

namespace {

// A decimal number shares SQL_C_CHAR with ordinary text, so the C type alone cannot tell them
// apart. The conversions therefore ask here and not in KindOf.
Kind KindOfValue(const CDataValue& value) {
    return value.CType == SQL_C_CHAR && value.IsDecimal() ? Kind::Decimal : KindOf(value.CType);
}

// "%f" trimmed where that reads back as the same number, otherwise the
// shortest text that does (a "%f" text would lose small numbers' digits).
std::string NumberText(double value, bool asFloat) {
    std::string text = FormatNumber(value);
    if (!text.empty() && std::isfinite(value)) {
        // Reading the text back shows whether its decimals were enough. 0.25 passes as "0.25";
        // 0.0000001 comes out as "0", fails the comparison and gets "0.0000001" from ShortestText.
        const double back = LeadingNumber(text);
        // A float is compared as a float, because its value widened to a double has further digits
        // that the text does not need to repeat.
        const bool same =
            asFloat ? static_cast<float>(back) == static_cast<float>(value) : back == value;
        if (same)
            return text;
        std::string shortest = ShortestText(value, asFloat);
        if (!shortest.empty())
            return shortest;
    }
    return text;
}

// Reads a whole number text ("" and blanks read as 0); false when the text
// is not a number.
bool ParseNumberText(std::string_view text, double& out) {
    text = TrimBlanks(text);
    out = 0;
    if (text.empty())
        return true;
    bool negative = false;
    bool integral = true;
    long pointAt = 0;
    std::string digits;
    // The scan serves only to make sure that the whole text is a number; what it found is dropped,
    // and LeadingNumber supplies the value.
    if (!ScanNumber(text, negative, digits, pointAt, integral))
        return false;
    out = LeadingNumber(text);
    return true;
}

// Reads a whole number text as an integer ("" and blanks read as 0); a
// number with a fraction does not fit. `fault` says why it failed.
bool ParseIntegerText(std::string_view text, std::int64_t& out, CDataValue::Fault& fault) {
    text = TrimBlanks(text);
    out = 0;
    if (text.empty())
        return true;
    std::string normalised;
    // Going through the normalised form lets "12.0" and "1.2e1" pass as 12. A real fraction such
    // as "12.5" and a number beyond 64 bits are numbers all the same, so they fail below with
    // Range and not with NotNumber.
    if (!NormaliseDecimal(text, normalised)) {
        fault = CDataValue::Fault::NotNumber;
        return false;
    }
    if (!DecimalToInt64(normalised, out)) {
        fault = CDataValue::Fault::Range;
        return false;
    }
    return true;
}

// Significant digits an approximate value carries: its column's, narrowed
// by those of the value it was converted from.
int EffectiveDigits(const CDataValue& value, int own, int source) {
    // A 0 in `own` or `source` means that nothing is known there and sets no limit. A double
    // column with 15 digits that was filled from a float with 7 carries 7.
    int digits = value.CType == SQL_C_FLOAT ? kFloatDigits : kDoubleDigits;
    if (own > 0)
        digits = std::min(digits, own);
    if (source > 0)
        digits = std::min(digits, source);
    return digits;
}

}  // namespace

// Makes this value what `other` is, type, limits and null flag included, while Convert keeps this
// value's type. The setters replace the storage where the types differ. A source without a type is
// refused, and this value then stays as it is.
bool CDataValue::Assign(const CDataValue& other) {
    if (other.CType == 0)
        return false;
    if (this == &other)
        return true;
    bool done = false;
    switch (other.CType) {
        case SQL_C_CHAR:
            done = SetText(other.TextView());
            break;
        case SQL_C_BINARY:
            done = SetBytes(other.ByteBuffer, other.BufferLength);
            break;
        case SQL_C_FLOAT:
            done = SetFloat(other.FloatValue);
            break;
        case SQL_C_DOUBLE:
            done = SetDouble(other.DoubleValue);
            break;
        case SQL_C_DATE:
            done = SetDate(other.DateBuffer->year, other.DateBuffer->month, other.DateBuffer->day);
            break;
        case SQL_C_TIME:
            done = SetTime(other.TimeBuffer->hour, other.TimeBuffer->minute,
                           other.TimeBuffer->second, other.TimeFraction);
            break;
        case SQL_C_TIMESTAMP: {
            const SQL_TIMESTAMP_STRUCT& ts = *other.TimestampBuffer;
            done =
                SetTimestamp(ts.year, ts.month, ts.day, ts.hour, ts.minute, ts.second, ts.fraction);
            break;
        }
        case SQL_C_UTINYINT:
            done = SetTinyInt(other.TinyValue);
            break;
        case SQL_C_SLONG:
            done = SetLong(other.LongValue);
            break;
        case SQL_C_SSHORT:
            done = SetShort(other.ShortValue);
            break;
        case SQL_C_SBIGINT:
            done = SetBigInt(other.BigValue);
            break;
        case SQL_C_BIT:
            done = SetBit(other.BitValue);
            break;
        default:
            return false;
    }
    // Comes last, because the setters cleared the null flag and may have reset the limits through
    // Allocate.
    if (done) {
        CopyShape(other);
        m_null = other.m_null;
    }
    return done;
}

// The range is tested before the casts, so these lose nothing. The bounds are the column's and not
// those of the C type: a signed TINYINT refuses 200 although its 16-bit storage could hold it.
bool CDataValue::StoreInteger(std::int64_t number) {
    if (number < m_min || number > m_max)
        return Failed(Fault::Range);
    switch (CType) {
        case SQL_C_UTINYINT:
            return SetTinyInt(static_cast<std::uint8_t>(number));
        case SQL_C_SSHORT:
            return SetShort(static_cast<std::int16_t>(number));
        case SQL_C_SLONG:
            return SetLong(static_cast<std::int32_t>(number));
        case SQL_C_SBIGINT:
            return SetBigInt(number);
        default:
            return Failed(Fault::Type);
    }
}

bool CDataValue::StoreFloating(double number) {
    if (CType == SQL_C_FLOAT) {
        // A finite number beyond the range of a float is refused instead of turning into an
        // infinity; an infinity or NaN that was given as such is stored. Digits that a float
        // cannot hold are rounded away without a fault.
        if (std::isfinite(number) && std::fabs(number) > FLT_MAX)
            return Failed(Fault::Range);
        return SetFloat(static_cast<float>(number));
    }
    return SetDouble(number);
}

// Expects the form that NormaliseDecimal gives. It has no needless zeros, so counting its
// characters counts its digits, and "1.200" has arrived as "1.2". The tests all come before
// CopyText, so a refused number leaves the old one in place.
bool CDataValue::StoreDecimal(const std::string& normalised) {
    const bool negative = !normalised.empty() && normalised[0] == '-';
    if (negative && m_unsigned)
        return Failed(Fault::Range);
    const std::string_view number = std::string_view(normalised).substr(negative ? 1 : 0);
    const std::size_t point = number.find('.');
    const std::string_view integer = number.substr(0, point);
    const std::size_t fraction = point == std::string_view::npos ? 0 : number.size() - point - 1;
    // The lone "0" before a point uses up no precision; a NUMERIC column with 18 digits, all of
    // them after the point, thus takes 0.5.
    const int integerDigits = integer == "0" ? 0 : static_cast<int>(integer.size());
    // Too many decimals are refused, not rounded: scale 2 takes 1.23 but not 1.234.
    if (m_scale >= 0 && static_cast<int>(fraction) > m_scale)
        return Failed(Fault::Range);
    // The places of the scale are set aside even when the fraction is shorter: precision 18 with
    // scale 2 leaves 16 digits before the point.
    if (m_digits > 0 && integerDigits > m_digits - std::max(m_scale, 0))
        return Failed(Fault::Range);
    // Numbers up to this bound do not all fit a signed 64-bit integer, so they are compared as
    // text. With 20 digits on both sides the order of the texts is the order of the numbers.
    if (m_unsigned && m_digits == kUnsignedBigDigits && integerDigits == kUnsignedBigDigits &&
        integer > std::string_view("18446744073709551615")) {
        return Failed(Fault::Range);
    }
    // CopyText would cut a text that is too long, and a number that lost digits is another number.
    // The added 1 is the terminator.
    if (!LongData && static_cast<int>(normalised.size()) + 1 > BufferLength)
        return Failed(Fault::Range);
    return CopyText(normalised);
}

bool CDataValue::StoreText(std::string_view text, bool padded) {
    if (LongData || CType != SQL_C_CHAR)
        return CopyText(text);
    const std::size_t maxBytes = BufferLength > 0 ? BufferLength - 1 : 0;
    // Measures first and decides then, where CopyText would simply cut. The blank-padded CHAR
    // value "ab   " goes into a column of 3 characters as "ab ", because only blanks are lost;
    // "abcd" is refused with Fault::Length.
    const std::size_t fits = CutLength(text, maxBytes, m_charLimit);
    // Blanks that pad a CHAR value may go; any other character may not.
    if (fits < text.size() &&
        !((padded || m_padded) && WithoutTrailingBlanks(text).size() <= fits)) {
        return Failed(Fault::Length);
    }
    // What fits is known: copied at once, without measuring it again.
    std::memmove(TextBuffer, text.data(), fits);
    TextBuffer[fits] = '\0';
    m_null = false;
    return true;
}

// A date gives its text, itself, or a timestamp at midnight.
bool CDataValue::ConvertDate(const SQL_DATE_STRUCT& date) {
    const Kind to = KindOfValue(*this);
    bool done = false;
    if (to == Kind::Text) {
        const std::string text = FormatDate(date.year, date.month, date.day);
        done = !text.empty() && StoreText(text, false);
    } else if (to == Kind::Date) {
        done = SetDate(date.year, date.month, date.day);
    } else if (to == Kind::Timestamp) {
        done = SetTimestamp(date.year, date.month, date.day, 0, 0, 0, 0);
    }
    // A target without a branch above leaves `done` false with no reason noted, and Convert
    // reports that as Fault::Type. The other Convert helpers work the same way.
    return done;
}

// A time gives its text (seconds and fraction included), itself, or a
// timestamp on 1970-01-01; the fraction goes along where the column holds it.
bool CDataValue::ConvertTime(const SQL_TIME_STRUCT& time, std::uint32_t fraction) {
    const Kind to = KindOfValue(*this);
    bool done = false;
    if (to == Kind::Text) {
        const std::string text = FormatWholeTime(time.hour, time.minute, time.second, fraction);
        done = !text.empty() && StoreText(text, false);
    } else if (to == Kind::Time || to == Kind::Timestamp) {
        // Tested before anything is stored, and for both targets, since a time column and a
        // timestamp column can each hold fewer decimals than the source has.
        if (!FractionFits(fraction, m_scale))
            return Failed(Fault::Range);
        done = to == Kind::Time
                   ? SetTime(time.hour, time.minute, time.second, fraction)
                   : SetTimestamp(1970, 1, 1, time.hour, time.minute, time.second, fraction);
    }
    return done;
}

// A timestamp gives its text, its date part, its time part, or itself.
bool CDataValue::ConvertTimestamp(const SQL_TIMESTAMP_STRUCT& ts) {
    const Kind to = KindOfValue(*this);
    bool done = false;
    if (to == Kind::Text) {
        const std::string text = FormatWholeTimestamp(ts);
        done = !text.empty() && StoreText(text, false);
    } else if (to == Kind::Date) {
        // The time of day is dropped here without a fault; that is what asking for the date of a
        // timestamp means.
        done = SetDate(ts.year, ts.month, ts.day);
    } else if (to == Kind::Time) {
        if (!FractionFits(ts.fraction, m_scale))
            return Failed(Fault::Range);
        done = SetTime(ts.hour, ts.minute, ts.second, ts.fraction);
    } else if (to == Kind::Timestamp) {
        // The fraction of a second goes along where the column holds it.
        if (!FractionFits(ts.fraction, m_scale))
            return Failed(Fault::Range);
        done = SetTimestamp(ts.year, ts.month, ts.day, ts.hour, ts.minute, ts.second, ts.fraction);
    }
    return done;
}

// A byte string gives its hexadecimal text or itself; an empty one clears.
bool CDataValue::ConvertBytes(const CDataValue& other) {
    const Kind to = KindOfValue(*this);
    bool done = false;
    if (to == Kind::Text || to == Kind::Bytes) {
        // Handled apart, because BytesToHex would give a bare "0x" for an empty byte string where
        // an empty text is wanted.
        if (other.BufferLength <= 0) {
            Clear();
            done = true;
        } else if (to == Kind::Text) {
            done = StoreText(BytesToHex(other.ByteBuffer, other.BufferLength), false);
        } else {
            done = SetBytes(other.ByteBuffer, other.BufferLength);
        }
    }
    return done;
}

// Puts the contents of `other` into this value, which keeps its own type and column limits. Text
// is stored or parsed by FromText, number-like sources go through `storeNumber`, and dates, times
// and bytes have helpers of their own. When the answer is false, `m_fault` says why.
bool CDataValue::Convert(const CDataValue& other) {
    m_fault = Fault::None;
    const Kind from = KindOfValue(other);
    const Kind to = KindOfValue(*this);
    if (from == Kind::None || to == Kind::None)
        return Failed(Fault::Type);
    if (this == &other)
        return true;

    // Number-like sources convert the same way to the number-like targets:
    // `number` is the value, `integer` it cut toward zero (`exact` false when
    // that does not fit 64 bits), `decimal` its exact decimal text.
    auto storeNumber = [&](double number, std::int64_t integer, bool exact,
                           const std::string& decimal) {
        switch (to) {
            case Kind::Floating:
                return StoreFloating(number);
            case Kind::Tiny:
            case Kind::Integer:
                // Nothing is rounded on the way to an integer: a fraction or a number beyond 64
                // bits arrives with `exact` false and is refused, and StoreInteger then tests the
                // column's range.
                return exact ? StoreInteger(integer) : Failed(Fault::Range);
            case Kind::Bit:
                // Only a positive number sets the bit, so -1 gives 0, just as FromText does with
                // the text "-1".
                return SetBit(number > 0 ? 1 : 0);
            case Kind::Decimal:
                // An empty text means that the caller found no decimal form, as for an infinity or
                // NaN.
                return decimal.empty() ? Failed(Fault::Range) : StoreDecimal(decimal);
            case Kind::Text:
                return StoreText(decimal, false);
            case Kind::Bytes:
                return true;  // numbers leave a byte string as it is
            default:
                return Failed(Fault::Type);
        }
    };

    bool done = false;
    switch (from) {
        case Kind::Text:
            // Passes on whether the source is blank-padded, so that StoreText may drop its
            // trailing blanks even when this column is not a CHAR.
            done = to == Kind::Text ? StoreText(other.TextView(), other.m_padded)
                                    : FromText(other.TextView());
            break;
        case Kind::Decimal: {
            std::string decimal;
            // A decimal text that cannot be read, an empty one for instance, counts as 0, in line
            // with what Clear writes for an empty number.
            if (!NormaliseDecimal(other.TextView(), decimal))
                decimal = "0";
            std::int64_t integer = 0;
            const bool exact = DecimalToInt64(decimal, integer);
            // The test below compares the shortest text of this number with the decimal itself.
            // "0.1" comes back as "0.1" and passes; 12345678901234567.89 comes back with fewer
            // digits and is refused with Range.
            const double number = LeadingNumber(decimal);
            // A floating column that cannot hold every digit does not take it.
            if (to == Kind::Floating && ShortestText(number, CType == SQL_C_FLOAT) != decimal)
                return Failed(Fault::Range);
            done = storeNumber(number, integer, exact, decimal);
            break;
        }
        case Kind::Floating: {
            const double number = NumberOf(other);
            const bool asFloat = other.CType == SQL_C_FLOAT;
            // Only a whole number goes into an integer column unchanged.
            const bool exact = std::isfinite(number) && number < 9223372036854775808.0 &&
                               number >= -9223372036854775808.0 && number == std::trunc(number);
            // The text is made only for the two targets that use it. Text columns get NumberText,
            // which also covers an infinity or NaN; a decimal column gets the shortest exact form,
            // or an empty text for a number that is not finite.
            const std::string decimal = to == Kind::Text ? NumberText(number, asFloat)
                                        : to == Kind::Decimal && std::isfinite(number)
                                            ? ShortestText(number, asFloat)
                                            : std::string();
            done = storeNumber(number, exact ? TruncateToInt64(number) : 0, exact, decimal);
            break;
        }
        case Kind::Date:
            done = ConvertDate(*other.DateBuffer);
            break;
        case Kind::Time:
            done = ConvertTime(*other.TimeBuffer, other.TimeFraction);
            break;
        case Kind::Timestamp:
            done = ConvertTimestamp(*other.TimestampBuffer);
            break;
        case Kind::Tiny: {
            const std::string text = std::to_string(other.TinyValue);
            // A SQL_C_UTINYINT value does reach a byte string, as its decimal digits; the other
            // number-like kinds go to `storeNumber`, which leaves the bytes alone.
            if (to == Kind::Bytes) {
                done = SetBytesFromText(text);
            } else {
                done = storeNumber(other.TinyValue, other.TinyValue, true, text);
            }
            break;
        }
        case Kind::Integer: {
            // Read as an integer, so that a 64-bit key keeps every digit on its way to integer,
            // decimal and text columns. The rounded double beside it matters for floating and bit
            // targets only.
            const std::int64_t number = IntegerOf(other);
            done = storeNumber(static_cast<double>(number), number, true, std::to_string(number));
            break;
        }
        case Kind::Bit: {
            const int bit = other.BitValue != 0 ? 1 : 0;
            done = storeNumber(bit, bit, true, bit != 0 ? "1" : "0");
            break;
        }
        case Kind::Bytes:
            done = ConvertBytes(other);
            break;
        case Kind::None:
            break;
    }
    if (!done) {
        // Keeps the reason that a Store function already gave and fills in Type only for a route
        // that ended without one.
        if (m_fault == Fault::None)
            m_fault = Fault::Type;
        return false;
    }
    // The setters cleared the null flag, so it is copied at the end. A null source has its
    // contents converted as well, and a refusal there fails the whole conversion.
    m_null = other.m_null;
    // Remembers how exact a floating source was, so that IsEqual does not compare digits the
    // source never had: 0.1 from a float column, stored as a double, is compared at 7 digits. For
    // other sources the 0 means no such limit.
    m_sourceDigits =
        from == Kind::Floating ? EffectiveDigits(other, other.m_digits, other.m_sourceDigits) : 0;
    return true;
}

// Reads a text by the value's own type and tests it against the column's limits. A blank text is 0
// for decimal, floating and integer values but is refused for dates and times. A decimal value has
// SQL_C_CHAR too, so `m_decimal` decides whether the text is stored as written or as a number.
bool CDataValue::FromText(std::string_view text) {
    m_fault = Fault::None;
    switch (CType) {
        case SQL_C_CHAR: {
            if (!m_decimal)
                return StoreText(text, false);
            std::string normalised = "0";
            if (!TrimBlanks(text).empty() && !NormaliseDecimal(text, normalised))
                return Failed(Fault::NotNumber);
            return StoreDecimal(normalised);
        }
        case SQL_C_FLOAT:
        case SQL_C_DOUBLE: {
            double number = 0;
            if (!ParseNumberText(text, number))
                return Failed(Fault::NotNumber);
            return StoreFloating(number);
        }
        case SQL_C_SLONG:
        case SQL_C_SSHORT:
        case SQL_C_SBIGINT: {
            std::int64_t number = 0;
            Fault fault = Fault::None;
            if (!ParseIntegerText(text, number, fault))
                return Failed(fault);
            return StoreInteger(number);
        }
        case SQL_C_BIT:
            // Looks only at the integer at the start and raises no fault for other text: "1 yes"
            // sets the bit, "true" gives 0.
            return SetBit(ParseLeadingInteger(text) > 0 ? 1 : 0);
        case SQL_C_UTINYINT: {
            // The text is taken as a character and not as a number: "7" gives 55, the code of that
            // digit. Only the first character counts, and one with a code above 255 is refused.
            const int code = FirstCharCode(text);
            if (code < 0)
                return Failed(Fault::Range);
            return SetTinyInt(static_cast<std::uint8_t>(code));
        }
        case SQL_C_BINARY:
            return SetBytesFromText(text);
        case SQL_C_DATE:
        case SQL_C_TIME:
        case SQL_C_TIMESTAMP: {
            DateTimeParts parts;
            if (!ParseDateTime(text, parts))
                return Failed(Fault::Type);
            // A time alone names no day.
            if (CType != SQL_C_TIME && !parts.hasDate)
                return Failed(Fault::Type);
            if (CType == SQL_C_DATE)
                return SetDate(parts.year, parts.month, parts.day);
            if (!FractionFits(parts.fraction, m_scale))
                return Failed(Fault::Range);
            // A text with a date is accepted for a time column, which keeps just the time; a date
            // without a time gives 00:00.
            if (CType == SQL_C_TIME)
                return SetTime(parts.hour, parts.minute, parts.second, parts.fraction);
            return SetTimestamp(parts.year, parts.month, parts.day, parts.hour, parts.minute,
                                parts.second, parts.fraction);
        }
        default:
            return Failed(Fault::Type);
    }
}

// The short text of a value: times and timestamps come without their seconds, and a SQL_C_UTINYINT
// value comes as the character with that code. The null flag is not looked at, so a null value
// gives the text of whatever it contains.
std::string CDataValue::ToText() const {
    switch (CType) {
        case SQL_C_CHAR: {
            std::string normalised;
            // Brings a number such as "1.50" into the form "1.5". A decimal value whose text is no
            // number is returned below as it stands.
            if (m_decimal && NormaliseDecimal(TextView(), normalised))
                return normalised;
            return std::string(TextView());
        }
        case SQL_C_FLOAT:
            return NumberText(FloatValue, true);
        case SQL_C_DOUBLE:
            return NumberText(DoubleValue, false);
        case SQL_C_SLONG:
            return std::to_string(LongValue);
        case SQL_C_SSHORT:
            return std::to_string(ShortValue);
        case SQL_C_SBIGINT:
            return std::to_string(BigValue);
        case SQL_C_UTINYINT:
            return CharOfCode(TinyValue);
        case SQL_C_BIT:
            return BitValue != 0 ? "1" : "0";
        case SQL_C_DATE:
            return FormatDate(DateBuffer->year, DateBuffer->month, DateBuffer->day);
        case SQL_C_TIME:
            return FormatTime(TimeBuffer->hour, TimeBuffer->minute, TimeBuffer->second);
        case SQL_C_TIMESTAMP:
            return FormatTimestamp(*TimestampBuffer);
        case SQL_C_BINARY:
            return BytesToHex(ByteBuffer, BufferLength);
        default:
            return "";
    }
}

// Differs from ToText for times and timestamps alone: 12:30:15.5 stays whole here and would be
// "12:30" there. Convert writes the same whole forms into text columns.
std::string CDataValue::WholeText() const {
    if (CType == SQL_C_TIMESTAMP)
        return FormatWholeTimestamp(*TimestampBuffer);
    if (CType == SQL_C_TIME) {
        return FormatWholeTime(TimeBuffer->hour, TimeBuffer->minute, TimeBuffer->second,
                               TimeFraction);
    }
    return ToText();
}

// Resets the contents and keeps the type, the limits and the null flag. Dates go to 1970-01-01,
// because a structure of zeros would have month 0 and day 0, which lie outside the calendar.
void CDataValue::Clear() {
    switch (CType) {
        case SQL_C_CHAR:
            if (LongData)
                BufferLength = 0;
            TextBuffer[0] = '\0';
            // The empty number is 0.
            if (m_decimal && BufferLength >= 2) {
                // Needs two bytes, the digit and its terminator, hence the test of `BufferLength`.
                TextBuffer[0] = '0';
                TextBuffer[1] = '\0';
            }
            break;
        case SQL_C_BINARY:
            if (LongData)
                BufferLength = 0;
            // At least one byte exists even at length 0, since Allocate reserves no less than
            // that.
            std::memset(ByteBuffer, 0, std::max(BufferLength, 1));
            break;
        case SQL_C_DATE:
            *DateBuffer = SQL_DATE_STRUCT{1970, 1, 1};
            break;
        case SQL_C_TIME:
            *TimeBuffer = SQL_TIME_STRUCT{0, 0, 0};
            TimeFraction = 0;
            break;
        case SQL_C_TIMESTAMP:
            *TimestampBuffer = SQL_TIMESTAMP_STRUCT{1970, 1, 1, 0, 0, 0, 0};
            break;
        case SQL_C_FLOAT:
            FloatValue = 0;
            break;
        case SQL_C_DOUBLE:
            DoubleValue = 0;
            break;
        case SQL_C_UTINYINT:
            TinyValue = 0;
            break;
        case SQL_C_SLONG:
            LongValue = 0;
            break;
        case SQL_C_SSHORT:
            ShortValue = 0;
            break;
        case SQL_C_SBIGINT:
            BigValue = 0;
            break;
        case SQL_C_BIT:
            BitValue = 0;
            break;
        default:
            break;
    }
}

// Gives a value that is not null: the current local date or time for the three date and time
// types, and the cleared contents for the rest. When the local time cannot be had, the 1970 date
// from Clear remains.
void CDataValue::SetDefault() {
    Clear();
    m_null = false;
    if (CType != SQL_C_DATE && CType != SQL_C_TIME && CType != SQL_C_TIMESTAMP)
        return;
    std::tm now{};
    if (!LocalNow(now))
        return;
    // std::tm counts years from 1900 and months from 0, while the ODBC structures hold the plain
    // numbers.
    const auto year = static_cast<SQLSMALLINT>(now.tm_year + 1900);
    const auto month = static_cast<SQLUSMALLINT>(now.tm_mon + 1);
    const auto day = static_cast<SQLUSMALLINT>(now.tm_mday);
    const auto hour = static_cast<SQLUSMALLINT>(now.tm_hour);
    const auto minute = static_cast<SQLUSMALLINT>(now.tm_min);
    // A leap second reads as the last second of its minute.
    const auto second = static_cast<SQLUSMALLINT>(std::min(now.tm_sec, 59));
    if (CType == SQL_C_DATE) {
        *DateBuffer = SQL_DATE_STRUCT{year, month, day};
    } else if (CType == SQL_C_TIME) {
        *TimeBuffer = SQL_TIME_STRUCT{hour, minute, second};
    } else {
        *TimestampBuffer = SQL_TIMESTAMP_STRUCT{year, month, day, hour, minute, second, 0};
    }
}

// Compares values of one C type only: 5 as SQL_C_SLONG and 5 as SQL_C_SBIGINT are unequal, so a
// caller converts first. Two values without a type are unequal as well, while two nulls of the
// same type are equal whatever they contain.
bool CDataValue::IsEqual(const CDataValue& other) const {
    if (CType == 0 || CType != other.CType)
        return false;
    if (m_null || other.m_null)
        return m_null && other.m_null;
    switch (CType) {
        case SQL_C_CHAR: {
            std::string_view a = TextView();
            std::string_view b = other.TextView();
            if (a == b)
                return true;
            if (m_decimal || other.m_decimal) {
                // Identical texts have already passed above, so from here on a number and an
                // ordinary text count as different even if both could be read as numbers.
                if (m_decimal != other.m_decimal)
                    return false;
                // Buffers kept between calls: no allocation row after row.
                thread_local std::string x;
                thread_local std::string y;
                // Spellings such as "1.50" and "1.5" meet in the normal form. A text that is no
                // number equals only its exact copy, which was found earlier.
                return NormaliseDecimal(a, x) && NormaliseDecimal(b, y) && x == y;
            }
            // One blank-padded side is enough: "ab   " from a CHAR column equals "ab" from a
            // VARCHAR one.
            if (m_padded || other.m_padded)
                return WithoutTrailingBlanks(a) == WithoutTrailingBlanks(b);
            return false;
        }
        case SQL_C_FLOAT:
        case SQL_C_DOUBLE: {
            const double a = CType == SQL_C_FLOAT ? FloatValue : DoubleValue;
            const double b = CType == SQL_C_FLOAT ? other.FloatValue : other.DoubleValue;
            if (a == b)
                return true;
            // The less exact side decides how many digits count; further ones would compare noise
            // from a conversion.
            const int digits =
                std::min(EffectiveDigits(*this, m_digits, m_sourceDigits),
                         EffectiveDigits(other, other.m_digits, other.m_sourceDigits));
            return SameAtDigits(a, b, digits);
        }
        case SQL_C_DATE:
            return DateBuffer->year == other.DateBuffer->year &&
                   DateBuffer->month == other.DateBuffer->month &&
                   DateBuffer->day == other.DateBuffer->day;
        case SQL_C_TIME:
            return TimeBuffer->hour == other.TimeBuffer->hour &&
                   TimeBuffer->minute == other.TimeBuffer->minute &&
                   TimeBuffer->second == other.TimeBuffer->second &&
                   TimeFraction == other.TimeFraction;
        case SQL_C_TIMESTAMP: {
            const SQL_TIMESTAMP_STRUCT& a = *TimestampBuffer;
            const SQL_TIMESTAMP_STRUCT& b = *other.TimestampBuffer;
            return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
                   a.minute == b.minute && a.second == b.second && a.fraction == b.fraction;
        }
        case SQL_C_UTINYINT:
            return TinyValue == other.TinyValue;
        case SQL_C_SLONG:
            return LongValue == other.LongValue;
        case SQL_C_SSHORT:
            return ShortValue == other.ShortValue;
        case SQL_C_SBIGINT:
            return BigValue == other.BigValue;
        case SQL_C_BIT:
            return BitValue == other.BitValue;
        case SQL_C_BINARY:
            // Equal lengths are established first, so memcmp reads the same number of bytes on
            // both sides; for empty strings it is not called at all.
            return BufferLength == other.BufferLength &&
                   (BufferLength <= 0 || std::memcmp(ByteBuffer, other.ByteBuffer,
                                                     static_cast<std::size_t>(BufferLength)) == 0);
        default:
            return false;
    }
}

// Writes "0x" and two lower-case digits for each byte, the upper four bits first: the bytes 0x4F
// 0x0A give "0x4f0a". A null pointer or a length of 0 gives the bare "0x".
std::string CDataValue::BytesToHex(const std::uint8_t* bytes, int length) {
    static const char digits[] = "0123456789abcdef";
    std::string text = "0x";
    if (bytes == nullptr || length <= 0)
        return text;
    // The length is widened before it is doubled, since twice a large int would not fit an int.
    text.reserve(2 + 2 * static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) {
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0F]);
    }
    return text;
}

}  // namespace vesmar
