// The transparent label: text drawn straight over whatever its parent painted behind it (the skin
// picture, a panel), with no background of its own. It is a WS_EX_TRANSPARENT window so that the
// skin, which leaves such children out of its clipping, paints the background under it first.
// A left press and a left release are reported to the parent (mouse_notify.h).
#pragma once

#include <windows.h>

#include <string_view>

#include "forms/form_definition.h"

namespace qinghe::forms {

HWND CreateTransparentLabel(HWND parent, int id, const Bounds& bounds, std::wstring_view text);

// The height the label's text takes at the label's width, in the label's font, wrapped as it is
// drawn.
int LabelTextHeight(HWND label);
// Where the label draws its text, in its client coordinates: as wide and high as the wrapped
// lines, centred from top to bottom when the label is higher.
RECT LabelTextBounds(HWND label);

// Text colour of the label (black until set).
void SetLabelTextColour(HWND label, COLORREF colour);

// Makes the area under `child` be painted again from the bottom up: the top-level window and
// every window between it and the child repaint that rectangle first, so text drawn without a
// background never lands on its own old pixels.
void RepaintFromBehind(HWND child);

}  // namespace qinghe::forms
