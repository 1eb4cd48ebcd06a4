// The main window's two pop-up menus. "右键菜单" acts on the goods list and pops up on a right
// click in it; "下拉菜单" holds the program commands (change member, customer service, skin
// picture, refresh, new version, help, exit) and pops up at the mouse from the caption's menu
// button, a right press on the window's own client area and the tray icon.
#pragma once

#include <vector>

#include "forms/popup_menu.h"

namespace qinghe {

class GoodsList;
class GoodsPurchase;
class MainWindow;

// "右键菜单", in its order.
std::vector<forms::MenuItem> GoodsContextMenu(GoodsList& list, GoodsPurchase& purchase);

// "下拉菜单" and its commands. Lives as long as the main window object, across its loads, so a
// command may destroy the window it was chosen in.
class ProgramMenu {
  public:
    explicit ProgramMenu(MainWindow& main);
    ProgramMenu(const ProgramMenu&) = delete;
    ProgramMenu& operator=(const ProgramMenu&) = delete;

    // A right press on the window's own client area pops it up; the caption's menu button and
    // the tray icon call PopUp themselves.
    void Bind();
    // At the mouse position.
    void PopUp();
    const std::vector<forms::MenuItem>& Items() const { return items_; }

    void ChangeMember();
    void ContactService();
    void ChangeSkin();
    void Refresh();
    void DownloadNewVersion();
    void ShowHelp();
    [[noreturn]] void Exit();

  private:
    MainWindow& main_;
    std::vector<forms::MenuItem> items_;
};

}  // namespace qinghe
