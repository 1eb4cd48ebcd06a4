/*
 * A Picture holds its own 32-bit premultiplied copy of a decoded image. FromBytes builds that
 * copy. Render scales it into a top-down DIB section through a GDI+ bitmap that writes straight
 * into the DIB's bits. Draw keeps that rendering between calls of the same size and alpha-blends
 * it onto the target DC.
 */
#include "forms/picture.h"

#include <climits>
#include <cstdint>
#include <span>

#include "imaging/gdiplus.h"
#include "imaging/image.h"
#include "util/win/win32_check.h"

namespace qinghe::forms {

Picture::Picture(std::unique_ptr<Gdiplus::Bitmap> bitmap, int width, int height)
    : bitmap_(std::move(bitmap)), width_(width), height_(height) {}

Picture::~Picture() = default;

std::unique_ptr<Picture> Picture::FromBytes(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > UINT_MAX) return nullptr;
    imaging::Image decoded;
    if (!decoded.LoadFromBytes(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())))
        return nullptr;
    const int width = decoded.Width();
    const int height = decoded.Height();
    if (width == 0 || height == 0) return nullptr;

    // Drawing the decoded image into a fresh bitmap makes the copy independent of `decoded`, which
    // is destroyed when this returns.
    auto copy = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppPARGB);
    if (copy->GetLastStatus() != Gdiplus::Ok) return nullptr;
    {
        Gdiplus::Graphics graphics(copy.get());
        if (graphics.GetLastStatus() != Gdiplus::Ok) return nullptr;
        if (graphics.DrawImage(decoded.Native(), 0, 0, width, height) != Gdiplus::Ok)
            return nullptr;
    }
    return std::unique_ptr<Picture>(new Picture(std::move(copy), width, height));
}

UniqueBitmap Picture::Render(int width, int height) const {
    if (width <= 0 || height <= 0) return {};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down, like GDI+'s scan lines
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    UniqueBitmap target(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!target) return {};
    {
        // A stride of width × 4 matches a 32-bit DIB row, which needs no padding, so GDI+ draws
        // straight into the DIB's pixels; a 100-pixel row is 400 bytes.
        Gdiplus::Bitmap surface(width, height, width * 4, PixelFormat32bppPARGB,
                                static_cast<BYTE*>(bits));
        if (surface.GetLastStatus() != Gdiplus::Ok) return {};
        Gdiplus::Graphics graphics(&surface);
        if (graphics.GetLastStatus() != Gdiplus::Ok) return {};
        graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
        graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        // Scaling samples beyond the picture's edge; mirrored pixels there keep the edge from
        // fading into the background.
        Gdiplus::ImageAttributes attributes;
        if (attributes.GetLastStatus() != Gdiplus::Ok) return {};
        attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY, Gdiplus::Color(0), FALSE);
        graphics.DrawImage(bitmap_.get(), Gdiplus::Rect(0, 0, width, height), 0, 0, width_, height_,
                           Gdiplus::UnitPixel, &attributes);
    }
    // GdiFlush completes any batched GDI work before the DIB is handed on.
    GdiFlush();
    return target;
}

void Picture::Draw(HDC dc, const RECT& target) const {
    int width = target.right - target.left;
    int height = target.bottom - target.top;
    // A change of size, as from 200×100 to 240×100, renders again, while repeated paints at one
    // size reuse the DIB. A failed render leaves rendered_ empty and is tried again on the next
    // Draw.
    if (!rendered_ || renderedSize_.cx != width || renderedSize_.cy != height) {
        rendered_ = Render(width, height);
        renderedSize_ = {width, height};
    }
    if (!rendered_) return;
    UniqueMemoryDc memory(Win32Checked(CreateCompatibleDC(dc), "CreateCompatibleDC"));
    if (!memory) return;
    SelectedObject selected(memory.Get(), rendered_.Get());
    // AC_SRC_ALPHA blends by the per-pixel premultiplied alpha the render produced; a constant
    // alpha of 255 adds no further fade.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dc, target.left, target.top, width, height, memory.Get(), 0, 0, width, height,
               blend);
}

}  // namespace qinghe::forms
