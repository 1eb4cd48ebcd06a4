// The web page box. Where the platform's browser control can show pages it is hosted here through
// COM (in-place activated, with the few container interfaces it needs) and navigates for real.
// Where it cannot be created, or the system has no HTML engine to show pages with (Wine without
// its browser engine), the box shows the page address as a link instead, which opens the page in
// the system's browser through OpenAddress. Either way the box remembers the address it was last
// navigated to. The browser (or the link) is made when the box is first shown.
#pragma once

#include <windows.h>

#include "forms/form_definition.h"

#include <optional>
#include <string>
#include <string_view>

namespace qinghe::forms {

// The thread must have OLE initialised (OleInitialize) for the browser control to be hosted;
// without it the box shows links.
HWND CreateWebBox(HWND parent, int id, const Bounds& bounds);

// A view over a web box window.
class WebBox {
  public:
    explicit WebBox(HWND box) : box_(box) {}
    HWND Handle() const { return box_; }

    // A box that shows a link reads `description` (what the page is, for the member) when given,
    // else the address.
    void Navigate(std::wstring_view address,
                  std::optional<std::wstring_view> description = std::nullopt);
    // The page's current address as the browser reports it (after redirects), or the address
    // last navigated to when the box shows a link; empty before the first navigation.
    std::wstring Address() const;
    // True when the platform's browser control is hosted; false when the box shows a link, or
    // has not been shown yet.
    bool ShowsPages() const;
    // The link window of a shown box that shows links (for tests and the skin), else null.
    HWND LinkWindow() const;

  private:
    HWND box_;
};

}  // namespace qinghe::forms
