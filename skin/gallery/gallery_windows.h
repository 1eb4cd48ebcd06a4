// The gallery's windows of controls, navigation and message boxes, each with the skin objects it
// needs for as long as it is open.
#pragma once

#include <windows.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "skin/gallery/gallery_support.h"
#include "skin/navigation_bar.h"
#include "skin/skin_engine.h"
#include "skin/skin_panel.h"

namespace gallery {

struct ControlsWindow {
    HWND window = nullptr;
    std::unique_ptr<qinghe::skin::SkinPanel> panel;
};
// Every control kind on the window, in a skin panel and in a group box, with the controls in
// transparent mode (a white veil over the skin) or not.
// The window shows `picture` stretched, so that the veil can be told from plain white.
ControlsWindow BuildControlsWindow(qinghe::skin::SkinEngine& engine, bool transparent,
                                   const Bytes& picture, int x, int y);

struct NavigationWindow {
    HWND window = nullptr;
    HWND bar = nullptr;
    std::unique_ptr<qinghe::skin::NavigationBar> navigation;
    std::unique_ptr<qinghe::skin::SkinPanel> panel;
};
// A navigation bar in tab mode over four pages: a striped list view, a skin panel with pictures
// and labels, and two pages of text.
NavigationWindow BuildNavigationWindow(qinghe::skin::SkinEngine& engine, int x, int y);

// Three buttons that open skinned message boxes of types 0, 1 and 64.
HWND BuildMessageBoxWindow(qinghe::skin::SkinEngine& engine, int x, int y);
// The commands of the message-box window's buttons (sent to the gallery's window procedure).
void OnGalleryCommand(HWND window, int id);
// Opens each of the three message boxes in turn, saves each as `directory`/gallery-message-N.png
// once it has faded in, and answers it.
void SaveMessageBoxes(HWND owner, const std::filesystem::path& directory);

}  // namespace gallery
