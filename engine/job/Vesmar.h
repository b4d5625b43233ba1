// CVesmar: one job of a pipeline run. The run driver creates it with the two
// connection information records, the job record and the parameter list,
// prepares it and, when the user keeps it selected, executes it once. The job
// owns its field lists, statements, command lists and row logs until it is
// destroyed; the execution context points into those lists, so they keep
// their size and order from preparation to the end of the job.
#pragma once

#include <set>
#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/db/BulkWriter.h"
#include "engine/db/CommandInfo.h"
#include "engine/db/ConnectionInfo.h"
#include "engine/db/ExecutionContext.h"
#include "engine/db/FieldInfo.h"
#include "engine/db/KeyParts.h"
#include "engine/db/NextValues.h"
#include "engine/db/Odbc.h"
#include "engine/db/RowInfo.h"
#include "engine/job/JobLedger.h"
#include "engine/job/KeptRows.h"
#include "engine/job/KeysSelect.h"
#include "engine/runtime/Settings.h"
#include "engine/pipeline/PipelineInfo.h"

namespace vesmar {

// Finds the main table of a source query (as the query writes it, into
// `mainTable`) and marks the fields of its unique index in `fields`, looked
// up in the schema the query names, else in the user's. Codes of
// FindMainTable and FindKeys.
bool FindSourceKeys(const ConnectionInfo& source, const std::string& query, FieldList& fields,
                    std::string& mainTable, std::string& error);

// What a run asks of its jobs beyond what the pipeline file says.
struct JobOptions {
    // Read the source, look the destination rows up and decide every row,
    // but write nothing: no table is created, no change statement and no
    // event command runs; the SQL trace still shows the change statements.
    bool DryRun = false;
    // FULL: the most rows, in percent of the destination rows within the
    // condition, that the reconciliation may delete; above it none is
    // deleted and the job ends with an error. 0: no limit.
    int DeleteLimit = 0;
    // Hears of every destination row the job changes; null for nobody.
    ChangeListener* Changes = nullptr;
    // A run in parts: the job takes only the rows whose key falls into this
    // part, from the source and (FULL) from the destination it reconciles.
    RunPart Part;
};

class BatchReader;

class CVesmar {
public:
    // `type` is the pipeline type (0 transfer, 1 import, 2 export). The
    // records are the driver's and must outlive the job.
    CVesmar(int type, ConnectionInfo& source, ConnectionInfo& dest, _VSM_INFO& job,
            FieldList& parameters);
    CVesmar(const CVesmar&) = delete;
    CVesmar& operator=(const CVesmar&) = delete;
    ~CVesmar();

    // Describes the source query and the destination table (creating it for
    // the process mode CREATE), resolves the value references, builds the
    // SELECT texts and checks the commands and the message line. False with
    // the nested error text when the job cannot run; called once.
    bool Prepare(std::string& error);

    // Runs the prepared job over every source row, adding row warnings and
    // row errors to the two counters. True when the job ran to its end, was
    // cancelled or stopped by the abort flag; false (with the nested error
    // text) when it could not start.
    bool Execute(std::string& error, int& warnings, int& errors);

    // A run in parts, after a successful Prepare: works out how the job's
    // source query (and for FULL its read of the destination) keeps to the
    // part's rows, by the key fields of the field map, each of which must
    // take a source field's value. False with the reason when the job
    // cannot be split by its key; true at once when the run is not in parts.
    bool PreparePart(std::string& error);

    // True once preparation succeeded.
    bool IsReady() const { return m_ready; }

    // Set before Prepare.
    void SetOptions(const JobOptions& options);
    // What became of the rows of the last Execute.
    const JobCounts& Counts() const { return m_ledger.Counts(); }
    // Batch mode: with `rows` > 0 the rows are read and written that many
    // at a time where the job allows it (0, the default, is row mode).
    // `destConnect` is the destination's connection string, from which a
    // bulk writer of its own (PostgreSQL's COPY) may connect; `sourceSteps`
    // says that the source connection reads step by step or through a
    // cursor where its own connection string would read the whole result.
    void SetBatchRows(int rows, const std::string& destConnect, bool sourceSteps) {
        // A batch is held whole for its replay: its size has a bound.
        m_batchRows = std::min(rows, kMaxBatchRows);
        m_destConnect = destConnect;
        m_sourceSteps = sourceSteps;
    }

    // The text of a change statement of the job for error messages: "\n" and
    // the INSERT (code 26), UPDATE (27) or DELETE (28) of the table, or of the
    // subtable (29, 30, 31), with the values of its parameters in place of the
    // markers; "" for any other code.
    std::string StatementText(unsigned code) const;

private:
    // What a step of a row asks of its caller: go on with the row, go on
    // with the next row (the row has ended, possibly as an error), or end
    // the job.
    enum class Flow { Go, Next, End };

    // Row processing (Execute.cpp).
    bool RunJob(std::string& error, int& warnings, int& errors);
    bool PrepareChangeStatements(std::string& error);
    Flow RunStartCommands(int& warnings, int& errors);
    // The steps of a source row, in the order ProcessRow takes them.
    Flow LookUpRow(int& operation, int& grade, int& warnings, int& errors);
    Flow ExecuteRowChange(bool insert, bool reinsert, int& warnings, int& errors);
    Flow RunRowCommand(bool insert, int grade, bool reinsert, const FieldList& storedRow,
                       bool& commandsFailed, std::string& commandsError, int& warnings,
                       int& errors);
    Flow RunChangeCommands(int& warnings, int& errors);
    Flow CopySubtableOfRow(int operation, int grade, bool commandsFailed,
                           const std::string& commandsError, int& warnings, int& errors);
    Flow ProcessRow(int& warnings, int& errors);
    bool RunOnDeleteOfFoundRow(int& warnings, int& errors, std::string& error);
    Flow HoldBack(int& warnings, int& errors);
    // Deletes the found row before its re-insert; `deleted` tells whether a
    // row went (one that vanished meanwhile is a warning).
    Flow DeleteForReinsert(int& warnings, int& errors, bool& deleted);
    // Without transactions: the row deleted for its re-insert goes back with
    // the values the destination fields hold, with its detail rows, after
    // its ReDelete command; each failure is a reverse failure.
    void PutBackDeletedRow(int& warnings, int& errors);
    Flow CarryThrough(int& warnings, int& errors);
    void CompensateSubtableFailure(int operation, int grade, bool commandsFlag, int& warnings,
                                   int& errors);
    void RunEndCommands(int& warnings, int& errors);
    bool UndoInsert(int& errors);
    bool UndoUpdate(int& errors);
    void FillFromInsert();
    bool CreateOrDescribeTable(const std::string& owner, const std::string& table,
                               FieldList& destination, const FieldList& fieldMap,
                               const FieldList& source, std::string& error);
    // Dry run of FULL: the rows the reconciliation would have deleted, by
    // key, which the copy then does not find.
    std::string DestKeyText() const;
    bool DeletedInDryRun() const;

    // Batch mode (Batch.cpp). The reason the job runs row by row (a text
    // id), 0 when its rows go in batches; UsesBatches writes the reason to
    // the protocol once. CopyInBatches reads and writes the source rows.
    // EndCommands: all rows done, the end commands follow; NoRows: the
    // source gave none, so they do not; Ended: stopped; Failed: error set.
    enum class BatchEnd { EndCommands, NoRows, Ended, Failed };
    unsigned RowByRowReason() const;
    bool UsesBatches();
    BatchEnd CopyInBatches(long rowCount, int& warnings, int& errors, std::string& error);
    BatchEnd ReadBatches(long rowCount, int& warnings, int& errors, std::string& error);
    bool EvaluateBatchRow();
    // The values the "+" fields hold, kept and put back.
    void KeepNextValues(std::vector<CDataValue>& values) const;
    void RestoreNextValues(const std::vector<CDataValue>& values);
    void KeepBatchRow();
    void SetBatchSource(std::size_t row);
    // Writing the rows kept, after the batch in flight is settled: written
    // and committed, or rolled back and replayed row by row.
    Flow WriteBatch(int& warnings, int& errors);
    // The same for a full batch, which goes in flight where the writer lets
    // the destination write it while the next batch is read.
    Flow SendBatch(int& warnings, int& errors);
    Flow SettleSentBatch(int& warnings, int& errors);
    // A stop takes back what no commit holds yet: the rows kept for the
    // open batch are dropped (they count as not read) and a batch in
    // flight is abandoned.
    void AbandonBatches();
    Flow SettleBatch(std::size_t count, bool written, int& warnings, int& errors);
    // True when every row went as row mode would have sent it, false when
    // the batch is to be rolled back and replayed.
    bool WriteInsertBatch(std::size_t count);
    void DescribeInsertBatch(std::size_t count);
    // The writer of the batch's inserts: COPY where the destination is
    // PostgreSQL and the job only inserts, otherwise the generic one.
    std::unique_ptr<BulkWriter> MakeBatchWriter();
    bool WriteReplaceBatch(std::size_t count);
    // The destination rows of the batch's keys, read at once: `found` gives
    // each batch row its copy in m_batchDest, -1 when there is none.
    bool LookUpBatch(std::size_t count, std::vector<long>& found);
    Flow ReplayBatch(std::size_t count, int& warnings, int& errors);
    // A row of batch mode that goes through the row processing alone.
    Flow ProcessBatchedRow(int& warnings, int& errors);
    // The ledger hears of the rows of a committed batch, in source order.
    void RecordBatch(std::size_t count);

    // Full reconciliation of the destination before the copy
    // (FullReconcile.cpp). Returns true to go on with the copy; false ends
    // the job, with `started` false when it could not start (error set).
    bool Reconcile(std::string& error, bool& started, int& warnings, int& errors);
    // Its phases: read the destination, keeping the rows to delete, then
    // delete the kept rows.
    bool ReadDestination(std::string& error, bool& started, long& rowCount, int& warnings,
                         int& errors);
    bool LookUpSourceRow(long rowNumber, std::string& rowError, int& warnings, int& errors);
    // Batch mode reads a PostgreSQL destination through a cursor on a
    // connection of its own (`reader`) when the destination's connection
    // holds nothing uncommitted: true once `reader` is connected.
    bool ConnectDestReader(ConnectionHandle& reader);
    bool DeleteKeptRows(std::string& error, long rowCount, int& warnings, int& errors);
    // The kept row's values back in the source and destination fields.
    void RestoreKeptRow(std::size_t row);
    // Deletes the kept row whose values the fields hold.
    Flow DeleteKeptRow(int& warnings, int& errors);
    // What the kept rows hold of each row (KeptRows).
    std::vector<std::size_t> KeptDestFields() const;

    // The reconciliation in batch mode (BatchDeletes.cpp): the source is
    // looked up for a batch of destination rows at once, and the kept rows
    // are deleted in transactions of m_batchRows rows. A batch that fails or
    // warns is rolled back and goes row by row through the steps above.
    bool DeletesInBatches() const;
    bool LookUpsInBatches() const;
    void StartSourceBatch();
    // Notes the current destination row for the batch's look-up and looks
    // a full batch up; false ends the job.
    bool QueueDestinationRow(long rowNumber, int& warnings, int& errors);
    bool LookUpSourceBatch(int& warnings, int& errors);
    // The source rows of the batch's keys: `found` gives each distinct key
    // its copy in m_sourceBatch.Found, -1 when there is none; false when the
    // answer is not exact and the rows are to be looked up one by one.
    bool LookUpSourceKeys(std::vector<long>& found);
    // Deletes the current kept row (`row`) inside the open batch of
    // `pending` rows from `first`; a full batch is committed.
    Flow DeleteInBatch(std::size_t row, std::size_t& first, std::size_t& pending, int& warnings,
                       int& errors);
    Flow CommitDeleteBatch(std::size_t first, std::size_t count, int& warnings, int& errors);
    Flow ReplayDeleteBatch(std::size_t first, std::size_t count, int& warnings, int& errors);
    // The destination rows read and waiting for their source look-up.
    struct SourceBatch {
        std::size_t Rows = 0;   // the most it holds
        std::size_t Count = 0;  // rows held
        std::size_t KeyCount = 0;  // of them not alone
        std::vector<long> RowNumbers;
        std::vector<bool> Alone;  // looked up by itself (a NULL key part, no key value)
        // Rows places each: the rows' destination values, the look-up's key
        // values (of the rows not alone) and the source rows found.
        std::vector<CDataValue> Dest;
        std::vector<CDataValue> Keys;
        std::vector<CDataValue> Found;
        std::vector<long> KeyOf;  // each row's distinct key, -1 alone
        KeysLookup Lookup;
    };

    // Subtable of a COMPLEX job (Subtable.cpp). Preparation describes the
    // subtable query and the destination subtable, builds the SELECT texts
    // and checks the subtable commands; the statements are prepared when the
    // job starts. The subtable query is tied to the current master row by
    // its references ("$" a master source field), the subtable condition by
    // "#" references to the master's destination row.
    bool PrepareSubtable(std::string& error);
    bool PrepareSubtableStatements(std::string& error);

    // Copy: mode 1 after a master insert, 2 after a master update, 3 before
    // a master delete, with or without the subtable's own event commands.
    // Pass over: mode 1 carries the master row through, 3 holds it back;
    // only commands run. A failing copy or pass over restores the subtable
    // with undo before it returns false. Restore: walks the subtable row list
    // back, with `undo` also executing the undo statements; each failing step
    // is reported on its own as it happens, and false says that some step
    // failed. With transactions the master row and its detail rows are one
    // unit of work that the caller commits: nothing here commits, and
    // restoring is the rollback of that unit.
    bool CopySubtable(int mode, bool commands, int& warnings, int& errors, std::string& error);
    bool PassOverSubtable(int mode, int& warnings, int& errors, std::string& error);
    bool RestoreSubtable(bool undo, int& warnings, int& errors, std::string& error);

    // The parts of the subtable operations (Subtable.cpp). Each returns
    // false with the error text on a failure; `aborted` tells that the user
    // pressed the abort button, which ends the part as well.
    bool DeleteSubtableRows(int mode, bool commands, int& warnings, int& errors, bool& aborted,
                            std::string& error);
    Flow LookUpSubtableRow(int row, bool commands, bool& insert, int& grade, std::string& text,
                           int& warnings, int& errors, std::string& error);
    bool ExecuteSubtableChange(bool insert, std::string& text, int& warnings, std::string& error);
    Flow RunSubtableRowCommand(int row, int mode, bool insert, bool& commands, bool& commandFailed,
                               std::string& commandError, std::string& text, int& warnings,
                               int& errors, std::string& error);
    bool RunSubtableChangeCommands(std::string& text, int& warnings, int& errors,
                                   std::string& error);
    bool CopySubtableRows(int mode, bool& commands, int& warnings, int& errors, bool& aborted,
                          std::string& error);
    bool DeleteSubtableRow(_ROW_INFO& row, bool commands, int& warnings, int& errors,
                           std::string& error);
    bool PassOverSubtableRows(int mode, int& warnings, int& errors, bool& aborted,
                              std::string& error);
    bool RestoreSubtableRow(_ROW_INFO& row, bool undo, int& errors);
    int RunSubtableCommand(int event, int& warnings, std::string& error);
    bool PollSubtableAbort();
    void SetSubtableRow(const std::string& text);

    // Reporting inside a running job. A row warning is counted and written
    // to the protocol; a row error is also put to the user, and asks to end
    // the job on Cancel or once the job was stopped; a reverse failure is an
    // undo step that failed (code 127 a command, 128 a statement), reported
    // on its own. Row texts get the row's message line in front.
    void SetStep(const std::string& text);
    void ShowRowCounter(long row, long count, int& shownPercent);
    // The row count that ShowRowCounter shows against, 0 where it is not
    // worth a query.
    long CountForProgress(const ConnectionInfo& info, const std::string& select,
                          FieldList& parameters);
    bool PollAbort();
    void RowWarning(std::string text, int& warnings);
    Flow RowError(std::string text, int& errors);
    void ReverseFailure(unsigned code, const std::string& text, int& errors);
    // Runs the reverse command of `event` from `commands`; when it fails, its
    // error is reported as a reverse failure with `code` and the result is false.
    bool RunReverseCommand(CommandList& commands, int event, unsigned code, int& errors);
    // After a failure: true when a connection of the job is gone. The first
    // such failure, `text`, is kept as the job's end (m_lostError): the job
    // stops and reports it once, as a failure to start.
    bool ConnectionGone(const std::string& text);
    // After a lookup in the source's main table failed with `text`: true
    // when the table can no longer be read at all (or a connection is gone),
    // which every further lookup would meet. `text` is then kept as the
    // job's end, once, as a lost connection is.
    bool SourceTableGone(const std::string& text);
    void Commit();
    void WriteMessage(unsigned textId);
    void FreeStatements();

    int m_type;
    ConnectionInfo& m_source;
    ConnectionInfo& m_dest;
    _VSM_INFO& m_job;
    FieldList& m_parameters;

    // A run in parts: the expressions that give a row's part from the key
    // columns of the source query and of the destination table (FULL);
    // empty when the run takes every row.
    std::string m_sourcePart;
    std::string m_destPart;

    // Why the job stopped when a connection or the source's table went away;
    // empty while they stand.
    std::string m_lostError;

    // Switches.
    bool m_ready = false;
    bool m_subtablePresent = false;
    bool m_hasMessageLine = false;
    bool m_searchDest = false;
    bool m_searchSub = false;
    bool m_rowCommands = false;
    bool m_changeCommands = false;
    bool m_subRowCommands = false;
    bool m_subChangeCommands = false;

    // Field lists of the table.
    FieldList m_sourceFields;
    FieldList m_fieldMap;
    FieldList m_destFields;
    FieldList m_sourceParams;     // the source query
    FieldList m_destKeyParams;    // destination SELECT by key
    FieldList m_destAllParams;    // destination SELECT of all rows (FULL)
    FieldList m_sourceKeyParams;  // source SELECT by key (FULL)
    FieldList m_insertParams;
    FieldList m_updateParams;
    FieldList m_deleteParams;

    // Field lists of the subtable.
    FieldList m_sourceSubFields;
    FieldList m_subFieldMap;
    FieldList m_destSubFields;
    FieldList m_subQueryParams;
    FieldList m_sourceSubKeyParams;
    FieldList m_destSubAllParams;
    FieldList m_destSubKeyParams;
    FieldList m_subInsertParams;
    FieldList m_subUpdateParams;
    FieldList m_subDeleteParams;

    // Texts. The tables as the statements name them (quoted where needed,
    // with the job's owner), fixed at preparation.
    std::string m_destTable;
    std::string m_destSubTable;
    std::string m_mainTable;
    std::string m_sourceSelect;  // the source query, references turned into markers
    std::string m_sourceKeySelect;
    std::string m_destAllSelect;
    std::string m_destKeySelect;
    std::string m_insertText;
    std::string m_updateText;
    std::string m_deleteText;
    std::string m_deleteError;  // why the DELETE could not be built (ADD, CREATE)
    std::string m_messageText;  // the prepared message line
    std::string m_subSelect;
    std::string m_sourceSubKeySelect;
    std::string m_destSubAllSelect;
    std::string m_destSubKeySelect;
    std::string m_subInsertText;
    std::string m_subUpdateText;
    std::string m_subDeleteText;
    std::string m_subMainTable;

    // Statements: the source SELECT, the destination SELECT, the three change
    // statements, and the same five of the subtable.
    StatementHandle m_sourceStatement;
    StatementHandle m_destStatement;
    StatementHandle m_insertStatement;
    StatementHandle m_updateStatement;
    StatementHandle m_deleteStatement;
    StatementHandle m_sourceSubStatement;
    StatementHandle m_destSubStatement;
    StatementHandle m_subInsertStatement;
    StatementHandle m_subUpdateStatement;
    StatementHandle m_subDeleteStatement;

    CommandList m_commands;
    CommandList m_subCommands;

    // FULL reconciliation: the destination rows to delete (and in batch
    // mode those waiting for their source look-up). Subtable: the detail
    // rows touched for the current master row.
    KeptRows m_keptRows;
    SourceBatch m_sourceBatch;
    RowLog m_subRows;

    ExecutionContext m_context;
    JobOptions m_options;
    JobLedger m_ledger;
    std::set<std::string> m_dryRunDeleted;

    // Batch mode: the insert values and the source values of the rows read
    // and not yet written (m_batchCount of them), and the writer.
    int m_batchRows = 0;
    std::string m_destConnect;
    bool m_sourceSteps = false;
    FieldList m_batchValues;
    std::vector<CDataValue> m_batchSource;
    std::size_t m_batchCount = 0;
    std::unique_ptr<BulkWriter> m_writer;
    // The batch in flight (m_sentCount rows, 0: none) and its values: only
    // jobs that insert every row they read and count no "+" values send a
    // batch before the one before it is known written, so that the rows
    // read meanwhile never depend on how it ends.
    bool m_overlap = false;
    FieldList m_sentValues;
    std::vector<CDataValue> m_sentSource;
    std::size_t m_sentCount = 0;
    // REPLACE and FULL: the key values of the rows read (m_destKeyParams'
    // values a row), the destination rows found for them (m_batchFound of
    // them) and the SELECT that finds them.
    std::vector<CDataValue> m_batchKeys;
    std::vector<CDataValue> m_batchDest;
    std::size_t m_batchFound = 0;
    KeysLookup m_batchLookup;
    // What each row of the batch being written got (no operation: left
    // unchanged), for the ledger once the batch is committed.
    struct BatchedRow {
        std::optional<RowOperation> Operation;
        RowChange Change;
    };
    std::vector<BatchedRow> m_batchOutcome;
    // The "+" values of the batches, counted in memory, and what the "+"
    // fields held before the current row and before the current batch.
    NextValueCounter m_nextValues;
    std::vector<CDataValue> m_nextRowBefore;
    std::vector<CDataValue> m_nextBatchBefore;
    // The reader of the source rows while a batch run reads them, and of the
    // destination rows while a reconciliation in batches reads them; else null.
    BatchReader* m_reader = nullptr;
    BatchReader* m_destReader = nullptr;
};

}  // namespace vesmar
