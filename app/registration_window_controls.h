// The names of the registration window's controls that its code works on; its form table
// (registration_window.cpp) declares the controls with these names.
#pragma once

namespace qinghe::registration_window {

inline constexpr wchar_t kMemberNumber[] = L"编辑框1";
inline constexpr wchar_t kEnterButton[] = L"按钮1";
inline constexpr wchar_t kExplanationGroup[] = L"分组框1";
inline constexpr wchar_t kExplanationText[] = L"透明标签3";
inline constexpr wchar_t kHelpLink[] = L"超级链接框1";

}  // namespace qinghe::registration_window
