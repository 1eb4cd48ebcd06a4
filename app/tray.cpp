#include "app/tray.h"

namespace qinghe {

void ToggleVisibility(HWND window) {
    // A minimised window counts as visible, yet the user cannot see it (on a display without a
    // taskbar nothing else would bring it back): the click shows it.
    if (IsWindowVisible(window) && !IsIconic(window)) {
        ShowWindow(window, SW_HIDE);
        return;
    }
    ShowWindow(window, SW_SHOW);
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
}

void BindTrayEvents(forms::Form& window, std::function<void()> popUpMenu) {
    window.OnMessage(forms::kTrayCallbackMessage,
                     [&window, popUpMenu = std::move(popUpMenu)](WPARAM, LPARAM lParam) -> LRESULT {
                         switch (LOWORD(lParam)) {
                             case WM_LBUTTONUP:
                                 ToggleVisibility(window.Handle());
                                 break;
                             case WM_RBUTTONUP:
                             case WM_CONTEXTMENU:
                                 popUpMenu();
                                 break;
                             default:  // the double click among them
                                 break;
                         }
                         return 0;
                     });
}

}  // namespace qinghe
