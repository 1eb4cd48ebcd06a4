// The see-through backgrounds of skinned controls: the skin behind a control, whole or under a
// white veil, the geometry of its frame and scroll bars, and copying that leaves the colour key
// out.
#pragma once

#include <windows.h>

#include "skin/memory_dc_table.h"
#include "skin/skin_engine.h"
#include "util/win/handles.h"

namespace qinghe::skin {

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

// Copies the background behind `rect` of `window` (client coordinates; the same sources as
// SnapshotBackground) into `target` at the rectangle's own position.
void RestoreBackgroundRect(HWND window, HDC target, const RECT& rect);

// Whether TransparentControls (with SkinControls) is on.
bool TransparentMode(const SkinEngine& engine);

}  // namespace qinghe::skin
