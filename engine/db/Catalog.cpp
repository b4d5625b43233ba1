#include "engine/db/Catalog.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/db/Odbc.h"
#include "engine/db/SqlNames.h"
#include "engine/db/TypeNames.h"
#include "res/AsciiText.h"
#include "res/ErrorText.h"

namespace vesmar {
namespace {

constexpr int kSchemeColumns = 0;
constexpr int kTypeNameBufferSize = 100;
// Digits a number in a column without a precision may have (PostgreSQL's
// numeric takes more; longer numbers fail their row, never cut).
constexpr int kUnconstrainedDigits = 1000;

// ODBC declares its input text as non-const. The result points into `text` without copying, so the
// string must stay alive and unchanged for as long as the driver may read it.
SQLCHAR* Chars(const std::string& text) {
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str()));
}

bool IsTimestampSqlType(int sqlType) {
    return sqlType == SQL_TIMESTAMP || sqlType == SQL_TYPE_TIMESTAMP;
}

bool IsTimeSqlType(int sqlType) {
    return sqlType == SQL_TIME || sqlType == SQL_TYPE_TIME;
}

// sqliteodbc describes every TIME and TIMESTAMP column with no digits of
// the second, but SQLite keeps them as the text they are given (and the
// program reads and writes that text): any fraction.
void TakeSqliteTimeDigits(const ConnectionInfo& info, _FLD_INFO& field) {
    if (info.DbmsName == "SQLite" &&
        (IsTimeSqlType(field.SqlType) || IsTimestampSqlType(field.SqlType))) {
        field.Precision = -1;
    }
}

// Every SQLite integer column holds 64-bit integers, whatever its declared
// type (sqliteodbc describes INTEGER as 32 bits): true when the field became
// a BIGINT.
bool WidenSqliteInteger(const ConnectionInfo& info, _FLD_INFO& field) {
    if (info.DbmsName != "SQLite" || !IsIntegerSqlType(field.SqlType))
        return false;
    field.SqlType = SQL_BIGINT;
    field.Unsigned = 0;
    return true;
}

// A timestamp or time column gets no more digits of the second than its
// data source keeps: MariaDB and PostgreSQL keep microseconds at most (and
// would cut or round more); SQLite keeps the text it is given, all of it.
void LimitStoredFraction(const ConnectionInfo& info, _FLD_INFO& field) {
    TakeSqliteTimeDigits(info, field);
    const bool micro = info.DbmsName == "MariaDB" || info.DbmsName == "MySQL" ||
                       info.DbmsName == "PostgreSQL";
    int most = -1;
    if (micro && (IsTimestampSqlType(field.SqlType) || IsTimeSqlType(field.SqlType)))
        most = 6;
    if (most >= 0 && (field.Precision < 0 || field.Precision > most))
        field.Precision = most;
}

// True when a type name says "unsigned" (MariaDB's "BIGINT UNSIGNED").
bool ContainsUnsigned(std::string_view typeName) {
    static constexpr std::string_view kWord = "unsigned";
    for (std::size_t i = 0; i + kWord.size() <= typeName.size(); ++i) {
        if (EqualsIgnoringCase(typeName.substr(i, kWord.size()), kWord))
            return true;
    }
    return false;
}

// The text of a bound character column: empty for NULL.
std::string ColumnText(const std::vector<char>& buffer, SQLLEN indicator) {
    // The indicator has to be tested first: for a NULL the driver leaves the buffer as it was, so
    // it may still hold the text of the previous row.
    if (indicator == SQL_NULL_DATA)
        return {};
    return std::string(buffer.data());
}

// An optional schema argument of a catalog call: the name, or none.
struct SchemaArg {
    // The default state, a null pointer with length 0, is how a catalog call is told that no
    // schema argument is given. That differs from an empty name, which asks for tables without a
    // schema.
    SQLCHAR* name = nullptr;
    SQLSMALLINT length = 0;
};

// The returned argument borrows the characters of `*schema`, so it must not outlive that string.
SchemaArg MakeSchemaArg(const std::string* schema) {
    if (schema == nullptr)
        return {};
    return {Chars(*schema), SQL_NTS};
}

// A driver may answer SQLTables with no rows when it cannot read its
// catalog at all (SQLite while another program holds a write lock on the
// file). Asking for the table's columns then fails with the driver's own
// reason, which is reported instead of a table that does not exist (code
// 119 around the diagnostic). True when nothing failed.
bool ProbeMissingTable(const ConnectionInfo& info, const std::string* schema,
                       const std::string& table, std::string& error) {
    StatementHandle statement;
    if (!statement.Allocate(info.Handle))
        return true;
    SchemaArg schemaArg = MakeSchemaArg(schema);
    SQLRETURN rc = SQLColumns(statement.Get(), nullptr, 0, schemaArg.name, schemaArg.length,
                              Chars(table), SQL_NTS, nullptr, 0);
    if (Succeeded(rc))
        rc = SQLFetch(statement.Get());
    if (Succeeded(rc) || rc == SQL_NO_DATA)
        return true;
    error = GetErrorText(119, statement.Diagnostic());
    return false;
}

// Runs SQLTables for the table (type "TABLE") under `schema` (none: no
// schema argument). `found` tells whether any row came back; `schemas` collects the
// schema of each row that names exactly this table (the table argument of
// SQLTables is a pattern, so "_" may match other names). A failed call gives
// the driver's diagnostic wrapped in code 119.
bool ListTables(const ConnectionInfo& info, const std::string* schema, const std::string& table,
                bool& found, std::vector<std::string>& schemas, std::string& error,
                std::string* catalogName = nullptr) {
    found = false;
    schemas.clear();
    bool exactName = false;
    StatementHandle statement;
    if (!statement.Allocate(info.Handle)) {
        error = GetErrorText(39);
        return false;
    }
    static const std::string kTableType = "TABLE";
    SchemaArg schemaArg = MakeSchemaArg(schema);
    SQLRETURN rc = SQLTables(statement.Get(), nullptr, 0, schemaArg.name, schemaArg.length,
                             Chars(table), SQL_NTS, Chars(kTableType), SQL_NTS);
    if (!Succeeded(rc)) {
        error = GetErrorText(119, statement.Diagnostic());
        return false;
    }
    const int nameSize = std::max(info.NameBufferSize(), 256);
    std::vector<char> schemaName(nameSize, '\0');
    std::vector<char> tableName(nameSize, '\0');
    SQLLEN schemaIndicator = 0;
    SQLLEN tableIndicator = 0;
    SQLBindCol(statement.Get(), 2, SQL_C_CHAR, schemaName.data(), nameSize, &schemaIndicator);
    SQLBindCol(statement.Get(), 3, SQL_C_CHAR, tableName.data(), nameSize, &tableIndicator);
    while (true) {
        rc = SQLFetch(statement.Get());
        if (rc == SQL_NO_DATA)
            break;
        if (!Succeeded(rc)) {
            error = GetErrorText(119, statement.Diagnostic());
            return false;
        }
        found = true;
        const std::string rowTable = ColumnText(tableName, tableIndicator);
        if (EqualsIgnoringCase(rowTable, table)) {
            // The name as the catalog holds it: the one spelt like the
            // request where there is one (a data source may hold Invoice
            // and invoice side by side).
            if (catalogName != nullptr && !exactName) {
                exactName = rowTable == table;
                if (exactName || catalogName->empty())
                    *catalogName = rowTable;
            }
            std::string name = ColumnText(schemaName, schemaIndicator);
            bool known = false;
            for (const std::string& s : schemas) known = known || s == name;
            if (!known)
                schemas.push_back(name);
        }
    }
    if (!found)
        return ProbeMissingTable(info, schema, table, error);
    return true;
}

// The schema to use for the catalog calls on `table`. The owner itself when
// the data source puts no schemas in table definitions, when the owner was
// given by the job, or when the owner's schema holds the table; otherwise,
// for a user name standing in for an empty owner, the one schema that holds
// the table. `exists` tells whether the table was found at all. Several
// schemas holding it: code 109 naming them.
bool ResolveSchema(const ConnectionInfo& info, const std::string& owner, const std::string& table,
                   OwnerOrigin origin, std::string& schema, bool& useSchema, bool& exists,
                   std::string& error, std::string* catalogName = nullptr) {
    useSchema = info.SchemaInTableDefinition != 0 && !owner.empty();
    schema = owner;
    std::vector<std::string> schemas;
    if (!ListTables(info, useSchema ? &schema : nullptr, table, exists, schemas, error,
                    catalogName)) {
        return false;
    }
    if (exists || !useSchema || origin != OwnerOrigin::UserName)
        return true;

    // Every schema: the schema argument is a pattern. (Some drivers read no
    // schema at all as the current schema only.)
    static const std::string kAnySchema = "%";
    bool anywhere = false;
    if (!ListTables(info, &kAnySchema, table, anywhere, schemas, error, catalogName))
        return false;
    std::sort(schemas.begin(), schemas.end());
    if (schemas.size() == 1) {
        exists = true;
        schema = schemas.front();
        // A data source may hold tables outside any schema.
        useSchema = !schema.empty();
    } else if (schemas.size() > 1) {
        // "t (a.t, b.t)": the user can pick the owner from the message.
        std::string names;
        for (const std::string& s : schemas) {
            if (!names.empty())
                names += ", ";
            names += s + "." + table;
        }
        error = GetErrorText(109, table + " (" + names + ")");
        return false;
    }
    return true;
}

// Sets the keys of `fields` from SQLStatistics on the table; the schema is
// already resolved.
bool MarkUniqueIndexColumns(const ConnectionInfo& info, FieldList& fields,
                            const std::string* schema, const std::string& table,
                            std::string& error) {
    StatementHandle statement;
    if (!statement.Allocate(info.Handle)) {
        error = GetErrorText(39);
        return false;
    }
    SchemaArg schemaArg = MakeSchemaArg(schema);
    // SQL_INDEX_UNIQUE keeps non-unique indexes out of the result. SQL_QUICK lets the driver skip
    // costly row and page counts, which are not read here.
    SQLRETURN rc = SQLStatistics(statement.Get(), nullptr, 0, schemaArg.name, schemaArg.length,
                                 Chars(table), SQL_NTS, SQL_INDEX_UNIQUE, SQL_QUICK);
    if (!Succeeded(rc)) {
        error = GetErrorText(106, statement.Diagnostic());
        return false;
    }
    SQLSMALLINT type = 0;
    SQLLEN typeIndicator = 0;
    const int nameSize = info.NameBufferSize();
    std::vector<char> columnName(nameSize, '\0');
    SQLLEN nameIndicator = 0;
    // Columns 7 and 9 of SQLStatistics are the row's type and the index column's name.
    SQLBindCol(statement.Get(), 7, SQL_C_SSHORT, &type, 0, &typeIndicator);
    SQLBindCol(statement.Get(), 9, SQL_C_CHAR, columnName.data(), nameSize, &nameIndicator);
    int marked = 0;
    while (true) {
        type = 0;
        rc = SQLFetch(statement.Get());
        if (rc == SQL_NO_DATA)
            break;
        if (!Succeeded(rc)) {
            error = GetErrorText(106, statement.Diagnostic());
            return false;
        }
        // Rows of the table's statistics (0) and of clustered (1) or hashed
        // (2) indexes do not count.
        if (typeIndicator == SQL_NULL_DATA || type != SQL_INDEX_OTHER)
            continue;
        // An index over several columns gives one row for each of them, so a unique index on
        // (region, id) marks both fields as keys.
        std::string name = ColumnText(columnName, nameIndicator);
        int index = FindField(fields, name);
        if (index < 0) {
            error = GetErrorText(81, name);
            return false;
        }
        fields[index].Flag = kFlagKey;
        // Counts index rows, not distinct fields: a column in two unique indexes adds 2. That does
        // no harm, as the count is only compared with zero.
        ++marked;
    }
    if (marked == 0) {
        error = GetErrorText(5);
        return false;
    }
    return true;
}

// What the catalog tells of a column beyond its driver's description.
struct ColumnFact {
    std::string Name;
    // "varchar" or "numeric" (PostgreSQL, declared without a size or a
    // precision), "datetime" (MariaDB, with its digits of the second).
    std::string Type;
    int Digits = 0;
};

// Facts of the table's columns that drivers describe otherwise than their
// data source stores them: psqlodbc describes a PostgreSQL varchar without a
// size as 255 characters and a numeric without a precision as 28 digits
// with 6 decimals, although they take texts of any length and numbers of any
// scale; MariaDB's driver does not tell the digits of the second of a
// DATETIME, TIMESTAMP or TIME column. Found by the table's schema, or where none
// is given among the tables visible (PostgreSQL's search path, MariaDB's
// current database). Empty elsewhere and when the catalog does not answer.
std::vector<ColumnFact> CatalogFacts(const ConnectionInfo& info, const std::string* schema,
                                     const std::string& table) {
    std::vector<ColumnFact> facts;
    std::string query;
    if (info.DbmsName == "PostgreSQL") {
        query = std::string(
                    "select a.attname, t.typname, 0 from pg_catalog.pg_attribute a "
                    "join pg_catalog.pg_class c on c.oid = a.attrelid "
                    "join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
                    "join pg_catalog.pg_type t on t.oid = a.atttypid "
                    "where c.relname = ? and ") +
                (schema != nullptr ? "n.nspname = ?" : "pg_catalog.pg_table_is_visible(c.oid)") +
                " and a.attnum > 0 and not a.attisdropped and a.atttypmod < 0"
                " and t.typname in ('varchar', 'numeric')";
    } else if (info.DbmsName == "MariaDB" || info.DbmsName == "MySQL") {
        query = std::string(
                    "select column_name, 'datetime', datetime_precision "
                    "from information_schema.columns where table_name = ? and ") +
                (schema != nullptr ? "table_schema = ?" : "table_schema = database()") +
                " and data_type in ('datetime', 'timestamp', 'time')"
                " and datetime_precision is not null";
    } else {
        return facts;
    }
    StatementHandle statement;
    if (!statement.Allocate(info.Handle))
        return facts;
    SQLHSTMT h = statement.Get();
    SQLLEN tableLength = static_cast<SQLLEN>(table.size());
    SQLLEN schemaLength = schema != nullptr ? static_cast<SQLLEN>(schema->size()) : 0;
    SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, table.size() + 1, 0,
                     Chars(table), tableLength, &tableLength);
    if (schema != nullptr) {
        SQLBindParameter(h, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, schema->size() + 1, 0,
                         Chars(*schema), schemaLength, &schemaLength);
    }
    if (!Succeeded(SQLExecDirect(h, Chars(query), SQL_NTS)))
        return facts;
    std::vector<char> name(std::max(info.NameBufferSize(), 256), '\0');
    std::vector<char> type(kTypeNameBufferSize, '\0');
    SQLINTEGER digits = 0;
    SQLLEN indicators[3] = {};
    SQLBindCol(h, 1, SQL_C_CHAR, name.data(), static_cast<SQLLEN>(name.size()), &indicators[0]);
    SQLBindCol(h, 2, SQL_C_CHAR, type.data(), static_cast<SQLLEN>(type.size()), &indicators[1]);
    SQLBindCol(h, 3, SQL_C_SLONG, &digits, 0, &indicators[2]);
    while (Succeeded(SQLFetch(h))) {
        facts.push_back({ColumnText(name, indicators[0]), ColumnText(type, indicators[1]),
                         indicators[2] == SQL_NULL_DATA ? 0 : static_cast<int>(digits)});
    }
    return facts;
}

// Gives a column the range its data source stores where the driver
// describes it otherwise (SQLite integers), and the catalog's facts apply.
void TakeStoredRange(const ConnectionInfo& info, const std::vector<ColumnFact>& facts,
                     _FLD_INFO& field) {
    if (WidenSqliteInteger(info, field))
        return;
    LimitStoredFraction(info, field);
    for (const ColumnFact& fact : facts) {
        if (fact.Name != field.FieldName)
            continue;
        if (fact.Type == "varchar" &&
            (field.SqlType == SQL_VARCHAR || field.SqlType == SQL_WVARCHAR)) {
            field.SqlType = SQL_LONGVARCHAR;
            field.Length = 0;
        } else if (fact.Type == "numeric" &&
                   (field.SqlType == SQL_NUMERIC || field.SqlType == SQL_DECIMAL)) {
            field.Length = kUnconstrainedDigits;
            field.Precision = -1;
        } else if (fact.Type == "datetime" &&
                   (IsTimestampSqlType(field.SqlType) || IsTimeSqlType(field.SqlType))) {
            field.Precision = fact.Digits;
        }
        return;
    }
}

// Appends one record per column of the table, in the data source's order.
bool ReadColumns(const ConnectionInfo& info, FieldList& fields, const std::string* schema,
                 const std::string& table, std::string& error) {
    StatementHandle statement;
    if (!statement.Allocate(info.Handle)) {
        error = GetErrorText(39);
        return false;
    }
    const std::vector<ColumnFact> facts = CatalogFacts(info, schema, table);
    SchemaArg schemaArg = MakeSchemaArg(schema);
    SQLRETURN rc = SQLColumns(statement.Get(), nullptr, 0, schemaArg.name, schemaArg.length,
                              Chars(table), SQL_NTS, nullptr, 0);
    if (!Succeeded(rc)) {
        error = GetErrorText(117, statement.Diagnostic());
        return false;
    }
    const int nameSize = info.NameBufferSize();
    std::vector<char> columnName(nameSize, '\0');
    std::vector<char> typeName(kTypeNameBufferSize, '\0');
    std::vector<char> tableName(std::max(nameSize, 256), '\0');
    SQLLEN tableIndicator = 0;
    SQLSMALLINT dataType = 0;
    SQLINTEGER columnSize = 0;
    SQLINTEGER decimalDigits = 0;
    SQLSMALLINT nullable = 0;
    SQLLEN indicators[6] = {};
    SQLHSTMT h = statement.Get();
    SQLBindCol(h, 3, SQL_C_CHAR, tableName.data(), static_cast<SQLLEN>(tableName.size()),
               &tableIndicator);
    SQLBindCol(h, 4, SQL_C_CHAR, columnName.data(), nameSize, &indicators[0]);
    SQLBindCol(h, 5, SQL_C_SSHORT, &dataType, 0, &indicators[1]);
    SQLBindCol(h, 6, SQL_C_CHAR, typeName.data(), kTypeNameBufferSize, &indicators[2]);
    SQLBindCol(h, 7, SQL_C_SLONG, &columnSize, 0, &indicators[3]);
    SQLBindCol(h, 9, SQL_C_SLONG, &decimalDigits, 0, &indicators[4]);
    SQLBindCol(h, 11, SQL_C_SSHORT, &nullable, 0, &indicators[5]);
    while (true) {
        dataType = 0;
        columnSize = 0;
        decimalDigits = 0;
        nullable = 0;
        rc = SQLFetch(h);
        if (rc == SQL_NO_DATA)
            break;
        if (!Succeeded(rc)) {
            error = GetErrorText(117, statement.Diagnostic());
            return false;
        }
        // The table argument is a pattern ("_" matches any character, and
        // some data sources match without regard to case): only this
        // table's own columns count.
        if (tableIndicator != SQL_NULL_DATA && ColumnText(tableName, tableIndicator) != table)
            continue;
        _FLD_INFO field;
        field.FieldName = ColumnText(columnName, indicators[0]);
        field.SqlType = NarrowSqlType(indicators[1] == SQL_NULL_DATA ? 0 : dataType);
        field.TypeText = ColumnText(typeName, indicators[2]);
        field.Length = indicators[3] == SQL_NULL_DATA ? 0 : columnSize;
        // A text or byte-string column without a size (SQLite's VARCHAR and
        // BLOB) holds values of any length: it is read and written as long.
        if (field.Length <= 0 && (field.SqlType == SQL_CHAR || field.SqlType == SQL_VARCHAR))
            field.SqlType = SQL_LONGVARCHAR;
        if (field.Length <= 0 && (field.SqlType == SQL_BINARY || field.SqlType == SQL_VARBINARY))
            field.SqlType = SQL_LONGVARBINARY;
        field.Precision = indicators[4] == SQL_NULL_DATA ? 0 : decimalDigits;
        // A timestamp or time whose digits of the second the data source
        // does not tell (MariaDB) may hold any fraction.
        if (indicators[4] == SQL_NULL_DATA &&
            (IsTimestampSqlType(field.SqlType) || IsTimeSqlType(field.SqlType))) {
            field.Precision = -1;
        }
        field.Nullable = indicators[5] == SQL_NULL_DATA ? 0 : nullable;
        field.Unsigned = IsIntegerSqlType(field.SqlType) && ContainsUnsigned(field.TypeText);
        TakeStoredRange(info, facts, field);
        PrepareFieldValue(field);
        fields.push_back(std::move(field));
    }
    return true;
}

bool IsDelimiter(char c, std::string_view set) {
    return set.find(c) != std::string_view::npos;
}

// Gives the key fields the NOT NULL their table's columns have: a result
// set's description often says "nullable" of every column (SQLite), and a
// key that may be NULL costs a slower lookup. Where the catalog does not
// answer, the fields keep what they had.
void TakeKeyNullability(const ConnectionInfo& info, FieldList& fields, const std::string* schema,
                        const std::string& table) {
    FieldList columns;
    std::string ignored;
    if (!ReadColumns(info, columns, schema, table, ignored))
        return;
    for (_FLD_INFO& field : fields) {
        if (field.Flag != kFlagKey)
            continue;
        // Only a NOT NULL is taken: MariaDB's catalog calls an
        // AUTO_INCREMENT key nullable (a NULL inserted there numbers the row).
        const int index = FindField(columns, field.FieldName);
        if (index >= 0 && columns[static_cast<std::size_t>(index)].Nullable == SQL_NO_NULLS)
            field.Nullable = SQL_NO_NULLS;
    }
}

// Where a result column comes from: the table column it is taken from
// straight, as the driver tells it (empty for an expression).
struct ColumnOrigin {
    std::string Schema;
    std::string Table;
    std::string Column;
};

std::string ColumnAttribute(SQLHSTMT h, SQLUSMALLINT column, SQLUSMALLINT attribute) {
    std::vector<char> text(kTypeNameBufferSize * 3, '\0');
    SQLSMALLINT length = 0;
    if (!Succeeded(SQLColAttribute(h, column, attribute, text.data(),
                                   static_cast<SQLSMALLINT>(text.size()), &length, nullptr))) {
        return {};
    }
    return text.data();
}

ColumnOrigin ColumnOriginOf(SQLHSTMT h, SQLUSMALLINT column, _FLD_INFO& field) {
    SQLLEN autoIncrement = SQL_FALSE;
    if (Succeeded(SQLColAttribute(h, column, SQL_DESC_AUTO_UNIQUE_VALUE, nullptr, 0, nullptr,
                                  &autoIncrement))) {
        field.AutoIncrement = autoIncrement == SQL_TRUE ? 1 : 0;
    }
    ColumnOrigin origin;
    origin.Schema = ColumnAttribute(h, column, SQL_DESC_SCHEMA_NAME);
    if (origin.Schema.empty())
        origin.Schema = ColumnAttribute(h, column, SQL_DESC_CATALOG_NAME);
    origin.Table = ColumnAttribute(h, column, SQL_DESC_BASE_TABLE_NAME);
    origin.Column = ColumnAttribute(h, column, SQL_DESC_BASE_COLUMN_NAME);
    return origin;
}

// One column as its table declares it.
struct Declaration {
    std::string Column;
    std::string Type;
    bool NotNull = false;
};

// The declarations of a table's columns from the data source's own
// catalog: PostgreSQL's format_type (sizes, arrays, user-defined types),
// MariaDB's COLUMN_TYPE (enum lists, UNSIGNED), SQLite's declared type.
// Empty where the data source or the catalog does not answer.
std::vector<Declaration> TableDeclarations(const ConnectionInfo& info, const std::string& schema,
                                           const std::string& table) {
    std::vector<Declaration> declarations;
    std::string query;
    std::vector<std::string> arguments = {table};
    if (info.DbmsName == "PostgreSQL") {
        query = std::string(
                    "select a.attname, pg_catalog.format_type(a.atttypid, a.atttypmod), "
                    "case when a.attnotnull then 1 else 0 end "
                    "from pg_catalog.pg_attribute a "
                    "join pg_catalog.pg_class c on c.oid = a.attrelid "
                    "join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
                    "where c.relname = ? and ") +
                (schema.empty() ? "pg_catalog.pg_table_is_visible(c.oid)" : "n.nspname = ?") +
                " and a.attnum > 0 and not a.attisdropped";
    } else if (info.DbmsName == "MariaDB" || info.DbmsName == "MySQL") {
        query = std::string(
                    "select column_name, column_type, case when is_nullable = 'NO' then 1 "
                    "else 0 end from information_schema.columns where table_name = ? and ") +
                (schema.empty() ? "table_schema = database()" : "table_schema = ?");
    } else if (info.DbmsName == "SQLite") {
        // A pragma takes no parameters: the name goes as a quoted literal.
        std::string literal = "'";
        for (char c : table) literal += c == '\'' ? std::string("''") : std::string(1, c);
        // An INTEGER PRIMARY KEY is the row's number: never NULL.
        const std::string list = "pragma_table_info(" + literal + "')";
        query = "select name, type, case when \"notnull\" = 1 or (pk = 1 and upper(type) = "
                "'INTEGER' and (select count(*) from " + list + " where pk > 0) = 1) then 1 "
                "else 0 end from " + list;
        arguments.clear();
    } else {
        return declarations;
    }
    if (!schema.empty() && !arguments.empty())
        arguments.push_back(schema);
    StatementHandle statement;
    if (!statement.Allocate(info.Handle))
        return declarations;
    SQLHSTMT h = statement.Get();
    std::vector<SQLLEN> lengths(arguments.size());
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        lengths[i] = static_cast<SQLLEN>(arguments[i].size());
        SQLBindParameter(h, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR,
                         SQL_VARCHAR, arguments[i].size() + 1, 0, Chars(arguments[i]),
                         lengths[i], &lengths[i]);
    }
    if (!Succeeded(SQLExecDirect(h, Chars(query), SQL_NTS)))
        return declarations;
    std::vector<char> name(std::max(info.NameBufferSize(), 256), '\0');
    std::vector<char> type(4096, '\0');
    SQLINTEGER notNull = 0;
    SQLLEN indicators[3] = {};
    SQLBindCol(h, 1, SQL_C_CHAR, name.data(), static_cast<SQLLEN>(name.size()), &indicators[0]);
    SQLBindCol(h, 2, SQL_C_CHAR, type.data(), static_cast<SQLLEN>(type.size()), &indicators[1]);
    SQLBindCol(h, 3, SQL_C_SLONG, &notNull, 0, &indicators[2]);
    while (Succeeded(SQLFetch(h))) {
        declarations.push_back({ColumnText(name, indicators[0]), ColumnText(type, indicators[1]),
                                indicators[2] != SQL_NULL_DATA && notNull != 0});
    }
    return declarations;
}

// Gives each field taken straight from a table its declared type and the
// NOT NULL of its column; one catalog query per table.
void TakeDeclarations(const ConnectionInfo& info, const std::vector<ColumnOrigin>& origins,
                      FieldList& fields) {
    std::vector<std::pair<std::string, std::vector<Declaration>>> tables;
    for (std::size_t i = 0; i < origins.size() && i < fields.size(); ++i) {
        const ColumnOrigin& origin = origins[i];
        if (origin.Table.empty() || origin.Column.empty())
            continue;
        const std::string key = origin.Schema + '\x1f' + origin.Table;
        auto found = std::find_if(tables.begin(), tables.end(),
                                  [&](const auto& entry) { return entry.first == key; });
        if (found == tables.end()) {
            tables.emplace_back(key, TableDeclarations(info, origin.Schema, origin.Table));
            found = tables.end() - 1;
        }
        for (const Declaration& declaration : found->second) {
            if (declaration.Column != origin.Column)
                continue;
            fields[i].DeclaredType = declaration.Type;
            if (declaration.NotNull)
                fields[i].Nullable = SQL_NO_NULLS;
            break;
        }
    }
}

// The source's own name of a column's type, for messages and for finding
// the same type on the same kind of data source.
std::string SourceTypeName(const _FLD_INFO& column) {
    if (!column.DeclaredType.empty())
        return column.DeclaredType;
    return column.ColumnType.empty() ? column.TypeText : column.ColumnType;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view start) {
    return text.size() >= start.size() && EqualsIgnoringCase(text.substr(0, start.size()), start);
}

// True when the list has an unsigned type of the code.
bool HasUnsigned(const TypeList& types, int code) {
    return std::any_of(types.begin(), types.end(), [code](const _TYPE_INFO& type) {
        return type.DataType == code && type.IsUnsigned != 0;
    });
}

// Index of the type list entry named `name` (ignoring case), or -1.
int TypeNamed(const TypeList& types, std::string_view name) {
    for (std::size_t i = 0; i < types.size(); ++i) {
        if (!name.empty() && EqualsIgnoringCase(types[i].TypeName, name))
            return static_cast<int>(i);
    }
    return -1;
}

// The widest type of a long code (-1 text, -4 bytes): the largest size,
// one without a size counting as the largest; the first listed of equals.
int WidestType(const TypeList& types, int code) {
    int best = -1;
    long long bestSize = -1;
    for (std::size_t i = 0; i < types.size(); ++i) {
        if (!TypeMatches(types[i].DataType, code))
            continue;
        const long long size = types[i].ColumnSize <= 0 ? (1LL << 62) : types[i].ColumnSize;
        if (size > bestSize) {
            best = static_cast<int>(i);
            bestSize = size;
        }
    }
    return best;
}

// The largest size the data source gives a type of the code (0: none said).
int LargestSize(const TypeList& types, int code) {
    int largest = 0;
    for (const _TYPE_INFO& type : types) {
        if (TypeMatches(type.DataType, code))
            largest = std::max(largest, type.ColumnSize);
    }
    return largest;
}

// True when the destination knows a type declared on a data source of its
// own kind: PostgreSQL's user-defined types (an enum, a domain) live in one
// database only.
bool KnowsDeclaredType(const ConnectionInfo& info, const std::string& declared) {
    if (info.DbmsName != "PostgreSQL")
        return true;
    StatementHandle statement;
    if (!statement.Allocate(info.Handle))
        return false;
    SQLHSTMT h = statement.Get();
    SQLLEN length = static_cast<SQLLEN>(declared.size());
    SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, declared.size() + 1, 0,
                     Chars(declared), length, &length);
    static const std::string kQuery = "select pg_catalog.to_regtype(?) is not null";
    if (!Succeeded(SQLExecDirect(h, Chars(kQuery), SQL_NTS)) || !Succeeded(SQLFetch(h)))
        return false;
    char answer[16] = "";
    SQLLEN indicator = 0;
    if (!Succeeded(SQLGetData(h, 1, SQL_C_CHAR, answer, sizeof answer, &indicator)))
        return false;
    return indicator != SQL_NULL_DATA && (answer[0] == '1' || answer[0] == 't');
}

// The type code a new column on another kind of data source is chosen by.
// Byte strings become variable-length (a fixed BINARY pads short values
// with zero bytes), SQLite's BLOB and unbounded texts long; a PostgreSQL
// type its driver does not know (an enum, an array, tsvector, json) is
// kept as its text; a text or byte string longer than the destination's
// sized types takes the long type.
int NewColumnCode(const ConnectionInfo& info, const _FLD_INFO& column,
                  const std::string& sourceDbms) {
    int code = NarrowSqlType(column.SqlType);
    const std::string name = SourceTypeName(column);
    if (sourceDbms == "PostgreSQL" && EqualsIgnoringCase(column.ColumnType, "unknown"))
        return SQL_LONGVARCHAR;
    if (sourceDbms == "PostgreSQL" && EqualsIgnoringCase(column.DeclaredType, "character varying"))
        return SQL_LONGVARCHAR;
    // MariaDB describes an ENUM or SET as a CHAR, which would pad its values.
    if (code == SQL_CHAR && (StartsWithIgnoringCase(column.DeclaredType, "enum(") ||
                             StartsWithIgnoringCase(column.DeclaredType, "set("))) {
        code = SQL_VARCHAR;
    }
    if (code == SQL_BINARY)
        code = SQL_VARBINARY;
    if (sourceDbms == "SQLite" && code == SQL_VARBINARY && name.find('(') == std::string::npos)
        return SQL_LONGVARBINARY;
    if (code == SQL_VARBINARY || code == SQL_VARCHAR) {
        const int largest = LargestSize(info.Types, code);
        if (largest > 0 && column.Length > largest)
            return code == SQL_VARBINARY ? SQL_LONGVARBINARY : SQL_LONGVARCHAR;
    }
    return code;
}

// Gives a new column its type on the destination: on the same kind of data
// source the source's own declaration (or type name, sized where the type
// takes a size); otherwise the closest type the destination offers, the
// widest of a long text or byte string. A user-defined type the destination
// lacks becomes its widest text. False when the destination has none.
bool TakeNewColumnType(const ConnectionInfo& info, const _FLD_INFO& column,
                       const std::string& sourceDbms, bool sameDbms, _FLD_INFO& field) {
    field.Unsigned = column.Unsigned;
    int chosen = -1;
    bool byName = false;
    int code = NarrowSqlType(column.SqlType);
    if (sameDbms && !column.DeclaredType.empty()) {
        if (KnowsDeclaredType(info, column.DeclaredType)) {
            const int named = TypeNamed(info.Types, column.ColumnType);
            field.SqlType = code;
            field.TypeText = named >= 0 ? info.Types[static_cast<std::size_t>(named)].TypeName
                                        : column.ColumnType;
            field.DeclaredType = column.DeclaredType;
            return true;
        }
        code = SQL_LONGVARCHAR;
        chosen = WidestType(info.Types, code);
        field.Unsigned = 0;
    } else if (sameDbms && column.AutoIncrement == 0 && column.Unsigned == 0) {
        // A serial's name would make a new sequence that starts at 1, an
        // unsigned one's would lose its sign.
        chosen = TypeNamed(info.Types, column.ColumnType);
        byName = chosen >= 0;
    }
    // An unsigned BIGINT holds up to 20 digits: where the destination has no
    // unsigned BIGINT it becomes a NUMERIC(20,0), or else a text of 20.
    if (!sameDbms && code == SQL_BIGINT && column.Unsigned != 0 && !HasUnsigned(info.Types, code)) {
        for (const int wide : {SQL_NUMERIC, SQL_DECIMAL, SQL_VARCHAR}) {
            for (std::size_t i = 0; i < info.Types.size() && chosen < 0; ++i) {
                const _TYPE_INFO& type = info.Types[i];
                if (type.DataType == wide && !type.CreateParams.empty() && type.FixedPrecScale == 0)
                    chosen = static_cast<int>(i);
            }
            if (chosen >= 0) {
                field.SqlType = wide;
                field.TypeText = info.Types[static_cast<std::size_t>(chosen)].TypeName;
                field.Length = 20;
                field.Precision = 0;
                field.Unsigned = 0;
                return true;
            }
        }
    }
    // MariaDB's TIMESTAMP holds only 1970 to 2038, in the session's zone:
    // a timestamp of another kind of data source becomes a DATETIME.
    if (chosen < 0 && !sameDbms && IsTimestampSqlType(code) &&
        (info.DbmsName == "MariaDB" || info.DbmsName == "MySQL")) {
        chosen = TypeNamed(info.Types, "DATETIME");
    }
    if (chosen < 0) {
        code = NewColumnCode(info, column, sourceDbms);
        // An unsigned integer takes the next wider signed type where the
        // destination has no unsigned one of its size.
        bool isUnsigned = column.Unsigned != 0;
        if (!sameDbms && isUnsigned && IsIntegerSqlType(code) && !HasUnsigned(info.Types, code)) {
            code = code == SQL_TINYINT    ? SQL_SMALLINT
                   : code == SQL_SMALLINT ? SQL_INTEGER
                                          : SQL_BIGINT;
            isUnsigned = false;
            field.Unsigned = 0;
        }
        chosen = code == SQL_LONGVARCHAR || code == SQL_LONGVARBINARY
                     ? WidestType(info.Types, code)
                     : ChooseType(info.Types, code, SourceTypeName(column), column.Length,
                                  isUnsigned);
    }
    if (chosen < 0)
        return false;
    const _TYPE_INFO& type = info.Types[static_cast<std::size_t>(chosen)];
    // A type taken by its name keeps the source's description (PostgreSQL's
    // driver describes a bool as a text); one chosen by code takes its own.
    field.SqlType = byName ? code : NarrowSqlType(type.DataType);
    field.TypeText = type.TypeName;
    // The same kind of data source names the type as the source does
    // ("timestamp without time zone" where the list says timestamptz).
    if (sameDbms && !byName && column.AutoIncrement == 0 && column.Unsigned == 0 &&
        !column.ColumnType.empty() && !EqualsIgnoringCase(column.ColumnType, "unknown") &&
        TypeMatches(type.DataType, column.SqlType)) {
        field.TypeText = column.ColumnType;
    }
    // PostgreSQL lists only timestamptz, which turns a local time that a
    // change of clocks skips into another: a timestamp without a zone
    // arrives as it left.
    if (!sameDbms && info.DbmsName == "PostgreSQL" && IsTimestampSqlType(field.SqlType) &&
        EqualsIgnoringCase(field.TypeText, "timestamptz")) {
        field.TypeText = "timestamp";
    }
    // A GUID kept as text takes its 36 characters.
    if (column.SqlType == SQL_GUID && field.SqlType != SQL_GUID)
        field.Length = 36;
    return true;
}

}  // namespace

bool DescribeQuery(const ConnectionInfo& info, FieldList& fields, const std::string& query,
                   std::string& error) {
    return DescribeQuery(info, ReferenceLists{}, fields, query, error);
}

bool DescribeQuery(const ConnectionInfo& info, const ReferenceLists& lists, FieldList& fields,
                   const std::string& query, std::string& error, bool declarations) {
    fields.clear();
    std::string statementText = query;
    std::string out;
    if (!ParseReferences(info, lists, nullptr, statementText, out)) {
        error = GetErrorText(115, out);
        return false;
    }
    StatementHandle statement;
    if (!statement.Allocate(info.Handle)) {
        error = GetErrorText(39);
        return false;
    }
    SQLHSTMT h = statement.Get();
    if (!Succeeded(SQLPrepare(h, Chars(statementText), SQL_NTS))) {
        error = statement.Diagnostic();
        return false;
    }
    SQLSMALLINT columns = 0;
    if (!Succeeded(SQLNumResultCols(h, &columns))) {
        error = GetErrorText(117, statement.Diagnostic());
        return false;
    }
    if (columns <= 0) {
        error = GetErrorText(6);
        return false;
    }
    const int nameSize = info.NameBufferSize();
    std::vector<char> name(nameSize, '\0');
    std::vector<ColumnOrigin> origins;
    for (SQLUSMALLINT column = 1; column <= columns; ++column) {
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT dataType = 0;
        SQLULEN columnSize = 0;
        SQLSMALLINT decimalDigits = 0;
        SQLSMALLINT nullable = 0;
        name[0] = '\0';
        SQLRETURN rc = SQLDescribeCol(h, column, reinterpret_cast<SQLCHAR*>(name.data()),
                                      static_cast<SQLSMALLINT>(nameSize), &nameLength, &dataType,
                                      &columnSize, &decimalDigits, &nullable);
        if (!Succeeded(rc)) {
            error = GetErrorText(117, statement.Diagnostic());
            return false;
        }
        _FLD_INFO field;
        field.FieldName = name.data();
        field.SqlType = NarrowSqlType(dataType);
        // Unlimited sizes come back as huge unsigned values; keep them in range.
        field.Length = columnSize > 0x7fffffffU ? 0x7fffffff : static_cast<int>(columnSize);
        field.Precision = decimalDigits;
        field.Nullable = nullable;
        field.TypeText = TypeInfoOf(info, field.SqlType).TypeName;
        std::vector<char> typeName(kTypeNameBufferSize, '\0');
        SQLSMALLINT typeNameLength = 0;
        if (Succeeded(SQLColAttribute(h, column, SQL_DESC_TYPE_NAME, typeName.data(),
                                      kTypeNameBufferSize, &typeNameLength, nullptr))) {
            field.ColumnType = typeName.data();
        }
        if (IsIntegerSqlType(field.SqlType)) {
            SQLLEN isUnsigned = SQL_FALSE;
            if (Succeeded(SQLColAttribute(h, column, SQL_DESC_UNSIGNED, nullptr, 0, nullptr,
                                          &isUnsigned))) {
                field.Unsigned = isUnsigned == SQL_TRUE ? 1 : 0;
            }
        }
        if (declarations)
            origins.push_back(ColumnOriginOf(h, column, field));
        WidenSqliteInteger(info, field);
        TakeSqliteTimeDigits(info, field);
        PrepareFieldValue(field);
        fields.push_back(std::move(field));
    }
    if (declarations)
        TakeDeclarations(info, origins, fields);
    return true;
}

namespace {

bool IsQuote(char c) {
    return c == '"' || c == '`' || c == '[';
}

// A name of the query as the catalog knows it: a quoted name without its
// quotes (a doubled quote inside read as one), an unquoted one in the case
// the data source folds unquoted names to.
std::string CatalogName(const ConnectionInfo* info, std::string_view written) {
    if (!written.empty() && IsQuote(written.front())) {
        const char close = written.front() == '[' ? ']' : written.front();
        std::string name;
        for (std::size_t i = 1; i < written.size(); ++i) {
            if (written[i] == close) {
                if (i + 1 < written.size() && written[i + 1] == close) {
                    name += close;
                    ++i;
                    continue;
                }
                break;
            }
            name += written[i];
        }
        return name;
    }
    if (info != nullptr && info->IdentifierCase == SQL_IC_LOWER)
        return AsciiLower(written);
    if (info != nullptr && info->IdentifierCase == SQL_IC_UPPER)
        return AsciiUpper(written);
    return std::string(written);
}

// One name part at `pos`: a quoted name whole, quotes included, or a token.
std::string NamePart(std::string_view query, std::size_t& pos) {
    while (pos < query.size() && IsDelimiter(query[pos], " \t\r\n")) ++pos;
    if (pos < query.size() && IsQuote(query[pos])) {
        const char close = query[pos] == '[' ? ']' : query[pos];
        std::size_t end = pos + 1;
        while (end < query.size()) {
            if (query[end] == close) {
                if (end + 1 < query.size() && query[end + 1] == close) {
                    end += 2;
                    continue;
                }
                ++end;
                break;
            }
            ++end;
        }
        std::string part(query.substr(pos, end - pos));
        pos = end;
        return part;
    }
    return NextToken(query, pos);
}

// Reads "name" or "schema.name" from `pos` into the main table; its text is
// the piece of the query it stands in.
void ReadTableName(std::string_view query, std::size_t& pos, MainTable& table) {
    while (pos < query.size() && IsDelimiter(query[pos], " \t\r\n")) ++pos;
    const std::size_t start = pos;
    std::string first = NamePart(query, pos);
    std::size_t probe = pos;
    if (!first.empty() && probe < query.size() && query[probe] == '.' && probe + 1 < query.size() &&
        !IsDelimiter(query[probe + 1], " \t\r\n*,")) {
        ++probe;
        std::string second = NamePart(query, probe);
        if (!second.empty()) {
            table.Text = std::string(query.substr(start, probe - start));
            table.WrittenSchema = first;
            table.WrittenName = second;
            pos = probe;
            return;
        }
    }
    table.Text = first;
    table.WrittenName = first;
}

bool IsWordCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// The first "from" of the query that stands as a word outside brackets,
// literals and quoted names ("extract(year from d)" is not it).
std::size_t FindFrom(std::string_view query, std::size_t start) {
    std::size_t pos = start;
    int depth = 0;
    while (pos < query.size()) {
        const char c = query[pos];
        if (c == '\'' || c == '"' || c == '`') {
            const std::size_t end = query.find(c, pos + 1);
            if (end == std::string_view::npos)
                return std::string_view::npos;
            pos = end + 1;
            continue;
        }
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            depth = depth > 0 ? depth - 1 : 0;
        } else if (depth == 0 && query.compare(pos, 4, "from") == 0 &&
                   (pos == 0 || !IsWordCharacter(query[pos - 1])) &&
                   (pos + 4 >= query.size() || !IsWordCharacter(query[pos + 4]))) {
            return pos;
        }
        ++pos;
    }
    return std::string_view::npos;
}

}  // namespace

std::string MainTable::Schema(const ConnectionInfo* info) const {
    return WrittenSchema.empty() ? std::string() : CatalogName(info, WrittenSchema);
}

std::string MainTable::Name(const ConnectionInfo* info) const {
    return CatalogName(info, WrittenName);
}

bool FindMainTable(const std::string& query, MainTable& table, std::string& error) {
    table = MainTable{};
    std::size_t pos = 0;
    if (NextToken(query, pos) != "select") {
        error = GetErrorText(38);
        return false;
    }
    std::size_t afterSelect = pos;
    std::string token = NextToken(query, pos);
    if (pos + 1 < query.size() && query[pos] == '.' && query[pos + 1] == '*') {
        table.Text = token;
        table.WrittenName = token;
        pos += 2;
    } else {
        const std::size_t from = FindFrom(query, afterSelect);
        if (from == std::string::npos) {
            error = GetErrorText(38);
            return false;
        }
        pos = from + 4;
        ReadTableName(query, pos, table);
    }
    // No name after "from", or a second table.
    if (table.Text.empty() || NextToken(query, pos) == ",") {
        table = MainTable{};
        error = GetErrorText(38);
        return false;
    }
    return true;
}

bool FindMainTable(const std::string& query, std::string& table, std::string& error) {
    MainTable found;
    const bool ok = FindMainTable(query, found, error);
    table = found.Text;
    return ok;
}

bool FindKeys(const ConnectionInfo& info, FieldList& fields, const std::string& owner,
              const std::string& table, std::string& error, OwnerOrigin origin) {
    std::string schema = owner;
    bool useSchema = info.SchemaInTableDefinition != 0 && !owner.empty();
    if (useSchema && origin == OwnerOrigin::UserName) {
        bool exists = false;
        if (!ResolveSchema(info, owner, table, origin, schema, useSchema, exists, error)) {
            return false;
        }
    }
    if (!MarkUniqueIndexColumns(info, fields, useSchema ? &schema : nullptr, table, error))
        return false;
    TakeKeyNullability(info, fields, useSchema ? &schema : nullptr, table);
    return true;
}

bool DescribeTable(const ConnectionInfo& info, int scheme, FieldList& destination,
                   const FieldList& fieldMap, const std::string& owner, const std::string& table,
                   std::string& error, OwnerOrigin origin, std::string* catalogTable,
                   bool keysRequired) {
    destination.clear();
    if (table.empty()) {
        error = GetErrorText(4);
        return false;
    }

    // The name as written first; then as the program always looked it up
    // (lower case), and in upper case where the data source folds to it.
    std::vector<std::string> candidates = {table};
    const std::string lowered = AsciiLower(table);
    if (lowered != table)
        candidates.push_back(lowered);
    const std::string upper = AsciiUpper(table);
    if (info.IdentifierCase == SQL_IC_UPPER && upper != table)
        candidates.push_back(upper);
    std::string schema;
    bool useSchema = false;
    bool exists = false;
    std::string name;
    for (const std::string& candidate : candidates) {
        std::string found;
        if (!ResolveSchema(info, owner, candidate, origin, schema, useSchema, exists, error,
                           &found)) {
            return false;
        }
        if (exists) {
            name = found.empty() ? candidate : found;
            break;
        }
    }
    if (!exists) {
        error = GetErrorText(109, table);
        return false;
    }
    if (catalogTable != nullptr)
        *catalogTable = name;
    const std::string* schemaArg = useSchema ? &schema : nullptr;
    if (!ReadColumns(info, destination, schemaArg, name, error))
        return false;

    std::string keysError;
    if (!FindKeys(info, destination, useSchema ? schema : std::string(), name, keysError)) {
        const bool noKey = keysError == GetErrorText(5);
        if (keysRequired || !noKey) {
            error = GetErrorText(110, keysError);
            return false;
        }
    }
    if (destination.empty()) {
        error = GetErrorText(108);
        return false;
    }

    for (_FLD_INFO& field : destination) {
        int index = FindField(fieldMap, field.FieldName);
        if (index < 0) {
            if (scheme == kSchemeColumns) {
                error = GetErrorText(82, field.FieldName);
                return false;
            }
            field.ValueKind = kSameName;
            field.ValueText = field.FieldName;
            continue;
        }
        _FLD_INFO item = fieldMap[index];
        if (scheme != kSchemeColumns) {
            if (field.Flag == kFlagKey) {
                error = GetErrorText(112, field.FieldName);
                return false;
            }
            if (item.ValueKind == kLiteral && item.ValueText.empty()) {
                item.ValueKind = kSameName;
                item.ValueText = field.FieldName;
            }
        }
        field.Flag = item.Flag;
        field.ValueKind = item.ValueKind;
        field.ValueText = item.ValueText;
    }
    return true;
}

bool DescribeNewTable(const ConnectionInfo& info, int scheme, FieldList& destination,
                      const FieldList& fieldMap, const FieldList& source, const std::string& table,
                      std::string& error, const std::string& sourceDbms) {
    destination.clear();
    if (table.empty()) {
        error = GetErrorText(4);
        return false;
    }

    const bool fromSource = scheme != kSchemeColumns;
    const FieldList& columns = fromSource ? source : fieldMap;
    for (const _FLD_INFO& column : columns) {
        _FLD_INFO field;
        field.FieldName = CreatedColumnName(info, column.FieldName);
        field.Length = column.Length;
        field.Precision = column.Precision;
        field.Nullable = column.Nullable;
        field.Flag = column.Flag;
        if (fromSource) {
            field.ValueKind = kSameName;
            field.ValueText = column.FieldName;
        } else {
            field.ValueKind = column.ValueKind;
            field.ValueText = column.ValueText;
        }
        if (!fromSource && field.Flag != kFlagKey)
            field.Nullable = SQL_NULLABLE;
        const bool sameDbms = fromSource && !sourceDbms.empty() && sourceDbms == info.DbmsName;
        if (!TakeNewColumnType(info, column, sourceDbms, sameDbms, field)) {
            const std::string typeName = SourceTypeName(column);
            error = GetErrorText(99, typeName.empty() ? column.FieldName
                                                      : column.FieldName + " (" + typeName + ")");
            return false;
        }
        LimitStoredFraction(info, field);
        PrepareFieldValue(field);
        destination.push_back(std::move(field));
    }

    if (!fromSource)
        return true;

    for (const _FLD_INFO& mapItem : fieldMap) {
        _FLD_INFO item = mapItem;
        int index = -1;
        if (item.ValueKind == kSameName) {
            index = FindField(destination, item.ValueText);
            if (index < 0) {
                error = GetErrorText(83, item.ValueText);
                return false;
            }
            if (destination[index].Flag == kFlagKey) {
                error = GetErrorText(113, destination[index].FieldName);
                return false;
            }
            // Giving a column its own name again is no conflict.
            int existing = FindField(destination, item.FieldName);
            if (existing >= 0 && existing != index) {
                error = GetErrorText(114, item.FieldName);
                return false;
            }
            destination[index].FieldName = CreatedColumnName(info, item.FieldName);
        } else {
            index = FindField(destination, item.FieldName);
            if (index < 0) {
                error = GetErrorText(86, item.FieldName);
                return false;
            }
            if (destination[index].Flag == kFlagKey) {
                error = GetErrorText(112, item.FieldName);
                return false;
            }
            if (item.ValueKind == kLiteral && item.ValueText.empty()) {
                item.ValueKind = destination[index].ValueKind;
                item.ValueText = destination[index].ValueText;
            }
        }
        // A value the map gives may be NULL where the source column's was not.
        if (item.ValueKind != kSameName && destination[index].Flag != kFlagKey)
            destination[index].Nullable = SQL_NULLABLE;
        destination[index].Flag = item.Flag;
        destination[index].ValueKind = item.ValueKind;
        destination[index].ValueText = item.ValueText;
    }
    return true;
}

// If several destination fields take their value from the same source field, the one with the
// lowest index is returned.
int FindReferrer(const FieldList& destination, std::string_view name, bool subtable) {
    const int kind = subtable ? kSourceSubField : kSourceField;
    for (std::size_t i = 0; i < destination.size(); ++i) {
        if (destination[i].ValueKind == kind &&
            EqualsIgnoringCase(destination[i].ValueText, name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Example: for key "id" and a destination whose field 2, "cust_id", takes its value from source
// field id, the key gets ValueIndex 2 and ValueText "cust_id". The index is a position in
// `destination`, so that list must not be reordered afterwards. On failure, keys handled earlier
// stay linked.
bool LinkKeys(FieldList& keys, bool subtable, const FieldList& destination, std::string& error) {
    for (_FLD_INFO& key : keys) {
        if (key.Flag != kFlagKey)
            continue;
        int index = FindReferrer(destination, key.FieldName, subtable);
        if (index < 0) {
            error = GetErrorText(85, key.FieldName);
            return false;
        }
        key.ValueKind = subtable ? kDestSubField : kDestField;
        key.ValueIndex = index;
        key.ValueText = destination[index].FieldName;
    }
    return true;
}

// Meant to run once on a list: a second run with the same commands would meet the flag set by the
// first and fail with code 95. Several commands may name one field, because they are combined into
// `watched` before the flag is tested.
bool MarkOnChangeFields(FieldList& destination, const CommandList& commands, std::string& error) {
    for (_FLD_INFO& field : destination) {
        bool watched = false;
        for (const _CMD_INFO& command : commands) {
            watched = watched || (command.Event == kOnChange &&
                                  EqualsIgnoringCase(command.FieldName, field.FieldName));
        }
        if (!watched)
            continue;
        // A field has a single flag, so a key or otherwise flagged field cannot be watched as
        // well. Fields marked before the failing one keep their new flag.
        if (field.Flag != kFlagNone) {
            error = GetErrorText(95, field.FieldName);
            return false;
        }
        field.Flag = kFlagOnChange;
    }
    return true;
}

}  // namespace vesmar
