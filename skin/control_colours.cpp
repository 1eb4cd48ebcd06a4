/*
 * Answers the parent's WM_CTLCOLOR messages for skinned controls while transparent controls are
 * on. Edits outside combo boxes and statics get a pattern brush from VeiledPatternBitmap; plain
 * list boxes and buttons get the hollow stock brush. Brush and bitmap handles are kept as window
 * properties, so each new answer or DeleteControlBrush deletes the previous ones. An empty result
 * means the message is left unanswered here.
 */
#include "skin/control_colours.h"

#include "skin/control_painters.h"
#include "skin/window_class.h"
#include "skin/window_properties.h"
#include "util/win/handles.h"

namespace qinghe::skin {

namespace {

void DeleteProperty(HWND control, const wchar_t* name) {
    // Removing the property first means the handle can be deleted only once, even if this runs
    // again.
    if (auto old = reinterpret_cast<HGDIOBJ>(RemovePropW(control, name))) {
        DeleteObject(old);  // a stock brush ignores this
    }
}

}  // namespace

void DeleteControlBrush(HWND control) {
    DeleteProperty(control, kControlBrushProperty);
    DeleteProperty(control, kControlBrushBitmapProperty);
}

LRESULT VeiledBrushFor(SkinEngine& engine, HWND control, HDC dc) {
    SetTextColor(dc, static_cast<COLORREF>(GetIntProperty(control, kTextColourProperty)));
    SetBkMode(dc, TRANSPARENT);
    // The old brush and bitmap are deleted before new ones are made, so each control holds at most
    // one pair.
    DeleteControlBrush(control);
    auto hollow = static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
    UniqueBitmap pattern = VeiledPatternBitmap(engine, control);
    UniqueBrush brush(pattern ? CreatePatternBrush(pattern.Get()) : nullptr);
    // When the pattern or its brush cannot be made, the hollow brush is returned and no property
    // is stored.
    if (!brush) return reinterpret_cast<LRESULT>(hollow);
    // Ownership of both handles moves into the properties, which DeleteControlBrush later frees.
    SetIntProperty(control, kControlBrushBitmapProperty,
                   reinterpret_cast<std::intptr_t>(pattern.Release()));
    SetIntProperty(control, kControlBrushProperty, reinterpret_cast<std::intptr_t>(brush.Get()));
    return reinterpret_cast<LRESULT>(brush.Release());
}

std::optional<LRESULT> AnswerControlColour(SkinEngine& engine, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
    const auto dc = reinterpret_cast<HDC>(wParam);
    const auto control = reinterpret_cast<HWND>(lParam);
    const SkinSettings& settings = engine.Settings();
    if (!settings.SkinControls || !settings.TransparentControls || !control) return std::nullopt;
    switch (message) {
        case WM_CTLCOLOREDIT:
            // An edit inside a combo box gets no answer here.
            if (IsClass(GetParent(control), L"ComboBox")) return std::nullopt;
            return VeiledBrushFor(engine, control, dc);
        case WM_CTLCOLORSTATIC:
            return VeiledBrushFor(engine, control, dc);
        case WM_CTLCOLORLISTBOX:
            // Only list boxes of the ListBox class without an owner-drawn style are answered; they
            // then get the same hollow brush as buttons.
            if (!IsClass(control, L"ListBox") || (GetWindowLongPtrW(control, GWL_STYLE) &
                                                  (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE))) {
                return std::nullopt;
            }
            [[fallthrough]];
        case WM_CTLCOLORBTN: {
            SetTextColor(dc, static_cast<COLORREF>(GetIntProperty(control, kTextColourProperty)));
            SetBkMode(dc, TRANSPARENT);
            DeleteProperty(control, kControlBrushProperty);
            auto hollow = static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
            SetIntProperty(control, kControlBrushProperty, reinterpret_cast<std::intptr_t>(hollow));
            return reinterpret_cast<LRESULT>(hollow);
        }
    }
    return std::nullopt;
}

}  // namespace qinghe::skin
