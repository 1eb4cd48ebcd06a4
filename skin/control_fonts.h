// The font a control draws with, as the imaging layer needs it, and text widths measured the way
// the painters draw.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "imaging/gdiplus.h"

namespace qinghe::skin {

struct ControlFont {
    std::wstring face;  // empty when the control reports no font
    int size = 0;       // pixels
    int style = 0;      // GDI+ FontStyle bits
};

// The font the control draws with (WM_GETFONT), as the face GDI really uses for it on the
// control's DC, its character height in pixels and its style bits.
ControlFont GetControlFont(HWND control);

// The width the imaging layer measures for `text` on a screen DC, rounded down, plus 1.
int MeasureTextWidth(std::wstring_view text, std::wstring_view face, float size, int style);
// The same with a font already made.
int MeasureTextWidth(std::wstring_view text, const Gdiplus::Font& font);

}  // namespace qinghe::skin
