/*
 * Shares the machinery of all skinned controls. It recovers a control's owning record from the
 * indexes stored in its properties and walks parents to the owning skinned window or panel host.
 * It arms mouse hover and leave tracking, compares class names and reads control fonts. It
 * measures text with GDI+ and repaints backgrounds from snapshots.
 */
#include "skin/control_support.h"

#include <cmath>

#include "imaging/fonts.h"
#include "skin/memory_dc_table.h"

namespace qinghe::skin {

ControlOwner OwnerOf(HWND control, const wchar_t* indexProperty, const wchar_t* ownerProperty) {
    ControlOwner owner;
    owner.engine = SkinEngine::Instance();
    if (!owner.engine) return owner;
    // Both indexes come from the properties SubclassControl set; on a control never subclassed
    // they read as whatever GetIntProperty gives for a missing property.
    owner.windowIndex = static_cast<int>(GetIntProperty(control, ownerProperty));
    owner.index = static_cast<int>(GetIntProperty(control, indexProperty));
    owner.window = owner.engine->Record(owner.windowIndex);
    return owner;
}

int OwningWindowIndex(SkinEngine& engine, HWND window) {
    // The window itself is tried before its parents, so a skinned window passed in returns its own
    // index.
    for (HWND w = window; w; w = GetParent(w)) {
        if (int index = engine.FindByHandle(w)) return index;
    }
    return 0;
}

HWND NearestPanelHost(HWND window) {
    for (HWND w = GetParent(window); w; w = GetParent(w)) {
        if (GetIntProperty(w, kPanelHostProperty) == 1) return w;
    }
    return nullptr;
}

void RequestMouseLeave(HWND control) {
    // A hover time of 0 does not matter here, because only TME_LEAVE is asked for.
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, control, 0};
    TrackMouseEvent(&track);
}

void RequestMouseHoverAndLeave(HWND window) {
    // The 1 ms hover time makes WM_MOUSEHOVER arrive almost as soon as the pointer rests.
    TRACKMOUSEEVENT track{sizeof track, TME_HOVER | TME_LEAVE, window, 1};
    TrackMouseEvent(&track);
}

void KeepTrackingLeave(HWND window) {
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window, HOVER_DEFAULT};
    TrackMouseEvent(&track);
}

std::wstring ClassNameOf(HWND window) {
    wchar_t name[64]{};
    // Class names longer than 63 characters are cut off, and a failed call (0) gives an empty
    // string.
    const int length = GetClassNameW(window, name, 64);
    return std::wstring(name, length > 0 ? length : 0);
}

bool IsClass(HWND window, std::wstring_view className) {
    const std::wstring name = ClassNameOf(window);
    // The TRUE argument ignores case, so "button" matches "Button"; an error return is not
    // CSTR_EQUAL and counts as no match.
    return CompareStringOrdinal(name.data(), static_cast<int>(name.size()), className.data(),
                                static_cast<int>(className.size()), TRUE) == CSTR_EQUAL;
}

ControlFont GetControlFont(HWND control) {
    ControlFont result;
    auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    if (!font) return result;
    LOGFONTW logical{};
    if (!GetObjectW(font, sizeof logical, &logical)) return result;
    WindowDc dc(control);
    if (!dc.Get()) return result;
    SelectedObject selected(dc.Get(), font);
    // The face GDI actually chose, which GDI+ can always find (a logical name such as
    // "MS Shell Dlg" may only exist as a substitute).
    wchar_t face[LF_FACESIZE]{};
    if (GetTextFaceW(dc.Get(), LF_FACESIZE, face) > 0) result.face = face;
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc.Get(), &metrics);
    // As in GetControlFont elsewhere, -12 gives 12, and a positive height gives tmHeight minus
    // tmInternalLeading.
    result.size = logical.lfHeight < 0
                      ? -logical.lfHeight
                      : static_cast<int>(metrics.tmHeight - metrics.tmInternalLeading);
    if (logical.lfWeight >= FW_BOLD) result.style |= Gdiplus::FontStyleBold;
    if (logical.lfItalic) result.style |= Gdiplus::FontStyleItalic;
    if (logical.lfUnderline) result.style |= Gdiplus::FontStyleUnderline;
    if (logical.lfStrikeOut) result.style |= Gdiplus::FontStyleStrikeout;
    return result;
}

int MeasureTextWidth(std::wstring_view text, std::wstring_view face, float size, int style) {
    auto font = imaging::CreateFontByName(face, size, style, Gdiplus::UnitPixel);
    // When the font cannot be made, the width is 1, the same as for empty text.
    return font ? MeasureTextWidth(text, *font) : 1;
}

int MeasureTextWidth(std::wstring_view text, const Gdiplus::Font& font) {
    UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
    Gdiplus::Graphics graphics(dc.Get());
    Gdiplus::RectF bounds;
    const std::wstring string(text);
    graphics.MeasureString(string.c_str(), static_cast<int>(string.size()), &font,
                           Gdiplus::PointF(0, 0), &bounds);
    // Flooring before adding 1 turns 37.6 into 38.
    return static_cast<int>(std::floor(bounds.Width)) + 1;
}

void RestoreBackgroundRect(HWND window, HDC target, const RECT& rect) {
    // The snapshot holds only `rect`, so it is copied from its own origin (0,0) to the rectangle's
    // position in `target`; nothing is drawn when there is no snapshot.
    BackgroundSnapshot snapshot(window, rect);
    if (!snapshot.Get()) return;
    BitBlt(target, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
           snapshot.Get(), 0, 0, SRCCOPY);
}

void InvalidateVisibleChildren(HWND window) {
    // GW_CHILD followed by GW_HWNDNEXT walks only the direct children, in z-order; grandchildren
    // are redrawn only if their parents' repaint reaches them.
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (IsWindowVisible(child)) InvalidateRect(child, nullptr, TRUE);
    }
}

}  // namespace qinghe::skin
