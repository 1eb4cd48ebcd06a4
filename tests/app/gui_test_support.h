// Helpers for the tests that drive real windows under Wine: reading back window state, feeding
// typed characters and mouse presses as messages, and the clipboard.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>
#include <ole2.h>

#include <functional>
#include <string>
#include <string_view>

#include "forms/message_loop.h"

namespace qinghe::testing {

inline std::wstring ClassOf(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

inline std::string ClassOfUtf8(HWND window) {
    char name[256] = {};
    GetClassNameA(window, name, 256);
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

// Runs window messages until `condition` holds (checked every few milliseconds) or `bound`
// milliseconds pass; a failure says what was waited for.
inline ::testing::AssertionResult WaitFor(std::string_view what,
                                          const std::function<bool()>& condition,
                                          DWORD bound = 20'000) {
    const ULONGLONG end = GetTickCount64() + bound;
    while (!condition()) {
        if (GetTickCount64() >= end)
            return ::testing::AssertionFailure()
                   << "waited " << bound << " ms for " << what << " in vain";
        forms::WaitWhileMessagesRun(10);
    }
    return ::testing::AssertionSuccess();
}

// Runs window messages until every message posted so far has run: a timer's tick comes only once
// the queue holds no posted message.
inline ::testing::AssertionResult RunQueuedMessages() {
    static UINT_PTR lastTick = 0;
    lastTick = 0;  // a killed timer's id comes again
    const UINT_PTR timer =
        SetTimer(nullptr, 0, USER_TIMER_MINIMUM, [](HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(nullptr, id);
            lastTick = id;
        });
    return WaitFor("the messages posted so far to run", [timer] { return lastTick == timer; });
}

// Whether `window` and every window in it have painted what they have to paint, and a window
// that fades in (a message box) has reached `opacity`.
inline bool Drawn(HWND window, BYTE opacity = 255) {
    if (GetUpdateRect(window, nullptr, FALSE)) return false;
    if (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYERED) {
        BYTE alpha = 255;
        DWORD flags = 0;
        if (GetLayeredWindowAttributes(window, nullptr, &alpha, &flags) && (flags & LWA_ALPHA) &&
            alpha < opacity)
            return false;
    }
    bool pending = false;
    EnumChildWindows(
        window,
        [](HWND child, LPARAM parameter) -> BOOL {
            // A hidden window (another page) is not painted until it shows.
            if (!IsWindowVisible(child) || !GetUpdateRect(child, nullptr, FALSE)) return TRUE;
            *reinterpret_cast<bool*>(parameter) = true;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&pending));
    return !pending;
}

// Waits until `window` is drawn (see Drawn), before its pixels are read or saved.
inline ::testing::AssertionResult WaitUntilDrawn(HWND window, BYTE opacity = 255) {
    return WaitFor("window \"" + ClassOfUtf8(window) + "\" to be drawn",
                   [window, opacity] { return Drawn(window, opacity); });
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
