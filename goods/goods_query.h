// The texts the goods list sends to the local store: the list source with its favourite, title and
// order clauses, and the favourite and delete statements. Every value
// that comes from outside (member number, search text, goods address) is spliced in through the
// store's QuoteText, so none of them can end its literal and change the statement; a row id is
// written only as a number.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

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
    std::string clause;  // " order by q1 desc", or empty
    // The titles of columns 2 to 6, the sorted one with its arrow; nothing when the sort column
    // is not one of them (the headers then stay as they are).
    std::optional<std::array<std::string, 5>> headerTitles;
};
GoodsOrder GoodsOrderFor(int sortColumn, int sortAscending);

// Which rows the two check boxes let through: both → all, one → that kind, none → no row.
std::string FavouriteClause(bool showNonFavourites, bool showFavourites);

// The title clause of a local search: the text between % wildcards, as typed (its own % and _
// stay wildcards), quoted as one literal.
std::string TitleFilterClause(std::string_view searchText);

// The goods of `memberId`, then the favourite clause, the title filter and the order clause.
std::string GoodsListSource(std::string_view memberId, std::string_view favouriteClause,
                            std::string_view titleFilter, std::string_view orderClause);

// The favourite and delete statements for the row whose id the list shows in column 0; nothing
// when that text is not a row id.
std::optional<std::string> MarkFavouriteStatement(std::string_view idText);
std::optional<std::string> DeleteGoodsStatement(std::string_view idText);

// Removes the non-favourite rows of every member in the file.
inline constexpr std::string_view kDeleteNonFavouritesStatement =
    "delete * from list_mocang where zc<>true";

}  // namespace qinghe
