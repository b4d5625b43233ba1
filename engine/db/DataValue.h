// CDataValue: one typed value held in the buffer that ODBC binds to a column or
// a parameter. Its type is an ODBC C type; conversions to and from text use
// the fixed formats of the program ("%d.%m.%Y", "%H:%M", trimmed "%f", ...).
// ODBC keeps `Buffer` while the value is bound: a bound value must not change
// type or be reallocated until it is unbound (long values are never bound).
// A value also remembers that it holds a NULL; it then reads as the empty
// value of its type, so texts and conversions stay as they are.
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
    void* PrepareBuffer(int sqlType, int size, bool allocate);

    // Typed access.
    bool SetBit(int value);
    bool SetTinyInt(std::uint8_t value);
    bool SetShort(std::int16_t value);
    bool SetLong(std::int32_t value);
    bool SetBigInt(std::int64_t value);
    bool SetFloat(float value);
    bool SetDouble(double value);
    bool SetDate(int year, int month, int day);
    bool SetTime(int hour, int minute, int second);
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

    // Whole values.
    bool Assign(const CDataValue& other);
    bool Convert(const CDataValue& other);
    bool FromText(std::string_view text);
    std::string ToText() const;
    void Clear();
    void SetDefault();
    bool IsEqual(const CDataValue& other) const;
    static std::string BytesToHex(const std::uint8_t* bytes, int length);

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

private:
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

    bool m_null = false;
    // Bytes owned by TextBuffer or ByteBuffer (at least BufferLength, and at
    // least 1 so a text always has room for its terminating NUL).
    int m_capacity = 0;
    // Characters a text may hold (the column size of CHAR and VARCHAR); 0 when
    // only the byte limit BufferLength - 1 applies.
    int m_charLimit = 0;
};

inline bool operator==(const CDataValue& a, const CDataValue& b) {
    return a.IsEqual(b);
}

}  // namespace vesmar
