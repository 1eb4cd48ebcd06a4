#include "goods/goods_query.h"

#include <charconv>
#include <cstdint>

#include "goods/goods_list_state.h"
#include "store/statement.h"

namespace qinghe {

namespace {

constexpr std::array<std::string_view, 5> kSortFields = {"title", "q1", "q2", "q3", "sc"};

// The row id a list cell holds: a decimal 32-bit integer and nothing else.
std::optional<int32_t> RowIdOf(std::string_view text) {
    int32_t id = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return id;
}

}  // namespace

void ClickColumnHeader(GoodsListState& state, int column) {
    if (column == state.SortColumn) {
        state.SortAscending = state.SortAscending + 1 > 1 ? 0 : state.SortAscending + 1;
    } else {
        state.SortAscending = 0;
    }
    state.SortColumn = column;
}

GoodsOrder GoodsOrderFor(int sortColumn, int sortAscending) {
    const int sorted = sortColumn - kFirstSortableColumn;
    if (sorted < 0 || sorted >= static_cast<int>(kSortFields.size())) return {};
    const bool ascending = sortAscending == 1;
    GoodsOrder order;
    order.clause = std::string(" order by ") + std::string(kSortFields[sorted]) +
                   (ascending ? " asc" : " desc");
    std::array<std::string, 5> titles;
    for (size_t i = 0; i < titles.size(); ++i) {
        titles[i] = kSortableTitles[i];
        if (static_cast<int>(i) == sorted) titles[i] += ascending ? " ↑" : " ↓";
    }
    order.headerTitles = titles;
    return order;
}

std::string FavouriteClause(bool showNonFavourites, bool showFavourites) {
    if (showNonFavourites && showFavourites) return "";
    if (showNonFavourites) return " and zc=false";
    if (showFavourites) return " and zc=true";
    return " and zc=true and zc=false";
}

// Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) about a literal + temporary string.
std::string TitleFilterClause(std::string_view searchText) {
    std::string pattern = "%";
    pattern += searchText;
    pattern += '%';
    std::string clause = " and title like ";
    clause += store::QuoteText(pattern);
    return clause;
}

std::string GoodsListSource(std::string_view memberId, std::string_view favouriteClause,
                            std::string_view titleFilter, std::string_view orderClause) {
    std::string source = "list_mocang where username=" + store::QuoteText(memberId);
    source += favouriteClause;
    source += titleFilter;
    source += orderClause;
    return source;
}

std::optional<std::string> MarkFavouriteStatement(std::string_view idText) {
    auto id = RowIdOf(idText);
    if (!id) return std::nullopt;
    return "update  list_mocang set zc=true where id=" + std::to_string(*id);
}

std::optional<std::string> DeleteGoodsStatement(std::string_view idText) {
    auto id = RowIdOf(idText);
    if (!id) return std::nullopt;
    return "delete * from list_mocang where id=" + std::to_string(*id);
}

}  // namespace qinghe
