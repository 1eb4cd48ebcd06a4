// Skinned list-like controls (list boxes, combo drop lists, list views, tree views, IP-address and
// date-time controls) and list-view headers: installers, window procedures and painters.
#pragma once

#include <windows.h>

#include <optional>

namespace qinghe::skin {

class SkinEngine;

void SkinListControls(SkinEngine& engine, int windowIndex, HWND parent);
void SkinListHeaders(SkinEngine& engine, int windowIndex, HWND parent);

LRESULT CALLBACK ListControlProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK HeaderProc(HWND header, UINT message, WPARAM wParam, LPARAM lParam);

// A skinned report list's answer to its custom-draw notice (`lParam` of WM_NOTIFY): it draws
// selected rows itself, so that the highlight lies under every character of every cell. Nothing
// for other notices and other controls.
std::optional<LRESULT> AnswerListCustomDraw(LPARAM lParam);

// The ring around a list's client area and scroll bars, with a border for framed controls: an
// accent line when hot (2 pixels) or focused, a faint dark one otherwise. Hot and focus come
// from the record unless given.
void PaintListFrame(int windowIndex, int listIndex, std::optional<bool> hot = std::nullopt,
                    std::optional<bool> focused = std::nullopt);
// Every item of the header on a snapshot of its own, into `target` or the header's client DC.
void PaintHeader(int windowIndex, int headerIndex, std::optional<HDC> target = std::nullopt);
// The 1-based header item whose rectangle, 5 pixels in from each side, holds x; 0 for none (the
// zones at the dividers belong to no item).
int HeaderItemAt(HWND header, int x);

}  // namespace qinghe::skin
