// Ids and built-in Russian texts of the editing grid, the pipeline list, the picker, the run start dialog and the parameters dialog.
// Ids run from 63000 to 63999; numbers never change once used, since the
// language file names its texts by them.
#pragma once

#include <span>

#include "res/TextTable.h"

namespace vesmar {

enum DialogTextId : unsigned {
    kDialogTextFirst = 63000,
};

// Every built-in text of this group.
std::span<const TextEntry> DialogTexts();

}  // namespace vesmar
