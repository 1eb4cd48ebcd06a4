// A click on a skinned window's caption button where a user would click: at the button's centre,
// which must belong to the window's shape, or the system would never deliver the click.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include "skin/window_record.h"
#include "util/win/handles.h"

namespace qinghe::skin::testing {

inline void ClickCaptionButton(HWND window, const SkinWindowRecord& record,
                               CaptionButtonKind kind) {
    const CaptionButton* button = nullptr;
    for (const CaptionButton& b : record.CaptionButtons)
        if (b.kind == kind) button = &b;
    ASSERT_NE(button, nullptr) << "no such caption button";
    const POINT p{static_cast<LONG>(button->bounds.X + button->bounds.Width / 2),
                  static_cast<LONG>(button->bounds.Y + button->bounds.Height / 2)};
    UniqueRegion region(CreateRectRgn(0, 0, 0, 0));
    ASSERT_NE(GetWindowRgn(window, region.Get()), ERROR);
    ASSERT_TRUE(PtInRegion(region.Get(), p.x, p.y)) << "the button lies outside the shape";
    SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
}

}  // namespace qinghe::skin::testing
