// The Explorer navigation sound (the click played when a browser page is navigated) is restored
// when the main window goes: a trailing "1" on the scheme's registry value is taken off.
#pragma once

#include <optional>
#include <string>

namespace qinghe {

inline constexpr wchar_t kNavigationSoundKey[] =
    L"HKEY_CURRENT_USER\\AppEvents\\Schemes\\Apps\\Explorer\\Navigating\\.Current";

// The value to write back for the sound value `text`: the text without its last character when
// that is "1"; nothing (leave the value alone) when it ends otherwise or is blank.
std::optional<std::wstring> NavigationSoundAfterClose(const std::wstring& text);

}  // namespace qinghe
