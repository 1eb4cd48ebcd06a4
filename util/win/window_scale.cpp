/*
 * Finds the DPI scale for a window. It uses GetDpiForWindow when user32 exports it, and otherwise
 * the screen DC's vertical DPI, or DisplayScale::kDesignDpi when no screen DC is available.
 */
#include "util/win/window_scale.h"

#include "util/win/handles.h"

namespace qinghe {

DisplayScale WindowScale(HWND window) {
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow =
        reinterpret_cast<GetDpiForWindowFunction>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpiForWindow && window) {
        // A zero result from GetDpiForWindow falls through to the screen scale.
        if (const UINT dpi = getDpiForWindow(window)) return DisplayScale(static_cast<int>(dpi));
    }
    return ScreenScale();
}

DisplayScale ScreenScale() {
    WindowDc screen(nullptr);
    return DisplayScale(screen.Get() ? GetDeviceCaps(screen.Get(), LOGPIXELSY)
                                     : DisplayScale::kDesignDpi);
}

}  // namespace qinghe
