// The size a picture declares, read from the headers of JPEG, PNG, GIF and BMP before a decoder
// sees them, and the refusal of sizes no decoder should be given.
#include "imaging/picture_size.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qinghe::imaging {
namespace {

// Only the low `width` bytes of value are written, most significant first, so BigEndian(13, 4)
// gives 00 00 00 0D.
std::string BigEndian(std::uint32_t value, int width) {
    std::string bytes;
    for (int i = width - 1; i >= 0; --i)
        bytes += static_cast<char>(value >> (8 * i));
    return bytes;
}
// The same bytes, least significant first, as the GIF and BMP fields store them.
std::string LittleEndian(std::uint32_t value, int width) {
    std::string bytes;
    for (int i = 0; i < width; ++i)
        bytes += static_cast<char>(value >> (8 * i));
    return bytes;
}

// The PNG signature is followed by an IHDR chunk of length 13. The trailing "CRC!" is no real
// checksum, so the size must be read without checking it.
std::string Png(std::uint32_t width, std::uint32_t height) {
    return std::string("\x89PNG\r\n\x1A\n", 8) + BigEndian(13, 4) + "IHDR" + BigEndian(width, 4) +
           BigEndian(height, 4) + std::string("\x08\x02\0\0\0", 5) + "CRC!";
}

// Start of image, an application segment, fill bytes, then the frame header `marker`.
std::string Jpeg(std::uint32_t width, std::uint32_t height, char marker = '\xC0') {
    // The segment length 16 counts its own two bytes and the 14 that follow. The three 0xFF fill
    // bytes come before the marker. In the frame header, height comes before width.
    return std::string("\xFF\xD8\xFF\xE0", 4) + BigEndian(16, 2) +
           std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14) + "\xFF\xFF\xFF" + marker +
           BigEndian(17, 2) + "\x08" + BigEndian(height, 2) + BigEndian(width, 2) +
           std::string("\x03\x01\x22\0\x02\x11\x01\x03\x11\x01", 10);
}

// A GIF whose screen is `screen` wide and high, after an extension, with one frame of `frame`.
std::string Gif(std::uint32_t screen, std::uint32_t frame) {
    std::string gif = "GIF89a" + LittleEndian(screen, 2) + LittleEndian(screen, 2) +
                      std::string("\x80\0\0", 3) + std::string(6, '\x10');  // 2-colour table
    gif += std::string("\x21\xF9\x04\0\0\0\0\0", 8);                        // graphic control
    // The frame is placed at 0,0 and sized `frame` by `frame`.
    gif += "\x2C" + LittleEndian(0, 2) + LittleEndian(0, 2) + LittleEndian(frame, 2) +
           LittleEndian(frame, 2) + std::string("\0\x02\x02\x4C\x01\0", 6);
    return gif + ";";
}

// A 12-byte core header stores 16-bit sizes. Otherwise the sizes are signed 32-bit, and a negative
// height means the rows are stored top-down.
std::string Bmp(std::int32_t width, std::int32_t height, std::uint32_t headerSize = 40) {
    std::string bmp = "BM" + LittleEndian(0, 4) + LittleEndian(0, 4) + LittleEndian(54, 4) +
                      LittleEndian(headerSize, 4);
    if (headerSize == 12)
        return bmp + LittleEndian(static_cast<std::uint32_t>(width), 2) +
               LittleEndian(static_cast<std::uint32_t>(height), 2) + LittleEndian(1, 2) +
               LittleEndian(24, 2);
    return bmp + LittleEndian(static_cast<std::uint32_t>(width), 4) +
           LittleEndian(static_cast<std::uint32_t>(height), 4) + LittleEndian(1, 2) +
           LittleEndian(24, 2) + std::string(24, '\0');
}

// The view borrows the string's bytes, so it is valid only while that string lives.
std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A GIF declares the larger of its screen and its frame on each side. A BMP height is taken as its
// magnitude, so INT32_MIN becomes 0x80000000 without overflow.
TEST(PictureSize, ReadsTheSizeEachFormatDeclares) {
    struct Case {
        const char* name;
        std::string bytes;
        std::uint32_t width, height;
    } cases[] = {
        {"PNG", Png(640, 480), 640, 480},
        {"JPEG, baseline", Jpeg(1024, 768), 1024, 768},
        {"JPEG, progressive", Jpeg(33, 17, '\xC2'), 33, 17},
        {"GIF, frame inside the screen", Gif(120, 40), 120, 120},
        {"GIF, frame larger than the screen", Gif(10, 30000), 30000, 30000},
        {"BMP", Bmp(300, 200), 300, 200},
        {"BMP, stored top-down", Bmp(300, -200), 300, 200},
        {"BMP, the old core header", Bmp(77, 55, 12), 77, 55},
        {"BMP, the most negative height", Bmp(1, INT32_MIN), 1, 0x80000000u},
    };
    for (const Case& c : cases) {
        std::optional<PictureSize> size = DeclaredPictureSize(Bytes(c.bytes));
        ASSERT_TRUE(size) << c.name;
        EXPECT_EQ(size->width, c.width) << c.name;
        EXPECT_EQ(size->height, c.height) << c.name;
    }
}

TEST(PictureSize, OtherBytesAndCutHeadersDeclareNothing) {
    const std::string cuts[] = {Png(1, 1), Jpeg(1, 1), Bmp(1, 1)};
    for (const std::string& whole : cuts) {
        // Cut anywhere before the size is complete.
        const size_t sizeEnd = whole.starts_with("\x89") ? 24 : whole.starts_with("BM") ? 26 : 31;
        for (size_t length = 0; length < sizeEnd; ++length)
            EXPECT_FALSE(DeclaredPictureSize(Bytes(whole.substr(0, length)))) << length;
    }
    // These are a page of HTML, a truncated GIF signature, a JPEG that reaches a scan before any
    // frame header, and a JPEG segment that claims length zero.
    for (const std::string& other :
         {std::string("<html>404</html>"), std::string("GIF8"), std::string("\xFF\xD8\xFF\xDA", 4),
          std::string("\xFF\xD8\xFF\xE0\0\0", 6)})
        EXPECT_FALSE(DeclaredPictureSize(Bytes(other))) << other;
}

// Only a size that was actually declared can be refused. Text with no picture, or a cut header,
// counts as plausible. A top-down BMP is judged by the magnitude of its height.
TEST(PictureSize, RefusesOnlySizesBeyondWhatTheProgramDraws) {
    struct Case {
        const char* name;
        std::string bytes;
        bool plausible;
    } cases[] = {
        {"a photo", Jpeg(6000, 4000), true},
        {"the widest side", Png(kMaxPictureSide, 1), true},
        {"a side too wide", Png(kMaxPictureSide + 1, 1), false},
        {"the most pixels", Png(8192, 8192), true},
        {"too many pixels", Png(8192, 8193), false},
        {"a JPEG the platform's decoder overflows on", Jpeg(34464, 34464), false},
        {"a GIF frame", Gif(16, 65535), false},
        {"a BMP stored top-down", Bmp(100, -100000), false},
        {"no picture at all", "plain text", true},
        {"a cut header", Png(1, 1).substr(0, 20), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasPlausibleSize(Bytes(c.bytes)), c.plausible) << c.name;
}

}  // namespace
}  // namespace qinghe::imaging
