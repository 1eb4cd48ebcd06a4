// The names of the main window's controls on the three account pages that the account code works
// on. The main window's form table declares these controls with these names, so the pages' code
// and the table cannot drift apart.
#pragma once

namespace qinghe::account_pages {

inline constexpr wchar_t kRebateList[] = L"超级列表框2";
inline constexpr wchar_t kWithdrawalList[] = L"超级列表框3";
inline constexpr wchar_t kQueueList[] = L"超级列表框4";

// "返利中心": each amount label stands right of its caption label.
inline constexpr wchar_t kUnsettledCaption[] = L"透明标签5";
inline constexpr wchar_t kAvailableCaption[] = L"透明标签6";
inline constexpr wchar_t kPendingCaption[] = L"透明标签7";
inline constexpr wchar_t kWithdrawnCaption[] = L"透明标签8";
inline constexpr wchar_t kRebateTotalCaption[] = L"透明标签24";
inline constexpr wchar_t kOrderTotalCaption[] = L"透明标签25";
inline constexpr wchar_t kUnsettledAmount[] = L"透明标签9";
inline constexpr wchar_t kAvailableAmount[] = L"透明标签10";
inline constexpr wchar_t kPendingAmount[] = L"透明标签11";
inline constexpr wchar_t kWithdrawnAmount[] = L"透明标签12";
inline constexpr wchar_t kRebateTotal[] = L"透明标签26";
inline constexpr wchar_t kOrderTotal[] = L"透明标签27";

// "排队翻钱".
inline constexpr wchar_t kQueueSummary[] = L"透明标签21";
inline constexpr wchar_t kPlaceChoice[] = L"组合框2";
inline constexpr wchar_t kJoinQueueButton[] = L"按钮3";
inline constexpr wchar_t kQueueTotal[] = L"透明标签28";

// "提现列表": the same four amounts again.
inline constexpr wchar_t kWithdrawalPageUnsettledCaption[] = L"透明标签13";
inline constexpr wchar_t kWithdrawalPageAvailableCaption[] = L"透明标签14";
inline constexpr wchar_t kWithdrawalPagePendingCaption[] = L"透明标签15";
inline constexpr wchar_t kWithdrawalPageWithdrawnCaption[] = L"透明标签16";
inline constexpr wchar_t kWithdrawalPageUnsettled[] = L"透明标签17";
inline constexpr wchar_t kWithdrawalPageAvailable[] = L"透明标签18";
inline constexpr wchar_t kWithdrawalPagePending[] = L"透明标签19";
inline constexpr wchar_t kWithdrawalPageWithdrawn[] = L"透明标签20";
inline constexpr wchar_t kWithdrawButton[] = L"按钮4";

}  // namespace qinghe::account_pages
