// Hover tracking of skinned controls: which kind of control is hot, and the mouse-leave and
// hover notices the controls ask Windows for.
#pragma once

#include <windows.h>

namespace qinghe::skin {

// Kind codes of HotKind: which list HotControl indexes.
enum HotKindCode : int {
    kHotButton = 0,
    kHotEdit = 1,
    kHotTrackbar = 2,
    kHotCombo = 3,
    kHotList = 4,
    kHotUpDown = 8,
    kHotHeader = 9,
};

// Asks for one WM_MOUSELEAVE when the pointer leaves the control.
void RequestMouseLeave(HWND control);
// Asks for one WM_MOUSEHOVER as soon as the pointer rests (a 1 ms hover time) and one
// WM_MOUSELEAVE when it leaves the window. The WM_MOUSEHOVER handler calls KeepTrackingLeave.
void RequestMouseHoverAndLeave(HWND window);
// After the hover: goes on waiting for WM_MOUSELEAVE alone. Wine watches the pointer with a timer
// of the hover time for as long as tracking lasts; left at 1 ms it would wake the program some
// sixty times a second while the pointer rests on the window.
void KeepTrackingLeave(HWND window);

}  // namespace qinghe::skin
