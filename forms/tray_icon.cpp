/*
 * Adds the icon with NIM_ADD on construction and removes it with NIM_DELETE on destruction,
 * identified by the owner window and kTrayIconId.
 */
#include "forms/tray_icon.h"

#include <shellapi.h>

#include <algorithm>

namespace qinghe::forms {

TrayIcon::TrayIcon(HWND owner, UINT callbackMessage, HICON icon, std::wstring_view tip)
    : owner_(owner) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = owner;
    data.uID = kTrayIconId;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = callbackMessage;
    data.hIcon = icon;
    // The tip is cut to fit szTip with room for its terminating NUL, which the zeroed structure
    // already holds.
    size_t length = std::min(tip.size(), std::size(data.szTip) - 1);
    tip.copy(data.szTip, length);
    added_ = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
}

TrayIcon::~TrayIcon() {
    if (!added_) return;
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = owner_;
    data.uID = kTrayIconId;
    Shell_NotifyIconW(NIM_DELETE, &data);
}

}  // namespace qinghe::forms
