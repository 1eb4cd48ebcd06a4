// The main window: caption with the member number, the skin with its status band of four items,
// the tray icon, the navigation bar whose six items switch the pages of "高级选择夹1", the goods
// list and its search on the first page, the account pages' controls, the two web pages, the
// layout rule applied on every size change, and the clean-up when it goes.
#pragma once

#include <windows.h>

#include <memory>

#include "account/win/account_pages.h"
#include "app/menus.h"
#include "forms/form.h"
#include "store/connection.h"
#include "util/win/handles.h"

namespace qinghe {

class GoodsList;
class GoodsPurchase;
class GoodsSearch;

class MainWindow {
  public:
    MainWindow();
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    void Load() { form_.Load(); }
    void Destroy() { form_.Destroy(); }
    bool IsLoaded() const { return form_.IsLoaded(); }
    forms::Form& Form() { return form_; }

    // Runs the account refresh at once, through "时钟2".
    void StartAccountRefresh();
    // The navigation bar's click: item n (from 1) shows page n − 1.
    void SwitchTab(int item);

    AccountPages& Account() { return accountPages_; }
    // The background picture MainImage with the window's accent and mode, and the control
    // options that go with it: at creation and after a change of skin picture.
    void ApplySkinImage();

    // The goods page's logic while the window is loaded, else null.
    GoodsList* Goods() { return goodsList_.get(); }
    GoodsSearch* Search() { return goodsSearch_.get(); }
    GoodsPurchase* Purchase() { return goodsPurchase_.get(); }
    ProgramMenu& Menu() { return programMenu_; }

  private:
    void OnCreated();
    void OnSizeChanged();
    void OnDestroying();
    void SaveAccountColumnWidths();
    void ApplyRowHeight();
    void LayOutColumns(const wchar_t* list, const std::vector<std::string>& saved, int first,
                       int last, int windowWidth);

    forms::Form form_;
    AccountPages accountPages_;  // lives as long as the window object: a refresh may outlast a load
    store::Connection connection_;  // "数据库连接"
    store::Recordset recordset_;    // "记录集1"
    std::unique_ptr<GoodsList> goodsList_;
    std::unique_ptr<GoodsSearch> goodsSearch_;
    std::unique_ptr<GoodsPurchase> goodsPurchase_;
    ProgramMenu programMenu_;
    UniqueImageList rowHeightImages_;  // 1 × 32: gives every row of the four lists its height
    DisplayScale rowHeightScale_;      // the scale rowHeightImages_ was made at
    // The lists' font height in pixels in a window of normal width and in a wider one.
    struct ListFontPixels {
        int normal = 0;
        int wide = 0;
    } listFontPixels_;
};

}  // namespace qinghe
