/*
 * Turns the row changes a job reports into JSON lines and appends them to a file. RowChanged
 * builds a line with LineOf and writes it only between a successful Open and the next Close;
 * otherwise the change is dropped without an error. A failed write does not interrupt the job: it
 * sets m_failed, which stays set until Close reports it and a later successful Open clears it.
 */
#include "engine/run/ChangeLogFile.h"

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

namespace vesmar {
namespace {

using Json = nlohmann::ordered_json;

Json ValueJson(const LoggedValue& value) {
    switch (value.Type) {
        case LoggedValue::Kind::Null:
            return nullptr;
        case LoggedValue::Kind::Integer:
            return value.Integer;
        case LoggedValue::Kind::Number:
            return value.Number;
        case LoggedValue::Kind::Text:
            return value.Text;
        case LoggedValue::Kind::Bytes:
            // JSON strings hold text, so raw bytes are written as base64 digits.
            return Base64(value.Text);
    }
    return nullptr;
}

const char* OperationName(RowOperation operation) {
    switch (operation) {
        case RowOperation::Insert:
            return "insert";
        case RowOperation::Update:
            return "update";
        case RowOperation::Delete:
            return "delete";
    }
    return "";
}

}  // namespace

std::string Base64(const std::string& bytes) {
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Four digits for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 2 < size because size() - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts keep bytes from 0x80 up from being sign-extended over the other bits of the
        // group.
        const unsigned n = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        text += kDigits[n >> 18 & 63];
        text += kDigits[n >> 12 & 63];
        text += kDigits[n >> 6 & 63];
        text += kDigits[n & 63];
    }
    // One or two bytes remain; missing ones count as zero bits and "=" fills the group. "M" (0x4D)
    // gives digits 19 and 16, so "TQ==".
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const unsigned n = static_cast<unsigned char>(bytes[i]) << 16 |
                           (two ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0);
        text += kDigits[n >> 18 & 63];
        text += kDigits[n >> 12 & 63];
        text += two ? kDigits[n >> 6 & 63] : '=';
        text += '=';
    }
    return text;
}

ChangeLogFile::~ChangeLogFile() {
    Close();
}

bool ChangeLogFile::Open(const std::string& path, const std::string& runStart, bool dryRun,
                         std::string& error) {
    Close();
    m_file = std::fopen(path.c_str(), "ab");
    if (m_file == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    m_runStart = runStart;
    m_dryRun = dryRun;
    m_failed = false;
    return true;
}

bool ChangeLogFile::Close() {
    if (m_file == nullptr)
        return !m_failed;
    // fclose writes out what stdio still buffers, so a full disk may show only here.
    if (std::fclose(m_file) != 0)
        m_failed = true;
    m_file = nullptr;
    return !m_failed;
}

std::string ChangeLogFile::LineOf(const RowChange& change) const {
    // A null job or table name becomes an empty string, so these four keys stand in every line.
    Json line{{"run", m_runStart},
              {"job", change.Job ? *change.Job : std::string()},
              {"table", change.Table ? *change.Table : std::string()},
              {"operation", OperationName(change.Operation)}};
    if (change.Undone)
        line["undone"] = true;
    if (m_dryRun)
        line["dry_run"] = true;
    Json key = Json::object();
    for (const LoggedColumn& column : change.Keys)
        key[column.Name] = ValueJson(column.New);
    line["key"] = std::move(key);
    // The line of an undone update carries only the key, not the old and new values.
    if (change.Operation == RowOperation::Update && !change.Undone) {
        Json changed = Json::object();
        for (const LoggedColumn& column : change.Changed)
            changed[column.Name] = Json{{"old", ValueJson(column.Old)}, {"new", ValueJson(column.New)}};
        line["changes"] = std::move(changed);
    }
    // Texts from the data sources need not be valid UTF-8.
    return line.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void ChangeLogFile::RowChanged(const RowChange& change) {
    if (m_file == nullptr)
        return;
    std::string text = LineOf(change);
    text += '\n';
    if (std::fwrite(text.data(), 1, text.size(), m_file) != text.size())
        m_failed = true;
}

}  // namespace vesmar
