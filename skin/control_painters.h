// The control skins: installers that find the standard child controls of a skinned window (or a
// group panel) by class, record and subclass them, and the painters that draw each kind on a
// snapshot of the skin behind it. The engine's window procedures call the entry points at the top;
// the rest is what the painters of each kind offer.
#pragma once

#include <windows.h>

#include <optional>

#include "util/win/handles.h"

namespace qinghe::skin {

class SkinEngine;

// --- What the engine calls ----------------------------------------------------------------------

// Runs the control installers for the children of `parent` in their fixed order (push buttons;
// check and radio buttons; edits and combo boxes; trackbars; progress bars; list-type controls;
// up-down controls; list-view headers). Each does nothing while SkinControls is off.
void RunControlInstallers(SkinEngine& engine, int windowIndex, HWND parent);
// The same for a skinned dialog, followed by its static texts and toolbars.
void RunDialogControlInstallers(SkinEngine& engine, int windowIndex, HWND dialog);

// The WM_DRAWITEM hook for owner-drawn skinned buttons: push, image and four-state buttons.
void DrawOwnerButton(SkinEngine& engine, int windowIndex, const DRAWITEMSTRUCT& item);

// The skin behind `control`'s client area under a white veil of ControlVeilAlpha, in a plain
// bitmap for a pattern brush; empty when there is nothing to show.
UniqueBitmap VeiledPatternBitmap(SkinEngine& engine, HWND control);

// --- Installers ---------------------------------------------------------------------------------
// Each visits the direct children of `parent` of its class in z-order and skins the ones it takes;
// a control that already carries the kind's procedure is left alone.
void SkinPushButtons(SkinEngine& engine, int windowIndex, HWND parent);
void SkinCheckAndRadioButtons(SkinEngine& engine, int windowIndex, HWND parent);

// --- Buttons ------------------------------------------------------------------------------------

// Paint-state bits, as WM_DRAWITEM gives them; the hot bit only ever comes from the skin.
inline constexpr UINT kPressedState = ODS_SELECTED;   // 0x0001
inline constexpr UINT kDisabledState = ODS_DISABLED;  // 0x0004
inline constexpr UINT kFocusedState = ODS_FOCUS;      // 0x0010
inline constexpr UINT kHotState = ODS_HOTLIGHT;       // 0x0040

// The window procedure of every skinned button.
LRESULT CALLBACK ButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam);
// Paints the button in `state` (plus the hot bit when `hot`) on its own client DC.
void RepaintButton(HWND button, UINT state, bool hot);
// The owner-drawn painters: they draw into `dc` (the caller's) over `rect`.
void PaintPushButton(HWND button, HDC dc, UINT state, const RECT& rect);
void PaintImageButton(HWND button, HDC dc, UINT state, const RECT& rect);
void PaintFourStateButton(HWND button, HDC dc, UINT state, const RECT& rect);
// Check boxes and radio buttons paint themselves on their own client DC.
void PaintCheckBox(HWND button, UINT state);
void PaintRadioButton(HWND button, UINT state);

}  // namespace qinghe::skin
