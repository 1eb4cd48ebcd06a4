// The goods list's program-wide state: the sort chosen by header clicks, the title filter the local
// search leaves behind, the last press in the list, and the loading progress that the list fill and
// the marketplace search share. It lives as long as the program (a new main window finds it as the
// last one left it). Texts are UTF-8.
#pragma once

#include <optional>
#include <string>

#include "store/statement.h"

namespace qinghe {

struct GoodsListState {
    int SortColumn = 0;     // list column whose header was clicked last (0-based)
    int SortAscending = 0;  // 1 ascending, 0 descending
    // The title condition of the local search, added to every reload; nothing until the first
    // local search, and never cleared afterwards.
    std::optional<store::Condition> GoodsTitleFilter;
    int LastPressX = 0;  // last left press inside the list, in its client coordinates
    int LastPressY = 0;
    double LoadProgress = 0;
    // Empty or " [完成]": the suffix the last progress run left, shown again by a search that
    // finds no items.
    std::string ProgressSuffix;
};

}  // namespace qinghe
