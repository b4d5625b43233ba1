// The SQLite writer: the job's single-row INSERT prepared once in the SQLite
// library on a connection of its own to the destination file, bound and
// stepped per row. Each value is bound as the SQLite driver binds it as a
// parameter (whole numbers as integers, approximate numbers as doubles, texts
// as UTF-8, dates, times and timestamps as the driver's text of them), so
// that a value arrives as the generic writer would have it arrive.
#include <sql.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "engine/db/BulkWriter.h"
#include "engine/db/ConnectSettings.h"
#include "engine/db/SqliteLibrary.h"
#include "res/AsciiText.h"

namespace vesmar {
namespace {

// The driver's lock timeout where the connection does not give one.
constexpr int kDriverTimeoutMs = 100000;

// Settings under which the driver stores values otherwise (dates as Julian
// day numbers) or the database holds functions of loaded extensions.
bool DriverWritesOtherwise(const std::string& connect) {
    for (const char* key : {"JDConv", "LoadExt"}) {
        const std::string value = AsciiLower(ConnectSetting(connect, key));
        if (!value.empty() && value != "0" && value != "no" && value != "false" && value != "off")
            return true;
    }
    return false;
}

class SqliteWriter : public BulkWriter {
public:
    SqliteWriter(const SqliteFunctions& api, sqlite3* db, SQLHDBC jobConnection)
        : m_api(api), m_db(db), m_jobConnection(jobConnection) {}

    ~SqliteWriter() override {
        if (m_insert != nullptr)
            m_api.finalize(m_insert);
        m_api.close_v2(m_db);
    }

    bool Prepare(const std::string& insertText, std::string& error) {
        if (m_api.prepare_v2(m_db, insertText.c_str(), -1, &m_insert, nullptr) == kSqliteOk)
            return true;
        error = m_api.errmsg(m_db);
        return false;
    }

    bool Run(const char* sql, std::string& error) {
        if (m_api.exec(m_db, sql, nullptr, nullptr, nullptr) == kSqliteOk)
            return true;
        error = m_api.errmsg(m_db);
        return false;
    }

    int Write(FieldList& values, std::size_t rows, std::string& error) override {
        if (rows == 0)
            return 0;
        const std::size_t columns = values.size() / std::max<std::size_t>(rows, 1);
        // Between batches the job's connection (autocommit off) has only
        // read, a "+" value's first number say; the read lock it keeps till
        // its transaction ends would hold this connection's commit back.
        if (m_jobConnection != nullptr)
            SQLEndTran(SQL_HANDLE_DBC, m_jobConnection, SQL_COMMIT);
        if (!Run("begin immediate", error))
            return -1;
        for (std::size_t r = 0; r < rows; ++r) {
            for (std::size_t c = 0; c < columns; ++c) {
                _FLD_INFO& field = values[r * columns + c];
                if (!Bind(static_cast<int>(c + 1), field.Data)) {
                    error = "SQLite: " + field.FieldName;
                    return RollBack();
                }
            }
            const int rc = m_api.step(m_insert);
            if (rc != kSqliteDone) {
                // The error of a failed step is the statement's once reset.
                m_api.reset(m_insert);
                error = m_api.errmsg(m_db);
                return RollBack();
            }
            m_api.reset(m_insert);
        }
        if (!Run("commit", error))
            return RollBack();
        return 0;
    }

private:
    int RollBack() {
        m_api.reset(m_insert);
        m_api.exec(m_db, "rollback", nullptr, nullptr, nullptr);
        return -1;
    }

    bool BindText(int index, const char* text, int length) {
        return m_api.bind_text(m_insert, index, text, length, nullptr) == kSqliteOk;
    }

    // The value bound as the driver binds a parameter of its C type; false
    // for a type it does not know.
    bool Bind(int index, CDataValue& value) {
        if (value.IsNull())
            return m_api.bind_null(m_insert, index) == kSqliteOk;
        char text[64];
        switch (value.CType) {
            case SQL_C_CHAR:
                return BindText(index, value.GetText(), -1);
            case SQL_C_BINARY:
                return m_api.bind_blob(m_insert, index, value.ByteBuffer, value.BufferLength,
                                       nullptr) == kSqliteOk;
            case SQL_C_DOUBLE:
                return m_api.bind_double(m_insert, index, value.DoubleValue) == kSqliteOk;
            case SQL_C_FLOAT:
                return m_api.bind_double(m_insert, index, static_cast<double>(value.FloatValue)) ==
                       kSqliteOk;
            case SQL_C_SLONG:
                return m_api.bind_int64(m_insert, index, value.LongValue) == kSqliteOk;
            case SQL_C_SSHORT:
                return m_api.bind_int64(m_insert, index, value.ShortValue) == kSqliteOk;
            case SQL_C_SBIGINT:
                return m_api.bind_int64(m_insert, index, value.BigValue) == kSqliteOk;
            case SQL_C_UTINYINT:
                return m_api.bind_int64(m_insert, index, value.TinyValue) == kSqliteOk;
            case SQL_C_BIT:
                return m_api.bind_int64(m_insert, index, value.BitValue != 0 ? 1 : 0) == kSqliteOk;
            case SQL_C_DATE: {
                const SQL_DATE_STRUCT& d = *value.DateBuffer;
                const int length =
                    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
                return m_api.bind_text(m_insert, index, text, length, kTransient) == kSqliteOk;
            }
            case SQL_C_TIME:
                // A time goes as the text the generic writer binds.
                value.WriteBoundText();
                return m_api.bind_text(m_insert, index,
                                       static_cast<const char*>(value.BoundBuffer()), -1,
                                       kTransient) == kSqliteOk;
            case SQL_C_TIMESTAMP: {
                // A SQLite connection binds a timestamp as its text, with
                // every fraction digit it holds: the same text goes here.
                value.SetTimestampText(true);
                value.WriteBoundText();
                return m_api.bind_text(m_insert, index,
                                       static_cast<const char*>(value.BoundBuffer()), -1,
                                       kTransient) == kSqliteOk;
            }
            default:
                return false;
        }
    }

    // The library's SQLITE_TRANSIENT: it copies the text before the call returns.
    static inline void (*const kTransient)(void*) = reinterpret_cast<void (*)(void*)>(-1);

    const SqliteFunctions& m_api;
    sqlite3* m_db;
    SQLHDBC m_jobConnection;
    sqlite3_stmt* m_insert = nullptr;
};

}  // namespace

std::unique_ptr<BulkWriter> MakeSqliteWriter(const std::string& connect, SQLHDBC jobConnection,
                                             const std::string& insertText, std::string& error) {
    const SqliteFunctions* api = SqliteLibrary();
    if (api == nullptr) {
        error = "libsqlite3.so.0";
        return nullptr;
    }
    if (DriverWritesOtherwise(connect)) {
        error = "JDConv, LoadExt";
        return nullptr;
    }
    const std::string file = ConnectSetting(connect, "Database");
    sqlite3* db = nullptr;
    if (api->open_v2(file.c_str(), &db, kSqliteOpenReadWrite | kSqliteOpenUri, nullptr) !=
        kSqliteOk) {
        error = db != nullptr ? api->errmsg(db) : file;
        if (db != nullptr)
            api->close_v2(db);
        return nullptr;
    }
    auto writer = std::make_unique<SqliteWriter>(*api, db, jobConnection);
    const std::string timeout = ConnectSetting(connect, "Timeout");
    int milliseconds = kDriverTimeoutMs;
    if (!timeout.empty() && std::sscanf(timeout.c_str(), "%d", &milliseconds) != 1)
        milliseconds = kDriverTimeoutMs;
    api->busy_timeout(db, milliseconds);
    // The constraints the driver's connection checks, this one checks too,
    // and it commits as durably as the driver's connection does.
    const std::string foreignKeys = AsciiLower(ConnectSetting(connect, "FKSupport"));
    if ((foreignKeys == "1" || foreignKeys == "yes" || foreignKeys == "true" ||
         foreignKeys == "on") &&
        !writer->Run("pragma foreign_keys = on", error)) {
        return nullptr;
    }
    for (const auto& [key, pragma] :
         {std::pair{"SyncPragma", "synchronous"}, std::pair{"JournalMode", "journal_mode"}}) {
        const std::string value = ConnectSetting(connect, key);
        if (value.empty())
            continue;
        // The setting goes into the statement only as a plain word.
        const bool word = std::all_of(value.begin(), value.end(), [](char c) {
            const char lower = AsciiLower(c);
            return (lower >= 'a' && lower <= 'z') || (c >= '0' && c <= '9');
        });
        if (!word) {
            error = std::string(key) + "=" + value;
            return nullptr;
        }
        if (!writer->Run(("pragma " + std::string(pragma) + " = " + value).c_str(), error))
            return nullptr;
    }
    if (!writer->Prepare(insertText, error))
        return nullptr;
    return writer;
}

}  // namespace vesmar
