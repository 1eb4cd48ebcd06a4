/*
 * Reads, writes, copies and deletes whole files, and each opened handle is held by a
 * UniqueKernelHandle. Writes and copies go to a sibling file first and are moved over the target
 * only once complete; the sibling is deleted on failure. FailsAt consults a process-wide test hook
 * at each step of WriteWholeFile.
 */
#include "util/win/whole_file.h"

#include <windows.h>

#include "util/win/handles.h"

namespace qinghe {

namespace {

std::function<bool(WholeFileStep)>& FaultHook() {
    static std::function<bool(WholeFileStep)> hook;
    return hook;
}

bool FailsAt(WholeFileStep step) {
    return FaultHook() && FaultHook()(step);
}

UniqueKernelHandle OpenFile(const std::wstring& path, DWORD access, DWORD disposition) {
    HANDLE file = CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, not null; mapping it to null lets the
    // handle's bool test catch a failed open.
    return UniqueKernelHandle(file == INVALID_HANDLE_VALUE ? nullptr : file);
}

bool WriteAll(HANDLE file, std::string_view bytes) {
    DWORD put = 0;
    if (FailsAt(WholeFileStep::kWrite)) {
        // A forced write failure still stores the first half of the bytes, as a real failed write
        // might, and then reports failure.
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size() / 2), &put, nullptr);
        return false;
    }
    return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
           put == bytes.size();
}

}  // namespace

void SetWholeFileFaultHook(std::function<bool(WholeFileStep)> failsAt) {
    FaultHook() = std::move(failsAt);
}

bool FileExists(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::string> ReadWholeFile(const std::wstring& path) {
    UniqueKernelHandle file = OpenFile(path, GENERIC_READ, OPEN_EXISTING);
    if (!file) return std::nullopt;
    LARGE_INTEGER size{};
    // A file over 0x7FFFFFFF bytes gives nothing. A smaller one is read in a single ReadFile call,
    // and a read shorter than the size also gives nothing.
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart > 0x7FFFFFFF) return std::nullopt;
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    // An empty file skips ReadFile and gives an empty string, which callers can tell apart from a
    // missing file.
    if (!bytes.empty() &&
        (!ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
         read != bytes.size()))
        return std::nullopt;
    return bytes;
}

bool WriteWholeFile(const std::wstring& path, std::string_view bytes) {
    // A crash or a full disk half-way must leave the old file, never a cut one: the bytes go to a
    // file beside it, reach the disk, and only then take its place.
    std::wstring partial = path + L".partial";
    bool written = false;
    {
        // The handle lives in this inner block so the partial file is closed before MoveFileExW
        // renames it.
        UniqueKernelHandle file = FailsAt(WholeFileStep::kOpen)
                                      ? UniqueKernelHandle()
                                      : OpenFile(partial, GENERIC_WRITE, CREATE_ALWAYS);
        if (!file) return false;
        written = WriteAll(file.Get(), bytes) && !FailsAt(WholeFileStep::kFlush) &&
                  FlushFileBuffers(file.Get());
    }
    written = written && !FailsAt(WholeFileStep::kReplace) &&
              MoveFileExW(partial.c_str(), path.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!written) DeleteFileW(partial.c_str());
    return written;
}

bool RemoveFile(const std::wstring& path) {
    return DeleteFileW(path.c_str()) != 0;
}

bool CopyFileOver(const std::wstring& source, const std::wstring& target) {
    const std::wstring temporary = target + L".new";
    // The FALSE fail-if-exists flag lets CopyFileW overwrite a stale ".new" file left from an
    // earlier failed copy.
    const bool replaced = CopyFileW(source.c_str(), temporary.c_str(), FALSE) &&
                          MoveFileExW(temporary.c_str(), target.c_str(),
                                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!replaced) DeleteFileW(temporary.c_str());
    return replaced;
}

}  // namespace qinghe
