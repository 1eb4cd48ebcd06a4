// How skinned windows and panels answer WM_CTLCOLOR… for their children in transparent mode.
#pragma once

#include <windows.h>

#include <optional>

#include "skin/skin_engine.h"

namespace qinghe::skin {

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

}  // namespace qinghe::skin
