// Checks one real index of a table against the table's rows: every entry's key is the key the
// store computes from the row it points to, the entries are in order, intermediate entries repeat
// their children's last entries, and every row the index should hold is there exactly once.
#pragma once

#include <string>
#include <vector>

#include "store/table.h"

namespace qinghe::store {

struct IndexCheck {
    size_t entries = 0;
    // Rows whose key the store cannot compute (a text character it has no code for): only their
    // presence and order are checked.
    size_t unverifiedKeys = 0;
    std::vector<std::string> problems;  // empty when the index is sound
};

IndexCheck CheckIndex(Pager& pager, Table& table, size_t realIndex);

}  // namespace qinghe::store
