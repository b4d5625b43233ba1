// Catalog operations: the field lists that describe a job's source result set
// and destination table, which fields are keys, and the lookups in a data
// source's type list. Every statement allocated here is freed before the
// operation returns; owner (schema) names go to catalog calls only, never
// into SQL text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/db/CommandInfo.h"
#include "engine/db/ConnectionInfo.h"
#include "engine/db/FieldInfo.h"
#include "engine/db/References.h"
#include "engine/db/SqlTokens.h"
#include "engine/db/TypeNames.h"
#include "engine/db/TypeInfo.h"

namespace vesmar {

// Where the owner given to DescribeTable and FindKeys came from. With
// `UserName` (the job named no owner and the data source's user name stands
// in for it) a table that the user's schema does not hold is looked for in
// every schema: exactly one holding it is used for the catalog calls, several
// fail with code 109 naming them.
enum class OwnerOrigin { Given, UserName };

// Fills `fields` with the result set columns of `query` (its references
// turned into parameter markers first, checked against `lists`); each value
// buffer is allocated for its column. Code 6 when the statement returns no
// columns. `lists` must not hold `fields`, which is emptied first. With
// `declarations` (a job that creates its table from the result) each column
// taken straight from a table also gets its declared type (DeclaredType),
// NOT NULL as its table declares it, and whether the data source numbers
// it (AutoIncrement).
bool DescribeQuery(const ConnectionInfo& info, const ReferenceLists& lists, FieldList& fields,
                   const std::string& query, std::string& error, bool declarations = false);
// The same with references rewritten unchecked.
bool DescribeQuery(const ConnectionInfo& info, FieldList& fields, const std::string& query,
                   std::string& error);

// The main table of a source query, as the query writes it and as the
// catalog knows it.
struct MainTable {
    std::string Text;           // as the query writes it: "t", "sales.goods", "\"Order Lines\""
    std::string WrittenSchema;  // the schema part as written, empty without one
    std::string WrittenName;    // the table part as written

    // The parts for catalog calls: a quoted part without its quotes, an
    // unquoted one in the case the data source folds names to (none: as
    // written).
    std::string Schema(const ConnectionInfo* info) const;
    std::string Name(const ConnectionInfo* info) const;
};

// The one table of a simple SELECT: "select" (lower case), then either
// alias.* (the alias is taken) or the name after the first "from" that
// stands as a word outside brackets and literals, with its schema when the
// query qualifies it ("sales.goods") and whole when quoted; a second table
// after a comma, or no table, gives code 38.
bool FindMainTable(const std::string& query, MainTable& table, std::string& error);
// The same giving the table as the query writes it.
bool FindMainTable(const std::string& query, std::string& table, std::string& error);

// Sets Flag 1 on the fields that form a unique index of the table (every
// unique index contributes), and gives them the nullability of the table's
// columns where the catalog tells it. Code 81 for an index column not in the
// list, code 5 when nothing was marked.
bool FindKeys(const ConnectionInfo& info, FieldList& fields, const std::string& owner,
              const std::string& table, std::string& error,
              OwnerOrigin origin = OwnerOrigin::Given);

// Describes an existing destination table with its
// keys and merges the field map into it according to `scheme` (0 COLUMNS,
// 1 COPY, 2 COMPLEX). The map is read, not changed.
//
// The table is looked up as written, and when the catalog does not hold that
// name, lower-cased (and upper-cased where the data source keeps names in
// upper case); `catalogTable` receives the name as the catalog holds it,
// which the job's statements then use. Without `keysRequired` a table
// without a unique index is described without keys (ADD and CREATE need
// none).
bool DescribeTable(const ConnectionInfo& info, int scheme, FieldList& destination,
                   const FieldList& fieldMap, const std::string& owner, const std::string& table,
                   std::string& error, OwnerOrigin origin = OwnerOrigin::Given,
                   std::string* catalogTable = nullptr, bool keysRequired = true);

// Describes a table the job will create: columns from the source list
// (COPY, COMPLEX) or the field map (COLUMNS), each with a type the
// destination supports; with COPY and COMPLEX the map then renames and
// overrides the copied columns. Columns are named as CreatedColumnName gives
// it; a table without key fields is described too (it gets no index).
// `sourceDbms` names the source's data source: where the new table lives on
// the same kind, a column keeps its source column's own type name.
bool DescribeNewTable(const ConnectionInfo& info, int scheme, FieldList& destination,
                      const FieldList& fieldMap, const FieldList& source, const std::string& table,
                      std::string& error, const std::string& sourceDbms = {});

// Index of the destination field whose value is taken from the source
// field (subtable: source subtable field) `name`, ignoring case; -1 if none.
int FindReferrer(const FieldList& destination, std::string_view name, bool subtable);

// Points every key field (Flag 1) at the destination field that takes its
// value: ValueKind 6 (subtable 7), ValueIndex and ValueText of that field.
// Code 85 for a key field that no destination field refers to.
bool LinkKeys(FieldList& keys, bool subtable, const FieldList& destination, std::string& error);

// Gives Flag 3 to every destination field that an OnChange command names;
// code 95 for such a field that already has a flag.
bool MarkOnChangeFields(FieldList& destination, const CommandList& commands, std::string& error);

}  // namespace vesmar
