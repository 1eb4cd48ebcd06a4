#include "skin/memory_canvas.h"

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
    return UniqueBitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
}

bool MemoryCanvas::Resize(int width, int height) {
    if (!dc_) {
        dc_.Reset(CreateCompatibleDC(nullptr));
        if (!dc_) return false;
    }
    UniqueBitmap bitmap = CreateArgbBitmap(width, height);
    if (!bitmap) return false;
    HGDIOBJ out = SelectObject(dc_.Get(), bitmap.Get());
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
