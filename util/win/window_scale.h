// The DisplayScale of a window's monitor, and the DPI message children get once their top-level
// window has taken a new scale.
#pragma once

#include <windows.h>

#include "util/display_scale.h"

namespace qinghe {

// WM_DPICHANGED_AFTERPARENT: sent to child windows (Windows 10 1607 and later) once their
// top-level window has taken its new scale; the headers of the Windows 7 target lack it.
inline constexpr UINT kDpiChangedAfterParent = 0x02E3;

// The scale of the monitor `window` is on: GetDpiForWindow where the system has it (looked up at
// run time, so the program still starts on systems before it), else the screen's.
DisplayScale WindowScale(HWND window);
// The scale of the screen, for what is sized before its window exists.
DisplayScale ScreenScale();

}  // namespace qinghe
