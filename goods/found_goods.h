// A search's goods written into the local store: each goods address already in the file (any
// member's; letters compared without regard to case, as the store's `=` compares) has its row
// overwritten, keeping its id and its favourite mark, and a new address gets a new row. One pass
// over the goods table finds every address of the search and one transaction writes them all, so
// that a search costs about the same with a hundred stored goods as with a hundred thousand.
//
// The answer is stored whole or not at all. What can fail for one item fails for every item alike
// (the disk is full or failing, the file damaged, another program keeps it locked), so a commit
// per item would store no more and cost a flush per item; the one failure that concerns single
// rows, another client storing the same goods between the read and the write, is met by reading
// again and writing once more. A failed save leaves the file as it was and the list unchanged.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "store/connection.h"
#include "util/date_time.h"

namespace qinghe {

struct FoundGoods {
    std::string url;      // the rebate link, the row's key
    std::string picture;  // tp
    std::string title;
    double price = 0;       // q1
    double rebate = 0;      // q2
    double discounted = 0;  // q3
    int32_t sales = 0;      // sc
};

// The source that finds the stored rows of `urls` (at least one).
store::Source FoundGoodsSource(const std::vector<FoundGoods>& goods);

// Writes `goods` as the rows of `owner`, found at `searchTime`, through `recordset` (bound to an
// open connection; it is left open on the rows written). False, with the reason in the recordset's
// LastError(), when nothing was written. `onWritten` learns how many goods are written so far,
// after each one.
bool StoreFoundGoods(store::Recordset& recordset, const std::vector<FoundGoods>& goods,
                     const std::string& owner, const DateTime& searchTime,
                     const std::function<void(int written)>& onWritten = {});

}  // namespace qinghe
