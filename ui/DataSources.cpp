/*
 * Asks the ODBC driver manager for its data source names, one call per name, through an
 * environment that lives for this one listing.
 */
#include "ui/DataSources.h"

#include <sql.h>
#include <sqlext.h>

#include "engine/db/Odbc.h"

namespace vesmar {

std::vector<std::string> ListDataSources() {
    std::vector<std::string> names;
    // An environment of its own: the list reflects odbc.ini as it is now.
    EnvironmentHandle environment;
    std::string error;
    if (!environment.Allocate(error))
        return names;
    SQLCHAR name[SQL_MAX_DSN_LENGTH + 1] = {};
    SQLCHAR description[256] = {};
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT descriptionLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    // The first call that does not succeed ends the loop, the end of the list included; names
    // gathered before it are returned.
    while (Succeeded(SQLDataSources(environment.Get(), direction, name, sizeof name, &nameLength,
                                    description, sizeof description, &descriptionLength))) {
        names.emplace_back(reinterpret_cast<const char*>(name));
        direction = SQL_FETCH_NEXT;
    }
    return names;
}

}  // namespace vesmar
