// How the windows that keep their finished look in a back buffer (the navigation bar and the
// skin panels) answer the painting messages.
#pragma once

#include <windows.h>

#include <optional>

#include "util/win/handles.h"

namespace qinghe::skin {

// WM_PAINT renders the look afresh when it is out of date or was never made, and otherwise only
// copies the buffer; WM_ERASEBKGND erases nothing, as the paint covers the whole window. None for
// other messages. `Painter` offers Dirty(), BackBuffer(), Render(HDC) and PaintFromBuffer(HDC).
template <typename Painter>
std::optional<LRESULT> AnswerBufferedPainting(Painter& painter, HWND window, UINT message,
                                              WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            {
                PaintDc paint(window);
                if (painter.Dirty() || !painter.BackBuffer()) {
                    painter.Render(paint.Get());
                } else {
                    painter.PaintFromBuffer(paint.Get());
                }
            }
            return DefWindowProcW(window, message, wParam, lParam);
        }
        case WM_ERASEBKGND:
            SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
            return 1;
    }
    return std::nullopt;
}

}  // namespace qinghe::skin
