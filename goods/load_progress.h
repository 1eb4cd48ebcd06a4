// The loading progress shown in the main window's status band while the goods list fills and while
// a marketplace search stores its items: a whole percentage and, once it reaches 100, the suffix.
#pragma once

#include <functional>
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

// One run of the progress over `total` rows or items, shown through `show` each time its whole
// percentage rises: a fill of 3 rows shows 33%, 66% and 100% with the suffix, one of 100,000 rows
// shows each percent once instead of painting the status band for every row.
class ProgressRun {
  public:
    ProgressRun(GoodsListState& state, std::string_view lead, int total,
                std::function<void(const std::string& text)> show);
    // `done` of the total are through.
    void Advance(int done);

  private:
    GoodsListState& state_;
    std::string_view lead_;
    int total_;
    std::function<void(const std::string&)> show_;
    double shown_ = 0;  // a run starts at 0, which is not shown again
};

}  // namespace qinghe
