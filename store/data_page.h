// Data pages: the page header, the row offset table and the rows stored from the end of the page
// downwards (row 0 ends at the page end, row n ends where row n-1 starts). Long-value pages and
// the pages that hold usage maps have the same layout. Reading locates and checks one row;
// changing a page goes through DataPageRows, which keeps row numbers stable (rows elsewhere point
// at them) and packs the rows again.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "store/bytes.h"

namespace qinghe::store {

struct RowSlot {
    uint16_t flags = 0;  // jet::kRowDeleted, kRowPointer, kRowMovedHere or 0
    size_t offset = 0;   // of the row's first byte in the page
    size_t length = 0;
};

// Checks that `page` is a data page; throws StoreError otherwise.
void RequireDataPage(const Page& page, uint32_t number);
uint32_t DataPageOwner(const Page& page);
unsigned DataPageRowCount(const Page& page);
// Throws StoreError when the row does not exist or its offsets are inconsistent.
RowSlot DataPageSlot(const Page& page, unsigned row);
ByteView RowBytes(const Page& page, const RowSlot& slot);

// A data page taken apart into its rows, to change and pack again.
class DataPageRows {
  public:
    struct Row {
        uint16_t flags = 0;
        Bytes bytes;
    };

    // A new empty page of `owner` (a table definition page or jet::kLongValueOwner).
    explicit DataPageRows(uint32_t owner) : owner_(owner) {}
    static DataPageRows Read(const Page& page, uint32_t number);

    size_t RowCount() const { return rows_.size(); }
    const Row& At(unsigned row) const { return rows_.at(row); }
    size_t FreeSpace() const;
    // True when a new row of `length` bytes fits (with its offset entry).
    bool CanAdd(size_t length) const;
    // True when row `row` may become `length` bytes long.
    bool CanReplace(unsigned row, size_t length) const;
    unsigned Add(uint16_t flags, Bytes bytes);
    void Replace(unsigned row, uint16_t flags, Bytes bytes);
    // Marks a row deleted and gives its space back.
    void Delete(unsigned row) { Replace(row, jet::kRowDeleted, {}); }
    void WriteTo(Page& page);

  private:
    size_t UsedSpace() const;

    uint32_t owner_;
    std::vector<Row> rows_;
};

}  // namespace qinghe::store
