// The main window's form: every control with its form name, kind, place, size, texts, items and
// list columns, as the window is designed (780 × 560). main_window.cpp holds what it does.
#pragma once

#include "app/forms/form_definition.h"

namespace qinghe {

extern const forms::FormDefinition kMainWindowForm;

// The pages of "高级选择夹1", in the order of the navigation bar's items.
enum MainPage : int {
    kGoodsPage = 0,
    kRebatesPage = 1,
    kQueuePage = 2,
    kWithdrawalsPage = 3,
    kTaobaoPage = 4,
    kJdPage = 5,
};

}  // namespace qinghe
