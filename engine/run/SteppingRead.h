// The SQLite driver holds a whole result set in memory unless it reads row
// by row (its connection attribute StepAPI=1), and the PostgreSQL driver does
// unless it reads through a cursor (UseDeclareFetch=1, Fetch=rows a time);
// without the cursor it even holds the result twice while it reads it. A
// batch run turns this on for a source of either that does not say
// otherwise, unless the source is the destination's own database: a
// stepping read keeps the SQLite file locked, and the destination's writes
// would wait for it; a cursor keeps a transaction open on the source.
#pragma once

#include <string>

#include "engine/db/CursorRead.h"

namespace vesmar {

// The source connection string to connect with in a batch run: `source`
// with ";StepAPI=1" or ";UseDeclareFetch=1;Fetch=N" added where the rule
// above asks for it, else `source`. A data source name is looked up in the
// ODBC data source files.
std::string WithSteppingRead(const std::string& source, const std::string& dest);

}  // namespace vesmar
