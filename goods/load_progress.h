// The loading progress shown in the main window's status band while the goods list fills and while
// a marketplace search stores its items: a whole percentage and, once it reaches 100, the suffix.
#pragma once

#include <string>
#include <string_view>

#include "goods/goods_list_state.h"

namespace qinghe {

// The progress after `done` of `total` rows: the whole percentage and whether it reached 100
// (within 1e-7), which brings the suffix " [完成]".
struct Progress {
    double percent = 0;
    bool complete = false;
};
// The integer part of 100 ÷ total × done, where a fraction above 0.999999999999 counts as the next
// integer: without that, 100 ÷ 49 × 49 = 99.99999999999999 would leave the last row at 99%.
Progress ProgressAfter(int done, int total);

inline constexpr std::string_view kProgressCompleteSuffix = " [完成]";

// Takes a run one row further: keeps the progress after `done` of `total` rows and its suffix in
// `state` and gives the status text, `lead` followed by the percentage, "%" and the suffix.
std::string AdvanceProgress(GoodsListState& state, std::string_view lead, int done, int total);

}  // namespace qinghe
