#include "skin/stripe_tile.h"

namespace qinghe::skin {

namespace {

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr int kRowBytes = 4;  // one 3-byte pixel, padded to a multiple of 4

void PutLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// One pixel row of the file: blue, green, red, and the padding.
void PutRow(std::vector<std::uint8_t>& out, std::uint32_t colour) {
    out.push_back(static_cast<std::uint8_t>(colour >> 16));
    out.push_back(static_cast<std::uint8_t>(colour >> 8));
    out.push_back(static_cast<std::uint8_t>(colour));
    out.push_back(0);
}

}  // namespace

std::vector<std::uint8_t> StripeTileBitmap(int rowHeight, std::uint32_t stripe,
                                           std::uint32_t background) {
    if (rowHeight < 1) return {};
    const int height = 2 * rowHeight;
    const auto pixelBytes = static_cast<std::uint32_t>(kRowBytes * height);
    const std::uint32_t offset = kFileHeaderSize + kInfoHeaderSize;
    std::vector<std::uint8_t> out;
    out.reserve(offset + pixelBytes);
    out.push_back('B');
    out.push_back('M');
    PutLittleEndian(out, offset + pixelBytes, 4);
    PutLittleEndian(out, 0, 4);  // reserved
    PutLittleEndian(out, offset, 4);
    PutLittleEndian(out, kInfoHeaderSize, 4);
    PutLittleEndian(out, 1, 4);                                   // width
    PutLittleEndian(out, static_cast<std::uint32_t>(height), 4);  // positive: bottom row first
    PutLittleEndian(out, 1, 2);                                   // planes
    PutLittleEndian(out, 24, 2);                                  // bits per pixel
    PutLittleEndian(out, 0, 4);                                   // no compression
    PutLittleEndian(out, pixelBytes, 4);
    PutLittleEndian(out, 2835, 4);  // 72 dots per inch, both ways
    PutLittleEndian(out, 2835, 4);
    PutLittleEndian(out, 0, 4);  // no palette
    PutLittleEndian(out, 0, 4);
    for (int row = 0; row < height; ++row)
        PutRow(out, row < rowHeight ? background : stripe);
    return out;
}

}  // namespace qinghe::skin
