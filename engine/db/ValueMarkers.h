// The characters that mark a value reference ("^text", ":code", "$name", ...)
// and the value kind each selects: one table for every reader and writer of
// references. Each reader decides which of the kinds it accepts.
#pragma once

#include <initializer_list>
#include <string>

#include "engine/db/FieldInfo.h"

namespace vesmar {

// Value kind of a value marker character ("^" 0 ... "@" 10), or -1 when the
// character is no marker.
int ValueKindOfMarker(char marker);

// The marker of value kind `kind`; '\0' for a number that is no kind.
char MarkerOfValueKind(int kind);

// The markers of `kinds`, for finding the references a reader accepts.
std::string MarkersOf(std::initializer_list<int> kinds);

}  // namespace vesmar
