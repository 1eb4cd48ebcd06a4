#include "forms/transparent_label.h"

#include <string>

#include "forms/control_class.h"
#include "forms/mouse_notify.h"
#include "util/win_handles.h"
#include "util/window_text.h"

namespace qinghe::forms {

namespace {

constexpr wchar_t kClassName[] = L"QingheTransparentLabel";

struct LabelState {
    HFONT font = nullptr;  // owned by the form
    COLORREF textColour = RGB(0, 0, 0);
};

LabelState* StateOf(HWND label) {
    return reinterpret_cast<LabelState*>(GetWindowLongPtrW(label, GWLP_USERDATA));
}

constexpr UINT kTextFormat = DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX;

void Paint(HWND label, HDC dc) {
    LabelState* state = StateOf(label);
    const std::wstring text = WindowTextOf(label);
    RECT client;
    GetClientRect(label, &client);
    HGDIOBJ previousFont = state->font ? SelectObject(dc, state->font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, state->textColour);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &client, kTextFormat);
    if (previousFont) SelectObject(dc, previousFont);
}

LRESULT CALLBACK LabelProc(HWND label, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE:
            SetWindowLongPtrW(label, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new LabelState));
            break;
        case WM_NCDESTROY:
            delete StateOf(label);
            SetWindowLongPtrW(label, GWLP_USERDATA, 0);
            break;
        case WM_ERASEBKGND:
            return 1;  // the parent's picture is the background
        case WM_PAINT:
        case WM_PRINTCLIENT:
            return AnswerPaint(label, message, wParam, Paint);
        case WM_SETFONT:
            StateOf(label)->font = reinterpret_cast<HFONT>(wParam);
            if (LOWORD(lParam)) RepaintFromBehind(label);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(StateOf(label)->font);
        case WM_SETTEXT: {
            LRESULT result = DefWindowProcW(label, message, wParam, lParam);
            RepaintFromBehind(label);
            return result;
        }
        case WM_LBUTTONDOWN:
            NotifyParent(label, kNotifyLeftPress);
            return 0;
        case WM_LBUTTONUP:
            NotifyParent(label, kNotifyLeftRelease);
            return 0;
    }
    return DefWindowProcW(label, message, wParam, lParam);
}

}  // namespace

int LabelTextHeight(HWND label) {
    LabelState* state = StateOf(label);
    if (!state) return 0;
    const std::wstring text = WindowTextOf(label);
    RECT bounds;
    GetClientRect(label, &bounds);
    bounds.bottom = bounds.top;
    WindowDc dc(label);
    HGDIOBJ previousFont = state->font ? SelectObject(dc.Get(), state->font) : nullptr;
    DrawTextW(dc.Get(), text.c_str(), static_cast<int>(text.size()), &bounds,
              kTextFormat | DT_CALCRECT);
    if (previousFont) SelectObject(dc.Get(), previousFont);
    return bounds.bottom - bounds.top;
}

HWND CreateTransparentLabel(HWND parent, int id, const Bounds& bounds, std::wstring_view text) {
    RegisterWindowClassOnce<LabelProc>(kClassName);
    return CreateChildWindow(kClassName, text, WS_VISIBLE, WS_EX_TRANSPARENT, bounds, parent, id);
}

void SetLabelTextColour(HWND label, COLORREF colour) {
    if (LabelState* state = StateOf(label)) {
        state->textColour = colour;
        RepaintFromBehind(label);
    }
}

void RepaintFromBehind(HWND child) {
    HWND root = GetAncestor(child, GA_ROOT);
    if (!root || root == child) return;
    RECT area;
    GetWindowRect(child, &area);
    MapWindowPoints(nullptr, root, reinterpret_cast<POINT*>(&area), 2);
    RedrawWindow(root, &area, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

}  // namespace qinghe::forms
