// References in SQL texts: a marker character and a name (":CODE", "$NAME",
// "~N", "#N", "!N", "^N"), optionally followed by a type in brackets, each
// turned into the parameter marker "?" and one entry of a parameter list in
// marker order. The lists a reference is looked up in belong to the caller
// and must outlive the call; nothing here keeps a pointer to them.
#pragma once

#include <string>

#include "engine/db/ConnectionInfo.h"
#include "engine/db/FieldInfo.h"

namespace vesmar {

// The lists references are looked up in: the pipeline parameters (":" by
// Code) and the source, source subtable, destination and destination
// subtable fields ("$", "~", "#", "!" by FieldName, ignoring case). A null
// list is not consulted: its references are rewritten without a check and
// get no type from it (ValueIndex -1).
struct ReferenceLists {
    const FieldList* Parameters = nullptr;
    const FieldList* Source = nullptr;
    const FieldList* SourceSub = nullptr;
    const FieldList* Dest = nullptr;
    const FieldList* DestSub = nullptr;
};

// A marker inside a literal ('...'), a quoted name ("...", `...`) or a
// comment is text, and so is a marker followed by a character that cannot
// start a name: it belongs to an operator ("!=", "::"). A name is a run of
// characters up to white space or one of "*(){}[].,;:+-=/><", or a quoted
// name: "..." with "" for a quote inside, as the program writes names of
// other characters into the texts it builds.
//
// The name as a reference writes it: as it is when the reader takes it back
// whole, otherwise quoted.
std::string ReferenceName(const std::string& name);

// Rewrites `statement` in place: every "?" outside literals, quoted names
// and comments removed, call escapes normalised
// ("call p(...)" becomes "{call p(...)}"), every reference replaced by "?"
// and, when `parameters` is given, appended to it (name, kind, index, type,
// length, precision). On success `out` holds the procedure name of a call,
// otherwise it is empty; on failure it holds the error text (codes 3, 32,
// 79, 83, 84, 86, 87, 90, 94, 98, 99, 107).
bool ParseReferences(const ConnectionInfo& info, const ReferenceLists& lists, FieldList* parameters,
                     std::string& statement, std::string& out);
// The same without lists: references are only rewritten into markers.
bool ParseReferences(const ConnectionInfo& info, FieldList* parameters, std::string& statement,
                     std::string& out);

// ParseReferences into `parameters`, then asks the driver for the types of
// the statement's parameters (SQLDescribeParam, or SQLProcedureColumns for a
// procedure call, whose return value is not a parameter) and prepares every
// parameter's value buffer. Text and byte-string buffers are sized by what a
// parameter refers to rather than by an unbounded size a driver may report,
// and a marker that the driver can only describe as text of unbounded size
// keeps the type its reference names. The statement prepared for the
// description is freed before returning. On success `text` holds what
// ParseReferences put in `out`; on failure the error (codes of
// ParseReferences, 39, 118, 120; a failed SQLPrepare leaves just the
// driver's diagnostic).
bool DescribeParameters(const ConnectionInfo& info, const ReferenceLists& lists,
                        FieldList& parameters, const std::string& owner, std::string& statement,
                        std::string& text);
bool DescribeParameters(const ConnectionInfo& info, FieldList& parameters, const std::string& owner,
                        std::string& statement, std::string& text);

}  // namespace vesmar
