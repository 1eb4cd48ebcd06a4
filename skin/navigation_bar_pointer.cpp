// The navigation bar under the pointer: which item is hot, the hover glow fading in and out on a
// timer that runs only while a fade has steps left, and what a click does.
#include <cmath>

#include "skin/engine_internal.h"
#include "skin/navigation_bar.h"

namespace qinghe::skin {

namespace {

constexpr UINT kHoverTimerPeriod = 20;
constexpr int kItemFadeSteps = 8;
constexpr int kItemFadeAlphaStep = 20;
constexpr int kFullGlow = 160;
constexpr double kTolerance = 1e-7;

}  // namespace

int NavigationBar::ItemAt(LPARAM position) const {
    const POINT p = PointerFrom(position);
    const auto px = static_cast<double>(p.x);
    const auto py = static_cast<double>(p.y);
    for (int i = 1; i <= ItemCount(); ++i) {
        const Gdiplus::RectF r = ItemRectF(i);
        if (px > r.X + kTolerance && px < r.X + r.Width - kTolerance && py >= r.Y - kTolerance &&
            py <= r.Y + r.Height + kTolerance) {
            return i;
        }
    }
    return 0;
}

void NavigationBar::TrackHot(LPARAM position) {
    const int item = ItemAt(position);
    if (item == hotItem_) return;
    const int previous = hotItem_;
    if (previous) {
        if (fadeOut_.item && fadeOut_.step < kItemFadeSteps)
            DrawItem(fadeOut_.item, nullptr, false);
        fadeOut_ = {previous, 0};
    }
    fadeIn_ = {item, 0};
    lastHotItem_ = previous;
    hotItem_ = item;
    // Before the first hover the pointer has only crossed the bar; the fade starts when it rests.
    if (mouseInside_) StartFadeTimer();
}

void NavigationBar::OnTimer() {
    if (ValidItem(fadeIn_.item) && fadeIn_.step < kItemFadeSteps) {
        ++fadeIn_.step;
        DrawItem(fadeIn_.item, nullptr, false, true, std::nullopt,
                 kItemFadeAlphaStep * fadeIn_.step);
    }
    if (ValidItem(fadeOut_.item) && fadeOut_.step < kItemFadeSteps) {
        ++fadeOut_.step;
        DrawItem(fadeOut_.item, nullptr, false, false, std::nullopt,
                 kFullGlow - kItemFadeAlphaStep * fadeOut_.step);
    }
    // A finished fade leaves nothing to draw: the timer stops, so that a pointer resting on the
    // bar costs no time at all.
    if (Fading(fadeIn_) || Fading(fadeOut_)) return;
    StopFadeTimer();
    if (!mouseInside_) fadeIn_ = fadeOut_ = {};
}

bool NavigationBar::Fading(const NavigationFade& fade) const {
    return ValidItem(fade.item) && fade.step < kItemFadeSteps;
}

void NavigationBar::StartFadeTimer() {
    if (fadeTimerOn_ || !handle_) return;
    fadeTimerOn_ =
        SetTimer(handle_, reinterpret_cast<UINT_PTR>(handle_), kHoverTimerPeriod, nullptr) != 0;
}

void NavigationBar::StopFadeTimer() {
    if (fadeTimerOn_) KillTimer(handle_, reinterpret_cast<UINT_PTR>(handle_));
    fadeTimerOn_ = false;
}

void NavigationBar::OnMouseLeave() {
    mouseInside_ = false;
    const int previous = hotItem_;
    hotItem_ = 0;
    if (!previous) return;
    if (fadeOut_.item && fadeOut_.step < kItemFadeSteps) DrawItem(fadeOut_.item, nullptr, false);
    fadeOut_ = {previous, 0};
    fadeIn_ = {};
    lastHotItem_ = previous;
    StartFadeTimer();
}

void NavigationBar::Click(LPARAM position) {
    const int b = ItemAt(position);
    // In tab mode one item is always selected: a click between the items changes nothing.
    if (tabMode_ && b == 0) return;
    int k = 0;
    if (ValidItem(b) && items_[b - 1].HasSecondary) {
        const POINT p = PointerFrom(position);
        const auto px = static_cast<float>(p.x);
        const auto py = static_cast<float>(p.y);
        const Gdiplus::RectF r = ItemRectF(b);
        if (px > r.X + items_[b - 1].SecondaryLeft && px < r.X + r.Width && py > r.Y &&
            py <= r.Y + r.Height) {
            k = b;
        }
    }
    const bool secondary = k > 0;
    const bool wasSelected = ValidItem(b) && items_[b - 1].Selected;

    if (tabMode_) {
        selectedItem_ = b;
        if (!secondary) {
            for (int i = 1; i <= ItemCount(); ++i)
                items_[i - 1].Selected = i == b;
            if (ValidItem(shownItem_) && b != shownItem_) {
                DrawItem(shownItem_, nullptr, false);
                ShowPage(shownItem_, false);
            }
        }
    } else if (!secondary && ValidItem(b) && items_[b - 1].Toggle) {
        items_[b - 1].Selected = !items_[b - 1].Selected;
    }

    if (!secondary) {
        lastHotItem_ = b;
        const bool nowSelectedToggle =
            ValidItem(b) && items_[b - 1].Toggle && items_[b - 1].Selected;
        if (tabMode_ || nowSelectedToggle) {
            DrawItem(b, nullptr, false, true);
        } else {
            fadeIn_ = {b, 0};
        }
        if (tabMode_ && b != shownItem_) ShowPage(b, true);
    }

    // The handlers see the bar as it was shown before the click.
    const auto onClick = onClick_;
    const auto onSecondaryClick = onSecondaryClick_;
    const bool clickCounts = !tabMode_ || (b != shownItem_ && !wasSelected);
    if (!secondary && onClick && clickCounts) onClick(b);
    if (secondary && onSecondaryClick) onSecondaryClick(k);
    shownItem_ = b;
}

}  // namespace qinghe::skin
