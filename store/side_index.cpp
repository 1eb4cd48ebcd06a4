#include "store/side_index.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <set>

#include "store/pager.h"
#include "store/table_def.h"
#include "store/text.h"

namespace qinghe::store {

namespace {
// Layout, little-endian. The header: magic[8], side file number (64), commit stamp (64), file
// pages (32), table definition page (32), row count (32), last AutoNumber (32), column number
// (16), zero (16), generation of the last commit (32), bucket pages (32), entry count (32), each
// bucket page's generation (32 each), checksum of everything before it (64); zeros up to a whole
// number of side pages. Then the bucket pages: side file number (64), generation (32), entry count
// (16), zero (16), entries {hash (64), row place (32)}, zeros, checksum of everything before it
// (64) in the page's last bytes.
constexpr char kMagic[8] = {'Q', 'H', 'S', 'I', 'D', 'X', '0', '2'};
constexpr size_t kSidePageSize = 4096;
constexpr size_t kFileNumberAt = 8;
constexpr size_t kStateAt = 16;
constexpr size_t kGenerationAt = 44;
constexpr size_t kBucketPagesAt = 48;
constexpr size_t kEntryCountAt = 52;
constexpr size_t kGenerationsAt = 56;
constexpr size_t kEntriesAt = 16;
constexpr size_t kEntrySize = 12;
constexpr size_t kChecksumSize = 8;
constexpr size_t kPageChecksumAt = kSidePageSize - kChecksumSize;
constexpr size_t kBucketCapacity = (kPageChecksumAt - kEntriesAt) / kEntrySize;
// Far more than Jet's 2 GB of rows could need; a header asking for more is damaged.
constexpr uint32_t kMostBucketPages = uint32_t{1} << 20;

struct Entry {
    uint64_t key = 0;
    uint32_t row = 0;  // page << 8 | row, as Jet packs a row's place
    auto operator<=>(const Entry&) const = default;
};

struct Header {
    uint64_t fileNumber = 0;
    SideIndexState state;
    uint32_t generation = 0;
    uint32_t entryCount = 0;
    std::vector<uint32_t> generations;  // one per bucket page

    uint32_t BucketPages() const { return static_cast<uint32_t>(generations.size()); }
};

// Eight bytes at a time: a header holds a word per bucket page.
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

// The text hash's bits mixed again, so that the bucket does not hang on its last characters.
uint32_t BucketOf(uint64_t key, uint32_t bucketPages) {
    key ^= key >> 33;
    key *= 0xFF51AFD7ED558CCDu;
    key ^= key >> 33;
    return static_cast<uint32_t>(key & (bucketPages - 1));
}

size_t HeaderSize(uint32_t bucketPages) {
    const size_t used = kGenerationsAt + 4 * size_t{bucketPages} + kChecksumSize;
    return (used + kSidePageSize - 1) / kSidePageSize * kSidePageSize;
}

uint64_t BucketOffset(uint32_t bucketPages, uint32_t bucket) {
    return HeaderSize(bucketPages) + uint64_t{bucket} * kSidePageSize;
}

// Enough bucket pages for `entries` to fill three quarters of them on average, which leaves the
// fullest of thousands of pages well short of full.
uint32_t BucketPagesFor(size_t entries) {
    uint32_t pages = 1;
    while (entries > pages * kBucketCapacity * 3 / 4 && pages < kMostBucketPages)
        pages *= 2;
    return pages;
}

// Past seven eighths full on average, a page of the thousands is likely to overflow soon.
bool TooFull(size_t entries, uint32_t bucketPages) {
    return entries > bucketPages * kBucketCapacity * 7 / 8;
}

Bytes EncodeHeader(const Header& header) {
    Bytes bytes(HeaderSize(header.BucketPages()));
    std::memcpy(bytes.data(), kMagic, sizeof kMagic);
    Put64(bytes, kFileNumberAt, header.fileNumber);
    const SideIndexState& state = header.state;
    Put64(bytes, kStateAt, state.commitStamp);
    Put32(bytes, kStateAt + 8, state.filePages);
    Put32(bytes, kStateAt + 12, state.tablePage);
    Put32(bytes, kStateAt + 16, state.rowCount);
    Put32(bytes, kStateAt + 20, state.lastAutoNumber);
    Put16(bytes, kStateAt + 24, state.columnNumber);
    Put32(bytes, kGenerationAt, header.generation);
    Put32(bytes, kBucketPagesAt, header.BucketPages());
    Put32(bytes, kEntryCountAt, header.entryCount);
    size_t at = kGenerationsAt;
    for (uint32_t generation : header.generations) {
        Put32(bytes, at, generation);
        at += 4;
    }
    Put64(bytes, at, Checksum(ByteView(bytes).first(at)));
    return bytes;
}

std::optional<Header> ReadHeader(const OsFile& file) {
    Bytes bytes(kSidePageSize);
    if (file.ReadAt(0, bytes) != bytes.size() ||
        std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    const uint32_t bucketPages = Get32(bytes, kBucketPagesAt);
    if (bucketPages == 0 || bucketPages > kMostBucketPages || (bucketPages & (bucketPages - 1)))
        return std::nullopt;
    if (file.Size() != BucketOffset(bucketPages, bucketPages)) return std::nullopt;
    bytes.resize(HeaderSize(bucketPages));
    if (bytes.size() > kSidePageSize &&
        file.ReadAt(kSidePageSize, std::span(bytes).subspan(kSidePageSize)) !=
            bytes.size() - kSidePageSize)
        return std::nullopt;
    const size_t checksumAt = kGenerationsAt + 4 * size_t{bucketPages};
    if (Get64(bytes, checksumAt) != Checksum(ByteView(bytes).first(checksumAt)))
        return std::nullopt;
    Header header;
    header.fileNumber = Get64(bytes, kFileNumberAt);
    header.state = {Get64(bytes, kStateAt),      Get32(bytes, kStateAt + 8),
                    Get32(bytes, kStateAt + 12), Get32(bytes, kStateAt + 16),
                    Get32(bytes, kStateAt + 20), Get16(bytes, kStateAt + 24)};
    header.generation = Get32(bytes, kGenerationAt);
    header.entryCount = Get32(bytes, kEntryCountAt);
    header.generations.resize(bucketPages);
    for (uint32_t i = 0; i < bucketPages; ++i)
        header.generations[i] = Get32(bytes, kGenerationsAt + 4 * size_t{i});
    return header;
}

Bytes EncodeBucket(const Header& header, uint32_t bucket, const std::vector<Entry>& entries) {
    QH_CHECK(entries.size() <= kBucketCapacity);
    Bytes bytes(kSidePageSize);
    Put64(bytes, 0, header.fileNumber);
    Put32(bytes, 8, header.generations[bucket]);
    Put16(bytes, 12, static_cast<uint16_t>(entries.size()));
    size_t at = kEntriesAt;
    for (const Entry& entry : entries) {
        Put64(bytes, at, entry.key);
        Put32(bytes, at + 8, entry.row);
        at += kEntrySize;
    }
    Put64(bytes, kPageChecksumAt, Checksum(ByteView(bytes).first(kPageChecksumAt)));
    return bytes;
}

// A bucket page's entries, when the page is whole and the one the header names.
std::optional<std::vector<Entry>> ReadBucket(const OsFile& file, const Header& header,
                                             uint32_t bucket) {
    Bytes bytes(kSidePageSize);
    if (file.ReadAt(BucketOffset(header.BucketPages(), bucket), bytes) != bytes.size())
        return std::nullopt;
    const size_t count = Get16(bytes, 12);
    if (Get64(bytes, kPageChecksumAt) != Checksum(ByteView(bytes).first(kPageChecksumAt)) ||
        Get64(bytes, 0) != header.fileNumber || Get32(bytes, 8) != header.generations[bucket] ||
        count > kBucketCapacity)
        return std::nullopt;
    std::vector<Entry> entries(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t at = kEntriesAt + i * kEntrySize;
        entries[i] = {Get64(bytes, at), Get32(bytes, at + 8)};
    }
    return entries;
}

// Every entry of the side file, every page checked; nothing when one does not check.
std::optional<std::vector<Entry>> ReadAllEntries(const OsFile& file, const Header& header) {
    std::vector<Entry> all;
    all.reserve(header.entryCount);
    for (uint32_t bucket = 0; bucket < header.BucketPages(); ++bucket) {
        std::optional<std::vector<Entry>> entries = ReadBucket(file, header, bucket);
        if (!entries) return std::nullopt;
        all.insert(all.end(), entries->begin(), entries->end());
    }
    return all;
}

uint64_t NewFileNumber() {
    std::random_device random;
    return (uint64_t{random()} << 32) | random();
}

// Writes a whole side file for `state` holding `entries` under another name and renames it over
// the old one. Failing leaves the old one, which no longer describes the file.
void WriteWhole(const std::string& path, const SideIndexState& state,
                const std::vector<Entry>& entries, uint32_t bucketPages) {
    std::vector<std::vector<Entry>> buckets;
    for (;;) {
        buckets.assign(bucketPages, {});
        bool fits = true;
        for (const Entry& entry : entries) {
            std::vector<Entry>& bucket = buckets[BucketOf(entry.key, bucketPages)];
            bucket.push_back(entry);
            fits = fits && bucket.size() <= kBucketCapacity;
        }
        if (fits) break;
        if (bucketPages >= kMostBucketPages) return;  // no index rather than a wrong one
        bucketPages *= 2;
    }
    Header header;
    header.fileNumber = NewFileNumber();
    header.state = state;
    header.generation = 1;
    header.entryCount = static_cast<uint32_t>(entries.size());
    header.generations.assign(bucketPages, header.generation);
    Bytes bytes = EncodeHeader(header);
    bytes.reserve(static_cast<size_t>(BucketOffset(bucketPages, bucketPages)));
    for (uint32_t bucket = 0; bucket < bucketPages; ++bucket) {
        const Bytes page = EncodeBucket(header, bucket, buckets[bucket]);
        bytes.insert(bytes.end(), page.begin(), page.end());
    }
    const std::string fresh = path + "-new";
    try {
        if (FileExists(fresh)) RemoveFile(fresh);  // left by a writer that stopped
        OsFile file = OsFile::Open(fresh, OsFile::Mode::kCreateNew);
        file.WriteAt(0, bytes);
        file.Close();
        RenameFile(fresh, path);
    } catch (const StoreError&) {
        try {
            RemoveFile(fresh);
        } catch (const StoreError&) {
        }
    }
}

}  // namespace

std::string SideIndexPathFor(const std::string& databasePath) {
    return databasePath + ".qhidx";
}

uint64_t SideIndexKey(std::u16string_view text) {
    // Four folded characters to a word and one multiply per word: a rebuild hashes every
    // address of the table.
    uint64_t hash = 0xCBF29CE484222325u ^ text.size();
    auto mix = [&](uint64_t word) {
        hash = (hash ^ word) * 0x9E3779B97F4A7C15u;
        hash ^= hash >> 32;
    };
    size_t at = 0;
    for (; at + 4 <= text.size(); at += 4) {
        mix(uint64_t{FoldCase(text[at])} | uint64_t{FoldCase(text[at + 1])} << 16 |
            uint64_t{FoldCase(text[at + 2])} << 32 | uint64_t{FoldCase(text[at + 3])} << 48);
    }
    uint64_t tail = 0;
    for (size_t shift = 0; at < text.size(); ++at, shift += 16)
        tail |= uint64_t{FoldCase(text[at])} << shift;
    mix(tail);
    // The bucket takes the low bits; the high ones must reach them.
    hash ^= hash >> 29;
    hash *= 0xBF58476D1CE4E5B9u;
    return hash ^ (hash >> 32);
}

std::optional<SideIndexContents> ReadSideIndex(const std::string& path) {
    try {
        if (!FileExists(path)) return std::nullopt;
        const OsFile file = OsFile::Open(path, OsFile::Mode::kRead);
        const std::optional<Header> header = ReadHeader(file);
        if (!header) return std::nullopt;
        std::optional<std::vector<Entry>> entries = ReadAllEntries(file, *header);
        if (!entries || entries->size() != header->entryCount) return std::nullopt;
        std::sort(entries->begin(), entries->end());
        SideIndexContents contents{header->state, header->BucketPages(), {}};
        for (const Entry& entry : *entries)
            contents.entries.emplace_back(entry.key, UnpackRow(entry.row));
        return contents;
    } catch (const StoreError&) {
        return std::nullopt;
    }
}

// A write transaction's changes to the recorded table, and the side file it will bring up to date.
struct SideIndex::Changes {
    OsFile file;
    Header header;
    std::set<Entry> removed;
    std::set<Entry> added;
    uint32_t rowCount = 0;
    uint32_t lastAutoNumber = 0;
};

SideIndex::SideIndex(std::string path) : path_(std::move(path)) {}
SideIndex::~SideIndex() = default;

std::optional<std::vector<std::pair<uint64_t, RowId>>> SideIndex::RowsFiledUnder(
    const SideIndexState& state, const std::vector<uint64_t>& keys) const {
    try {
        if (!FileExists(path_)) return std::nullopt;
        const OsFile file = OsFile::Open(path_, OsFile::Mode::kRead);
        const std::optional<Header> header = ReadHeader(file);
        if (!header || header->state != state) return std::nullopt;
        std::map<uint32_t, std::vector<Entry>> buckets;  // read so far
        std::vector<std::pair<uint64_t, RowId>> rows;
        for (uint64_t key : keys) {
            const uint32_t bucket = BucketOf(key, header->BucketPages());
            auto read = buckets.find(bucket);
            if (read == buckets.end()) {
                std::optional<std::vector<Entry>> entries = ReadBucket(file, *header, bucket);
                if (!entries) return std::nullopt;
                read = buckets.emplace(bucket, std::move(*entries)).first;
            }
            for (const Entry& entry : read->second) {
                if (entry.key == key) rows.emplace_back(key, UnpackRow(entry.row));
            }
        }
        return rows;
    } catch (const StoreError&) {
        return std::nullopt;
    }
}

void SideIndex::Rebuilt(const SideIndexState& state,
                        const std::vector<std::pair<uint64_t, RowId>>& filed) {
    std::vector<Entry> entries;
    entries.reserve(filed.size());
    for (const auto& [key, row] : filed)
        entries.push_back({key, PackRow(row)});
    WriteWhole(path_, state, entries, BucketPagesFor(entries.size()));
}

void SideIndex::BeginRecording(Pager& pager) {
    recording_.reset();
    try {
        const std::optional<uint64_t> stamp = pager.CommitStamp();
        if (!stamp || !FileExists(path_)) return;
        OsFile file = OsFile::Open(path_, OsFile::Mode::kReadWrite);
        std::optional<Header> header = ReadHeader(file);
        if (!header) return;
        const TableDef def = ReadTableDef(pager, header->state.tablePage);
        const SideIndexState now{*stamp,       pager.PageCount(),  def.page,
                                 def.rowCount, def.lastAutoNumber, header->state.columnNumber};
        if (header->state != now) return;
        recording_ = std::make_unique<Changes>(
            Changes{std::move(file), std::move(*header), {}, {}, def.rowCount, def.lastAutoNumber});
    } catch (const StoreError&) {
        // A side file that cannot be opened for writing, or a page that holds no table now.
        recording_.reset();
    }
}

uint32_t SideIndex::TablePage() const {
    return recording_->header.state.tablePage;
}

uint16_t SideIndex::ColumnNumber() const {
    return recording_->header.state.columnNumber;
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

void SideIndex::StopRecording() {
    recording_.reset();
}

void SideIndex::Committed(uint64_t commitStamp, uint32_t filePages) {
    const std::unique_ptr<Changes> recording = std::move(recording_);
    Header& header = recording->header;
    const uint32_t bucketPages = header.BucketPages();
    try {
        // The pages the changes fall in, as they are and then as they become. An entry to
        // remove that is not there means the index and the table disagree: the side file is
        // left describing the previous commit, and the next lookup rebuilds it.
        std::map<uint32_t, std::vector<Entry>> pages;
        auto page = [&](const Entry& entry) -> std::vector<Entry>* {
            const uint32_t bucket = BucketOf(entry.key, bucketPages);
            auto read = pages.find(bucket);
            if (read == pages.end()) {
                std::optional<std::vector<Entry>> entries =
                    ReadBucket(recording->file, header, bucket);
                if (!entries) return nullptr;
                read = pages.emplace(bucket, std::move(*entries)).first;
            }
            return &read->second;
        };
        for (const Entry& entry : recording->removed) {
            std::vector<Entry>* entries = page(entry);
            if (!entries) return;
            auto found = std::find(entries->begin(), entries->end(), entry);
            if (found == entries->end()) return;
            entries->erase(found);
        }
        for (const Entry& entry : recording->added) {
            std::vector<Entry>* entries = page(entry);
            if (!entries) return;
            entries->push_back(entry);
        }
        const SideIndexState state{commitStamp,
                                   filePages,
                                   header.state.tablePage,
                                   recording->rowCount,
                                   recording->lastAutoNumber,
                                   header.state.columnNumber};
        const size_t entryCount =
            header.entryCount - recording->removed.size() + recording->added.size();
        const bool overflows = std::any_of(pages.begin(), pages.end(), [](const auto& changed) {
            return changed.second.size() > kBucketCapacity;
        });
        if (overflows || TooFull(entryCount, bucketPages)) {
            // Twice the pages, written whole: rare, as the table doubles too.
            std::optional<std::vector<Entry>> all = ReadAllEntries(recording->file, header);
            if (!all) return;
            for (auto& [bucket, entries] : pages) {
                std::erase_if(*all, [&, b = bucket](const Entry& entry) {
                    return BucketOf(entry.key, bucketPages) == b;
                });
                all->insert(all->end(), entries.begin(), entries.end());
            }
            recording->file.Close();
            WriteWhole(path_, state, *all, bucketPages * 2);
            return;
        }
        // A generation no page of this side file had: a page a power cut kept from the disk
        // keeps an older one, which the header written after it no longer names.
        ++header.generation;
        for (auto& [bucket, entries] : pages) {
            header.generations[bucket] = header.generation;
            recording->file.WriteAt(BucketOffset(bucketPages, bucket),
                                    EncodeBucket(header, bucket, entries));
        }
        header.state = state;
        header.entryCount = static_cast<uint32_t>(entryCount);
        recording->file.WriteAt(0, EncodeHeader(header));
    } catch (const StoreError&) {
        // A page or the header not written leaves the header describing the previous commit, or
        // naming a generation the page does not have: either way not trusted.
    }
}

namespace {

// Each row is read and checked to exist and to hold a text of the hash it is filed under;
// nothing when one does not, which means the index is wrong.
std::optional<std::vector<RowId>> CheckedRows(
    Table& table, size_t column, const std::vector<std::pair<uint64_t, RowId>>& filed) {
    std::vector<RowId> rows;
    std::u16string text;
    for (const auto& entry : filed) {
        bool holds = false;
        table.Visit({entry.second}, [&](const RowId&, const RowReader& reader) {
            holds = reader.Text(column, text) && SideIndexKey(text) == entry.first;
        });
        if (!holds) return std::nullopt;
        rows.push_back(entry.second);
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
    std::vector<uint64_t> keys;
    for (const std::u16string& text : texts)
        keys.push_back(SideIndexKey(text));
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    if (auto filed = index.RowsFiledUnder(state, keys)) {
        if (std::optional<std::vector<RowId>> rows = CheckedRows(table, column, *filed))
            return table.Visit(std::move(*rows), visit);
    }
    std::vector<std::pair<uint64_t, RowId>> filed;
    filed.reserve(def.rowCount);
    std::u16string text;
    std::map<RowId, RowId> movedFrom = table.Scan([&](const RowId& here, const RowReader& row) {
        if (row.Text(column, text)) filed.emplace_back(SideIndexKey(text), here);
        visit(here, row);
    });
    for (auto& [key, row] : filed)
        row = OriginalRowId(movedFrom, row);
    if (pager.Writable()) index.Rebuilt(state, filed);
    return movedFrom;
}

}  // namespace qinghe::store
