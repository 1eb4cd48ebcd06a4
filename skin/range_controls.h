// Skinned range controls: trackbars, progress bars and up-down controls are repainted entirely by
// the skin — a translucent rounded body over the window's skin with the accent colour for the
// active parts — while the controls keep their own logic.
#pragma once

#include <windows.h>

#include <optional>

namespace qinghe::skin {

class SkinEngine;

void SkinTrackbars(SkinEngine& engine, int windowIndex, HWND parent);
void SkinProgressBars(SkinEngine& engine, int windowIndex, HWND parent);
void SkinUpDowns(SkinEngine& engine, int windowIndex, HWND parent);

LRESULT CALLBACK TrackbarProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ProgressProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK UpDownProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam);

void PaintTrackbar(int windowIndex, int trackbarIndex);
// Into `target`, or the bar's whole-window DC when none is given.
void PaintProgressBar(int windowIndex, int progressIndex, std::optional<HDC> target = std::nullopt);
// Hot, pressed and the pointer (packed client position) come from the record unless given.
void PaintUpDown(int windowIndex, int upDownIndex, std::optional<bool> hot = std::nullopt,
                 std::optional<bool> pressed = std::nullopt,
                 std::optional<LPARAM> pointer = std::nullopt);

// The filled part of a progress bar of `size` at `position` in [low, high]: its length along the
// bar (0 when the range is empty), and where a vertical bar's fill begins.
struct ProgressFill {
    int length = 0;
    int top = 0;  // vertical bars fill from the bottom up to here
};
ProgressFill ComputeProgressFill(int position, int low, int high, SIZE size, bool vertical);

}  // namespace qinghe::skin
