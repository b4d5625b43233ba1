// The SQLite driver holds a whole result set in memory unless it reads row
// by row (its connection attribute StepAPI=1). A batch run turns that on for
// an SQLite source that does not say otherwise, unless the source is the
// destination's own database file: a stepping read keeps the file locked,
// and the destination's writes would wait for it.
#pragma once

#include <string>

namespace vesmar {

// The source connection string to connect with in a batch run: `source`
// with ";StepAPI=1" added where the rule above asks for it, else `source`.
// A data source name is looked up in the ODBC data source files.
std::string WithSteppingRead(const std::string& source, const std::string& dest);

}  // namespace vesmar
