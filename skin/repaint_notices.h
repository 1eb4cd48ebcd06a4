// Which notifications leave a see-through control with stale pixels, and the repaints skinned
// windows and panels make for them.
#pragma once

#include <windows.h>

#include "skin/skin_engine.h"

namespace qinghe::skin {

// Whether a see-through control must be repainted with its background after this notification
// (an edit scrolled or changed, a list box or combo box selection changed).
bool RepaintsAfterNotification(HWND control, WORD code);
// What skinned windows and panels do with their children's notifications so that no stale pixels
// stay behind: a tree view that expands or collapses an item (WM_NOTIFY) is redrawn whole; in
// transparent mode, a control whose WM_COMMAND notification RepaintsAfterNotification names is
// repainted with its background.
void RepaintAfterTreeNotice(LPARAM lParam);
void RepaintAfterCommandNotice(const SkinEngine& engine, WPARAM wParam, LPARAM lParam);

// Invalidates (with erase) every visible child of `window`.
void InvalidateVisibleChildren(HWND window);

}  // namespace qinghe::skin
