// The machinery every kind of skinned control shares: the per-kind control lists of the owning
// window's record and the subclassing protocol ("Hw_lbID", "Hw_FuID"), finding a
// control's record from inside its window procedure, hover tracking, fonts and text widths, and
// the background helpers built on SnapshotBackground.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skin/memory_dc_table.h"
#include "skin/skin_engine.h"
#include "skin/window_properties.h"
#include "util/win_handles.h"
#include "util/window_subclass.h"
#include "util/window_text.h"

namespace qinghe::skin {

// Kind codes of HotKind: which list HotControl indexes.
enum HotKindCode : int {
    kHotButton = 0,
    kHotEdit = 1,
    kHotTrackbar = 2,
    kHotCombo = 3,
    kHotList = 4,
    kHotUpDown = 8,
    kHotHeader = 9,
};

// Adds an element for `control` at the end of `list` and returns its 1-based index. A list that
// holds exactly one element with no window is treated as empty, and that element is reused.
template <typename Record>
int AppendControl(std::vector<Record>& list, HWND control) {
    if (list.size() == 1 && list.front().Handle == nullptr) {
        list.front() = Record{};
    } else {
        list.emplace_back();
    }
    list.back().Handle = control;
    return static_cast<int>(list.size());
}

// The 1-based index of `control` in `list`, 0 when it is not listed.
template <typename Record>
int FindControl(const std::vector<Record>& list, HWND control) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].Handle == control) return static_cast<int>(i) + 1;
    }
    return 0;
}

// Marks the control with its list and window indexes and hooks `procedure` into its messages;
// the procedure passes on what it does not consume with CallNextHook.
template <typename Record>
void SubclassControl(Record& record, int index, int windowIndex, WNDPROC procedure,
                     const wchar_t* indexProperty = kIndexProperty,
                     const wchar_t* ownerProperty = kOwnerIndexProperty) {
    SetIntProperty(record.Handle, indexProperty, index);
    SetIntProperty(record.Handle, ownerProperty, windowIndex);
    AddHook(record.Handle, procedure);
}

// Calls `visit` with each child of `parent` of the window class `className`.
template <typename Visit>
void ForEachChild(HWND parent, const wchar_t* className, Visit visit) {
    for (HWND child = FindWindowExW(parent, nullptr, className, nullptr); child;
         child = FindWindowExW(parent, child, className, nullptr)) {
        visit(child);
    }
}

// Where a subclassed control belongs, read from its properties inside its window procedure.
struct ControlOwner {
    SkinEngine* engine = nullptr;
    SkinWindowRecord* window = nullptr;
    int windowIndex = 0;
    int index = 0;
};
ControlOwner OwnerOf(HWND control, const wchar_t* indexProperty = kIndexProperty,
                     const wchar_t* ownerProperty = kOwnerIndexProperty);

// The record of `control` at its index in one of the owner's lists, or null when the properties
// do not lead back to it.
template <typename Record>
Record* RecordAt(std::vector<Record>& list, int index, HWND control) {
    if (index < 1 || index > static_cast<int>(list.size())) return nullptr;
    Record& record = list[index - 1];
    return record.Handle == control ? &record : nullptr;
}

// The record of `control` in the owner's `list`, found through its properties from inside its
// window procedure (`owner` is filled); null when they do not lead back to it.
template <typename Record>
Record* RecordOf(HWND control, std::vector<Record> SkinWindowRecord::*list, ControlOwner& owner) {
    owner = OwnerOf(control);
    return owner.window ? RecordAt(owner.window->*list, owner.index, control) : nullptr;
}

// The skinned window (or dialog) that owns `window`: the first window of the table going up
// through the parents, `window` itself included. 0 when there is none.
int OwningWindowIndex(SkinEngine& engine, HWND window);

// The nearest window above `window` (not itself) marked as a panel host, or null.
HWND NearestPanelHost(HWND window);

// Asks for one WM_MOUSELEAVE when the pointer leaves the control.
void RequestMouseLeave(HWND control);
// Asks for one WM_MOUSEHOVER as soon as the pointer rests (a 1 ms hover time) and one
// WM_MOUSELEAVE when it leaves the window. The WM_MOUSEHOVER handler calls KeepTrackingLeave.
void RequestMouseHoverAndLeave(HWND window);
// After the hover: goes on waiting for WM_MOUSELEAVE alone. Wine watches the pointer with a timer
// of the hover time for as long as tracking lasts; left at 1 ms it would wake the program some
// sixty times a second while the pointer rests on the window.
void KeepTrackingLeave(HWND window);

// The window class of a window (its text: WindowTextOf in util/window_text.h).
std::wstring ClassNameOf(HWND window);
bool IsClass(HWND window, std::wstring_view className);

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

// Copies the background behind `rect` of `window` (client coordinates; the same sources as
// SnapshotBackground) into `target` at the rectangle's own position.
void RestoreBackgroundRect(HWND window, HDC target, const RECT& rect);

// Invalidates (with erase) every visible child of `window`.
void InvalidateVisibleChildren(HWND window);

// The magenta that marks pixels not to be copied to the screen (TransparentBlt's key), also the
// background given to tree views in transparent mode.
inline constexpr COLORREF kColourKey = RGB(255, 0, 255);

// The control's client area in its window's coordinates: the frame is taken as equally thick on
// both sides, after 17 pixels for each scroll bar the style asks for.
RECT ClientRectInWindow(HWND control);
// The control's client area together with its scroll bars (those not marked invisible) in its
// window's coordinates, centred in the window: what a skinned frame drawn around it leaves alone.
RECT InteriorInWindow(HWND control);
// The screen rectangles of the control's visible scroll bars as one region (null when none); with
// both bars the vertical one reaches down over the corner.
UniqueRegion ScrollBarRegion(HWND control);
bool HasScrollBar(HWND control);
// The skin behind the control's client area under a white veil of ControlVeilAlpha; empty when no
// skin lies behind the control.
BackgroundSnapshot VeiledSnapshot(HWND control);
// A snapshot of the skin behind the control's whole window rectangle (window coordinates).
BackgroundSnapshot WindowSnapshot(HWND control);
// Copies `source` over `target`, leaving out the colour-key pixels.
void CopyKeyed(HDC target, int x, int y, int width, int height, HDC source, int sourceX,
               int sourceY, COLORREF key = kColourKey);
// Asks the default window procedure to draw the non-client parts of the scroll bars only, so
// that no system border is drawn over a skinned frame.
void PaintScrollBarsOnly(HWND control);

// Whether TransparentControls (with SkinControls) is on.
bool TransparentMode(const SkinEngine& engine);

// The WM_CTLCOLOR… answer of skinned windows and panels for their children, while SkinControls
// and TransparentControls are both on: edits and statics draw on a pattern brush of the veiled
// skin behind them, list boxes and buttons on a hollow brush. None: leave the message alone.
std::optional<LRESULT> AnswerControlColour(SkinEngine& engine, UINT message, WPARAM wParam,
                                           LPARAM lParam);
// The pattern-brush answer for one child: text colour "Kj_Ztys", transparent background, the
// child's previous brush and bitmap replaced by new ones kept in its properties.
LRESULT VeiledBrushFor(SkinEngine& engine, HWND control, HDC dc);
// Deletes the brush and bitmap VeiledBrushFor kept in the control's properties.
void DeleteControlBrush(HWND control);

// Whether a see-through control must be repainted with its background after this notification
// (an edit scrolled or changed, a list box or combo box selection changed).
bool RepaintsAfterNotification(HWND control, WORD code);
// What skinned windows and panels do with their children's notifications so that no stale pixels
// stay behind: a tree view that expands or collapses an item (WM_NOTIFY) is redrawn whole; in
// transparent mode, a control whose WM_COMMAND notification RepaintsAfterNotification names is
// repainted with its background.
void RepaintAfterTreeNotice(LPARAM lParam);
void RepaintAfterCommandNotice(const SkinEngine& engine, WPARAM wParam, LPARAM lParam);

}  // namespace qinghe::skin
