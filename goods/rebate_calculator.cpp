#include "goods/rebate_calculator.h"

#include <cmath>
#include <limits>

#include "util/money.h"

namespace qinghe {

double ActualRebate(double rebate, double price, std::string_view paidText) {
    // A price of 0 gives no ratio at all, whatever the rebate and the amount.
    if (price == 0) return std::numeric_limits<double>::quiet_NaN();
    const double ratio = rebate / price;
    return ratio * ReadNumber(paidText);
}

std::string ActualRebateText(double actualRebate) {
    if (!std::isfinite(actualRebate)) return std::string(kNoRebateRatioText);
    return PlainDecimalText(RoundMoney(actualRebate)) + " 元";
}

std::string ListedRebateText(double rebate) {
    return "原价返利：" + PlainDecimalText(rebate) + "元";
}

std::string ListedPriceText(double price) {
    return "原价：" + PlainDecimalText(price) + "元";
}

}  // namespace qinghe
