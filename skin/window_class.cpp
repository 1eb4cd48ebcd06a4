/*
 * Reads a window's class name and compares it with a given name, ignoring case.
 */
#include "skin/window_class.h"

namespace qinghe::skin {

std::wstring ClassNameOf(HWND window) {
    wchar_t name[64]{};
    const int length = GetClassNameW(window, name, 64);
    // When GetClassNameW fails it returns 0, which gives an empty name. Longer names are cut to 63
    // characters.
    return std::wstring(name, length > 0 ? length : 0);
}

bool IsClass(HWND window, std::wstring_view className) {
    const std::wstring name = ClassNameOf(window);
    return CompareStringOrdinal(name.data(), static_cast<int>(name.size()), className.data(),
                                static_cast<int>(className.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace qinghe::skin
