#include "app/data_directory.h"

#include <windows.h>

#include <sddl.h>
#include <shlobj.h>

#include "util/win/handles.h"
#include "util/win/whole_file.h"

namespace qinghe {

namespace {

std::wstring WithSeparator(std::wstring directory) {
    if (!directory.empty() && directory.back() != L'\\' && directory.back() != L'/')
        directory += L'\\';
    return directory;
}

bool HoldsOurFiles(const std::wstring& directory) {
    for (const wchar_t* name : {kDatabaseFile, kLoginPictureFile, kMainPictureFile})
        if (FileExists(directory + name)) return true;
    return false;
}

// Writable for this user: a probe file can be created there (and goes again when closed).
bool CanWriteIn(const std::wstring& directory) {
    const std::wstring probe = directory + L"qh_write_probe.tmp";
    HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

// The shared folder: every user of the machine may change the files in it (the program-data
// directory's own permissions let only the user who made a file change it), inherited by the
// files the program creates there.
bool CreateSharedFolder(const std::wstring& folder) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // Full access for the system, administrators and all users; objects and containers inherit.
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
            L"D:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;BU)", SDDL_REVISION_1, &descriptor,
            nullptr))
        return CreateDirectoryW(folder.c_str(), nullptr) != 0;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    const bool created = CreateDirectoryW(folder.c_str(), &attributes) != 0;
    LocalFree(descriptor);
    return created;
}

}  // namespace

std::wstring ChooseDataDirectory(const std::wstring& windowsDirectory,
                                 const std::wstring& programDataDirectory) {
    const std::wstring windows = WithSeparator(windowsDirectory);
    if (HoldsOurFiles(windows) || CanWriteIn(windows)) return windows;
    const std::wstring shared = WithSeparator(programDataDirectory) + kSharedFolderName;
    if (GetFileAttributesW(shared.c_str()) == INVALID_FILE_ATTRIBUTES) CreateSharedFolder(shared);
    return WithSeparator(shared);
}

std::wstring DataDirectoryOfThisMachine() {
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    std::wstring programData;
    PWSTR known = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &known)))
        programData = known;
    CoTaskMemFree(known);
    return ChooseDataDirectory(windows, programData);
}

}  // namespace qinghe
