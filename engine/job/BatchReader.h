// BatchReader: reads the rows of a job's source statement on a thread of its
// own, a block of rows ahead of the job, so that reading the source overlaps
// writing the destination. From Start to Finish the statement, and with it
// the source connection, belongs to the reader's thread; the job touches the
// source connection only while it holds Quiet(). A fetch that does more than
// deliver a row (a failure, a warning) stops the reader until the job has
// taken that row: the job then handles it with the source at rest and the
// statement's diagnostics still those of that fetch, as in row mode.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/db/ConnectionInfo.h"
#include "engine/db/DataValue.h"
#include "engine/db/FieldInfo.h"
#include "engine/db/Odbc.h"

namespace vesmar {

// Copies `value` into `kept` whole: a value that its fetch made long (a text
// longer than its column said) makes the copy long too, so nothing of it is
// cut. False when the memory for it cannot be had.
bool KeepWhole(CDataValue& kept, const CDataValue& value);

class BatchReader;

// Rows read ahead at most per block: enough for the hand-over not to count.
constexpr std::size_t kMostReadAheadRows = 5000;

// Whether reading `read` ahead on a thread of its own pays while the job
// works on `other`: not from SQLite to SQLite with the library's memory
// lock on, where the two connections would wait for each other on it more
// than reading ahead gains.
bool ReadingAheadPays(const ConnectionInfo& read, const ConnectionInfo& other);

// Whether `connection` is lost, asked while `reader` (when there is one
// fetching on it) is between fetches.
bool ConnectionLostAtRest(SQLHDBC connection, BatchReader* reader);

class BatchReader {
public:
    // `fields` are the job's source fields, bound to the executed
    // `statement`; the reader reads up to two blocks of `blockRows` ahead.
    BatchReader(const ConnectionInfo& info, StatementHandle& statement, FieldList& fields,
                std::size_t blockRows);
    ~BatchReader();
    BatchReader(const BatchReader&) = delete;
    BatchReader& operator=(const BatchReader&) = delete;

    // Binds the statement's columns to the reader's own copies of the fields
    // and starts its thread. False, with the statement as it was, when the
    // columns cannot be bound (code 122's text in `error`).
    bool Start(std::string& error);
    // The next row as FetchRow gives it: its code (SQL_NO_DATA at the end,
    // and from then on), `error` as FetchRow fills it, and for a row its
    // values copied whole into the job's fields.
    int Next(std::string& error);
    // While the lock lives, the reader calls nothing on the source.
    std::unique_lock<std::mutex> Quiet();
    // Stops the thread after the fetch under way and binds the statement's
    // columns to the job's fields again. Called by the destructor too.
    void Finish();

private:
    enum class State { Free, Full };
    struct Block {
        std::vector<CDataValue> Values;  // row r, field f at r * fields + f
        std::vector<int> Codes;
        std::vector<std::string> Errors;
        std::size_t Count = 0;
        State Is = State::Free;
    };

    void Run();
    // Fills `block` from the statement; false when reading is over.
    bool Fill(Block& block);

    const ConnectionInfo& m_info;
    StatementHandle& m_statement;
    FieldList& m_jobFields;
    FieldList m_fields;  // the reader's own copies, bound while it runs
    std::size_t m_blockRows;
    Block m_blocks[2];

    std::mutex m_lock;  // guards the blocks' states
    std::condition_variable m_changed;
    std::mutex m_sourceUse;  // held by the reader's thread during each fetch
    std::atomic<bool> m_stop{false};
    bool m_done = false;  // the reader's thread has ended
    std::thread m_thread;
    bool m_started = false;
    int m_failures = 0;  // failed fetches in a row, on the reader's side

    // The job's side: the block it reads and its next row there.
    std::size_t m_current = 0;
    std::size_t m_next = 0;
    std::size_t m_have = 0;  // rows of that block
    bool m_ended = false;
};

// A read that steps through its rows (or reads them through a cursor) ends
// with a failed fetch and no row after it when its query fails on its way,
// where a read of the whole result fails at once. To tell the two apart, the
// fetch after a failed one is made ahead of its turn; its row waits here.
class FetchAhead {
public:
    bool Holds() const { return m_holds; }
    // After a failed fetch: makes the next one through `fetch` (which fills
    // `fields`) and keeps it for its turn; true when no row came, so the
    // read broke off.
    template <typename Fetch>
    bool BrokeOff(Fetch fetch, const FieldList& fields) {
        std::string error;
        const int code = fetch(error);
        if (!Succeeded(static_cast<SQLRETURN>(code)))
            return true;
        Keep(code, error, fields);
        return false;
    }
    // Keeps the fetch just made: its code, its error and the fields' values.
    void Keep(int code, const std::string& error, const FieldList& fields);
    // The kept fetch in its turn: its code, with its error and its values
    // back in `fields`, whole (SQL_ERROR when the memory for them cannot be
    // had).
    int Take(std::string& error, FieldList& fields);

private:
    bool m_holds = false;
    int m_code = 0;
    std::string m_error;
    std::vector<CDataValue> m_values;
};

// Names the reader in `slot` while it lives, for the checks of a lost
// connection.
class ReaderInUse {
public:
    ReaderInUse(BatchReader*& slot, BatchReader* reader) : m_slot(slot) { m_slot = reader; }
    ~ReaderInUse() { m_slot = nullptr; }
    ReaderInUse(const ReaderInUse&) = delete;
    ReaderInUse& operator=(const ReaderInUse&) = delete;

private:
    BatchReader*& m_slot;
};

}  // namespace vesmar
