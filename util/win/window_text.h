// The text of a window (its caption, or a control's text), read whole.
#pragma once

#include <windows.h>

#include <string>

namespace qinghe {

inline std::wstring WindowTextOf(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(GetWindowTextW(window, text.data(), length + 1));
    return text;
}

}  // namespace qinghe
