// The hand-over points to the control painters. Until those exist, installing does nothing, the
// owner-drawn buttons are left to the system, and ButtonProc passes every message on.
#include "skin/control_painters.h"

#include "skin/window_properties.h"

namespace qinghe::skin {

void RunControlInstallers(SkinEngine&, int, HWND) {}

void RunDialogControlInstallers(SkinEngine& engine, int windowIndex, HWND dialog) {
    RunControlInstallers(engine, windowIndex, dialog);
}

void DrawOwnerButton(SkinEngine&, int, const DRAWITEMSTRUCT&) {}

HBITMAP VeiledPatternBitmap(SkinEngine&, HWND) {
    return nullptr;
}

LRESULT CALLBACK ButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
    auto previous = reinterpret_cast<WNDPROC>(GetIntProperty(button, kPreviousProcProperty));
    if (!previous) return DefWindowProcW(button, message, wParam, lParam);
    return CallWindowProcW(previous, button, message, wParam, lParam);
}

}  // namespace qinghe::skin
