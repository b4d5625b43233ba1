#include "engine/db/ChangeStatements.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdio>

#include "engine/db/Catalog.h"
#include "engine/db/Odbc.h"
#include "engine/db/SelectBuilder.h"
#include "engine/db/SqlNames.h"
#include "res/AsciiText.h"
#include "res/ErrorText.h"

namespace vesmar {
namespace {

std::string Joined(const std::vector<std::string>& items, const char* separator) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            text += separator;
        text += items[i];
    }
    return text;
}

// Read by ParameterFor to choose the value text; Insert and Update are treated alike there.
enum class Statement { Insert, Update, Delete };

// The parameter for destination field `index`, linked back to it.
_FLD_INFO ParameterFor(const FieldList& destination, std::size_t index, Statement statement,
                       bool subtable) {
    const _FLD_INFO& field = destination[index];
    _FLD_INFO parameter;
    parameter.SqlType = field.SqlType;
    parameter.Length = field.Length;
    parameter.Precision = field.Precision;
    parameter.Nullable = field.Nullable;
    parameter.Unsigned = field.Unsigned;
    parameter.Flag = field.Flag;
    parameter.ValueKind = field.ValueKind;
    parameter.ValueIndex = field.ValueIndex;
    parameter.FieldName = field.FieldName;
    parameter.ValueText = statement == Statement::Delete ? field.FieldName : field.ValueText;
    parameter.LinkKind = subtable ? kDestSubField : kDestField;
    parameter.LinkIndex = static_cast<int>(index);
    PrepareFieldValue(parameter);
    return parameter;
}

// Empties both outputs so that a half-built list never leaves a builder, and returns false so that
// callers can write "return Fail(...)".
bool Fail(std::string& error, unsigned code, FieldList& parameters, std::string& statement) {
    parameters.clear();
    statement.clear();
    error = GetErrorText(code);
    return false;
}

// The key list of UPDATE and DELETE: "name=?" per key field, parameters
// added, as many for a key as KeyCondition writes its value.
std::vector<std::string> KeyConditions(const ConnectionInfo& info, const FieldList& destination,
                                       FieldList& parameters, Statement statement, bool subtable) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < destination.size(); ++i) {
        if (destination[i].Flag != kFlagKey)
            continue;
        for (int n = 0; n < KeyValueCount(info, destination[i]); ++n)
            parameters.push_back(ParameterFor(destination, i, statement, subtable));
        keys.push_back(KeyCondition(info, destination[i], "?"));
    }
    return keys;
}

// True when the destination's type list has the type by that name with a
// size to give (CREATE_PARAMS): "bool", "bytea" or "text" take none.
bool TakesSize(const ConnectionInfo& info, const std::string& typeName) {
    for (const _TYPE_INFO& type : info.Types) {
        if (EqualsIgnoringCase(type.TypeName, typeName))
            return !type.CreateParams.empty();
    }
    return false;
}

// The size that follows a type name in CREATE TABLE.
std::string SizeOf(const ConnectionInfo& info, const _FLD_INFO& field) {
    char size[48] = "";
    switch (field.SqlType) {
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_BINARY:
        case SQL_VARBINARY:
            if (TakesSize(info, field.TypeText))
                std::snprintf(size, sizeof size, "(%i)", field.Length);
            break;
        case SQL_NUMERIC:
        case SQL_DECIMAL:
            // A money type has its scale built in and takes no size.
            if (TakesSize(info, field.TypeText) &&
                TypeInfoOf(info, field.SqlType).FixedPrecScale == 0) {
                std::snprintf(size, sizeof size, "(%i,%i)", field.Length, field.Precision);
            }
            break;
        case SQL_TIMESTAMP:
        case SQL_TYPE_TIMESTAMP:
        case SQL_TIME:
        case SQL_TYPE_TIME:
            // MariaDB's DATETIME and TIME keep no fraction of a second unless
            // told how many digits: as many as the source has (all six it
            // can hold where the source does not say).
            if (info.DbmsName == "MariaDB" || info.DbmsName == "MySQL") {
                const int digits = field.Precision < 0 ? 6 : std::min(field.Precision, 6);
                if (digits > 0)
                    std::snprintf(size, sizeof size, "(%i)", digits);
            }
            // PostgreSQL's TIME keeps six digits unless told fewer: as many
            // as the source has, so the copy holds what the source holds.
            if (info.DbmsName == "PostgreSQL" &&
                (field.SqlType == SQL_TIME || field.SqlType == SQL_TYPE_TIME) &&
                field.Precision >= 0 && field.Precision < 6) {
                std::snprintf(size, sizeof size, "(%i)", field.Precision);
            }
            break;
        default:
            break;
    }
    return size;
}

// The text is taken by value because SQLExecDirect wants a non-const pointer; data() is
// null-terminated, as SQL_NTS requires.
SQLRETURN ExecuteText(StatementHandle& statement, std::string text) {
    return SQLExecDirect(statement.Get(), reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
}

// The column that the data source refuses to create, "name type\n", found
// by creating the table with each column alone (and dropping it again);
// empty when every column alone is taken.
std::string RefusedColumn(const ConnectionInfo& info, StatementHandle& statement,
                          const FieldList& destination, const std::string& owner,
                          const std::string& table, bool manual) {
    for (const _FLD_INFO& field : destination) {
        FieldList alone = {field};
        alone[0].Flag = kFlagNone;
        const std::vector<std::string> texts = CreateTableStatements(info, alone, owner, table);
        const bool taken = Succeeded(ExecuteText(statement, texts[1]));
        SQLFreeStmt(statement.Get(), SQL_CLOSE);
        if (taken) {
            ExecuteText(statement, texts[0]);
            SQLFreeStmt(statement.Get(), SQL_CLOSE);
        }
        if (manual)
            SQLEndTran(SQL_HANDLE_DBC, info.Handle, taken ? SQL_COMMIT : SQL_ROLLBACK);
        if (!taken) {
            const std::string type =
                field.DeclaredType.empty() ? field.TypeText + SizeOf(info, field) : field.DeclaredType;
            return field.FieldName + " " + type + "\n";
        }
    }
    return {};
}

bool AutocommitOff(SQLHDBC connection) {
    // Preset to "on", the ODBC default, and a failed query also counts as on, so CreateTable then
    // does not treat the connection as manual.
    SQLULEN mode = SQL_AUTOCOMMIT_ON;
    if (!Succeeded(SQLGetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT, &mode, 0, nullptr))) {
        return false;
    }
    return mode == SQL_AUTOCOMMIT_OFF;
}

}  // namespace

bool BuildInsert(const ConnectionInfo& info, const FieldList& destination, FieldList& parameters,
                 const std::string& table, std::string& statement, bool subtable,
                 std::string& error) {
    parameters.clear();
    statement.clear();
    if (table.empty())
        return Fail(error, 4, parameters, statement);
    std::vector<std::string> names;
    std::vector<std::string> markers;
    for (std::size_t i = 0; i < destination.size(); ++i) {
        parameters.push_back(ParameterFor(destination, i, Statement::Insert, subtable));
        names.push_back(SqlName(info, destination[i].FieldName));
        markers.emplace_back("?");
    }
    statement = "insert into " + table + " (" + Joined(names, ",") + ") values (" +
                Joined(markers, ",") + ")";
    return true;
}

bool BuildUpdate(const ConnectionInfo& info, const FieldList& destination, FieldList& parameters,
                 const std::string& table, std::string& statement, bool subtable,
                 std::string& error) {
    parameters.clear();
    statement.clear();
    if (table.empty())
        return Fail(error, 4, parameters, statement);
    std::vector<std::string> sets;
    for (std::size_t i = 0; i < destination.size(); ++i) {
        const int flag = destination[i].Flag;
        if (flag == kFlagKey || flag == kFlagN)
            continue;
        parameters.push_back(ParameterFor(destination, i, Statement::Update, subtable));
        sets.push_back(SqlName(info, destination[i].FieldName) + "=?");
    }
    if (sets.empty())
        return Fail(error, 7, parameters, statement);
    const std::vector<std::string> keys =
        KeyConditions(info, destination, parameters, Statement::Update, subtable);
    if (keys.empty())
        return Fail(error, 5, parameters, statement);
    statement = "update " + table + " set " + Joined(sets, ",") + " where " + Joined(keys, " and ");
    return true;
}

bool BuildDelete(const ConnectionInfo& info, const FieldList& destination, FieldList& parameters,
                 const std::string& table, std::string& statement, bool subtable,
                 std::string& error) {
    parameters.clear();
    statement.clear();
    if (table.empty())
        return Fail(error, 4, parameters, statement);
    const std::vector<std::string> keys =
        KeyConditions(info, destination, parameters, Statement::Delete, subtable);
    if (keys.empty())
        return Fail(error, 5, parameters, statement);
    statement = "delete from " + table + " where " + Joined(keys, " and ");
    return true;
}

bool CopyLinkedValues(ExecutionContext& context, FieldList& parameters, std::string& error) {
    for (_FLD_INFO& parameter : parameters) {
        const FieldList* fields = nullptr;
        if (parameter.LinkKind == kDestField) {
            fields = context.DestFields;
        } else if (parameter.LinkKind == kDestSubField) {
            fields = context.DestSubFields;
        } else {
            continue;
        }
        // Checked before indexing, since the context's lists are not the ones the parameter was
        // built from by type, only by position. The message names the parameter because there is
        // no field to name.
        if (fields == nullptr || parameter.LinkIndex < 0 ||
            parameter.LinkIndex >= static_cast<int>(fields->size())) {
            error = GetErrorText(102, parameter.FieldName);
            return false;
        }
        const _FLD_INFO& field = (*fields)[static_cast<std::size_t>(parameter.LinkIndex)];
        // Converts into the parameter's own buffer. A failure stops the loop, and parameters
        // before this one already hold their new values.
        if (!parameter.Data.Convert(field.Data)) {
            error = GetErrorText(102, field.FieldName);
            return false;
        }
    }
    return true;
}

std::vector<std::string> CreateTableStatements(const ConnectionInfo& info,
                                               const FieldList& destination,
                                               const std::string& owner, const std::string& table) {
    const std::string name = CreatedTableName(info, table);
    const std::string written = SqlTableName(info, owner, name);
    std::vector<std::string> columns;
    std::vector<std::string> keys;
    for (const _FLD_INFO& field : destination) {
        // A declaration taken from the same kind of data source is whole.
        const std::string type =
            field.DeclaredType.empty() ? field.TypeText + SizeOf(info, field) : field.DeclaredType;
        const char* notNull = field.Nullable == SQL_NO_NULLS ? " not null" : "";
        columns.push_back(SqlName(info, field.FieldName) + " " + type + notNull);
        if (field.Flag == kFlagKey)
            keys.push_back(SqlName(info, field.FieldName));
    }
    std::vector<std::string> texts = {
        "drop table " + written,
        "create table " + written + " (" + Joined(columns, ",") + ")",
    };
    // A table without keys gets no unique index.
    if (!keys.empty()) {
        texts.push_back("create unique index " + SqlName(info, name + "_pk") + " on " + written +
                        " (" + Joined(keys, ",") + ")");
    }
    return texts;
}

bool CreateTable(const ConnectionInfo& info, int scheme, FieldList& destination,
                 const FieldList& fieldMap, const FieldList& source, const std::string& owner,
                 const std::string& table, std::string& error, const std::string& sourceDbms) {
    if (!DescribeNewTable(info, scheme, destination, fieldMap, source, table, error, sourceDbms))
        return false;
    const std::vector<std::string> texts = CreateTableStatements(info, destination, owner, table);

    StatementHandle statement;
    if (!statement.Allocate(info.Handle)) {
        error = GetErrorText(39);
        return false;
    }
    // Without autocommit the DDL would wait for a commit that nothing else
    // gives, and where DDL is transactional it is committed along with it.
    const bool manual = AutocommitOff(info.Handle);
    const bool commit = manual || info.TxnCapable == SQL_TC_ALL;

    // The table need not exist. A data source that aborts the transaction
    // on a failed statement (PostgreSQL) would then refuse the CREATE, so the
    // failed DROP is rolled back first.
    if (!Succeeded(ExecuteText(statement, texts[0])) && manual) {
        SQLEndTran(SQL_HANDLE_DBC, info.Handle, SQL_ROLLBACK);
    }
    SQLFreeStmt(statement.Get(), SQL_CLOSE);

    bool ok = true;
    if (!Succeeded(ExecuteText(statement, texts[1]))) {
        const std::string diagnostic = statement.Diagnostic();
        SQLFreeStmt(statement.Get(), SQL_CLOSE);
        if (manual)
            SQLEndTran(SQL_HANDLE_DBC, info.Handle, SQL_ROLLBACK);
        error = GetErrorText(40, RefusedColumn(info, statement, destination, owner, table, manual) +
                                     diagnostic);
        ok = false;
    } else if (texts.size() > 2) {
        SQLFreeStmt(statement.Get(), SQL_CLOSE);
        if (!Succeeded(ExecuteText(statement, texts[2]))) {
            error = GetErrorText(41, statement.Diagnostic());
            ok = false;
        }
    }
    statement.Free();
    // What ran stands, as it would with autocommit: a failed CREATE leaves
    // the old table dropped.
    if (commit)
        SQLEndTran(SQL_HANDLE_DBC, info.Handle, SQL_COMMIT);
    return ok;
}

}  // namespace vesmar
