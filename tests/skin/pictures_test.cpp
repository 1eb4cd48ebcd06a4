// Background pictures: their preparation (average colour, faded edges, mirrored strip), the
// engine-wide and own pictures, and their placement read back from the back buffer.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "imaging/encoders.h"
#include "imaging/image.h"
#include "skin/pictures.h"
#include "tests/skin/skin_test_support.h"

namespace qinghe::skin::testing {
namespace {

using PicturesTest = SkinTest;

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 160, 0);

COLORREF PixelOf(const Bytes& picture, int x, int y) {
    imaging::Image image(picture);
    Gdiplus::Color colour;
    image.Native()->GetPixel(x, y, &colour);
    return RGB(colour.GetR(), colour.GetG(), colour.GetB());
}

bool Near(COLORREF a, COLORREF b, int tolerance = 8) {
    return std::abs(Red(a) - Red(b)) <= tolerance && std::abs(Green(a) - Green(b)) <= tolerance &&
           std::abs(Blue(a) - Blue(b)) <= tolerance;
}

bool IsPng(const Bytes& bytes) {
    return bytes.size() > 4 && bytes[0] == 0x89 && bytes[1] == 'P';
}

TEST_F(PicturesTest, AverageColourOfAPictureAndOfNoPicture) {
    EXPECT_EQ(AverageColour(SolidPicture(40, 30, RGB(0x33, 0x66, 0x99), imaging::kPngFormat)),
              0xFF000000 | RGB(0x33, 0x66, 0x99));
    const COLORREF half = *AverageColour(SplitPicture(200, 10, RGB(0, 0, 0), RGB(200, 200, 200)));
    EXPECT_NEAR(Red(half), 100, 15);  // 2000 random pixels land about evenly
    EXPECT_FALSE(AverageColour(Bytes{'x', 'y'}).has_value());
}

TEST_F(PicturesTest, EdgesFadeOverAThirdOfTheWidthIntoTheBaseColour) {
    const Bytes red = SolidPicture(780, 560, kRed, imaging::kJpegFormat);
    const Bytes left = FadePictureEdges(red, kBlue, ImageMode::TopLeft);
    ASSERT_TRUE(IsPng(left));
    // floor(780 × 0.3) = 234: the band starts at x = 546 and at y = 326.
    EXPECT_TRUE(Near(PixelOf(left, 544, 100), kRed));
    EXPECT_TRUE(Near(PixelOf(left, 779, 100), kBlue, 20));
    EXPECT_FALSE(Near(PixelOf(left, 662, 100), kRed, 40));
    EXPECT_TRUE(Near(PixelOf(left, 300, 324), kRed));
    EXPECT_TRUE(Near(PixelOf(left, 300, 559), kBlue, 20));
    EXPECT_TRUE(Near(PixelOf(left, 10, 10), kRed));  // the left edge stays

    const Bytes right = FadePictureEdges(red, kBlue, ImageMode::TopRight);
    EXPECT_TRUE(Near(PixelOf(right, 0, 100), kBlue, 20));
    EXPECT_TRUE(Near(PixelOf(right, 236, 100), kRed));
    EXPECT_TRUE(Near(PixelOf(right, 779, 100), kRed));
    EXPECT_TRUE(Near(PixelOf(right, 600, 559), kBlue, 20));

    EXPECT_TRUE(FadePictureEdges(Bytes{'x'}, kBlue, ImageMode::TopLeft).empty());
}

TEST_F(PicturesTest, TheMirroredStripFlipsEverySecondCopy) {
    imaging::Image picture(SplitPicture(10, 4, kRed, kBlue));
    auto strip = BuildMirroredStrip(*picture.Native(), 25);
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->GetWidth(), 25u);
    EXPECT_EQ(strip->GetHeight(), 4u);
    const COLORREF expected[] = {kRed, kBlue, kBlue, kRed, kRed};  // per five-pixel half
    for (int half = 0; half < 5; ++half) {
        Gdiplus::Color colour;
        strip->GetPixel(half * 5 + 2, 2, &colour);
        EXPECT_EQ(RGB(colour.GetR(), colour.GetG(), colour.GetB()), expected[half]) << half;
    }
}

TEST_F(PicturesTest, SetSkinImageVariants) {
    SkinSettings& s = engine->Settings();
    const Bytes green = SolidPicture(20, 20, kGreen, imaging::kJpegFormat);

    // Nothing given: only the accent changes, back to its default.
    s.AccentColour = 1;
    s.BaseColour = 2;
    engine->SetSkinImage({});
    EXPECT_EQ(s.AccentColour, kDefaultAccentColour);
    EXPECT_EQ(s.BaseColour, 2u);
    EXPECT_TRUE(s.SkinImage.empty());

    // A picture without a mode is tiled mirrored and kept as given; base from its average.
    engine->SetSkinImage({.picture = green, .accentColour = 0x51AE51});
    EXPECT_EQ(s.SkinImageMode, ImageMode::MirroredTiling);
    EXPECT_EQ(s.SkinImage, green);
    EXPECT_TRUE(Near(s.BaseColour & 0xFFFFFF, kGreen));
    EXPECT_EQ(s.AccentColour, 0x51AE51u);

    // An accent of -1 follows the new base colour, given or averaged.
    engine->SetSkinImage(
        {.picture = green, .baseColour = kBlue, .accentColour = kAccentFollowsBase});
    EXPECT_EQ(s.BaseColour, kBlue);
    EXPECT_EQ(s.AccentColour, kBlue);
    engine->SetSkinImage({.picture = green, .accentColour = kAccentFollowsBase});
    EXPECT_EQ(s.AccentColour, s.BaseColour);

    // Corner placements store the faded picture as PNG.
    engine->SetSkinImage({.picture = green, .mode = ImageMode::TopLeft});
    EXPECT_TRUE(IsPng(s.SkinImage));
    EXPECT_EQ(s.SkinImageMode, ImageMode::TopLeft);

    // A picture read from a file is stored re-encoded as PNG; the file wins over bytes.
    const auto path = std::filesystem::temp_directory_path() / "qinghe-skin-picture.jpg";
    {
        std::ofstream out(path, std::ios::binary);
        const Bytes red = SolidPicture(20, 20, kRed, imaging::kJpegFormat);
        out.write(reinterpret_cast<const char*>(red.data()),
                  static_cast<std::streamsize>(red.size()));
    }
    engine->SetSkinImage(
        {.filePath = path.wstring(), .picture = green, .mode = ImageMode::Stretched});
    EXPECT_TRUE(IsPng(s.SkinImage));
    EXPECT_TRUE(Near(PixelOf(s.SkinImage, 5, 5), kRed, 12));
    EXPECT_TRUE(Near(s.BaseColour & 0xFFFFFF, kRed, 12));
    std::filesystem::remove(path);

    // Only a base colour: no picture any more.
    engine->SetSkinImage({.baseColour = RGB(1, 2, 3), .accentColour = kAccentFollowsBase});
    EXPECT_TRUE(s.SkinImage.empty());
    EXPECT_EQ(s.BaseColour, RGB(1, 2, 3));
    EXPECT_EQ(s.AccentColour, RGB(1, 2, 3));
}

TEST_F(PicturesTest, SetSkinImageRerendersVisibleWindows) {
    engine->SetSkinImage({.baseColour = kBlue});
    HWND window = MakeSkinned(200, 150);
    Show(window);  // only visible windows are rendered again
    EXPECT_EQ(BackPixel(window, 100, 100), kBlue);
    engine->SetSkinImage({.baseColour = kGreen});
    EXPECT_EQ(BackPixel(window, 100, 100), kGreen);
}

TEST_F(PicturesTest, AWindowsOwnPictureReplacesTheEngineWidePicture) {
    engine->SetSkinImage({.picture = SolidPicture(10, 10, kRed, imaging::kPngFormat),
                          .baseColour = kBlue,
                          .mode = ImageMode::Stretched});
    HWND own = MakeSkinned(300, 200, 0,
                           {.ownPicture = SolidPicture(50, 50, kGreen, imaging::kPngFormat),
                            .ownMode = ImageMode::Centred});
    HWND shared = MakeSkinned(300, 200);
    Render(own);
    Render(shared);
    EXPECT_EQ(BackPixel(own, 150, 100), kGreen);   // the picture, centred
    EXPECT_EQ(BackPixel(own, 20, 100), kGreen);    // the base: the picture's own average
    EXPECT_EQ(BackPixel(shared, 150, 100), kRed);  // the engine-wide picture, stretched
    EXPECT_EQ(RecordOf(own).OwnBaseColour & 0xFFFFFF, kGreen);
}

TEST_F(PicturesTest, PlacementsPutThePictureWhereTheyShould) {
    engine->SetSkinImage({.baseColour = RGB(0, 0, 0)});
    const Bytes wide = SplitPicture(400, 60, kRed, kBlue);
    const Bytes small = SplitPicture(40, 30, kRed, kBlue);
    const struct {
        const char* name;
        const Bytes* picture;
        ImageMode mode;
        int x, y;
        COLORREF expected;
    } cases[] = {
        // Wider than the window on the right: starts at x = -100 and shows its right part.
        {"top-right, wide: its middle", &wide, ImageMode::TopRight, 95, 30, kRed},
        {"top-right, wide: its right half", &wide, ImageMode::TopRight, 105, 30, kBlue},
        {"top-left: left half", &small, ImageMode::TopLeft, 10, 25, kRed},
        {"top-left: right half", &small, ImageMode::TopLeft, 30, 25, kBlue},
        {"top-left: outside", &small, ImageMode::TopLeft, 50, 25, RGB(0, 0, 0)},
        {"centred: left half", &small, ImageMode::Centred, 140, 90, kRed},
        {"centred: right half", &small, ImageMode::Centred, 165, 110, kBlue},
        {"centred: outside", &small, ImageMode::Centred, 100, 100, RGB(0, 0, 0)},
        {"stretched: left half", &small, ImageMode::Stretched, 100, 150, kRed},
        {"stretched: right half", &small, ImageMode::Stretched, 200, 150, kBlue},
        {"tiled: first copy", &small, ImageMode::MirroredTiling, 35, 26, kBlue},
        {"tiled: mirrored copy", &small, ImageMode::MirroredTiling, 45, 26, kBlue},
        {"tiled: mirrored copy's end", &small, ImageMode::MirroredTiling, 75, 26, kRed},
        {"tiled: third copy", &small, ImageMode::MirroredTiling, 85, 26, kRed},
        {"tiled: below the strip", &small, ImageMode::MirroredTiling, 90, 100, RGB(0, 0, 0)},
    };
    // The picture is stored as given, so that only its placement is seen (the corner
    // placements would otherwise fade its edges).
    HWND window = MakeSkinned(300, 200);
    SkinWindowRecord& r = RecordOf(window);
    r.OwnBaseColour = RGB(0, 0, 0);
    for (const auto& c : cases) {
        r.OwnImage = *c.picture;
        r.OwnImageMode = c.mode;
        Render(window);
        EXPECT_EQ(BackPixel(window, c.x, c.y), c.expected) << c.name;
    }
}

TEST_F(PicturesTest, SetWindowImageNeedsASkinnedWindowAndAPicture) {
    HWND window = MakeSkinned(200, 150);
    RecordOf(window).NeedsRender = false;
    EXPECT_FALSE(engine->SetWindowImage(window, {}));
    EXPECT_FALSE(engine->SetWindowImage(MakeWindow(100, 100), SplitPicture(4, 4, kRed, kBlue)));
    const Bytes picture = SplitPicture(30, 30, kRed, kBlue);
    EXPECT_TRUE(engine->SetWindowImage(window, picture, ImageMode::TopLeft));
    const SkinWindowRecord& r = RecordOf(window);
    EXPECT_TRUE(r.NeedsRender);
    EXPECT_EQ(r.OwnImageMode, ImageMode::TopLeft);
    EXPECT_TRUE(IsPng(r.OwnImage));
    EXPECT_NE(r.OwnImage, picture);  // faded, not the bytes given
}

}  // namespace
}  // namespace qinghe::skin::testing
