// Table definitions (TDEF pages): the table's counters, its columns with their storage layout, its
// usage maps, for long-value columns the usage maps of their long-value pages, and the table's
// indexes: the real indexes (columns, root page, page map, flags) that hold entries, and the named
// logical indexes that stand on them (several may share one real index).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/pager.h"

namespace qinghe::store {

struct Column {
    std::string name;            // UTF-8
    uint8_t type = 0;            // jet::ColumnType
    uint16_t number = 0;         // position in the null mask (deleted columns keep theirs)
    uint16_t variableIndex = 0;  // slot in a row's variable-column offset table
    uint16_t fixedOffset = 0;    // of a fixed column's bytes after the column count
    uint16_t length = 0;         // bytes of a fixed column, maximum bytes of a text column
    uint8_t flags = 0;
    uint8_t extraFlags = 0;
    uint16_t sortOrder = 0;  // text columns: the collation's locale id
    uint8_t precision = 0;   // numeric columns
    uint8_t scale = 0;
    uint32_t longValueOwnedPages = 0;  // row pointers of the column's usage maps, 0 if none
    uint32_t longValueFreePages = 0;

    bool IsFixed() const { return flags & jet::kColumnFixed; }
    bool IsAutoNumber() const { return (flags & jet::kColumnAutoNumber) && type == jet::kLong; }
    bool IsLongValue() const { return type == jet::kMemo || type == jet::kOle; }
    bool IsTextual() const { return type == jet::kText || type == jet::kMemo; }
    bool AllowsCompression() const { return extraFlags & jet::kColumnExtraCompressedText; }
};

struct IndexColumn {
    uint16_t number = 0;  // the column's number (Column::number)
    bool ascending = true;
};

// An index that holds entries (index pages); its entry count sits in the definition's header.
struct RealIndex {
    std::vector<IndexColumn> columns;
    uint32_t usageMap = 0;  // row pointer of the index's page map
    uint32_t rootPage = 0;
    uint8_t flags = 0;
    uint32_t entryCount = 0;

    bool IsUnique() const { return flags & jet::kIndexUnique; }
    bool IgnoresNulls() const { return flags & jet::kIndexIgnoreNulls; }
    bool IsRequired() const { return flags & jet::kIndexRequired; }
};

// A named index as Access shows it, backed by a real index.
struct LogicalIndex {
    std::string name;
    uint32_t realIndex = 0;
    bool primary = false;
};

struct TableDef {
    uint32_t page = 0;  // first definition page; also the table's id in data page headers
    uint32_t rowCount = 0;
    uint32_t lastAutoNumber = 0;
    uint8_t tableType = 0;
    uint16_t maxColumns = 0;       // columns a row may carry, deleted ones included
    uint16_t variableColumns = 0;  // variable-column slots, deleted ones included
    uint32_t indexCount = 0;
    uint32_t realIndexCount = 0;
    uint32_t ownedPages = 0;  // row pointers of the table's usage maps
    uint32_t freeSpacePages = 0;
    std::vector<Column> columns;  // ordered by number
    std::vector<RealIndex> realIndexes;
    std::vector<LogicalIndex> logicalIndexes;

    // Case-insensitive, as Jet names are.
    const Column* Find(std::string_view name) const;
    // Bytes of the fixed part of a row after the column count.
    size_t FixedAreaSize() const;
    // Variable-column slots a row written now carries.
    size_t VariableSlots() const;
};

// Throws StoreError when the definition is damaged.
TableDef ReadTableDef(Pager& pager, uint32_t page);

// Stores the row count, the last AutoNumber and the index entry counts of `def` in its definition
// page.
void WriteTableCounters(Pager& pager, const TableDef& def);

// What a new table is made of, for BuildTableDef.
struct ColumnSpec {
    std::string name;
    uint8_t type = 0;
    uint16_t length = 0;  // text: characters (stored as twice as many bytes)
    bool autoNumber = false;
    bool compressedText = false;
    uint16_t sortOrder = jet::kSortGeneral;
    uint8_t extraFlags = 0;     // further column flag bits (system tables carry some)
    std::optional<bool> fixed;  // stored fixed or variable against its type's habit
};

struct IndexSpec {
    std::vector<uint16_t> columnNumbers;  // all ascending
    uint32_t firstPage = 0;               // the index's root (a leaf page)
    uint32_t usageMap = 0;                // row pointer of the index's page map
    uint8_t flags = 0;
    bool primary = false;
    std::string name;
};

struct TableDefSpec {
    uint8_t tableType = jet::kUserTable;
    std::vector<ColumnSpec> columns;  // in column-number order
    uint32_t ownedPages = 0;
    uint32_t freeSpacePages = 0;
    std::vector<std::pair<uint32_t, uint32_t>> longValueMaps;  // per long-value column, in order
    std::vector<IndexSpec> indexes;
    uint32_t rowCount = 0;
    uint32_t indexEntryCount = 0;  // rows the indexes cover
};

// The bytes of a one-page table definition; throws StoreError when it would not fit a page.
Page BuildTableDef(const TableDefSpec& spec);
// The layout BuildTableDef gives a column (offsets, slots), as a reader would see it.
std::vector<Column> LayOutColumns(const std::vector<ColumnSpec>& columns);

}  // namespace qinghe::store
