/*
 * Wraps one open file of the platform (a Windows handle or a POSIX descriptor) for positioned
 * reads and writes, truncation, flushing and whole-file locking. Every write, truncate, flush,
 * lock, remove and rename first asks a process-wide fault hook, which can make it fail as a full
 * disk or an I/O error (a short write stores half the data first); only then does the matching Raw
 * function do the real work. System failures become StoreError, classed as kFull when the error
 * says the disk or quota is full, else kIo; open failures become OpenError with a refusal kind.
 * Locks are taken with a deadline and fail as kBusy when it passes.
 */
#include "store/os_file.h"

#include <thread>
#include <utility>

#include "store/bytes.h"

#ifdef _WIN32
#include <windows.h>

#include "util/gbk.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#endif

namespace qinghe::store {

namespace {
#ifdef _WIN32
// The lock byte lies at 1 TB: far past any Jet file (at most 2 GB), so readers of the real pages
// are never blocked by it.
constexpr DWORD kLockOffsetHigh = 0x100;

// Whether the last failure was for want of space.
bool SystemSaysFull() {
    // Must run before any other system call, since the next call may overwrite the last error
    // code.
    DWORD code = GetLastError();
    return code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL;
}

std::string SystemReason() {
    DWORD code = GetLastError();
    wchar_t* text = nullptr;
    FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason = text ? WideToUtf8(text) : "error " + std::to_string(code);
    if (text) LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r'))
        reason.pop_back();
    return reason;
}
#else
bool SystemSaysFull() {
    return errno == ENOSPC || errno == EDQUOT || errno == EFBIG;
}

std::string SystemReason() {
    return std::strerror(errno);
}
#endif

// Chooses the kind from errno or the last Windows error before the message is built, so those must
// still hold the failing call's code when this is called.
[[noreturn]] void Fail(const std::string& what, const std::string& path) {
    ErrorKind kind = SystemSaysFull() ? ErrorKind::kFull : ErrorKind::kIo;
    throw StoreError(what + " " + path + ": " + SystemReason(), kind);
}

// A function-local static shared by every file and thread; it starts empty, and while empty no
// step is ever failed.
IoFaultHook& FaultHook() {
    static IoFaultHook hook;
    return hook;
}

IoFault FaultAt(IoStep step, const std::string& path) {
    const IoFaultHook& hook = FaultHook();
    return hook ? hook(step, path) : IoFault::kNone;
}

// Words the injected failure like a real one, so callers and tests see the same message shape and
// error kind either way.
[[noreturn]] void FailInjected(const std::string& what, const std::string& path, IoFault fault) {
    bool full = fault == IoFault::kDiskFull;
    throw StoreError(what + " " + path + ": " + (full ? "no space left on the disk" : "I/O error"),
                     full ? ErrorKind::kFull : ErrorKind::kIo);
}

// A step other than a write: any injected fault fails it before it starts.
void InjectInto(IoStep step, const std::string& what, const std::string& path) {
    if (IoFault fault = FaultAt(step, path); fault != IoFault::kNone)
        FailInjected(what, path, fault);
}

void RemoveRaw(const std::string& path);
void RenameRaw(const std::string& from, const std::string& to);

[[noreturn]] void FailToOpen(const std::string& path, OpenError::Refusal refusal) {
    throw OpenError("cannot open " + path + ": " + SystemReason(), path, refusal);
}
}  // namespace

// Delegates to the move assignment, which closes this object and takes the other's handle, path
// and lock state, leaving the other closed.
OsFile::OsFile(OsFile&& other) noexcept {
    *this = std::move(other);
}

// The self-check matters: without it Close would release this handle and the exchange would then
// take back the closed one.
OsFile& OsFile::operator=(OsFile&& other) noexcept {
    if (this != &other) {
        Close();
#ifdef _WIN32
        handle_ = std::exchange(other.handle_, nullptr);
#else
        fd_ = std::exchange(other.fd_, -1);
#endif
        path_ = std::move(other.path_);
        lock_ = std::exchange(other.lock_, Lock::kNone);
    }
    return *this;
}

OsFile::~OsFile() {
    Close();
}

void SetIoFaultHook(IoFaultHook hook) {
    FaultHook() = std::move(hook);
}

// A kShortWrite fault stores the first half and then throws, like a power cut mid-write: of a
// 4096-byte page, 2048 bytes land. Any other fault throws before anything is written.
void OsFile::WriteAt(uint64_t offset, std::span<const uint8_t> data) {
    IoFault fault = FaultAt(IoStep::kWrite, path_);
    if (fault == IoFault::kShortWrite) WriteRaw(offset, data.first(data.size() / 2));
    if (fault != IoFault::kNone) FailInjected("cannot write", path_, fault);
    WriteRaw(offset, data);
}

void OsFile::Truncate(uint64_t size) {
    InjectInto(IoStep::kTruncate, "cannot truncate", path_);
    TruncateRaw(size);
}

void OsFile::Sync() {
    InjectInto(IoStep::kSync, "cannot flush", path_);
    SyncRaw();
}

// Releasing a lock is never fault-injected, so unlocking cannot fail through the hook. kLockWait
// is counted in milliseconds, hence the division by 1000 for the message.
void OsFile::SetLock(Lock lock) {
    if (lock == lock_) return;
    if (lock != Lock::kNone) InjectInto(IoStep::kLock, "cannot lock", path_);
    // A program that holds the file for longer than a commit takes is hung or gone wrong; the
    // caller fails the operation rather than freezing its window behind it.
    if (!LockWithin(lock, std::chrono::steady_clock::now() + kLockWait))
        throw StoreError("another program holds " + path_ + " and did not release it within " +
                             std::to_string(kLockWait.count() / 1000) + " seconds",
                         ErrorKind::kBusy);
}

void RemoveFile(const std::string& path) {
    InjectInto(IoStep::kRemove, "cannot remove", path);
    RemoveRaw(path);
}

void RenameFile(const std::string& from, const std::string& to) {
    InjectInto(IoStep::kRename, "cannot rename", from);
    RenameRaw(from, to);
}

#ifdef _WIN32

// Other processes may read, write and even delete or rename the file while it is open here; mutual
// exclusion comes from SetLock, not from sharing modes. kCreateNew fails when the file already
// exists.
OsFile OsFile::Open(const std::string& path, Mode mode) {
    DWORD access = mode == Mode::kRead ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    DWORD disposition = mode == Mode::kCreateNew ? CREATE_NEW : OPEN_EXISTING;
    HANDLE handle = CreateFileW(Utf8ToWide(path).c_str(), access,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        FailToOpen(path, code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION
                             ? OpenError::Refusal::kInUse
                         : code == ERROR_ACCESS_DENIED || code == ERROR_WRITE_PROTECT
                             ? OpenError::Refusal::kAccessDenied
                             : OpenError::Refusal::kNone);
    }
    OsFile file;
    file.handle_ = handle;
    file.path_ = path;
    return file;
}

// Both the folder and the name buffer allow MAX_PATH plus the terminator, as the two calls
// require.
OsFile OsFile::OpenTemporary() {
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"qhs", 0, name) == 0)
        Fail("cannot make a temporary file in", "the temporary folder");
    // GetTempFileNameW made the file to reserve its name; it is opened again to be deleted on
    // close.
    HANDLE handle = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        std::string path = WideToUtf8(name);
        DeleteFileW(name);
        Fail("cannot open", path);
    }
    OsFile file;
    file.handle_ = handle;
    file.path_ = WideToUtf8(name);
    return file;
}

bool OsFile::IsOpen() const {
    return handle_ != nullptr;
}

uint64_t OsFile::Size() const {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle_, &size)) Fail("cannot read the size of", path_);
    return static_cast<uint64_t>(size.QuadPart);
}

// Returns fewer bytes than asked only at end of file; callers compare the count with what they
// wanted, as the journal does with kPageSize.
size_t OsFile::ReadAt(uint64_t offset, std::span<uint8_t> buffer) const {
    size_t done = 0;
    while (done < buffer.size()) {
        OVERLAPPED at{};
        uint64_t position = offset + done;
        at.Offset = static_cast<DWORD>(position);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        DWORD got = 0;
        if (!ReadFile(handle_, buffer.data() + done, static_cast<DWORD>(buffer.size() - done), &got,
                      &at)) {
            if (GetLastError() == ERROR_HANDLE_EOF) break;
            Fail("cannot read", path_);
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

// A write that reports success with 0 bytes is treated as a failure, which keeps the loop from
// spinning forever.
void OsFile::WriteRaw(uint64_t offset, std::span<const uint8_t> data) {
    size_t done = 0;
    while (done < data.size()) {
        OVERLAPPED at{};
        uint64_t position = offset + done;
        at.Offset = static_cast<DWORD>(position);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        DWORD wrote = 0;
        if (!WriteFile(handle_, data.data() + done, static_cast<DWORD>(data.size() - done), &wrote,
                       &at) ||
            wrote == 0)
            Fail("cannot write", path_);
        done += wrote;
    }
}

void OsFile::TruncateRaw(uint64_t size) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFileInformationByHandle(handle_, FileEndOfFileInfo, &end, sizeof end))
        Fail("cannot truncate", path_);
}

void OsFile::SyncRaw() {
    if (!FlushFileBuffers(handle_)) Fail("cannot flush", path_);
}

// Any held lock is released first, so a change between shared and exclusive is never atomic. Each
// attempt fails at once when busy and is repeated every 2 ms until the deadline; ERROR_IO_PENDING
// counts as busy as well.
bool OsFile::LockWithin(Lock lock, std::chrono::steady_clock::time_point deadline) {
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    if (lock_ != Lock::kNone) UnlockFileEx(handle_, 0, 1, 0, &at);
    lock_ = Lock::kNone;
    if (lock == Lock::kNone) return true;
    // A handle opened for plain (not overlapped) I/O cannot wait for a lock with a time-out, so the
    // lock is asked for again every few milliseconds.
    DWORD flags =
        LOCKFILE_FAIL_IMMEDIATELY | (lock == Lock::kExclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    for (;;) {
        OVERLAPPED again{};
        again.OffsetHigh = kLockOffsetHigh;
        if (LockFileEx(handle_, flags, 0, 1, 0, &again)) break;
        if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING)
            Fail("cannot lock", path_);
        if (std::chrono::steady_clock::now() >= deadline) return false;
        Sleep(2);
    }
    lock_ = lock;
    return true;
}

// The empty deadline is never consulted, because asking for no lock returns before any wait.
void OsFile::Close() {
    if (!handle_) return;
    LockWithin(Lock::kNone, {});
    CloseHandle(handle_);
    handle_ = nullptr;
}

bool FileExists(const std::string& path) {
    return GetFileAttributesW(Utf8ToWide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

namespace {
void RemoveRaw(const std::string& path) {
    // A file already gone is not an error, so removing twice is harmless.
    if (!DeleteFileW(Utf8ToWide(path).c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
        Fail("cannot remove", path);
}

void RenameRaw(const std::string& from, const std::string& to) {
    // An existing target is replaced, and the rename is written through before the call returns.
    if (!MoveFileExW(Utf8ToWide(from).c_str(), Utf8ToWide(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        Fail("cannot rename", from);
}
}  // namespace

// Does nothing here: on Windows the name is flushed without a separate directory flush.
void SyncDirectoryOf(const std::string&) {}

#else

// Mode 0644 is used only when kCreateNew makes the file; O_EXCL makes creation fail if the name
// already exists.
OsFile OsFile::Open(const std::string& path, Mode mode) {
    int flags = mode == Mode::kRead ? O_RDONLY : O_RDWR;
    if (mode == Mode::kCreateNew) flags |= O_CREAT | O_EXCL;
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    // EPERM too: an immutable file refuses writing that way, yet may be read.
    if (fd < 0)
        FailToOpen(path, errno == ETXTBSY ? OpenError::Refusal::kInUse
                         : errno == EACCES || errno == EPERM || errno == EROFS
                             ? OpenError::Refusal::kAccessDenied
                             : OpenError::Refusal::kNone);
    OsFile file;
    file.fd_ = fd;
    file.path_ = path;
    return file;
}

// The name is unlinked as soon as the file exists, so the storage vanishes when the descriptor
// closes, even after a crash; the path is kept only for error messages.
OsFile OsFile::OpenTemporary() {
    const char* folder = std::getenv("TMPDIR");
    std::string path = std::string(folder && *folder ? folder : "/tmp") + "/qinghe-sort-XXXXXX";
    int fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) Fail("cannot make a temporary file", path);
    unlink(path.c_str());
    OsFile file;
    file.fd_ = fd;
    file.path_ = path;
    return file;
}

bool OsFile::IsOpen() const {
    return fd_ >= 0;
}

uint64_t OsFile::Size() const {
    struct stat status;
    if (fstat(fd_, &status) != 0) Fail("cannot read the size of", path_);
    return static_cast<uint64_t>(status.st_size);
}

// EINTR is retried, so a signal arriving mid-read (such as the lock-wait timer's) never fails it.
size_t OsFile::ReadAt(uint64_t offset, std::span<uint8_t> buffer) const {
    size_t done = 0;
    while (done < buffer.size()) {
        ssize_t got = pread(fd_, buffer.data() + done, buffer.size() - done,
                            static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) Fail("cannot read", path_);
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

// A pwrite that returns 0 fails the write rather than looping forever.
void OsFile::WriteRaw(uint64_t offset, std::span<const uint8_t> data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t wrote =
            pwrite(fd_, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) Fail("cannot write", path_);
        done += static_cast<size_t>(wrote);
    }
}

void OsFile::TruncateRaw(uint64_t size) {
    if (ftruncate(fd_, static_cast<off_t>(size)) != 0) Fail("cannot truncate", path_);
}

void OsFile::SyncRaw() {
    // The data and what reading it back needs, the length among them; not the times, whose
    // flush would cost another write of the file system's own journal.
    if (fdatasync(fd_) != 0) Fail("cannot flush", path_);
}

namespace {
// Interrupts a blocking call of this thread every 50 ms while it lives, so that a lock wait can
// look at its deadline: flock has no time-out of its own, and asking again and again instead
// would let a busy peer take the lock back every time before we see it free.
class WaitInterrupter {
  public:
    // The handler does nothing: the signal only exists to break a blocking flock with EINTR. It is
    // installed once per process; each interrupter makes its own timer aimed at the calling thread
    // alone.
    WaitInterrupter() {
        static const int signal = [] {
            struct sigaction action {};
            action.sa_handler = [](int) {};
            sigemptyset(&action.sa_mask);
            sigaction(SIGRTMIN + 5, &action, nullptr);  // no SA_RESTART: the wait returns EINTR
            return SIGRTMIN + 5;
        }();
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = signal;
        event._sigev_un._tid = gettid();
        // If no timer can be made, Armed() is false and LockWithin falls back to polling.
        armed_ = timer_create(CLOCK_MONOTONIC, &event, &timer_) == 0;
        // First expiry after 50 ms, then every 50 ms, so a deadline 1 s away is checked about 20
        // times.
        itimerspec period{{0, 50'000'000}, {0, 50'000'000}};
        if (armed_) timer_settime(timer_, 0, &period, nullptr);
    }
    ~WaitInterrupter() {
        if (armed_) timer_delete(timer_);
    }
    WaitInterrupter(const WaitInterrupter&) = delete;
    WaitInterrupter& operator=(const WaitInterrupter&) = delete;
    bool Armed() const { return armed_; }

  private:
    timer_t timer_{};
    bool armed_ = false;
};
}  // namespace

// A free lock is taken at once by the non-blocking try. When it is busy, the thread blocks in
// flock and is woken every 50 ms to compare the clock with the deadline; returning false leaves
// the file unlocked.
bool OsFile::LockWithin(Lock lock, std::chrono::steady_clock::time_point deadline) {
    // Changing between shared and exclusive is not atomic with flock; release first so that the
    // change never waits on itself, and callers never rely on keeping a lock across a change.
    if (lock_ != Lock::kNone) flock(fd_, LOCK_UN);
    lock_ = Lock::kNone;
    if (lock == Lock::kNone) return true;
    int operation = lock == Lock::kShared ? LOCK_SH : LOCK_EX;
    if (flock(fd_, operation | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) Fail("cannot lock", path_);
        WaitInterrupter interrupter;
        // Without the timer the wait becomes a non-blocking attempt repeated every 2 ms.
        int wait = interrupter.Armed() ? operation : operation | LOCK_NB;
        while (flock(fd_, wait) != 0) {
            if (errno != EINTR && errno != EWOULDBLOCK) Fail("cannot lock", path_);
            if (std::chrono::steady_clock::now() >= deadline) return false;
            if (!interrupter.Armed()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    lock_ = lock;
    return true;
}

// Closing drops the flock along with the descriptor, so no explicit unlock is needed.
void OsFile::Close() {
    if (fd_ < 0) return;
    ::close(fd_);  // releases the lock with the open file
    fd_ = -1;
    lock_ = Lock::kNone;
}

bool FileExists(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

namespace {
void RemoveRaw(const std::string& path) {
    if (unlink(path.c_str()) != 0 && errno != ENOENT) Fail("cannot remove", path);
}

void RenameRaw(const std::string& from, const std::string& to) {
    if (rename(from.c_str(), to.c_str()) != 0) Fail("cannot rename", from);
}
}  // namespace

// Flushes the directory entry so that a newly created name survives a power cut. "data/x-journal"
// gives "data/", and a bare name gives "."; a directory that cannot be opened, or a failed fsync,
// is silently passed over.
void SyncDirectoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    int fd = ::open(directory.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    ::close(fd);
}

#endif

}  // namespace qinghe::store
