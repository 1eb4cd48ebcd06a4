// The names of the withdrawal window's controls that its code works on; its form table declares
// the controls with these names.
#pragma once

namespace qinghe::withdrawal_window {

inline constexpr wchar_t kAvailableShown[] = L"透明标签4";
inline constexpr wchar_t kAmountEdit[] = L"编辑框1";
inline constexpr wchar_t kAlipayAccountEdit[] = L"编辑框2";
inline constexpr wchar_t kSubmitButton[] = L"按钮1";
inline constexpr wchar_t kExplanationGroup[] = L"分组框1";
inline constexpr wchar_t kExplanation[] = L"透明标签7";

}  // namespace qinghe::withdrawal_window
