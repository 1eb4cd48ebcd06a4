// Where the client keeps login.jpg, main.jpg, qh_lumo.mdb and the transient pai.xml: the Windows
// directory, where every user of the machine finds the same files, when the files are already
// there or the directory can be written. Current Windows lets only administrators write there, so
// otherwise the files go to a folder of the program under the machine's program-data directory,
// which every user of the machine may write as well.
#pragma once

#include <string>

namespace qinghe {

inline constexpr wchar_t kLoginPictureFile[] = L"login.jpg";
inline constexpr wchar_t kMainPictureFile[] = L"main.jpg";
inline constexpr wchar_t kDatabaseFile[] = L"qh_lumo.mdb";
inline constexpr wchar_t kSearchAnswerFile[] = L"pai.xml";

// The folder under the program-data directory when the Windows directory cannot be used.
inline constexpr wchar_t kSharedFolderName[] = L"青禾";

// The directory to use, with a trailing backslash, given the Windows directory and the
// program-data directory (either with or without a trailing backslash). The shared folder is
// created when it is chosen and missing.
std::wstring ChooseDataDirectory(const std::wstring& windowsDirectory,
                                 const std::wstring& programDataDirectory);

// ChooseDataDirectory for this machine's Windows and program-data directories.
std::wstring DataDirectoryOfThisMachine();

}  // namespace qinghe
