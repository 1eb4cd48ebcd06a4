// The search row of the goods page: "宝贝搜索" (the search text), "组合框1" (where to search:
// "拍拍网", "当当网" or the stored goods) and "按钮1" ("立刻搜索"). SearchGoods asks PaiPai's CPS
// search and stores every item of the answer in the local goods table, or opens Dangdang's
// affiliate page in the browser, or narrows the goods list by title; then the list is reloaded.
//
// One GoodsSearch lives while the main window is loaded, beside its GoodsList; it writes through
// the window's connection and recordset and shares the program-wide GoodsListState (progress,
// title filter) with the list.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/form.h"
#include "goods/found_goods.h"
#include "goods/goods_list_state.h"
#include "store/connection.h"

namespace qinghe {

class GoodsSearch {
  public:
    // `databasePath` is the local store's file (UTF-8), `answerFile` where PaiPai's answer is
    // kept while it is read; `reloadGoodsList` rebuilds the list after each search.
    GoodsSearch(forms::Form& window, store::Connection& connection, store::Recordset& recordset,
                GoodsListState& state, std::wstring memberId, std::string databasePath,
                std::wstring answerFile, std::function<void()> reloadGoodsList);
    GoodsSearch(const GoodsSearch&) = delete;
    GoodsSearch& operator=(const GoodsSearch&) = delete;

    // Makes "按钮1", and Enter in the search text, run SearchGoods.
    void Bind();

    void SearchGoods();

    // How a PaiPai search ended: its goods stored, or the part it could not reach.
    enum class Outcome { Stored, TimeServiceUnreachable, MarketplaceUnreachable };

  private:
    // When a part could not be reached, nothing is stored and the progress shown before comes
    // back.
    Outcome SearchPaipai(const std::wstring& searchText);
    // Writes PaiPai's answer to `answerFile_`, where it stays while its goods are stored.
    void KeepAnswerFile(const std::string& answer);
    // Stores the goods found as the member's, with the progress in the status band.
    void StoreGoods(const std::vector<FoundGoods>& found, const DateTime& serverTime);
    void OpenDangdangLink(const std::wstring& searchText);
    std::wstring ProgressStatus();
    void SetProgressStatus(const std::wstring& text);

    forms::Form& window_;
    store::Connection& connection_;
    store::Recordset& recordset_;
    GoodsListState& state_;
    std::wstring memberId_;
    std::string databasePath_;
    std::wstring answerFile_;
    std::function<void()> reloadGoodsList_;
    bool searching_ = false;
    // Expires with this object: a wait that outlives it (the window closed meanwhile) sees so.
    std::shared_ptr<const bool> lifetime_ = std::make_shared<bool>(true);
};

}  // namespace qinghe
