// Values read back from a data source in one canonical text per kind, so
// that the tests compare what a table holds without each DBMS's own text
// forms: integers as 64-bit numbers, dates and timestamps as records,
// doubles at 15 digits, decimals without trailing zeros, byte strings as
// hexadecimal digits. nullopt is NULL.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "engine/db/Odbc.h"

namespace vesmar::test {

enum class Kind { Integer, Numeric, Double, Text, Char, Date, Time, Timestamp, Bytes };

using Value = std::optional<std::string>;

inline std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

// A decimal number without trailing zeros after its point ("12.5000" gives
// "12.5", "0.0000" gives "0", "-0" gives "0").
inline std::string PlainDecimal(std::string text) {
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    if (text == "-0" || text.empty())
        text = "0";
    return text;
}

// A double as 15 significant digits: all that a double keeps through text.
inline std::string DoubleText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

// Reads a column in pieces as `cType` (SQL_C_CHAR or SQL_C_BINARY).
inline bool ReadPieces(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT cType, Value& value) {
    std::string data;
    char buffer[8192];
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc =
            SQLGetData(statement, column, cType, buffer, sizeof buffer, &indicator);
        if (rc == SQL_NO_DATA)
            break;
        if (!Succeeded(rc))
            return false;
        if (indicator == SQL_NULL_DATA) {
            value.reset();
            return true;
        }
        const SQLLEN room = cType == SQL_C_CHAR ? sizeof buffer - 1 : sizeof buffer;
        if (indicator == SQL_NO_TOTAL || indicator > room) {
            // A text piece may stop short of a multibyte character.
            data.append(buffer, cType == SQL_C_CHAR ? strnlen(buffer, room) : room);
            continue;
        }
        data.append(buffer, static_cast<std::size_t>(indicator));
        break;
    }
    value = cType == SQL_C_BINARY ? Hex(data) : data;
    return true;
}

// One column of the current row in canonical text, read with the C type of
// its kind; false on an ODBC failure.
inline bool ReadValue(SQLHSTMT statement, SQLUSMALLINT column, Kind kind, Value& value) {
    SQLLEN indicator = 0;
    char text[128];
    switch (kind) {
        case Kind::Integer: {
            SQLBIGINT number = 0;
            if (!Succeeded(SQLGetData(statement, column, SQL_C_SBIGINT, &number, 0, &indicator)))
                return false;
            value = std::to_string(number);
            break;
        }
        case Kind::Numeric: {
            if (!Succeeded(
                    SQLGetData(statement, column, SQL_C_CHAR, text, sizeof text, &indicator))) {
                return false;
            }
            value = PlainDecimal(text);
            break;
        }
        case Kind::Double: {
            double number = 0;
            if (!Succeeded(SQLGetData(statement, column, SQL_C_DOUBLE, &number, 0, &indicator)))
                return false;
            value = DoubleText(number);
            break;
        }
        case Kind::Text:
            return ReadPieces(statement, column, SQL_C_CHAR, value);
        case Kind::Char:
            // The blanks that pad a CHAR are no part of its value.
            if (!ReadPieces(statement, column, SQL_C_CHAR, value))
                return false;
            if (value)
                value->erase(value->find_last_not_of(' ') + 1);
            return true;
        case Kind::Bytes:
            return ReadPieces(statement, column, SQL_C_BINARY, value);
        case Kind::Date: {
            SQL_DATE_STRUCT date{};
            if (!Succeeded(SQLGetData(statement, column, SQL_C_TYPE_DATE, &date, sizeof date,
                                      &indicator))) {
                return false;
            }
            std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
            value = text;
            break;
        }
        case Kind::Time: {
            SQL_TIME_STRUCT time{};
            if (!Succeeded(SQLGetData(statement, column, SQL_C_TYPE_TIME, &time, sizeof time,
                                      &indicator))) {
                return false;
            }
            std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.hour, time.minute, time.second);
            value = text;
            break;
        }
        case Kind::Timestamp: {
            SQL_TIMESTAMP_STRUCT ts{};
            if (!Succeeded(SQLGetData(statement, column, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts,
                                      &indicator))) {
                return false;
            }
            std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", ts.year, ts.month,
                          ts.day, ts.hour, ts.minute, ts.second);
            value = text;
            if (ts.fraction != 0) {
                std::snprintf(text, sizeof text, ".%09u", static_cast<unsigned>(ts.fraction));
                *value += text;
            }
            break;
        }
    }
    if (indicator == SQL_NULL_DATA)
        value.reset();
    return true;
}

// A short form of a value for failure messages: long ones by length and ends.
inline std::string Shown(const Value& value) {
    if (!value)
        return "NULL";
    if (value->size() <= 90)
        return "'" + *value + "'";
    return "'" + value->substr(0, 40) + "...' (" + std::to_string(value->size()) + " bytes) ...'" +
           value->substr(value->size() - 40) + "'";
}

// A time of day with its fraction of a second written as the test compares
// it: "hh:mm:ss" and the fraction's digits without trailing zeros (MariaDB
// pads them to the column's digits, PostgreSQL writes none for a whole
// second). Other texts stay as they are.
inline std::string PlainTime(std::string text) {
    const std::size_t point = text.find('.');
    if (point != std::string::npos) {
        while (text.size() > point + 1 && text.back() == '0') text.pop_back();
        if (text.size() == point + 1)
            text.pop_back();
    }
    return text;
}

}  // namespace vesmar::test
