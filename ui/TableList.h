// The table names of the destination's catalog for the table page's list:
// tables of type "TABLE" of one schema where the data source uses schemas in
// table definitions, of every schema otherwise.
#pragma once

#include <string>
#include <vector>

#include "ui/PageConnection.h"

namespace vesmar {

// Opens `connection` on `connect` when needed (code 25 on failure) and
// fills `tables`. The schema is `owner`, or the connection's user name when
// `owner` is empty. Code 39 without a statement, 119 when the catalog call
// fails; `tables` is then empty.
bool ListTables(CPageConnection& connection, const std::string& connect, const std::string& owner,
                std::vector<std::string>& tables, std::string& message);

}  // namespace vesmar
