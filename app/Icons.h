// The program's icons, drawn here with QPainter on a 16-unit grid (no image
// files): one per toolbar command and the program's own icon.
#pragma once

#include <QIcon>

namespace vesmar {

// The icon of a toolbar command; a null icon for a command without one.
QIcon CommandIcon(unsigned command);

// The program's icon (main window, text viewer frames, notification area).
QIcon ProgramIcon();

}  // namespace vesmar
