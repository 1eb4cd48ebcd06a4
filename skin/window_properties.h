// The window properties that tie skinned windows and controls to the engine's tables. The names
// are fixed strings shared with every part of the skin engine; values are small integers or
// handles stored as the property's HANDLE.
#pragma once

#include <windows.h>

#include <cstdint>

namespace qinghe::skin {

// On a skinned window: its index in the window table. On a skinned control: its index in the
// control list of its kind.
inline constexpr wchar_t kIndexProperty[] = L"Hw_lbID";
// On a skinned control: the index of the owning window's record.
inline constexpr wchar_t kOwnerIndexProperty[] = L"Hw_FuID";
// The same pair for generic child windows.
inline constexpr wchar_t kGenericIndexProperty[] = L"Kj_lbID";
inline constexpr wchar_t kGenericOwnerIndexProperty[] = L"Kj_FuID";
// A control's text colour (COLORREF) and the brush and bitmap last handed out for WM_CTLCOLOR….
inline constexpr wchar_t kTextColourProperty[] = L"Kj_Ztys";
inline constexpr wchar_t kControlBrushProperty[] = L"Kj_dxjb";
inline constexpr wchar_t kControlBrushBitmapProperty[] = L"Kj_wtjb";
// On a skinned window: the bitmap first selected into its back-buffer DC, and the back buffer.
inline constexpr wchar_t kFirstBackBitmapProperty[] = L"Ck_Ycjdx";
inline constexpr wchar_t kBackBitmapProperty[] = L"Ck_wtjbdx";
// Panel membership and a panel host's drawing surface.
inline constexpr wchar_t kPanelMemberProperty[] = L"Mb_zpf";
inline constexpr wchar_t kPanelHostProperty[] = L"Wxk_Zpf";
inline constexpr wchar_t kPanelSurfaceProperty[] = L"Wxk_Cj";

inline void SetIntProperty(HWND window, const wchar_t* name, std::intptr_t value) {
    SetPropW(window, name, reinterpret_cast<HANDLE>(value));
}

// 0 when the property is not set.
inline std::intptr_t GetIntProperty(HWND window, const wchar_t* name) {
    return reinterpret_cast<std::intptr_t>(GetPropW(window, name));
}

}  // namespace qinghe::skin
