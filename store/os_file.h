// The store's only contact with the operating system: a file opened by a UTF-8 path, positioned
// reads and writes, flushing to disk, and a whole-file advisory lock (shared for readers,
// exclusive for a writer) that every program using this store honours. POSIX uses flock(), which
// belongs to the open file (so two connections in one process exclude each other too); Windows
// locks one byte far beyond any real data with LockFileEx, so the lock never blocks reading the
// pages themselves. A lock another program keeps is waited for a few seconds at most.
//
// Every step that changes the disk (write, truncate, flush, lock, remove, rename) first asks the
// process's I/O fault hook, through which the tests make any one step fail the way a full disk, a
// failing medium or a lost lock does.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>

#include "store/bytes.h"

namespace qinghe::store {

// A file that could not be opened. AccessDenied() tells a refusal of the access asked for (the
// file or its medium is read-only to us, or another program keeps us from writing: InUse()) from
// every other reason, such as a missing file.
class OpenError : public StoreError {
  public:
    enum class Refusal { kNone, kAccessDenied, kInUse };
    OpenError(const std::string& what, std::string path, Refusal refusal)
        : StoreError(what, refusal == Refusal::kInUse          ? ErrorKind::kBusy
                           : refusal == Refusal::kAccessDenied ? ErrorKind::kRefused
                                                               : ErrorKind::kIo),
          path_(std::move(path)),
          refusal_(refusal) {}
    const std::string& Path() const { return path_; }
    bool AccessDenied() const { return refusal_ != Refusal::kNone; }
    bool InUse() const { return refusal_ == Refusal::kInUse; }

  private:
    std::string path_;
    Refusal refusal_;
};

// The steps a fault can be injected into, and the faults.
enum class IoStep { kWrite, kTruncate, kSync, kLock, kRemove, kRename };
enum class IoFault {
    kNone,
    kShortWrite,  // a write stores its first half, then fails
    kDiskFull,    // a write stores nothing and fails with "no space"
    kFailure,     // the step fails with an I/O error (a flush, lock, remove …)
};
using IoFaultHook = std::function<IoFault(IoStep step, const std::string& path)>;
// Installs the hook for every file of the process; an empty hook removes it. Tests only.
void SetIoFaultHook(IoFaultHook hook);

// How long a lock held by another program is waited for before the operation fails.
inline constexpr std::chrono::milliseconds kLockWait{5000};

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
    // A new empty file in the system's folder for temporary files that nobody else can open and
    // that disappears when closed, also when the program dies (POSIX removes its name at once,
    // Windows deletes it on close). Throws StoreError when none can be made.
    static OsFile OpenTemporary();

    bool IsOpen() const;
    uint64_t Size() const;
    // Reads up to buffer.size() bytes; returns how many were read (fewer only at the end).
    size_t ReadAt(uint64_t offset, std::span<uint8_t> buffer) const;
    void WriteAt(uint64_t offset, std::span<const uint8_t> data);
    void Truncate(uint64_t size);
    // Flushes the contents and the length to the disk (not the times).
    void Sync();
    // Waits up to kLockWait for the lock, then throws StoreError saying another program holds
    // the file; kNone releases.
    void SetLock(Lock lock);
    Lock CurrentLock() const { return lock_; }
    void Close();

  private:
    // The system calls themselves, below the fault hook.
    void WriteRaw(uint64_t offset, std::span<const uint8_t> data);
    void TruncateRaw(uint64_t size);
    void SyncRaw();
    // Releases any lock held, then waits for `lock` until `deadline`; false when not granted.
    bool LockWithin(Lock lock, std::chrono::steady_clock::time_point deadline);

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
// Moves `from` to `to`, replacing any file there.
void RenameFile(const std::string& from, const std::string& to);
// Makes a just-removed or just-created directory entry durable (a no-op where not needed).
void SyncDirectoryOf(const std::string& path);

}  // namespace qinghe::store
