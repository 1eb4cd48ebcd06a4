// The names of the main window's own controls that its code works on (the goods page's are in
// goods/win/goods_page_controls.h and search/win/search_row_controls.h, the account pages' in
// account/win/account_page_controls.h). The form table
// (main_window_form.cpp) declares the controls with these names.
#pragma once

#include "account/win/account_page_controls.h"

namespace qinghe::main_window {

inline constexpr wchar_t kNavigationPicture[] = L"图片框1";
inline constexpr wchar_t kLogoCanvas[] = L"画板2";
inline constexpr wchar_t kPageTabs[] = L"高级选择夹1";
inline constexpr wchar_t kAccountRefreshTimer[] = L"时钟2";
using account_pages::kQueueList;
using account_pages::kRebateList;
using account_pages::kWithdrawalList;
inline constexpr wchar_t kSkinPictureDialog[] = L"通用对话框1";
inline constexpr wchar_t kTaobaoWebBox[] = L"彗星网页框1";
inline constexpr wchar_t kJdWebBox[] = L"彗星网页框2";

}  // namespace qinghe::main_window
