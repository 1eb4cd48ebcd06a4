/*
 * Turns the goods list's choices into store values. A header click updates the sort column and
 * direction in GoodsListState, and GoodsOrderFor maps that pair to an ordering on one sortable
 * field with matching header titles. GoodsListSource then joins the member, favourite and title
 * conditions with that ordering. The favourite mark and the deletes are statements on the goods
 * table keyed by an id read strictly as a number, so a cell text that is not a plain integer
 * yields no statement.
 */
#include "goods/goods_query.h"

#include <charconv>
#include <cstdint>

#include "goods/goods_list_state.h"

namespace qinghe {

namespace {

// Every source and statement built here reads or writes this one table.
constexpr std::string_view kGoodsTable = "list_mocang";
// Indexed by column minus kFirstSortableColumn, in the same order as kSortableTitles: column 2
// sorts by title, column 6 by sc.
constexpr std::array<std::string_view, 5> kSortFields = {"title", "q1", "q2", "q3", "sc"};

using Operator = store::Condition::Operator;

store::Condition Compare(std::string_view column, Operator op, store::Literal value) {
    store::Condition condition;
    condition.column = column;
    condition.op = op;
    condition.value = std::move(value);
    return condition;
}

// zc holds the favourite mark; MarkFavouriteStatement sets it to true and
// DeleteNonFavouritesStatement spares rows where it is true.
store::Condition Favourite(bool flag) {
    return Compare("zc", Operator::kEqual, store::BooleanLiteral(flag));
}

// The row id a list cell holds: a decimal 32-bit integer and nothing else.
std::optional<int32_t> RowIdOf(std::string_view text) {
    int32_t id = 0;
    // from_chars takes only an optional minus sign and digits, so " 7", "+7", "7x" and numbers
    // beyond the int32 range all give nothing, while "-7" passes.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return id;
}

store::Statement GoodsStatement(store::Statement::Kind kind, std::vector<store::Condition> where) {
    store::Statement statement;
    statement.kind = kind;
    statement.table = kGoodsTable;
    statement.where = std::move(where);
    return statement;
}

}  // namespace

void ClickColumnHeader(GoodsListState& state, int column) {
    if (column == state.SortColumn) {
        // Cycles 0 → 1 → 0; any other stored value lands on 0, descending.
        state.SortAscending = state.SortAscending + 1 > 1 ? 0 : state.SortAscending + 1;
    } else {
        state.SortAscending = 0;
    }
    state.SortColumn = column;
}

GoodsOrder GoodsOrderFor(int sortColumn, int sortAscending) {
    // Example: column 4 with direction 1 gives index 2, an ordering by q2 ascending and the header
    // title "原价返利 ↑"; columns 0, 1 and 7 give an empty GoodsOrder.
    const int sorted = sortColumn - kFirstSortableColumn;
    if (sorted < 0 || sorted >= static_cast<int>(kSortFields.size())) return {};
    const bool ascending = sortAscending == 1;
    GoodsOrder order;
    order.ordering =
        store::Ordering{std::string(kSortFields[static_cast<size_t>(sorted)]), ascending};
    std::array<std::string, 5> titles;
    for (size_t i = 0; i < titles.size(); ++i) {
        titles[i] = kSortableTitles[i];
        if (static_cast<int>(i) == sorted) titles[i] += ascending ? " ↑" : " ↓";
    }
    order.headerTitles = titles;
    return order;
}

std::vector<store::Condition> FavouriteConditions(bool showNonFavourites, bool showFavourites) {
    if (showNonFavourites && showFavourites) return {};
    if (showNonFavourites) return {Favourite(false)};
    if (showFavourites) return {Favourite(true)};
    // Both equalities at once, which no row can meet, so with neither box checked the list stays
    // empty.
    return {Favourite(true), Favourite(false)};
}

store::Condition TitleFilterCondition(std::string_view searchText) {
    // The search text is not escaped, and an empty search leaves only the two wildcards.
    std::string pattern = "%";
    pattern += searchText;
    pattern += '%';
    return Compare("title", Operator::kLike, store::TextLiteral(pattern));
}

store::Source GoodsListSource(std::string_view memberId,
                              const std::vector<store::Condition>& favourites,
                              const std::optional<store::Condition>& titleFilter,
                              const std::optional<store::Ordering>& order) {
    store::Source source;
    source.table = kGoodsTable;
    source.order = order;
    // The member condition comes first, so every list source is limited to one member's rows
    // before the other conditions apply.
    source.where.push_back(Compare("username", Operator::kEqual, store::TextLiteral(memberId)));
    source.where.insert(source.where.end(), favourites.begin(), favourites.end());
    if (titleFilter) source.where.push_back(*titleFilter);
    return source;
}

std::optional<store::Statement> MarkFavouriteStatement(std::string_view idText) {
    auto id = RowIdOf(idText);
    if (!id) return std::nullopt;
    store::Statement statement =
        GoodsStatement(store::Statement::Kind::kUpdate,
                       {Compare("id", Operator::kEqual, store::NumberLiteral(*id))});
    statement.setColumn = "zc";
    statement.setValue = store::BooleanLiteral(true);
    return statement;
}

std::optional<store::Statement> DeleteGoodsStatement(std::string_view idText) {
    auto id = RowIdOf(idText);
    if (!id) return std::nullopt;
    return GoodsStatement(store::Statement::Kind::kDelete,
                          {Compare("id", Operator::kEqual, store::NumberLiteral(*id))});
}

store::Statement DeleteNonFavouritesStatement() {
    // There is no username condition, so this reaches every member's rows whose mark is not true.
    return GoodsStatement(store::Statement::Kind::kDelete,
                          {Compare("zc", Operator::kNotEqual, store::BooleanLiteral(true))});
}

}  // namespace qinghe
