/*
 * Rows pass from a fetching thread to the job through two blocks used in turn. Run waits for a
 * Free block, has Fill load it and marks it Full; Next copies its rows out one per call and marks
 * it Free when asked for more. m_lock covers these hand-overs, while m_sourceUse is held around
 * each fetch so that Quiet can keep the source at rest. Start comes before Next, and Finish joins
 * the thread before the statement is bound to the job's fields again. FetchAhead is separate and
 * holds a single fetch; both copy values through KeepWhole.
 */
#include "engine/job/BatchReader.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <string>
#include <system_error>

#include "engine/db/Binding.h"
#include "engine/db/SqliteLibrary.h"
#include "engine/job/RowFetch.h"
#include "res/AsciiText.h"
#include "res/ErrorText.h"

namespace vesmar {
namespace {

std::string NoMemoryText() {
    return GetErrorText(0, "not enough memory for a long column");
}

// Counts UTF-8 characters by skipping continuation bytes (binary 10xxxxxx): "é", stored as C3 A9,
// counts once.
std::size_t CharacterCount(const char* text) {
    std::size_t count = 0;
    for (const char* c = text; *c != '\0'; ++c)
        count += (static_cast<unsigned char>(*c) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

// True when assigning `value` to `kept` as it stands would cut it: a long
// value, or a text beyond the room or the character limit `kept` has (a
// long value that was assigned a shorter one keeps that one's limit).
bool WouldCut(const CDataValue& kept, const CDataValue& value) {
    if (value.LongData)
        return true;
    if (value.CType != SQL_C_CHAR || value.IsNull())
        return false;
    const std::size_t bytes = std::char_traits<char>::length(value.GetText());
    // A text as long as the buffer is already too long, because the terminating zero needs a byte:
    // 10 bytes of room hold 9 of text.
    if (!kept.LongData && bytes >= static_cast<std::size_t>(std::max(kept.BufferLength, 0)))
        return true;
    const auto limit = static_cast<std::size_t>(std::max(kept.CharLimit(), 0));
    // Characters never outnumber bytes, so the count is made only when the bytes exceed the limit.
    // With a limit of 5, "naïve" has 6 bytes but 5 characters and is not cut.
    return limit > 0 && bytes > limit && CharacterCount(value.GetText()) > limit;
}

}  // namespace

bool ReadingAheadPays(const ConnectionInfo& read, const ConnectionInfo& other) {
    const bool bothSqlite = AsciiLower(read.DbmsName).find("sqlite") != std::string::npos &&
                            AsciiLower(other.DbmsName).find("sqlite") != std::string::npos;
    return !bothSqlite || SqliteWithoutMemoryLock();
}

bool ConnectionLostAtRest(SQLHDBC connection, BatchReader* reader) {
    if (reader == nullptr)
        return ConnectionLost(connection);
    // Held until the function returns, so no fetch runs on the connection while it is asked.
    const auto quiet = reader->Quiet();
    return ConnectionLost(connection);
}

bool KeepWhole(CDataValue& kept, const CDataValue& value) {
    // The resize has to come before the assignment; when it fails, `kept` has not been assigned
    // the new value.
    if (kept.CType == value.CType && WouldCut(kept, value) &&
        !kept.ResizeLong(std::max(kept.BufferLength, 1))) {
        return false;
    }
    kept = value;
    return true;
}

void FetchAhead::Keep(int code, const std::string& error, const FieldList& fields) {
    m_holds = true;
    m_code = code;
    m_error = error;
    m_values.clear();
    for (const _FLD_INFO& field : fields) m_values.push_back(field.Data);
}

int FetchAhead::Take(std::string& error, FieldList& fields) {
    m_holds = false;
    error = m_error;
    for (std::size_t f = 0; f < fields.size() && f < m_values.size(); ++f) {
        if (!KeepWhole(fields[f].Data, m_values[f])) {
            error = NoMemoryText();
            return SQL_ERROR;
        }
    }
    return m_code;
}

BatchReader::BatchReader(const ConnectionInfo& info, StatementHandle& statement, FieldList& fields,
                         std::size_t blockRows)
    : m_info(info),
      m_statement(statement),
      m_jobFields(fields),
      m_blockRows(std::max<std::size_t>(blockRows, 1)) {}

BatchReader::~BatchReader() {
    Finish();
}

bool BatchReader::Start(std::string& error) {
    m_fields = m_jobFields;
    SQLHSTMT h = m_statement.Get();
    SQLFreeStmt(h, SQL_UNBIND);
    // On failure the job's own fields are bound again, with that call's error dropped so that
    // `error` still tells why the first binding failed.
    if (!BindColumns(m_info, h, m_fields, error)) {
        SQLFreeStmt(h, SQL_UNBIND);
        std::string ignored;
        BindColumns(m_info, h, m_jobFields, ignored);
        return false;
    }
    for (Block& block : m_blocks) {
        // One value per row and field is made up front, because Fill assigns by index and never
        // appends. With 4 fields, field 3 of row 2 is value 11.
        block.Values.reserve(m_blockRows * m_fields.size());
        for (std::size_t r = 0; r < m_blockRows; ++r) {
            for (const _FLD_INFO& field : m_fields) block.Values.push_back(field.Data);
        }
        block.Codes.assign(m_blockRows, SQL_NO_DATA);
        block.Errors.assign(m_blockRows, std::string());
    }
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error& failure) {
        SQLFreeStmt(h, SQL_UNBIND);
        std::string ignored;
        BindColumns(m_info, h, m_jobFields, ignored);
        error = failure.what();
        return false;
    }
    m_started = true;
    return true;
}

void BatchReader::Run() {
    // The blocks alternate 0, 1, 0 and so on; Next switches m_current the same way, which keeps
    // the rows in order.
    for (std::size_t b = 0;; b ^= 1) {
        Block& block = m_blocks[b];
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_changed.wait(lock, [&] { return block.Is == State::Free || m_stop; });
            if (m_stop)
                break;
        }
        // Runs without m_lock, so the job can read the other block in the meantime.
        const bool more = Fill(block);
        // Fill ends a block at a row that is not SQL_SUCCESS, so the last code alone tells whether
        // to pause.
        const bool paused = more && block.Count > 0 && block.Codes[block.Count - 1] != SQL_SUCCESS;
        std::unique_lock<std::mutex> lock(m_lock);
        block.Is = State::Full;
        m_changed.notify_all();
        if (!more)
            break;
        // A row that is not plain goes to the job before the next fetch.
        if (paused)
            m_changed.wait(lock, [&] { return block.Is == State::Free || m_stop; });
    }
    // Leaving the loop released its own lock, so taking m_lock again here cannot deadlock. m_done
    // wakes a Next that waits for a block that will not come.
    std::lock_guard<std::mutex> lock(m_lock);
    m_done = true;
    m_changed.notify_all();
}

bool BatchReader::Fill(Block& block) {
    const std::size_t fields = m_fields.size();
    block.Count = 0;
    while (block.Count < m_blockRows) {
        if (m_stop)
            return false;
        const std::size_t r = block.Count;
        std::string& error = block.Errors[r];
        error.clear();
        int rc = 0;
        {
            std::lock_guard<std::mutex> use(m_sourceUse);
            rc = FetchRow(m_statement.Get(), m_fields, error);
        }
        // A row that cannot be stored turns into a failed fetch, so the job gets an error instead
        // of partial values.
        if (IsRow(rc)) {
            for (std::size_t f = 0; f < fields; ++f) {
                if (!KeepWhole(block.Values[r * fields + f], m_fields[f].Data)) {
                    rc = SQL_ERROR;
                    error = NoMemoryText();
                    break;
                }
            }
        }
        block.Codes[r] = rc;
        ++block.Count;
        // The end is stored as an entry of its own, so the job meets it only after the rows before
        // it.
        if (rc == SQL_NO_DATA)
            return false;
        // Where row mode gives up on the source, the reader does too.
        m_failures = IsRow(rc) ? 0 : m_failures + 1;
        if (m_failures >= kMaxFailedFetches)
            return false;
        if (rc != SQL_SUCCESS)
            return true;
    }
    return true;
}

int BatchReader::Next(std::string& error) {
    error.clear();
    if (m_ended)
        return SQL_NO_DATA;
    // Also true on the first call, when both are 0; m_have then shows that there is no block to
    // give back.
    if (m_next == m_have) {
        std::unique_lock<std::mutex> lock(m_lock);
        if (m_have > 0) {
            // The block is read: the reader may fill it again.
            m_blocks[m_current].Is = State::Free;
            m_current ^= 1;
            m_changed.notify_all();
        }
        m_next = 0;
        m_have = 0;
        Block& block = m_blocks[m_current];
        m_changed.wait(lock, [&] { return block.Is == State::Full || m_done; });
        // The state is tested rather than m_done, since the reader may have ended after filling
        // this block, whose rows are still due.
        if (block.Is == State::Full)
            m_have = block.Count;
        if (m_have == 0) {
            // The reader ended without a row for this block.
            m_ended = true;
            return SQL_NO_DATA;
        }
    }
    const Block& block = m_blocks[m_current];
    // Read without m_lock: a Full block is left alone by the reader until Next frees it, which
    // happens only on the call after its last row.
    const std::size_t r = m_next++;
    const int rc = block.Codes[r];
    error = block.Errors[r];
    if (rc == SQL_NO_DATA) {
        m_ended = true;
        return rc;
    }
    if (rc != SQL_SUCCESS) {
        // The reader waits: the statement's diagnostics are this fetch's, and
        // the job reads them as row mode does, for its checks of the source.
        DiagnosticText(SQL_HANDLE_STMT, m_statement.Get());
    }
    if (IsRow(rc)) {
        const std::size_t fields = m_jobFields.size();
        for (std::size_t f = 0; f < fields; ++f) {
            // m_next has already moved on, so after this error the next call goes on with the
            // following row.
            if (!KeepWhole(m_jobFields[f].Data, block.Values[r * fields + f])) {
                error = NoMemoryText();
                return SQL_ERROR;
            }
        }
    }
    return rc;
}

std::unique_lock<std::mutex> BatchReader::Quiet() {
    return std::unique_lock<std::mutex>(m_sourceUse);
}

void BatchReader::Finish() {
    if (!m_started)
        return;
    // Makes a second call, such as the destructor's after an explicit Finish, do nothing.
    m_started = false;
    {
        // Setting m_stop under the lock keeps the reader from testing it and then going to sleep
        // past the notification. The lock must be gone before the join, since Run takes it once
        // more to end.
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
        m_changed.notify_all();
    }
    m_thread.join();
    SQLHSTMT h = m_statement.Get();
    SQLFreeStmt(h, SQL_UNBIND);
    std::string ignored;
    BindColumns(m_info, h, m_jobFields, ignored);
    m_statement.BoundColumns() = BindingDigest(m_jobFields);
}

}  // namespace vesmar
