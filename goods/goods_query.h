// The sources and statements the goods list sends to the local store, built as values: the list
// source with its favourite, title and order conditions, and the favourite and delete statements.
// A value that comes from outside (member number, search text, goods address) is a literal of its
// own and never part of a statement's text; a row id is taken only as a number.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/statement.h"

namespace qinghe {

struct GoodsListState;

// A header click on `column`: the same column again flips the direction (descending first), a new
// column starts descending.
void ClickColumnHeader(GoodsListState& state, int column);

// The plain titles of the sortable columns 2 to 6.
inline constexpr std::array<std::string_view, 5> kSortableTitles = {"宝贝名称", "原价", "原价返利",
                                                                    "折后价", "销量"};
inline constexpr int kFirstSortableColumn = 2;

struct GoodsOrder {
    std::optional<store::Ordering> ordering;  // by q1 descending, or nothing
    // The titles of columns 2 to 6, the sorted one with its arrow; nothing when the sort column
    // is not one of them (the headers then stay as they are).
    std::optional<std::array<std::string, 5>> headerTitles;
};
GoodsOrder GoodsOrderFor(int sortColumn, int sortAscending);

// Which rows the two check boxes let through: both → all, one → that kind, none → no row.
std::vector<store::Condition> FavouriteConditions(bool showNonFavourites, bool showFavourites);

// The title condition of a local search: the text between % wildcards, as typed (its own % and _
// stay wildcards).
store::Condition TitleFilterCondition(std::string_view searchText);

// The goods of `memberId`, then the favourite conditions, the title filter and the order.
store::Source GoodsListSource(std::string_view memberId,
                              const std::vector<store::Condition>& favourites,
                              const std::optional<store::Condition>& titleFilter,
                              const std::optional<store::Ordering>& order);

// The favourite and delete statements for the row whose id the list shows in column 0; nothing
// when that text is not a row id.
std::optional<store::Statement> MarkFavouriteStatement(std::string_view idText);
std::optional<store::Statement> DeleteGoodsStatement(std::string_view idText);

// Removes the non-favourite rows of every member in the file.
store::Statement DeleteNonFavouritesStatement();

}  // namespace qinghe
