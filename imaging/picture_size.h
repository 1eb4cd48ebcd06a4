// The size a picture declares in its header, read before any decoder sees the bytes. Decoders
// allocate by the declared size whatever the file really holds, and some overflow doing so (a JPEG
// that declares 34464 × 34464 pixels writes past its buffer in the platform's decoder), so pictures
// from outside are measured first and refused when they declare more than the program ever draws.
// Portable: the headers of JPEG, PNG, GIF and BMP, the formats the program reads.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace qinghe::imaging {

struct PictureSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Far above any photo a user picks as a background, far below what overflows a decoder.
inline constexpr std::uint32_t kMaxPictureSide = 16384;
inline constexpr std::uint64_t kMaxPicturePixels = 64ull * 1024 * 1024;

// The declared width and height of a JPEG (its first frame header), PNG, GIF (the largest of its
// logical screen and of every frame) or BMP; nothing for other bytes or a header cut short.
std::optional<PictureSize> DeclaredPictureSize(std::span<const std::uint8_t> bytes);

// False when the bytes declare a picture wider or higher than kMaxPictureSide or of more than
// kMaxPicturePixels pixels; true for anything else (other formats are left to the decoder).
bool HasPlausibleSize(std::span<const std::uint8_t> bytes);

}  // namespace qinghe::imaging
