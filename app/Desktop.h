// The desktop program: the Qt application, the GUI run feedback, the main
// window with its placement, the about box at start-up, then the event loop.
#pragma once

#include "app/Startup.h"

namespace vesmar {

// Needs a display (HasDisplay). `languageFailed`: the English file could
// not be loaded at start-up, which the user is told in a box.
int RunDesktop(int argc, char** argv, bool languageFailed, const CommandInstaller& installCommands);

// Places the main window as stored under "Software/Vesmar/3.3/Settings"
// (FrameX, FrameY, FrameW, FrameH: the outer rectangle; defaults 100, 100,
// 600 and 400).
void RestoreMainPlacement(CMainFrame& frame);

}  // namespace vesmar
