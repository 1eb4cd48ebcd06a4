// Telling controls apart by their window class.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace qinghe::skin {

// The window class of a window (its text: WindowTextOf in util/win/window_text.h).
std::wstring ClassNameOf(HWND window);
bool IsClass(HWND window, std::wstring_view className);

}  // namespace qinghe::skin
