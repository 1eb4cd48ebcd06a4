/*
 * Compares one real index with the table's rows. Entries are grouped by the row pointer they
 * carry. The scanned rows are mapped back to the place an entry points to, and each row is
 * expected to have exactly one entry whose key equals the key computed from its values. Any
 * problem found is added as text to the result instead of being thrown.
 */
#include "store/index_check.h"

#include <algorithm>
#include <map>

#include "store/index_key.h"
#include "store/index_tree.h"

namespace qinghe::store {

IndexCheck CheckIndex(Pager& pager, Table& table, size_t realIndex) {
    IndexCheck check;
    const TableDef& def = table.Def();
    const RealIndex& index = def.realIndexes.at(realIndex);
    IndexTree tree(pager, def, index);
    // Without index pages there is nothing to walk, so this problem is the only one reported.
    if (!tree.HasIndexPages()) {
        check.problems.push_back("the index's root is not an index page");
        return check;
    }
    check.problems = tree.StructureProblems();
    std::vector<Bytes> entries = tree.Entries();
    check.entries = entries.size();

    // Entries by the row they point to.
    std::map<uint32_t, std::vector<const Bytes*>> byRow;
    // The pointers refer into `entries`, which stays unchanged for as long as `byRow` is used.
    for (const Bytes& entry : entries)
        byRow[EntryRowPointer(entry)].push_back(&entry);

    size_t expected = 0;
    std::vector<std::pair<RowId, std::vector<Value>>> rows;
    // The rows are collected first because OriginalRowId needs the whole moved-row map that Scan
    // returns only when it finishes.
    std::map<RowId, RowId> movedFrom = table.Scan(
        [&](const RowId& here, const RowReader& row) { rows.emplace_back(here, row.All()); });
    for (auto& [here, values] : rows) {
        RowId id = OriginalRowId(movedFrom, here);
        uint32_t pointer = jet::MakeRowPointer(id.page, id.row);
        std::string where = "row " + std::to_string(id.page) + ":" + std::to_string(id.row);
        auto found = byRow.find(pointer);
        size_t count = found == byRow.end() ? 0 : found->second.size();
        // Rows that the index leaves out must not have an entry, and they do not count towards
        // `expected`.
        bool leftOut = index.IgnoresNulls() && EveryKeyColumnNull(def, index, values);
        if (leftOut) {
            if (count != 0) check.problems.push_back(where + " has an entry it should not have");
            continue;
        }
        ++expected;
        if (count != 1) {
            check.problems.push_back(where + " has " + std::to_string(count) + " entries");
            continue;
        }
        // A key that cannot be computed still counts as present. The row is only tallied as
        // unverified.
        try {
            Bytes key = IndexKey(def, index, values);
            if (CompareKeys(EntryKey(*found->second.front()), key) != 0)
                check.problems.push_back(where + " has an entry whose key differs from its values");
        } catch (const UnindexableValue&) {
            ++check.unverifiedKeys;
        }
    }
    // This also catches entries that point to no scanned row, since those entries add to the count
    // while no row accounts for them.
    if (expected != entries.size())
        check.problems.push_back("the index has " + std::to_string(entries.size()) +
                                 " entries for " + std::to_string(expected) + " rows");
    return check;
}

}  // namespace qinghe::store
