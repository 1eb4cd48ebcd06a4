// Memory DCs that hold a copy of what lies behind a control, made for one paint and released at
// its end. Every such DC is listed in the program-wide MemoryDCTable with its bitmap and the object
// it replaced, so ReleaseMemoryDC can undo exactly what SnapshotBackground did.
#pragma once

#include <windows.h>

namespace qinghe::skin {

// Lists a memory DC; listing one again replaces its bitmap and previous object.
void RegisterMemoryDC(HDC dc, HBITMAP bitmap, HGDIOBJ previousObject);
// Selects the previous object back, deletes the bitmap and the DC and forgets the entry. False for
// a DC that is not listed.
bool ReleaseMemoryDC(HDC dc);
int MemoryDCCount();

// A memory DC with a 32-bit bitmap of `rect`'s size (rect in `control`'s client coordinates)
// holding the skin behind that part of the control: the back buffer of the skinned window it lies
// on, a panel host's surface, tinted by group panels on the way. Null when no skinned window,
// group panel or panel host lies above the control. Released with ReleaseMemoryDC.
HDC SnapshotBackground(HWND control, const RECT& rect);

// Owns one SnapshotBackground: for the length of a paint, or as a painter's back buffer.
class BackgroundSnapshot {
  public:
    BackgroundSnapshot() = default;
    BackgroundSnapshot(HWND control, const RECT& rect) : dc_(SnapshotBackground(control, rect)) {}
    BackgroundSnapshot(BackgroundSnapshot&& other) noexcept : dc_(other.dc_) {
        other.dc_ = nullptr;
    }
    BackgroundSnapshot& operator=(BackgroundSnapshot&& other) noexcept {
        if (this != &other) {
            Reset();
            dc_ = other.dc_;
            other.dc_ = nullptr;
        }
        return *this;
    }
    ~BackgroundSnapshot() { Reset(); }
    void Reset() {
        if (dc_) ReleaseMemoryDC(dc_);
        dc_ = nullptr;
    }
    HDC Get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

  private:
    HDC dc_ = nullptr;
};

}  // namespace qinghe::skin
