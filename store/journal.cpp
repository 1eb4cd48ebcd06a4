#include "store/journal.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>

namespace qinghe::store {

namespace {
// Layout, all numbers little-endian: the commit's stamp (64, the nonce again), then header
// {magic[8], page size (32), original page count (32), original file size (64), final page count
// (32), nonce (64), sample count (32), sampled page numbers (32 × kSamples), checksum of the
// sampled pages (32), checksum of everything before it (32)}, then records {page number (32),
// original page bytes, checksums of the sectors the commit writes over it (64 × kSectors), checksum
// of all before it salted with the nonce (32)}. The stamp comes first so that cutting the journal
// to its length ends the commit and leaves the stamp. Earlier layouts start with the magic: "…03"
// is the same without the stamp, "…02" also lacks the sector checksums.
constexpr char kMagic[8] = {'Q', 'H', 'J', 'R', 'N', 'L', '0', '4'};
constexpr char kUnstampedMagic[8] = {'Q', 'H', 'J', 'R', 'N', 'L', '0', '3'};
constexpr char kPreviousMagic[8] = {'Q', 'H', 'J', 'R', 'N', 'L', '0', '2'};
constexpr size_t kSamples = 32;
constexpr size_t kSampleCountAt = 8 + 4 + 4 + 8 + 4 + 8;
constexpr size_t kSamplesAt = kSampleCountAt + 4;
constexpr size_t kSampleChecksumAt = kSamplesAt + 4 * kSamples;
constexpr size_t kHeaderChecksumAt = kSampleChecksumAt + 4;
constexpr size_t kHeaderSize = kHeaderChecksumAt + 4;
// The unit a disk writes whole: a power cut may leave a page part old, part new, but not a sector.
constexpr size_t kSectorSize = 512;
constexpr size_t kSectors = jet::kPageSize / kSectorSize;
constexpr size_t kWrittenAt = 4 + jet::kPageSize;
constexpr size_t kRecordSize = kWrittenAt + 8 * kSectors + 4;
constexpr size_t kPreviousRecordSize = 4 + jet::kPageSize + 4;

// FNV-1a: enough to tell a whole record from a torn one.
uint32_t Checksum(ByteView bytes, uint32_t hash = 2166136261u) {
    for (uint8_t byte : bytes) {
        hash ^= byte;
        hash *= 16777619u;
    }
    return hash;
}

uint64_t SectorChecksum(ByteView sector) {
    uint64_t hash = 14695981039346656037u;
    for (uint8_t byte : sector) {
        hash ^= byte;
        hash *= 1099511628211u;
    }
    return hash;
}

uint32_t SaltedChecksum(uint64_t nonce, ByteView bytes) {
    uint8_t salt[8];
    Put64(salt, 0, nonce);
    return Checksum(bytes, Checksum(salt));
}

struct Header {
    bool previousLayout = false;
    uint32_t originalPageCount = 0;
    uint64_t originalSize = 0;
    uint32_t finalPageCount = 0;
    uint64_t nonce = 0;
    std::vector<uint32_t> samples;
    uint32_t sampleChecksum = 0;
    size_t recordsAt = 0;  // where the header ends
};

// Pages below `pageCount` that the commit leaves alone, spread evenly over the file; page 0, the
// header, comes first whenever it is among them.
std::vector<uint32_t> SamplePages(uint32_t pageCount, const std::vector<JournalPage>& changed) {
    // Found among the touched pages alone: a commit of a few pages into a file of a hundred
    // thousand must not walk them all.
    std::vector<uint32_t> touched;
    for (const JournalPage& page : changed) {
        if (page.number < pageCount) touched.push_back(page.number);
    }
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    // The n-th page (from 0) that is not touched.
    auto untouched = [&](uint64_t n) {
        uint64_t number = n;
        for (uint32_t page : touched) {
            if (page > number) break;
            ++number;
        }
        return static_cast<uint32_t>(number);
    };
    const uint64_t untouchedCount = pageCount - touched.size();
    const uint64_t count = std::min<uint64_t>(untouchedCount, kSamples);
    std::vector<uint32_t> samples;
    for (uint64_t i = 0; i < count; ++i)
        samples.push_back(untouched(count < kSamples ? i : i * untouchedCount / kSamples));
    return samples;
}

// The checksum of the sampled pages as `database` holds them now; nothing when one is missing.
std::optional<uint32_t> SampleChecksum(const OsFile& database,
                                       const std::vector<uint32_t>& samples) {
    uint32_t hash = Checksum({});
    Page page;
    for (uint32_t number : samples) {
        if (database.ReadAt(uint64_t{number} * jet::kPageSize, page) != jet::kPageSize)
            return std::nullopt;
        hash = Checksum(page, hash);
    }
    return hash;
}

std::optional<Header> ParseHeader(ByteView whole) {
    auto startsWith = [&](size_t at, const char* magic) {
        return whole.size() >= at + sizeof kMagic &&
               std::memcmp(whole.data() + at, magic, sizeof kMagic) == 0;
    };
    const size_t headerAt = startsWith(kCommitStampSize, kMagic) ? kCommitStampSize : 0;
    const bool previousLayout = headerAt == 0 && startsWith(0, kPreviousMagic);
    if (headerAt == 0 && !previousLayout && !startsWith(0, kUnstampedMagic)) return std::nullopt;
    if (whole.size() < headerAt + kHeaderSize) return std::nullopt;
    ByteView bytes = whole.subspan(headerAt);
    if (Get32(bytes, 8) != jet::kPageSize ||
        Get32(bytes, kHeaderChecksumAt) != Checksum(whole.first(headerAt + kHeaderChecksumAt)))
        return std::nullopt;
    Header header;
    header.previousLayout = previousLayout;
    header.originalPageCount = Get32(bytes, 12);
    header.originalSize = Get64(bytes, 16);
    header.finalPageCount = Get32(bytes, 24);
    header.nonce = Get64(bytes, 28);
    if (headerAt != 0 && Get64(whole, 0) != header.nonce) return std::nullopt;
    uint32_t count = Get32(bytes, kSampleCountAt);
    if (count > kSamples) return std::nullopt;
    for (uint32_t i = 0; i < count; ++i)
        header.samples.push_back(Get32(bytes, kSamplesAt + 4 * i));
    header.sampleChecksum = Get32(bytes, kSampleChecksumAt);
    header.recordsAt = headerAt + kHeaderSize;
    return header;
}

size_t RecordSize(const Header& header) {
    return header.previousLayout ? kPreviousRecordSize : kRecordSize;
}

// The records that reached the disk whole, in order: a torn one ends the journal.
std::vector<ByteView> IntactRecords(const Header& header, ByteView journal) {
    std::vector<ByteView> records;
    size_t size = RecordSize(header);
    for (size_t at = header.recordsAt; at + size <= journal.size(); at += size) {
        ByteView record = journal.subspan(at, size);
        if (Get32(record, size - 4) != SaltedChecksum(header.nonce, record.first(size - 4))) break;
        records.push_back(record);
    }
    return records;
}

// Whether every sector of the page `record` would write back reads, in the file now, as the
// original or as what the interrupted commit wrote over it.
bool HoldsOriginalOrWritten(ByteView record, const OsFile& database) {
    Page now;
    if (database.ReadAt(uint64_t{Get32(record, 0)} * jet::kPageSize, now) != jet::kPageSize)
        return false;
    ByteView original = record.subspan(4, jet::kPageSize);
    for (size_t sector = 0; sector < kSectors; ++sector) {
        ByteView current = ByteView(now).subspan(sector * kSectorSize, kSectorSize);
        if (std::equal(current.begin(), current.end(),
                       original.begin() + static_cast<long>(sector * kSectorSize)))
            continue;
        if (SectorChecksum(current) != Get64(record, kWrittenAt + 8 * sector)) return false;
    }
    return true;
}

// The file as the dying writer may have left it: no shorter than the rollback of an interrupted
// recovery leaves it, no longer than the commit makes it, the pages it never touches as they
// were, and each page it touched either as it was or as the commit wrote it.
bool BelongsTo(const Header& header, ByteView journal, const OsFile& database) {
    uint64_t size = database.Size();
    uint64_t shortest = uint64_t{header.originalPageCount} * jet::kPageSize;
    uint64_t longest =
        std::max(header.originalSize, uint64_t{header.finalPageCount} * jet::kPageSize);
    if (size < shortest || size > longest) return false;
    if (SampleChecksum(database, header.samples) != header.sampleChecksum) return false;
    if (header.previousLayout) return true;
    for (ByteView record : IntactRecords(header, journal)) {
        if (Get32(record, 0) < header.originalPageCount &&
            !HoldsOriginalOrWritten(record, database))
            return false;
    }
    return true;
}

Bytes ReadJournal(const std::string& journalPath, const OsFile& database) {
    OsFile journal = OsFile::Open(journalPath, OsFile::Mode::kRead);
    uint64_t size = journal.Size();
    // A journal never holds more pages than the file it protects; anything larger is not a
    // journal of ours, and its header is all that is needed to see that.
    uint64_t limit =
        kCommitStampSize + kHeaderSize + (database.Size() / jet::kPageSize + 1) * kRecordSize;
    Bytes buffer(static_cast<size_t>(std::min(size, limit)));
    buffer.resize(journal.ReadAt(0, buffer));
    return buffer;
}

JournalState StateOf(ByteView journal, const OsFile& database) {
    std::optional<Header> header = ParseHeader(journal);
    if (!header) return JournalState::kTorn;
    return BelongsTo(*header, journal, database) ? JournalState::kHot : JournalState::kForeign;
}

void PlayBack(ByteView journal, OsFile& database) {
    Header header = *ParseHeader(journal);
    for (ByteView record : IntactRecords(header, journal)) {
        uint32_t number = Get32(record, 0);
        if (number >= header.originalPageCount) continue;
        database.WriteAt(uint64_t{number} * jet::kPageSize, record.subspan(4, jet::kPageSize));
    }
    uint64_t originalEnd = uint64_t{header.originalPageCount} * jet::kPageSize;
    if (database.Size() > originalEnd) database.Truncate(originalEnd);
    database.Sync();
}
}  // namespace

std::string JournalPathFor(const std::string& databasePath) {
    return databasePath + "-journal";
}

void WriteJournal(const std::string& journalPath, const OsFile& database, uint32_t finalPageCount,
                  const std::vector<JournalPage>& pages) {
    uint64_t originalSize = database.Size();
    auto originalPageCount = static_cast<uint32_t>(originalSize / jet::kPageSize);
    std::vector<uint32_t> samples = SamplePages(originalPageCount, pages);
    std::random_device random;
    uint64_t nonce = (uint64_t{random()} << 32) | random();

    Bytes buffer(kCommitStampSize + kHeaderSize + pages.size() * kRecordSize);
    Put64(buffer, 0, nonce);
    std::span<uint8_t> header = std::span(buffer).subspan(kCommitStampSize, kHeaderSize);
    std::memcpy(header.data(), kMagic, sizeof kMagic);
    Put32(header, 8, jet::kPageSize);
    Put32(header, 12, originalPageCount);
    Put64(header, 16, originalSize);
    Put32(header, 24, finalPageCount);
    Put64(header, 28, nonce);
    Put32(header, kSampleCountAt, static_cast<uint32_t>(samples.size()));
    for (size_t i = 0; i < samples.size(); ++i)
        Put32(header, kSamplesAt + 4 * i, samples[i]);
    std::optional<uint32_t> sampleChecksum = SampleChecksum(database, samples);
    if (!sampleChecksum)
        throw StoreError("the database file changed length during a commit", ErrorKind::kIo);
    Put32(header, kSampleChecksumAt, *sampleChecksum);
    Put32(header, kHeaderChecksumAt,
          Checksum(ByteView(buffer).first(kCommitStampSize + kHeaderChecksumAt)));
    size_t at = kCommitStampSize + kHeaderSize;
    for (const JournalPage& page : pages) {
        Put32(buffer, at, page.number);
        std::memcpy(buffer.data() + at + 4, page.original.data(), jet::kPageSize);
        for (size_t sector = 0; sector < kSectors; ++sector)
            Put64(
                buffer, at + kWrittenAt + 8 * sector,
                SectorChecksum(ByteView(page.written).subspan(sector * kSectorSize, kSectorSize)));
        Put32(buffer, at + kRecordSize - 4,
              SaltedChecksum(nonce, ByteView(buffer).subspan(at, kRecordSize - 4)));
        at += kRecordSize;
    }
    if (FileExists(journalPath)) {
        std::optional<OsFile> journal;
        try {
            journal = OsFile::Open(journalPath, OsFile::Mode::kReadWrite);
        } catch (const OpenError&) {
            // Another user's, which we may not write: replaced below, as the folder allows.
        }
        // Recovery at the start of the transaction dealt with any journal that held more than a
        // stamp; one that does now is not written over, lest a tail of it outlive this one.
        if (journal && journal->Size() <= kCommitStampSize) {
            journal->WriteAt(0, buffer);
            journal->Sync();
            return;
        }
    }
    RemoveFile(journalPath);
    OsFile journal = OsFile::Open(journalPath, OsFile::Mode::kCreateNew);
    journal.WriteAt(0, buffer);
    journal.Sync();
    journal.Close();
    // Without this a power cut could lose the new file's name, and the undo with it, after the
    // commit started writing the database.
    SyncDirectoryOf(journalPath);
}

bool JournalExists(const std::string& journalPath) {
    if (!FileExists(journalPath)) return false;
    return OsFile::Open(journalPath, OsFile::Mode::kRead).Size() > kCommitStampSize;
}

std::optional<uint64_t> CommitStamp(const std::string& journalPath) {
    if (!FileExists(journalPath)) return std::nullopt;
    OsFile journal = OsFile::Open(journalPath, OsFile::Mode::kRead);
    uint8_t stamp[kCommitStampSize];
    if (journal.Size() != kCommitStampSize || journal.ReadAt(0, stamp) != kCommitStampSize)
        return std::nullopt;
    return Get64(stamp, 0);
}

void EmptyJournal(const std::string& journalPath) {
    OsFile journal = OsFile::Open(journalPath, OsFile::Mode::kReadWrite);
    // A failure here leaves the journal whole: the commit has not happened, and the next
    // transaction undoes what it wrote. Cut to its stamp, it no longer parses as a journal.
    journal.Truncate(kCommitStampSize);
    // Every program reads the new rows from here on, so the commit is done and is reported so. A
    // flush that fails leaves only a power cut able to bring the journal back and undo it, as if
    // the cut had come just before; the failing medium shows itself on the next write.
    try {
        journal.Sync();
    } catch (const StoreError&) {
    }
}

JournalState InspectJournal(const std::string& journalPath, const OsFile& database) {
    if (!JournalExists(journalPath)) return JournalState::kAbsent;
    return StateOf(ReadJournal(journalPath, database), database);
}

Recovery RecoverJournal(const std::string& journalPath, OsFile& database) {
    if (!JournalExists(journalPath)) return {JournalState::kAbsent, {}};
    Bytes journal = ReadJournal(journalPath, database);
    Recovery recovery{StateOf(journal, database), {}};
    if (recovery.state == JournalState::kForeign) {
        recovery.setAsideAs = SetJournalAside(journalPath);
    } else {
        // A torn header means the writer died before its journal reached the disk, and so
        // before it changed the file: there is nothing to undo.
        if (recovery.state == JournalState::kHot) PlayBack(journal, database);
        RemoveFile(journalPath);
    }
    SyncDirectoryOf(journalPath);
    return recovery;
}

std::string JournalSetAsideMessage(const std::string& asidePath) {
    return "a journal beside the database was not written for the file as it is now (a copy was "
           "put in its place after a program stopped while saving), so it was not played back: "
           "the file was left as it is and the journal kept as \"" +
           asidePath + "\"";
}

std::string SetJournalAside(const std::string& journalPath) {
    std::string aside = journalPath + ".foreign";
    for (int n = 2; FileExists(aside); ++n)
        aside = journalPath + ".foreign" + std::to_string(n);
    RenameFile(journalPath, aside);
    return aside;
}

}  // namespace qinghe::store
