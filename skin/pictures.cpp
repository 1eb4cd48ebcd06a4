/*
 * Turns encoded picture bytes into the forms the skin keeps for a background: a sampled average
 * colour, a copy whose edges fade into a base colour, and a strip of side-by-side copies. Each
 * function decodes its own input and returns nothing, or an empty result, when decoding fails.
 * PreparePicture chooses by placement: it fades the picture only for the two corner placements.
 */
#include "skin/pictures.h"

#include <cmath>
#include <random>

#include "imaging/encoders.h"
#include "imaging/image.h"
#include "skin/drawing.h"

namespace qinghe::skin {

namespace {
constexpr int kAverageSamples = 2000;
// Share of the width used as the fade band: a 500-pixel-wide picture gets a band of floor(150.0) =
// 150.
constexpr double kFadeBandShare = 0.3;
}  // namespace

std::optional<COLORREF> AverageColour(std::span<const std::uint8_t> picture) {
    imaging::Image image(picture);
    if (!image) return std::nullopt;
    const int width = image.Width();
    const int height = image.Height();
    // A fixed seed: the same picture always gives the same colour.
    std::mt19937 random(20100101);
    // Both bounds are inclusive, so any pixel, edges included, can be drawn.
    std::uniform_int_distribution<int> column(0, width - 1);
    std::uniform_int_distribution<int> row(0, height - 1);
    long long red = 0, green = 0, blue = 0;
    for (int i = 0; i < kAverageSamples; ++i) {
        Gdiplus::Color pixel;
        image.Native()->GetPixel(column(random), row(random), &pixel);
        red += pixel.GetR();
        green += pixel.GetG();
        blue += pixel.GetB();
    }
    // The top byte is forced to 0xFF on top of the RGB value.
    return 0xFF000000 | RGB(red / kAverageSamples, green / kAverageSamples, blue / kAverageSamples);
}

Bytes FadePictureEdges(std::span<const std::uint8_t> picture, COLORREF colour, ImageMode mode) {
    imaging::Image source(picture);
    if (!source) return {};
    const int width = source.Width();
    const int height = source.Height();
    // The picture is drawn into a fresh 32-bit ARGB bitmap of the same size so the fades can blend
    // over it. The Graphics lives in an inner scope so its drawing ends before the bitmap is
    // encoded.
    Gdiplus::Bitmap faded(width, height, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics graphics(&faded);
        graphics.SetCompositingQuality(Gdiplus::CompositingQualityGammaCorrected);
        graphics.DrawImage(source.Native(), 0, 0, width, height);
        const int band = static_cast<int>(std::floor(width * kFadeBandShare));
        const Gdiplus::Color clearWhite(ToArgb(0xFFFFFF, 0));
        const Gdiplus::Color opaque(ToArgb(colour));
        // TopLeft fades the right band from transparent white to the opaque colour at the right
        // edge; any other mode fades the left band, opaque at the left edge.
        if (mode == ImageMode::TopLeft) {
            Gdiplus::LinearGradientBrush side(Gdiplus::Point(width - band, 0),
                                              Gdiplus::Point(width, 0), clearWhite, opaque);
            graphics.FillRectangle(&side, width - band + 1, 0, band, height);
        } else {
            Gdiplus::LinearGradientBrush side(Gdiplus::Point(0, 0), Gdiplus::Point(band, 0), opaque,
                                              clearWhite);
            graphics.FillRectangle(&side, 0, 0, band, height);
        }
        // The bottom band takes the same depth, worked out from the width, and runs from the
        // colour at zero alpha down to the opaque colour at the last row.
        Gdiplus::LinearGradientBrush bottom(Gdiplus::Point(0, height - band),
                                            Gdiplus::Point(0, height),
                                            Gdiplus::Color(ToArgb(colour, 0)), opaque);
        graphics.FillRectangle(&bottom, 0, height - band + 1, width, band);
    }
    return imaging::SaveToBytes(faded, imaging::kPngFormat);
}

std::unique_ptr<Gdiplus::Bitmap> BuildMirroredStrip(Gdiplus::Image& picture, int width) {
    const int pictureWidth = static_cast<int>(picture.GetWidth());
    const int pictureHeight = static_cast<int>(picture.GetHeight());
    // Returns null for a non-positive width or picture size, and when the picture cannot be
    // cloned.
    if (width <= 0 || pictureWidth <= 0 || pictureHeight <= 0) return nullptr;
    auto strip = std::make_unique<Gdiplus::Bitmap>(width, pictureHeight, PixelFormat32bppARGB);
    std::unique_ptr<Gdiplus::Image> mirrored(picture.Clone());
    if (!mirrored) return nullptr;
    mirrored->RotateFlip(Gdiplus::RotateNoneFlipX);
    Gdiplus::Graphics graphics(strip.get());
    bool flipped = false;
    // With a picture 100 wide and a width of 250, copies go at 0 (plain), 100 (mirrored) and 200
    // (plain, cut off at 250). Each seam therefore joins matching edges.
    for (int x = 0; x < width; x += pictureWidth) {
        graphics.DrawImage(flipped ? mirrored.get() : &picture, x, 0, pictureWidth, pictureHeight);
        flipped = !flipped;
    }
    return strip;
}

Bytes PreparePicture(std::span<const std::uint8_t> picture, COLORREF baseColour, ImageMode mode) {
    // Other modes keep the bytes unchanged; a corner picture that does not decode comes back
    // empty.
    if (mode == ImageMode::TopLeft || mode == ImageMode::TopRight) {
        return FadePictureEdges(picture, baseColour, mode);
    }
    return Bytes(picture.begin(), picture.end());
}

}  // namespace qinghe::skin
