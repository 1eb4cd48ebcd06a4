// A memory DC with a 32-bit bitmap of its own selected into it: the back buffer of a skinned
// window and its caption and status caches. The bitmap that was first in the DC is selected back
// before the DC and the bitmap are deleted, as GDI requires.
#pragma once

#include <windows.h>

#include "util/win/handles.h"

namespace qinghe::skin {

// A top-down 32-bit DIB section, zero-filled; null when width or height is not positive.
UniqueBitmap CreateArgbBitmap(int width, int height);

class MemoryCanvas {
  public:
    MemoryCanvas() = default;
    MemoryCanvas(const MemoryCanvas&) = delete;
    MemoryCanvas& operator=(const MemoryCanvas&) = delete;
    ~MemoryCanvas() { Release(); }

    // Makes the DC (compatible with the screen) unless it exists, then puts a fresh width × height
    // bitmap into it, deleting the previous one. False when GDI fails.
    bool Resize(int width, int height);
    // Selects the first bitmap back, deletes the bitmap and the DC.
    void Release();

    HDC Dc() const { return dc_.Get(); }
    HBITMAP Bitmap() const { return bitmap_.Get(); }
    HGDIOBJ FirstBitmap() const { return first_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    explicit operator bool() const { return dc_ && bitmap_; }

  private:
    UniqueMemoryDc dc_;
    UniqueBitmap bitmap_;
    HGDIOBJ first_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace qinghe::skin
