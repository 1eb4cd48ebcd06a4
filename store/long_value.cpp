/*
 * Reads and writes the long values of Memo and OLE columns. A field's 12-byte header holds the
 * length with flag bits, and a row pointer whose upper 24 bits name a page and whose low 8 bits
 * name a row on it; FindRow resolves that pointer through the Pager. A value is stored inline, in
 * one row, or as a chain of rows written last part first. LongValueWriter places each row on a
 * page from the column's free-space map before it allocates a new page, and Free deletes a value's
 * rows and offers their pages back to that map.
 */
#include "store/long_value.h"

#include <set>

#include "store/data_page.h"
#include "store/usage_map.h"

namespace qinghe::store {

namespace {
constexpr size_t kMaxLongValueLength = 0xFFFFFF;

struct LongValueRow {
    uint32_t page;
    unsigned row;
    ByteView bytes;
};

// Splits a row pointer: 0x00012305 names row 5 of page 0x123. RequireDataPage rejects a page that
// is not a data page before any slot is read.
LongValueRow FindRow(Pager& pager, uint32_t pointer) {
    uint32_t number = pointer >> 8;
    const Page& page = pager.Read(number);
    RequireDataPage(page, number);
    RowSlot slot = DataPageSlot(page, pointer & 0xFF);
    return {number, pointer & 0xFF, RowBytes(page, slot)};
}

// The 12-byte field header: length with flags, the row pointer (0 for inline values), and a word
// always written as zero.
Bytes Header(uint32_t lengthAndFlags, uint32_t pointer) {
    Bytes field;
    Append32(field, lengthAndFlags);
    Append32(field, pointer);
    Append32(field, 0);
    return field;
}
}  // namespace

// A field too short for a header reads as an empty value. Inline and single-row values reach `use`
// as views into the field or the page; only a chain is gathered into a copy first.
void VisitLongValue(Pager& pager, ByteView field, const std::function<void(ByteView)>& use) {
    if (field.size() < jet::kLongValueHeaderSize) return use({});
    uint32_t lengthAndFlags = Get32(field, 0);
    uint32_t length = lengthAndFlags & jet::kLongValueLengthMask;
    uint32_t flags = lengthAndFlags & ~jet::kLongValueLengthMask;
    uint32_t pointer = Get32(field, 4);
    if (flags == jet::kLongValueInline) return use(field.subspan(jet::kLongValueHeaderSize));
    if (flags == jet::kLongValueSinglePage) {
        ByteView data = FindRow(pager, pointer).bytes;
        pager.ChargeLongValueRead(data.size());
        return use(data);
    }
    if (flags != 0) Corrupt("a long value has unknown flags");
    // A chain of parts, each row starting with the pointer to the next; stops at the stated length
    // so that a damaged chain can neither loop nor grow without bound.
    Bytes value;
    std::set<uint32_t> seen;
    // A row shorter than its 4-byte next pointer, or one that would overrun the stated length,
    // ends the walk, so a damaged chain yields a shorter value rather than an error.
    while (pointer != 0 && seen.insert(pointer).second) {
        ByteView row = FindRow(pager, pointer).bytes;
        if (row.size() < 4 || value.size() + row.size() - 4 > length) break;
        pager.ChargeLongValueRead(row.size());
        value.insert(value.end(), row.begin() + 4, row.end());
        pointer = Get32(row, 0);
    }
    use(value);
}

Bytes ReadLongValue(Pager& pager, ByteView field) {
    Bytes value;
    VisitLongValue(pager, field, [&](ByteView data) { value.assign(data.begin(), data.end()); });
    return value;
}

LongValueWriter::LongValueWriter(Pager& pager, const Column& column)
    : pager_(pager), column_(column) {}

Bytes LongValueWriter::Write(ByteView data, bool inlineAllowed) {
    // Other readers take the length from 24 bits and the flags from the byte above them: a longer
    // value would read as another length and kind.
    if (data.size() > kMaxLongValueLength)
        throw StoreError("a " + std::string(column_.type == jet::kMemo ? "memo" : "long value") +
                         " for column " + column_.name + " is longer than Access allows (" +
                         std::to_string(kMaxLongValueLength) + " bytes)");
    // Safe to narrow: the check above keeps the length within 24 bits, clear of the flag bits.
    auto length = static_cast<uint32_t>(data.size());
    if (inlineAllowed && data.size() <= jet::kMaxInlineLongValue) {
        Bytes field = Header(length | jet::kLongValueInline, 0);
        field.insert(field.end(), data.begin(), data.end());
        return field;
    }
    if (column_.longValueOwnedPages == 0)
        throw StoreError("column " + column_.name + " has no pages for long values");
    if (data.size() <= jet::kMaxLongValueChunk)
        return Header(length | jet::kLongValueSinglePage, AddRow(Bytes(data.begin(), data.end())));
    // Written from the last part to the first, so every part knows the pointer to the next.
    uint32_t next = 0;
    // Ceiling division: with a chunk of C bytes, 2.5·C bytes make 3 parts, [0,C), [C,2C) and
    // [2C,2.5C). Part 2 is stored first with next 0, and after the loop `next` holds part 0's
    // pointer, which the header carries with no flag bits.
    size_t parts = (data.size() + jet::kMaxLongValueChunk - 1) / jet::kMaxLongValueChunk;
    for (size_t part = parts; part-- > 0;) {
        size_t begin = part * jet::kMaxLongValueChunk;
        size_t end = std::min(data.size(), begin + jet::kMaxLongValueChunk);
        Bytes row;
        Append32(row, next);
        row.insert(row.end(), data.begin() + static_cast<long>(begin),
                   data.begin() + static_cast<long>(end));
        next = AddRow(std::move(row));
    }
    return Header(length, next);
}

// The owned map lists every page holding this column's long values. The free map, when the column
// has one, lists pages that may have room; without it every row gets a new page.
uint32_t LongValueWriter::AddRow(Bytes row) {
    UsageMap owned(pager_, column_.longValueOwnedPages);
    std::optional<UsageMap> free;
    if (column_.longValueFreePages != 0) free.emplace(pager_, column_.longValueFreePages);
    // Pages with room, newest first; one that cannot take the row leaves the map of pages with
    // room, so the search never repeats itself.
    while (free) {
        std::optional<uint32_t> candidate = free->LastPage();
        if (!candidate) break;
        const Page& page = pager_.Read(*candidate);
        // A page that is not a long-value data page, or lacks room for this row, is dropped from
        // the free map below.
        if (page[0] == jet::kDataPage && DataPageOwner(page) == jet::kLongValueOwner) {
            DataPageRows rows = DataPageRows::Read(page, *candidate);
            if (rows.CanAdd(row.size())) {
                unsigned number = rows.Add(0, std::move(row));
                rows.WriteTo(pager_.Modify(*candidate));
                return jet::MakeRowPointer(*candidate, number);
            }
        }
        free->Remove(*candidate);
    }
    uint32_t page = AllocatePage(pager_);
    DataPageRows rows(jet::kLongValueOwner);
    unsigned number = rows.Add(0, std::move(row));
    rows.WriteTo(pager_.Modify(page));
    owned.Add(page);
    // The new page also joins the free map, so its leftover room can take later rows.
    if (free) free->Add(page);
    return jet::MakeRowPointer(page, number);
}

// Inline fields own no rows, and a field with any flag other than the single-row one is left
// alone. A single row has no next pointer, so the walk stops after it. Each emptied row's page is
// offered back to the free map.
void LongValueWriter::Free(ByteView field) {
    if (field.size() < jet::kLongValueHeaderSize) return;
    uint32_t flags = Get32(field, 0) & ~jet::kLongValueLengthMask;
    uint32_t pointer = Get32(field, 4);
    if (flags == jet::kLongValueInline || flags & ~(jet::kLongValueSinglePage)) return;
    std::set<uint32_t> seen;
    while (pointer != 0 && seen.insert(pointer).second) {
        LongValueRow row = FindRow(pager_, pointer);
        uint32_t next =
            flags == jet::kLongValueSinglePage || row.bytes.size() < 4 ? 0 : Get32(row.bytes, 0);
        DataPageRows rows = DataPageRows::Read(pager_.Read(row.page), row.page);
        rows.Delete(row.row);
        rows.WriteTo(pager_.Modify(row.page));
        if (column_.longValueFreePages != 0)
            UsageMap(pager_, column_.longValueFreePages).Add(row.page);
        pointer = next;
    }
}

}  // namespace qinghe::store
