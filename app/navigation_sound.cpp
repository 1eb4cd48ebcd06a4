/*
 * Strips one trailing "1" from the sound value, so "ab1" gives "ab"; blank text is tested first,
 * so back() never sees an empty string.
 */
#include "app/navigation_sound.h"

namespace qinghe {

std::optional<std::wstring> NavigationSoundAfterClose(const std::wstring& text) {
    if (text.find_first_not_of(L" \t\r\n") == std::wstring::npos) return std::nullopt;
    if (text.back() != L'1') return std::nullopt;
    return text.substr(0, text.size() - 1);
}

}  // namespace qinghe
