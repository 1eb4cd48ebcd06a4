/*
 * Keeps the set of pages that one usage map row records, in one of two forms that the row's first
 * byte picks. An inline row holds a bitmap in the row itself for a window of pages, whose start
 * number sits at byte 1. A reference row holds 32-bit numbers of bitmap pages, each covering the
 * next kPagesPerUsageMapPage pages in turn. UsageMap finds the row once from its row pointer and
 * reads it again through the pager on every call, making each change through Modify. Add moves the
 * window, or turns an inline map into a reference one when the pages no longer fit; MarkAllocated
 * clears bits, as AllocatePage does in the global map for each new page.
 */
#include "store/usage_map.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "store/data_page.h"

namespace qinghe::store {

namespace {
// Inline windows start on a multiple of 8, so a page's bit never straddles the start.
uint32_t ValidStart(uint32_t page) {
    // Rounds down to a multiple of 8, e.g. page 21 gives 16.
    return page / 8 * 8;
}

bool BitSet(ByteView bitmap, size_t index) {
    return (bitmap[index / 8] >> (index % 8)) & 1;
}

// The highest bit set. A table's map of pages with room is mostly clear in a large file, and
// every row written asks for its last page: whole zero words are passed over at once.
std::optional<size_t> LastBitSet(ByteView bitmap) {
    size_t end = bitmap.size();
    // Steps back over whole zero 8-byte words; the first non-zero word, or the fewer than 8
    // leading bytes left, is then searched a byte at a time from `end` down.
    for (; end >= 8; end -= 8) {
        uint64_t word;
        std::memcpy(&word, bitmap.data() + end - 8, 8);
        if (word != 0) break;
    }
    for (size_t byte = end; byte-- > 0;) {
        // countl_zero counts within the byte's 8 bits, so 0x05 at byte 2 gives 2*8+7-5 = 18.
        if (bitmap[byte] != 0)
            return byte * 8 + 7 - static_cast<size_t>(std::countl_zero(bitmap[byte]));
    }
    return std::nullopt;
}

void SetBit(std::span<uint8_t> bitmap, size_t index, bool on) {
    auto mask = static_cast<uint8_t>(1u << (index % 8));
    if (on) {
        bitmap[index / 8] |= mask;
    } else {
        bitmap[index / 8] &= static_cast<uint8_t>(~mask);
    }
}

const Page& ReadBitmapPage(Pager& pager, uint32_t number) {
    const Page& page = pager.Read(number);
    if (page[0] != jet::kUsageMapPage) Corrupt("a usage map points at a page of another kind");
    return page;
}
}  // namespace

UsageMap::UsageMap(Pager& pager, uint32_t rowPointer) : pager_(pager) {
    // The page number is in the bits above the low 8, and the slot is in the low 8.
    uint32_t number = rowPointer >> 8;
    const Page& page = pager.Read(number);
    RequireDataPage(page, number);
    RowSlot slot = DataPageSlot(page, rowPointer & 0xFF);
    if (slot.flags == jet::kRowDeleted || slot.length < 1) Corrupt("a usage map row is missing");
    // Only the row's location is kept; Row() and MutableRow() fetch the page each time, so every
    // call sees the row as the pager now holds it.
    location_ = {number, slot.offset, slot.length};
    uint8_t type = Row()[0];
    if (type == jet::kUsageMapInline) {
        // An inline row needs its header plus at least one bitmap byte.
        if (slot.length <= jet::kInlineUsageMapHeader) Corrupt("a usage map row is too short");
    } else if (type != jet::kUsageMapReference) {
        Corrupt("unknown usage map kind");
    }
}

ByteView UsageMap::Row() const {
    return ByteView(pager_.Read(location_.page)).subspan(location_.offset, location_.length);
}

std::span<uint8_t> UsageMap::MutableRow() {
    return std::span<uint8_t>(pager_.Modify(location_.page))
        .subspan(location_.offset, location_.length);
}

std::vector<uint32_t> UsageMap::Pages() const {
    std::vector<uint32_t> pages;
    ByteView row = Row();
    if (IsInline()) {
        uint32_t start = InlineStart();
        ByteView bitmap = row.subspan(jet::kInlineUsageMapHeader);
        for (size_t i = 0; i < bitmap.size() * 8; ++i) {
            if (BitSet(bitmap, i)) pages.push_back(start + static_cast<uint32_t>(i));
        }
        return pages;
    }
    // Slot k, at byte 1+4k, names the bitmap page for pages k*kPagesPerUsageMapPage onward; a zero
    // slot records none of them, so the pages come out ascending.
    for (size_t slot = 0; 1 + 4 * slot + 4 <= row.size(); ++slot) {
        uint32_t mapPage = Get32(row, 1 + 4 * slot);
        if (mapPage == 0) continue;
        ByteView bitmap =
            ByteView(ReadBitmapPage(pager_, mapPage)).subspan(jet::kUsageMapPageHeader);
        for (size_t i = 0; i < jet::kPagesPerUsageMapPage; ++i) {
            if (BitSet(bitmap, i))
                pages.push_back(static_cast<uint32_t>(slot * jet::kPagesPerUsageMapPage + i));
        }
    }
    return pages;
}

std::optional<uint32_t> UsageMap::LastPage() const {
    ByteView row = Row();
    if (IsInline()) {
        std::optional<size_t> last = LastBitSet(row.subspan(jet::kInlineUsageMapHeader));
        if (!last) return std::nullopt;
        return InlineStart() + static_cast<uint32_t>(*last);
    }
    // Walks the (size-1)/4 slots from the last down, so the first bit found is the highest page.
    for (size_t slot = (row.size() - 1) / 4; slot-- > 0;) {
        uint32_t mapPage = Get32(row, 1 + 4 * slot);
        if (mapPage == 0) continue;
        std::optional<size_t> last =
            LastBitSet(ByteView(ReadBitmapPage(pager_, mapPage)).subspan(jet::kUsageMapPageHeader));
        if (last) return static_cast<uint32_t>(slot * jet::kPagesPerUsageMapPage + *last);
    }
    return std::nullopt;
}

bool UsageMap::Contains(uint32_t page) const {
    ByteView row = Row();
    if (IsInline()) {
        uint32_t start = InlineStart();
        // The test page >= start comes first, so the unsigned difference never wraps; pages
        // outside the window are not in the map.
        return page >= start && page - start < InlineCapacity() &&
               BitSet(row.subspan(jet::kInlineUsageMapHeader), page - start);
    }
    size_t slot = page / jet::kPagesPerUsageMapPage;
    // A page beyond the row's slots is simply absent here, though SetReference throws for it.
    if (1 + 4 * slot + 4 > row.size()) return false;
    uint32_t mapPage = Get32(row, 1 + 4 * slot);
    if (mapPage == 0) return false;
    return BitSet(ByteView(ReadBitmapPage(pager_, mapPage)).subspan(jet::kUsageMapPageHeader),
                  page % jet::kPagesPerUsageMapPage);
}

void UsageMap::Add(uint32_t page) {
    if (!IsInline()) {
        SetReference(page, true);
        return;
    }
    uint32_t start = InlineStart();
    if (page >= start && page - start < InlineCapacity()) {
        SetInline(page, true);
        return;
    }
    // The page lies outside the window: the window is moved to start at the lowest page, rounded
    // down to a multiple of 8. For example, with a start of 16, adding page 3 gives a new start of
    // 0. If the highest page still fits, the map stays inline; otherwise it becomes a reference
    // map.
    std::vector<uint32_t> pages = Pages();
    pages.push_back(page);
    auto [low, high] = std::minmax_element(pages.begin(), pages.end());
    uint32_t newStart = ValidStart(*low);
    if (*high - newStart < InlineCapacity()) {
        RewriteInline(newStart, pages);
    } else {
        PromoteToReference(pages);
    }
}

void UsageMap::Remove(uint32_t page) {
    // A page not in the map is skipped, which also keeps SetInline from getting a page outside the
    // window.
    if (!Contains(page)) return;
    if (IsInline()) {
        SetInline(page, false);
    } else {
        SetReference(page, false);
    }
}

void UsageMap::MarkAllocated(uint32_t page) {
    if (!IsInline()) {
        // Pages past the row's slots, or in a slot with no bitmap page, are left alone instead of
        // reaching SetReference, which would throw for the former.
        size_t slot = page / jet::kPagesPerUsageMapPage;
        ByteView row = Row();
        if (1 + 4 * slot + 4 <= row.size() && Get32(row, 1 + 4 * slot) != 0)
            SetReference(page, false);
        return;
    }
    uint32_t start = InlineStart();
    // A page below the window is already recorded as not free.
    if (page < start) return;
    if (page - start < InlineCapacity()) {
        SetInline(page, false);
        return;
    }
    // Slide the window so that the new page sits in its middle; pages entering the window are
    // free (they lie beyond the old end of the file), pages leaving it are in use.
    uint32_t oldEnd = start + static_cast<uint32_t>(InlineCapacity());
    // If InlineCapacity() were 64, page 101 would give ValidStart(69) = 64.
    uint32_t newStart = ValidStart(page - static_cast<uint32_t>(InlineCapacity() / 2));
    std::vector<uint32_t> free;
    for (uint32_t p : Pages()) {
        if (p >= newStart) free.push_back(p);
    }
    // Pages from the old end (or the new start, if that is higher) to the new window's end are
    // added as free; pages kept from Pages() all lie below oldEnd, so none is added twice.
    for (uint32_t p = std::max(oldEnd, newStart); p < newStart + InlineCapacity(); ++p)
        free.push_back(p);
    RewriteInline(newStart, free);
    SetInline(page, false);
}

void UsageMap::SetInline(uint32_t page, bool on) {
    std::span<uint8_t> row = MutableRow();
    // Byte 1 holds the window start; callers must already have checked that the page lies inside
    // the window.
    SetBit(row.subspan(jet::kInlineUsageMapHeader), page - Get32(row, 1), on);
}

void UsageMap::SetReference(uint32_t page, bool on) {
    size_t slot = page / jet::kPagesPerUsageMapPage;
    // This check comes before any bitmap page is allocated, so a page out of range changes
    // nothing.
    if (1 + 4 * slot + 4 > Row().size())
        throw StoreError("the database is too large for its maps", ErrorKind::kFull);
    uint32_t mapPage = Get32(Row(), 1 + 4 * slot);
    if (mapPage == 0) {
        if (!on) return;
        mapPage = AllocatePage(pager_);
        Page& bitmap = pager_.Modify(mapPage);
        // The kind byte is what lets ReadBitmapPage accept this page later.
        bitmap[0] = jet::kUsageMapPage;
        bitmap[1] = 0x01;
        Put32(MutableRow(), 1 + 4 * slot, mapPage);
    }
    // Checks the kind again before writing, so a slot that points at a page of another kind is
    // reported as corrupt instead of overwritten.
    ReadBitmapPage(pager_, mapPage);
    SetBit(std::span<uint8_t>(pager_.Modify(mapPage)).subspan(jet::kUsageMapPageHeader),
           page % jet::kPagesPerUsageMapPage, on);
}

void UsageMap::RewriteInline(uint32_t start, const std::vector<uint32_t>& pages) {
    std::span<uint8_t> row = MutableRow();
    // Byte 0, the kind, is kept; pages outside the new window are dropped.
    std::fill(row.begin() + 1, row.end(), 0);
    Put32(row, 1, start);
    for (uint32_t page : pages) {
        if (page >= start && page - start < InlineCapacity())
            SetBit(row.subspan(jet::kInlineUsageMapHeader), page - start, true);
    }
}

void UsageMap::PromoteToReference(const std::vector<uint32_t>& pages) {
    std::span<uint8_t> row = MutableRow();
    // The whole row becomes zeroed slots at its unchanged length, giving (length-1)/4 slots.
    std::fill(row.begin(), row.end(), 0);
    row[0] = jet::kUsageMapReference;
    for (uint32_t page : pages)
        SetReference(page, true);
}

Bytes NewInlineUsageMap(uint32_t start, bool allSet) {
    // With allSet, every page of the window is recorded.
    Bytes row(jet::kInlineUsageMapHeader + jet::kInlineUsageMapBytes, allSet ? 0xFF : 0x00);
    row[0] = jet::kUsageMapInline;
    Put32(row, 1, start);
    return row;
}

uint32_t AllocatePage(Pager& pager) {
    uint32_t page = pager.Allocate();
    // The global map is row 0 of kGlobalUsageMapPage; clearing the page's bit there records the
    // page as taken.
    UsageMap(pager, jet::MakeRowPointer(jet::kGlobalUsageMapPage, 0)).MarkAllocated(page);
    return page;
}

}  // namespace qinghe::store
