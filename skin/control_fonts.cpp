/*
 * Reads the font a control draws with and turns it into a face name, a pixel size and GDI+ style
 * bits, and measures text widths with GDI+ on a memory DC. GetControlFont returns its result
 * partly filled at the first step that fails: no font, no LOGFONT or no DC leaves the face empty
 * and the size 0. Both MeasureTextWidth overloads answer at least 1, which is also the width of
 * empty text.
 */
#include "skin/control_fonts.h"

#include <cmath>

#include "imaging/fonts.h"
#include "util/win/handles.h"
#include "util/win/win32_check.h"

namespace qinghe::skin {

ControlFont GetControlFont(HWND control) {
    ControlFont result;
    auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    if (!font) return result;
    LOGFONTW logical{};
    if (!GetObjectW(font, sizeof logical, &logical)) return result;
    // GetTextFaceW and GetTextMetricsW report on the DC's current font, so the control's font has
    // to be selected into its DC first.
    WindowDc dc(control);
    if (!dc.Get()) return result;
    SelectedObject selected(dc.Get(), font);
    // The face GDI actually chose, which GDI+ can always find (a logical name such as
    // "MS Shell Dlg" may only exist as a substitute).
    wchar_t face[LF_FACESIZE]{};
    if (GetTextFaceW(dc.Get(), LF_FACESIZE, face) > 0) result.face = face;
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc.Get(), &metrics);
    // A negative lfHeight is already the character height (-12 gives 12); a positive or zero one
    // is a cell height or the default, so the internal leading is taken off the measured height
    // (tmHeight 16, leading 3 gives 13).
    result.size = logical.lfHeight < 0
                      ? -logical.lfHeight
                      : static_cast<int>(metrics.tmHeight - metrics.tmInternalLeading);
    // FW_BOLD is 700, so a semibold 600 weight counts as regular.
    if (logical.lfWeight >= FW_BOLD) result.style |= Gdiplus::FontStyleBold;
    if (logical.lfItalic) result.style |= Gdiplus::FontStyleItalic;
    if (logical.lfUnderline) result.style |= Gdiplus::FontStyleUnderline;
    if (logical.lfStrikeOut) result.style |= Gdiplus::FontStyleStrikeout;
    return result;
}

int MeasureTextWidth(std::wstring_view text, std::wstring_view face, float size, int style) {
    auto font = imaging::CreateFontByName(face, size, style, Gdiplus::UnitPixel);
    return font ? MeasureTextWidth(text, *font) : 1;
}

int MeasureTextWidth(std::wstring_view text, const Gdiplus::Font& font) {
    UniqueMemoryDc dc(Win32Checked(CreateCompatibleDC(nullptr), "CreateCompatibleDC"));
    if (!dc) return 1;
    Gdiplus::Graphics graphics(dc.Get());
    Gdiplus::RectF bounds;
    const std::wstring string(text);
    graphics.MeasureString(string.c_str(), static_cast<int>(string.size()), &font,
                           Gdiplus::PointF(0, 0), &bounds);
    // The width is floored before adding 1, so 37.6 becomes 38 and 0 becomes 1.
    return static_cast<int>(std::floor(bounds.Width)) + 1;
}

}  // namespace qinghe::skin
