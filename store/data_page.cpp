/*
 * Reads and rewrites pages that hold rows. The free functions check a page's kind and locate one
 * row through its offset entry, checking its bounds before its bytes are used. DataPageRows::Read
 * copies every row out of a page, and Add, Replace and Delete change that copy within the page's
 * space. WriteTo then packs the rows back from the page end downwards, in row order, and fills in
 * the header.
 */
#include "store/data_page.h"

#include <algorithm>
#include "store/check.h"

namespace qinghe::store {

void RequireDataPage(const Page& page, uint32_t number) {
    if (page[0] != jet::kDataPage)
        Corrupt("page " + std::to_string(number) + " should hold rows but is of another kind");
}

uint32_t DataPageOwner(const Page& page) {
    return Get32(page, jet::kOffsetDataOwner);
}

unsigned DataPageRowCount(const Page& page) {
    unsigned count = Get16(page, jet::kOffsetDataRowCount);
    // Each row needs at least its two-byte offset entry in the space after the header, so a count
    // larger than that space allows means the page is damaged.
    if (count > (jet::kPageSize - jet::kDataPageHeaderSize) / 2) Corrupt("impossible row count");
    return count;
}

RowSlot DataPageSlot(const Page& page, unsigned row) {
    if (row >= DataPageRowCount(page)) Corrupt("a pointer names a row that does not exist");
    uint16_t raw = Get16(page, jet::kOffsetDataRowTable + 2 * row);
    // The low bits of an entry give the row's start and the top two bits give its flags. A row
    // ends where the row before it starts, and row 0 ends at the page end.
    size_t start = raw & jet::kRowOffsetMask;
    size_t end = row == 0
                     ? jet::kPageSize
                     : Get16(page, jet::kOffsetDataRowTable + 2 * (row - 1)) & jet::kRowOffsetMask;
    size_t tableEnd = jet::kOffsetDataRowTable + 2 * size_t{DataPageRowCount(page)};
    RowSlot slot{static_cast<uint16_t>(raw & 0xC000), start, 0};
    // A deleted row's offset is not checked, and its length stays 0.
    if (slot.flags == jet::kRowDeleted) return slot;
    // A row must not reach into the offset table, must not run past the page, and must not end
    // before it starts.
    if (end > jet::kPageSize || start > end || start < tableEnd)
        Corrupt("row offsets overlap or leave the page");
    slot.length = end - start;
    return slot;
}

ByteView RowBytes(const Page& page, const RowSlot& slot) {
    return ByteView(page).subspan(slot.offset, slot.length);
}

DataPageRows DataPageRows::Read(const Page& page, uint32_t number) {
    RequireDataPage(page, number);
    DataPageRows rows(DataPageOwner(page));
    unsigned count = DataPageRowCount(page);
    for (unsigned i = 0; i < count; ++i) {
        RowSlot slot = DataPageSlot(page, i);
        Row row{slot.flags, {}};
        // A deleted row keeps its number but not its bytes.
        if (slot.flags != jet::kRowDeleted) {
            ByteView bytes = RowBytes(page, slot);
            row.bytes.assign(bytes.begin(), bytes.end());
        }
        rows.rows_.push_back(std::move(row));
    }
    return rows;
}

size_t DataPageRows::UsedSpace() const {
    // Counts the header, two bytes for every offset entry (deleted rows included) and the bytes of
    // every row.
    size_t used = jet::kDataPageHeaderSize + 2 * rows_.size();
    for (const Row& row : rows_)
        used += row.bytes.size();
    return used;
}

size_t DataPageRows::FreeSpace() const {
    return jet::kPageSize - UsedSpace();
}

bool DataPageRows::CanAdd(size_t length) const {
    // A new row also needs a two-byte offset entry, and the number of rows is capped at
    // kMaxRowsPerPage.
    return rows_.size() < jet::kMaxRowsPerPage && UsedSpace() + 2 + length <= jet::kPageSize;
}

bool DataPageRows::CanReplace(unsigned row, size_t length) const {
    // rows_.at throws std::out_of_range for a row that does not exist. The old row's bytes are
    // subtracted before the new length is added.
    return UsedSpace() - rows_.at(row).bytes.size() + length <= jet::kPageSize;
}

unsigned DataPageRows::Add(uint16_t flags, Bytes bytes) {
    if (!CanAdd(bytes.size())) throw StoreError("internal: row does not fit its page");
    rows_.push_back({flags, std::move(bytes)});
    return static_cast<unsigned>(rows_.size() - 1);
}

void DataPageRows::Replace(unsigned row, uint16_t flags, Bytes bytes) {
    if (!CanReplace(row, bytes.size())) throw StoreError("internal: row does not fit its page");
    rows_.at(row) = {flags, std::move(bytes)};
}

void DataPageRows::WriteTo(Page& page) {
    // Deleted long-value rows at the end give their numbers back: nothing refers to them any
    // more. Table rows keep theirs, so that a row number never comes to mean another row.
    if (owner_ == jet::kLongValueOwner) {
        while (!rows_.empty() && rows_.back().flags == jet::kRowDeleted)
            rows_.pop_back();
    }
    // The page is rebuilt from zero, so nothing of its old contents survives.
    page.fill(0);
    page[0] = jet::kDataPage;
    page[1] = 0x01;
    Put16(page, jet::kOffsetDataFreeSpace, static_cast<uint16_t>(FreeSpace()));
    Put32(page, jet::kOffsetDataOwner, owner_);
    Put16(page, jet::kOffsetDataRowCount, static_cast<uint16_t>(rows_.size()));
    // Rows are laid down from the page end. Rows of 10 and 20 bytes start 10 and 30 bytes before
    // the end, and each entry stores the start together with the row's flags.
    size_t end = jet::kPageSize;
    for (size_t i = 0; i < rows_.size(); ++i) {
        const Row& row = rows_[i];
        QH_CHECK(row.bytes.size() + jet::kOffsetDataRowTable + 2 * rows_.size() <= end);
        size_t start = end - row.bytes.size();
        std::copy(row.bytes.begin(), row.bytes.end(), page.begin() + static_cast<long>(start));
        Put16(page, jet::kOffsetDataRowTable + 2 * i, static_cast<uint16_t>(start | row.flags));
        end = start;
    }
    QH_CHECK(rows_.size() <= jet::kMaxRowsPerPage);
    QH_CHECK(end >= jet::kOffsetDataRowTable + 2 * rows_.size());
    // The free space written in the header must equal the gap between the offset table and the
    // lowest row.
    QH_CHECK(Get16(page, jet::kOffsetDataFreeSpace) ==
             end - jet::kOffsetDataRowTable - 2 * rows_.size());
}

}  // namespace qinghe::store
