#include "bench/Baseline.h"

#include <vector>

#include "bench/BenchTable.h"

namespace vesmar::bench {
namespace {

const std::string kSelectSource =
    std::string("select id, name, city, price, born, stamp from ") + kSourceTable;
const std::string kCountSource = std::string("select count(*) from ") + kSourceTable;
const std::string kSelectDest = std::string("select ") + ColumnList() + " from " + kDestTable;
const std::string kCountDest = std::string("select count(*) from ") + kDestTable;
const std::string kDestByKey = kSelectDest + " where id=?";
const std::string kSourceByKey =
    std::string("select ") + ColumnList() + " from " + kSourceTable + " where id=?";
const std::string kInsert =
    std::string("insert into ") + kDestTable + " (" + ColumnList() + ") values (?,?,?,?,?,?)";
const std::string kUpdate =
    std::string("update ") + kDestTable + " set name=?,city=?,price=?,born=?,stamp=? where id=?";
const std::string kDelete = std::string("delete from ") + kDestTable + " where id=?";

// Commit behaviour of the engine: a destination that commits DDL (and only
// that) runs in manual-commit mode with a commit after every row; any other
// stays in autocommit mode.
class Committer {
public:
    explicit Committer(Connection& dest) : m_dest(dest) {
        m_manual = dest.TxnCapable() == SQL_TC_DDL_COMMIT;
        if (m_manual)
            dest.SetAutocommit(false);
    }
    ~Committer() {
        if (m_manual)
            m_dest.SetAutocommit(true);
    }
    void Row() {
        if (m_manual)
            m_dest.Commit();
    }
    bool Manual() const { return m_manual; }

private:
    Connection& m_dest;
    bool m_manual = false;
};

// The copy pass: every source row is inserted (ADD) or looked up by key
// and inserted or updated (REPLACE, and FULL after the deletions).
void CopyPass(Connection& source, Connection& dest, bool byKey, Committer& committer,
              LoopCounts& counts) {
    if (CountRows(source, kCountSource) == 0)
        return;
    BenchRow row;
    BenchRow found;
    Statement insert(dest);
    insert.Prepare(kInsert);
    for (int c = 0; c < kColumnCount; ++c) BindRowParameter(insert, c + 1, c, row);
    Statement update(dest);
    Statement lookup(dest);
    if (byKey) {
        update.Prepare(kUpdate);
        for (int c = 1; c < kColumnCount; ++c) BindRowParameter(update, c, c, row);
        BindRowParameter(update, kColumnCount, 0, row);
        lookup.Prepare(kDestByKey);
        BindRowParameter(lookup, 1, 0, row);
        BindRowColumns(lookup, found);
    }
    Statement rows(source);
    BindRowColumns(rows, row);
    rows.ExecDirect(kSelectSource);
    while (rows.Fetch()) {
        ++counts.Read;
        if (byKey) {
            lookup.Execute();
            const bool exists = lookup.Fetch();
            lookup.CloseCursor();
            if (exists) {
                if (!SameValues(row, found)) {
                    update.Execute();
                    ++counts.Updated;
                    committer.Row();
                }
                continue;
            }
        }
        insert.Execute();
        ++counts.Inserted;
        committer.Row();
    }
}

// FULL, first part: reads every destination row, looks its key up in the
// source and deletes the rows the source does not hold.
void DeletePass(Connection& source, Connection& dest, Committer& committer, LoopCounts& counts) {
    if (CountRows(dest, kCountDest) == 0)
        return;
    std::vector<SQLINTEGER> kept;
    {
        BenchRow row;
        BenchRow found;
        Statement lookup(source);
        lookup.Prepare(kSourceByKey);
        BindRowParameter(lookup, 1, 0, row);
        BindRowColumns(lookup, found);
        Statement rows(dest);
        BindRowColumns(rows, row);
        rows.ExecDirect(kSelectDest);
        while (rows.Fetch()) {
            lookup.Execute();
            const bool exists = lookup.Fetch();
            lookup.CloseCursor();
            // No field is flagged T, so a row found in the source stays.
            if (!exists)
                kept.push_back(row.Id);
        }
    }
    BenchRow key;
    Statement remove(dest);
    remove.Prepare(kDelete);
    BindRowParameter(remove, 1, 0, key);
    key.Indicator[0] = sizeof key.Id;
    for (SQLINTEGER id : kept) {
        key.Id = id;
        remove.Execute();
        ++counts.Deleted;
        committer.Row();
    }
}

// ADD in batches: the source rows kBatchRows at a time, each batch one
// multi-row INSERT (as many as the parameter limit allows per statement,
// prepared once per size) and one commit where the destination has
// transactions.
void BatchCopyPass(Connection& source, Connection& dest, LoopCounts& counts) {
    if (CountRows(source, kCountSource) == 0)
        return;
    const bool transactions = dest.TxnCapable() != SQL_TC_NONE;
    if (transactions)
        dest.SetAutocommit(false);
    std::vector<BenchRow> batch(kBatchRows);
    std::string group = "(?,?,?,?,?,?)";
    std::string text = std::string("insert into ") + kDestTable + " (" + ColumnList() + ") values ";
    std::string full = text;
    for (int r = 0; r < kBatchRows; ++r) full += (r > 0 ? "," : "") + group;
    Statement insert(dest);
    insert.Prepare(full);
    for (int r = 0; r < kBatchRows; ++r) {
        for (int c = 0; c < kColumnCount; ++c)
            BindRowParameter(insert, static_cast<SQLUSMALLINT>(r * kColumnCount + c + 1), c, batch[r]);
    }
    Statement rows(source);
    int filled = 0;
    auto send = [&]() {
        if (filled == kBatchRows) {
            insert.Execute();
        } else if (filled > 0) {
            std::string shorter = text;
            for (int r = 0; r < filled; ++r) shorter += (r > 0 ? "," : "") + group;
            Statement last(dest);
            last.Prepare(shorter);
            for (int r = 0; r < filled; ++r) {
                for (int c = 0; c < kColumnCount; ++c)
                    BindRowParameter(last, static_cast<SQLUSMALLINT>(r * kColumnCount + c + 1), c,
                                     batch[r]);
            }
            last.Execute();
        }
        counts.Inserted += filled;
        filled = 0;
        if (transactions)
            dest.Commit();
    };
    BenchRow row;
    BindRowColumns(rows, row);
    rows.ExecDirect(kSelectSource);
    while (rows.Fetch()) {
        ++counts.Read;
        batch[filled++] = row;
        if (filled == kBatchRows)
            send();
    }
    send();
    if (transactions)
        dest.SetAutocommit(true);
    counts.ManualCommit = transactions;
}

}  // namespace

LoopCounts RunBaseline(const Environment& environment, Mode batchOrRowMode,
                       const std::string& source, const std::string& dest) {
    Connection sourceConnection(environment, source);
    Connection destConnection(environment, dest);
    LoopCounts counts;
    if (batchOrRowMode == Mode::AddBatch) {
        BatchCopyPass(sourceConnection, destConnection, counts);
        return counts;
    }
    // The other batch modes are measured against the row loop.
    const Mode mode = RowModeOf(batchOrRowMode);
    Committer committer(destConnection);
    if (mode == Mode::Full)
        DeletePass(sourceConnection, destConnection, committer, counts);
    CopyPass(sourceConnection, destConnection, mode != Mode::Add, committer, counts);
    counts.ManualCommit = committer.Manual();
    return counts;
}

}  // namespace vesmar::bench
