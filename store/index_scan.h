// The rows a `where` may select, read through an index when one of its conditions is an equality
// on a column the table indexes on its own, through the side index (side_index.h) when one is a
// lookup of a list of texts (`C in ("…", …)` on a text column), and by a scan otherwise. The caller
// still tests every row against all conditions; the index only spares it the rows that cannot
// match, so the rows met and their order are the same either way.
#pragma once

#include "store/statement.h"

namespace qinghe::store {

// As Table::Scan, over the rows that may satisfy `where`.
std::map<RowId, RowId> ScanWhere(Table& table, const std::vector<Condition>& where,
                                 const Table::RowVisitor& visit);

// The real index and key that would serve `where`, if any (exposed for tests and plans).
struct IndexLookup {
    size_t realIndex = 0;
    Bytes key;
};
std::optional<IndexLookup> ChooseIndex(const TableDef& def, const std::vector<Condition>& where);

}  // namespace qinghe::store
