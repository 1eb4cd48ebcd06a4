#include "store/side_index.h"

#include <algorithm>
#include <cstring>

#include "store/os_file.h"
#include "store/pager.h"
#include "store/table_def.h"
#include "store/text.h"

namespace qinghe::store {

namespace {
// Layout, little-endian: magic[8], commit stamp (64), file pages (32), table definition page (32),
// row count (32), last AutoNumber (32), column number (16), zero (16), entry count (32), entries
// {hash (64), row place (32)} in ascending order, checksum of everything before it (64).
constexpr char kMagic[8] = {'Q', 'H', 'S', 'I', 'D', 'X', '0', '1'};
constexpr size_t kEntryCountAt = 36;
constexpr size_t kEntriesAt = 40;
constexpr size_t kEntrySize = 12;
constexpr size_t kChecksumSize = 8;

// Eight bytes at a time: the side file of a million rows is read at every search's save.
uint64_t Checksum(ByteView bytes) {
    uint64_t hash = 0x243F6A8885A308D3u ^ bytes.size();
    size_t at = 0;
    auto mix = [&](uint64_t word) {
        hash = (hash ^ word) * 0x9E3779B97F4A7C15u;
        hash ^= hash >> 31;
    };
    for (; at + 8 <= bytes.size(); at += 8) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + at, 8);
        mix(word);
    }
    uint64_t tail = 0;
    std::memcpy(&tail, bytes.data() + at, bytes.size() - at);
    mix(tail);
    return hash;
}

uint32_t PackRow(const RowId& row) {
    return row.page << 8 | row.row;
}

RowId UnpackRow(uint32_t packed) {
    return {packed >> 8, static_cast<uint8_t>(packed & 0xFF)};
}

}  // namespace

std::string SideIndexPathFor(const std::string& databasePath) {
    return databasePath + ".qhidx";
}

uint64_t SideIndexKey(std::u16string_view text) {
    uint64_t hash = 14695981039346656037u;
    for (char16_t c : text) {
        char16_t folded = FoldCase(c);
        hash = (hash ^ (folded & 0xFF)) * 1099511628211u;
        hash = (hash ^ (folded >> 8)) * 1099511628211u;
    }
    return hash;
}

size_t SideIndex::EntryCount() const {
    return (bytes_.size() - kEntriesAt - kChecksumSize) / kEntrySize;
}

SideIndex::Entry SideIndex::EntryAt(size_t at) const {
    const size_t offset = kEntriesAt + at * kEntrySize;
    return {Get64(bytes_, offset), Get32(bytes_, offset + 8)};
}

size_t SideIndex::LowerBound(const Entry& entry) const {
    size_t low = 0;
    size_t high = EntryCount();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (EntryAt(middle) < entry) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

bool SideIndex::ReadFile() {
    Forget();
    try {
        if (!FileExists(path_)) return false;
        OsFile file = OsFile::Open(path_, OsFile::Mode::kRead);
        const uint64_t size = file.Size();
        if (size < kEntriesAt + kChecksumSize ||
            (size - kEntriesAt - kChecksumSize) % kEntrySize != 0 || size > (uint64_t{1} << 32))
            return false;
        Bytes bytes(static_cast<size_t>(size));
        if (file.ReadAt(0, bytes) != bytes.size()) return false;
        const size_t checksumAt = bytes.size() - kChecksumSize;
        if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0 ||
            Get64(bytes, checksumAt) != Checksum(ByteView(bytes).first(checksumAt)) ||
            Get32(bytes, kEntryCountAt) != (checksumAt - kEntriesAt) / kEntrySize)
            return false;
        SideIndexState state;
        state.commitStamp = Get64(bytes, 8);
        state.filePages = Get32(bytes, 16);
        state.tablePage = Get32(bytes, 20);
        state.rowCount = Get32(bytes, 24);
        state.lastAutoNumber = Get32(bytes, 28);
        state.columnNumber = Get16(bytes, 32);
        bytes_ = std::move(bytes);
        held_ = state;
    } catch (const StoreError&) {
        Forget();
    }
    return held_.has_value();
}

bool SideIndex::Describes(const SideIndexState& state) {
    if (held_ == state) return true;
    return ReadFile() && held_ == state;
}

std::vector<RowId> SideIndex::RowsFiledUnder(uint64_t key) const {
    std::vector<RowId> rows;
    if (!held_) return rows;
    for (size_t at = LowerBound({key, 0}); at < EntryCount(); ++at) {
        Entry entry = EntryAt(at);
        if (entry.key != key) break;
        rows.push_back(UnpackRow(entry.row));
    }
    return rows;
}

void SideIndex::Rebuilt(const SideIndexState& state,
                        std::vector<std::pair<uint64_t, RowId>> filed) {
    std::vector<Entry> entries;
    entries.reserve(filed.size());
    for (const auto& [key, row] : filed)
        entries.push_back({key, PackRow(row)});
    std::sort(entries.begin(), entries.end());
    held_ = state;
    Bytes bytes(kEntriesAt + entries.size() * kEntrySize + kChecksumSize);
    size_t at = kEntriesAt;
    for (const Entry& entry : entries) {
        Put64(bytes, at, entry.key);
        Put32(bytes, at + 8, entry.row);
        at += kEntrySize;
    }
    bytes_ = std::move(bytes);
    Write();
}

void SideIndex::BeginRecording(Pager& pager) {
    recording_.reset();
    const std::optional<uint64_t> stamp = pager.CommitStamp();
    if (!stamp) return;
    // The state of the file for the table and column of the index at hand, then of the side file.
    auto describesFile = [&] {
        try {
            const TableDef def = ReadTableDef(pager, held_->tablePage);
            return Describes({*stamp, pager.PageCount(), def.page, def.rowCount, def.lastAutoNumber,
                              held_->columnNumber});
        } catch (const StoreError&) {
            return false;  // that page holds no table now
        }
    };
    if (!(held_ && describesFile()) && !(ReadFile() && describesFile())) return;
    recording_ = Changes{{}, {}, held_->rowCount, held_->lastAutoNumber};
}

void SideIndex::Removed(uint64_t key, const RowId& row) {
    const Entry entry{key, PackRow(row)};
    // A row added in this transaction and gone again leaves no trace.
    if (recording_->added.erase(entry) == 0) recording_->removed.insert(entry);
}

void SideIndex::Added(uint64_t key, const RowId& row) {
    const Entry entry{key, PackRow(row)};
    if (recording_->removed.erase(entry) == 0) recording_->added.insert(entry);
}

void SideIndex::TableCounters(uint32_t rowCount, uint32_t lastAutoNumber) {
    recording_->rowCount = rowCount;
    recording_->lastAutoNumber = lastAutoNumber;
}

void SideIndex::Committed(uint64_t commitStamp, uint32_t filePages) {
    Changes changes = std::move(*recording_);
    recording_.reset();
    // One pass over the entries, copying the runs between the places that change.
    struct Edit {
        size_t at;
        std::optional<Entry> inserted;  // nothing: the entry at `at` goes
    };
    std::vector<Edit> edits;
    for (const Entry& entry : changes.removed) {
        const size_t at = LowerBound(entry);
        if (at < EntryCount() && EntryAt(at) == entry) edits.push_back({at, std::nullopt});
    }
    for (const Entry& entry : changes.added)
        edits.push_back({LowerBound(entry), entry});
    // At one place, insertions (in order) come before the entry that goes.
    std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
        if (a.at != b.at) return a.at < b.at;
        return a.inserted.has_value() && !b.inserted.has_value();
    });
    const size_t count = EntryCount() + changes.added.size() -
                         static_cast<size_t>(std::count_if(edits.begin(), edits.end(), [](auto& e) {
                             return !e.inserted.has_value();
                         }));
    Bytes bytes(kEntriesAt + count * kEntrySize + kChecksumSize);
    size_t to = kEntriesAt;
    size_t from = 0;
    auto copyUpTo = [&](size_t end) {
        const size_t length = (end - from) * kEntrySize;
        std::memcpy(bytes.data() + to, bytes_.data() + kEntriesAt + from * kEntrySize, length);
        to += length;
        from = end;
    };
    for (const Edit& edit : edits) {
        copyUpTo(edit.at);
        if (edit.inserted) {
            Put64(bytes, to, edit.inserted->key);
            Put32(bytes, to + 8, edit.inserted->row);
            to += kEntrySize;
        } else {
            ++from;
        }
    }
    copyUpTo(EntryCount());
    held_->commitStamp = commitStamp;
    held_->filePages = filePages;
    held_->rowCount = changes.rowCount;
    held_->lastAutoNumber = changes.lastAutoNumber;
    bytes_ = std::move(bytes);
    Write();
}

void SideIndex::Write() {
    std::memcpy(bytes_.data(), kMagic, sizeof kMagic);
    Put64(bytes_, 8, held_->commitStamp);
    Put32(bytes_, 16, held_->filePages);
    Put32(bytes_, 20, held_->tablePage);
    Put32(bytes_, 24, held_->rowCount);
    Put32(bytes_, 28, held_->lastAutoNumber);
    Put16(bytes_, 32, held_->columnNumber);
    Put16(bytes_, 34, 0);
    Put32(bytes_, kEntryCountAt, static_cast<uint32_t>(EntryCount()));
    const size_t checksumAt = bytes_.size() - kChecksumSize;
    Put64(bytes_, checksumAt, Checksum(ByteView(bytes_).first(checksumAt)));
    // The copy at hand stays right whatever happens to the file; a side file not written leaves
    // the old one, which no longer describes the file.
    const std::string fresh = path_ + "-new";
    try {
        if (FileExists(fresh)) RemoveFile(fresh);  // left by a writer that stopped
        OsFile file = OsFile::Open(fresh, OsFile::Mode::kCreateNew);
        file.WriteAt(0, bytes_);
        file.Close();
        RenameFile(fresh, path_);
    } catch (const StoreError&) {
        try {
            RemoveFile(fresh);
        } catch (const StoreError&) {
        }
    }
}

void SideIndex::Forget() {
    held_.reset();
    bytes_.clear();
}

namespace {

// The rows filed under the texts' hashes, each checked to exist and to hold a text of the hash it
// is filed under; nothing when one does not, which means the index is wrong.
std::optional<std::vector<RowId>> CheckedRows(Table& table, const SideIndex& index, size_t column,
                                              const std::vector<std::u16string>& texts) {
    std::vector<RowId> rows;
    std::u16string text;
    for (const std::u16string& wanted : texts) {
        const uint64_t key = SideIndexKey(wanted);
        for (const RowId& row : index.RowsFiledUnder(key)) {
            bool holds = false;
            table.Visit({row}, [&](const RowId&, const RowReader& reader) {
                holds = reader.Text(column, text) && SideIndexKey(text) == key;
            });
            if (!holds) return std::nullopt;
            rows.push_back(row);
        }
    }
    return rows;
}

}  // namespace

std::map<RowId, RowId> ScanForTexts(Table& table, SideIndex& index, size_t column,
                                    const std::vector<std::u16string>& texts,
                                    const Table::RowVisitor& visit) {
    Pager& pager = table.GetPager();
    const TableDef& def = table.Def();
    // A write transaction may have changed the table already; only reads use the index.
    std::optional<uint64_t> stamp;
    if (!pager.InWriteTransaction() && def.columns[column].IsTextual()) stamp = pager.CommitStamp();
    if (!stamp) return table.Scan(visit);
    const SideIndexState state{*stamp,       pager.PageCount(),  def.page,
                               def.rowCount, def.lastAutoNumber, def.columns[column].number};
    if (index.Describes(state)) {
        if (std::optional<std::vector<RowId>> rows = CheckedRows(table, index, column, texts))
            return table.Visit(std::move(*rows), visit);
    }
    std::vector<std::pair<uint64_t, RowId>> filed;
    std::u16string text;
    std::map<RowId, RowId> movedFrom = table.Scan([&](const RowId& here, const RowReader& row) {
        if (row.Text(column, text)) filed.emplace_back(SideIndexKey(text), here);
        visit(here, row);
    });
    for (auto& [key, row] : filed)
        row = OriginalRowId(movedFrom, row);
    if (pager.Writable()) index.Rebuilt(state, std::move(filed));
    return movedFrom;
}

}  // namespace qinghe::store
