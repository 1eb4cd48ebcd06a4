// The promotion text a member passes on to others: an advertising line for one goods row, then
// the purchase address that carries the member's rebate identity (UTF-8).
#pragma once

#include <string>
#include <string_view>

namespace qinghe {

// The list cells the text is made of: title, price ("12.50 元") and sales ("17 件") as the goods
// list shows them, and the purchase address.
struct PromotedGoods {
    std::string_view title;
    std::string_view priceText;
    std::string_view salesText;
    std::string_view address;
};

std::string PromotionText(const PromotedGoods& goods);

// Whether an edited promotion text still carries the purchase address unchanged (case-sensitive);
// a text without it would earn the member no rebate.
bool KeepsPurchaseAddress(std::string_view text, std::string_view address);

}  // namespace qinghe
