// One real index's pages as a tree: reading its entries in order, finding the rows of a key, and
// adding or removing one entry. A change is written into its leaf and the intermediate entries
// above it that repeat the leaf's last entry; a page that overflows splits in two, and a root
// that overflows moves both halves a level down. A leaf emptied, or leaves Jet chained past the
// tree's end, make the change rewrite the whole index from its entries onto its own pages.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "store/index_page.h"
#include "store/pager.h"
#include "store/table_def.h"

namespace qinghe::store {

class IndexTree {
  public:
    IndexTree(Pager& pager, const TableDef& def, const RealIndex& index);

    // Whether the root is an index page this store can read and change.
    bool HasIndexPages();
    // Every leaf entry in index order, leaves reached through the tree and then the leaves
    // chained after the last one. Throws StoreError when the pages are damaged.
    std::vector<Bytes> Entries();
    // Row pointers (page << 8 | row) of the entries whose key is `key`.
    std::vector<uint32_t> Find(ByteView key);

    void Insert(const Bytes& entry);
    // Throws StoreError when the index has no such entry.
    void Remove(const Bytes& entry);

    // Problems found by walking the tree: entries out of order, intermediate entries that do not
    // repeat their child's last entry, pages of another table, broken leaf links.
    std::vector<std::string> StructureProblems();

  private:
    struct Step {
        uint32_t page;
        IndexPage contents;
        size_t slot;  // the entry followed down (in a leaf: where the entry goes or lies)
    };
    std::vector<Step> PathTo(ByteView entry);
    // Writes the changed leaf at the end of `path` and the intermediate entries above it,
    // splitting pages that overflow (a root split adds a level); false, with nothing written,
    // when only a rewrite can settle the change.
    bool WriteInPlace(std::vector<Step>& path);
    void Rewrite(const std::vector<Bytes>& entries);
    std::vector<uint32_t> Pages();
    void Walk(uint32_t page, int depth, std::vector<Bytes>& entries, std::vector<uint32_t>& leaves,
              std::vector<std::string>* problems);

    Pager& pager_;
    const TableDef& def_;
    const RealIndex& index_;
    std::set<uint32_t> walked_;
};

}  // namespace qinghe::store
