// SQL type names: the one table that turns the type names and short codes
// written in pipeline texts into ODBC SQL type codes and back, the default
// value of a parameter by type, and the choice of a type that a data source
// supports. Code 0 means "no type" throughout; the functions keep no state.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "engine/db/ConnectionInfo.h"
#include "engine/db/TypeInfo.h"

namespace vesmar {

// Type code of a full name ("INTEGER") or short code ("I"). The text is
// upper-cased (ASCII letters) and compared exactly, without trimming; 0 when
// no row of the table matches.
int TypeCodeOf(std::string_view text);

// Short code of a type code ("I" for 4); 91, 92 and 93 give "D", "T" and
// "TS"; any other code gives an empty text.
std::string ShortCodeOf(int typeCode);

// Default value text of a parameter of that type: "0" for the numeric types,
// the current local date "%d.%m.%Y", time "%H:%M" or date and time
// "%d.%m.%Y %H:%M" for the date types, empty for everything else.
std::string DefaultValueOf(int typeCode);
// The same at the moment `now` (local time), so callers can fix the clock.
std::string DefaultValueOf(int typeCode, std::time_t now);

// True when a type list entry whose DataType is `listed` can stand for the
// type code `code`: equal codes, the ODBC 2 and ODBC 3 codes of date, time
// and timestamp (9/91, 10/92, 11/93), and the national character types
// -8/-9/-10 for CHAR, VARCHAR and LONGVARCHAR (1/12/-1).
bool TypeMatches(int listed, int code);

// The narrow twin of a national character type: -8 (WCHAR) gives 1, -9
// (WVARCHAR) 12, -10 (WLONGVARCHAR) -1; every other code stays. Applied to
// each type code that arrives from the driver for a column (SQLDescribeCol,
// SQLColumns), since the program reads and writes all text through the
// narrow API.
int NarrowSqlType(int sqlType);

// Index of the type list entry for `dataType`, or -1: the first entry whose
// DataType equals the code, else the first that can stand for it (the
// ODBC 2 and ODBC 3 codes of date, time and timestamp, a national character
// type for its narrow twin).
int FindType(const ConnectionInfo& info, int dataType);
// A copy of that entry, or an empty record when there is none.
_TYPE_INFO TypeInfoOf(const ConnectionInfo& info, int dataType);

// Picks the type to use for `requested` on a data source with the type list
// `types`: the first code of the requested type's substitution list that the
// list supports (see TypeMatches). Returns false, with `chosen` 0, when none
// is supported or `requested` has no substitution list.
bool SubstituteType(const TypeList& types, int requested, int& chosen);

// Picks the type a new column gets for a source column of type `requested`:
// among the types of the substitution list's codes (in list order, each in
// the data source's order) first one whose name is the source type's name,
// then one whose size is at least the source column's, then the first
// listed; each time one of the same sign (UNSIGNED or not) first. Returns
// its index in `types`, or -1 when the data source supports none.
int ChooseType(const TypeList& types, int requested, std::string_view sourceName, int sourceSize,
               bool isUnsigned);

}  // namespace vesmar
