#include "goods/promotion_text.h"

namespace qinghe {

namespace {
// Each separator is an ASCII blank, a full-width comma and another blank; the address follows
// two CR LF line breaks.
constexpr std::string_view kLead = "拍拍网热销商品推荐：";
constexpr std::string_view kBeforePrice = " ，只要 ";
constexpr std::string_view kBeforeSales = " ，最近共卖出 ";
constexpr std::string_view kBeforeAddress = "。\r\n\r\n购买地址：";
}  // namespace

std::string PromotionText(const PromotedGoods& goods) {
    std::string text;
    for (std::string_view part : {kLead, goods.title, kBeforePrice, goods.priceText, kBeforeSales,
                                  goods.salesText, kBeforeAddress, goods.address})
        text.append(part);
    return text;
}

bool KeepsPurchaseAddress(std::string_view text, std::string_view address) {
    return text.find(address) != std::string_view::npos;
}

}  // namespace qinghe
