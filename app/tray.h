// What the main window's tray icon does: a left click hides the window or shows it again (it
// keeps running, timers and all, while hidden; a minimised window is shown and restored), a
// double click does nothing, and a right click or the context-menu key pops up the program menu.
#pragma once

#include <functional>

#include "forms/form.h"

namespace qinghe {

void BindTrayEvents(forms::Form& window, std::function<void()> popUpMenu);

// Hides a visible window, shows (and restores) a hidden or minimised one.
void ToggleVisibility(HWND window);

}  // namespace qinghe
