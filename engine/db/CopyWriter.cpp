// The COPY writer: rows go to PostgreSQL in COPY's text format, each value
// written as the ODBC driver would send it as a parameter (numbers with every
// digit, dates and times in ISO form, texts as UTF-8), so that a value
// arrives as the generic writer would have it arrive.
#include <libpq-fe.h>

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "engine/db/BulkWriter.h"
#include "engine/db/ConnectSettings.h"
#include "res/AsciiText.h"

namespace vesmar {
namespace {

void AppendEscaped(const char* text, std::size_t length, std::string& out) {
    for (std::size_t i = 0; i < length; ++i) {
        const char c = text[i];
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
}

void AppendFormatted(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendFormatted(std::string& out, const char* format, ...) {
    char text[64];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (length > 0)
        out.append(text, static_cast<std::size_t>(std::min<int>(length, sizeof text - 1)));
}

void AppendFraction(std::string& out, std::uint32_t nanoseconds) {
    if (nanoseconds != 0)
        AppendFormatted(out, ".%09" PRIu32, nanoseconds);
}

// One value in COPY's text format; false for a value it cannot hold.
bool AppendValue(const CDataValue& value, std::string& out) {
    if (value.IsNull()) {
        out += "\\N";
        return true;
    }
    switch (value.CType) {
        case SQL_C_CHAR: {
            const char* text = value.GetText();
            AppendEscaped(text, std::char_traits<char>::length(text), out);
            return true;
        }
        case SQL_C_BINARY: {
            // bytea's hex form, its backslash escaped for COPY.
            out += "\\\\x";
            static const char kHex[] = "0123456789abcdef";
            for (int i = 0; i < value.BufferLength; ++i) {
                out += kHex[value.ByteBuffer[i] >> 4];
                out += kHex[value.ByteBuffer[i] & 15];
            }
            return true;
        }
        case SQL_C_DOUBLE:
            AppendFormatted(out, "%.17g", value.DoubleValue);
            return true;
        case SQL_C_FLOAT:
            AppendFormatted(out, "%.9g", static_cast<double>(value.FloatValue));
            return true;
        case SQL_C_SLONG:
            AppendFormatted(out, "%" PRId32, value.LongValue);
            return true;
        case SQL_C_SSHORT:
            AppendFormatted(out, "%d", value.ShortValue);
            return true;
        case SQL_C_SBIGINT:
            AppendFormatted(out, "%" PRId64, value.BigValue);
            return true;
        case SQL_C_UTINYINT:
            AppendFormatted(out, "%u", static_cast<unsigned>(value.TinyValue));
            return true;
        case SQL_C_BIT:
            out += value.BitValue != 0 ? "1" : "0";
            return true;
        case SQL_C_DATE:
            AppendFormatted(out, "%04d-%02u-%02u", value.DateBuffer->year, value.DateBuffer->month,
                            value.DateBuffer->day);
            return true;
        case SQL_C_TIME:
            AppendFormatted(out, "%02u:%02u:%02u", value.TimeBuffer->hour, value.TimeBuffer->minute,
                            value.TimeBuffer->second);
            AppendFraction(out, value.TimeFraction);
            return true;
        case SQL_C_TIMESTAMP: {
            const SQL_TIMESTAMP_STRUCT& t = *value.TimestampBuffer;
            AppendFormatted(out, "%04d-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day, t.hour,
                            t.minute, t.second);
            AppendFraction(out, t.fraction);
            return true;
        }
        default:
            return false;
    }
}

class CopyWriter : public BulkWriter {
public:
    CopyWriter(PGconn* connection, std::string copyText)
        : m_connection(connection), m_copyText(std::move(copyText)) {}
    ~CopyWriter() override { PQfinish(m_connection); }

    void SetColumns(std::size_t columns) { m_columns = columns; }

    int Write(FieldList& values, std::size_t rows, std::string& error) override {
        std::string data;
        data.reserve(rows * m_columns * 16);
        for (std::size_t r = 0; r < rows; ++r) {
            for (std::size_t c = 0; c < m_columns; ++c) {
                if (c > 0)
                    data += '\t';
                if (!AppendValue(values[r * m_columns + c].Data, data)) {
                    error = "COPY: " + values[r * m_columns + c].FieldName;
                    return -1;
                }
            }
            data += '\n';
        }
        PGresult* start = PQexec(m_connection, m_copyText.c_str());
        const bool copying = PQresultStatus(start) == PGRES_COPY_IN;
        PQclear(start);
        if (!copying) {
            error = PQerrorMessage(m_connection);
            return -1;
        }
        bool sent = PQputCopyData(m_connection, data.data(), static_cast<int>(data.size())) == 1;
        sent = PQputCopyEnd(m_connection, sent ? nullptr : "not sent") == 1 && sent;
        bool done = sent;
        while (PGresult* result = PQgetResult(m_connection)) {
            if (PQresultStatus(result) != PGRES_COMMAND_OK)
                done = false;
            PQclear(result);
        }
        if (!done) {
            error = PQerrorMessage(m_connection);
            return -1;
        }
        return 0;
    }

private:
    PGconn* m_connection;
    std::string m_copyText;
    std::size_t m_columns = 0;
};

}  // namespace

std::unique_ptr<BulkWriter> MakeCopyWriter(const std::string& connect,
                                           const std::string& insertText, std::string& error) {
    // "insert into t (a,b) values (?,?)" becomes "copy t (a,b) from stdin".
    const std::string lowered = AsciiLower(insertText);
    const std::size_t into = lowered.find("insert into ");
    const std::size_t values = lowered.rfind(" values ");
    if (into != 0 || values == std::string::npos) {
        error = "COPY: " + insertText;
        return nullptr;
    }
    const std::string copyText = "copy " + insertText.substr(12, values - 12) + " from stdin";
    const std::size_t columns = static_cast<std::size_t>(
        std::count(insertText.begin() + static_cast<std::ptrdiff_t>(values), insertText.end(), '?'));

    const std::string host = FirstSetting(connect, {"Server", "Servername", "Host"});
    const std::string port = FirstSetting(connect, {"Port"});
    const std::string database = FirstSetting(connect, {"Database"});
    const std::string user = FirstSetting(connect, {"UID", "Username", "User"});
    const std::string password = FirstSetting(connect, {"PWD", "Password"});
    const char* keys[] = {"host", "port", "dbname", "user", "password", "client_encoding",
                          "connect_timeout", nullptr};
    const char* settings[] = {host.c_str(),     port.c_str(), database.c_str(), user.c_str(),
                              password.c_str(), "UTF8",       "10",             nullptr};
    PGconn* connection = PQconnectdbParams(keys, settings, 0);
    if (connection == nullptr || PQstatus(connection) != CONNECTION_OK) {
        error = connection != nullptr ? PQerrorMessage(connection) : "libpq";
        PQfinish(connection);
        return nullptr;
    }
    auto writer = std::make_unique<CopyWriter>(connection, copyText);
    writer->SetColumns(columns);
    return writer;
}

}  // namespace vesmar
