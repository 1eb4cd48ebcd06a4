// RAII owners for the Win32 handles the client uses. Every handle we create is held by one of these
// from the moment it exists, so that an early return never leaks a GDI object, a DC or a window.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <utility>

namespace qinghe {

// Owns one handle of type H, released by Traits::Release; Traits::Invalid() is the empty value.
template <typename H, typename Traits>
class UniqueHandle {
  public:
    UniqueHandle() = default;
    explicit UniqueHandle(H handle) : handle_(handle) {}
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    ~UniqueHandle() { Reset(); }

    H Get() const { return handle_; }
    explicit operator bool() const { return handle_ != Traits::Invalid(); }
    H Release() { return std::exchange(handle_, Traits::Invalid()); }
    void Reset(H handle = Traits::Invalid()) {
        if (handle_ != Traits::Invalid()) Traits::Release(handle_);
        handle_ = handle;
    }

  private:
    H handle_ = Traits::Invalid();
};

namespace handle_traits {
template <typename H>
struct GdiObject {
    static H Invalid() { return nullptr; }
    static void Release(H h) { DeleteObject(h); }
};
struct MemoryDc {
    static HDC Invalid() { return nullptr; }
    static void Release(HDC h) { DeleteDC(h); }
};
struct Window {
    static HWND Invalid() { return nullptr; }
    static void Release(HWND h) { DestroyWindow(h); }
};
struct KernelHandle {
    static HANDLE Invalid() { return nullptr; }
    static void Release(HANDLE h) { CloseHandle(h); }
};
struct Icon {
    static HICON Invalid() { return nullptr; }
    static void Release(HICON h) { DestroyIcon(h); }
};
struct Menu {
    static HMENU Invalid() { return nullptr; }
    static void Release(HMENU h) { DestroyMenu(h); }
};
struct RegistryKey {
    static HKEY Invalid() { return nullptr; }
    static void Release(HKEY h) { RegCloseKey(h); }
};
struct ImageList {
    static HIMAGELIST Invalid() { return nullptr; }
    static void Release(HIMAGELIST h) { ImageList_Destroy(h); }
};
}  // namespace handle_traits

using UniqueBitmap = UniqueHandle<HBITMAP, handle_traits::GdiObject<HBITMAP>>;
using UniqueBrush = UniqueHandle<HBRUSH, handle_traits::GdiObject<HBRUSH>>;
using UniqueFont = UniqueHandle<HFONT, handle_traits::GdiObject<HFONT>>;
using UniquePen = UniqueHandle<HPEN, handle_traits::GdiObject<HPEN>>;
using UniqueRegion = UniqueHandle<HRGN, handle_traits::GdiObject<HRGN>>;
using UniqueMemoryDc = UniqueHandle<HDC, handle_traits::MemoryDc>;
using UniqueWindow = UniqueHandle<HWND, handle_traits::Window>;
using UniqueKernelHandle = UniqueHandle<HANDLE, handle_traits::KernelHandle>;
using UniqueIcon = UniqueHandle<HICON, handle_traits::Icon>;
using UniqueMenu = UniqueHandle<HMENU, handle_traits::Menu>;
using UniqueRegistryKey = UniqueHandle<HKEY, handle_traits::RegistryKey>;
using UniqueImageList = UniqueHandle<HIMAGELIST, handle_traits::ImageList>;

// A DC from GetDC/GetWindowDC, given back with ReleaseDC.
class WindowDc {
  public:
    explicit WindowDc(HWND window, bool wholeWindow = false)
        : window_(window), dc_(wholeWindow ? GetWindowDC(window) : GetDC(window)) {}
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    ~WindowDc() {
        if (dc_) ReleaseDC(window_, dc_);
    }
    HDC Get() const { return dc_; }

  private:
    HWND window_;
    HDC dc_;
};

// BeginPaint … EndPaint for one WM_PAINT.
class PaintDc {
  public:
    explicit PaintDc(HWND window) : window_(window) { BeginPaint(window_, &paint_); }
    PaintDc(const PaintDc&) = delete;
    PaintDc& operator=(const PaintDc&) = delete;
    ~PaintDc() { EndPaint(window_, &paint_); }
    HDC Get() const { return paint_.hdc; }
    const RECT& Dirty() const { return paint_.rcPaint; }

  private:
    HWND window_;
    PAINTSTRUCT paint_{};
};

// Selects an object into a DC for the lifetime of this value and selects the previous one back.
class SelectedObject {
  public:
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;
    ~SelectedObject() {
        if (previous_ && previous_ != HGDI_ERROR) SelectObject(dc_, previous_);
    }

  private:
    HDC dc_;
    HGDIOBJ previous_;
};

}  // namespace qinghe
