// The names of the ODBC data sources the driver manager knows (user and
// system odbc.ini), for the card's DSN lists.
#pragma once

#include <string>
#include <vector>

namespace vesmar {

// Every data source name in the order the driver manager gives them; empty
// when no ODBC environment can be allocated.
std::vector<std::string> ListDataSources();

}  // namespace vesmar
