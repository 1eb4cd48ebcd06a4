// One index page, leaf (0x04) or intermediate (0x03), as a list of whole entries: the shared
// prefix the page leaves out is put back when reading, and never used when writing.
#pragma once

#include <cstdint>
#include <vector>

#include "store/bytes.h"

namespace qinghe::store {

struct IndexPage {
    uint8_t type = jet::kIndexLeafPage;
    uint32_t table = 0;  // the table definition page the index belongs to
    uint32_t previous = 0;
    uint32_t next = 0;
    uint32_t tail = 0;
    std::vector<Bytes> entries;

    bool IsLeaf() const { return type == jet::kIndexLeafPage; }
};

// Bytes of entries a page holds.
inline constexpr size_t kIndexPageCapacity = jet::kPageSize - jet::kIndexEntriesStart;

// Throws StoreError (damaged file) when the page is not a sound index page.
IndexPage ReadIndexPage(const Page& page, uint32_t number);
// Throws StoreError when the entries do not fit.
Page BuildIndexPage(const IndexPage& index);

// The child page an intermediate entry leads to, and the leaf entry it repeats.
uint32_t ChildPage(ByteView nodeEntry);
ByteView ChildLastEntry(ByteView nodeEntry);
Bytes NodeEntry(ByteView lastEntryOfChild, uint32_t child);

}  // namespace qinghe::store
