// One way to hook a window's messages: comctl32's SetWindowSubclass, never a swap of the window
// procedure. Each hook sits in the window's own chain, so hooks may be added and removed in any
// order without cutting off the ones stacked above or below them, and the chain falls back by
// itself when the window is destroyed.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

namespace qinghe {

// A plain window procedure used as a hook: it handles what it wants and passes the rest on with
// CallNextHook. A procedure is hooked at most once per window; it is its own key.
bool AddHook(HWND window, WNDPROC hook);
void RemoveHook(HWND window, WNDPROC hook);
bool HasHook(HWND window, WNDPROC hook);

// A hook that is handed a value of its own with every message (the form it reports to, say).
using ContextHook = LRESULT(CALLBACK*)(HWND, UINT, WPARAM, LPARAM, std::uintptr_t context);
bool AddHook(HWND window, ContextHook hook, std::uintptr_t context);

// The rest of the chain below the hook now running (DefSubclassProc). Only valid inside a hook.
LRESULT CallNextHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// A hook bound to an object: messages reach `handler` while attached. Detaching (or the
// destructor, or the window's destruction) takes the hook out of the chain.
class WindowHook {
  public:
    using Handler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

    WindowHook() = default;
    ~WindowHook();
    WindowHook(const WindowHook&) = delete;
    WindowHook& operator=(const WindowHook&) = delete;

    bool Attach(HWND window, Handler handler);
    void Detach();
    HWND Window() const { return window_; }

  private:
    static LRESULT CALLBACK Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR id, DWORD_PTR data);

    HWND window_ = nullptr;
    Handler handler_;
};

}  // namespace qinghe
