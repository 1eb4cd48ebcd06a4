// The names of the main window's own controls that its code works on (the goods page's are in
// goods/win/goods_page_controls.h and search/win/search_row_controls.h). The form table
// (main_window_form.cpp) declares the controls with these names.
#pragma once

namespace qinghe::main_window {

inline constexpr wchar_t kNavigationPicture[] = L"图片框1";
inline constexpr wchar_t kLogoCanvas[] = L"画板2";
inline constexpr wchar_t kPageTabs[] = L"高级选择夹1";
inline constexpr wchar_t kAccountRefreshTimer[] = L"时钟2";
inline constexpr wchar_t kSkinPictureDialog[] = L"通用对话框1";
inline constexpr wchar_t kRebateList[] = L"超级列表框2";
inline constexpr wchar_t kQueueList[] = L"超级列表框4";
inline constexpr wchar_t kWithdrawalList[] = L"超级列表框3";
inline constexpr wchar_t kTaobaoWebBox[] = L"彗星网页框1";
inline constexpr wchar_t kJdWebBox[] = L"彗星网页框2";

}  // namespace qinghe::main_window
