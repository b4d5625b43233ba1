/*
 * Reads table names through the ODBC catalog functions. ListTables opens the connection, asks the
 * driver whether table definitions carry a schema, runs SQLTables with a filter built from that
 * answer, and collects the name column of each fetched row. The two helpers wrap SQLGetInfo, so
 * that a failed query yields zero or an empty string instead of an error.
 */
#include "ui/TableList.h"

#include <sqlext.h>

#include <vector>

#include "res/ErrorText.h"

namespace vesmar {
namespace {

constexpr unsigned kErrorDest = 25;
constexpr unsigned kErrorHandle = 39;
constexpr unsigned kErrorTables = 119;

SQLUSMALLINT InfoNumber(SQLHDBC connection, SQLUSMALLINT item) {
    SQLUSMALLINT value = 0;
    SQLGetInfo(connection, item, &value, sizeof value, nullptr);
    return value;
}

std::string InfoText(SQLHDBC connection, SQLUSMALLINT item) {
    SQLCHAR value[256] = {};
    SQLSMALLINT length = 0;
    if (!Succeeded(SQLGetInfo(connection, item, value, sizeof value, &length)))
        return {};
    return reinterpret_cast<const char*>(value);
}

}  // namespace

bool ListTables(CPageConnection& connection, const std::string& connect, const std::string& owner,
                std::vector<std::string>& tables, std::string& message) {
    tables.clear();
    if (!connection.Open(connect, kErrorDest, message))
        return false;
    const SQLHDBC handle = connection.Get();
    StatementHandle statement;
    if (!statement.Allocate(handle)) {
        message = GetErrorText(kErrorHandle);
        return false;
    }
    // Stays 0 if the driver cannot answer, which leads to a listing without a schema filter.
    SQLUINTEGER usage = 0;
    SQLGetInfo(handle, SQL_SCHEMA_USAGE, &usage, sizeof usage, nullptr);
    std::string schema;
    const bool oneSchema = (usage & SQL_SU_TABLE_DEFINITION) != 0;
    if (oneSchema)
        schema = owner.empty() ? InfoText(handle, SQL_USER_NAME) : owner;
    SQLCHAR type[] = "TABLE";
    // A null name argument means no restriction, so without schemas only the type filter remains.
    const SQLRETURN rc = SQLTables(statement.Get(), nullptr, 0,
                                   oneSchema ? reinterpret_cast<SQLCHAR*>(schema.data()) : nullptr,
                                   oneSchema ? static_cast<SQLSMALLINT>(schema.size()) : 0, nullptr,
                                   0, type, SQL_NTS);
    if (!Succeeded(rc)) {
        message = GetErrorText(kErrorTables);
        return false;
    }
    // One extra byte holds the terminating zero: a reported length of 128 gives 129 bytes, and 0
    // (unknown or unlimited) gives 256.
    auto bufferOf = [handle](SQLUSMALLINT item) {
        const SQLUSMALLINT longest = InfoNumber(handle, item);
        return std::vector<SQLCHAR>((longest > 0 ? longest : 255) + 1);
    };
    std::vector<SQLCHAR> catalog = bufferOf(SQL_MAX_CATALOG_NAME_LEN);
    std::vector<SQLCHAR> schemaName = bufferOf(SQL_MAX_SCHEMA_NAME_LEN);
    std::vector<SQLCHAR> table = bufferOf(SQL_MAX_TABLE_NAME_LEN);
    SQLLEN catalogLength = 0, schemaLength = 0, tableLength = 0;
    // The driver writes into these buffers on each fetch, so they must not be resized or destroyed
    // before the loop ends.
    SQLBindCol(statement.Get(), 1, SQL_C_CHAR, catalog.data(), catalog.size(), &catalogLength);
    SQLBindCol(statement.Get(), 2, SQL_C_CHAR, schemaName.data(), schemaName.size(), &schemaLength);
    SQLBindCol(statement.Get(), 3, SQL_C_CHAR, table.data(), table.size(), &tableLength);
    while (Succeeded(SQLFetch(statement.Get()))) {
        // Only the name is kept, so a name present in two schemas is listed twice.
        if (tableLength != SQL_NULL_DATA)
            tables.emplace_back(reinterpret_cast<const char*>(table.data()));
    }
    return true;
}

}  // namespace vesmar
