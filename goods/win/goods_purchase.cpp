/*
 * Acts on the current row of the goods list. Purchase opens the row's address. Promote writes the
 * address and a promotion text into PurchaseState and shows LinkWindow. CalculateRebate writes the
 * listed amounts into PurchaseState and shows the calculator. Both windows hold the same
 * PurchaseState, so they read at creation what was written just before ShowModal.
 */
#include "goods/win/goods_purchase.h"

#include "goods/goods_texts.h"
#include "goods/promotion_text.h"
#include "goods/win/goods_page_controls.h"
#include "skin/message_box.h"
#include "util/gbk.h"
#include "util/money.h"
#include "util/win/open_address.h"

namespace qinghe {

using goods_page::kGoodsList;

GoodsPurchase::GoodsPurchase(forms::Form& window, PurchaseState& state)
    : window_(window), state_(state), link_(state), calculator_(state) {}

void GoodsPurchase::Bind() {
    window_.On(kGoodsList, forms::ControlEvent::DoubleClick,
               [this](const forms::EventDetail&) { Purchase(); });
}

void GoodsPurchase::Purchase() {
    forms::ListViewControl list = window_.Control(kGoodsList).AsListView();
    const int current = list.CurrentItem();
    if (current < 0) {
        skin::SkinnedMessageBox(window_.Handle(), L"请选择要购买的宝贝!", MB_OK);
        return;
    }
    OpenAddress(list.Cell(current, kUrlColumn));
}

void GoodsPurchase::Promote() {
    forms::ListViewControl list = window_.Control(kGoodsList).AsListView();
    // The check is on the selection, but the row used is the current item, which need not be among
    // the selected rows.
    if (list.SelectedItems().empty()) {
        skin::SkinnedMessageBox(window_.Handle(), L"请选择要推广的商品！", MB_OK);
        return;
    }
    // The current item only, however many rows are selected.
    const int current = list.CurrentItem();
    auto cell = [&](int column) { return WideToUtf8(list.Cell(current, column)); };
    state_.PromotionAddress = cell(kUrlColumn);
    const std::string title = cell(kTitleColumn);
    const std::string price = cell(kPriceColumn);
    const std::string sales = cell(kSalesColumn);
    state_.PromotionText = PromotionText({.title = title,
                                          .priceText = price,
                                          .salesText = sales,
                                          .address = state_.PromotionAddress});
    link_.ShowModal(window_.Handle());
}

void GoodsPurchase::CalculateRebate() {
    forms::ListViewControl list = window_.Control(kGoodsList).AsListView();
    const int current = list.CurrentItem();
    if (current < 0) {
        skin::SkinnedMessageBox(window_.Handle(), L"请选择一个商品后再计算实际返利！", MB_OK);
        return;
    }
    auto number = [&](int column) { return ReadNumber(WideToUtf8(list.Cell(current, column))); };
    // The amount paid starts at the listed price, so the first result is the listed rebate: price
    // 100 and rebate 8 give 8 / 100 × 100 = 8.
    state_.CalcPaidDefault = number(kPriceColumn);
    state_.CalcRebate = number(kRebateColumn);
    state_.CalcPrice = number(kPriceColumn);
    calculator_.ShowModal(window_.Handle());
}

}  // namespace qinghe
