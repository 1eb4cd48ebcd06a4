// Pop-up menus from a table of items: the goods list's context menu, the program menu of the
// caption button, the client area and the tray icon. An item with empty text is a separator.
#pragma once

#include <windows.h>

#include <functional>
#include <span>
#include <string_view>

#include "util/win/handles.h"

namespace qinghe::forms {

struct MenuItem {
    std::wstring_view text;  // empty: separator
    std::function<void()> action;
};

// The menu for `items`; item i (0-based) has the command id i + 1.
UniqueMenu BuildPopupMenu(std::span<const MenuItem> items);

// Shows the menu at `screenPoint` for `owner` and, once the menu is gone, runs the action of the
// chosen item. Returns the chosen item's index, or -1 when the menu was dismissed.
int PopUpMenu(HWND owner, std::span<const MenuItem> items, POINT screenPoint);

}  // namespace qinghe::forms
