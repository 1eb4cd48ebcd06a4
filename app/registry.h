// The client's four small registry routines. A key is named by one path whose first element is
// the root ("HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE" or "HKEY_USERS"); any
// other root fails. Values are found by enumerating the key, so the unnamed default value is found
// by the empty name like any other.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "util/win/handles.h"

namespace qinghe {

// Opens the key at `path` (created when asked); empty on failure.
UniqueRegistryKey OpenRegistryKey(std::wstring_view path, bool create = false);

// The type of the value `name` of the key at `path`, when the value exists and has one of the
// types the client handles: REG_NONE, REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD, REG_MULTI_SZ.
std::optional<DWORD> FindRegistryValue(std::wstring_view path, std::wstring_view name);

// The data of the value; empty when the key or the value is missing.
std::string ReadRegistryBytes(std::wstring_view path, std::wstring_view name);

// Writes `bytes` as the value `name` with `type`; true on success.
bool WriteRegistryBytes(std::wstring_view path, std::wstring_view name, DWORD type,
                        std::string_view bytes);

// A string value's data as text: UTF-16 up to its first terminating zero.
std::wstring RegistryText(std::string_view bytes);
// Text as a string value's data, with its terminating zero.
std::string RegistryTextBytes(std::wstring_view text);

}  // namespace qinghe
