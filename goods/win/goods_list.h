// The goods list on the main window's first page ("超级列表框1"): reloads from the local store
// with the clicked column's order and the favourite and title filters, shows the count and the
// progress in the status band, shows a goods picture where the list was pressed, and marks
// favourites, deletes the selected rows or clears every non-favourite, each followed by a reload.
// The list keeps no texts: it asks for those of the rows it shows or is read for, and they come
// from the rows of the last reload (ShownGoods), so a reload costs one query however long the list.
//
// One GoodsList lives while the main window is loaded; it works on the window's controls, on its
// database connection (the favourite and delete statements run on the connection the last reload
// opened, and the rows shown are read through it), and on the program-wide GoodsListState.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "forms/form.h"
#include "forms/popup_menu.h"
#include "goods/goods_list_state.h"
#include "goods/shown_goods.h"
#include "store/connection.h"

namespace qinghe {

class GoodsList {
  public:
    // `databasePath` is the local store's file (UTF-8); `memberId` the owner of the rows shown.
    GoodsList(forms::Form& window, store::Connection& connection, GoodsListState& state,
              std::wstring memberId, std::string databasePath);
    GoodsList(const GoodsList&) = delete;
    GoodsList& operator=(const GoodsList&) = delete;

    // Registers the handlers of the page's controls and of "时钟1", whose first tick fills the
    // list once.
    void Bind();

    void ReloadGoodsList();
    void MarkFavourites();
    void DeleteSelected();
    void ClearNonFavourites();

    // The context menu "右键菜单" a right click in the list pops up, given by the main window
    // (its purchase, rebate and promotion items belong to the purchase windows).
    void SetContextMenu(std::vector<forms::MenuItem> menu) { contextMenu_ = std::move(menu); }
    const std::vector<forms::MenuItem>& ContextMenu() const { return contextMenu_; }

  private:
    void FillGoodsList();
    void OnColumnClick(int column);
    void ShowThumbnail();
    void HideThumbnailUnlessWanted();
    void OpenCurrentGoods();
    void SetStatus(int item, const std::string& text);
    forms::ListViewControl List();
    // Runs `statementFor` for the id of every selected row; false when none is selected.
    template <typename StatementFor>
    bool ExecuteForSelected(StatementFor statementFor);

    forms::Form& window_;
    store::Connection& connection_;
    ShownGoods shownGoods_;
    GoodsListState& state_;
    std::wstring memberId_;
    std::string databasePath_;
    std::vector<forms::MenuItem> contextMenu_;
    bool fetchingThumbnail_ = false;
    // Expires with this object: a wait that outlives it (the window closed meanwhile) sees so.
    std::shared_ptr<const bool> lifetime_ = std::make_shared<bool>(true);
};

}  // namespace qinghe
