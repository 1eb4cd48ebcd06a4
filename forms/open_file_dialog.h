// The system's open-file dialog, with the title and the filter as the forms write them: a filter
// is pairs of description and pattern separated by "|" ("*.jpg|*.jpg").
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace qinghe::forms {

// The chosen file's full path, or nothing when the user cancelled.
std::optional<std::wstring> ChooseFileToOpen(HWND owner, std::wstring_view title,
                                             std::wstring_view filter);

// "a|b|c|d" as the dialog wants it: "a\0b\0c\0d\0\0".
std::wstring DialogFilter(std::wstring_view filter);

}  // namespace qinghe::forms
