/*
 * Reads the logon user name from the registry and falls back to GetUserNameW when that value is
 * empty. Returns empty if both fail.
 */
#include "app/logon_user.h"

#include <windows.h>

#include "app/registry.h"

namespace qinghe {

std::wstring ReadLogonUserName() {
    std::wstring name = RegistryText(ReadRegistryBytes(kLogonUserNameKey, kLogonUserNameName));
    if (!name.empty()) return name;
    wchar_t user[257] = {};
    DWORD length = static_cast<DWORD>(std::size(user));
    if (GetUserNameW(user, &length)) return user;
    return {};
}

}  // namespace qinghe
