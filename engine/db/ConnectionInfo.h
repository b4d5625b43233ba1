// The connection information record: an open connection's handle with the
// data source's SQLGetInfo answers and its type list. The run driver owns one
// per connection for the length of a run; every job of the run reads it.
#pragma once

#include <sql.h>

#include <map>
#include <set>
#include <string>

#include "engine/db/TypeInfo.h"

namespace vesmar {

struct ConnectionInfo {
    SQLHDBC Handle = SQL_NULL_HDBC;
    std::string UserName;
    std::string DbmsName;
    std::string DbmsVersion;
    std::string DriverName;
    std::string DriverVersion;
    std::string OdbcVersion;
    std::string DriverOdbcVersion;
    int MaxColumnNameLen = 0;
    int CanDescribeParam = 0;
    int CanProcedureColumns = 0;
    int TxnCapable = 0;
    int SchemaInProcedureCall = 0;
    int SchemaInTableDefinition = 0;
    // How names are written in SQL texts (SqlNames.h): the quote character
    // (SQL_IDENTIFIER_QUOTE_CHAR, empty or a blank for none), the reserved
    // words in upper case (SQL_KEYWORDS and the ODBC list) and the case of
    // unquoted names (SQL_IDENTIFIER_CASE, 0 when unanswered).
    std::string IdentifierQuote;
    std::set<std::string> Keywords;
    int IdentifierCase = 0;
    // The answers the program collects but never reads, by information name.
    std::map<std::string, long> OtherInfo;
    std::string OuterJoins;
    TypeList Types;

    // Size of a buffer that receives a column name from the catalog.
    int NameBufferSize() const { return (MaxColumnNameLen > 0 ? MaxColumnNameLen : 255) + 1; }
};

// Fills the record from an open connection. Never fails: unanswered
// information leaves a member at 0 or empty.
void LoadConnectionInfo(SQLHDBC connection, ConnectionInfo& info);

}  // namespace vesmar
