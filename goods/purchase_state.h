// The values the purchase windows take their input from, filled just before a window is loaded
// and overwritten by the next use: the promoted goods' address and text, and the calculator's
// amounts (UTF-8 texts, yuan).
#pragma once

#include <string>

namespace qinghe {

struct PurchaseState {
    std::string PromotionAddress;  // purchase address of the goods being promoted
    std::string PromotionText;     // the whole text shown to be copied
    double CalcPaidDefault = 0;    // the calculator's first amount: the listed price
    double CalcRebate = 0;         // the listed rebate ("原价返利")
    double CalcPrice = 0;          // the listed price ("原价")
    double ActualRebate = 0;       // the last result, not rounded
};

}  // namespace qinghe
