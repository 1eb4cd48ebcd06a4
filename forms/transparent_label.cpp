#include "forms/transparent_label.h"

#include <algorithm>
#include <string>

#include "forms/control_class.h"
#include "forms/mouse_notify.h"
#include "util/win/handles.h"
#include "util/win/win32_check.h"
#include "util/win/window_text.h"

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

// Lines break between words, and a word wider than the label (a long number) breaks where it
// reaches the edge instead of running past it.
constexpr UINT kTextFormat = DT_LEFT | DT_TOP | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX;

// Where the text goes in `dc` (which has the label's font): its lines wrapped at the label's
// width, the block centred from top to bottom in the label, as the form tables place labels
// level with the controls beside them; several lines taller than the label start at its top.
RECT TextBlock(HWND label, HDC dc, const std::wstring& text) {
    RECT client{};
    GetClientRect(label, &client);
    RECT block{0, 0, client.right, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &block, kTextFormat | DT_CALCRECT);
    const int spare = client.bottom - (block.bottom - block.top);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // One line in a label lower than a line stays centred on it.
    if (spare > 0 || block.bottom - block.top <= metrics.tmHeight) OffsetRect(&block, 0, spare / 2);
    return block;
}

void Paint(HWND label, HDC dc) {
    LabelState* state = StateOf(label);
    const std::wstring text = WindowTextOf(label);
    HGDIOBJ previousFont = state->font ? SelectObject(dc, state->font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, state->textColour);
    RECT block = TextBlock(label, dc, text);
    RECT client{};
    GetClientRect(label, &client);
    block.right = client.right;
    block.bottom = std::max(block.bottom, client.bottom);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &block, kTextFormat);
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

RECT LabelTextBounds(HWND label) {
    LabelState* state = StateOf(label);
    if (!state) return {};
    WindowDc dc(label);
    HGDIOBJ previousFont = state->font ? SelectObject(dc.Get(), state->font) : nullptr;
    const RECT block = TextBlock(label, dc.Get(), WindowTextOf(label));
    if (previousFont) SelectObject(dc.Get(), previousFont);
    return block;
}

int LabelTextHeight(HWND label) {
    const RECT block = LabelTextBounds(label);
    return block.bottom - block.top;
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
    RECT area{};
    if (!Win32Checked(GetWindowRect(child, &area), "GetWindowRect")) return;
    MapWindowPoints(nullptr, root, reinterpret_cast<POINT*>(&area), 2);
    RedrawWindow(root, &area, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

}  // namespace qinghe::forms
