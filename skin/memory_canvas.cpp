#include "skin/memory_canvas.h"
#include "util/win/win32_check.h"

namespace qinghe::skin {

UniqueBitmap CreateArgbBitmap(int width, int height) {
    if (width <= 0 || height <= 0) return UniqueBitmap();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    return UniqueBitmap(Win32Checked(
        CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), "CreateDIBSection"));
}

bool MemoryCanvas::Resize(int width, int height) {
    if (!dc_) {
        dc_.Reset(Win32Checked(CreateCompatibleDC(nullptr), "CreateCompatibleDC"));
        if (!dc_) return false;
    }
    UniqueBitmap bitmap = CreateArgbBitmap(width, height);
    if (!bitmap) return false;
    // Not selected, the new bitmap would be kept while drawing still went to the old one.
    HGDIOBJ out = Win32Checked(SelectObject(dc_.Get(), bitmap.Get()), "SelectObject");
    if (!out) return false;
    if (!bitmap_) first_ = out;  // otherwise `out` is our previous bitmap, deleted just below
    bitmap_ = std::move(bitmap);
    width_ = width;
    height_ = height;
    return true;
}

void MemoryCanvas::Release() {
    if (dc_ && bitmap_ && first_) SelectObject(dc_.Get(), first_);
    bitmap_.Reset();
    dc_.Reset();
    first_ = nullptr;
    width_ = height_ = 0;
}

}  // namespace qinghe::skin
