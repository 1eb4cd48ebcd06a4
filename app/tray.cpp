#include "app/tray.h"

namespace qinghe {

void ToggleVisibility(HWND window) {
    if (IsWindowVisible(window)) {
        ShowWindow(window, SW_HIDE);
    } else {
        ShowWindow(window, SW_SHOW);
        SetForegroundWindow(window);
    }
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
