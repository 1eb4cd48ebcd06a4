/*
 * Reads a picture's declared width and height from its header. The leading signature picks the
 * PNG, JPEG, GIF or BMP parser, and HasPlausibleSize compares the result with the limits. Reader's
 * byte accessors do not check bounds, so every parser calls Has before reading. JPEG segments are
 * walked up to the first frame header, and GIF blocks up to the end marker, keeping the largest
 * frame. Bytes with no known signature give nothing, and HasPlausibleSize lets them through.
 */
#include "imaging/picture_size.h"

#include <algorithm>
#include <cstdlib>

namespace qinghe::imaging {

namespace {

class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // Written as a subtraction so that a large `at` plus `count` cannot wrap around; with size 10,
    // at 8 with count 2 passes but count 3 does not.
    bool Has(size_t at, size_t count) const {
        return at <= bytes_.size() && count <= bytes_.size() - at;
    }
    std::uint32_t BigEndian(size_t at, int width) const {
        // Example: bytes 01 02 with width 2 give 258 here and 513 from LittleEndian.
        std::uint32_t value = 0;
        for (int i = 0; i < width; ++i)
            value = (value << 8) | bytes_[at + i];
        return value;
    }
    std::uint32_t LittleEndian(size_t at, int width) const {
        std::uint32_t value = 0;
        for (int i = width - 1; i >= 0; --i)
            value = (value << 8) | bytes_[at + i];
        return value;
    }
    bool StartsWith(std::span<const std::uint8_t> prefix) const {
        return Has(0, prefix.size()) && std::equal(prefix.begin(), prefix.end(), bytes_.begin());
    }
    std::uint8_t operator[](size_t at) const { return bytes_[at]; }
    size_t Size() const { return bytes_.size(); }

  private:
    std::span<const std::uint8_t> bytes_;
};

constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t kJpegStart[] = {0xFF, 0xD8};
constexpr std::uint8_t kGif87[] = {'G', 'I', 'F', '8', '7', 'a'};
constexpr std::uint8_t kGif89[] = {'G', 'I', 'F', '8', '9', 'a'};
constexpr std::uint8_t kBmpStart[] = {'B', 'M'};

std::optional<PictureSize> PngSize(const Reader& r) {
    // The first chunk is the header: length, "IHDR", width, height.
    if (!r.Has(8, 16) || r.BigEndian(12, 4) != 0x49484452) return std::nullopt;
    // Bytes 8 to 23 are checked first; width and height are then read as four big-endian bytes at
    // 16 and 20.
    return PictureSize{r.BigEndian(16, 4), r.BigEndian(20, 4)};
}

bool IsFrameHeader(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

std::optional<PictureSize> JpegSize(const Reader& r) {
    size_t at = 2;
    for (;;) {
        if (!r.Has(at, 2) || r[at] != 0xFF) return std::nullopt;
        const std::uint8_t marker = r[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if ((marker >= 0xD0 && marker <= 0xD8) || marker == 0x01) {  // no length
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA || !r.Has(at + 2, 2)) return std::nullopt;
        const size_t length = r.BigEndian(at + 2, 2);
        if (IsFrameHeader(marker)) {
            if (length < 7 || !r.Has(at + 4, 5)) return std::nullopt;
            // The frame header holds one byte at at+4, then the height at at+5 and the width at
            // at+7; Has(at+4, 5) covers up to at+8.
            return PictureSize{r.BigEndian(at + 7, 2), r.BigEndian(at + 5, 2)};
        }
        // A segment length counts its own two bytes but not the marker, so the next marker is at
        // at + 2 + length; a length under two is refused.
        if (length < 2) return std::nullopt;
        at += 2 + length;
    }
}

// Skips a run of GIF data sub-blocks at `at`; false when cut short.
bool SkipSubBlocks(const Reader& r, size_t& at) {
    for (;;) {
        if (!r.Has(at, 1)) return false;
        const size_t length = r[at];
        at += 1 + length;
        if (length == 0) return true;
    }
}

std::optional<PictureSize> GifSize(const Reader& r) {
    if (!r.Has(6, 7)) return std::nullopt;
    PictureSize size{r.LittleEndian(6, 2), r.LittleEndian(8, 2)};
    const std::uint8_t flags = r[10];
    // Skips the table the flags declare: with bit 0x80 set and low bits 7 it is 3 << 8 = 768
    // bytes, so the blocks start at 781.
    size_t at = 13 + ((flags & 0x80) ? 3u << ((flags & 7) + 1) : 0);
    // The frames: each image descriptor declares its own size, which the decoder allocates too.
    while (r.Has(at, 1) && r[at] != 0x3B) {
        if (r[at] == 0x21) {  // extension: label, sub-blocks
            at += 2;
            if (!SkipSubBlocks(r, at)) break;
        } else if (r[at] == 0x2C) {
            if (!r.Has(at, 10)) break;
            // A frame raises the result only where it declares more than the screen; a 100 × 100
            // screen with a 300 × 50 frame gives 300 × 100.
            size.width = std::max(size.width, r.LittleEndian(at + 5, 2));
            size.height = std::max(size.height, r.LittleEndian(at + 7, 2));
            const std::uint8_t frameFlags = r[at + 9];
            at += 10 + ((frameFlags & 0x80) ? 3u << ((frameFlags & 7) + 1) : 0);
            at += 1;  // the LZW code size
            if (!SkipSubBlocks(r, at)) break;
        } else {
            break;  // not a block the format knows; the decoder refuses it
        }
    }
    // A walk broken off by cut-short or unknown blocks still returns the largest size found so
    // far.
    return size;
}

std::optional<PictureSize> BmpSize(const Reader& r) {
    if (!r.Has(14, 4)) return std::nullopt;
    const std::uint32_t headerSize = r.LittleEndian(14, 4);
    if (headerSize == 12) {  // the old core header: 16-bit sizes
        if (!r.Has(18, 4)) return std::nullopt;
        return PictureSize{r.LittleEndian(18, 2), r.LittleEndian(20, 2)};
    }
    if (!r.Has(18, 8)) return std::nullopt;
    // The height is negative for a picture stored top-down.
    const auto height = static_cast<std::int32_t>(r.LittleEndian(22, 4));
    const auto width = static_cast<std::int32_t>(r.LittleEndian(18, 4));
    // The unsigned negation stays defined for INT32_MIN, giving 2147483648, far above the side
    // limit; -600 gives 600.
    const auto magnitude = [](std::int32_t v) {
        return v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
    };
    return PictureSize{magnitude(width), magnitude(height)};
}

}  // namespace

std::optional<PictureSize> DeclaredPictureSize(std::span<const std::uint8_t> bytes) {
    const Reader r(bytes);
    if (r.StartsWith(kPngSignature)) return PngSize(r);
    if (r.StartsWith(kJpegStart)) return JpegSize(r);
    if (r.StartsWith(kGif87) || r.StartsWith(kGif89)) return GifSize(r);
    if (r.StartsWith(kBmpStart)) return BmpSize(r);
    return std::nullopt;
}

bool HasPlausibleSize(std::span<const std::uint8_t> bytes) {
    const std::optional<PictureSize> size = DeclaredPictureSize(bytes);
    // A side over 16384 is refused first; otherwise the product decides, so 10000 × 10000 =
    // 100,000,000 exceeds 67,108,864.
    return !size || (size->width <= kMaxPictureSide && size->height <= kMaxPictureSide &&
                     std::uint64_t{size->width} * size->height <= kMaxPicturePixels);
}

}  // namespace qinghe::imaging
