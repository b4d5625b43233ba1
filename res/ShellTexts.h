// Ids and built-in Russian texts of the desktop program's shell: main frame, menus, toolbars, status bar, run windows, text viewer, about box, property sheet and settings pages.
// Ids run from 62000 to 62999; numbers never change once used, since the
// language file names its texts by them.
#pragma once

#include <span>

#include "res/TextTable.h"

namespace vesmar {

enum ShellTextId : unsigned {
    kShellTextFirst = 62000,
};

// Every built-in text of this group.
std::span<const TextEntry> ShellTexts();

}  // namespace vesmar
