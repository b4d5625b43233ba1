/*
 * Prepares, restores and checks the tables a benchmark run works on. The constructor settles the
 * two connection strings; FillSource loads the source, BuildTemplate lays the starting rows of a
 * mode down once beside the destination, and ResetDestination copies them into a new destination
 * table as often as needed. CompareDestination then reads source and destination side by side.
 * These methods open their own connections, so what they share between calls is the databases and
 * m_templateMode, which links BuildTemplate to ResetDestination.
 */
#include "bench/DataSources.h"

#include <strings.h>
#include <unistd.h>

#include <vector>

#include "bench/BenchTable.h"

namespace vesmar::bench {
namespace {

constexpr const char* kTemplateTable = "bench_tpl";
constexpr long kCommitEvery = 50000;

// "DRIVER={PostgreSQL Unicode}" becomes "DRIVER=PostgreSQL Unicode". Without the quoting a value
// can no longer hold a semicolon, which WithAttribute takes as the end of an item.
std::string WithoutBraces(std::string text) {
    std::erase(text, '{');
    std::erase(text, '}');
    return text;
}

// The connection string with attribute `key` (any letter case) set to
// `value`, appended when absent.
std::string WithAttribute(const std::string& connect, const std::string& key,
                          const std::string& value) {
    std::string result;
    bool found = false;
    std::size_t start = 0;
    // "Server=h;Database=x;;UID=u" with key DATABASE and value y gives
    // "Server=h;DATABASE=y;UID=u": the item keeps its place, takes the key's spelling, and empty
    // items vanish.
    while (start < connect.size()) {
        std::size_t end = connect.find(';', start);
        if (end == std::string::npos)
            end = connect.size();
        std::string item = connect.substr(start, end - start);
        const std::size_t equals = item.find('=');
        if (equals != std::string::npos && equals == key.size() &&
            strncasecmp(item.c_str(), key.c_str(), key.size()) == 0) {
            item = key + "=" + value;
            found = true;
        }
        if (!item.empty())
            result += (result.empty() ? "" : ";") + item;
        start = end + 1;
    }
    if (!found)
        result += (result.empty() ? "" : ";") + key + "=" + value;
    return result;
}

// Inserts rows in transactions of kCommitEvery rows; `next` fills the row
// and returns false when there are no more.
template <typename Next>
void InsertRows(Connection& connection, const std::string& table, Next next) {
    connection.SetAutocommit(false);
    Statement insert(connection);
    insert.Prepare("insert into " + table + " (" + ColumnList() + ") values (?,?,?,?,?,?)");
    BenchRow row;
    // The parameters are bound once to this one row. ODBC reads the buffers at each Execute, so it
    // is enough that next overwrites the row in place.
    for (int c = 0; c < kColumnCount; ++c) BindRowParameter(insert, c + 1, c, row);
    long count = 0;
    while (next(row)) {
        insert.Execute();
        // 120000 rows are committed after 50000 and 100000; the commit behind the loop takes the
        // last 20000.
        if (++count % kCommitEvery == 0)
            connection.Commit();
    }
    connection.Commit();
    connection.SetAutocommit(true);
}

}  // namespace

const char* ModeName(Mode mode) {
    switch (mode) {
        case Mode::Add:
            return "add";
        case Mode::ReplaceSame:
            return "replace-same";
        case Mode::ReplaceChanged:
            return "replace-changed";
        case Mode::Full:
            return "full";
    }
    return "?";
}

const char* ModeCaption(Mode mode) {
    switch (mode) {
        case Mode::Add:
            return "ADD, empty destination";
        case Mode::ReplaceSame:
            return "REPLACE, all rows equal";
        case Mode::ReplaceChanged:
            return "REPLACE, every row changed";
        case Mode::Full:
            return "FULL, 10% del/chg/new";
    }
    return "?";
}

// For SQLite only the strings are set; for PostgreSQL two databases are created at once. The
// environment is kept by reference and must outlive the object, because later methods and the
// destructor connect through it.
DataSources::DataSources(const Environment& environment, Dbms dbms, const std::string& workDir,
                         const std::string& server, const std::string& sqliteOptions)
    : m_environment(environment), m_dbms(dbms) {
    if (dbms == Dbms::Sqlite) {
        const std::string options = sqliteOptions.empty() ? "" : ";" + sqliteOptions;
        m_source = "DRIVER=SQLite3;Database=" + workDir + "/source.db" + options;
        m_dest = "DRIVER=SQLite3;Database=" + workDir + "/dest.db" + options;
        return;
    }
    m_server = WithoutBraces(server);
    // The process id keeps apart the databases of benchmarks running at the same time on one
    // machine; an equal name left by an ended process is dropped first.
    const std::string suffix = std::to_string(getpid());
    m_sourceDatabase = "vesmar_bench_src_" + suffix;
    m_destDatabase = "vesmar_bench_dst_" + suffix;
    {
        Connection admin(m_environment, m_server);
        for (const std::string& name : {m_sourceDatabase, m_destDatabase}) {
            admin.Exec("drop database if exists " + name);
            admin.Exec("create database " + name);
        }
    }
    m_source = WithAttribute(m_server, "DATABASE", m_sourceDatabase);
    m_dest = WithAttribute(m_server, "DATABASE", m_destDatabase);
    // Unqualified tables go into the schema named after the user, the owner
    // that the engine gives its catalog calls.
    for (const std::string& connect : {m_source, m_dest}) {
        Connection connection(m_environment, connect);
        connection.Exec("create schema authorization current_user");
    }
}

DataSources::~DataSources() {
    if (m_dbms != Dbms::Postgres)
        return;
    // A destructor must not let an exception out, or the program terminates. The connection uses
    // m_server as given, since PostgreSQL cannot drop the database a session is connected to;
    // force ends other sessions that still hold it.
    try {
        Connection admin(m_environment, m_server);
        admin.ExecIgnoringFailure("drop database if exists " + m_sourceDatabase + " with (force)");
        admin.ExecIgnoringFailure("drop database if exists " + m_destDatabase + " with (force)");
    } catch (const BenchError&) {
        // The server is gone; nothing left to clean.
    }
}

void DataSources::FillSource(long rows) {
    Connection connection(m_environment, m_source);
    connection.ExecIgnoringFailure(std::string("drop table ") + kSourceTable);
    connection.Exec(CreateTableSql(kSourceTable));
    long i = 0;
    InsertRows(connection, kSourceTable, [&](BenchRow& row) {
        if (++i > rows)
            return false;
        MakeRow(i, row);
        return true;
    });
    // The source needs a unique index: FULL finds the key of its main table by it.
    connection.Exec(std::string("create unique index bench_src_pk on ") + kSourceTable + " (id)");
    if (m_dbms == Dbms::Postgres)
        connection.Exec(std::string("analyze ") + kSourceTable);
}

void DataSources::BuildTemplate(Mode mode, long rows) {
    m_templateMode = mode;
    Connection connection(m_environment, m_dest);
    connection.ExecIgnoringFailure(std::string("drop table ") + kTemplateTable);
    connection.Exec(CreateTableSql(kTemplateTable));
    long i = 0;
    switch (mode) {
        case Mode::Add:
            break;
        case Mode::ReplaceSame:
        case Mode::ReplaceChanged:
            InsertRows(connection, kTemplateTable, [&](BenchRow& row) {
                if (++i > rows)
                    return false;
                MakeRow(i, row);
                if (mode == Mode::ReplaceChanged)
                    ChangeRow(row);
                return true;
            });
            break;
        case Mode::Full:
            // Every tenth source row is missing (to be inserted), every tenth
            // changed (updated), and a tenth of the rows have keys the source
            // does not hold (deleted).
            InsertRows(connection, kTemplateTable, [&](BenchRow& row) {
                // With rows = 100 the keys 10, 20 and so on to 100 are stepped over, 5, 15 and so
                // on to 95 are changed, and 101 to 110 are extra: 90 + 10 = 100 rows. The test i
                // <= rows keeps 110 from being skipped too.
                if (++i % 10 == 0 && i <= rows)
                    ++i;
                if (i > rows + rows / 10)
                    return false;
                MakeRow(i, row);
                if (i <= rows && i % 10 == 5)
                    ChangeRow(row);
                return true;
            });
            break;
    }
}

void DataSources::ResetDestination() {
    Connection connection(m_environment, m_dest);
    connection.ExecIgnoringFailure(std::string("drop table ") + kDestTable);
    connection.Exec(CreateTableSql(kDestTable));
    // m_templateMode starts as Add, so before a BuildTemplate the table stays empty. Otherwise the
    // copy runs inside the database, and no rows pass through the client.
    if (m_templateMode != Mode::Add) {
        connection.Exec(std::string("insert into ") + kDestTable + " (" + ColumnList() +
                        ") select " + ColumnList() + " from " + kTemplateTable);
    }
    // Dropping the old table took its index along, so the name is free again; building it after
    // the copy saves updating it row by row.
    connection.Exec(std::string("create unique index bench_dst_pk on ") + kDestTable + " (id)");
    if (m_dbms == Dbms::Postgres)
        connection.Exec(std::string("analyze ") + kDestTable);
}

// After this, ResetDestination needs a new BuildTemplate for every mode but Add.
void DataSources::DropTemplate() {
    Connection connection(m_environment, m_dest);
    connection.ExecIgnoringFailure(std::string("drop table ") + kTemplateTable);
    if (m_dbms == Dbms::Sqlite)
        connection.ExecIgnoringFailure("vacuum");
}

std::string DataSources::CompareDestination(long rows) {
    Connection source(m_environment, m_source);
    Connection dest(m_environment, m_dest);
    const std::string select = std::string("select ") + ColumnList() + " from ";
    Statement sourceRows(source);
    Statement destRows(dest);
    BenchRow expected;
    BenchRow actual;
    BindRowColumns(sourceRows, expected);
    BindRowColumns(destRows, actual);
    sourceRows.ExecDirect(select + kSourceTable + " order by id");
    destRows.ExecDirect(select + kDestTable + " order by id");
    long differences = 0;
    std::string first;
    bool haveExpected = sourceRows.Fetch();
    bool haveActual = destRows.Fetch();
    while (haveExpected || haveActual) {
        // A merge over two cursors in id order. Source 1, 2, 3 against destination 1, 3, 4 finds 2
        // missing and 4 extra, two differences. The have flags are tested first, because a side
        // that has ended has no id to compare.
        const bool missing = haveExpected && (!haveActual || expected.Id < actual.Id);
        const bool extra = haveActual && (!haveExpected || actual.Id < expected.Id);
        if (!missing && !extra && SameValues(expected, actual)) {
            haveExpected = sourceRows.Fetch();
            haveActual = destRows.Fetch();
            continue;
        }
        ++differences;
        // The text must be made before the next Fetch overwrites the bound rows.
        if (first.empty()) {
            first = missing ? "missing " + RowText(expected)
                    : extra ? "extra " + RowText(actual)
                            : "differs " + RowText(actual) + " <> " + RowText(expected);
        }
        // Only the side that is behind moves on; for equal ids with different values both do.
        if (!extra)
            haveExpected = sourceRows.Fetch();
        if (!missing)
            haveActual = destRows.Fetch();
    }
    sourceRows.CloseCursor();
    destRows.CloseCursor();
    // Two equal tables may both be short of rows, so the count must also be the expected one. When
    // only the count is off, the text reports 0 differences and no first row.
    const long destCount = CountRows(dest, std::string("select count(*) from ") + kDestTable);
    if (differences == 0 && destCount == rows)
        return {};
    return std::to_string(differences) + " differences, " + std::to_string(destCount) +
           " destination rows; first: " + first;
}

}  // namespace vesmar::bench
