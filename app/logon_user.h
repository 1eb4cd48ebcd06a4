// The Windows logon user name, the key of the user's row in the users table. Older Windows keeps
// it in the Explorer's "Logon User Name" value; current Windows no longer writes that value, and
// then the name of the signed-in user comes from the system, so that two users of one machine
// still get a row each.
#pragma once

#include <string>

namespace qinghe {

inline constexpr wchar_t kLogonUserNameKey[] =
    L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";
inline constexpr wchar_t kLogonUserNameName[] = L"Logon User Name";

std::wstring ReadLogonUserName();

}  // namespace qinghe
