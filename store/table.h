// A table's rows: reading them all, adding, changing and deleting one, with the row count, the
// AutoNumber counter and the usage maps kept as Jet keeps them. A row that no longer fits its page
// after a change moves the way Jet moves rows: its old slot keeps a pointer to the new place, so
// the row keeps its identity (RowId is always the original slot).
//
// Every change keeps the table's indexes: entries are added and removed with the row, and a
// unique index refuses a duplicate before anything is written. A table with an index this store
// cannot maintain (a column type it has no keys for, a root that is not an index page) is
// read-only, because leaving an index stale would corrupt the file for Access. (The new-database
// builder writes the system tables' indexes itself.)
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/row.h"

namespace qinghe::store {

class SideIndex;

struct RowId {
    uint32_t page = 0;
    uint8_t row = 0;
    auto operator<=>(const RowId&) const = default;
};

struct StoredRow {
    RowId id;
    std::vector<Value> values;  // one per column, in TableDef::columns order
};

// The identity of a row that Table::Scan met at `here`.
RowId OriginalRowId(const std::map<RowId, RowId>& movedFrom, const RowId& here);

class Table {
  public:
    enum class Indexes { kMaintained, kRebuiltByCaller };

    Table(Pager& pager, std::string name, TableDef def, Indexes indexes = Indexes::kMaintained);

    const std::string& Name() const { return name_; }
    const TableDef& Def() const { return def_; }
    Pager& GetPager() { return pager_; }

    // The index the store keeps beside the file (side_index.h), given by the transaction that
    // opened the table; while it records this table, every change of the table is recorded in it.
    void KeepSideIndex(SideIndex& index) { side_ = &index; }
    SideIndex* GetSideIndex() const { return side_; }

    // Every live row, page by page in the order of the table's usage map and row by row on each
    // page; a moved row is read at its new place.
    std::vector<StoredRow> ReadAll();

    // The same rows one by one, each where it lies now and taken apart only as far as the
    // visitor asks; the pages read are forgotten as the scan goes, so a table of any size is read
    // in bounded memory. Returns the original slot of every row read at a new place (see
    // OriginalRowId).
    using RowVisitor = std::function<void(const RowId& here, const RowReader& row)>;
    std::map<RowId, RowId> Scan(const RowVisitor& visit);

    // The rows of the given identities as Scan would meet them: each where it lies now, in the
    // order of the table's pages. Rows that no longer exist are left out.
    std::map<RowId, RowId> Visit(std::vector<RowId> ids, const RowVisitor& visit);

    // The row's current values, or nothing when it no longer exists.
    std::optional<std::vector<Value>> ReadRow(const RowId& id);

    // Values as given by a caller (coerced per column, nulls for columns left out); the
    // AutoNumber column gets the next number unless a value is given. Returns the row as stored.
    StoredRow Insert(std::vector<Value> values);
    void Update(const RowId& id, std::vector<Value> values);
    void Delete(const RowId& id);

    // Rows whose values in the columns of real index `index` give `key` (see IndexKey), found
    // through the index; nothing when the index cannot be read.
    std::optional<std::vector<RowId>> FindByIndex(size_t index, ByteView key);

  private:
    struct Located {
        uint32_t page = 0;
        unsigned row = 0;
        uint16_t flags = 0;
    };
    void RequireWritable();
    Located Locate(const RowId& id);
    Bytes Encode(std::vector<Value>& values);
    void FreeLongValues(ByteView row);
    RowId Place(Bytes row, uint16_t flags, uint32_t avoidPage);
    bool IndexesMaintainable();
    // The entry keys of a row, one per real index (nothing where the index leaves the row out);
    // throws StoreError for an unindexable value, a null a required index refuses, or a key a
    // unique index already holds for another row than `self`.
    std::vector<std::optional<Bytes>> IndexKeys(const std::vector<Value>& values,
                                                std::optional<RowId> self);
    void AddIndexEntries(const std::vector<std::optional<Bytes>>& keys, const RowId& id);
    void RemoveIndexEntries(const std::vector<std::optional<Bytes>>& keys, const RowId& id);
    void UpdateIndexEntries(const std::vector<std::optional<Bytes>>& before,
                            const std::vector<std::optional<Bytes>>& after, const RowId& id);
    // The column the side index records of this table, while it records it.
    std::optional<size_t> RecordedColumn();
    // The side index's key of the row's recorded column as it is stored now (nothing for null).
    std::optional<uint64_t> RecordedKeyOf(const RowId& id, size_t column);
    std::optional<uint64_t> RecordedKeyOf(const std::vector<Value>& values, size_t column) const;

    // Clean pages a scan keeps at most (a quarter of a megabyte).
    static constexpr size_t kScanCachePages = 64;
    // Pages a scan reads at a time.
    static constexpr uint32_t kScanRunPages = 16;

    Pager& pager_;
    std::string name_;
    TableDef def_;
    Indexes indexes_;
    std::optional<bool> indexesMaintainable_;
    SideIndex* side_ = nullptr;
};

}  // namespace qinghe::store
