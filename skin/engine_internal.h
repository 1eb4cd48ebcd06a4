// Fixed measures of the frame and small helpers shared by the engine's own source files.
#pragma once

#include <windows.h>

#include <cmath>

#include "imaging/gdiplus.h"

namespace qinghe::skin {

inline constexpr int kCaptionButtonWidth = 26;
inline constexpr int kCloseButtonWidth = 38;
inline constexpr int kCloseButtonBoxWidth = 40;  // hit and glow box of the close button
inline constexpr int kCaptionButtonHeight = 18;
inline constexpr int kButtonPitch = 27;  // button width and a one-pixel gap
inline constexpr int kButtonRowHeight = 22;
inline constexpr int kAppIconSize = 17;
inline constexpr int kCornerZone = 11;  // sizing corners: coordinates 0 … 10 from each corner
inline constexpr UINT kFadeTimerPeriod = 20;
inline constexpr int kFadeSteps = 8;
inline constexpr int kFadeAlphaStep = 30;

inline SIZE ClientSize(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return {client.right - client.left, client.bottom - client.top};
}

inline SIZE WindowSize(HWND window) {
    RECT bounds{};
    GetWindowRect(window, &bounds);
    return {bounds.right - bounds.left, bounds.bottom - bounds.top};
}

inline RECT ToRect(const Gdiplus::RectF& r) {
    return {static_cast<LONG>(r.X), static_cast<LONG>(r.Y), static_cast<LONG>(r.X + r.Width),
            static_cast<LONG>(r.Y + r.Height)};
}

// The smallest whole rectangle that holds `r`.
inline RECT ToWholeRect(const Gdiplus::RectF& r) {
    return {static_cast<LONG>(std::floor(r.X)), static_cast<LONG>(std::floor(r.Y)),
            static_cast<LONG>(std::ceil(r.X + r.Width)),
            static_cast<LONG>(std::ceil(r.Y + r.Height))};
}

// The pointer position packed in a mouse message: signed 16-bit x and y.
inline POINT PointerFrom(LPARAM lParam) {
    return {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

// Keeps the visible child windows (except those with WS_EX_TRANSPARENT) out of `dc`'s clip, so
// that copies of the back buffer do not paint over the controls.
void ExcludeChildWindows(HDC dc, HWND parent);

}  // namespace qinghe::skin
