// Skinned edit boxes and combo boxes: their installer, window procedures and painters.
#pragma once

#include <windows.h>

#include <optional>

namespace qinghe::skin {

class SkinEngine;

// Every "Edit" child not yet skinned; then every "ComboBox" child (showing its selected item as
// its text) and, in transparent mode, the edit field inside it.
void SkinEditsAndCombos(SkinEngine& engine, int windowIndex, HWND parent);

LRESULT CALLBACK EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ComboProc(HWND combo, UINT message, WPARAM wParam, LPARAM lParam);

// The ring around an edit's client area and scroll bars: veiled or white, with a border that is
// an accent line when hot (2 pixels) or focused, a faint dark line otherwise. Focus comes from
// the record unless given; hot is 0 unless given.
void PaintEditFrame(HWND edit, std::optional<bool> focused = std::nullopt,
                    std::optional<bool> hot = std::nullopt);
// The veiled skin behind the control's client area, into `target` at (0, 0) or, unless
// `intoTarget`, into the window DC where the client area lies.
void PaintEditBackground(HWND control, HDC target, bool intoTarget);
// The whole combo box; focus comes from the record unless given, hot is 0 unless given.
void PaintCombo(int windowIndex, int comboIndex, std::optional<bool> hot = std::nullopt,
                std::optional<bool> focused = std::nullopt);

}  // namespace qinghe::skin
