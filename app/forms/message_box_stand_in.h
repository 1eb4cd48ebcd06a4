// Stand-in for the skinned message box until the skin brings its own: the system's message box
// with the same arguments and the same result (the system's answer minus 1).
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace qinghe::forms {

inline int SkinnedMessageBox(HWND owner, std::wstring_view text, UINT type,
                             std::optional<std::wstring_view> caption = std::nullopt) {
    const std::wstring message(text);
    const std::wstring title(caption.value_or(L""));
    return MessageBoxW(owner, message.c_str(), caption ? title.c_str() : nullptr, type) - 1;
}

}  // namespace qinghe::forms
