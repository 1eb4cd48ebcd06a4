// Skinned static controls (texts, bitmaps, icons) and generic child windows (toolbars and other
// windows that paint themselves on a plain background colour).
#pragma once

#include <windows.h>

#include <optional>

namespace qinghe::skin {

class SkinEngine;

void SkinStatics(SkinEngine& engine, int windowIndex, HWND parent);
LRESULT CALLBACK StaticProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam);
// Text in black on a white halo, or the bitmap or icon in its placement, over the skin.
void PaintStatic(int windowIndex, int staticIndex);
// The size a skinned text static's text takes as the skin lays it out in the control's width
// (0 × 0 for anything else).
SIZE StaticTextExtent(HWND control);

// Every "ToolbarWindow32" child, as a generic child with the default key colour.
void SkinToolbars(SkinEngine& engine, int windowIndex, HWND parent);
// Lets `window` paint itself and replaces its plain background (`keyColour`, the system's
// button-face colour when not given) by the veiled skin; a window with children also becomes a
// group panel (not painted, with the tint given). Nothing when no skinned window lies above it.
void SkinGenericChild(SkinEngine& engine, HWND window, std::optional<COLORREF> keyColour,
                      COLORREF tint, std::optional<BYTE> tintAlpha);
LRESULT CALLBACK GenericChildProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace qinghe::skin
