// Rotating a bitmap about its centre onto a new bitmap that holds the turned picture.
#pragma once

#include <memory>
#include <optional>

#include "imaging/gdiplus.h"

namespace qinghe::imaging {

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

// The size of a width × height bitmap turned by `angleDegrees`: the extents of its rotated
// diagonals, measured between the outermost pixel centres (so 100 × 50 at 90° gives 49 × 99).
PixelSize RotatedBounds(int width, int height, float angleDegrees);

// A new 32-bit ARGB bitmap of the rotated bounds (or `size`), at the source's resolution, with
// the source drawn turned about the centre; filled with `fill` first and drawn with
// `interpolation` when given. Null when GDI+ fails.
std::unique_ptr<Gdiplus::Bitmap> Rotate(
    Gdiplus::Bitmap& source, float angleDegrees, std::optional<Gdiplus::ARGB> fill = {},
    std::optional<Gdiplus::InterpolationMode> interpolation = {},
    std::optional<PixelSize> size = {});

}  // namespace qinghe::imaging
