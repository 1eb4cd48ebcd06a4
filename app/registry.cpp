/*
 * Turns a textual key path into a predefined root handle and a subkey, then opens, enumerates,
 * reads or writes through the Win32 registry calls, each routine opening its own key for just that
 * call. Value data travels as raw bytes, which RegistryText and RegistryTextBytes turn into UTF-16
 * text and back.
 */
#include "app/registry.h"

#include <array>
#include <cstring>
#include <vector>

namespace qinghe {

namespace {

struct Root {
    std::wstring_view name;
    HKEY key;
};
// Root names are matched exactly, case included, against the path's first element.
const std::array<Root, 4> kRoots = {{
    {L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
    {L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {L"HKEY_USERS", HKEY_USERS},
}};

constexpr std::array<DWORD, 6> kHandledTypes = {REG_NONE,   REG_SZ,    REG_EXPAND_SZ,
                                                REG_BINARY, REG_DWORD, REG_MULTI_SZ};

// The longest value name the registry allows, with its terminating zero.
constexpr DWORD kMaxValueName = 16384;

}  // namespace

// For HKEY_CURRENT_USER\Software\X the root is HKEY_CURRENT_USER and the subkey Software\X; a path
// with no backslash names the root itself, with an empty subkey.
UniqueRegistryKey OpenRegistryKey(std::wstring_view path, bool create) {
    const size_t split = path.find(L'\\');
    const std::wstring_view rootName = path.substr(0, split);
    const std::wstring subKey(split == std::wstring_view::npos ? std::wstring_view()
                                                               : path.substr(split + 1));
    for (const Root& root : kRoots) {
        if (root.name != rootName) continue;
        HKEY key = nullptr;
        LONG status = create
                          ? RegCreateKeyExW(root.key, subKey.c_str(), 0, nullptr, 0,
                                            KEY_READ | KEY_WRITE, nullptr, &key, nullptr)
                          : RegOpenKeyExW(root.key, subKey.c_str(), 0, KEY_READ | KEY_WRITE, &key);
        // Only an open falls back to read access; a failed create returns empty at once.
        if (status != ERROR_SUCCESS) {
            // Reading needs no write access: try again for reading only.
            if (create ||
                RegOpenKeyExW(root.key, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
                return {};
        }
        return UniqueRegistryKey(key);
    }
    return {};
}

std::optional<DWORD> FindRegistryValue(std::wstring_view path, std::wstring_view name) {
    UniqueRegistryKey key = OpenRegistryKey(path);
    if (!key) return std::nullopt;
    std::vector<wchar_t> buffer(kMaxValueName);
    for (DWORD index = 0;; ++index) {
        // Reset each pass, since the call replaces it with the name's length in characters,
        // without the zero.
        DWORD length = kMaxValueName;
        DWORD type = 0;
        LONG status = RegEnumValueW(key.Get(), index, buffer.data(), &length, nullptr, &type,
                                    nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) return std::nullopt;
        if (status != ERROR_SUCCESS) continue;
        if (std::wstring_view(buffer.data(), length) != name) continue;
        for (DWORD handled : kHandledTypes)
            if (type == handled) return type;
        // The value exists but has another type, a REG_QWORD for one, so it counts as absent.
        return std::nullopt;
    }
}

std::string ReadRegistryBytes(std::wstring_view path, std::wstring_view name) {
    UniqueRegistryKey key = OpenRegistryKey(path);
    if (!key) return {};
    const std::wstring valueName(name);
    // The first call only asks for the size; the second fills a buffer of that size. A missing
    // value and an empty one both give an empty string.
    DWORD size = 0;
    if (RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, nullptr, nullptr, &size) !=
        ERROR_SUCCESS)
        return {};
    std::string bytes(size, '\0');
    if (RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, nullptr,
                         reinterpret_cast<BYTE*>(bytes.data()), &size) != ERROR_SUCCESS)
        return {};
    bytes.resize(size);
    return bytes;
}

bool WriteRegistryBytes(std::wstring_view path, std::wstring_view name, DWORD type,
                        std::string_view bytes) {
    UniqueRegistryKey key = OpenRegistryKey(path, true);
    if (!key) return false;
    const std::wstring valueName(name);
    return RegSetValueExW(key.Get(), valueName.c_str(), 0, type,
                          reinterpret_cast<const BYTE*>(bytes.data()),
                          static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS;
}

std::wstring RegistryText(std::string_view bytes) {
    // Whole UTF-16 units only: 7 bytes give 3 characters, the odd byte dropped; the text then ends
    // at its first zero.
    std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * sizeof(wchar_t));
    text.resize(std::wcslen(text.c_str()));
    return text;
}

std::string RegistryTextBytes(std::wstring_view text) {
    // One unit more than the text, left zero: "abc" becomes 8 bytes, the last two zero.
    std::string bytes((text.size() + 1) * sizeof(wchar_t), '\0');
    std::memcpy(bytes.data(), text.data(), text.size() * sizeof(wchar_t));
    return bytes;
}

}  // namespace qinghe
