// Usage maps: which pages belong to a table (or to one long-value column), which of them have
// room, and, for the file as a whole (page 1, row 0), which pages are free. A map is a row of 69
// bytes somewhere in a data page. The inline kind holds a start page and a 512-page bitmap; the
// reference kind holds pointers to whole bitmap pages (type 0x05) of 32,736 pages each. Adding a
// page beyond an inline map's window slides the window when the pages still fit, and otherwise
// turns the map into a reference map, as Jet does.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "store/pager.h"

namespace qinghe::store {

class UsageMap {
  public:
    // The map stored in the row named by a row pointer (row in the low byte).
    UsageMap(Pager& pager, uint32_t rowPointer);

    // Pages whose bit is set, in ascending order.
    std::vector<uint32_t> Pages() const;
    bool Contains(uint32_t page) const;
    // The highest page in the map, if any.
    std::optional<uint32_t> LastPage() const;
    void Add(uint32_t page);
    void Remove(uint32_t page);

    // The global map of the file records free pages; marks a newly allocated page as used. Pages
    // beyond its window count as free, so the window moves forward when the file outgrows it.
    void MarkAllocated(uint32_t page);

  private:
    struct Location {
        uint32_t page;
        size_t offset;
        size_t length;
    };
    ByteView Row() const;
    std::span<uint8_t> MutableRow();
    bool IsInline() const { return Row()[0] == jet::kUsageMapInline; }
    uint32_t InlineStart() const { return Get32(Row(), 1); }
    size_t InlineCapacity() const { return (location_.length - jet::kInlineUsageMapHeader) * 8; }
    void SetInline(uint32_t page, bool on);
    void SetReference(uint32_t page, bool on);
    void RewriteInline(uint32_t start, const std::vector<uint32_t>& pages);
    void PromoteToReference(const std::vector<uint32_t>& pages);

    Pager& pager_;
    Location location_;
};

// A new inline map row covering the first 512 pages from `start`, all bits clear (or all set).
Bytes NewInlineUsageMap(uint32_t start, bool allSet = false);

// Appends a page to the file and records it as used in the file's global usage map.
uint32_t AllocatePage(Pager& pager);

}  // namespace qinghe::store
