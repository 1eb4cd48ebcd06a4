// The rows the goods list shows, read from the store as the list asks for them. Opening the list's
// source keeps only the positions of its rows (the recordset's); the cells of a row are made the
// first time it is shown or read back, with those of the rows around it, and kept for a few
// screens, so that a list of ten thousand goods fills at the cost of one query and then of the rows
// in view.
#pragma once

#include <array>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "store/connection.h"

namespace qinghe {

// Columns 0 to 7 of one row, as GoodsRowCells makes them (UTF-8).
using GoodsCells = std::array<std::string, 8>;

class ShownGoods {
  public:
    // Reads the positions of the rows of `source` through `connection`, which must outlive their
    // use; false (no rows, the reason in LastError) when it cannot.
    bool Open(store::Connection& connection, const store::Source& source);
    int Count() const { return rows_.RecordCount(); }
    // The cells of the row at `position` (0-based, in the source's order); empty cells for a
    // position outside the rows.
    const GoodsCells& Cells(int position);
    const std::string& LastError() const { return rows_.LastError(); }

  private:
    // Rows made at a time and blocks kept: a block covers a screen or two of rows, and the blocks
    // kept the screens just scrolled through.
    static constexpr int kBlockRows = 64;
    static constexpr size_t kBlocksKept = 8;
    struct Block {
        int first = 0;
        std::vector<GoodsCells> cells;
    };
    const Block& BlockHolding(int position);

    store::Recordset rows_;
    std::deque<Block> blocks_;  // the last one used first
    GoodsCells none_;
};

}  // namespace qinghe
