/*
 * Turns done-of-total counts into whole percentages, records each step in GoodsListState through
 * AdvanceProgress, and lets ProgressRun call its display callback only when that percentage
 * changes.
 */
#include "goods/load_progress.h"

#include <cmath>

#include "goods/goods_texts.h"
#include "util/money.h"

namespace qinghe {

namespace {
Progress ProgressOf(double percent) {
    // Anything from just under 100 (within kAmountTolerance) upward is reported as exactly 100 and
    // complete.
    if (percent - 100 >= -kAmountTolerance) return {100, true};
    return {percent, false};
}
}  // namespace

Progress ProgressAfter(int done, int total) {
    // A zero or negative total gives 0% and not complete instead of dividing by it.
    if (total <= 0) return {};
    // Example: 1 of 3 gives 33.33…, floored to 33.
    double exact = 100.0 / total * done;
    double whole = std::floor(exact);
    if (exact - whole > 0.999999999999) whole += 1;
    return ProgressOf(whole);
}

std::string AdvanceProgress(GoodsListState& state, std::string_view lead, int done, int total) {
    const Progress progress = ProgressAfter(done, total);
    state.LoadProgress = progress.percent;
    state.ProgressSuffix = progress.complete ? std::string(kProgressCompleteSuffix) : "";
    return ProgressText(lead, state.LoadProgress, state.ProgressSuffix);
}

ProgressRun::ProgressRun(GoodsListState& state, std::string_view lead, int total,
                         std::function<void(const std::string& text)> show)
    : state_(state), lead_(lead), total_(total), show_(std::move(show)) {}

void ProgressRun::Advance(int done) {
    // The state changes only with the whole percentage, so the rows in between leave it alone.
    const double percent = ProgressAfter(done, total_).percent;
    // Rows before the first whole percent (2 of 300 gives 0) show nothing, and a repeated
    // percentage is skipped.
    if (percent == shown_) return;
    shown_ = percent;
    show_(AdvanceProgress(state_, lead_, done, total_));
}

}  // namespace qinghe
