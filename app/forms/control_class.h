// Our own child-control classes (transparent label, canvas and picture box, web page box) are
// registered the first time a control of the class is made.
#pragma once

#include <windows.h>

namespace qinghe::forms {

// One registration per window procedure, however many controls are made of it.
template <WNDPROC Procedure>
void RegisterControlClassOnce(const wchar_t* className, HBRUSH background = nullptr) {
    static const bool registered = [&] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = background;
        windowClass.lpszClassName = className;
        return RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;
}

}  // namespace qinghe::forms
