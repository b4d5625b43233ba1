// How the program writes table and column names into the SQL texts it
// builds for one data source. A name that the data source reads back as
// itself when it stands unquoted is written as it is; any other name (odd
// characters, a reserved word, letters in a case the data source folds) is
// quoted with the data source's quote character, inner quote characters
// doubled. The decisions are made when a job's statements are built, never
// per row.
#pragma once

#include <string>
#include <string_view>

#include "engine/db/ConnectionInfo.h"

namespace vesmar {

// True when the data source reads `name` unquoted as exactly this name:
// letters, digits and "_" starting with a letter, not a reserved word, and no
// letter in a case that the data source folds unquoted names to the other.
bool IsPlainName(const ConnectionInfo& info, std::string_view name);

// `name` as it goes into an SQL text: as it is when plain, otherwise quoted.
// A data source without a quote character gets every name as it is.
std::string SqlName(const ConnectionInfo& info, const std::string& name);

// The table as statements name it: "owner.table" with both parts written by
// SqlName when an owner is given and the data source puts schemas in table
// definitions, otherwise the table alone.
std::string SqlTableName(const ConnectionInfo& info, const std::string& owner,
                         const std::string& table);

// The names a table and its columns get when the job creates the table
// itself: a name of letters, digits and "_" takes the case the data source
// folds unquoted names to, and a table name is lower-cased where the data
// source keeps names as written (so "Goods" becomes goods as it always did);
// any other name stays as it is and is quoted wherever it is written.
std::string CreatedTableName(const ConnectionInfo& info, const std::string& name);
std::string CreatedColumnName(const ConnectionInfo& info, const std::string& name);

}  // namespace vesmar
