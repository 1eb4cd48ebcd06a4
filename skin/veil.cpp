// The see-through backgrounds of text and list controls: the skin behind a control under a white
// veil, as a memory DC or as the pattern of a brush, and the geometry of frames and scroll bars
// that painting around a control's own content needs.
#include "skin/veil.h"
#include "skin/control_painters.h"
#include "skin/engine_internal.h"
#include "skin/memory_dc_table.h"
#include "util/win/handles.h"
#include "util/win/win32_check.h"
#include "util/win/window_scale.h"

namespace qinghe::skin {

namespace {

// Multiplied by the window's scale in ClientRectInWindow, so at a scale of 1 each scroll bar the
// style asks for counts as 17 pixels.
constexpr int kScrollBarSize = 17;  // design units

// The bar's screen rectangle, or nothing when the query fails, when the bar as a whole
// (rgstate[0]) is invisible or off screen, or when its rectangle is empty.
std::optional<RECT> VisibleScrollBar(HWND control, LONG object) {
    SCROLLBARINFO info{};
    info.cbSize = sizeof info;
    if (!GetScrollBarInfo(control, object, &info)) return std::nullopt;
    if (info.rgstate[0] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN)) return std::nullopt;
    if (IsRectEmpty(&info.rcScrollBar)) return std::nullopt;
    return info.rcScrollBar;
}

}  // namespace

bool TransparentMode(const SkinEngine& engine) {
    return engine.Settings().SkinControls && engine.Settings().TransparentControls;
}

RECT ClientRectInWindow(HWND control) {
    const SIZE window = WindowSize(control);
    RECT client{};
    GetClientRect(control, &client);
    const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
    const int bar = WindowScale(control).Scale(kScrollBarSize);
    const int barWidth = (style & WS_VSCROLL) ? bar : 0;
    const int barHeight = (style & WS_HSCROLL) ? bar : 0;
    // Only the left and top offsets are derived: the bars take no room on those sides. Example at
    // scale 1: a window 120 wide with a client 99 wide and a vertical bar gives (120 - 99 - 17) /
    // 2 = 2, so the client spans 2 to 101.
    const int left = (window.cx - client.right - barWidth) / 2;
    const int top = (window.cy - client.bottom - barHeight) / 2;
    return {left, top, left + client.right, top + client.bottom};
}

RECT InteriorInWindow(HWND control) {
    const SIZE window = WindowSize(control);
    RECT client{};
    GetClientRect(control, &client);
    int width = client.right;
    int height = client.bottom;
    SCROLLBARINFO bar{};
    bar.cbSize = sizeof bar;
    // Uses the bars' measured sizes rather than the design size; unlike VisibleScrollBar, a bar
    // that is only off screen still counts here.
    if (GetScrollBarInfo(control, OBJID_VSCROLL, &bar) &&
        !(bar.rgstate[0] & STATE_SYSTEM_INVISIBLE)) {
        width += bar.rcScrollBar.right - bar.rcScrollBar.left;
    }
    if (GetScrollBarInfo(control, OBJID_HSCROLL, &bar) &&
        !(bar.rgstate[0] & STATE_SYSTEM_INVISIBLE)) {
        height += bar.rcScrollBar.bottom - bar.rcScrollBar.top;
    }
    const int left = (window.cx - width) / 2;
    const int top = (window.cy - height) / 2;
    return {left, top, left + width, top + height};
}

UniqueRegion ScrollBarRegion(HWND control) {
    std::optional<RECT> vertical = VisibleScrollBar(control, OBJID_VSCROLL);
    const std::optional<RECT> horizontal = VisibleScrollBar(control, OBJID_HSCROLL);
    if (!vertical && !horizontal) return UniqueRegion();
    UniqueRegion region(CreateRectRgn(0, 0, 0, 0));
    // Stretching the vertical bar down to the horizontal bar's bottom puts the square corner
    // between them in the region too.
    if (vertical && horizontal) vertical->bottom = horizontal->bottom;
    for (const auto& bar : {vertical, horizontal}) {
        if (!bar) continue;
        UniqueRegion part(CreateRectRgnIndirect(&*bar));
        // The region starts empty and each visible bar is added to it with RGN_OR.
        CombineRgn(region.Get(), region.Get(), part.Get(), RGN_OR);
    }
    return region;
}

bool HasScrollBar(HWND control) {
    return (GetWindowLongPtrW(control, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL)) != 0;
}

BackgroundSnapshot VeiledSnapshot(HWND control) {
    SkinEngine* engine = SkinEngine::Instance();
    // Without an engine there is no veil alpha to read, so the result is empty.
    if (!engine) return {};
    RECT client{};
    GetClientRect(control, &client);
    BackgroundSnapshot snapshot(control, client);
    if (!snapshot) return {};
    Gdiplus::Graphics graphics(snapshot.Get());
    Gdiplus::SolidBrush veil(
        Gdiplus::Color(static_cast<BYTE>(engine->Settings().ControlVeilAlpha), 255, 255, 255));
    // The white fill over the copied skin, with alpha ControlVeilAlpha, makes the veil, from the
    // client origin to the client's size.
    graphics.FillRectangle(&veil, 0, 0, client.right, client.bottom);
    return snapshot;
}

BackgroundSnapshot WindowSnapshot(HWND control) {
    RECT bounds{};
    GetWindowRect(control, &bounds);
    POINT origin{0, 0};
    ClientToScreen(control, &origin);
    // The client origin's offset inside the window. Example: a window at screen (100, 100) that is
    // 200 by 150, with its client origin at (103, 125), gives dx 3 and dy 25, so the snapshot
    // covers {-3, -25, 197, 125} in client coordinates.
    const int dx = origin.x - bounds.left;
    const int dy = origin.y - bounds.top;
    return BackgroundSnapshot(
        control, {-dx, -dy, bounds.right - bounds.left - dx, bounds.bottom - bounds.top - dy});
}

void CopyKeyed(HDC target, int x, int y, int width, int height, HDC source, int sourceX,
               int sourceY, COLORREF key) {
    // Empty or negative sizes are skipped before TransparentBlt is called.
    if (width <= 0 || height <= 0) return;
    TransparentBlt(target, x, y, width, height, source, sourceX, sourceY, width, height, key);
}

void PaintScrollBarsOnly(HWND control) {
    if (UniqueRegion bars = ScrollBarRegion(control)) {
        // WM_NCPAINT with a region in wParam limits the default painting to that region in screen
        // coordinates.
        DefWindowProcW(control, WM_NCPAINT, reinterpret_cast<WPARAM>(bars.Get()), 0);
    }
}

void RestoreBackgroundRect(HWND window, HDC target, const RECT& rect) {
    BackgroundSnapshot snapshot(window, rect);
    if (!snapshot.Get()) return;
    BitBlt(target, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
           snapshot.Get(), 0, 0, SRCCOPY);
}

// Copies the veiled snapshot into a free-standing bitmap that is compatible with the screen, so it
// can become a brush pattern once the snapshot is gone. Any failure gives an empty bitmap.
UniqueBitmap VeiledPatternBitmap(SkinEngine&, HWND control) {
    const BackgroundSnapshot veiled = VeiledSnapshot(control);
    if (!veiled) return {};
    RECT client{};
    if (!Win32Checked(GetClientRect(control, &client), "GetClientRect") || IsRectEmpty(&client))
        return {};
    UniqueBitmap pattern;
    {
        // The screen DC is needed only to make the bitmap compatible, and it is released at the
        // end of this block.
        WindowDc screen(nullptr);
        pattern.Reset(
            Win32Checked(CreateCompatibleBitmap(screen.Get(), client.right, client.bottom),
                         "CreateCompatibleBitmap"));
    }
    if (!pattern) return {};
    // A pattern that could not be filled would show whatever the new bitmap held.
    UniqueMemoryDc copy(Win32Checked(CreateCompatibleDC(nullptr), "CreateCompatibleDC"));
    if (!copy) return {};
    // `selected` leaves scope before `copy` does, so the pattern is no longer selected in the
    // memory DC when it is returned.
    SelectedObject selected(copy.Get(), pattern.Get());
    if (!Win32Checked(
            BitBlt(copy.Get(), 0, 0, client.right, client.bottom, veiled.Get(), 0, 0, SRCCOPY),
            "BitBlt"))
        return {};
    return pattern;
}

}  // namespace qinghe::skin
