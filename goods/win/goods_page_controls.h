// The names of the controls the goods list works on, on the main window's goods page. The main
// window's form table declares its controls with these names, so the list and the table cannot
// drift apart.
#pragma once

namespace qinghe::goods_page {

inline constexpr wchar_t kGoodsList[] = L"超级列表框1";
inline constexpr wchar_t kThumbnail[] = L"画板1";
inline constexpr wchar_t kThumbnailSwitch[] = L"选择框1";
inline constexpr wchar_t kThumbnailSwitchLabel[] = L"透明标签2";
inline constexpr wchar_t kShowNonFavourites[] = L"选择框2";
inline constexpr wchar_t kShowNonFavouritesLabel[] = L"透明标签3";
inline constexpr wchar_t kShowFavourites[] = L"选择框3";
inline constexpr wchar_t kShowFavouritesLabel[] = L"透明标签4";
inline constexpr wchar_t kClearNonFavourites[] = L"按钮2";
inline constexpr wchar_t kFirstLoadTimer[] = L"时钟1";

}  // namespace qinghe::goods_page
