// The ledger of one running job: what became of its rows (read, inserted,
// updated, left unchanged, deleted, failed; the subtable's rows apart) and,
// when someone listens, one record per destination row the job changed.
// A change is counted when its statement succeeded and taken back when it is
// undone: by an undo statement, or, where the job works in transactions, by
// the rollback of the work not yet committed. The job owns the ledger; the
// listener is the run's and outlives the job.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "engine/db/FieldInfo.h"

namespace vesmar {

enum class RowOperation { Insert, Update, Delete };

// The rows of one table of a job.
struct TableCounts {
    long Inserted = 0;
    long Updated = 0;
    long Unchanged = 0;
    long Deleted = 0;
};

struct JobCounts {
    long Read = 0;    // source rows fetched
    long Failed = 0;  // rows that ended as row errors
    TableCounts Table;
    TableCounts Subtable;
};

// One value as a change record keeps it: NULL, a whole number, a floating
// number, a text (UTF-8) or bytes.
struct LoggedValue {
    enum class Kind { Null, Integer, Number, Text, Bytes };
    Kind Type = Kind::Null;
    long long Integer = 0;
    double Number = 0;
    std::string Text;  // the text, or the bytes
};

struct LoggedColumn {
    std::string Name;
    LoggedValue Old;  // updates only
    LoggedValue New;
};

// One destination row that a job inserted, updated or deleted, or (Undone)
// the taking back of such a change.
struct RowChange {
    const std::string* Job = nullptr;
    const std::string* Table = nullptr;
    RowOperation Operation = RowOperation::Insert;
    bool Undone = false;
    std::vector<LoggedColumn> Keys;     // the key values (New)
    std::vector<LoggedColumn> Changed;  // an update's changed columns
};

// Hears of every change record; it must not throw.
class ChangeListener {
public:
    virtual ~ChangeListener() = default;
    virtual void RowChanged(const RowChange& change) = 0;
};

class JobLedger {
public:
    // `job` and the table names belong to the job record and outlive the ledger.
    void Start(const std::string* job, const std::string* table, const std::string* subtable,
               bool transactions, ChangeListener* listener);

    // A change statement succeeded. `parameters` are the statement's, linked
    // to `stored` (the destination fields: for an update the values the row
    // had, with the Changed marks of the comparison).
    void Changed(RowOperation operation, bool subtable, const FieldList& parameters,
                 const FieldList& stored);
    // The same in two steps, for rows written together: the change as its
    // statement ran (its record, empty when nobody listens), then counted
    // and passed on once the rows are committed.
    RowChange Describe(RowOperation operation, bool subtable, std::span<const _FLD_INFO> parameters,
                       const FieldList& stored) const;
    void Changed(RowOperation operation, bool subtable, RowChange change);
    // An undo statement took back an `operation` of the row its parameters name.
    void Undone(RowOperation operation, bool subtable, const FieldList& parameters);
    void Unchanged(bool subtable);
    // A new source row was fetched.
    void Read();
    // The next source row could not be fetched: the failure that follows is
    // its own, not the row's read before it.
    void NotFetched() { m_rowUnchanged = false; }
    // The row ended as an error; in transactions its open work was rolled back.
    void Failed();
    void Committed();
    // The destination rolled back what was not committed.
    void RolledBack();

    const JobCounts& Counts() const { return m_counts; }

private:
    struct Pending {
        RowOperation Operation;
        bool Subtable;
        RowChange Record;  // filled only when someone listens
    };
    TableCounts& CountsOf(bool subtable) {
        return subtable ? m_counts.Subtable : m_counts.Table;
    }
    void Count(RowOperation operation, bool subtable, long step);
    RowChange Record(RowOperation operation, bool subtable, bool undone) const;

    JobCounts m_counts;
    const std::string* m_job = nullptr;
    const std::string* m_table = nullptr;
    const std::string* m_subtable = nullptr;
    bool m_transactions = false;
    ChangeListener* m_listener = nullptr;
    // The current row was counted as unchanged (taken back when it fails).
    bool m_rowUnchanged = false;
    // Changes since the last commit, in transactions only.
    std::vector<Pending> m_pending;
};

// The value of a field as a change record keeps it.
LoggedValue LoggedValueOf(const _FLD_INFO& field);

}  // namespace vesmar
