// The change statements of a job, built once per job from its destination
// field list: INSERT of every field, UPDATE and DELETE by key, each a text with
// markers and a parameter list whose entries are linked (LinkKind, LinkIndex)
// to destination fields; and the creation of the destination table. A
// parameter list stays bound to the job's statement slots, so it keeps its
// size and order for as long as the job runs.
#pragma once

#include <string>
#include <vector>

#include "engine/db/ConnectionInfo.h"
#include "engine/db/ExecutionContext.h"
#include "engine/db/FieldInfo.h"

namespace vesmar {

// The table comes as statements name it (SqlTableName); field names are
// written by SqlName for the data source of `info`. A key field that may
// be NULL matches NULL too and takes two parameters (KeyCondition).
//
// "insert into <table> (<every field>) values (?,...)" with one
// parameter per field. `subtable` links the parameters to the destination
// subtable (LinkKind 7) instead of the table (6). Code 4 for an empty table
// name. The text and the list are emptied first, and stay empty on failure.
bool BuildInsert(const ConnectionInfo& info, const FieldList& destination, FieldList& parameters,
                 const std::string& table, std::string& statement, bool subtable,
                 std::string& error);

// "update <table> set <f>=?,... where <key>=? and ...": the fields
// flagged neither key nor N are set, the key fields select; parameters in that
// order. Codes 4, 7 (nothing to set), 5 (no key).
bool BuildUpdate(const ConnectionInfo& info, const FieldList& destination, FieldList& parameters,
                 const std::string& table, std::string& statement, bool subtable,
                 std::string& error);

// "delete from <table> where <key>=? and ...". Codes 4, 5.
bool BuildDelete(const ConnectionInfo& info, const FieldList& destination, FieldList& parameters,
                 const std::string& table, std::string& statement, bool subtable,
                 std::string& error);

// Gives each parameter linked to the table (subtable) the value of its
// destination (destination subtable) field, converted to the parameter's
// type; other parameters are left alone. Code 102 naming the field whose
// value does not convert or is missing.
bool CopyLinkedValues(ExecutionContext& context, FieldList& parameters, std::string& error);

// The statements that create a described table, in the order they run:
// the DROP, the CREATE TABLE with the field names (as DescribeNewTable gave
// them) and type names and the sizes the types take, and, when the table has
// key fields, the unique index "<table>_pk" over them. The table is named
// as CreatedTableName gives it, qualified by the owner when one is given.
std::vector<std::string> CreateTableStatements(const ConnectionInfo& info,
                                               const FieldList& destination,
                                               const std::string& owner, const std::string& table);

// Describes the new table (DescribeNewTable) into `destination` and creates
// it on the destination connection, replacing a table of that name (a failed
// DROP is ignored). Codes of DescribeNewTable, then 39, 40 (CREATE TABLE),
// 41 (CREATE UNIQUE INDEX). Where the connection does not commit the DDL by
// itself (autocommit off, or DDL inside transactions) it is committed.
bool CreateTable(const ConnectionInfo& info, int scheme, FieldList& destination,
                 const FieldList& fieldMap, const FieldList& source, const std::string& owner,
                 const std::string& table, std::string& error, const std::string& sourceDbms = {});

}  // namespace vesmar
