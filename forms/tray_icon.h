// The notification-area (tray) icon of a window. The icon is in the tray for as long as this
// object lives; mouse events on it arrive at the owner as `callbackMessage` with the mouse
// message (WM_LBUTTONUP, WM_RBUTTONUP, WM_CONTEXTMENU …) in the low word of lParam.
#pragma once

#include <windows.h>

#include <string_view>

namespace qinghe::forms {

class TrayIcon {
  public:
    TrayIcon(HWND owner, UINT callbackMessage, HICON icon, std::wstring_view tip);
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // False when the shell refused the icon (no notification area).
    bool Added() const { return added_; }

  private:
    HWND owner_;
    bool added_ = false;
};

// The id every tray icon of the client is added with (one per owner window).
inline constexpr UINT kTrayIconId = 1;

}  // namespace qinghe::forms
