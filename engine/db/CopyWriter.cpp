// The COPY writer: rows go to PostgreSQL in COPY's text format, each value
// written as the ODBC driver would send it as a parameter (numbers with every
// digit, dates and times in ISO form, texts as UTF-8), so that a value
// arrives as the generic writer would have it arrive.
#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/db/BulkWriter.h"
#include "engine/db/ConnectSettings.h"
#include "res/AsciiText.h"

namespace vesmar {
namespace {

// libpq's message without the line break it ends with.
std::string LibpqError(const PGconn* connection) {
    return std::string(TrimRight(PQerrorMessage(connection)));
}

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

template <typename Number>
void AppendNumber(std::string& out, Number number) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, number).ptr;
    out.append(text, end);
}

// As "%.<digits>g" writes it: 17 digits give the driver's text of a double,
// which a NUMERIC column keeps digit for digit.
void AppendGeneral(std::string& out, double number, int digits) {
    char text[40];
    const auto end = std::to_chars(text, text + sizeof text, number, std::chars_format::general, digits).ptr;
    out.append(text, end);
}

// At least `width` digits, zeros in front.
void AppendPadded(std::string& out, unsigned number, int width) {
    char text[16];
    const auto end = std::to_chars(text, text + sizeof text, number).ptr;
    for (int pad = width - static_cast<int>(end - text); pad > 0; --pad)
        out += '0';
    out.append(text, end);
}

void AppendDate(std::string& out, int year, unsigned month, unsigned day) {
    if (year >= 0) {
        AppendPadded(out, static_cast<unsigned>(year), 4);
    } else {
        AppendFormatted(out, "%04d", year);
    }
    out += '-';
    AppendPadded(out, month, 2);
    out += '-';
    AppendPadded(out, day, 2);
}

void AppendTime(std::string& out, unsigned hour, unsigned minute, unsigned second) {
    AppendPadded(out, hour, 2);
    out += ':';
    AppendPadded(out, minute, 2);
    out += ':';
    AppendPadded(out, second, 2);
}

void AppendFraction(std::string& out, std::uint32_t nanoseconds) {
    if (nanoseconds != 0) {
        out += '.';
        AppendPadded(out, nanoseconds, 9);
    }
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
            AppendGeneral(out, value.DoubleValue, 17);
            return true;
        case SQL_C_FLOAT:
            AppendGeneral(out, static_cast<double>(value.FloatValue), 9);
            return true;
        case SQL_C_SLONG:
            AppendNumber(out, value.LongValue);
            return true;
        case SQL_C_SSHORT:
            AppendNumber(out, value.ShortValue);
            return true;
        case SQL_C_SBIGINT:
            AppendNumber(out, value.BigValue);
            return true;
        case SQL_C_UTINYINT:
            AppendNumber(out, static_cast<unsigned>(value.TinyValue));
            return true;
        case SQL_C_BIT:
            out += value.BitValue != 0 ? "1" : "0";
            return true;
        case SQL_C_DATE:
            AppendDate(out, value.DateBuffer->year, value.DateBuffer->month, value.DateBuffer->day);
            return true;
        case SQL_C_TIME:
            AppendTime(out, value.TimeBuffer->hour, value.TimeBuffer->minute, value.TimeBuffer->second);
            AppendFraction(out, value.TimeFraction);
            return true;
        case SQL_C_TIMESTAMP: {
            const SQL_TIMESTAMP_STRUCT& t = *value.TimestampBuffer;
            AppendDate(out, t.year, t.month, t.day);
            out += ' ';
            AppendTime(out, t.hour, t.minute, t.second);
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

    void SetColumns(std::size_t columns) { m_columns = columns; }

    ~CopyWriter() override {
        // A COPY that nobody finished is no batch written: it goes back.
        Abandon();
        PQfinish(m_connection);
    }

    int Write(FieldList& values, std::size_t rows, std::string& error) override {
        Send(values, rows);
        return Finish(error);
    }

    bool Overlaps() const override { return true; }

    // The rows go out in full and the server writes them meanwhile; the
    // COPY stays open, so that only Finish commits it and Abandon can still
    // take it back.
    void Send(FieldList& values, std::size_t rows) override {
        m_sent = true;
        m_sendError.clear();
        // The buffer stays between batches: its room is made once.
        m_data.clear();
        for (std::size_t r = 0; r < rows; ++r) {
            for (std::size_t c = 0; c < m_columns; ++c) {
                if (c > 0)
                    m_data += '\t';
                if (!AppendValue(values[r * m_columns + c].Data, m_data)) {
                    m_sendError = "COPY: " + values[r * m_columns + c].FieldName;
                    return;
                }
            }
            m_data += '\n';
        }
        PGresult* start = PQexec(m_connection, m_copyText.c_str());
        const bool copying = PQresultStatus(start) == PGRES_COPY_IN;
        PQclear(start);
        if (!copying) {
            m_sendError = LibpqError(m_connection);
            return;
        }
        m_copying = true;
        if (PQputCopyData(m_connection, m_data.data(), static_cast<int>(m_data.size())) != 1) {
            m_sendError = LibpqError(m_connection);
            EndCopy("not sent");
        }
    }

    int Finish(std::string& error) override {
        if (!m_sent)
            return 0;
        m_sent = false;
        if (m_sendError.empty() && !EndCopy(nullptr))
            m_sendError = LibpqError(m_connection);
        bool done = m_sendError.empty();
        while (PGresult* result = PQgetResult(m_connection)) {
            if (PQresultStatus(result) != PGRES_COMMAND_OK)
                done = false;
            PQclear(result);
        }
        if (done)
            return 0;
        error = !m_sendError.empty() ? m_sendError : LibpqError(m_connection);
        if (error.empty())
            error = "COPY";
        return -1;
    }

    void Abandon() override {
        if (!m_sent)
            return;
        m_sent = false;
        // The server takes the COPY back on the error it is ended with.
        EndCopy("abandoned");
        while (PGresult* result = PQgetResult(m_connection)) PQclear(result);
    }

private:
    PGconn* m_connection;
    std::string m_copyText;
    std::size_t m_columns = 0;
    std::string m_data;
    bool m_sent = false;
    // A COPY started and not yet ended.
    bool m_copying = false;
    std::string m_sendError;

    // Ends the COPY under way: committed without `failure`, taken back with it.
    bool EndCopy(const char* failure) {
        if (!m_copying)
            return true;
        m_copying = false;
        return PQputCopyEnd(m_connection, failure) == 1;
    }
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

    // The names the PostgreSQL driver takes for each setting, and only
    // those: a key the driver ignores ("Host", "User") must not send this
    // connection, and the password with it, anywhere the driver would not go.
    const std::string host = FirstSetting(connect, {"Server", "Servername"});
    const std::string port = FirstSetting(connect, {"Port"});
    const std::string database = FirstSetting(connect, {"Database"});
    const std::string user = FirstSetting(connect, {"UID", "Username"});
    const std::string password = FirstSetting(connect, {"PWD", "Password"});
    // The password goes over this connection too: it is protected as the
    // ODBC connection says (without a mode, libpq's own default applies).
    const std::string sslMode = FirstSetting(connect, {"SSLmode"});
    std::vector<const char*> keys = {"host",     "port",       "dbname",
                                     "user",     "password",   "client_encoding",
                                     "connect_timeout"};
    std::vector<const char*> settings = {host.c_str(), port.c_str(),     database.c_str(),
                                         user.c_str(), password.c_str(), "UTF8",
                                         "10"};
    if (!sslMode.empty()) {
        keys.push_back("sslmode");
        settings.push_back(sslMode.c_str());
    }
    keys.push_back(nullptr);
    settings.push_back(nullptr);
    PGconn* connection = PQconnectdbParams(keys.data(), settings.data(), 0);
    if (connection == nullptr || PQstatus(connection) != CONNECTION_OK) {
        error = connection != nullptr ? LibpqError(connection) : std::string("libpq");
        PQfinish(connection);
        return nullptr;
    }
    auto writer = std::make_unique<CopyWriter>(connection, copyText);
    writer->SetColumns(columns);
    return writer;
}

}  // namespace vesmar
