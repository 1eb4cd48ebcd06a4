// How skinned windows and panels answer WM_CTLCOLOR… for their children in transparent mode, and
// which notifications leave a see-through control with stale pixels and get it repainted.
#include <windows.h>

#include <commctrl.h>

#include <array>

#include "skin/control_painters.h"
#include "skin/control_support.h"

namespace qinghe::skin {

namespace {

// Notifications after which a see-through control must be repainted with its background.
struct RepaintingNotification {
    const wchar_t* controlClass;
    std::array<WORD, 4> codes;  // 0-terminated
};
const RepaintingNotification kRepaintingNotifications[] = {
    {L"Edit", {EN_VSCROLL, EN_HSCROLL, EN_CHANGE, EN_UPDATE}},
    {L"ListBox", {LBN_SELCHANGE, LBN_SELCANCEL, 0, 0}},
    {L"ComboBox", {CBN_KILLFOCUS, CBN_SELCHANGE, 0, 0}},
};

void DeleteProperty(HWND control, const wchar_t* name) {
    if (auto old = reinterpret_cast<HGDIOBJ>(RemovePropW(control, name))) {
        DeleteObject(old);  // a stock brush ignores this
    }
}

}  // namespace

bool RepaintsAfterNotification(HWND control, WORD code) {
    for (const auto& entry : kRepaintingNotifications) {
        if (!IsClass(control, entry.controlClass)) continue;
        for (WORD c : entry.codes) {
            if (c != 0 && c == code) return true;
        }
    }
    return false;
}

void RepaintAfterTreeNotice(LPARAM lParam) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && (header->code == TVN_ITEMEXPANDINGA || header->code == TVN_ITEMEXPANDEDA ||
                   header->code == TVN_ITEMEXPANDINGW || header->code == TVN_ITEMEXPANDEDW)) {
        InvalidateRect(header->hwndFrom, nullptr, TRUE);
    }
}

void RepaintAfterCommandNotice(const SkinEngine& engine, WPARAM wParam, LPARAM lParam) {
    if (TransparentMode(engine) && lParam &&
        RepaintsAfterNotification(reinterpret_cast<HWND>(lParam), HIWORD(wParam))) {
        InvalidateRect(reinterpret_cast<HWND>(lParam), nullptr, TRUE);
    }
}

void DeleteControlBrush(HWND control) {
    DeleteProperty(control, kControlBrushProperty);
    DeleteProperty(control, kControlBrushBitmapProperty);
}

LRESULT VeiledBrushFor(SkinEngine& engine, HWND control, HDC dc) {
    SetTextColor(dc, static_cast<COLORREF>(GetIntProperty(control, kTextColourProperty)));
    SetBkMode(dc, TRANSPARENT);
    DeleteControlBrush(control);
    auto hollow = static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
    UniqueBitmap pattern = VeiledPatternBitmap(engine, control);
    UniqueBrush brush(pattern ? CreatePatternBrush(pattern.Get()) : nullptr);
    if (!brush) return reinterpret_cast<LRESULT>(hollow);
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
            if (IsClass(GetParent(control), L"ComboBox")) return std::nullopt;
            return VeiledBrushFor(engine, control, dc);
        case WM_CTLCOLORSTATIC:
            return VeiledBrushFor(engine, control, dc);
        case WM_CTLCOLORLISTBOX:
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
