// Value references of a job's field lists (destination fields, statement
// parameters, message line references): resolved once per job into indexes
// of the context's lists, then evaluated, compared and converted per row.
// Indexes stay valid only while the lists they point into keep their order
// and size, that is for the life of the job.
#pragma once

#include <string>

#include "engine/db/ExecutionContext.h"
#include "engine/db/FieldInfo.h"
#include "engine/db/References.h"

namespace vesmar {

// Modes of evaluation and comparison.
enum ValueMode { kModeInsert = 1, kModeUpdate = 2, kModeDelete = 3, kModeOther = 4 };

// The context's lists as the reference reader looks names up in them.
ReferenceLists ReferenceListsOf(const ExecutionContext& context);

// Resolves every field's ValueKind and ValueText: parameters and fields into
// ValueIndex ("<" becomes a source or, with `subtable`, a source subtable
// field), function names into their index (ValueText keeps the arguments),
// literal values into Data. Stops at the first failure (codes 79, 80, 83,
// 84, 86, 87, 88, 89, 91).
bool ResolveValues(ExecutionContext& context, FieldList& fields, bool subtable, std::string& error);

// Fills every value from its reference; `mode` is 1, 2, 3 for an INSERT,
// UPDATE, DELETE and 4 otherwise (an UPDATE skips "+" fields and fields
// flagged N). After the first failure the remaining fields get their
// default values, so no statement runs with a previous row's values.
bool EvaluateValues(ExecutionContext& context, FieldList& fields, int mode, std::string& error);

// Compares each field's value (the stored destination row) with the value
// its reference gives, sets Changed and gives the row's grade 0..5 (the
// highest grade of a differing field: 1 plain, key or N, 2 OnChange,
// 3 / 4 F below / above, 5 T). Fields flagged N are skipped in mode 2.
// Comparison values are kept in the context between rows.
bool CompareRow(ExecutionContext& context, FieldList& fields, int mode, int& grade,
                std::string& error);

// Maps the text values taken from source fields (kinds 4 and 5) between the
// OEM and ANSI code pages of the settings: `conversion` 1 OEM to ANSI,
// 2 ANSI to OEM, anything else nothing. Fields flagged N are skipped in
// mode 2; a NULL stays NULL.
void ConvertTexts(ExecutionContext& context, FieldList& fields, int mode, int conversion);

// Checks that the value of every parameter of a numeric, date or time type
// reads as a value of that type (a number, a date in the program's form),
// before any job uses it; an empty value stands for the default and passes.
// Stops at the first that does not with code 100, naming the parameter and
// what is wrong with its value.
bool CheckParameterValues(const FieldList& parameters, std::string& error);

// Default value of every field, last first.
void ResetValues(FieldList& fields);

}  // namespace vesmar
