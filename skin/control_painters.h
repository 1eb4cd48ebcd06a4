// Where the skinned window procedure hands over to the control painters (push, image and
// four-state buttons, check boxes, edits, lists, trackbars …). The engine calls exactly these
// entry points; until the painters are built they leave every control to its own procedure.
#pragma once

#include <windows.h>

namespace qinghe::skin {

class SkinEngine;

// Runs the control installers for the children of `parent` in their fixed order (push buttons;
// check and radio buttons; edits and combo boxes; trackbars; progress bars; list-type controls;
// up-down controls; list-view headers). Each does nothing while SkinControls is off.
void RunControlInstallers(SkinEngine& engine, int windowIndex, HWND parent);
// The same for a skinned dialog, followed by its static texts and toolbars.
void RunDialogControlInstallers(SkinEngine& engine, int windowIndex, HWND dialog);

// The WM_DRAWITEM hook for owner-drawn skinned buttons.
void DrawOwnerButton(SkinEngine& engine, int windowIndex, const DRAWITEMSTRUCT& item);

// The skin behind `control` under a white veil of ControlVeilAlpha, as the pattern of a static
// control's brush. The caller owns the bitmap; null when there is nothing to show.
HBITMAP VeiledPatternBitmap(SkinEngine& engine, HWND control);

// The window procedure of image and four-state buttons.
LRESULT CALLBACK ButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace qinghe::skin
