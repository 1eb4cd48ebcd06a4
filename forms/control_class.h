// Our own window classes (the form, the transparent label, canvas and picture box, web page box)
// are registered the first time a window of the class is made; what they share in making their
// windows and answering paint requests is here too.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "forms/form_definition.h"
#include "util/win/handles.h"

namespace qinghe::forms {

// One registration per window procedure, however many windows are made of it.
template <WNDPROC Procedure>
void RegisterWindowClassOnce(const wchar_t* className, HBRUSH background = nullptr, UINT style = 0,
                             HICON icon = nullptr) {
    static const bool registered = [&] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = style;
        windowClass.lpfnWndProc = Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hIcon = icon;
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = background;
        windowClass.lpszClassName = className;
        return RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;
}

// A child window of `parent` with the control id `id`, placed at `bounds` in its client area.
inline HWND CreateChildWindow(const wchar_t* className, std::wstring_view text, DWORD style,
                              DWORD exStyle, const Bounds& bounds, HWND parent, int id,
                              void* createParameter = nullptr) {
    const std::wstring caption(text);
    return CreateWindowExW(exStyle, className, caption.c_str(), WS_CHILD | style, bounds.x,
                           bounds.y, bounds.width, bounds.height, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), createParameter);
}

// The answer to WM_PAINT (on the DC in wParam when one is given, else between BeginPaint and
// EndPaint) and to WM_PRINTCLIENT, both painted by `paint`.
inline LRESULT AnswerPaint(HWND window, UINT message, WPARAM wParam, void (*paint)(HWND, HDC)) {
    if (message == WM_PAINT && !wParam) {
        PaintDc dc(window);
        paint(window, dc.Get());
    } else {
        paint(window, reinterpret_cast<HDC>(wParam));
    }
    return 0;
}

}  // namespace qinghe::forms
