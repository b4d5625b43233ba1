// Ids and built-in Russian texts of the pipeline card and the pages of its job sheet.
// Ids run from 64000 to 64999; numbers never change once used, since the
// language file names its texts by them.
#pragma once

#include <span>

#include "res/TextTable.h"

namespace vesmar {

enum CardTextId : unsigned {
    kCardTextFirst = 64000,
};

// Every built-in text of this group.
std::span<const TextEntry> CardTexts();

}  // namespace vesmar
