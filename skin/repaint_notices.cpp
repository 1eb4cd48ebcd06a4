/*
 * Decides which child notifications leave stale pixels on see-through controls and invalidates
 * those controls so they repaint with their background. A fixed table pairs each control class
 * with the WM_COMMAND codes that need a repaint, and RepaintsAfterNotification checks a control
 * against it. The tree-view and command handlers are meant to be called from a parent's WM_NOTIFY
 * and WM_COMMAND handling.
 */
#include "skin/repaint_notices.h"

#include <commctrl.h>

#include <array>

#include "skin/veil.h"
#include "skin/window_class.h"

namespace qinghe::skin {

namespace {

// Notifications after which a see-through control must be repainted with its background.
struct RepaintingNotification {
    const wchar_t* controlClass;
    std::array<WORD, 4> codes;  // 0-terminated
};
const RepaintingNotification kRepaintingNotifications[] = {
    {L"Edit", {EN_VSCROLL, EN_HSCROLL, EN_CHANGE, EN_UPDATE}},
    {L"ListBox", {LBN_SELCHANGE, LBN_SELCANCEL, 0, 0}},
    {L"ComboBox", {CBN_KILLFOCUS, CBN_SELCHANGE, 0, 0}},
};

}  // namespace

bool RepaintsAfterNotification(HWND control, WORD code) {
    for (const auto& entry : kRepaintingNotifications) {
        if (!IsClass(control, entry.controlClass)) continue;
        for (WORD c : entry.codes) {
            // The zeros that pad a row never match, so a notification code of 0 is not mistaken
            // for a listed one.
            if (c != 0 && c == code) return true;
        }
    }
    return false;
}

void RepaintAfterTreeNotice(LPARAM lParam) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // Both the ANSI and the wide codes are checked, so a tree view sending either character set is
    // repainted.
    if (header && (header->code == TVN_ITEMEXPANDINGA || header->code == TVN_ITEMEXPANDEDA ||
                   header->code == TVN_ITEMEXPANDINGW || header->code == TVN_ITEMEXPANDEDW)) {
        InvalidateRect(header->hwndFrom, nullptr, TRUE);
    }
}

void RepaintAfterCommandNotice(const SkinEngine& engine, WPARAM wParam, LPARAM lParam) {
    // For WM_COMMAND, lParam is the sending control's handle and is 0 for menus and accelerators,
    // so those are skipped before the class lookup.
    if (TransparentMode(engine) && lParam &&
        RepaintsAfterNotification(reinterpret_cast<HWND>(lParam), HIWORD(wParam))) {
        InvalidateRect(reinterpret_cast<HWND>(lParam), nullptr, TRUE);
    }
}

void InvalidateVisibleChildren(HWND window) {
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (IsWindowVisible(child)) InvalidateRect(child, nullptr, TRUE);
    }
}

}  // namespace qinghe::skin
