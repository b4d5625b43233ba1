// One built-in table of interface texts: ids with their Russian texts. The
// string table gathers every such table; the language file replaces texts by
// the same ids.
#pragma once

namespace vesmar {

struct TextEntry {
    unsigned id;
    const char* text;
};

}  // namespace vesmar
