/*
 * Decodes picture bytes with GDI+'s flat API into a premultiplied 32-bit bitmap that Picture owns,
 * then draws it scaled through a cached DIB section. FromBytes starts GDI+ once and decodes from a
 * memory stream. It then redraws the result into a bitmap of its own, so the decoded image and its
 * stream can be released. Draw asks Render for a new DIB only when the target size differs from
 * the cached one, then alpha-blends it. The deleters release each GDI+ object and the stream on
 * every early return.
 */
#include "app/forms/picture.h"

#include <objidl.h>
#include <shlwapi.h>

#include <gdiplus.h>

namespace qinghe::forms {

namespace gdip = Gdiplus::DllExports;

namespace {

// GDI+ stays started from the first picture to the end of the process.
class GdiplusSession {
  public:
    // If startup fails, started_ stays false and every later FromBytes returns nothing.
    GdiplusSession() {
        Gdiplus::GdiplusStartupInput input;
        started_ = Gdiplus::GdiplusStartup(&token_, &input, nullptr) == Gdiplus::Ok;
    }
    ~GdiplusSession() {
        if (started_) Gdiplus::GdiplusShutdown(token_);
    }
    bool Started() const { return started_; }

  private:
    ULONG_PTR token_ = 0;
    bool started_ = false;
};

bool EnsureGdiplus() {
    // Built on the first call and destroyed at static destruction, which shuts GDI+ down after all
    // pictures.
    static GdiplusSession session;
    return session.Started();
}

struct ImageDeleter {
    void operator()(Gdiplus::GpImage* image) const { gdip::GdipDisposeImage(image); }
};
using UniqueImage = std::unique_ptr<Gdiplus::GpImage, ImageDeleter>;

struct GraphicsDeleter {
    void operator()(Gdiplus::GpGraphics* graphics) const { gdip::GdipDeleteGraphics(graphics); }
};
using UniqueGraphics = std::unique_ptr<Gdiplus::GpGraphics, GraphicsDeleter>;

struct AttributesDeleter {
    void operator()(Gdiplus::GpImageAttributes* attributes) const {
        gdip::GdipDisposeImageAttributes(attributes);
    }
};

struct StreamRelease {
    void operator()(IStream* stream) const { stream->Release(); }
};

}  // namespace

std::unique_ptr<Picture> Picture::FromBytes(std::string_view bytes) {
    // SHCreateMemStream takes a UINT length, so larger inputs are refused rather than truncated.
    if (bytes.empty() || bytes.size() > UINT_MAX || !EnsureGdiplus()) return nullptr;
    std::unique_ptr<IStream, StreamRelease> stream(SHCreateMemStream(
        reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size())));
    if (!stream) return nullptr;

    Gdiplus::GpBitmap* decodedBitmap = nullptr;
    if (gdip::GdipCreateBitmapFromStream(stream.get(), &decodedBitmap) != Gdiplus::Ok)
        return nullptr;
    UniqueImage decoded(decodedBitmap);
    UINT width = 0, height = 0;
    gdip::GdipGetImageWidth(decoded.get(), &width);
    gdip::GdipGetImageHeight(decoded.get(), &height);
    // A picture with no pixels is refused, so width_ and height_ are always at least 1.
    if (width == 0 || height == 0) return nullptr;

    Gdiplus::GpBitmap* copyBitmap = nullptr;
    // Stride 0 and a null buffer let GDI+ allocate the pixels itself. PARGB is the premultiplied
    // form that AlphaBlend with AC_SRC_ALPHA expects.
    if (gdip::GdipCreateBitmapFromScan0(static_cast<INT>(width), static_cast<INT>(height), 0,
                                        PixelFormat32bppPARGB, nullptr, &copyBitmap) != Gdiplus::Ok)
        return nullptr;
    UniqueImage copy(copyBitmap);
    Gdiplus::GpGraphics* graphicsPointer = nullptr;
    if (gdip::GdipGetImageGraphicsContext(copy.get(), &graphicsPointer) != Gdiplus::Ok)
        return nullptr;
    UniqueGraphics graphics(graphicsPointer);
    if (gdip::GdipDrawImageRectI(graphics.get(), decoded.get(), 0, 0, static_cast<INT>(width),
                                 static_cast<INT>(height)) != Gdiplus::Ok)
        return nullptr;
    // The graphics context is released before ownership of the copy passes to Picture.
    graphics.reset();
    return std::unique_ptr<Picture>(
        new Picture(copy.release(), static_cast<int>(width), static_cast<int>(height)));
}

Picture::~Picture() {
    gdip::GdipDisposeImage(static_cast<Gdiplus::GpImage*>(bitmap_));
}

UniqueBitmap Picture::Render(int width, int height) const {
    // No size gives no bitmap. Draw then draws nothing and tries again on its next call.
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

    Gdiplus::GpBitmap* surfacePointer = nullptr;
    // Wraps the DIB's own bits with a stride of width × 4 bytes for 32 bits per pixel, so drawing
    // on the surface writes straight into the DIB.
    if (gdip::GdipCreateBitmapFromScan0(width, height, width * 4, PixelFormat32bppPARGB,
                                        static_cast<BYTE*>(bits), &surfacePointer) != Gdiplus::Ok)
        return {};
    UniqueImage surface(surfacePointer);
    Gdiplus::GpGraphics* graphicsPointer = nullptr;
    if (gdip::GdipGetImageGraphicsContext(surface.get(), &graphicsPointer) != Gdiplus::Ok)
        return {};
    UniqueGraphics graphics(graphicsPointer);
    gdip::GdipSetInterpolationMode(graphics.get(), Gdiplus::InterpolationModeHighQualityBicubic);
    gdip::GdipSetPixelOffsetMode(graphics.get(), Gdiplus::PixelOffsetModeHalf);
    // Scaling samples beyond the picture's edge; mirrored pixels there keep the edge from fading
    // into the background.
    Gdiplus::GpImageAttributes* attributesPointer = nullptr;
    if (gdip::GdipCreateImageAttributes(&attributesPointer) != Gdiplus::Ok) return {};
    std::unique_ptr<Gdiplus::GpImageAttributes, AttributesDeleter> attributes(attributesPointer);
    gdip::GdipSetImageAttributesWrapMode(attributes.get(), Gdiplus::WrapModeTileFlipXY, 0, FALSE);
    // Maps the whole picture (width_ × height_) onto the whole DIB, for example 640 × 480 scaled
    // to 320 × 240.
    gdip::GdipDrawImageRectRectI(graphics.get(), static_cast<Gdiplus::GpImage*>(bitmap_), 0, 0,
                                 width, height, 0, 0, width_, height_, Gdiplus::UnitPixel,
                                 attributes.get(), nullptr, nullptr);
    // GDI+ is released and GDI flushed before the DIB is returned, so its bits are complete when
    // GDI reads them.
    graphics.reset();
    surface.reset();
    GdiFlush();
    return target;
}

void Picture::Draw(HDC dc, const RECT& target) const {
    int width = target.right - target.left;
    int height = target.bottom - target.top;
    // A repeated 100 × 50 target reuses the cached DIB, while a 120 × 50 target renders a new one.
    if (!rendered_ || renderedSize_.cx != width || renderedSize_.cy != height) {
        rendered_ = Render(width, height);
        renderedSize_ = {width, height};
    }
    if (!rendered_) return;
    UniqueMemoryDc memory(CreateCompatibleDC(dc));
    SelectedObject selected(memory.Get(), rendered_.Get());
    // Source constant alpha is 255, so only the per-pixel premultiplied alpha decides the blend.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dc, target.left, target.top, width, height, memory.Get(), 0, 0, width, height,
               blend);
}

}  // namespace qinghe::forms
