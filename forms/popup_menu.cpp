#include "forms/popup_menu.h"

#include <string>

namespace qinghe::forms {

UniqueMenu BuildPopupMenu(std::span<const MenuItem> items) {
    UniqueMenu menu(CreatePopupMenu());
    UINT command = 1;
    for (const MenuItem& item : items) {
        if (item.text.empty()) {
            AppendMenuW(menu.Get(), MF_SEPARATOR, command, nullptr);
        } else {
            std::wstring text(item.text);
            AppendMenuW(menu.Get(), MF_STRING, command, text.c_str());
        }
        ++command;
    }
    return menu;
}

int PopUpMenu(HWND owner, std::span<const MenuItem> items, POINT screenPoint) {
    UniqueMenu menu = BuildPopupMenu(items);
    // A menu for a window in the background (the tray's) only closes on an outside click when
    // its owner is in the foreground, and needs one more message afterwards.
    SetForegroundWindow(owner);
    UINT command = TrackPopupMenu(menu.Get(), TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON,
                                  screenPoint.x, screenPoint.y, 0, owner, nullptr);
    PostMessageW(owner, WM_NULL, 0, 0);
    if (command == 0 || command > items.size()) return -1;
    int index = static_cast<int>(command) - 1;
    if (items[index].action) items[index].action();
    return index;
}

}  // namespace qinghe::forms
