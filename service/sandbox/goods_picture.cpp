#include "service/sandbox/goods_picture.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace qinghe::service {

namespace {

void AppendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

// A PNG chunk: length, type, data and the CRC over type and data.
void AppendChunk(std::string& png, std::string_view type, const std::string& data) {
    AppendBigEndian(png, static_cast<std::uint32_t>(data.size()));
    std::string typed = std::string(type) + data;
    png += typed;
    auto crc =
        crc32(0L, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
    AppendBigEndian(png, static_cast<std::uint32_t>(crc));
}

std::uint8_t Channel(std::uint32_t colour, int shift, int change) {
    return static_cast<std::uint8_t>(
        std::clamp(static_cast<int>((colour >> shift) & 0xFF) + change, 0, 255));
}

// Rows of RGB pixels, each behind PNG's filter byte 0: a light-to-dark backdrop in the goods'
// colour with a white disc and a darker band whose place depends on the goods number.
std::string DrawPixels(const Goods& goods) {
    const int size = kGoodsPictureSize;
    const int discX = 28 + goods.id % 40;
    const int discY = 30 + (goods.id / 7) % 36;
    const int discRadius = 14 + goods.id % 9;
    const int bandTop = 60 + (goods.id / 3) % 24;
    std::string pixels;
    pixels.reserve(static_cast<size_t>(size * (size * 3 + 1)));
    for (int y = 0; y < size; ++y) {
        pixels += '\0';
        for (int x = 0; x < size; ++x) {
            int light = 40 - (x + y) * 50 / (2 * size);
            int dx = x - discX;
            int dy = y - discY;
            bool disc = dx * dx + dy * dy <= discRadius * discRadius;
            bool band = y >= bandTop && y < bandTop + 8;
            int change = disc ? 255 : band ? light - 70 : light;
            for (int shift : {16, 8, 0})
                pixels += static_cast<char>(Channel(goods.colour, shift, change));
        }
    }
    return pixels;
}

}  // namespace

std::string GoodsPicturePng(const Goods& goods) {
    std::string header;
    AppendBigEndian(header, kGoodsPictureSize);
    AppendBigEndian(header, kGoodsPictureSize);
    header +=
        std::string{8, 2, 0, 0, 0};  // 8 bits per channel, RGB, deflate, no filter, no interlace

    std::string pixels = DrawPixels(goods);
    uLongf compressedSize = compressBound(static_cast<uLong>(pixels.size()));
    std::string compressed(compressedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(compressed.data()), &compressedSize,
                  reinterpret_cast<const Bytef*>(pixels.data()), static_cast<uLong>(pixels.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("picture compression failed");
    compressed.resize(compressedSize);

    std::string png = "\x89PNG\r\n\x1A\n";
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "IDAT", compressed);
    AppendChunk(png, "IEND", {});
    return png;
}

}  // namespace qinghe::service
