/*
 * Attaches callbacks to windows through comctl32 subclassing. Plain and context hooks use the hook
 * function's address as the subclass id under one shared dispatcher for each kind, so several
 * distinct hooks stack on one window. A WindowHook uses its own address as both id and reference
 * data and calls a stored std::function. Every subclass removes itself after handling
 * WM_NCDESTROY.
 */
#include "util/win/window_subclass.h"

#include <commctrl.h>

namespace qinghe {

namespace {

// GetWindowSubclass, by its ordinal: MinGW's import library for comctl32 does not name it.
bool FindSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id) {
    using Function = BOOL(WINAPI*)(HWND, SUBCLASSPROC, UINT_PTR, DWORD_PTR*);
    // Looked up once: if comctl32.dll is not loaded at the first call, the pointer stays null and
    // FindSubclass answers false for the rest of the process.
    static const auto getWindowSubclass = [] {
        HMODULE comctl32 = GetModuleHandleW(L"comctl32.dll");
        return comctl32 ? reinterpret_cast<Function>(reinterpret_cast<void*>(
                              GetProcAddress(comctl32, MAKEINTRESOURCEA(411))))
                        : nullptr;
    }();
    DWORD_PTR data = 0;
    return getWindowSubclass && getWindowSubclass(window, procedure, id, &data);
}

// A hook's procedure is its key in the window's chain (the subclass id).
template <typename Hook>
UINT_PTR KeyOf(Hook hook) {
    return reinterpret_cast<UINT_PTR>(hook);
}

// A subclass must be gone by the end of WM_NCDESTROY; the hook leaves by itself, so that no
// caller can forget it.
template <typename Call>
LRESULT CallAndLeaveOnDestroy(HWND window, UINT message, SUBCLASSPROC self, UINT_PTR id,
                              Call call) {
    // The hook runs before removal, so it still sees WM_NCDESTROY itself.
    const LRESULT result = call();
    if (message == WM_NCDESTROY) RemoveWindowSubclass(window, self, id);
    return result;
}

LRESULT CALLBACK DispatchToProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR id, DWORD_PTR) {
    return CallAndLeaveOnDestroy(window, message, DispatchToProcedure, id, [&] {
        // The id is the hook's own WNDPROC cast back, as AddHook stored it through KeyOf.
        return reinterpret_cast<WNDPROC>(id)(window, message, wParam, lParam);
    });
}

LRESULT CALLBACK DispatchWithContext(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR id, DWORD_PTR context) {
    return CallAndLeaveOnDestroy(window, message, DispatchWithContext, id, [&] {
        return reinterpret_cast<ContextHook>(id)(window, message, wParam, lParam, context);
    });
}

}  // namespace

bool AddHook(HWND window, WNDPROC hook) {
    if (!window || !hook || HasHook(window, hook)) return false;
    return SetWindowSubclass(window, DispatchToProcedure, KeyOf(hook), 0) != FALSE;
}

bool AddHook(HWND window, ContextHook hook, std::uintptr_t context) {
    if (!window || !hook) return false;
    // SetWindowSubclass with an existing procedure and id would only replace its context, so this
    // check makes a second add of the same hook return false and keeps the first context.
    if (FindSubclass(window, DispatchWithContext, KeyOf(hook))) return false;
    return SetWindowSubclass(window, DispatchWithContext, KeyOf(hook), context) != FALSE;
}

void RemoveHook(HWND window, WNDPROC hook) {
    if (window && hook) RemoveWindowSubclass(window, DispatchToProcedure, KeyOf(hook));
}

bool HasHook(HWND window, WNDPROC hook) {
    return window && hook && FindSubclass(window, DispatchToProcedure, KeyOf(hook));
}

// Meaningful only inside a hook call, where DefSubclassProc hands the message to the next subclass
// or to the window's own procedure.
LRESULT CallNextHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefSubclassProc(window, message, wParam, lParam);
}

WindowHook::~WindowHook() {
    Detach();
}

bool WindowHook::Attach(HWND window, Handler handler) {
    // Detaching first keeps each WindowHook on at most one window.
    Detach();
    if (!IsWindow(window) || !handler) return false;
    handler_ = std::move(handler);
    if (!SetWindowSubclass(window, Dispatch, reinterpret_cast<UINT_PTR>(this),
                           reinterpret_cast<DWORD_PTR>(this))) {
        // A failed subclass leaves the object empty and detached, as it was before the call.
        handler_ = nullptr;
        return false;
    }
    window_ = window;
    return true;
}

void WindowHook::Detach() {
    if (!window_) return;
    RemoveWindowSubclass(window_, Dispatch, reinterpret_cast<UINT_PTR>(this));
    window_ = nullptr;
}

LRESULT CALLBACK WindowHook::Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                      UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<WindowHook*>(data);
    // A copy: the handler may detach (and so replace) itself while it runs.
    const Handler handler = self->handler_;
    const LRESULT result = handler ? handler(window, message, wParam, lParam)
                                   : DefSubclassProc(window, message, wParam, lParam);
    // Detaching after the handler lets it see WM_NCDESTROY; window_ is then null, so the
    // destructor has nothing left to remove.
    if (message == WM_NCDESTROY) self->Detach();
    return result;
}

}  // namespace qinghe
