/*
 * Gives the goods list its cells one row at a time, reading them from the open recordset only when
 * asked. Open drops every cached block and opens the new source. Cells turns a list position into
 * a block and an index inside it. BlockHolding finds that block among the recently used ones or
 * builds it from the recordset. Blocks are aligned to multiples of kBlockRows and kept most
 * recently used first, so rows scrolled back to are served without reading the store again.
 */
#include "goods/shown_goods.h"

#include <algorithm>

#include "goods/goods_texts.h"

namespace qinghe {

bool ShownGoods::Open(store::Connection& connection, const store::Source& source) {
    // Cached blocks are keyed only by position, so any left from the previous source would be
    // returned for the new one.
    blocks_.clear();
    rows_.ClearFilter();
    rows_.Bind(connection);
    return rows_.Open(source);
}

// The returned reference holds only until the next call, because building or reordering a block
// can erase or drop the block it points into.
const GoodsCells& ShownGoods::Cells(int position) {
    if (position < 0 || position >= Count()) return none_;
    // Example: position 130 is in the block starting at 128, at index 2.
    const Block& block = BlockHolding(position);
    return block.cells[static_cast<size_t>(position - block.first)];
}

const ShownGoods::Block& ShownGoods::BlockHolding(int position) {
    // Rounds down to the block's first row: 130 - 130 % 64 = 128.
    const int first = position - position % kBlockRows;
    for (auto it = blocks_.begin(); it != blocks_.end(); ++it) {
        if (it->first != first) continue;
        // Moving the hit to the front keeps the least recently used block at the back, which is
        // the one dropped when a new block arrives.
        if (it != blocks_.begin()) {
            Block used = std::move(*it);
            blocks_.erase(it);
            blocks_.push_front(std::move(used));
        }
        return blocks_.front();
    }

    Block block{.first = first, .cells = {}};
    // The last block can be short: with 150 rows, the block at 128 holds 22.
    const int last = std::min(first + kBlockRows, Count());
    block.cells.reserve(static_cast<size_t>(last - first));
    rows_.MoveTo(static_cast<size_t>(first));
    for (int at = first; at < last; ++at, rows_.Next()) {
        GoodsRow row;
        row.id = rows_.FieldInt32("id");
        row.picture = rows_.FieldText("tp");
        row.title = rows_.FieldText("title");
        row.price = rows_.FieldDouble("q1");
        row.rebate = rows_.FieldDouble("q2");
        row.discounted = rows_.FieldDouble("q3");
        row.sales = rows_.FieldInt32("sc");
        row.url = rows_.FieldText("url");
        block.cells.push_back(GoodsRowCells(row));
    }
    blocks_.push_front(std::move(block));
    // At most 8 blocks, that is 512 rows of cells, stay in memory.
    if (blocks_.size() > kBlocksKept) blocks_.pop_back();
    return blocks_.front();
}

}  // namespace qinghe
