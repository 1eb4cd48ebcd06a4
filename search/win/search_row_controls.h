// The names of the search row's controls on the main window's goods page. The main window's form
// table declares its controls with these names.
#pragma once

namespace qinghe::search_row {

inline constexpr wchar_t kSearchText[] = L"宝贝搜索";
inline constexpr wchar_t kSource[] = L"组合框1";
inline constexpr wchar_t kSearchButton[] = L"按钮1";

}  // namespace qinghe::search_row
