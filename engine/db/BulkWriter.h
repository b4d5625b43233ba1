// Bulk writing of a batch of rows into the destination table of a job: one
// small interface, one writer per kind of destination. The generic writer
// sends what it is given inside the caller's open transaction and never
// commits; the COPY writer (PostgreSQL) and the SQLite writer (the SQLite
// library) have a connection of their own, on which each batch is one COPY
// or one transaction that commits by itself when it is finished and leaves
// nothing when it fails or is abandoned. Either way, when a write fails the
// caller rolls back its own transaction and nothing of the batch counts as
// written.
#pragma once

#include <sql.h>

#include <cstddef>
#include <memory>
#include <string>

#include "engine/db/ConnectionInfo.h"
#include "engine/db/FieldInfo.h"
#include "engine/db/StatementLimits.h"

namespace vesmar {

class BulkWriter {
public:
    virtual ~BulkWriter() = default;
    // Writes rows [0, rows) of `values`, each the values of the single-row
    // INSERT's parameters in their order (row r, parameter c at
    // r * parameter count + c). 0: all sent; 1: all sent and the data source
    // warned (its text in `error`); -1: failed (the text in `error`). A
    // writer may bind `values` where they are: the list must not grow or
    // shrink while the writer lives, and their indicators are set as sent.
    virtual int Write(FieldList& values, std::size_t rows, std::string& error) = 0;

    // True when Send returns while the data source still writes the rows,
    // so that the caller can make the next batch ready meanwhile.
    virtual bool Overlaps() const { return false; }
    // Write in two halves, one batch at a time: Send starts writing the
    // rows (`values` may change once it returns) and Finish gives what
    // Write would have given for them. Finish without a batch sent gives 0.
    virtual void Send(FieldList& values, std::size_t rows);
    virtual int Finish(std::string& error);
    // Stops the batch sent and not yet finished, so that nothing of it
    // stays: a writer that wrote it into the caller's transaction leaves it
    // to the caller's rollback.
    virtual void Abandon();

private:
    bool m_sent = false;
    int m_outcome = 0;
    std::string m_outcomeError;
};

// The generic writer: one "insert into t (...) values (?,...),(?,...)" per
// run of rows, as many rows as fit under the parameter limit (at most
// `maxRows`), its values bound as parameters. `insertText` is the job's
// single-row INSERT and `parameters` its parameter list, whose types the
// bound values take. Each statement size is prepared once.
std::unique_ptr<BulkWriter> MakeInsertWriter(const ConnectionInfo& info,
                                             const std::string& insertText,
                                             const FieldList& parameters, std::size_t maxRows);

// PostgreSQL's "copy t (...) from stdin" on a connection of its own through
// libpq, made from the ODBC connection string `connect` (or its data
// source): host, port, database, user and password. Each Write is one COPY,
// which commits by itself, so it serves jobs that only insert. Null, with
// libpq's reason in `error`, when that connection cannot be made.
std::unique_ptr<BulkWriter> MakeCopyWriter(const std::string& connect,
                                           const std::string& insertText, std::string& error);

// SQLite's own library on a connection of its own to the database file the
// ODBC connection string `connect` (or its data source) names, the
// single-row INSERT prepared once and stepped per row. Each Write is one
// transaction that commits by itself, so it serves jobs that only insert,
// while the job's own connection `jobConnection` (autocommit off, null for
// none) holds no transaction but reads, which each Write ends first so that
// its lock does not keep the commit waiting. Null, with the
// reason in `error`, when the library cannot be had, the file cannot be
// opened, the INSERT does not prepare, or the driver's settings make it
// store values otherwise.
std::unique_ptr<BulkWriter> MakeSqliteWriter(const std::string& connect, SQLHDBC jobConnection,
                                             const std::string& insertText, std::string& error);

}  // namespace vesmar
