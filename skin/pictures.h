// Preparing background pictures when they are set (never while painting): their average colour,
// the faded edges of pictures placed at a corner, and the mirrored strip of the tiling placement.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "imaging/gdiplus.h"
#include "skin/window_record.h"

namespace qinghe::skin {

// The average of 2000 pixels taken at random positions of the picture, as a COLORREF whose top
// byte is 0xFF. None when the bytes do not decode.
std::optional<COLORREF> AverageColour(std::span<const std::uint8_t> picture);

// The picture with its right (TopLeft) or left (TopRight) band and its bottom band, each
// floor(width × 0.3) wide, faded into `colour`, encoded as PNG. Empty when it does not decode.
Bytes FadePictureEdges(std::span<const std::uint8_t> picture, COLORREF colour, ImageMode mode);

// A strip `width` wide and as high as the picture: copies side by side from the left, every
// second one mirrored left-to-right.
std::unique_ptr<Gdiplus::Bitmap> BuildMirroredStrip(Gdiplus::Image& picture, int width);

// The picture as it is stored for a placement: faded for the two corner placements, unchanged
// otherwise.
Bytes PreparePicture(std::span<const std::uint8_t> picture, COLORREF baseColour, ImageMode mode);

}  // namespace qinghe::skin
