// The utility service: the program-wide object that gives the goods list its alternating row
// colours. Of the service's operations the client uses only these two.
#pragma once

#include <windows.h>

#include <optional>

namespace qinghe::skin {

class UtilityService {
  public:
    // Gives `listView` (a report list view of `window`) rows alternating between `stripe` and
    // `background` (0xFFFFF0 and 0xFFFFFF when not given): a tile two rows high, written to
    // %TEMP%\loulou_lv.lou, becomes the list's tiled background image and the cell texts lose
    // their own background. Nothing is reported when a step fails. The list view loads the image
    // from its path through COM, so the calling thread must have COM initialised.
    void StripeListView(HWND window, HWND listView, std::optional<COLORREF> stripe = std::nullopt,
                        std::optional<COLORREF> background = std::nullopt);
    // The distance from the first row's top to the second's; 0 while the list holds fewer than
    // two rows.
    int MeasureRowHeight(HWND window, HWND listView);
};

}  // namespace qinghe::skin
