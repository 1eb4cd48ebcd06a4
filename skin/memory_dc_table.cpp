#include "skin/memory_dc_table.h"

#include <algorithm>
#include <vector>

#include "imaging/gdiplus.h"
#include "skin/drawing.h"
#include "skin/memory_canvas.h"
#include "skin/skin_engine.h"
#include "skin/window_properties.h"

namespace qinghe::skin {

namespace {

struct MemoryDCEntry {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ previousObject;
};

// Painting happens on the GUI thread only, so the table needs no lock.
std::vector<MemoryDCEntry>& MemoryDCTable() {
    static std::vector<MemoryDCEntry> table;
    return table;
}

POINT ClientOrigin(HWND window) {
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    return origin;
}

POINT OffsetBetween(HWND control, HWND source) {
    const POINT a = ClientOrigin(control);
    const POINT b = ClientOrigin(source);
    return {a.x - b.x, a.y - b.y};
}

void CopyFrom(HDC target, const RECT& rect, HDC source, POINT offset) {
    if (!source) return;
    BitBlt(target, 0, 0, rect.right - rect.left, rect.bottom - rect.top, source,
           offset.x + rect.left, offset.y + rect.top, SRCCOPY);
}

void Tint(HDC dc, const GroupPanelRecord& panel, const RECT& rect, bool roundedForGroupBox) {
    if (panel.Tint == 0) return;
    Gdiplus::Graphics graphics(dc);
    Gdiplus::SolidBrush brush{Gdiplus::Color(ToArgb(panel.Tint, panel.TintAlpha))};
    if (roundedForGroupBox && panel.GroupBox) {
        Gdiplus::GraphicsPath path;
        AddRoundRect(path, 0, 5, static_cast<float>(rect.right),
                     static_cast<float>(rect.bottom - 6), 5);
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
    for (int i = 1; i <= engine.WindowCount(); ++i) {
        for (const auto& panel : engine.Record(i)->GroupPanels) {
            if (panel.Handle == window) return {i, &panel};
        }
    }
    return {};
}

HDC PanelSurface(HWND host) {
    return reinterpret_cast<HDC>(GetIntProperty(host, kPanelSurfaceProperty));
}

// The back buffer of the nearest skinned window at or above `window`.
HDC NearestBackBuffer(SkinEngine& engine, HWND window) {
    for (HWND w = window; w; w = GetParent(w)) {
        if (int index = engine.FindByHandle(w)) return engine.Record(index)->BackDC.Dc();
    }
    return nullptr;
}

// Fills the snapshot; false when nothing skinned lies above the control.
bool CopyBackground(SkinEngine& engine, HWND control, const RECT& rect, HDC dc) {
    HWND root = GetAncestor(control, GA_ROOT);
    const GroupPanelRecord* panelBelowHost = nullptr;
    for (HWND w = control; w; w = GetParent(w)) {
        HWND host = nullptr;
        GroupPanelHit group;
        if (GetIntProperty(w, kPanelHostProperty) == 1) {
            host = w;
        } else if (int index = engine.FindByHandle(w)) {
            CopyFrom(dc, rect, engine.Record(index)->BackDC.Dc(), OffsetBetween(control, w));
            return true;
        } else if ((group = FindGroupPanel(engine, w)).panel) {
            if (HWND member = reinterpret_cast<HWND>(GetIntProperty(w, kPanelMemberProperty))) {
                host = member;
            } else {
                SkinWindowRecord* record = engine.Record(group.windowIndex);
                CopyFrom(dc, rect, record->BackDC.Dc(), OffsetBetween(control, root));
                Tint(dc, *group.panel, rect, false);
                return true;
            }
        }
        if (!host) {
            if (group.panel && group.panel->Painted && !panelBelowHost) {
                panelBelowHost = group.panel;
            }
            continue;
        }
        if (host == control) {
            if (HWND member =
                    reinterpret_cast<HWND>(GetIntProperty(control, kPanelMemberProperty))) {
                CopyFrom(dc, rect, PanelSurface(member), OffsetBetween(control, member));
            } else {
                CopyFrom(dc, rect, NearestBackBuffer(engine, control),
                         OffsetBetween(control, root));
            }
            return true;
        }
        CopyFrom(dc, rect, PanelSurface(host), OffsetBetween(control, host));
        const GroupPanelHit own = FindGroupPanel(engine, control);
        if (own.panel) {
            Tint(dc, *own.panel, rect, true);
        } else if (panelBelowHost) {
            Tint(dc, *panelBelowHost, rect, false);
        }
        return true;
    }
    return false;
}

}  // namespace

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
    UniqueBitmap bitmap = CreateArgbBitmap(rect.right - rect.left, rect.bottom - rect.top);
    if (!bitmap) return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return nullptr;
    HGDIOBJ previous = SelectObject(dc, bitmap.Get());
    RegisterMemoryDC(dc, bitmap.Release(), previous);
    if (!CopyBackground(*engine, control, rect, dc)) {
        ReleaseMemoryDC(dc);
        return nullptr;
    }
    return dc;
}

}  // namespace qinghe::skin
