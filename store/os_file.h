// The store's only contact with the operating system: a file opened by a UTF-8 path, positioned
// reads and writes, flushing to disk, and a whole-file advisory lock (shared for readers,
// exclusive for a writer) that every program using this store honours. POSIX uses flock(), which
// belongs to the open file (so two connections in one process exclude each other too); Windows
// locks one byte far beyond any real data with LockFileEx, so the lock never blocks reading the
// pages themselves.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "store/bytes.h"

namespace qinghe::store {

// A file that could not be opened. AccessDenied() tells a refusal of the access asked for (the
// file or its medium is read-only to us, or another program keeps us from writing) from every
// other reason, such as a missing file.
class OpenError : public StoreError {
  public:
    OpenError(const std::string& what, std::string path, bool accessDenied)
        : StoreError(what), path_(std::move(path)), accessDenied_(accessDenied) {}
    const std::string& Path() const { return path_; }
    bool AccessDenied() const { return accessDenied_; }

  private:
    std::string path_;
    bool accessDenied_;
};

class OsFile {
  public:
    enum class Mode { kRead, kReadWrite, kCreateNew };
    enum class Lock { kNone, kShared, kExclusive };

    OsFile() = default;
    OsFile(const OsFile&) = delete;
    OsFile& operator=(const OsFile&) = delete;
    OsFile(OsFile&& other) noexcept;
    OsFile& operator=(OsFile&& other) noexcept;
    ~OsFile();

    // Throws OpenError with the system's reason when the file cannot be opened.
    static OsFile Open(const std::string& path, Mode mode);

    bool IsOpen() const;
    uint64_t Size() const;
    // Reads up to buffer.size() bytes; returns how many were read (fewer only at the end).
    size_t ReadAt(uint64_t offset, std::span<uint8_t> buffer) const;
    void WriteAt(uint64_t offset, std::span<const uint8_t> data);
    void Truncate(uint64_t size);
    void Sync();
    // Blocks until the lock is granted; kNone releases.
    void SetLock(Lock lock);
    Lock CurrentLock() const { return lock_; }
    void Close();

  private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
    std::string path_;
    Lock lock_ = Lock::kNone;
};

bool FileExists(const std::string& path);
// Removes the file if it exists; throws when it exists and cannot be removed.
void RemoveFile(const std::string& path);
// Makes a just-removed or just-created directory entry durable (a no-op where not needed).
void SyncDirectoryOf(const std::string& path);

}  // namespace qinghe::store
