// The program's icons, drawn here with QPainter on a 16-unit grid (no image
// files): one per toolbar command and the program's own icon.
#pragma once

#include <QIcon>

namespace vesmar {

// The icon of a toolbar command; a null icon for a command without one.
QIcon CommandIcon(unsigned command);

// The icons of the buttons that run no menu command: the check mark of an
// "OK" and the insertion of a row before the current one ("Вставить").
QIcon OkIcon();
QIcon InsertRowIcon();

// The program's icon (main window, text viewer frames, notification area).
QIcon ProgramIcon();

}  // namespace vesmar
