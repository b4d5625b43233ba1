/*
 * Checks CDataValue, a typed value for ODBC columns, from reading and writing its text to
 * converting, comparing, copying and binding it. Tables drive most of the work: a Maker brings a
 * new value into a given type and state, one operation runs, and Describe turns the outcome into a
 * string with the type in front, so a wrong type shows as clearly as a wrong digit. Table rows
 * build their own values, so no buffer or null mark carries over; the two tests of bound text
 * instead reuse one value and set it again at each row. Where a row needs a NULL, the mark is set
 * after the Maker has run, because the setters clear it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/db/DataValue.h"

namespace vesmar {
namespace {

using Maker = std::function<void(CDataValue&)>;

// The whole content of a value with its type, for comparing values in tables:
// "date:2003-12-31", "ts:2003-12-31 23:59:58.5", "tiny:200", "text:abc", ...
std::string Describe(const CDataValue& v) {
    // Large enough for the longest record text: a timestamp with every field at its widest, such
    // as "ts:-32768-65535-65535 65535:65535:65535.4294967295", takes 50 characters. The dates in
    // the tables may be invalid, so the fields cannot be taken to have two digits.
    char text[96];
    switch (v.CType) {
        // Type 0 is a value without storage, as Release leaves it. None of the pointers may be
        // followed here, so the case gives a fixed word.
        case 0:
            return "none";
        // Besides character columns this covers the numbers held as decimal text: a NUMERIC of 18
        // digits and an unsigned BIGINT also show as "text:", so expected results for them start
        // that way.
        case SQL_C_CHAR:
            return std::string("text:") + v.GetText();
        // Float and double go through ToText, so two values compare equal here when their shortest
        // decimal text agrees. The integers below are read from their members directly and do not
        // depend on ToText.
        case SQL_C_FLOAT:
            return "float:" + v.ToText();
        case SQL_C_DOUBLE:
            return "double:" + v.ToText();
        case SQL_C_SLONG:
            return "long:" + std::to_string(v.LongValue);
        case SQL_C_SSHORT:
            return "short:" + std::to_string(v.ShortValue);
        case SQL_C_SBIGINT:
            return "big:" + std::to_string(v.BigValue);
        // Written as a number, where ToText would give the character: a tiny value of 65 is
        // "tiny:65" here and "A" there.
        case SQL_C_UTINYINT:
            return "tiny:" + std::to_string(v.TinyValue);
        case SQL_C_BIT:
            return "bit:" + std::to_string(v.BitValue);
        // All BufferLength bytes are written, padding included. "AB" in a four-byte value gives
        // "bytes:0x41420000", which is how the tables see both the length and the zeros behind the
        // text.
        case SQL_C_BINARY:
            return "bytes:" + CDataValue::BytesToHex(v.ByteBuffer, v.BufferLength);
        // The record is printed without checking that it is a date. That lets the tables state
        // what an invalid or freshly prepared record holds, where ToText would only give an empty
        // text.
        case SQL_C_DATE:
            std::snprintf(text, sizeof text, "date:%d-%02u-%02u", v.DateBuffer->year,
                          v.DateBuffer->month, v.DateBuffer->day);
            return text;
        case SQL_C_TIME:
            std::snprintf(text, sizeof text, "time:%02u:%02u:%02u", v.TimeBuffer->hour,
                          v.TimeBuffer->minute, v.TimeBuffer->second);
            // SQL_TIME_STRUCT has no field for a fraction, so the value keeps it apart in
            // TimeFraction. A fraction of 0 adds nothing, which makes "time:12:00:00" the expected
            // text for a whole second.
            if (v.TimeFraction != 0) {
                // Appended behind the seconds, always as nine digits because the unit is the
                // nanosecond: 789012000 gives ".789012000" and 1 would give ".000000001".
                std::snprintf(text + std::strlen(text), sizeof text - std::strlen(text), ".%09u",
                              static_cast<unsigned>(v.TimeFraction));
            }
            return text;
        case SQL_C_TIMESTAMP: {
            const SQL_TIMESTAMP_STRUCT& t = *v.TimestampBuffer;
            // Unlike the time above, the fraction is printed as a plain count of nanoseconds
            // without leading zeros. "ts:2003-12-31 23:59:58.500" therefore means 500 nanoseconds,
            // and half a second would read ".500000000".
            std::snprintf(text, sizeof text, "ts:%d-%02u-%02u %02u:%02u:%02u.%u", t.year, t.month,
                          t.day, t.hour, t.minute, t.second, static_cast<unsigned>(t.fraction));
            return text;
        }
        // No row expects "?", so a value that ends up with a C type outside this list fails its
        // comparison and does not pass unnoticed.
        default:
            return "?";
    }
}

// Value makers for the tables.
Maker Text(std::string text) {
    // The string is captured by value because the maker runs later, in the loop of the test.
    // SetText on a typeless value makes a buffer for this text; a value made by Varchar has the
    // buffer and the character limit of a column instead.
    return [text](CDataValue& v) { v.SetText(text); };
}
// A byte string of a fixed size, not read in parts: cut and padded to it.
Maker FixedBytes(int size) {
    // Allocate is used and not PrepareBuffer because PrepareBuffer marks byte columns as LongData,
    // and those take the length of what they are given. "ABC" stored here with size 2 becomes
    // 0x4142, while Prepared(SQL_BINARY, 2) holds all of 0x414243.
    return [size](CDataValue& v) { v.Allocate(SQL_C_BINARY, size); };
}
// The buffer has to be prepared before the text is copied, since that call sets the type and the
// column's limit. The size counts characters, not bytes: 10 characters get 41 bytes. CopyText cuts
// a start text that is too long, whereas Convert into this value refuses one.
Maker Varchar(int size, std::string text = "") {
    return [size, text](CDataValue& v) {
        v.PrepareBuffer(SQL_VARCHAR, size, true);
        v.CopyText(text);
    };
}
// Differs from Varchar in the SQL type alone, which changes how trailing blanks count: IsEqual
// ignores them for CHAR, and "ab    " may be cut to "ab " on its way into a CHAR of 3.
Maker Char(int size, std::string text = "") {
    return [size, text](CDataValue& v) {
        v.PrepareBuffer(SQL_CHAR, size, true);
        v.CopyText(text);
    };
}
// The last argument says unsigned. Twenty digits are what 18446744073709551615 needs, and as that
// exceeds a signed 64-bit integer the value is held as decimal text. It starts as "0", which is
// why the refused rows expect "text:0".
Maker UnsignedBig() {
    return [](CDataValue& v) { v.PrepareBuffer(SQL_BIGINT, 20, true, 0, true); };
}
// Shows as "short:" in results because a TINYINT is stored in 16 bits. The range is still that of
// a signed byte at the lower end: -128 is taken and -129 is refused, though 16 bits could hold it.
Maker SignedTiny() {
    return [](CDataValue& v) { v.PrepareBuffer(SQL_TINYINT, 3, true, 0, false); };
}
// A NUMERIC wider than a double, held as its decimal text.
Maker Decimal(int digits, int scale, std::string text) {
    // The digits must be more than a double keeps, or PrepareBuffer picks SQL_C_DOUBLE: a NUMERIC
    // of 10 digits becomes a double, one of 18 becomes text. The start text is given with
    // CopyText, so a row can begin with a form like "-0012.5000" and see Convert bring it to
    // "-12.5".
    return [digits, scale, text](CDataValue& v) {
        v.PrepareBuffer(SQL_NUMERIC, digits, true, scale);
        v.CopyText(text);
    };
}
// A setter called on a typeless value also gives it its type and storage, so this maker and the
// other plain ones below need no PrepareBuffer.
Maker Double(double x) {
    return [x](CDataValue& v) { v.SetDouble(x); };
}
Maker Float(float x) {
    return [x](CDataValue& v) { v.SetFloat(x); };
}
Maker Long(std::int32_t x) {
    return [x](CDataValue& v) { v.SetLong(x); };
}
Maker Short(std::int16_t x) {
    return [x](CDataValue& v) { v.SetShort(x); };
}
Maker Tiny(std::uint8_t x) {
    return [x](CDataValue& v) { v.SetTinyInt(x); };
}
// Takes any integer, since the value reduces it to 0 or 1 itself: Bit(5) reads as "1".
Maker Bit(int x) {
    return [x](CDataValue& v) { v.SetBit(x); };
}
// The parts are passed on unchecked. Rows use this to build dates that do not exist, such as month
// 13 or 29 February 2003, and then look at how ToText and Convert treat them.
Maker Date(int y, int m, int d) {
    return [=](CDataValue& v) { v.SetDate(y, m, d); };
}
// f is the fraction in nanoseconds, so 500000000 is half a second and 999999000 the last
// microsecond before the next one.
Maker Time(int h, int mi, int s, std::uint32_t f = 0) {
    return [=](CDataValue& v) { v.SetTime(h, mi, s, f); };
}
// A TIME column's value with `scale` digits of the second (-1: not said).
Maker TimeColumn(int scale) {
    // The scale decides what Convert accepts later: with 0 a time of whole seconds fits and one
    // microsecond does not, with -1 all nine digits are taken.
    return [=](CDataValue& v) { v.PrepareBuffer(SQL_TYPE_TIME, 8, true, scale); };
}
// A TIMESTAMP column's value with `scale` digits of the second.
Maker StampColumn(int scale) {
    // Leaves the record all zeros, so a refused conversion into it still shows "ts:0-00-00
    // 00:00:00.0".
    return [=](CDataValue& v) { v.PrepareBuffer(SQL_TYPE_TIMESTAMP, 19, true, scale); };
}
Maker Stamp(int y, int m, int d, int h, int mi, int s, std::uint32_t f = 0) {
    return [=](CDataValue& v) { v.SetTimestamp(y, m, d, h, mi, s, f); };
}
// SetBytes on a typeless value allocates as many bytes as it gets and keeps that length from then
// on. As a target, Bytes({7, 8}) stays two bytes long and cuts 0x010203 to 0x0102.
Maker Bytes(std::vector<std::uint8_t> bytes) {
    return [bytes](CDataValue& v) { v.SetBytes(bytes.data(), static_cast<int>(bytes.size())); };
}
// Gives a column's value before anything is stored in it. A size of 0 is enough for types whose
// storage does not depend on it, such as dates and BIGINT.
Maker Prepared(int sqlType, int size = 0) {
    return [=](CDataValue& v) { v.PrepareBuffer(sqlType, size, true); };
}
// A long byte string of length 0.
Maker NoBytes() {
    // Clear is what brings the length to 0. PrepareBuffer alone leaves a long byte string with one
    // byte, which reads as "0x00", as the row "no bytes" of the ToText table shows.
    return [](CDataValue& v) {
        v.PrepareBuffer(SQL_LONGVARBINARY, 0, true);
        v.Clear();
    };
}
// Release on a new value has nothing to give up; the maker exists because the tables call each
// entry, and calling an empty std::function throws.
Maker Typeless() {
    return [](CDataValue& v) { v.Release(); };
}

// ToText is a display format and gives up detail: times lose their seconds, a tiny value becomes
// the character of its code (200 is U+00C8, in UTF-8 C3 88), and an invalid date or time becomes
// an empty text. Its date range is narrower than that of FromText, which stores 01.01.1850 while
// ToText shows nothing for a date before 1900. Code that must keep the whole value cannot go
// through this text.
TEST(DataValueTest, ToTextUsesTheFixedFormatOfEachType) {
    struct Case {
        const char* name;
        Maker make;
        std::string text;
    } cases[] = {
        {"double 1234.5", Double(1234.5), "1234.5"},
        {"double 3.0", Double(3.0), "3"},
        {"double 0.0", Double(0.0), "0"},
        {"double 100", Double(100), "100"},
        {"double negative", Double(-2.25), "-2.25"},
        // Where six places would lose digits, the shortest exact text.
        {"double beyond six places", Double(1.23456789), "1.23456789"},
        {"double below six places", Double(1e-7), "0.0000001"},
        {"float keeps its own digits", Float(3.14159f), "3.14159"},
        {"float 1.5", Float(1.5f), "1.5"},
        {"float 0.1", Float(0.1f), "0.1"},
        {"long", Long(-42), "-42"},
        {"long max", Long(INT32_MAX), "2147483647"},
        {"short", Short(-32768), "-32768"},
        {"tiny ASCII", Tiny(65), "A"},
        {"tiny 200 is the character of code 200", Tiny(200), "\xC3\x88"},
        {"tiny 0", Tiny(0), ""},
        {"bit 0", Bit(0), "0"},
        {"bit 1", Bit(1), "1"},
        {"bit not 0", Bit(5), "1"},
        {"date", Date(2003, 12, 31), "31.12.2003"},
        {"date padded", Date(2004, 2, 9), "09.02.2004"},
        {"date leap day", Date(2004, 2, 29), "29.02.2004"},
        {"date year 0", Date(0, 1, 1), ""},
        {"date before 1900", Date(1899, 12, 31), ""},
        {"date month 13", Date(2003, 13, 1), ""},
        {"date month 0", Date(2003, 0, 1), ""},
        {"date day 32", Date(2003, 1, 32), ""},
        {"date day 0", Date(2003, 1, 0), ""},
        {"date 29 February of a common year", Date(2003, 2, 29), ""},
        {"fresh date", Prepared(SQL_TYPE_DATE), ""},
        {"time hides seconds", Time(23, 59, 58), "23:59"},
        {"time midnight", Time(0, 0, 0), "00:00"},
        {"time hour 24", Time(24, 0, 0), ""},
        {"time minute 60", Time(1, 60, 0), ""},
        {"timestamp", Stamp(2003, 12, 31, 23, 59, 58, 999), "31.12.2003 23:59"},
        {"timestamp year 0", Stamp(0, 0, 0, 0, 0, 0), ""},
        {"timestamp bad hour", Stamp(2003, 12, 31, 25, 0, 0), ""},
        {"bytes", Bytes({0x00, 0xab, 0x10}), "0x00ab10"},
        {"no bytes", Prepared(SQL_LONGVARBINARY), "0x00"},
        {"text", Text("Abc def"), "Abc def"},
        {"typeless", Typeless(), ""},
    };
    // The value is created inside the loop because a text or byte buffer left from an earlier row
    // would limit what the next one can hold.
    for (const Case& c : cases) {
        CDataValue v;
        c.make(v);
        EXPECT_EQ(v.ToText(), c.text) << c.name;
    }
}

// Text is read by the type the value already has, and the type stays. Numbers may have blanks
// around them, a sign and an exponent, and an integer takes any spelling of a whole number:
// "2.5e1" gives 25 and "3.000" gives 3. Parts of a time that the text lacks become 0, so
// "31.12.2003" as a timestamp is midnight. A bit asks whether the number is above 0, and text that
// is no number counts as 0 there instead of failing.
TEST(DataValueTest, FromTextStoresTheTextConvertedToTheValueType) {
    struct Case {
        const char* name;
        Maker make;
        const char* text;
        std::string result;
    } cases[] = {
        {"double", Double(9), "12.5", "double:12.5"},
        {"double blanks around", Double(9), "  -12.5 ", "double:-12.5"},
        {"double exponent", Double(9), "3e2", "double:300"},
        {"double plus sign", Double(9), "+7.25", "double:7.25"},
        {"double empty", Double(9), "", "double:0"},
        {"float", Float(9), "0.5", "float:0.5"},
        {"long", Long(9), " -17 ", "long:-17"},
        {"long limits", Long(9), "-2147483648", "long:-2147483648"},
        {"long takes a whole number written with a fraction of 0", Long(9), "3.000", "long:3"},
        {"long takes a whole number with an exponent", Long(9), "2.5e1", "long:25"},
        {"long exponent", Long(9), "1.5e3", "long:1500"},
        {"short", Short(9), "-123", "short:-123"},
        {"big beyond a double", Prepared(SQL_BIGINT), "9007199254740993", "big:9007199254740993"},
        {"bit positive", Bit(0), "2", "bit:1"},
        {"bit zero", Bit(1), "0", "bit:0"},
        {"bit negative", Bit(1), "-5", "bit:0"},
        {"bit no number", Bit(1), "yes", "bit:0"},
        {"tiny first character", Tiny(9), "Abc", "tiny:65"},
        {"tiny empty", Tiny(9), "", "tiny:0"},
        {"tiny two-byte character", Tiny(9), "\xC3\x88x", "tiny:200"},
        {"tiny byte that is no UTF-8", Tiny(9), "\xC8", "tiny:200"},
        {"bytes", FixedBytes(4), "AB", "bytes:0x41420000"},
        {"bytes cut", FixedBytes(2), "ABC", "bytes:0x4142"},
        {"column bytes keep their length", Prepared(SQL_BINARY, 2), "ABC", "bytes:0x414243"},
        {"bytes empty clears", Bytes({1, 2}), "", "bytes:0x0000"},
        {"text", Text("old"), "new", "text:new"},
        {"date", Date(2000, 1, 1), "31.12.2003", "date:2003-12-31"},
        {"date one-digit parts", Date(2000, 1, 1), "1.2.2003", "date:2003-02-01"},
        {"date blanks", Date(2000, 1, 1), " 31.12.2003 ", "date:2003-12-31"},
        {"date ISO", Date(2000, 1, 1), "2003-12-31", "date:2003-12-31"},
        {"date takes the date of a date and time", Date(2000, 1, 1), "31.12.2003 23:59",
         "date:2003-12-31"},
        {"date leap day", Date(2000, 1, 1), "29.02.2000", "date:2000-02-29"},
        {"date before 1900", Date(2000, 1, 1), "01.01.1850", "date:1850-01-01"},
        {"timestamp date only", Stamp(2000, 1, 1, 1, 1, 1), "31.12.2003",
         "ts:2003-12-31 00:00:00.0"},
        {"timestamp minutes", Stamp(2000, 1, 1, 1, 1, 1), "31.12.2003 23:59",
         "ts:2003-12-31 23:59:00.0"},
        {"timestamp seconds", Stamp(2000, 1, 1, 1, 1, 1), "31.12.2003 23:59:58",
         "ts:2003-12-31 23:59:58.0"},
        {"timestamp ISO with fraction", Stamp(2000, 1, 1, 1, 1, 1), "2003-12-31 23:59:58.123",
         "ts:2003-12-31 23:59:58.123000000"},
        {"timestamp ISO with T", Stamp(2000, 1, 1, 1, 1, 1), "2003-12-31T08:05",
         "ts:2003-12-31 08:05:00.0"},
        {"time alone", Time(1, 1, 1), "23:59:58", "time:23:59:58"},
        {"time as written", Time(1, 1, 1), "23:59", "time:23:59:00"},
        {"time of a date and time", Time(1, 1, 1), "31.12.2003 12:30", "time:12:30:00"},
        {"time of a date", Time(1, 1, 1), "31.12.2003", "time:00:00:00"},
    };
    for (const Case& c : cases) {
        CDataValue v;
        c.make(v);
        // Marked NULL after the maker, whose setter would have removed the mark. The last check of
        // the loop then shows that it was FromText that cleared it.
        v.SetNull(true);
        EXPECT_TRUE(v.FromText(c.text)) << c.name;
        EXPECT_EQ(Describe(v), c.result) << c.name;
        EXPECT_FALSE(v.IsNull()) << c.name;
    }
}

// A refused text must leave content and null mark as they were, so callers can keep the old value
// and report the fault. The limits are exact: -2147483649 is one below a 32-bit integer,
// 9223372036854775808 one above a 64-bit one. The whole text has to match, so "31.12.2003x" fails
// although it starts with a good date, and a date with a bad time behind it fails even where only
// the date is wanted. The bytes D0 96 are character 1046, which a tiny value cannot hold.
TEST(DataValueTest, FromTextThatDoesNotConvertLeavesTheValueAsItWas) {
    struct Case {
        Maker make;
        const char* text;
    } cases[] = {
        {Date(2000, 1, 2), "abc"},
        {Date(2000, 1, 2), ""},
        {Date(2000, 1, 2), "31.13.2003"},
        {Date(2000, 1, 2), "32.12.2003"},
        {Date(2000, 1, 2), "29.02.2003"},
        {Date(2000, 1, 2), "00.01.2003"},
        {Date(2000, 1, 2), "01.01.0000"},
        {Date(2000, 1, 2), "31.12.03"},
        {Date(2000, 1, 2), "31.12.20031"},
        {Date(2000, 1, 2), "31.12.2003x"},
        {Date(2000, 1, 2), "31.12.2003 25:00"},
        {Date(2000, 1, 2), "31.12.2003 12:60"},
        {Date(2000, 1, 2), "31.12.2003 12:30:61"},
        {Date(2000, 1, 2), "31.12.2003 12"},
        {Date(2000, 1, 2), "2003-13-01"},
        {Date(2000, 1, 2), "12:30"},
        {Stamp(2000, 1, 2, 3, 4, 5), "12:30"},
        {Stamp(2000, 1, 2, 3, 4, 5), "2003-12-31 10:00:00."},
        {Time(3, 4, 5), "24:00"},
        {Time(3, 4, 5), "abc"},
        {Time(3, 4, 5), "12:"},
        {Tiny(7), "\xD0\x96"},  // a character beyond code 255
        // Texts that are no number, and numbers the type cannot hold.
        {Double(9), "abc"},
        {Double(9), "-12.5abc"},
        {Double(9), "1,5"},
        {Long(9), "x17"},
        {Long(9), "-17xyz"},
        {Long(9), "99999999999"},
        {Long(9), "-2147483649"},
        // A fraction would be lost in an integer.
        {Long(9), "3.9"},
        {Long(9), "-0.5"},
        {Short(9), "12.7"},
        {Short(9), "70000"},
        {Prepared(SQL_BIGINT), "9223372036854775808"},
        {Typeless(), "1"},
    };
    for (const Case& c : cases) {
        CDataValue v;
        c.make(v);
        v.SetNull(true);
        // Taken after the maker and before FromText, so the comparison below covers whatever start
        // value the row chose, including "none" for the typeless one.
        const std::string before = Describe(v);
        EXPECT_FALSE(v.FromText(c.text)) << before << " from \"" << c.text << "\"";
        EXPECT_EQ(Describe(v), before) << c.text;
        // The mark set above has to survive too. Clearing it early, before the text is known to
        // convert, would turn a NULL into a plain 0 or an old date.
        EXPECT_TRUE(v.IsNull()) << c.text;
    }
}

// The target's type picks the conversion and a refused one leaves the target as it was. Some pairs
// succeed without writing anything: a number or a bit into a byte string returns true and keeps
// the bytes. A time put into a timestamp gets the date 1970-01-01. A tiny value turns into its
// number here, so 200 becomes "200", or 0x32303000 in four bytes, and not the character ToText
// shows. Numbers become bits by sign: 0.5 gives 1, while -5 gives 0.
TEST(DataValueTest, ConvertFollowsTheTableOfTypePairs) {
    struct Case {
        const char* name;
        Maker source;
        Maker target;
        bool ok;
        std::string result;  // the target afterwards (unchanged when it fails)
    } cases[] = {
        // From text.
        {"text to date", Text("31.12.2003"), Date(2000, 1, 1), true, "date:2003-12-31"},
        {"text to timestamp", Text("31.12.2003"), Stamp(2000, 1, 1, 1, 1, 1), true,
         "ts:2003-12-31 00:00:00.0"},
        {"bad text to date", Text("abc"), Date(2000, 1, 1), false, "date:2000-01-01"},
        {"text to time", Text("10:20"), Time(1, 1, 1), true, "time:10:20:00"},
        {"text to double", Text("12.5"), Double(0), true, "double:12.5"},
        {"text to long", Text("42"), Long(0), true, "long:42"},
        {"text to tiny", Text("A"), Tiny(0), true, "tiny:65"},
        {"text to bit", Text("3"), Bit(0), true, "bit:1"},
        {"text to bytes", Text("AB"), FixedBytes(3), true, "bytes:0x414200"},
        // A text longer than its column fails; the padding blanks of a CHAR may go.
        {"text too long for the column", Text("abcdef"), Varchar(3), false, "text:"},
        {"CHAR padding cut to the column", Text("ab    "), Char(3), true, "text:ab "},
        {"text to long, no number", Text("abc"), Long(5), false, "long:5"},
        {"text to double, no number", Text("12abc"), Double(5), false, "double:5"},
        // Wide numerics as their decimal text: every digit, within the
        // column's digits and scale; a double takes them only whole.
        {"text to wide numeric", Text(" 0012.50 "), Decimal(18, 2, "0"), true, "text:12.5"},
        {"wide numeric scale exceeded", Text("1.234"), Decimal(18, 2, "0"), false, "text:0"},
        {"wide numeric digits exceeded", Text("12345678901234567"), Decimal(18, 2, "0"), false,
         "text:0"},
        {"no number to wide numeric", Text("abc"), Decimal(18, 2, "0"), false, "text:0"},
        {"double to wide numeric", Double(0.1), Decimal(18, 2, "0"), true, "text:0.1"},
        {"long to wide numeric", Long(-7), Decimal(19, 0, "0"), true, "text:-7"},
        {"wide numeric to double", Decimal(18, 2, "12.50"), Double(0), true, "double:12.5"},
        {"wide numeric a double cannot hold", Decimal(18, 2, "1234567890123456.78"), Double(0),
         false, "double:0"},
        {"wide numeric to text", Decimal(18, 4, "-0012.5000"), Varchar(20), true, "text:-12.5"},
        {"wide numeric to bigint", Decimal(19, 0, "9007199254740993"), Prepared(SQL_BIGINT), true,
         "big:9007199254740993"},
        {"unsigned bigint maximum", Text("18446744073709551615"), UnsignedBig(), true,
         "text:18446744073709551615"},
        {"unsigned bigint beyond", Text("18446744073709551616"), UnsignedBig(), false, "text:0"},
        {"unsigned bigint negative", Text("-1"), UnsignedBig(), false, "text:0"},
        {"unsigned bigint to bigint beyond", Decimal(20, 0, "9223372036854775808"),
         Prepared(SQL_BIGINT), false, "big:0"},
        {"signed tinyint range", Long(-129), SignedTiny(), false, "short:0"},
        {"signed tinyint", Long(-128), SignedTiny(), true, "short:-128"},
        {"double beyond integer", Double(1e12), Long(0), false, "long:0"},
        {"double beyond real", Double(1e300), Float(0), false, "float:0"},
        // From float and double.
        {"double to text", Double(2.5), Varchar(40), true, "text:2.5"},
        {"float to text", Float(0.25f), Varchar(40), true, "text:0.25"},
        {"double to float", Double(1.5), Float(0), true, "float:1.5"},
        {"float to double", Float(1.5f), Double(0), true, "double:1.5"},
        {"double to long refuses a fraction", Double(-2.7), Long(0), false, "long:0"},
        {"double to short refuses a fraction", Double(123.9), Short(0), false, "short:0"},
        {"double to tiny refuses a fraction", Double(200.9), Tiny(0), false, "tiny:0"},
        {"whole double to long", Double(-2.0), Long(0), true, "long:-2"},
        {"numeric with a fraction to long", Decimal(18, 2, "12.70"), Long(0), false, "long:0"},
        {"whole numeric to long", Decimal(18, 2, "12.00"), Long(0), true, "long:12"},
        {"double to bit positive", Double(0.5), Bit(0), true, "bit:1"},
        {"double to bit negative", Double(-1), Bit(1), true, "bit:0"},
        {"double to bytes leaves them", Double(1), Bytes({7}), true, "bytes:0x07"},
        {"double to date fails", Double(1), Date(2000, 1, 1), false, "date:2000-01-01"},
        {"double to time fails", Double(1), Time(1, 2, 3), false, "time:01:02:03"},
        {"double to timestamp fails", Double(1), Stamp(2000, 1, 1, 0, 0, 0), false,
         "ts:2000-01-01 00:00:00.0"},
        // From date.
        {"date to text", Date(2003, 12, 31), Varchar(40), true, "text:31.12.2003"},
        {"invalid date to text fails", Date(2003, 13, 1), Text("x"), false, "text:x"},
        {"date to date", Date(2003, 12, 31), Date(2000, 1, 1), true, "date:2003-12-31"},
        {"date to timestamp", Date(2003, 12, 31), Stamp(2000, 1, 1, 5, 5, 5, 5), true,
         "ts:2003-12-31 00:00:00.0"},
        {"date to time fails", Date(2003, 12, 31), Time(1, 2, 3), false, "time:01:02:03"},
        {"date to long fails", Date(2003, 12, 31), Long(5), false, "long:5"},
        {"date to bytes fails", Date(2003, 12, 31), Bytes({7}), false, "bytes:0x07"},
        // From time.
        {"time to text", Time(23, 59, 58), Varchar(40), true, "text:23:59:58"},
        {"invalid time to text fails", Time(24, 0, 0), Text("x"), false, "text:x"},
        {"time to time", Time(23, 59, 58), Time(1, 2, 3), true, "time:23:59:58"},
        {"time to timestamp", Time(23, 59, 58), Stamp(2000, 1, 1, 5, 5, 5, 5), true,
         "ts:1970-01-01 23:59:58.0"},
        {"time to date fails", Time(23, 59, 58), Date(2000, 1, 1), false, "date:2000-01-01"},
        // From timestamp.
        // A text keeps the whole timestamp: seconds and fraction where it has them.
        {"timestamp to text", Stamp(2003, 12, 31, 23, 59, 58), Varchar(40), true,
         "text:31.12.2003 23:59:58"},
        {"timestamp without seconds to text", Stamp(2003, 12, 31, 23, 59, 0), Varchar(40), true,
         "text:31.12.2003 23:59"},
        {"timestamp with fraction to text", Stamp(2003, 12, 31, 23, 59, 0, 120000000),
         Varchar(40), true, "text:31.12.2003 23:59:00.12"},
        {"timestamp to time", Stamp(2003, 12, 31, 23, 59, 58), Time(1, 2, 3), true,
         "time:23:59:58"},
        {"timestamp to date", Stamp(2003, 12, 31, 23, 59, 58), Date(2000, 1, 1), true,
         "date:2003-12-31"},
        {"timestamp to timestamp keeps the fraction", Stamp(2003, 12, 31, 23, 59, 58, 500),
         Stamp(2000, 1, 1, 0, 0, 0), true, "ts:2003-12-31 23:59:58.500"},
        {"timestamp to double fails", Stamp(2003, 12, 31, 23, 59, 58), Double(1), false,
         "double:1"},
        {"timestamp year 0 to text fails", Stamp(0, 1, 1, 0, 0, 0), Text("x"), false, "text:x"},
        // From tinyint.
        {"tiny to long", Tiny(200), Long(0), true, "long:200"},
        {"tiny to short", Tiny(200), Short(0), true, "short:200"},
        {"tiny to text is the number", Tiny(200), Varchar(40), true, "text:200"},
        {"tiny to double", Tiny(200), Double(0), true, "double:200"},
        {"tiny to tiny", Tiny(200), Tiny(0), true, "tiny:200"},
        {"tiny to bit", Tiny(2), Bit(0), true, "bit:1"},
        {"tiny 0 to bit", Tiny(0), Bit(1), true, "bit:0"},
        {"tiny to bytes is the number's text", Tiny(200), FixedBytes(4), true, "bytes:0x32303000"},
        {"tiny to date fails", Tiny(1), Date(2000, 1, 1), false, "date:2000-01-01"},
        // From 32-bit and 16-bit integers.
        {"long to text", Long(-70000), Varchar(40), true, "text:-70000"},
        {"short to text", Short(-5), Varchar(40), true, "text:-5"},
        {"long beyond 16 bits to short fails", Long(70000), Short(0), false, "short:0"},
        {"short to long", Short(-3), Long(0), true, "long:-3"},
        {"long beyond a byte to tiny fails", Long(300), Tiny(0), false, "tiny:0"},
        {"long to double", Long(-7), Double(0), true, "double:-7"},
        {"long to float", Long(3), Float(0), true, "float:3"},
        {"long to bit", Long(-5), Bit(1), true, "bit:0"},
        {"short to bit", Short(5), Bit(0), true, "bit:1"},
        {"long to bytes leaves them", Long(5), Bytes({7}), true, "bytes:0x07"},
        {"long to time fails", Long(5), Time(1, 2, 3), false, "time:01:02:03"},
        // From bit.
        {"bit to text", Bit(1), Varchar(40), true, "text:1"},
        {"bit to long", Bit(1), Long(7), true, "long:1"},
        {"bit to tiny", Bit(0), Tiny(7), true, "tiny:0"},
        {"bit to double", Bit(1), Double(0), true, "double:1"},
        {"bit to bit", Bit(1), Bit(0), true, "bit:1"},
        {"bit to bytes leaves them", Bit(1), Bytes({7}), true, "bytes:0x07"},
        {"bit to date fails", Bit(1), Date(2000, 1, 1), false, "date:2000-01-01"},
        // From byte string.
        {"bytes to text", Bytes({1, 2, 0xff}), Varchar(40), true, "text:0x0102ff"},
        {"bytes to short text fails", Bytes({1, 2, 0xff}), Varchar(4), false, "text:"},
        {"no bytes to text clears", NoBytes(), Text("x"), true, "text:"},
        {"bytes to bytes of the same size", Bytes({1, 2}), Bytes({7, 8}), true, "bytes:0x0102"},
        {"bytes to shorter bytes are cut", Bytes({1, 2, 3}), Bytes({7, 8}), true, "bytes:0x0102"},
        {"bytes to long bytes take their length", Bytes({1, 2, 3}), Prepared(SQL_LONGVARBINARY),
         true, "bytes:0x010203"},
        {"no bytes to bytes clears", NoBytes(), Bytes({7, 8}), true, "bytes:0x0000"},
        {"bytes to long fails", Bytes({1}), Long(5), false, "long:5"},
        {"bytes to date fails", Bytes({1}), Date(2000, 1, 1), false, "date:2000-01-01"},
        // Without a type.
        {"typeless source", Typeless(), Long(5), false, "long:5"},
        {"typeless target", Long(5), Typeless(), false, "none"},
    };
    for (const Case& c : cases) {
        CDataValue source;
        CDataValue target;
        c.source(source);
        c.target(target);
        // Read after the maker and before Convert. Convert adapts the value to the target and must
        // not take over the source's type, because a bound column would then no longer match what
        // the driver was told.
        const int type = target.CType;
        EXPECT_EQ(target.Convert(source), c.ok) << c.name;
        EXPECT_EQ(Describe(target), c.result) << c.name;
        EXPECT_EQ(target.CType, type) << c.name << ": Convert keeps the type";
    }
}

// A time keeps its fraction of a second through every conversion into a
// column that holds it, and fails (Range) where the column holds fewer
// digits, leaving the value as it was.
TEST(DataValueTest, TimesKeepTheirFractionOfASecond) {
    using Fault = CDataValue::Fault;
    // What counts is whether digits would be lost, not how many are written. At scale 3 the text
    // ".789000" fits, as the digits behind the third are zeros, while ".789012" does not because
    // of its 012. A text that is no time at all, like one with ten digits of fraction, gives
    // Fault::Type instead of Fault::Range, so the two reasons can be told apart.
    struct Case {
        const char* name;
        Maker source;
        Maker target;
        bool ok;
        const char* result;
        Fault fault;
    } cases[] = {
        {"text of 6 digits", Text("12:34:56.789012"), TimeColumn(6), true,
         "time:12:34:56.789012000", Fault::None},
        {"text of 3 digits into 6", Text("12:34:56.789"), TimeColumn(6), true,
         "time:12:34:56.789000000", Fault::None},
        {"text of 6 digits into 3", Text("12:34:56.789012"), TimeColumn(3), false, "time:00:00:00",
         Fault::Range},
        {"trailing zeros fit fewer digits", Text("12:34:56.789000"), TimeColumn(3), true,
         "time:12:34:56.789000000", Fault::None},
        {"zero fraction into no digits", Text("12:00:00.000000"), TimeColumn(0), true,
         "time:12:00:00", Fault::None},
        {"any fraction into no digits fails", Text("12:00:00.000001"), TimeColumn(0), false,
         "time:00:00:00", Fault::Range},
        {"last microsecond of the day", Text("23:59:59.999999"), TimeColumn(6), true,
         "time:23:59:59.999999000", Fault::None},
        {"nine digits where the column does not say", Text("23:59:59.999999999"), TimeColumn(-1),
         true, "time:23:59:59.999999999", Fault::None},
        {"ten digits are no time", Text("23:59:59.9999999999"), TimeColumn(-1), false,
         "time:00:00:00", Fault::Type},
        {"timestamp to time", Stamp(2024, 5, 6, 7, 8, 9, 123456000), TimeColumn(6), true,
         "time:07:08:09.123456000", Fault::None},
        {"timestamp to time of fewer digits", Stamp(2024, 5, 6, 7, 8, 9, 123456000), TimeColumn(0),
         false, "time:00:00:00", Fault::Range},
        {"time to time of fewer digits", Time(7, 8, 9, 123400000), TimeColumn(3), false,
         "time:00:00:00", Fault::Range},
        {"time to time", Time(7, 8, 9, 500000000), TimeColumn(1), true, "time:07:08:09.500000000",
         Fault::None},
        {"time to text", Time(7, 8, 9, 500000000), Varchar(40), true, "text:07:08:09.5",
         Fault::None},
        {"last microsecond to text", Time(23, 59, 59, 999999000), Varchar(40), true,
         "text:23:59:59.999999", Fault::None},
        {"whole minute to text", Time(12, 0, 0), Varchar(40), true, "text:12:00", Fault::None},
        {"time to timestamp", Time(7, 8, 9, 123000000), StampColumn(-1), true,
         "ts:1970-01-01 07:08:09.123000000", Fault::None},
        {"time to timestamp of fewer digits", Time(7, 8, 9, 123456000), StampColumn(3), false,
         "ts:0-00-00 00:00:00.0", Fault::Range},
    };
    for (const Case& c : cases) {
        CDataValue source;
        CDataValue target;
        c.source(source);
        c.target(target);
        EXPECT_EQ(target.Convert(source), c.ok) << c.name;
        EXPECT_EQ(Describe(target), c.result) << c.name;
        // Checked for the rows that succeed as well: there the fault has to read None.
        EXPECT_EQ(target.LastFault(), c.fault) << c.name;
    }
    // Assign and copies carry the fraction too.
    CDataValue time;
    // The fraction is a member beside the time record, so code that copies the record alone would
    // lose it. Assign into a typeless value and the copy constructor are both checked for this,
    // with a fraction that would show at once if it were dropped.
    time.SetTime(23, 59, 59, 999999000);
    CDataValue assigned;
    assigned.Assign(time);
    EXPECT_EQ(Describe(assigned), "time:23:59:59.999999000");
    EXPECT_EQ(Describe(CDataValue(time)), "time:23:59:59.999999000");
    // A message shows a time as the fixed format has it.
    EXPECT_EQ(time.ToText(), "23:59");
    // Clear has to reset the fraction together with the record, or midnight would come out as
    // 00:00:00.999999000.
    time.Clear();
    EXPECT_EQ(Describe(time), "time:00:00:00");
}

// Data sources write the same time with and without a fraction of zeros
// (MariaDB pads ".000000", PostgreSQL writes none), and with as many digits
// as their column has: the fraction compares as a number.
TEST(DataValueTest, TimesCompareTheirFractionAsANumber) {
    // Both texts are turned into nanoseconds before they are compared: "12:34:56.789" and
    // "12:34:56.789000" are each 789000000, while "12:34:56.7891" is 789100000 and differs.
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"12:00:00", "12:00:00.000000", true},        {"12:00:00", "12:00:00.000001", false},
        {"12:34:56.789", "12:34:56.789000", true},    {"12:34:56.789", "12:34:56.7891", false},
        {"23:59:59.999999", "23:59:59.999999", true}, {"23:59:59.999999", "23:59:59.999998", false},
        {"23:59:59.999999", "23:59:59", false},
    };
    for (const Case& c : cases) {
        CDataValue a;
        CDataValue b;
        // The two values get different scales on purpose, so equality cannot depend on the
        // column's number of digits. Six digits are enough for each text in the first column of
        // the table.
        TimeColumn(6)(a);
        TimeColumn(-1)(b);
        // A failed read has to stop the test here, since the comparison below would otherwise look
        // at the start values and could pass by accident.
        ASSERT_TRUE(a.FromText(c.a)) << c.a;
        ASSERT_TRUE(b.FromText(c.b)) << c.b;
        EXPECT_EQ(a.IsEqual(b), c.equal) << c.a << " and " << c.b;
        EXPECT_EQ(b.IsEqual(a), c.equal) << c.b << " and " << c.a;
    }
}

// A time is bound as its text: it reads back what a driver fetched into
// that text, refusing what is no time of day or did not fit, and writes the
// text it sends with the digits of its fraction.
TEST(DataValueTest, TimesTravelAsTheirBoundText) {
    // The value keeps two storages: Buffer still points to the time record, and BoundBuffer is a
    // separate text that the driver fills or reads. Nothing links them by itself, so ReadBoundText
    // has to run after a fetch and WriteBoundText before sending.
    CDataValue time;
    TimeColumn(6)(time);
    EXPECT_EQ(time.BoundCType(), SQL_C_CHAR);
    EXPECT_NE(time.BoundBuffer(), time.Buffer);
    EXPECT_EQ(time.Buffer, time.TimeBuffer);
    // For an integer there is no second storage: type, address and length to bind are those of the
    // value itself.
    CDataValue number;
    number.SetLong(1);
    EXPECT_EQ(number.BoundCType(), SQL_C_SLONG);
    EXPECT_EQ(number.BoundBuffer(), number.Buffer);
    EXPECT_EQ(number.BoundLength(), number.BufferLength);

    // A refused row leaves the result empty, because the loop then expects the time it had set
    // beforehand. An interval such as 100:00:00 or -01:00:00 and a time with a zone offset are
    // refused like 24:00:00, as none of them is a plain time of day.
    struct Fetched {
        const char* text;
        bool ok;
        const char* result;
    } fetched[] = {
        {"12:34:56.789012", true, "time:12:34:56.789012000"},
        {"12:00:00.000000", true, "time:12:00:00"},
        {"23:59:59.999999", true, "time:23:59:59.999999000"},
        {"12:34", true, "time:12:34:00"},
        {"24:00:00", false, ""},
        {"100:00:00", false, ""},
        {"-01:00:00", false, ""},
        {"12:34:56+02", false, ""},
        {"", false, ""},
    };
    for (const Fetched& f : fetched) {
        // A known time goes in first, so a refused text can be seen to leave it alone. The pointer
        // is asked for afterwards, when the value is in the state that would be bound.
        time.SetTime(1, 1, 1);
        auto* text = static_cast<char*>(time.BoundBuffer());
        // This and the next line play the driver's part: a fetch writes the text into the bound
        // buffer and its length into the Indicator. ReadBoundText needs both, the text for the
        // value and the length to see whether it arrived whole.
        std::snprintf(text, static_cast<std::size_t>(time.BoundLength()), "%s", f.text);
        time.Indicator = static_cast<SQLLEN>(std::strlen(f.text));
        EXPECT_EQ(time.ReadBoundText(), f.ok) << f.text;
        EXPECT_EQ(Describe(time), f.ok ? f.result : "time:01:01:01") << f.text;
    }
    // A text longer than the buffer, cut by the driver.
    auto* text = static_cast<char*>(time.BoundBuffer());
    std::snprintf(text, static_cast<std::size_t>(time.BoundLength()), "%s", "12:34:56.1");
    // The text in the buffer would read as a good time by itself; just the Indicator, larger than
    // the buffer, says that more was there. Taking it would store a time whose last digits were
    // cut off.
    time.Indicator = time.BoundLength() + 5;
    EXPECT_FALSE(time.ReadBoundText());
    // ODBC drivers report SQL_NO_TOTAL when they cannot tell the full length. The text may then be
    // incomplete, so it is refused as well.
    time.Indicator = SQL_NO_TOTAL;
    EXPECT_FALSE(time.ReadBoundText());

    // The text sent has no trailing zeros in its fraction and no point when the fraction is 0, so
    // 500000000 ends in ".5". Leading zeros stay, which makes 1 nanosecond ".000000001". The
    // seconds are written even where they are 0 in other formats' short form.
    struct Sent {
        std::uint32_t fraction;
        const char* text;
    } sent[] = {
        {0, "23:59:59"},
        {500000000, "23:59:59.5"},
        {999999000, "23:59:59.999999"},
        {999999999, "23:59:59.999999999"},
        {1, "23:59:59.000000001"},
    };
    for (const Sent& s : sent) {
        // SetTime changes the record, and WriteBoundText then carries it into the text. Sending
        // without the second step would send whatever the last row or fetch left in the bound
        // buffer.
        time.SetTime(23, 59, 59, s.fraction);
        time.WriteBoundText();
        EXPECT_STREQ(static_cast<const char*>(time.BoundBuffer()), s.text);
    }
}

// A timestamp that its data source keeps as text (SQLite) is read from and
// written into that text with its whole fraction; an ordinary one is bound
// as its record.
TEST(DataValueTest, TimestampsKeptAsTextTravelAsTheirBoundText) {
    CDataValue stamp;
    // The type is set before the text mark, so the test can show both ways of binding on one
    // value: first as the record in Buffer, then as a text in a buffer of its own.
    stamp.SetTimestamp(2022, 1, 24, 5, 51, 0, 0);
    EXPECT_EQ(stamp.BoundCType(), SQL_C_TIMESTAMP) << "bound as a record unless told";
    EXPECT_EQ(stamp.BoundBuffer(), stamp.Buffer);
    stamp.SetTimestampText(true);
    EXPECT_EQ(stamp.BoundCType(), SQL_C_CHAR);
    EXPECT_NE(stamp.BoundBuffer(), stamp.Buffer);

    // Unlike a time, a timestamp here needs its date: "2022-01-24" alone is read as midnight, but
    // "05:51:00" is refused. A day that does not exist and a bare number are refused too.
    struct Fetched {
        const char* text;
        bool ok;
        SQL_TIMESTAMP_STRUCT result;
    } fetched[] = {
        {"2022-01-24 05:51:00.1", true, {2022, 1, 24, 5, 51, 0, 100000000}},
        {"2022-01-24 05:51:00.123456", true, {2022, 1, 24, 5, 51, 0, 123456000}},
        {"2022-01-24 05:51:00.000", true, {2022, 1, 24, 5, 51, 0, 0}},
        {"9999-12-31 23:59:59.999999999", true, {9999, 12, 31, 23, 59, 59, 999999999}},
        {"2022-01-24T05:51:07", true, {2022, 1, 24, 5, 51, 7, 0}},
        {"2022-01-24", true, {2022, 1, 24, 0, 0, 0, 0}},
        {"05:51:00", false, {}},
        {"2022-02-30 00:00:00", false, {}},
        {"1700000000", false, {}},
        {"", false, {}},
    };
    for (const Fetched& f : fetched) {
        // The fraction starts at 1 so that a read which sets the date and time but forgets the
        // fraction is caught: "2022-01-24" has to end with a fraction of 0.
        stamp.SetTimestamp(2000, 1, 1, 1, 1, 1, 1);
        auto* text = static_cast<char*>(stamp.BoundBuffer());
        std::snprintf(text, static_cast<std::size_t>(stamp.BoundLength()), "%s", f.text);
        stamp.Indicator = static_cast<SQLLEN>(std::strlen(f.text));
        EXPECT_EQ(stamp.ReadBoundText(), f.ok) << f.text;
        // Cleared first, since GetTimestamp fills the record only from a timestamp. The bytes can
        // be compared as a whole below because the record has no gaps: six 16-bit fields and one
        // of 32 bits make 16 bytes.
        SQL_TIMESTAMP_STRUCT got{};
        stamp.GetTimestamp(got);
        const SQL_TIMESTAMP_STRUCT expected =
            f.ok ? f.result : SQL_TIMESTAMP_STRUCT{2000, 1, 1, 1, 1, 1, 1};
        EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << f.text;
    }

    // Milliseconds always, as the driver wrote them; six or nine digits
    // where the value has them.
    struct Sent {
        // The number of digits moves in steps of three, unlike in the text of a time. 100000000 is
        // written ".100" and not ".1", and 1000 needs the microsecond step and becomes ".000001".
        std::uint32_t fraction;
        const char* text;
    } sent[] = {
        {0, "2022-01-24 05:51:00.000"},
        {100000000, "2022-01-24 05:51:00.100"},
        {123456000, "2022-01-24 05:51:00.123456"},
        {999999999, "2022-01-24 05:51:00.999999999"},
        {1000, "2022-01-24 05:51:00.000001"},
    };
    for (const Sent& s : sent) {
        stamp.SetTimestamp(2022, 1, 24, 5, 51, 0, s.fraction);
        stamp.WriteBoundText();
        EXPECT_STREQ(static_cast<const char*>(stamp.BoundBuffer()), s.text);
    }
    // The message text shows the whole value.
    stamp.SetTimestamp(2022, 1, 24, 5, 51, 0, 100000000);
    // WholeText keeps seconds and fraction, with the zeros at the end dropped; ToText of the same
    // value stops at the minute. A message about a value that differs by a tenth of a second needs
    // the first.
    EXPECT_EQ(stamp.WholeText(), "24.01.2022 05:51:00.1");
    EXPECT_EQ(stamp.ToText(), "24.01.2022 05:51");
}

TEST(DataValueTest, ConvertAndAssignCarryTheNullMark) {
    CDataValue source;
    // The value 0 is stored before the mark is set, as SetLong clears it. The conversions below
    // can then show both that the mark moves along and that the 0 under it is converted as usual.
    source.SetLong(0);
    source.SetNull(true);

    CDataValue converted;
    converted.SetText("x");
    ASSERT_TRUE(converted.Convert(source));
    EXPECT_TRUE(converted.IsNull());
    EXPECT_STREQ(converted.GetText(), "0");  // a NULL still reads as its empty value

    // Assign, unlike Convert, takes over the type: a typeless value becomes a 32-bit integer, NULL
    // mark included.
    CDataValue assigned;
    ASSERT_TRUE(assigned.Assign(source));
    EXPECT_TRUE(assigned.IsNull());
    EXPECT_EQ(assigned.CType, SQL_C_SLONG);

    // The same targets are used again while still marked NULL. This shows that the mark is copied
    // in both directions and not merely added: a source that is not NULL has to remove it.
    source.SetNull(false);
    ASSERT_TRUE(converted.Convert(source));
    EXPECT_FALSE(converted.IsNull());
    ASSERT_TRUE(assigned.Assign(source));
    EXPECT_FALSE(assigned.IsNull());

    // A failed conversion leaves the mark as it was.
    CDataValue date;
    // An integer does not convert to a date, and the source is not NULL at this point. If Convert
    // copied the mark before it knew the outcome, the date would lose its own.
    date.SetDate(2000, 1, 1);
    date.SetNull(true);
    EXPECT_FALSE(date.Convert(source));
    EXPECT_TRUE(date.IsNull());
}

// Storing a value makes it one that is known, so the mark goes without a separate call. Clear
// empties the content but says nothing about NULL, and Release drops the mark because the whole
// value is given up. Code that wants a NULL must therefore call SetNull last.
TEST(DataValueTest, SettersAndTextStoresClearTheNullMarkButClearDoesNot) {
    struct Case {
        const char* name;
        Maker make;
        std::function<void(CDataValue&)> store;
    } cases[] = {
        {"SetLong", Long(1), [](CDataValue& v) { v.SetLong(2); }},
        {"SetShort", Short(1), [](CDataValue& v) { v.SetShort(2); }},
        {"SetTinyInt", Tiny(1), [](CDataValue& v) { v.SetTinyInt(2); }},
        {"SetBit", Bit(1), [](CDataValue& v) { v.SetBit(0); }},
        {"SetFloat", Float(1), [](CDataValue& v) { v.SetFloat(2); }},
        {"SetDouble", Double(1), [](CDataValue& v) { v.SetDouble(2); }},
        {"SetDate", Date(2000, 1, 1), [](CDataValue& v) { v.SetDate(2001, 1, 1); }},
        {"SetTime", Time(1, 1, 1), [](CDataValue& v) { v.SetTime(2, 2, 2); }},
        {"SetTimestamp", Stamp(2000, 1, 1, 0, 0, 0),
         [](CDataValue& v) { v.SetTimestamp(2001, 1, 1, 0, 0, 0, 0); }},
        {"SetText", Text("a"), [](CDataValue& v) { v.SetText("b"); }},
        {"CopyText", Text("a"), [](CDataValue& v) { v.CopyText("b"); }},
        {"SetBytes", Bytes({1}), [](CDataValue& v) { v.SetBytes(nullptr, 0); }},
        {"SetBytesFromText", Bytes({1}), [](CDataValue& v) { v.SetBytesFromText("b"); }},
        {"FromText", Long(1), [](CDataValue& v) { v.FromText("5"); }},
        {"SetDefault", Long(1), [](CDataValue& v) { v.SetDefault(); }},
    };
    for (const Case& c : cases) {
        CDataValue v;
        c.make(v);
        v.SetNull(true);
        c.store(v);
        EXPECT_FALSE(v.IsNull()) << c.name;
    }

    CDataValue v;
    v.SetText("abc");
    v.SetNull(true);
    v.Clear();
    EXPECT_TRUE(v.IsNull());
    EXPECT_STREQ(v.GetText(), "");
    v.Release();
    EXPECT_FALSE(v.IsNull());
}

// Values of different types are never equal here, not even Long(1) and Short(1), and two typeless
// values are not equal either. Doubles are compared at 15 digits, so 3.14159265358979 equals
// 3.141592653589791 but not 3.14159265358978. Wide decimals are texts compared as numbers, which
// makes "12.5000" equal to "12.5" and still tells 9007199254740993 from its neighbour, as a double
// could not.
TEST(DataValueTest, IsEqualComparesContentOfTheSameType) {
    struct Case {
        const char* name;
        Maker a;
        Maker b;
        bool equal;
    } cases[] = {
        {"same text", Text("ABC"), Text("ABC"), true},
        {"letter case matters", Text("ABC"), Text("abc"), false},
        {"texts of different buffers", Text("ABC"),
         [](CDataValue& v) {
             // This buffer holds 81 bytes for its 20 characters, more than the one SetText makes
             // for "ABC". The comparison has to stop at the end of the text and ignore how large
             // the buffers are.
             v.PrepareBuffer(SQL_VARCHAR, 20, true);
             v.CopyText("ABC");
         },
         true},
        {"same bytes", Bytes({1, 2}), Bytes({1, 2}), true},
        {"other bytes", Bytes({1, 2}), Bytes({1, 3}), false},
        {"bytes of another length", Bytes({1, 2}), Bytes({1, 2, 0}), false},
        {"timestamps that differ in the fraction", Stamp(2003, 12, 31, 23, 59, 58, 1),
         Stamp(2003, 12, 31, 23, 59, 58, 2), false},
        {"CHAR without its trailing blanks", Char(10, "ab   "), Char(10, "ab"), true},
        {"CHAR and leading blanks", Char(10, " ab"), Char(10, "ab"), false},
        {"VARCHAR keeps its trailing blanks", Varchar(10, "ab "), Varchar(10, "ab"), false},
        {"doubles at 15 digits", Double(3.14159265358979), Double(3.141592653589791), true},
        {"doubles beyond 15 digits", Double(3.14159265358979), Double(3.14159265358978), false},
        {"wide decimals as numbers", Decimal(18, 4, "12.5000"), Decimal(18, 4, "12.5"), true},
        {"wide decimals that differ", Decimal(19, 0, "9007199254740993"),
         Decimal(19, 0, "9007199254740992"), false},
        {"timestamps that differ in the second", Stamp(2003, 12, 31, 23, 59, 58),
         Stamp(2003, 12, 31, 23, 59, 57), false},
        {"same date", Date(2003, 12, 31), Date(2003, 12, 31), true},
        {"other day", Date(2003, 12, 31), Date(2003, 12, 30), false},
        {"same time", Time(1, 2, 3), Time(1, 2, 3), true},
        {"other second", Time(1, 2, 3), Time(1, 2, 4), false},
        {"same double", Double(1.5), Double(1.5), true},
        {"other double", Double(1.5), Double(1.25), false},
        {"same float", Float(1.5f), Float(1.5f), true},
        {"same long", Long(7), Long(7), true},
        {"other long", Long(7), Long(8), false},
        {"same short", Short(7), Short(7), true},
        {"same tiny", Tiny(7), Tiny(7), true},
        {"same bit", Bit(1), Bit(1), true},
        {"other bit", Bit(1), Bit(0), false},
        {"types differ", Long(1), Short(1), false},
        {"float and double differ", Float(1), Double(1), false},
        {"typeless values", Typeless(), Typeless(), false},
    };
    for (const Case& c : cases) {
        CDataValue a, b;
        c.a(a);
        c.b(b);
        // Asked both ways round, because a comparison that followed the length or scale of one
        // side alone could give different answers, and through the operator, which has to agree
        // with IsEqual.
        EXPECT_EQ(a.IsEqual(b), c.equal) << c.name;
        EXPECT_EQ(b.IsEqual(a), c.equal) << c.name;
        EXPECT_EQ(a == b, c.equal) << c.name;
    }
}

// NULL here equals NULL, unlike in an SQL comparison, as long as the types match. What lies under
// the mark does not count: the texts "x" and "y" are equal once both are NULL, while a NULL 0 and
// a plain 0 are not.
TEST(DataValueTest, NullEqualsNullOnlyAndNoOtherValue) {
    struct Case {
        const char* name;
        Maker a;
        bool aNull;
        Maker b;
        bool bNull;
        bool equal;
    } cases[] = {
        {"two NULL texts", Text("x"), true, Text("y"), true, true},
        {"NULL and empty text", Text(""), true, Text(""), false, false},
        {"two empty texts", Text(""), false, Text(""), false, true},
        {"NULL and 0", Long(0), true, Long(0), false, false},
        {"NULL integers", Long(0), true, Long(0), true, true},
        {"NULL of other types", Long(0), true, Short(0), true, false},
        {"NULL dates", Date(1970, 1, 1), true, Date(1970, 1, 1), true, true},
        {"NULL byte strings", Bytes({0}), true, Bytes({0}), true, true},
    };
    for (const Case& c : cases) {
        CDataValue a, b;
        c.a(a);
        c.b(b);
        // Set explicitly for both values and after their makers, since these clear the mark.
        a.SetNull(c.aNull);
        b.SetNull(c.bNull);
        EXPECT_EQ(a.IsEqual(b), c.equal) << c.name;
        EXPECT_EQ(b.IsEqual(a), c.equal) << c.name;
    }
}

// Text buffers allow four bytes of UTF-8 per character and one for the end: 10 characters take 41,
// and a negative size counts as 0 and takes 1. A wide NUMERIC needs its digits and four more for
// sign, point, a zero and the end, so 18 digits take 22 and 38 take 42. A GUID has 36 plain
// characters and needs 37. The long types start with 1 byte whatever size is given, as they grow
// with their content.
TEST(DataValueTest, PrepareBufferGivesEachSqlTypeItsStorage) {
    struct Case {
        int sqlType;
        int size;
        int cType;
        int bufferLength;
        bool longData;
    } cases[] = {
        {SQL_CHAR, 10, SQL_C_CHAR, 41, false},
        {SQL_VARCHAR, 10, SQL_C_CHAR, 41, false},
        {SQL_WCHAR, 5, SQL_C_CHAR, 21, false},
        {SQL_WVARCHAR, 5, SQL_C_CHAR, 21, false},
        {SQL_VARCHAR, -3, SQL_C_CHAR, 1, false},
        {SQL_LONGVARCHAR, 100000, SQL_C_CHAR, 1, true},
        {SQL_WLONGVARCHAR, 100000, SQL_C_CHAR, 1, true},
        {SQL_NUMERIC, 10, SQL_C_DOUBLE, 8, false},
        {SQL_DECIMAL, 10, SQL_C_DOUBLE, 8, false},
        {SQL_FLOAT, 0, SQL_C_DOUBLE, 8, false},
        {SQL_DOUBLE, 0, SQL_C_DOUBLE, 8, false},
        {SQL_INTEGER, 0, SQL_C_SLONG, 4, false},
        {SQL_BIGINT, 0, SQL_C_SBIGINT, 8, false},
        {SQL_SMALLINT, 0, SQL_C_SSHORT, 2, false},
        {SQL_REAL, 0, SQL_C_FLOAT, 4, false},
        {SQL_DATE, 0, SQL_C_DATE, 6, false},
        {SQL_TYPE_DATE, 0, SQL_C_DATE, 6, false},
        {SQL_TIME, 0, SQL_C_TIME, 6, false},
        {SQL_TYPE_TIME, 0, SQL_C_TIME, 6, false},
        {SQL_TIMESTAMP, 0, SQL_C_TIMESTAMP, 16, false},
        {SQL_TYPE_TIMESTAMP, 0, SQL_C_TIMESTAMP, 16, false},
        {SQL_BIT, 0, SQL_C_BIT, 4, false},
        // A TINYINT may be signed: a 16-bit integer holds either range.
        {SQL_TINYINT, 0, SQL_C_SSHORT, 2, false},
        // Wider than a double: the decimal text with sign, point and a zero.
        {SQL_NUMERIC, 18, SQL_C_CHAR, 22, false},
        {SQL_DECIMAL, 38, SQL_C_CHAR, 42, false},
        {SQL_GUID, 36, SQL_C_CHAR, 37, false},
        // Column byte strings are read and sent in parts with their own length.
        {SQL_VARBINARY, 8, SQL_C_BINARY, 8, true},
        {SQL_BINARY, 8, SQL_C_BINARY, 8, true},
        {SQL_LONGVARBINARY, 100000, SQL_C_BINARY, 1, true},
    };
    for (const Case& c : cases) {
        CDataValue v;
        // Starting from a double and not from an empty value checks the change of type as well;
        // the last line of the loop looks for what is left of this 1.
        v.SetDouble(1);  // an earlier type is given up
        void* buffer = v.PrepareBuffer(c.sqlType, c.size, true);
        EXPECT_EQ(v.CType, c.cType) << c.sqlType;
        EXPECT_EQ(v.BufferLength, c.bufferLength) << c.sqlType;
        EXPECT_EQ(v.LongData, c.longData) << c.sqlType;
        // Stops the test on null, so the comparison with the storage below cannot pass by finding
        // two null pointers.
        ASSERT_NE(buffer, nullptr) << c.sqlType;
        EXPECT_EQ(buffer, v.Buffer) << c.sqlType;
        // Buffer is the storage of the type itself.
        void* storage = nullptr;
        // Finds the storage through the public members, independently of what PrepareBuffer
        // returned. Text, bytes, dates and times lie in buffers the value owns, numbers in members
        // of the value itself, which is why the address differs in kind between the cases.
        switch (v.CType) {
            case SQL_C_CHAR:
                storage = v.TextBuffer;
                break;
            case SQL_C_BINARY:
                storage = v.ByteBuffer;
                break;
            case SQL_C_DOUBLE:
                storage = &v.DoubleValue;
                break;
            case SQL_C_FLOAT:
                storage = &v.FloatValue;
                break;
            case SQL_C_SLONG:
                storage = &v.LongValue;
                break;
            case SQL_C_SSHORT:
                storage = &v.ShortValue;
                break;
            case SQL_C_SBIGINT:
                storage = &v.BigValue;
                break;
            case SQL_C_UTINYINT:
                storage = &v.TinyValue;
                break;
            case SQL_C_BIT:
                storage = &v.BitValue;
                break;
            case SQL_C_DATE:
                storage = v.DateBuffer;
                break;
            case SQL_C_TIME:
                storage = v.TimeBuffer;
                break;
            case SQL_C_TIMESTAMP:
                storage = v.TimestampBuffer;
                break;
        }
        EXPECT_EQ(buffer, storage) << c.sqlType;
        EXPECT_EQ(v.DoubleValue, 0.0) << c.sqlType;  // the earlier value went with its type
    }
}

// With the last argument false the call only picks the storage that exists and sets the type's
// marks. It is meant for a value that already holds something: neither the address nor the content
// may change.
TEST(DataValueTest, PrepareBufferWithoutAllocatingKeepsTheStorage) {
    CDataValue v;
    v.SetText("keep");
    char* text = v.TextBuffer;
    // Buffer is emptied by hand so that the next call has to find the text storage again from the
    // type, and cannot just return what Buffer held.
    v.Buffer = nullptr;
    EXPECT_EQ(v.PrepareBuffer(SQL_LONGVARCHAR, 1, false), text);
    EXPECT_TRUE(v.LongData);  // set for the long types even without allocating
    EXPECT_EQ(v.TextBuffer, text);
    EXPECT_STREQ(v.GetText(), "keep");

    CDataValue n;
    n.SetLong(5);
    EXPECT_EQ(n.PrepareBuffer(SQL_INTEGER, 0, false), &n.LongValue);
    EXPECT_EQ(n.LongValue, 5);

    // An SQL type outside the table changes nothing.
    EXPECT_EQ(n.PrepareBuffer(SQL_INTERVAL_DAY, 16, true), &n.LongValue);
    EXPECT_EQ(n.CType, SQL_C_SLONG);
    EXPECT_EQ(n.LongValue, 5);
}

// Each call replaces the storage of the one before: after the change to text the byte buffer is
// gone. An unknown C type also gives up the old storage before the call returns null, so the value
// ends typeless. A caller cannot count on its earlier content after a failed Allocate.
TEST(DataValueTest, AllocateSetsUpTheStorageOfTheType) {
    CDataValue v;
    ASSERT_NE(v.Allocate(SQL_C_BINARY, 4), nullptr);
    EXPECT_EQ(CDataValue::BytesToHex(v.ByteBuffer, v.BufferLength), "0x00000000");
    ASSERT_NE(v.Allocate(SQL_C_CHAR, 8), nullptr);
    EXPECT_EQ(v.ByteBuffer, nullptr);  // one owned buffer at a time
    EXPECT_EQ(v.BufferLength, 8);
    EXPECT_STREQ(v.GetText(), "");
    v.Indicator = 3;
    EXPECT_EQ(v.Allocate(12345, 8), nullptr);  // not a C type of the table
    EXPECT_EQ(v.CType, 0);
    EXPECT_EQ(v.Buffer, nullptr);
    EXPECT_EQ(v.TextBuffer, nullptr);
    EXPECT_EQ(v.Indicator, 3);  // left to the binding code
}

TEST(DataValueTest, VarcharKeepsAsManyCharactersAsTheColumnHolds) {
    struct Case {
        const char* name;
        int size;
        std::string text;
        std::string kept;
    } cases[] = {
        {"ASCII", 10, "abcdefghijklmno", "abcdefghij"},
        {"fits", 10, "abc", "abc"},
        {"exactly", 3, "abc", "abc"},
        {"Cyrillic", 3,
         "\xD0\xB0\xD0\xB1\xD0\xB2\xD0\xB3",  // абвг
         "\xD0\xB0\xD0\xB1\xD0\xB2"},
        {"mixed widths", 2,
         "\xE2\x82\xAC"
         "a\xF0\x9F\x98\x80",
         "\xE2\x82\xAC"
         "a"},
        {"four-byte characters", 2, "\xF0\x9F\x98\x80\xF0\x9F\x98\x81\xF0\x9F\x98\x82",
         "\xF0\x9F\x98\x80\xF0\x9F\x98\x81"},
        {"size 0", 0, "abc", ""},
    };
    // The limit is counted in characters though the buffer would take more. In the row of mixed
    // widths the column holds 2, so the buffer has 9 bytes and the whole text of 3 + 1 + 4 = 8
    // bytes would fit, yet the third character has to go.
    for (const Case& c : cases) {
        CDataValue v;
        v.PrepareBuffer(SQL_VARCHAR, c.size, true);
        // CopyText reports success even when it cuts, so its result does not tell whether the
        // whole text was kept.
        EXPECT_TRUE(v.CopyText(c.text)) << c.name;
        EXPECT_EQ(std::string(v.GetText()), c.kept) << c.name;
        // FromText (a value that goes into the column) does not cut: a text
        // that does not fit fails and leaves the value as it was.
        v.CopyText("");
        // The value was emptied just before, so the refused text has to leave an empty value
        // behind. Without that step the cut text from CopyText would still be there and hide a
        // change.
        EXPECT_EQ(v.FromText(c.text), c.kept == c.text) << c.name;
        // Written as an equality of two conditions, so it also demands that a text which fits does
        // not report Fault::Length.
        EXPECT_EQ(v.LastFault() == CDataValue::Fault::Length, c.kept != c.text) << c.name;
        EXPECT_EQ(std::string(v.GetText()), c.kept == c.text ? c.kept : "") << c.name;
    }
}

// Here the limit is bytes, as Allocate knows no column size. With a buffer of 6, five bytes could
// be used, but the third Cyrillic letter would need the fifth and sixth, so four are kept. Going
// back to the start of a character applies to real UTF-8 alone: six bytes of B8 have no such
// start, and four of them are kept instead of none. A buffer of 0 bytes stores nothing, and
// GetText still gives an empty text.
TEST(DataValueTest, CopyTextCutsAtACharacterBoundary) {
    struct Case {
        const char* name;
        int bytes;  // buffer size: bytes - 1 of text fit
        std::string text;
        std::string kept;
    } cases[] = {
        {"ASCII", 4, "abcdef", "abc"},
        {"two-byte character split", 6, "\xD0\xB0\xD0\xB1\xD0\xB2", "\xD0\xB0\xD0\xB1"},
        {"three-byte character split after one byte", 3, "a\xE2\x82\xAC", "a"},
        {"three-byte character split after two bytes", 4, "ab\xE2\x82\xAC", "ab"},
        {"three-byte character fits", 5,
         "a\xE2\x82\xAC"
         "b",
         "a\xE2\x82\xAC"},
        {"four-byte character split", 4, "\xF0\x9F\x98\x80", ""},
        {"bytes that are not UTF-8 are kept", 5, "\xB8\xB8\xB8\xB8\xB8\xB8", "\xB8\xB8\xB8\xB8"},
        {"empty buffer", 0, "abc", ""},
    };
    for (const Case& c : cases) {
        CDataValue v;
        v.Allocate(SQL_C_CHAR, c.bytes);
        EXPECT_TRUE(v.CopyText(c.text)) << c.name;
        EXPECT_EQ(std::string(v.GetText()), c.kept) << c.name;
    }
}

TEST(DataValueTest, TextStoresReuseTheBufferThatFits) {
    CDataValue v;
    v.PrepareBuffer(SQL_VARCHAR, 10, true);
    // A driver keeps the address and length it was given when a column was bound. If a store moved
    // the buffer, the next fetch would write to freed memory, so all texts below, too long ones
    // included, have to end up in this same buffer.
    char* const text = v.TextBuffer;
    const int length = v.BufferLength;
    for (const char* s : {"first", "a much longer text than fits", "", "x"}) {
        EXPECT_TRUE(v.SetText(s));
        EXPECT_TRUE(v.CopyText(s));
        EXPECT_EQ(v.TextBuffer, text) << s;
        EXPECT_EQ(v.Buffer, text) << s;
        EXPECT_EQ(v.BufferLength, length) << s;
    }
    EXPECT_STREQ(v.GetText(), "x");

    // A bound number stays where it was bound.
    CDataValue n;
    // The number's address lies in the value itself, so reading through the bound pointer has to
    // show what SetLong stored last.
    void* bound = n.PrepareBuffer(SQL_INTEGER, 0, true);
    EXPECT_TRUE(n.FromText("42"));
    EXPECT_TRUE(n.SetLong(43));
    EXPECT_EQ(n.Buffer, bound);
    EXPECT_EQ(*static_cast<std::int32_t*>(bound), 43);
}

// For a long text BufferLength follows the content, end mark included: 1000 characters give 1001
// and "short" gives 6. The memory itself does not shrink, so the shorter text stays at the same
// address. Clear brings the length to 0, not 1, and keeps type and LongData.
TEST(DataValueTest, LongTextGrowsToItsTextAndKeepsLongData) {
    CDataValue v;
    v.PrepareBuffer(SQL_LONGVARCHAR, 0, true);
    const std::string big(1000, 'z');
    ASSERT_TRUE(v.SetText(big));
    EXPECT_EQ(std::string(v.GetText()), big);
    EXPECT_EQ(v.BufferLength, 1001);
    EXPECT_TRUE(v.LongData);
    EXPECT_EQ(v.Buffer, v.TextBuffer);

    char* const grown = v.TextBuffer;
    ASSERT_TRUE(v.CopyText("short"));
    EXPECT_STREQ(v.GetText(), "short");
    EXPECT_EQ(v.BufferLength, 6);
    EXPECT_EQ(v.TextBuffer, grown);  // no new buffer for a text that fits

    v.Clear();
    EXPECT_STREQ(v.GetText(), "");
    EXPECT_EQ(v.BufferLength, 0);
    EXPECT_TRUE(v.LongData);
    EXPECT_EQ(v.CType, SQL_C_CHAR);

    // Copying its own text into itself is safe.
    ASSERT_TRUE(v.SetText(big));
    // The source lies inside the buffer being written, so the copy must cope with overlapping
    // memory and must not free or cut the buffer before it has read the text.
    ASSERT_TRUE(v.CopyText(std::string_view(v.GetText(), 500)));
    EXPECT_EQ(std::string(v.GetText()), big.substr(0, 500));
}

TEST(DataValueTest, ByteStringsAreCutOrPaddedToTheirLength) {
    CDataValue v;
    v.Allocate(SQL_C_BINARY, 4);
    const std::uint8_t five[] = {1, 2, 3, 4, 5};
    ASSERT_TRUE(v.SetBytes(five, 5));
    EXPECT_EQ(v.ToText(), "0x01020304");
    // The third and fourth byte held 3 and 4 from the store before. The expected zeros show that
    // the rest is really overwritten, not left as it was.
    ASSERT_TRUE(v.SetBytes(five, 2));
    EXPECT_EQ(v.ToText(), "0x01020000");
    ASSERT_TRUE(v.SetBytesFromText(""));
    EXPECT_EQ(v.ToText(), "0x00000000");
    EXPECT_EQ(v.BufferLength, 4);

    CDataValue fresh;
    ASSERT_TRUE(fresh.SetBytes(five, 5));
    EXPECT_EQ(fresh.CType, SQL_C_BINARY);
    EXPECT_EQ(fresh.BufferLength, 5);
    EXPECT_EQ(fresh.GetBytes(), fresh.ByteBuffer);

    // A long byte string has no fixed length to be padded to: it takes six bytes from the text and
    // then three, and both times the length follows. Cleared, it has none and reads as "0x", where
    // the value of length 4 above keeps four zeros.
    CDataValue longBytes;
    longBytes.PrepareBuffer(SQL_LONGVARBINARY, 0, true);
    ASSERT_TRUE(longBytes.SetBytesFromText("abcdef"));
    EXPECT_EQ(longBytes.ToText(), "0x616263646566");
    ASSERT_TRUE(longBytes.SetBytes(five, 3));
    EXPECT_EQ(longBytes.ToText(), "0x010203");
    EXPECT_TRUE(longBytes.LongData);
    longBytes.Clear();
    EXPECT_EQ(longBytes.BufferLength, 0);
    EXPECT_EQ(longBytes.ToText(), "0x");
}

TEST(DataValueTest, BytesToHexWritesTwoLowerCaseDigitsPerByte) {
    const std::uint8_t bytes[] = {0x00, 0x0f, 0xa0, 0xff};
    EXPECT_EQ(CDataValue::BytesToHex(bytes, 4), "0x000fa0ff");
    EXPECT_EQ(CDataValue::BytesToHex(bytes, 1), "0x00");
    EXPECT_EQ(CDataValue::BytesToHex(bytes, 0), "0x");
    // Null is checked before the length is used, so a length of 3 without bytes gives the bare
    // prefix.
    EXPECT_EQ(CDataValue::BytesToHex(nullptr, 3), "0x");
}

// The getters cut where Convert refuses. Fractions are dropped toward zero and integers keep their
// low bits: 70000 - 65536 = 4464 as 16 bits, 70000 modulo 256 = 112 as a byte, and -2 as an
// unsigned byte is 254. A text is not read as a number, so "12" gives 0, as do dates and typeless
// values. Whoever needs to know that a value was lost has to use Convert.
TEST(DataValueTest, GettersReadEveryNumericType) {
    struct Case {
        const char* name;
        Maker make;
        std::int32_t asLong;
        std::int16_t asShort;
        int asTiny;
        double asDouble;
    } cases[] = {
        {"double truncates toward zero", Double(-2.7), -2, -2, 254, -2.7},
        {"double past a byte", Double(300.5), 300, 300, 44, 300.5},
        {"float", Float(2.5f), 2, 2, 2, 2.5},
        {"tiny is unsigned", Tiny(200), 200, 200, 200, 200},
        {"long past 16 bits", Long(70000), 70000, 4464, 112, 70000},
        {"short", Short(-1), -1, -1, 255, -1},
        {"bit", Bit(1), 1, 1, 1, 1},
        {"text reads as 0", Text("12"), 0, 0, 0, 0},
        {"date reads as 0", Date(2003, 1, 1), 0, 0, 0, 0},
        {"typeless reads as 0", Typeless(), 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CDataValue v;
        c.make(v);
        EXPECT_EQ(v.GetLong(), c.asLong) << c.name;
        EXPECT_EQ(v.GetShort(), c.asShort) << c.name;
        EXPECT_EQ(v.GetTinyInt(), c.asTiny) << c.name;
        // Compared with the tolerance of a float, since a value held as a float cannot match every
        // double exactly.
        EXPECT_FLOAT_EQ(v.GetDouble(), c.asDouble) << c.name;
        EXPECT_FLOAT_EQ(v.GetFloat(), static_cast<float>(c.asDouble)) << c.name;
    }
    // Out of range floating values read without undefined behaviour.
    CDataValue huge;
    huge.SetDouble(1e300);
    EXPECT_EQ(huge.GetFloat(), std::numeric_limits<float>::infinity());
    // Called for its effect alone: converting 1e300 to an integer directly is undefined in C++, so
    // the getter has to limit it first. The result itself is not checked.
    huge.GetLong();
    // NaN compares false with any limit, so a plain range check would let it through; it needs a
    // result of its own, which is 0.
    huge.SetDouble(std::nan(""));
    EXPECT_EQ(huge.GetLong(), 0);
}

TEST(DataValueTest, TypedGettersFillOnlyFromTheirOwnType) {
    CDataValue v;
    v.SetTimestamp(2003, 12, 31, 23, 59, 58, 7);
    SQL_TIMESTAMP_STRUCT ts{};
    v.GetTimestamp(ts);
    EXPECT_EQ(ts.year, 2003);
    EXPECT_EQ(ts.second, 58);
    EXPECT_EQ(ts.fraction, 7u);

    // Filled with recognisable numbers because the getter gives no sign of a wrong type: a caller
    // sees that only by finding its record unchanged, and so should set it to something defined
    // first.
    SQL_DATE_STRUCT date{1, 2, 3};
    v.GetDate(date);  // not a date: untouched
    EXPECT_EQ(date.year, 1);
    EXPECT_EQ(date.month, 2);
    SQL_TIME_STRUCT time{4, 5, 6};
    v.GetTime(time);
    EXPECT_EQ(time.hour, 4);

    EXPECT_EQ(v.GetText(), nullptr);
    EXPECT_EQ(v.GetBytes(), nullptr);
    v.SetText("abc");
    // Text also counts as bytes, so GetBytes gives the same address as GetText. It does not work
    // the other way round for a timestamp, where both give null.
    EXPECT_EQ(v.GetBytes(), reinterpret_cast<const std::uint8_t*>(v.GetText()));
}

// The empty date is 1970-01-01 and not zeros, so a cleared date is still valid. A byte string of
// fixed length keeps its length and becomes zeros.
TEST(DataValueTest, ClearGivesTheEmptyValueOfTheType) {
    struct Case {
        const char* name;
        Maker make;
        std::string cleared;
    } cases[] = {
        {"text", Text("abc"), "text:"},
        {"double", Double(1.5), "double:0"},
        {"float", Float(1.5), "float:0"},
        {"long", Long(5), "long:0"},
        {"short", Short(5), "short:0"},
        {"tiny", Tiny(5), "tiny:0"},
        {"bit", Bit(1), "bit:0"},
        {"date", Date(2003, 12, 31), "date:1970-01-01"},
        {"time", Time(23, 59, 58), "time:00:00:00"},
        {"timestamp", Stamp(2003, 12, 31, 23, 59, 58, 9), "ts:1970-01-01 00:00:00.0"},
        {"bytes keep their length", Bytes({1, 2, 3}), "bytes:0x000000"},
        {"typeless", Typeless(), "none"},
    };
    for (const Case& c : cases) {
        CDataValue v;
        c.make(v);
        const int type = v.CType;
        v.Clear();
        EXPECT_EQ(Describe(v), c.cleared) << c.name;
        EXPECT_EQ(v.CType, type) << c.name;
        // Apart from dates and times, the default is the empty value too.
        CDataValue d;
        // A second value from the same maker, as the first has been cleared and could not show
        // what SetDefault does. Dates and times are left out of the comparison because their
        // default depends on the clock; the next test covers them.
        c.make(d);
        d.SetDefault();
        if (type != SQL_C_DATE && type != SQL_C_TIME && type != SQL_C_TIMESTAMP) {
            EXPECT_EQ(Describe(d), c.cleared) << c.name;
        }
    }
}

TEST(DataValueTest, SetDefaultTakesTodayAndNowFromTheLocalClock) {
    // localtime_r writes into a record of its own, whereas localtime would share one between
    // calls.
    auto today = [] {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        return local;
    };
    // The clock is read before and after the defaults are taken. If midnight passes in between,
    // either day is right, and the test would otherwise fail now and then.
    const std::tm before = today();
    CDataValue date, stamp, time;
    date.SetDate(2000, 1, 1);
    // The fraction starts at 55 so that the check for 0 below proves SetDefault has cleared it.
    stamp.SetTimestamp(2000, 1, 1, 0, 0, 0, 55);
    time.SetTime(0, 0, 0);
    date.SetDefault();
    stamp.SetDefault();
    time.SetDefault();
    const std::tm after = today();

    // tm counts years from 1900 and months from 0, the SQL records use the calendar's numbers, so
    // 2024-05 is 124 and 4 in tm.
    auto isDay = [](const std::tm& t, int y, int m, int d) {
        return t.tm_year + 1900 == y && t.tm_mon + 1 == m && t.tm_mday == d;
    };
    const SQL_DATE_STRUCT& d = *date.DateBuffer;
    EXPECT_TRUE(isDay(before, d.year, d.month, d.day) || isDay(after, d.year, d.month, d.day));
    const SQL_TIMESTAMP_STRUCT& s = *stamp.TimestampBuffer;
    EXPECT_TRUE(isDay(before, s.year, s.month, s.day) || isDay(after, s.year, s.month, s.day));
    EXPECT_EQ(s.fraction, 0u);
    auto seconds = [](int h, int m, int sec) { return h * 3600 + m * 60 + sec; };
    const int t = seconds(time.TimeBuffer->hour, time.TimeBuffer->minute, time.TimeBuffer->second);
    const int lo = seconds(before.tm_hour, before.tm_min, before.tm_sec);
    const int hi = seconds(after.tm_hour, after.tm_min, after.tm_sec);
    // Normally the time lies between both readings. Across midnight the first is the larger, say
    // 86399 and 1, and then the time is right if it is at least 86399 or at most 1.
    EXPECT_TRUE(lo <= hi ? (t >= lo && t <= hi) : (t >= lo || t <= hi)) << t;
}

// Numbers lie inside the value and Buffer points at them, so copying the members one by one would
// leave the copy's Buffer pointing into the original. Texts, bytes and dates have buffers of their
// own, where the same mistake would free one buffer twice.
TEST(DataValueTest, CopiesOwnTheirStorage) {
    struct Case {
        const char* name;
        Maker make;
    } cases[] = {
        {"text", Text("abc")},
        {"varchar",
         [](CDataValue& v) {
             v.PrepareBuffer(SQL_VARCHAR, 10, true);
             v.CopyText("abc");
         }},
        {"long text",
         [](CDataValue& v) {
             v.PrepareBuffer(SQL_LONGVARCHAR, 0, true);
             v.SetText(std::string(300, 'q'));
         }},
        {"bytes", Bytes({1, 2, 3, 4, 5})},
        {"long", Long(7)},
        {"short", Short(7)},
        {"tiny", Tiny(7)},
        {"bit", Bit(1)},
        {"float", Float(1.5f)},
        {"double", Double(2.5)},
        {"date", Date(2003, 12, 31)},
        {"time", Time(23, 59, 58)},
        {"timestamp", Stamp(2003, 12, 31, 23, 59, 58, 5)},
    };
    for (const Case& c : cases) {
        CDataValue original;
        c.make(original);
        original.SetNull(true);
        CDataValue copy(original);
        EXPECT_EQ(Describe(copy), Describe(original)) << c.name;
        EXPECT_EQ(copy.BufferLength, original.BufferLength) << c.name;
        EXPECT_EQ(copy.LongData, original.LongData) << c.name;
        EXPECT_TRUE(copy.IsNull()) << c.name;
        EXPECT_NE(copy.Buffer, original.Buffer) << c.name;
        EXPECT_NE(copy.Buffer, nullptr) << c.name;
        // The copy's Buffer lies inside the copy or is one of its own buffers.
        const auto* self = reinterpret_cast<const char*>(&copy);
        const auto* buffer = static_cast<const char*>(copy.Buffer);
        const bool member = buffer >= self && buffer < self + sizeof copy;
        const bool owned = copy.Buffer == copy.TextBuffer || copy.Buffer == copy.ByteBuffer ||
                           copy.Buffer == copy.DateBuffer || copy.Buffer == copy.TimeBuffer ||
                           copy.Buffer == copy.TimestampBuffer;
        EXPECT_TRUE(member || owned) << c.name;

        CDataValue assigned;
        assigned = original;
        EXPECT_EQ(Describe(assigned), Describe(original)) << c.name;
        EXPECT_TRUE(assigned.IsNull()) << c.name;
        EXPECT_NE(assigned.Buffer, original.Buffer) << c.name;
    }

    // Values that move around in a vector keep pointing at their own storage.
    std::vector<CDataValue> values;
    // Growing step by step makes the vector move its elements several times. After each move
    // Buffer has to be set to the new place, as the old one is freed; a value moved wrongly would
    // still point there.
    for (int i = 0; i < 20; ++i) {
        values.emplace_back();
        values.back().SetLong(i);
    }
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(values[i].Buffer, &values[i].LongValue);
        EXPECT_EQ(values[i].LongValue, i);
    }

    // A copy of a typeless value has no storage to duplicate and must stay without a buffer.
    CDataValue typeless;
    CDataValue fromTypeless(typeless);
    EXPECT_EQ(fromTypeless.CType, 0);
    EXPECT_EQ(fromTypeless.Buffer, nullptr);
}

TEST(DataValueTest, AssignKeepsTheStorageOfAValueOfTheSameType) {
    CDataValue bound;
    // Two characters are fewer than the text assigned below, so the assignment has to choose
    // between a new buffer and a cut text. It keeps the bound buffer and cuts, without a fault,
    // where Convert would refuse the text.
    bound.PrepareBuffer(SQL_VARCHAR, 2, true);
    char* const text = bound.TextBuffer;
    CDataValue other;
    other.SetText("abcdef");
    bound = other;
    EXPECT_EQ(bound.TextBuffer, text);
    EXPECT_STREQ(bound.GetText(), "ab");  // cut to the column

    CDataValue number;
    void* boundNumber = number.PrepareBuffer(SQL_INTEGER, 0, true);
    CDataValue seven;
    seven.SetLong(7);
    number = seven;
    EXPECT_EQ(number.Buffer, boundNumber);
    EXPECT_EQ(number.LongValue, 7);

    // Assign gives a value of the other's type.
    CDataValue small;
    // The types differ here, so the text storage is given up for that of a 16-bit integer. The
    // address is kept just where the type is the same.
    small.SetShort(-12);
    CDataValue target;
    target.SetText("x");
    ASSERT_TRUE(target.Assign(small));
    EXPECT_EQ(Describe(target), "short:-12");

    CDataValue five;
    const std::uint8_t bytes[] = {1, 2, 3, 4, 5};
    five.SetBytes(bytes, 5);
    CDataValue empty;
    ASSERT_TRUE(empty.Assign(five));
    EXPECT_EQ(empty.CType, SQL_C_BINARY);
    EXPECT_EQ(empty.BufferLength, 5);
    EXPECT_EQ(empty.ToText(), "0x0102030405");

    // A typeless other: Assign changes nothing, assignment makes a typeless value.
    CDataValue none;
    // Assign returns false and keeps the old value, while the assignment operator below, which
    // copies whatever it gets, leaves the target typeless.
    EXPECT_FALSE(target.Assign(none));
    EXPECT_EQ(Describe(target), "short:-12");
    target = none;
    EXPECT_EQ(target.CType, 0);
    EXPECT_EQ(target.Buffer, nullptr);

    // Self-assignment keeps the value.
    CDataValue& same = other;
    other = same;
    EXPECT_STREQ(other.GetText(), "abcdef");
}

TEST(DataValueTest, ReleaseLeavesAnEmptyTypelessValue) {
    CDataValue v;
    v.PrepareBuffer(SQL_LONGVARCHAR, 0, true);
    v.SetText("abc");
    // Set to a value Release could be expected to reset. The Indicator belongs to the binding
    // code, so it stays, although the null mark and the storage go.
    v.Indicator = SQL_NULL_DATA;
    v.Release();
    EXPECT_EQ(v.CType, 0);
    EXPECT_EQ(v.BufferLength, 0);
    EXPECT_FALSE(v.LongData);
    EXPECT_EQ(v.TextBuffer, nullptr);
    EXPECT_EQ(v.Buffer, nullptr);
    EXPECT_EQ(v.Indicator, SQL_NULL_DATA);
    EXPECT_EQ(v.ToText(), "");
    // A released text no longer limits new texts.
    ASSERT_TRUE(v.SetText("a longer text"));
    EXPECT_STREQ(v.GetText(), "a longer text");
}

// BIGINT columns keep all 64 bits through text, conversion and comparison.
TEST(DataValueTest, BigIntKeepsEveryDigit) {
    // 9223372036854775807 is the largest 64-bit integer. A double has 53 bits for the digits and
    // would round it up to ...808, so any step that passed through one would show in the last
    // digit.
    CDataValue big;
    big.PrepareBuffer(SQL_BIGINT, 19, true);
    ASSERT_TRUE(big.FromText("9223372036854775807"));
    EXPECT_EQ(big.ToText(), "9223372036854775807");
    CDataValue text;
    text.PrepareBuffer(SQL_VARCHAR, 30, true);
    ASSERT_TRUE(text.Convert(big));
    EXPECT_EQ(std::string(text.GetText()), "9223372036854775807");
    CDataValue copy;
    copy.PrepareBuffer(SQL_BIGINT, 19, true);
    ASSERT_TRUE(copy.Convert(text));
    EXPECT_TRUE(copy.IsEqual(big));
    // The value is changed from the maximum to -9000000000123, which serves twice: it must no
    // longer equal the first one, and it is too small for the 32-bit column below.
    ASSERT_TRUE(copy.FromText("-9000000000123"));
    EXPECT_FALSE(copy.IsEqual(big));
    CDataValue integer;
    integer.PrepareBuffer(SQL_INTEGER, 10, true);
    // A number the narrower column cannot hold fails; one it holds arrives.
    EXPECT_FALSE(integer.Convert(copy));
    EXPECT_EQ(integer.LastFault(), CDataValue::Fault::Range);
    // Exactly the smallest 32-bit integer: it has to be taken, which shows that the range check
    // does not refuse the limit itself.
    ASSERT_TRUE(copy.FromText("-2147483648"));
    ASSERT_TRUE(integer.Convert(copy));
    EXPECT_EQ(integer.GetLong(), INT32_MIN);
}

}  // namespace
}  // namespace vesmar
