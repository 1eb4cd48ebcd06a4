/*
 * IndexTree reads and changes one real index through the Pager. PathTo descends from the root by
 * comparing with each intermediate entry's repeated leaf entry, recording one Step per level. Find
 * then follows leaf links from that step. Insert and Remove edit the leaf copy in the path, and
 * WriteInPlace writes it and patches the entries above. When WriteInPlace refuses, Entries
 * collects every leaf entry and Rewrite repacks them onto the index's pages, reusing pages first.
 * walked_ holds the pages of the latest Walk and is cleared before each one.
 */
#include "store/index_tree.h"

#include <algorithm>
#include <set>

#include "store/index_key.h"
#include "store/usage_map.h"

namespace qinghe::store {

namespace {
// Far deeper than any Jet index (each level multiplies the entries by a hundred or more); only
// stops a damaged file from looping.
constexpr int kMaxDepth = 32;
// A rewritten page is filled to three quarters, leaving room for entries added later in place.
constexpr size_t kRewriteFill = kIndexPageCapacity * 3 / 4;

// A strict order: equal keys are not less.
bool Less(const Bytes& a, const Bytes& b) {
    return CompareKeys(a, b) < 0;
}

// The room the entries need on a built page, which stores no prefix.
size_t EntryBytes(const IndexPage& page) {
    size_t total = 0;
    for (const Bytes& entry : page.entries)
        total += entry.size();
    return total;
}

// The entry that names `page` on the level above: the last leaf entry under it, and its number.
Bytes EntryAbove(const IndexPage& page, uint32_t number) {
    // The page must have at least one entry. On an intermediate page its child pointer is
    // stripped, so the entry above repeats a leaf entry rather than nesting pointers.
    const Bytes& last = page.entries.back();
    return NodeEntry(page.IsLeaf() ? ByteView(last) : ChildLastEntry(last), number);
}

// Entries packed into pages of one level, in order.
std::vector<IndexPage> Pack(uint8_t type, uint32_t table, std::vector<Bytes> entries) {
    std::vector<IndexPage> pages;
    size_t used = 0;
    for (Bytes& entry : entries) {
        // A page is closed when the next entry would pass the fill, but only once it holds
        // something. With a fill of 3000, entries of 1000 bytes go three to a page, and one larger
        // entry gets a page to itself.
        if (pages.empty() ||
            (used + entry.size() > kRewriteFill && !pages.back().entries.empty())) {
            pages.push_back({type, table, 0, 0, 0, {}});
            used = 0;
        }
        used += entry.size();
        pages.back().entries.push_back(std::move(entry));
    }
    // No entries still gives one empty leaf, so Rewrite writes a root.
    if (pages.empty()) pages.push_back({type, table, 0, 0, 0, {}});
    return pages;
}
}  // namespace

IndexTree::IndexTree(Pager& pager, const TableDef& def, const RealIndex& index)
    : pager_(pager), def_(def), index_(index) {}

bool IndexTree::HasIndexPages() {
    // Only the root's type byte is checked.
    if (index_.rootPage == 0 || index_.rootPage >= pager_.PageCount()) return false;
    uint8_t type = pager_.Read(index_.rootPage)[0];
    return type == jet::kIndexLeafPage || type == jet::kIndexNodePage;
}

void IndexTree::Walk(uint32_t number, int depth, std::vector<Bytes>& entries,
                     std::vector<uint32_t>& leaves, std::vector<std::string>* problems) {
    if (depth > kMaxDepth) Corrupt("an index is deeper than any index can be");
    if (number == 0 || number >= pager_.PageCount())
        Corrupt("an index names a page beyond the file");
    // A page reached twice would make a damaged index endless (or exponential) to walk.
    if (!walked_.insert(number).second) Corrupt("an index reaches one page twice");
    IndexPage page = ReadIndexPage(pager_.Read(number), number);
    // Recorded only when collecting problems; Entries ignores a foreign table.
    if (page.table != def_.page && problems)
        problems->push_back("index page " + std::to_string(number) + " belongs to another table");
    if (page.IsLeaf()) {
        // Leaves are collected left to right, so `entries` follow index order when the tree is
        // sound.
        leaves.push_back(number);
        for (Bytes& entry : page.entries)
            entries.push_back(std::move(entry));
        return;
    }
    for (const Bytes& entry : page.entries) {
        // The child is walked first, so entries.back() is then the last entry under that child.
        Walk(ChildPage(entry), depth + 1, entries, leaves, problems);
        ByteView last = ChildLastEntry(entry);
        if (problems && (entries.empty() || CompareKeys(entries.back(), last) != 0))
            problems->push_back("an entry of index page " + std::to_string(number) +
                                " does not repeat the last entry of its child");
    }
}

std::vector<Bytes> IndexTree::Entries() {
    std::vector<Bytes> entries;
    std::vector<uint32_t> leaves;
    // Without clearing, pages from an earlier walk would count as reached twice.
    walked_.clear();
    Walk(index_.rootPage, 0, entries, leaves, nullptr);
    if (leaves.empty()) Corrupt("an index has no leaf");
    // Leaves Jet chained after the last one without entering them into the tree yet.
    std::set<uint32_t>& seen = walked_;
    for (uint32_t next = ReadIndexPage(pager_.Read(leaves.back()), leaves.back()).next;
         next != 0;) {
        if (next >= pager_.PageCount() || !seen.insert(next).second)
            Corrupt("an index's chain of leaves is broken");
        IndexPage leaf = ReadIndexPage(pager_.Read(next), next);
        if (!leaf.IsLeaf()) Corrupt("an index's chain of leaves is broken");
        for (Bytes& entry : leaf.entries)
            entries.push_back(std::move(entry));
        next = leaf.next;
    }
    return entries;
}

std::vector<std::string> IndexTree::StructureProblems() {
    std::vector<std::string> problems;
    std::vector<Bytes> entries;
    std::vector<uint32_t> leaves;
    walked_.clear();
    Walk(index_.rootPage, 0, entries, leaves, &problems);
    // Equal neighbours are reported too, since entries must be strictly rising.
    for (size_t i = 1; i < entries.size(); ++i) {
        if (!Less(entries[i - 1], entries[i])) {
            problems.push_back("index entries " + std::to_string(i - 1) + " and " +
                               std::to_string(i) + " are out of order");
        }
    }
    for (size_t i = 0; i < leaves.size(); ++i) {
        IndexPage leaf = ReadIndexPage(pager_.Read(leaves[i]), leaves[i]);
        // Only the first leaf must have previous 0. The last leaf's next is not checked, because
        // leaves may be chained after it.
        uint32_t previous = i > 0 ? leaves[i - 1] : 0;
        if (leaf.previous != previous || (i + 1 < leaves.size() && leaf.next != leaves[i + 1]))
            problems.push_back("leaf " + std::to_string(leaves[i]) + " is linked out of order");
    }
    return problems;
}

std::vector<IndexTree::Step> IndexTree::PathTo(ByteView entry) {
    std::vector<Step> path;
    uint32_t number = index_.rootPage;
    for (int depth = 0;; ++depth) {
        if (depth > kMaxDepth) Corrupt("an index is deeper than any index can be");
        if (number == 0 || number >= pager_.PageCount())
            Corrupt("an index names a page beyond the file");
        IndexPage page = ReadIndexPage(pager_.Read(number), number);
        const std::vector<Bytes>& entries = page.entries;
        if (page.IsLeaf()) {
            // This is the first entry not less than the target, where it lies or would go.
            auto at =
                std::lower_bound(entries.begin(), entries.end(), entry,
                                 [](const Bytes& a, ByteView b) { return CompareKeys(a, b) < 0; });
            auto slot = static_cast<size_t>(at - entries.begin());
            path.push_back({number, std::move(page), slot});
            return path;
        }
        if (entries.empty()) Corrupt("an intermediate index page is empty");
        // This finds the first child whose last entry is not less than the target. Because those
        // last entries rise, that child is the one that can hold the target.
        auto at = std::lower_bound(
            entries.begin(), entries.end(), entry,
            [](const Bytes& a, ByteView b) { return CompareKeys(ChildLastEntry(a), b) < 0; });
        // A target above every entry follows the last child, so a new largest entry lands in the
        // rightmost leaf.
        if (at == entries.end()) --at;
        uint32_t child = ChildPage(*at);
        auto slot = static_cast<size_t>(at - entries.begin());
        path.push_back({number, std::move(page), slot});
        number = child;
    }
}

std::vector<uint32_t> IndexTree::Find(ByteView key) {
    std::vector<uint32_t> rows;
    // A bare key compares before every entry that begins with it, so the step's slot is the first
    // entry with that key.
    std::vector<Step> path = PathTo(key);
    IndexPage leaf = std::move(path.back().contents);
    size_t slot = path.back().slot;
    std::set<uint32_t> seen{path.back().page};
    for (;;) {
        for (; slot < leaf.entries.size(); ++slot) {
            ByteView found = EntryKey(leaf.entries[slot]);
            int order = CompareKeys(found, key);
            // Equal keys may continue into later leaves, so only a greater key ends the search.
            if (order > 0) return rows;
            if (order == 0) rows.push_back(EntryRowPointer(leaf.entries[slot]));
        }
        if (leaf.next == 0) return rows;
        if (leaf.next >= pager_.PageCount() || !seen.insert(leaf.next).second)
            Corrupt("an index's chain of leaves is broken");
        uint32_t next = leaf.next;
        leaf = ReadIndexPage(pager_.Read(next), next);
        slot = 0;
    }
}

bool IndexTree::WriteInPlace(std::vector<Step>& path) {
    Step& leaf = path.back();
    // The tree's last leaf is reached only when every intermediate step followed its page's last
    // entry.
    bool rightmost = std::all_of(path.begin(), path.end() - 1, [](const Step& step) {
        return step.slot + 1 == step.contents.entries.size();
    });
    // Leaves chained after the tree's last one take part in its order; only a rewrite folds
    // them in. An emptied leaf leaves the tree the same way.
    if (rightmost && leaf.contents.next != 0) return false;
    if (leaf.contents.entries.empty() && path.size() > 1) return false;
    for (const Bytes& entry : leaf.contents.entries) {
        // An entry larger than a quarter of the capacity sends the change to a rewrite.
        if (entry.size() > kIndexPageCapacity / 4) return false;
    }

    // Pages allocated for a split are recorded in the index's own usage map.
    UsageMap owned(pager_, index_.usageMap);
    auto allocate = [&] {
        uint32_t page = AllocatePage(pager_);
        owned.Add(page);
        return page;
    };
    // Works from the leaf up to the root.
    for (size_t i = path.size(); i-- > 0;) {
        Step& step = path[i];
        IndexPage& page = step.contents;
        // A page is split only when its entries exceed the capacity.
        bool split = EntryBytes(page) > kIndexPageCapacity;
        if (split) {
            // The first half moves to a new page before this one; the entry above this page
            // still names its last entry.
            size_t half = 0;
            size_t bytes = 0;
            // Leading entries move until they hold at least half the bytes. Entries of 100, 300
            // and 200 bytes give half = 2, a left page of 400 bytes, and 200 bytes kept.
            while (bytes < EntryBytes(page) / 2)
                bytes += page.entries[half++].size();
            // The new left page takes this page's previous link and points forward to this page.
            IndexPage left{page.type, page.table, page.previous, step.page, 0, {}};
            left.entries.assign(page.entries.begin(),
                                page.entries.begin() + static_cast<long>(half));
            page.entries.erase(page.entries.begin(),
                               page.entries.begin() + static_cast<long>(half));
            // Both halves hold entries, each fits its page, and the order runs on across the cut
            // (entries above name the last entry of each page, so a search finds every one).
            QH_CHECK(!left.entries.empty() && !page.entries.empty());
            QH_CHECK(EntryBytes(left) <= kIndexPageCapacity &&
                     EntryBytes(page) <= kIndexPageCapacity);
            QH_CHECK(Less(left.entries.back(), page.entries.front()));
            if (i == 0) {
                // The root keeps its page: both halves move below it.
                uint32_t leftPage = allocate();
                uint32_t rightPage = allocate();
                IndexPage right{page.type, page.table, leftPage, 0, 0, std::move(page.entries)};
                left.previous = 0;
                left.next = rightPage;
                IndexPage root{jet::kIndexNodePage, page.table, 0, 0, 0, {}};
                root.entries.push_back(EntryAbove(left, leftPage));
                root.entries.push_back(EntryAbove(right, rightPage));
                pager_.Modify(leftPage) = BuildIndexPage(left);
                pager_.Modify(rightPage) = BuildIndexPage(right);
                // The root keeps its page number, so index_.rootPage still leads to the tree.
                pager_.Modify(step.page) = BuildIndexPage(root);
                return true;
            }
            uint32_t leftPage = allocate();
            // The old neighbour before this page is relinked to the new left page.
            if (left.previous != 0) {
                IndexPage before = ReadIndexPage(pager_.Read(left.previous), left.previous);
                before.next = leftPage;
                pager_.Modify(left.previous) = BuildIndexPage(before);
            }
            page.previous = leftPage;
            pager_.Modify(leftPage) = BuildIndexPage(left);
            Step& above = path[i - 1];
            // The left page's entry goes just before the entry naming this page, and ++slot keeps
            // slot on this page's entry.
            above.contents.entries.insert(
                above.contents.entries.begin() + static_cast<long>(above.slot),
                EntryAbove(left, leftPage));
            ++above.slot;
        }
        pager_.Modify(step.page) = BuildIndexPage(page);
        if (i == 0) return true;
        // The page's last entry may have changed, after an insert at the end or a removal of the
        // last entry, so the entry above is rebuilt.
        Bytes entry = EntryAbove(page, step.page);
        Bytes& above = path[i - 1].contents.entries[path[i - 1].slot];
        // With no split and an unchanged entry above, no level above changes, so the walk stops.
        if (!split && above == entry) return true;
        above = std::move(entry);
    }
    return true;
}

void IndexTree::Insert(const Bytes& entry) {
    std::vector<Step> path = PathTo(entry);
    std::vector<Bytes>& entries = path.back().contents.entries;
    size_t slot = path.back().slot;
    // An equal entry means the same key and the same row pointer.
    if (slot < entries.size() && entries[slot] == entry)
        throw StoreError("internal: an index already holds this row");
    // Only the copy in `path` changes here; nothing reaches the pager until WriteInPlace.
    entries.insert(entries.begin() + static_cast<long>(slot), entry);
    if (WriteInPlace(path)) return;
    // The pages still lack the new entry, so it is inserted again in order into what Entries
    // reads.
    std::vector<Bytes> all = Entries();
    all.insert(std::lower_bound(all.begin(), all.end(), entry, Less), entry);
    Rewrite(all);
}

void IndexTree::Remove(const Bytes& entry) {
    std::vector<Step> path = PathTo(entry);
    std::vector<Bytes>& entries = path.back().contents.entries;
    size_t slot = path.back().slot;
    if (slot < entries.size() && entries[slot] == entry) {
        entries.erase(entries.begin() + static_cast<long>(slot));
        // A non-root leaf that would be emptied goes straight to a rewrite.
        if ((path.size() == 1 || !entries.empty()) && WriteInPlace(path)) return;
    }
    std::vector<Bytes> all = Entries();
    auto at = std::lower_bound(all.begin(), all.end(), entry, Less);
    // The rewrite path confirms the entry exists, so Remove throws when the index lacks it.
    if (at == all.end() || *at != entry) Corrupt("an index has no entry for a row of its table");
    all.erase(at);
    Rewrite(all);
}

// Gathers every page reachable from the root through child pointers and leaf links, chained leaves
// included. It uses a stack, and skips page 0, out-of-file and repeated numbers.
std::vector<uint32_t> IndexTree::Pages() {
    std::vector<uint32_t> pages;
    std::vector<uint32_t> frontier{index_.rootPage};
    std::set<uint32_t> seen;
    while (!frontier.empty()) {
        uint32_t number = frontier.back();
        frontier.pop_back();
        if (number == 0 || number >= pager_.PageCount() || !seen.insert(number).second) continue;
        pages.push_back(number);
        IndexPage page = ReadIndexPage(pager_.Read(number), number);
        if (page.IsLeaf()) {
            frontier.push_back(page.next);
        } else {
            for (const Bytes& entry : page.entries)
                frontier.push_back(ChildPage(entry));
        }
    }
    return pages;
}

void IndexTree::Rewrite(const std::vector<Bytes>& entries) {
    std::vector<uint32_t> spare = Pages();
    // The root is written in place, so it is never spare. Sorting in descending order makes
    // pop_back hand out the lowest page first.
    spare.erase(std::remove(spare.begin(), spare.end(), index_.rootPage), spare.end());
    std::sort(spare.begin(), spare.end(), std::greater<>());
    UsageMap owned(pager_, index_.usageMap);
    auto take = [&] {
        if (!spare.empty()) {
            uint32_t page = spare.back();
            spare.pop_back();
            return page;
        }
        uint32_t page = AllocatePage(pager_);
        owned.Add(page);
        return page;
    };

    // Each pass numbers one level's pages, links them, writes them, and packs their entries above
    // into the next level, until one page remains. That page becomes the root, and it is a leaf
    // when everything fits one page.
    std::vector<IndexPage> level = Pack(jet::kIndexLeafPage, def_.page, entries);
    while (level.size() > 1) {
        std::vector<uint32_t> numbers;
        for (size_t i = 0; i < level.size(); ++i)
            numbers.push_back(take());
        std::vector<Bytes> above;
        for (size_t i = 0; i < level.size(); ++i) {
            level[i].previous = i > 0 ? numbers[i - 1] : 0;
            level[i].next = i + 1 < level.size() ? numbers[i + 1] : 0;
            above.push_back(EntryAbove(level[i], numbers[i]));
            pager_.Modify(numbers[i]) = BuildIndexPage(level[i]);
        }
        level = Pack(jet::kIndexNodePage, def_.page, std::move(above));
    }
    pager_.Modify(index_.rootPage) = BuildIndexPage(level.front());
    // Pages left unused are dropped from the index's map, zeroed, and given to the global usage
    // map.
    UsageMap global(pager_, jet::MakeRowPointer(jet::kGlobalUsageMapPage, 0));
    for (uint32_t page : spare) {
        owned.Remove(page);
        pager_.Modify(page) = Page{};
        global.Add(page);
    }
}

}  // namespace qinghe::store
