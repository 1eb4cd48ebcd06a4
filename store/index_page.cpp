/*
 * Converts between the raw bytes of an index page and an IndexPage. ReadIndexPage reads the header
 * fields and cuts the entry area at the bits set in the entry mask, putting the omitted shared
 * prefix back from the first entry. BuildIndexPage writes the entries one after another with no
 * prefix, setting one mask bit at the end of each. ChildPage, ChildLastEntry and NodeEntry split
 * and join intermediate entries, whose last bytes hold a big-endian child page number.
 */
#include "store/index_page.h"

#include <string>

namespace qinghe::store {

namespace {
// Bits run least significant first within each mask byte: bit 9 is byte 1, value 0x02.
bool BitSet(const Page& page, size_t bit) {
    return page[jet::kOffsetIndexEntryMask + bit / 8] & (1u << (bit % 8));
}

// Most significant byte first, unlike the Get32 used for header fields.
uint32_t GetBigEndian32(ByteView bytes, size_t offset) {
    Require(bytes, offset, 4);
    return uint32_t{bytes[offset]} << 24 | uint32_t{bytes[offset + 1]} << 16 |
           uint32_t{bytes[offset + 2]} << 8 | bytes[offset + 3];
}
}  // namespace

IndexPage ReadIndexPage(const Page& page, uint32_t number) {
    auto damaged = [&](const std::string& what) {
        Corrupt("index page " + std::to_string(number) + " " + what);
    };
    if (page[0] != jet::kIndexLeafPage && page[0] != jet::kIndexNodePage)
        damaged("is not an index page");
    IndexPage index;
    index.type = page[0];
    index.table = Get32(page, jet::kOffsetIndexTable);
    index.previous = Get32(page, jet::kOffsetIndexPrevious);
    index.next = Get32(page, jet::kOffsetIndexNext);
    index.tail = Get32(page, jet::kOffsetIndexTail);
    // Each entry after the first begins with this many bytes of the first entry, which the page
    // does not store.
    size_t prefix = Get16(page, jet::kOffsetIndexPrefixLength);
    // A free-space field above capacity is clamped, so it gives zero used bytes rather than
    // wrapping around.
    size_t used = kIndexPageCapacity -
                  std::min<size_t>(Get16(page, jet::kOffsetIndexFreeSpace), kIndexPageCapacity);
    size_t start = 0;
    // A set bit n marks an entry ending n bytes into the entry area, and the entry runs from the
    // previous end. Bits at 10 and 25 give stored entries of 10 and 15 bytes.
    for (size_t bit = 1; bit <= kIndexPageCapacity; ++bit) {
        if (!BitSet(page, bit)) continue;
        auto from = page.begin() + static_cast<long>(jet::kIndexEntriesStart + start);
        Bytes entry;
        // The first entry is stored whole. With prefix 3, a later stored entry of 12 bytes becomes
        // 15 bytes.
        if (!index.entries.empty()) {
            if (prefix > index.entries.front().size())
                damaged("has a prefix longer than its first entry");
            entry.assign(index.entries.front().begin(),
                         index.entries.front().begin() + static_cast<long>(prefix));
        }
        entry.insert(entry.end(), from, from + static_cast<long>(bit - start));
        index.entries.push_back(std::move(entry));
        start = bit;
    }
    // `start` is now the end of the last entry.
    if (start > used) damaged("has entries in its free space");
    // Every entry must hold at least one byte beyond its pointers: the row pointer, plus the child
    // pointer on an intermediate page.
    size_t least = index.IsLeaf() ? jet::kIndexRowPointerSize
                                  : jet::kIndexRowPointerSize + jet::kIndexChildPointerSize;
    for (const Bytes& entry : index.entries) {
        if (entry.size() <= least) damaged("has an entry too short for its kind");
    }
    return index;
}

Page BuildIndexPage(const IndexPage& index) {
    // Zero-filled, so the mask starts clear and the prefix-length field stays 0, and reading back
    // prepends nothing.
    Page page{};
    page[0] = index.type;
    page[1] = 0x01;
    Put32(page, jet::kOffsetIndexTable, index.table);
    Put32(page, jet::kOffsetIndexPrevious, index.previous);
    Put32(page, jet::kOffsetIndexNext, index.next);
    Put32(page, jet::kOffsetIndexTail, index.tail);
    size_t at = 0;
    for (const Bytes& entry : index.entries) {
        if (entry.size() > kIndexPageCapacity - at)
            throw StoreError("internal: index entries do not fit their page");
        std::copy(entry.begin(), entry.end(),
                  page.begin() + static_cast<long>(jet::kIndexEntriesStart + at));
        at += entry.size();
        // Sets the bit at the entry's new end offset: entries of 10 and 15 bytes set bits 10 and
        // 25.
        page[jet::kOffsetIndexEntryMask + at / 8] |= static_cast<uint8_t>(1u << (at % 8));
    }
    // ReadIndexPage turns this back into the used byte count.
    Put16(page, jet::kOffsetIndexFreeSpace, static_cast<uint16_t>(kIndexPageCapacity - at));
    return page;
}

uint32_t ChildPage(ByteView nodeEntry) {
    if (nodeEntry.size() < jet::kIndexChildPointerSize) Corrupt("an index entry is too short");
    return GetBigEndian32(nodeEntry, nodeEntry.size() - jet::kIndexChildPointerSize);
}

ByteView ChildLastEntry(ByteView nodeEntry) {
    if (nodeEntry.size() < jet::kIndexChildPointerSize) Corrupt("an index entry is too short");
    // The entry without its child pointer, which is the leaf entry it repeats.
    return nodeEntry.first(nodeEntry.size() - jet::kIndexChildPointerSize);
}

// The inverse of ChildPage and ChildLastEntry. Child 0x0102 appends 00 00 01 02.
Bytes NodeEntry(ByteView lastEntryOfChild, uint32_t child) {
    Bytes entry(lastEntryOfChild.begin(), lastEntryOfChild.end());
    for (int shift = 24; shift >= 0; shift -= 8)
        entry.push_back(static_cast<uint8_t>(child >> shift));
    return entry;
}

}  // namespace qinghe::store
