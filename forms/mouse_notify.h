// The notifications our own control classes (transparent labels, canvases, picture boxes) send to
// their parent as WM_COMMAND, like a static control's STN_CLICKED: the parent's window learns of
// a left press and a left release on them without subclassing.
#pragma once

#include <windows.h>

namespace qinghe::forms {

inline constexpr WORD kNotifyLeftPress = 0x7A01;
inline constexpr WORD kNotifyLeftRelease = 0x7A02;

inline void NotifyParent(HWND control, WORD code) {
    SendMessageW(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code),
                 reinterpret_cast<LPARAM>(control));
}

}  // namespace qinghe::forms
