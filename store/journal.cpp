#include "store/journal.h"

#include <cstring>

namespace qinghe::store {

namespace {
// Layout: header {magic[8], page size, original page count, checksum of the three} then records
// {page number, page bytes, checksum of both}. All numbers little-endian 32-bit.
constexpr char kMagic[8] = {'Q', 'H', 'J', 'R', 'N', 'L', '0', '1'};
constexpr size_t kHeaderSize = 8 + 4 + 4 + 4;
constexpr size_t kRecordSize = 4 + jet::kPageSize + 4;

// FNV-1a: enough to tell a whole record from a torn one.
uint32_t Checksum(ByteView bytes) {
    uint32_t hash = 2166136261u;
    for (uint8_t byte : bytes) {
        hash ^= byte;
        hash *= 16777619u;
    }
    return hash;
}
}  // namespace

std::string JournalPathFor(const std::string& databasePath) {
    return databasePath + "-journal";
}

void WriteJournal(const std::string& journalPath, uint32_t originalPageCount,
                  const std::vector<JournalPage>& pages) {
    Bytes buffer(kHeaderSize + pages.size() * kRecordSize);
    std::memcpy(buffer.data(), kMagic, sizeof kMagic);
    Put32(buffer, 8, jet::kPageSize);
    Put32(buffer, 12, originalPageCount);
    Put32(buffer, 16, Checksum(ByteView(buffer).first(16)));
    size_t at = kHeaderSize;
    for (const JournalPage& page : pages) {
        Put32(buffer, at, page.number);
        std::memcpy(buffer.data() + at + 4, page.original.data(), jet::kPageSize);
        Put32(buffer, at + 4 + jet::kPageSize,
              Checksum(ByteView(buffer).subspan(at, 4 + jet::kPageSize)));
        at += kRecordSize;
    }
    RemoveFile(journalPath);
    OsFile journal = OsFile::Open(journalPath, OsFile::Mode::kCreateNew);
    journal.WriteAt(0, buffer);
    journal.Sync();
    journal.Close();
    SyncDirectoryOf(journalPath);
}

bool RollBackJournal(const std::string& journalPath, OsFile& database) {
    if (!FileExists(journalPath)) return false;
    Bytes buffer;
    {
        OsFile journal = OsFile::Open(journalPath, OsFile::Mode::kRead);
        uint64_t size = journal.Size();
        // A journal is never larger than the file it protects plus its headers; anything else is
        // not ours to replay.
        if (size <= database.Size() + kHeaderSize + (database.Size() / jet::kPageSize + 1) * 8) {
            buffer.resize(static_cast<size_t>(size));
            buffer.resize(journal.ReadAt(0, buffer));
        }
    }
    bool headerIntact = buffer.size() >= kHeaderSize &&
                        std::memcmp(buffer.data(), kMagic, sizeof kMagic) == 0 &&
                        Get32(buffer, 8) == jet::kPageSize &&
                        Get32(buffer, 16) == Checksum(ByteView(buffer).first(16));
    // Without an intact header the writer died before its journal reached the disk, and so before
    // it changed the file: there is nothing to undo.
    if (headerIntact) {
        uint32_t originalPageCount = Get32(buffer, 12);
        for (size_t at = kHeaderSize; at + kRecordSize <= buffer.size(); at += kRecordSize) {
            ByteView record = ByteView(buffer).subspan(at, kRecordSize);
            if (Get32(record, 4 + jet::kPageSize) != Checksum(record.first(4 + jet::kPageSize)))
                break;
            uint32_t number = Get32(record, 0);
            if (number >= originalPageCount) continue;
            database.WriteAt(uint64_t{number} * jet::kPageSize, record.subspan(4, jet::kPageSize));
        }
        if (database.Size() > uint64_t{originalPageCount} * jet::kPageSize)
            database.Truncate(uint64_t{originalPageCount} * jet::kPageSize);
        database.Sync();
    }
    RemoveFile(journalPath);
    SyncDirectoryOf(journalPath);
    return true;
}

}  // namespace qinghe::store
