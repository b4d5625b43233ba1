// Whether the desktop program can open its windows: checked before the Qt
// application object exists, since Qt ends the process when its platform
// cannot connect.
#pragma once

namespace vesmar {

// True when the platform Qt will use can show windows: a platform named by
// QT_QPA_PLATFORM other than xcb and wayland (offscreen, vnc...), a reachable
// X display (DISPLAY), or a Wayland socket (WAYLAND_DISPLAY).
bool HasDisplay();

}  // namespace vesmar
