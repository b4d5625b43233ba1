// CDataValue: one typed value held in the buffer that ODBC binds to a column or
// a parameter. Its type is an ODBC C type; conversions to and from text use
// the fixed formats of the program ("%d.%m.%Y", "%H:%M", trimmed "%f", ...).
// ODBC keeps `Buffer` while the value is bound: a bound value must not change
// type or be reallocated until it is unbound (long values are never bound).
// A value also remembers that it holds a NULL; it then reads as the empty
// value of its type, so texts and conversions stay as they are.
// A time travels to and from ODBC as its text (BoundBuffer): the ODBC time
// record has no fraction of a second. It is read back from that text after
// each fetch (ReadBoundText) and written into it before each execution
// (WriteBoundText).
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace vesmar {

class CDataValue {
public:
    CDataValue();
    // A new value is an exact copy: type, buffer size, LongData, content and
    // NULL mark; its Buffer points at its own storage.
    CDataValue(const CDataValue& other);
    // Assign: the storage of this value is kept when the type matches (so a
    // bound value stays bound); a typeless other makes this value typeless.
    CDataValue& operator=(const CDataValue& other);
    ~CDataValue();

    // Storage and type.
    void Release();
    void* Allocate(int cType, int size);
    // Points Buffer at the storage for a column or parameter of `sqlType`
    // (allocating it first when `allocate`), and sets LongData for long types.
    // A CHAR or VARCHAR of `size` characters gets size * 4 + 1 bytes, room for
    // any UTF-8 text of that many characters, and holds at most `size` of them.
    // `scale` is the column's decimal digits (of a number or of the seconds of
    // a timestamp) and `isUnsigned` its sign attribute: together with the type
    // they give the value the range its column holds. A NUMERIC or DECIMAL
    // wider than a double's 15 digits, and a BIGINT UNSIGNED, is held as its
    // decimal text (IsDecimal); a TINYINT as a 16-bit integer, an unsigned
    // SMALLINT or INTEGER in the next wider one; a GUID as its 36-character text.
    void* PrepareBuffer(int sqlType, int size, bool allocate, int scale = -1,
                        bool isUnsigned = false);

    // Typed access.
    bool SetBit(int value);
    bool SetTinyInt(std::uint8_t value);
    bool SetShort(std::int16_t value);
    bool SetLong(std::int32_t value);
    bool SetBigInt(std::int64_t value);
    bool SetFloat(float value);
    bool SetDouble(double value);
    bool SetDate(int year, int month, int day);
    bool SetTime(int hour, int minute, int second, std::uint32_t fraction = 0);
    bool SetTimestamp(int year, int month, int day, int hour, int minute, int second,
                      std::uint32_t fraction);
    std::uint8_t GetTinyInt() const;
    std::int16_t GetShort() const;
    std::int32_t GetLong() const;
    float GetFloat() const;
    double GetDouble() const;
    void GetDate(SQL_DATE_STRUCT& out) const;
    void GetTime(SQL_TIME_STRUCT& out) const;
    void GetTimestamp(SQL_TIMESTAMP_STRUCT& out) const;
    // Text of a text value, otherwise null.
    const char* GetText() const;
    // Buffer of a text or byte-string value, otherwise null.
    const std::uint8_t* GetBytes() const;
    bool SetText(std::string_view text);
    bool CopyText(std::string_view text);
    bool SetBytes(const std::uint8_t* bytes, int length);
    bool SetBytesFromText(std::string_view text);
    // Makes a text or byte-string value one that is read and sent in parts
    // (LongData, no character limit) with a buffer of `size` bytes that
    // starts with what it held; what the column gave it otherwise stays.
    bool ResizeLong(int size);

    // Whole values.
    bool Assign(const CDataValue& other);
    bool Convert(const CDataValue& other);
    bool FromText(std::string_view text);
    std::string ToText() const;
    // The text a message shows the value by: as ToText, but a time or a
    // timestamp with its seconds and fraction ("24.01.2022 05:51:00.1").
    std::string WholeText() const;
    void Clear();
    void SetDefault();
    // Equality for the reconciliation of rows: texts byte for byte, but a
    // CHAR value without its trailing blanks; decimal texts as numbers; byte
    // strings by length and bytes; approximate numbers at the significant
    // digits of the narrower of the two (a real's 7, a double's 15); a time
    // and a timestamp with its fraction of a second.
    bool IsEqual(const CDataValue& other) const;
    static std::string BytesToHex(const std::uint8_t* bytes, int length);

    // Why the last Convert or FromText failed: the value does not fit the
    // range or scale of this value's column, the text is longer than the
    // column, the text is no number, or the types do not convert.
    enum class Fault { None, Range, Length, NotNumber, Type };
    Fault LastFault() const { return m_fault; }
    // Characters a text may hold (0: no limit but its buffer).
    int CharLimit() const { return m_charLimit; }
    // A NUMERIC or DECIMAL (or BIGINT UNSIGNED) held as its decimal text.
    bool IsDecimal() const { return m_decimal; }
    // Decimal digits kept after the point (numbers) or of the second's
    // fraction (times, timestamps); -1 when the column does not say.
    int Scale() const { return m_scale; }

    // A timestamp bound on a data source that keeps it as the text it is
    // given (SQLite) travels as that text, since its driver reads and
    // writes milliseconds at most. Set by the binding; kept when the value
    // changes type, not copied with it.
    void SetTimestampText(bool on) { m_timestampText = on; }
    bool IsTimestampText() const { return CType == SQL_C_TIMESTAMP && m_timestampText; }
    // What ODBC is given when the value is bound: Buffer as CType with
    // BufferLength, but for a time (and a timestamp kept as text) its text
    // buffer as SQL_C_CHAR.
    bool BoundAsText() const { return CType == SQL_C_TIME || IsTimestampText(); }
    int BoundCType() const { return BoundAsText() ? SQL_C_CHAR : CType; }
    void* BoundBuffer() { return BoundAsText() ? m_timeText : Buffer; }
    const void* BoundBuffer() const { return BoundAsText() ? m_timeText : Buffer; }
    int BoundLength() const { return BoundAsText() ? kTimeTextSize : BufferLength; }
    // After a fetch into the bound buffer: a time takes the text fetched
    // ("hh:mm[:ss[.fffffffff]]"), a timestamp kept as text its
    // "yyyy-mm-dd[ hh:mm[:ss[.fffffffff]]]"; false (Fault::Type) when that
    // text is no such value or did not fit. Any other value is left alone.
    bool ReadBoundText();
    // Before an execution: a time writes itself into its bound text, with
    // as many digits of the fraction as it has; a timestamp kept as text
    // as "yyyy-mm-dd hh:mm:ss.fff", with six or nine digits where the
    // fraction needs them. Any other value is left alone.
    void WriteBoundText();

    // NULL mark: set by fetching a NULL (the value is also cleared), carried by
    // Assign and Convert, cleared by every setter and by FromText.
    bool IsNull() const { return m_null; }
    void SetNull(bool null) { m_null = null; }

    // Members named as the data model names them; read freely, change only
    // through the operations above (binding code may point ODBC at Buffer and
    // Indicator).
    int CType = 0;
    int BufferLength = 0;
    SQLLEN Indicator = 0;
    bool LongData = false;
    std::int32_t BitValue = 0;
    std::uint8_t TinyValue = 0;
    std::int16_t ShortValue = 0;
    std::int32_t LongValue = 0;
    std::int64_t BigValue = 0;  // BIGINT columns (SQL_C_SBIGINT)
    float FloatValue = 0;
    double DoubleValue = 0;
    char* TextBuffer = nullptr;
    std::uint8_t* ByteBuffer = nullptr;
    SQL_DATE_STRUCT* DateBuffer = nullptr;
    SQL_TIME_STRUCT* TimeBuffer = nullptr;
    SQL_TIMESTAMP_STRUCT* TimestampBuffer = nullptr;
    void* Buffer = nullptr;
    std::uint32_t TimeFraction = 0;  // nanoseconds of a time's second

private:
    // "yyyy-mm-dd hh:mm:ss.fffffffff" and its NUL, with room for what a
    // driver may add.
    static constexpr int kTimeTextSize = 40;

    // Storage of the current type (what Buffer points at), null when typeless.
    void* Storage();
    // Makes the owned text or byte buffer hold at least `size` bytes, keeping
    // its content; no allocation when it already does. False when memory fails.
    bool Reserve(int size);
    // Copies `length` bytes into the byte string, cut to BufferLength, the rest
    // of the buffer zero; a LongData value first grows to `length`.
    bool StoreBytes(const std::uint8_t* bytes, int length);
    // Exact copy of another value's storage (type, sizes, content, marks).
    void CloneFrom(const CDataValue& other);
    // The text of a text value up to its NUL; empty for other types.
    std::string_view TextView() const;
    // True when `p` points into this value's own text or byte buffer.
    bool OwnsPointer(const void* p) const;

    // Copies what the column gave this value beyond its type: range, scale,
    // character limit, CHAR padding, decimal form.
    void CopyShape(const CDataValue& other);
    // Stores a number in this integer or floating value, checking its range.
    bool StoreInteger(std::int64_t number);
    bool StoreFloating(double number);
    // Stores a decimal number text (already normalised) in a decimal value,
    // checking digits, scale and sign.
    bool StoreDecimal(const std::string& normalised);
    // Stores a text in this text value, failing (Length) when it is longer
    // than the column; blanks that pad a CHAR value may be cut off.
    bool StoreText(std::string_view text, bool padded);
    // Convert from a date, time, timestamp or byte-string value.
    bool ConvertDate(const SQL_DATE_STRUCT& date);
    bool ConvertTime(const SQL_TIME_STRUCT& time, std::uint32_t fraction);
    bool ConvertTimestamp(const SQL_TIMESTAMP_STRUCT& ts);
    bool ConvertBytes(const CDataValue& other);
    bool Failed(Fault fault);

    bool m_null = false;
    Fault m_fault = Fault::None;
    bool m_decimal = false;
    bool m_padded = false;  // CHAR: trailing blanks are padding
    // Total digits of a decimal value (0: not limited); for floating values
    // the significant digits it carries (0: those of its C type).
    int m_digits = 0;
    // Significant digits of the approximate number this value was last
    // converted from (0: none), so that it compares at the narrower precision.
    int m_sourceDigits = 0;
    int m_scale = -1;
    bool m_unsigned = false;  // a decimal value that holds no negative number
    // Range of an integer value.
    std::int64_t m_min = 0;
    std::int64_t m_max = 0;
    // Bytes owned by TextBuffer or ByteBuffer (at least BufferLength, and at
    // least 1 so a text always has room for its terminating NUL).
    int m_capacity = 0;
    // Characters a text may hold (the column size of CHAR and VARCHAR); 0 when
    // only the byte limit BufferLength - 1 applies.
    int m_charLimit = 0;
    // The text a time (a timestamp kept as text) is fetched into and sent from.
    char m_timeText[kTimeTextSize] = {};
    bool m_timestampText = false;
};

inline bool operator==(const CDataValue& a, const CDataValue& b) {
    return a.IsEqual(b);
}

}  // namespace vesmar
