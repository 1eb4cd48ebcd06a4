// Group panels: containers (group boxes, panels, generic child windows with children) whose
// background the skin paints — the window's skin behind them, optionally tinted and framed — and
// whose children are skinned with them. A panel answers WM_CTLCOLOR…, WM_DRAWITEM, WM_COMMAND and
// WM_NOTIFY for its children the way a skinned window does, and lays out the pages docked in it.
#pragma once

#include <windows.h>

#include <optional>

namespace qinghe::skin {

class SkinEngine;

// A group box's frame, in design units: it starts this far down, through the middle of the
// caption's first line, with corners of this size (a bordered panel's frame has the same); a tint
// under the box keeps within it.
inline constexpr int kGroupBoxFrameTop = 5;
inline constexpr int kGroupBoxFrameCorner = 5;

struct GroupPanelOptions {
    std::optional<bool> painted = std::nullopt;    // the panel paints itself; 1
    COLORREF tint = 0;                             // 0: no tint
    std::optional<BYTE> tintAlpha = std::nullopt;  // 255
    std::optional<bool> border = std::nullopt;     // a rounded two-line frame; 0
};

// Registers `window` with the skinned window it lies on (nothing when there is none, or when it
// is one of that window's panels already): its record, its children skinned, GroupPanelProc.
void RegisterGroupPanel(SkinEngine& engine, HWND window, const GroupPanelOptions& options);

LRESULT CALLBACK GroupPanelProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam);

// Paints the panel: the skin behind it (tinted), its group-box frame and caption or its border,
// copied to `target` or, when none is given, to its client DC around the opaque children.
void PaintGroupPanel(int windowIndex, int panelIndex, std::optional<HDC> target = std::nullopt);
// The frame and caption of a group box, drawn into `dc` (a snapshot of the box's client area).
void PaintGroupBox(int windowIndex, int panelIndex, HDC dc);

// The window's group panel and its owner, or {0, 0} when it is none.
struct GroupPanelPlace {
    int windowIndex = 0;
    int panelIndex = 0;
};
GroupPanelPlace FindGroupPanelOf(SkinEngine& engine, HWND window);

}  // namespace qinghe::skin
