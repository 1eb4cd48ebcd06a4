// The rebate for an amount other than the listed price: the listed rebate scales with the amount
// actually paid ("实际返利金额=实际成交价格*返利比率  返利比率=原价返利/原价"). Texts are UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace qinghe {

// What the calculator shows for a goods row whose price is 0: no ratio exists, so no rebate can
// be worked out from it.
inline constexpr std::string_view kNoRebateRatioText = "原价为0，无法计算";

// The rebate for the amount `paidText` starts with (0 without a number), not rounded; not finite
// when `price` is 0.
double ActualRebate(double rebate, double price, std::string_view paidText);

// The result label: the rebate rounded to two decimals in plain decimal form and " 元" ("2.67 元",
// "8 元"), or kNoRebateRatioText when it is not a number.
std::string ActualRebateText(double actualRebate);

// The texts of the calculator's fixed labels: "原价返利：8元", "原价：100元".
std::string ListedRebateText(double rebate);
std::string ListedPriceText(double price);

}  // namespace qinghe
