// Helpers for the tests that drive real windows under Wine: reading back window state, feeding
// typed characters and mouse presses as messages, and the clipboard.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>
#include <ole2.h>

#include <string>
#include <string_view>

namespace qinghe::testing {

inline std::wstring ClassOf(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

inline std::wstring TextOf(HWND window) {
    int length = GetWindowTextLengthW(window);
    std::wstring text(length, L'\0');
    GetWindowTextW(window, text.data(), length + 1);
    text.resize(wcslen(text.c_str()));
    return text;
}

// A visible top-level window of this thread with the window class `name` (a menu, a dialog), or
// null. Other test programs running at the same time have windows of their own.
inline HWND VisibleThreadWindow(std::wstring_view name) {
    struct Search {
        std::wstring_view name;
        HWND found;
    } search{name, nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM parameter) -> BOOL {
            auto* search = reinterpret_cast<Search*>(parameter);
            if (ClassOf(window) != search->name || !IsWindowVisible(window)) return TRUE;
            search->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

inline LONG_PTR StyleOf(HWND window) {
    return GetWindowLongPtrW(window, GWL_STYLE);
}

inline void Type(HWND window, std::wstring_view characters) {
    for (wchar_t c : characters)
        SendMessageW(window, WM_CHAR, c, 1);
}

inline LPARAM PointParam(int x, int y) {
    return MAKELPARAM(x, y);
}

inline void PutOnClipboard(std::wstring_view text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    auto* target = static_cast<wchar_t*>(GlobalLock(memory));
    text.copy(target, text.size());
    target[text.size()] = L'\0';
    GlobalUnlock(memory);
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
}

// Gives COM (apartment-threaded, with OLE) to one test.
class OleScope {
  public:
    OleScope() { OleInitialize(nullptr); }
    ~OleScope() { OleUninitialize(); }
    OleScope(const OleScope&) = delete;
    OleScope& operator=(const OleScope&) = delete;
};

}  // namespace qinghe::testing
