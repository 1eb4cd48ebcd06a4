/*
 * Takes snapshots of what lies behind a control. SnapshotBackground makes a memory DC holding a
 * fresh bitmap and records it in a table. It then walks from the control up through its parents to
 * the first panel host, skinned window or group panel, and copies that surface's pixels at the
 * control's offset, adding a tint for group panels. Each table entry keeps the object the bitmap
 * pushed out of the DC, so ReleaseMemoryDC can select it back before deleting the bitmap and the
 * DC.
 */
#include "skin/memory_dc_table.h"

#include <algorithm>
#include <vector>

#include "imaging/gdiplus.h"
#include "skin/control_lists.h"
#include "skin/drawing.h"
#include "skin/group_panels.h"
#include "skin/memory_canvas.h"
#include "skin/skin_engine.h"
#include "skin/window_properties.h"
#include "util/win/handles.h"
#include "util/win/win32_check.h"
#include "util/win/window_scale.h"

namespace qinghe::skin {

namespace {

// One snapshot DC, the bitmap it owns and the object that was selected in the DC before that
// bitmap.
struct MemoryDCEntry {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ previousObject;
};

// Painting happens on the GUI thread only, so the table needs no lock.
std::vector<MemoryDCEntry>& MemoryDCTable() {
    // A function-local static, built on first use and kept for the life of the process.
    static std::vector<MemoryDCEntry> table;
    return table;
}

POINT ClientOrigin(HWND window) {
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    return origin;
}

// Offset of the control's client origin from the source's, in screen pixels; for example, a
// control at (120,80) over a source at (100,50) gives (20,30).
POINT OffsetBetween(HWND control, HWND source) {
    const POINT a = ClientOrigin(control);
    const POINT b = ClientOrigin(source);
    return {a.x - b.x, a.y - b.y};
}

// The control's place in a skinned window's back buffer.
POINT OffsetInBackBuffer(HWND control, const SkinWindowRecord& window) {
    const POINT a = ClientOrigin(control);
    const POINT b = SkinEngine::BackBufferOrigin(window);
    return {a.x - b.x, a.y - b.y};
}

// Copies a rect-sized block to the target's (0,0), read from the source at offset plus the rect's
// top-left. With a null source the target keeps its zero-filled pixels.
void CopyFrom(HDC target, const RECT& rect, HDC source, POINT offset) {
    if (!source) return;
    BitBlt(target, 0, 0, rect.right - rect.left, rect.bottom - rect.top, source,
           offset.x + rect.left, offset.y + rect.top, SRCCOPY);
}

// A tint colour of 0 means no tint. The rounded path starts at the scaled frame top, so the band
// above a group box's frame and its corners stay untinted.
void Tint(HDC dc, const GroupPanelRecord& panel, const RECT& rect, bool roundedForGroupBox) {
    if (panel.Tint == 0) return;
    Gdiplus::Graphics graphics(dc);
    Gdiplus::SolidBrush brush{Gdiplus::Color(ToArgb(panel.Tint, panel.TintAlpha))};
    if (roundedForGroupBox && panel.GroupBox) {
        const DisplayScale scale = WindowScale(panel.Handle);
        const int top = scale.Scale(kGroupBoxFrameTop);
        Gdiplus::GraphicsPath path;
        AddRoundRect(path, 0, static_cast<float>(top), static_cast<float>(rect.right),
                     static_cast<float>(rect.bottom - 1 - top), scale.Scale(kGroupBoxFrameCorner));
        graphics.FillPath(&brush, &path);
    } else {
        graphics.FillRectangle(&brush, 0, 0, rect.right - rect.left, rect.bottom - rect.top);
    }
}

struct GroupPanelHit {
    int windowIndex = 0;
    const GroupPanelRecord* panel = nullptr;
};

GroupPanelHit FindGroupPanel(SkinEngine& engine, HWND window) {
    const GroupPanelPlace place = FindGroupPanelOf(engine, window);
    // panelIndex is 1-based; 0 means the window has no group panel and gives a hit with a null
    // panel.
    if (!place.panelIndex) return {};
    return {place.windowIndex,
            &engine.Record(place.windowIndex)->GroupPanels[place.panelIndex - 1]};
}

HDC PanelSurface(HWND host) {
    return reinterpret_cast<HDC>(GetIntProperty(host, kPanelSurfaceProperty));
}

// Host case: the control lies on a panel host, whose rendered surface is the background.
// `panelBelowHost` is the group panel between the two that the walk came through, if any.
void CopyFromHost(SkinEngine& engine, HWND control, HWND host, const RECT& rect, HDC dc,
                  const GroupPanelRecord* panelBelowHost) {
    // A control that is itself a host cannot use its own surface as background. It takes the outer
    // host it belongs to, else its owning window's back buffer, and gets no tint.
    if (host == control) {
        if (HWND outer = reinterpret_cast<HWND>(GetIntProperty(control, kPanelMemberProperty))) {
            CopyFrom(dc, rect, PanelSurface(outer), OffsetBetween(control, outer));
        } else if (const SkinWindowRecord* window =
                       engine.Record(OwningWindowIndex(engine, control))) {
            CopyFrom(dc, rect, window->BackDC.Dc(), OffsetInBackBuffer(control, *window));
        }
        return;
    }
    CopyFrom(dc, rect, PanelSurface(host), OffsetBetween(control, host));
    // The control's own group panel tints with the rounded frame. Otherwise the panel crossed on
    // the way to the host tints the whole rect, and only when painted.
    if (const GroupPanelHit own = FindGroupPanel(engine, control); own.panel) {
        Tint(dc, *own.panel, rect, true);
    } else if (panelBelowHost && panelBelowHost->Painted) {
        Tint(dc, *panelBelowHost, rect, false);
    }
}

// Fills the snapshot; false when nothing skinned lies above the control.
bool CopyBackground(SkinEngine& engine, HWND control, const RECT& rect, HDC dc) {
    // At each level a panel host is tested first, then a skinned window, then a group panel, so
    // the nearest ancestor that matches supplies the background.
    for (HWND w = control; w; w = GetParent(w)) {
        if (GetIntProperty(w, kPanelHostProperty) == 1) {
            CopyFromHost(engine, control, w, rect, dc, nullptr);
            return true;
        }
        if (int index = engine.FindByHandle(w)) {
            const SkinWindowRecord& window = *engine.Record(index);
            CopyFrom(dc, rect, window.BackDC.Dc(), OffsetInBackBuffer(control, window));
            return true;
        }
        const GroupPanelHit group = FindGroupPanel(engine, w);
        if (!group.panel) continue;
        if (HWND host = reinterpret_cast<HWND>(GetIntProperty(w, kPanelMemberProperty))) {
            // When w is the control, no panel is passed, because CopyFromHost finds the control's
            // own panel itself.
            CopyFromHost(engine, control, host, rect, dc, w == control ? nullptr : group.panel);
            return true;
        }
        const SkinWindowRecord& window = *engine.Record(group.windowIndex);
        CopyFrom(dc, rect, window.BackDC.Dc(), OffsetInBackBuffer(control, window));
        // A group box tinted as a whole keeps the tint inside its rounded frame.
        Tint(dc, *group.panel, rect, w == control);
        return true;
    }
    return false;
}

}  // namespace

// A DC already in the table has its record overwritten rather than a second entry added, so
// lookups by DC stay unique.
void RegisterMemoryDC(HDC dc, HBITMAP bitmap, HGDIOBJ previousObject) {
    auto& table = MemoryDCTable();
    auto entry = std::find_if(table.begin(), table.end(), [dc](auto& e) { return e.dc == dc; });
    if (entry != table.end()) {
        entry->bitmap = bitmap;
        entry->previousObject = previousObject;
    } else {
        table.push_back({dc, bitmap, previousObject});
    }
}

bool ReleaseMemoryDC(HDC dc) {
    auto& table = MemoryDCTable();
    auto entry = std::find_if(table.begin(), table.end(), [dc](auto& e) { return e.dc == dc; });
    if (entry == table.end()) return false;
    // Selecting the previous object back returns the snapshot bitmap, which is deleted before the
    // DC.
    HGDIOBJ out = SelectObject(entry->dc, entry->previousObject);
    if (out) DeleteObject(out);
    DeleteDC(entry->dc);
    table.erase(entry);
    return true;
}

int MemoryDCCount() {
    return static_cast<int>(MemoryDCTable().size());
}

HDC SnapshotBackground(HWND control, const RECT& rect) {
    SkinEngine* engine = SkinEngine::Instance();
    if (!engine) return nullptr;
    // Sized from the rect; for example, {10,5,110,45} gives 100×40. An empty rect yields a null
    // bitmap and so a null result.
    UniqueBitmap bitmap = CreateArgbBitmap(rect.right - rect.left, rect.bottom - rect.top);
    if (!bitmap) return nullptr;
    HDC dc = Win32Checked(CreateCompatibleDC(nullptr), "CreateCompatibleDC");
    if (!dc) return nullptr;
    HGDIOBJ previous = Win32Checked(SelectObject(dc, bitmap.Get()), "SelectObject");
    if (!previous) {  // the copy would land in the DC's one-pixel default bitmap
        DeleteDC(dc);
        return nullptr;
    }
    // The table takes the bitmap before the copy, so a failed copy can free both the DC and the
    // bitmap through ReleaseMemoryDC.
    RegisterMemoryDC(dc, bitmap.Release(), previous);
    if (!CopyBackground(*engine, control, rect, dc)) {
        ReleaseMemoryDC(dc);
        return nullptr;
    }
    // The DC stays in the table until it is passed to ReleaseMemoryDC.
    return dc;
}

}  // namespace qinghe::skin
