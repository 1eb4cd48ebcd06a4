/*
 * Reads, inserts, changes and deletes the rows of one table kept on Jet data pages, always through
 * the Pager. Scan and Visit meet each row where it lies now. They return a map from a moved row's
 * new place to its original slot, which OriginalRowId uses to give the row back its identity.
 * Locate follows a pointer slot one hop to the row's current place. Each change starts with
 * RequireWritable and builds index keys before anything is written, so a refused change leaves the
 * file unchanged. The change then writes long values through Encode, places the row, and updates
 * index entries, the table counters and, while it records this table, the side index.
 */
#include "store/table.h"

#include <algorithm>
#include <map>
#include "store/check.h"

#include "store/data_page.h"
#include "store/index_key.h"
#include "store/index_tree.h"
#include "store/long_value.h"
#include "store/side_index.h"
#include "store/usage_map.h"

namespace qinghe::store {

Table::Table(Pager& pager, std::string name, TableDef def, Indexes indexes)
    : pager_(pager), name_(std::move(name)), def_(std::move(def)), indexes_(indexes) {}

std::map<RowId, RowId> Table::Scan(const RowVisitor& visit) {
    // Filled from pointer slots. The key is the place the pointer names and the value is the
    // pointer's own slot, so a row met later at its new place can get its identity back.
    std::map<RowId, RowId> movedFrom;  // new place → original slot
    Page page;  // a copy: reading the rows' long values may make the pager forget its own
    for (uint32_t number : UsageMap(pager_, def_.ownedPages).Pages()) {
        // Checked before the page is read, so a damaged usage map ends the scan with Corrupt
        // instead of asking the pager for a page the file lacks.
        if (number >= pager_.PageCount()) Corrupt("a table's map names a page beyond the file");
        pager_.ForgetCleanPages(kScanCachePages);
        // A table's data pages and their rows' long values mostly follow each other.
        pager_.ReadRun(number, kScanRunPages);
        page = pager_.Read(number);
        // Pages the map names that are not data pages of this table's definition page are passed
        // over silently.
        if (page[0] != jet::kDataPage || DataPageOwner(page) != def_.page) continue;
        unsigned count = DataPageRowCount(page);
        for (unsigned i = 0; i < count; ++i) {
            RowSlot slot = DataPageSlot(page, i);
            RowId here{number, static_cast<uint8_t>(i)};
            // Only deleted and pointer slots are skipped. A row flagged as moved here is visited,
            // so a moved row is met only at its new place.
            if (slot.flags == jet::kRowDeleted) continue;
            if (slot.flags == jet::kRowPointer) {
                // The pointer's upper 24 bits are the page and its low byte is the row. For
                // example, 0x00000503 names page 5, row 3.
                uint32_t target = Get32(RowBytes(page, slot), 0);
                movedFrom[{target >> 8, static_cast<uint8_t>(target & 0xFF)}] = here;
                continue;
            }
            visit(here, RowReader(pager_, def_, RowBytes(page, slot)));
        }
    }
    return movedFrom;
}

std::map<RowId, RowId> Table::Visit(std::vector<RowId> ids, const RowVisitor& visit) {
    std::map<RowId, RowId> movedFrom;
    std::vector<RowId> places;
    // Sorting and removing duplicates visits each requested row once, even when the caller names
    // it twice.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (const RowId& id : ids) {
        Located at;
        try {
            at = Locate(id);
        } catch (const StoreError&) {
            continue;
        }
        RowId here{at.page, static_cast<uint8_t>(at.row)};
        if (here != id) movedFrom[here] = id;
        places.push_back(here);
    }
    // Sorting the current places reads pages in ascending page number, with the rows of one page
    // together.
    std::sort(places.begin(), places.end());
    Page page;
    for (const RowId& here : places) {
        page = pager_.Read(here.page);
        visit(here, RowReader(pager_, def_, RowBytes(page, DataPageSlot(page, here.row))));
    }
    return movedFrom;
}

RowId OriginalRowId(const std::map<RowId, RowId>& movedFrom, const RowId& here) {
    auto it = movedFrom.find(here);
    return it == movedFrom.end() ? here : it->second;
}

std::vector<StoredRow> Table::ReadAll() {
    std::vector<StoredRow> rows;
    std::map<RowId, RowId> movedFrom = Scan([&](const RowId& here, const RowReader& row) {
        rows.push_back({here, row.All()});
    });
    // Identities are restored only after the whole scan, because a row's pointer slot may lie on a
    // page met after the row itself.
    for (StoredRow& row : rows)
        row.id = OriginalRowId(movedFrom, row.id);
    return rows;
}

void Table::RequireWritable() {
    if (!pager_.InWriteTransaction()) throw StoreError("writing outside a write transaction");
    // A table whose indexes the caller rebuilds skips the index check and needs only the write
    // transaction.
    if (indexes_ == Indexes::kMaintained && !IndexesMaintainable())
        throw StoreError("table " + name_ +
                         " has indexes, which this store does not maintain; it is read-only here");
}

bool Table::IndexesMaintainable() {
    // Worked out once per Table and cached in indexesMaintainable_, because it builds an IndexTree
    // for every real index.
    if (indexesMaintainable_) return *indexesMaintainable_;
    // The table is refused as a whole if the definition lists fewer real indexes than its count,
    // if an index has no index pages, or if a key column is missing or cannot be indexed. With no
    // real indexes, the result is true.
    bool maintainable = def_.realIndexes.size() == def_.realIndexCount;
    for (const RealIndex& index : def_.realIndexes) {
        maintainable = maintainable && IndexTree(pager_, def_, index).HasIndexPages();
        for (const IndexColumn& part : index.columns) {
            const Column* column = nullptr;
            for (const Column& candidate : def_.columns) {
                // Matched by column number, not by position, because index columns name numbers.
                if (candidate.number == part.number) column = &candidate;
            }
            maintainable = maintainable && column && IsIndexableColumn(*column);
        }
    }
    indexesMaintainable_ = maintainable;
    return maintainable;
}

std::vector<std::optional<Bytes>> Table::IndexKeys(const std::vector<Value>& values,
                                                   std::optional<RowId> self) {
    std::vector<std::optional<Bytes>> keys;
    // An empty result means no index work: Add, Remove and UpdateIndexEntries do nothing for it.
    if (indexes_ != Indexes::kMaintained) return keys;
    for (size_t i = 0; i < def_.realIndexes.size(); ++i) {
        const RealIndex& index = def_.realIndexes[i];
        if (index.IsRequired() && AnyKeyColumnNull(def_, index, values))
            throw StoreError("table " + name_ +
                             ": an indexed column that requires a value is empty");
        if (index.IgnoresNulls() && EveryKeyColumnNull(def_, index, values)) {
            // The empty entry keeps position i lined up with realIndexes[i] for the add and remove
            // loops.
            keys.emplace_back();
            continue;
        }
        Bytes key = IndexKey(def_, index, values);
        // Nulls never collide: a unique index holds any number of rows without a value.
        if (index.IsUnique() && !AnyKeyColumnNull(def_, index, values)) {
            // Any row the tree finds for this key is a clash unless it is `self`, the row being
            // updated. An insert passes no self, so any hit refuses the insert.
            for (uint32_t pointer : IndexTree(pager_, def_, index).Find(key)) {
                RowId other{pointer >> 8, static_cast<uint8_t>(pointer & 0xFF)};
                if (!self || other != *self)
                    throw StoreError("table " + name_ +
                                     ": the value is already there and its index allows it once");
            }
        }
        keys.push_back(std::move(key));
    }
    return keys;
}

void Table::AddIndexEntries(const std::vector<std::optional<Bytes>>& keys, const RowId& id) {
    for (size_t i = 0; i < keys.size(); ++i) {
        if (!keys[i]) continue;
        IndexTree(pager_, def_, def_.realIndexes[i]).Insert(IndexEntry(*keys[i], id.page, id.row));
        // The count changes only in def_. Callers write it to the definition page with
        // WriteTableCounters.
        ++def_.realIndexes[i].entryCount;
    }
}

void Table::RemoveIndexEntries(const std::vector<std::optional<Bytes>>& keys, const RowId& id) {
    for (size_t i = 0; i < keys.size(); ++i) {
        if (!keys[i]) continue;
        IndexTree(pager_, def_, def_.realIndexes[i]).Remove(IndexEntry(*keys[i], id.page, id.row));
        // Never taken below zero, so a count already wrong on disk cannot wrap round.
        if (def_.realIndexes[i].entryCount > 0) --def_.realIndexes[i].entryCount;
    }
}

void Table::UpdateIndexEntries(const std::vector<std::optional<Bytes>>& before,
                               const std::vector<std::optional<Bytes>>& after, const RowId& id) {
    std::vector<std::optional<Bytes>> removed(before.size());
    std::vector<std::optional<Bytes>> added(after.size());
    // Unchanged keys are left alone. A changed key's old entry is removed before the new one is
    // added under the same id, which stays the original slot even when the row moves.
    for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
        if (before[i] == after[i]) continue;
        removed[i] = before[i];
        added[i] = after[i];
    }
    RemoveIndexEntries(removed, id);
    AddIndexEntries(added, id);
    // `before` is empty when Update maintains no index, and then no count has changed.
    if (!before.empty()) WriteTableCounters(pager_, def_);
}

std::optional<std::vector<RowId>> Table::FindByIndex(size_t index, ByteView key) {
    // Returns nothing when the index is out of range or has no index pages. An empty vector
    // instead means the index was read and holds no such key.
    if (index >= def_.realIndexes.size()) return std::nullopt;
    IndexTree tree(pager_, def_, def_.realIndexes[index]);
    if (!tree.HasIndexPages()) return std::nullopt;
    std::vector<RowId> rows;
    for (uint32_t pointer : tree.Find(key))
        rows.push_back({pointer >> 8, static_cast<uint8_t>(pointer & 0xFF)});
    return rows;
}

std::optional<size_t> Table::RecordedColumn() {
    if (!side_ || !side_->Recording() || side_->TablePage() != def_.page) return std::nullopt;
    for (size_t i = 0; i < def_.columns.size(); ++i) {
        // Returns the column's position in def_.columns, which the value vectors and RowReader
        // use, while the side index names the column by number.
        if (def_.columns[i].number == side_->ColumnNumber()) return i;
    }
    // A column gone from the table cannot be kept indexed.
    side_->StopRecording();
    return std::nullopt;
}

std::optional<uint64_t> Table::RecordedKeyOf(const RowId& id, size_t column) {
    Located at = Locate(id);
    const Page& page = pager_.Read(at.page);
    std::u16string text;
    // Reads the row as it is stored now, following a move; when Text yields no text, the row has
    // no key.
    if (!RowReader(pager_, def_, RowBytes(page, DataPageSlot(page, at.row))).Text(column, text))
        return std::nullopt;
    return SideIndexKey(text);
}

std::optional<uint64_t> Table::RecordedKeyOf(const std::vector<Value>& values,
                                             size_t column) const {
    // Only a u16string value has a key; null or any other type gives nothing.
    const auto* text = std::get_if<std::u16string>(&values[column]);
    if (!text) return std::nullopt;
    return SideIndexKey(*text);
}

Table::Located Table::Locate(const RowId& id) {
    auto find = [&](uint32_t number, unsigned row) {
        const Page& page = pager_.Read(number);
        RequireDataPage(page, number);
        // Any slot outside this table's data page or beyond its row count throws, so a stale RowId
        // cannot reach another table's row.
        if (DataPageOwner(page) != def_.page || row >= DataPageRowCount(page))
            throw StoreError("the row no longer exists");
        RowSlot slot = DataPageSlot(page, row);
        return std::pair{slot, RowBytes(page, slot)};
    };
    auto [slot, bytes] = find(id.page, id.row);
    // A deleted slot at the row's own identity means the row is gone, but a deleted slot behind a
    // pointer is corruption.
    if (slot.flags == jet::kRowDeleted) throw StoreError("the row no longer exists");
    if (slot.flags != jet::kRowPointer) return {id.page, id.row, slot.flags};
    uint32_t target = Get32(bytes, 0);
    // Only one hop is followed; the target's place and flags are returned as the row's.
    auto [movedSlot, movedBytes] = find(target >> 8, target & 0xFF);
    if (movedSlot.flags == jet::kRowDeleted) Corrupt("a moved row points at a deleted row");
    return {target >> 8, target & 0xFF, movedSlot.flags};
}

Bytes Table::Encode(std::vector<Value>& values) {
    // Missing trailing columns are filled with default values, and values beyond the table's
    // columns are dropped.
    values.resize(def_.columns.size());
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = Coerce(def_.columns[i], values[i]);
    return EncodeRow(def_, values, [&](const Column& column, ByteView data, bool inlineAllowed) {
        // Long values are written while the row is encoded, so their pages exist before the row is
        // placed.
        return LongValueWriter(pager_, column).Write(data, inlineAllowed);
    });
}

void Table::FreeLongValues(ByteView row) {
    for (auto& [column, field] : LongValueFields(def_, row))
        LongValueWriter(pager_, *column).Free(field);
}

// Pages are tried from the last one in the free-space map. A page that is not this table's data
// page or lacks room leaves the map. avoidPage, the page a moving row leaves, is set aside and put
// back afterwards. A new page is allocated only when no listed page can take the row.
RowId Table::Place(Bytes row, uint16_t flags, uint32_t avoidPage) {
    UsageMap owned(pager_, def_.ownedPages);
    UsageMap free(pager_, def_.freeSpacePages);
    // Pages with room, newest first; one that cannot take the row leaves the map of pages with
    // room (deleting a row puts its page back).
    std::vector<uint32_t> skipped;
    while (std::optional<uint32_t> candidate = free.LastPage()) {
        if (*candidate != avoidPage) {
            const Page& page = pager_.Read(*candidate);
            if (page[0] == jet::kDataPage && DataPageOwner(page) == def_.page) {
                DataPageRows rows = DataPageRows::Read(page, *candidate);
                if (rows.CanAdd(row.size())) {
                    unsigned number = rows.Add(flags, std::move(row));
                    rows.WriteTo(pager_.Modify(*candidate));
                    for (uint32_t skippedPage : skipped)
                        free.Add(skippedPage);
                    return {*candidate, static_cast<uint8_t>(number)};
                }
            }
        } else {
            skipped.push_back(*candidate);
        }
        free.Remove(*candidate);
    }
    for (uint32_t page : skipped)
        free.Add(page);
    // Reached only after every page in the free-space map has been tried or set aside.
    uint32_t number = AllocatePage(pager_);
    DataPageRows rows(def_.page);
    unsigned index = rows.Add(flags, std::move(row));
    rows.WriteTo(pager_.Modify(number));
    // The new page enters both maps: the table owns it, and holding one row it is listed as having
    // room.
    owned.Add(number);
    free.Add(number);
    return {number, static_cast<uint8_t>(index)};
}

std::optional<std::vector<Value>> Table::ReadRow(const RowId& id) {
    Located at;
    try {
        at = Locate(id);
    } catch (const StoreError&) {
        return std::nullopt;
    }
    const Page& page = pager_.Read(at.page);
    return DecodeRow(pager_, def_, RowBytes(page, DataPageSlot(page, at.row)));
}

StoredRow Table::Insert(std::vector<Value> values) {
    RequireWritable();
    values.resize(def_.columns.size());
    for (size_t i = 0; i < def_.columns.size(); ++i) {
        if (!def_.columns[i].IsAutoNumber()) continue;
        // Example: with lastAutoNumber 7, a null gets 8. A given 12 instead raises the counter to
        // 12, so the next null gets 13. Zero, negative or lower numbers leave the counter alone.
        if (IsNull(values[i])) {
            // The counter stops at INT32_MAX, so every assigned number fits a signed 32-bit Long.
            if (def_.lastAutoNumber >= static_cast<uint32_t>(INT32_MAX))
                throw StoreError("the AutoNumber of table " + name_ + " is exhausted");
            values[i] = int64_t{++def_.lastAutoNumber};
        } else if (auto* given = std::get_if<int64_t>(&values[i]); given && *given > 0) {
            def_.lastAutoNumber = std::max(
                def_.lastAutoNumber, static_cast<uint32_t>(std::min<int64_t>(*given, INT32_MAX)));
        }
    }
    // Refusals come before the row's long values are written.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = Coerce(def_.columns[i], values[i]);
    std::vector<std::optional<Bytes>> keys = IndexKeys(values, std::nullopt);
    Bytes row = Encode(values);
    RowId id = Place(std::move(row), 0, 0);
    // The new row must read back at its slot before any index entry points at it.
    QH_CHECK(ReadRow(id).has_value());
    // Entries go in only once the row has its RowId. The entry counts they change are written with
    // the row count just after.
    AddIndexEntries(keys, id);
    ++def_.rowCount;
    WriteTableCounters(pager_, def_);
    if (std::optional<size_t> column = RecordedColumn()) {
        if (std::optional<uint64_t> key = RecordedKeyOf(values, *column)) side_->Added(*key, id);
        side_->TableCounters(def_.rowCount, def_.lastAutoNumber);
    }
    return {id, std::move(values)};
}

void Table::Update(const RowId& id, std::vector<Value> values) {
    RequireWritable();
    // Locating first makes a missing row throw before anything changes.
    Located at = Locate(id);
    const std::optional<size_t> recorded = RecordedColumn();
    std::optional<uint64_t> recordedBefore;
    // The recorded key is read from the stored row before its long values are freed below.
    if (recorded) recordedBefore = RecordedKeyOf(id, *recorded);
    std::vector<std::optional<Bytes>> oldKeys;
    std::vector<std::optional<Bytes>> newKeys;
    if (!def_.realIndexes.empty() && indexes_ == Indexes::kMaintained) {
        // The stored values give the old keys, and passing id as self lets a unique index keep
        // this row's own entry.
        std::vector<Value> old = *ReadRow(id);
        oldKeys = IndexKeys(old, id);
        values.resize(def_.columns.size());
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = Coerce(def_.columns[i], values[i]);
        newKeys = IndexKeys(values, id);
    }
    {
        const Page& page = pager_.Read(at.page);
        ByteView stored = RowBytes(page, DataPageSlot(page, at.row));
        // The row bytes are copied before freeing, because freeing works through the pager, which
        // may drop the page the reference points into (see Scan).
        Bytes old(stored.begin(), stored.end());
        FreeLongValues(old);
    }
    Bytes row = Encode(values);
    // Entries keep pointing at id, the original slot, whether the row stays or moves.
    UpdateIndexEntries(oldKeys, newKeys, id);
    if (recorded) {
        const std::optional<uint64_t> recordedAfter = RecordedKeyOf(values, *recorded);
        // The side index changes only when the key differs: a key that becomes null is only
        // removed, and one that appears is only added.
        if (recordedBefore != recordedAfter) {
            if (recordedBefore) side_->Removed(*recordedBefore, id);
            if (recordedAfter) side_->Added(*recordedAfter, id);
        }
    }
    DataPageRows rows = DataPageRows::Read(pager_.Read(at.page), at.page);
    // If the new bytes fit, the row is rewritten in place with its flags, so a moved row stays
    // marked as moved here.
    if (rows.CanReplace(at.row, row.size())) {
        rows.Replace(at.row, at.flags, std::move(row));
        rows.WriteTo(pager_.Modify(at.page));
        return;
    }
    // Otherwise the row moves, never onto the page it leaves. Example: row (5,3) already lives at
    // (9,0) and grows. It is placed at, say, (12,1), slot (9,0) is deleted, and (5,3) gets a
    // pointer to page 12, row 1.
    RowId moved = Place(std::move(row), jet::kRowMovedHere, at.page);
    if (at.page != id.page || at.row != id.row) {
        rows.Delete(at.row);
        rows.WriteTo(pager_.Modify(at.page));
    }
    // Read again from the pager, because Place or the deletion above may have just changed this
    // page.
    DataPageRows origin = DataPageRows::Read(pager_.Read(id.page), id.page);
    Bytes pointer;
    Append32(pointer, jet::MakeRowPointer(moved.page, moved.row));
    origin.Replace(id.row, jet::kRowPointer, std::move(pointer));
    origin.WriteTo(pager_.Modify(id.page));
}

void Table::Delete(const RowId& id) {
    RequireWritable();
    Located at = Locate(id);
    // Keys come from the stored values, with id as self so the unique check lets the row's own
    // entries pass.
    if (!def_.realIndexes.empty() && indexes_ == Indexes::kMaintained)
        RemoveIndexEntries(IndexKeys(*ReadRow(id), id), id);
    if (std::optional<size_t> column = RecordedColumn()) {
        if (std::optional<uint64_t> key = RecordedKeyOf(id, *column)) side_->Removed(*key, id);
    }
    DataPageRows rows = DataPageRows::Read(pager_.Read(at.page), at.page);
    // Long values are freed first. The page is then read again, so the deletion starts from the
    // page as it stands after freeing.
    FreeLongValues(rows.At(at.row).bytes);
    rows = DataPageRows::Read(pager_.Read(at.page), at.page);
    rows.Delete(at.row);
    rows.WriteTo(pager_.Modify(at.page));
    // A moved row also loses its pointer slot at the original place, so the identity no longer
    // resolves.
    if (at.page != id.page || at.row != id.row) {
        DataPageRows origin = DataPageRows::Read(pager_.Read(id.page), id.page);
        origin.Delete(id.row);
        origin.WriteTo(pager_.Modify(id.page));
    }
    // The row's page is listed as having room again, undoing Place's removal of full pages from
    // the map.
    UsageMap(pager_, def_.freeSpacePages).Add(at.page);
    QH_CHECK(!ReadRow(id).has_value());
    if (def_.rowCount > 0) --def_.rowCount;
    WriteTableCounters(pager_, def_);
    if (RecordedColumn()) side_->TableCounters(def_.rowCount, def_.lastAutoNumber);
}

}  // namespace qinghe::store
