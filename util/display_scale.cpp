/*
 * Finds a window's DPI with GetDpiForWindow when user32.dll exports it and it returns non-zero,
 * else uses the screen's vertical DPI, or 96 when none is obtained.
 */
#include "util/display_scale.h"

#include "util/win_handles.h"

namespace qinghe {

DisplayScale DisplayScale::Of(HWND window) {
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    // Resolved once at run time instead of linked, so a missing export leaves it null.
    static const auto getDpiForWindow =
        reinterpret_cast<GetDpiForWindowFunction>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpiForWindow && window) {
        if (const UINT dpi = getDpiForWindow(window)) return DisplayScale(static_cast<int>(dpi));
    }
    return OfScreen();
}

DisplayScale DisplayScale::OfScreen() {
    WindowDc screen(nullptr);
    return DisplayScale(screen.Get() ? GetDeviceCaps(screen.Get(), LOGPIXELSY) : kDesignDpi);
}

}  // namespace qinghe
