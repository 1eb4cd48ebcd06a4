// The imaging layer's own additions over GDI+: pictures from bytes, saving by format text,
// rotation, fonts by face name and the tooltip wrapper. Runs under Wine's GDI+.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "imaging/encoders.h"
#include "imaging/fonts.h"
#include "imaging/gdiplus_session.h"
#include "imaging/image.h"
#include "imaging/picture_bytes.h"
#include "imaging/rotation.h"
#include "imaging/status.h"
#include "imaging/tooltip.h"

namespace qinghe::imaging {
namespace {

// One GDI+ session covers the whole test program: it starts before the first test and ends after
// the last, because every GDI+ call below needs a started session.
class GdiplusEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { session_ = std::make_unique<GdiplusSession>(); }
    void TearDown() override { session_.reset(); }

  private:
    std::unique_ptr<GdiplusSession> session_;
};
// The constant exists only so registration runs during static initialisation. Google Test takes
// ownership of the environment.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new GdiplusEnvironment);

constexpr Gdiplus::ARGB kRed = 0xFFFF0000;
constexpr Gdiplus::ARGB kBlue = 0xFF0000FF;
constexpr Gdiplus::ARGB kWhite = 0xFFFFFFFF;

// A bitmap whose left half is red and right half blue.
std::unique_ptr<Gdiplus::Bitmap> TwoColourBitmap(int width, int height) {
    // 32bpp ARGB stores colours exactly, so GetPixel gives back the same ARGB values that were
    // painted.
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppARGB);
    Gdiplus::Graphics graphics(bitmap.get());
    Gdiplus::SolidBrush red{Gdiplus::Color(kRed)};
    Gdiplus::SolidBrush blue{Gdiplus::Color(kBlue)};
    graphics.FillRectangle(&red, 0, 0, width / 2, height);
    // The right fill covers width − width/2 pixels, so an odd width leaves no gap: width 5 gives 2
    // red and 3 blue columns.
    graphics.FillRectangle(&blue, width / 2, 0, width - width / 2, height);
    return bitmap;
}

Gdiplus::ARGB PixelAt(Gdiplus::Bitmap& bitmap, int x, int y) {
    Gdiplus::Color colour;
    bitmap.GetPixel(x, y, &colour);
    return colour.GetValue();
}

TEST(ImageFromBytes, DecodesAPictureAndKeepsItsStreamAfterTheCallersBytesAreGone) {
    auto source = TwoColourBitmap(8, 4);
    Image image;
    {
        // The PNG bytes live only inside this block, so the checks after it prove the image keeps
        // data of its own.
        Bytes png = SaveToBytes(*source, kPngFormat);
        ASSERT_GE(png.size(), 8u);
        ASSERT_TRUE(image.LoadFromBytes(png));
    }  // the caller's copy is gone; GDI+ still reads the image's own stream
    ASSERT_TRUE(image);
    EXPECT_EQ(image.Width(), 8);
    EXPECT_EQ(image.Height(), 4);
    EXPECT_EQ(PixelAt(*image.Native(), 1, 1), kRed);
    EXPECT_EQ(PixelAt(*image.Native(), 6, 2), kBlue);
    EXPECT_EQ(LastStatus(), Gdiplus::Ok);
}

TEST(ImageFromBytes, BytesThatAreNoPictureLeaveTheImageEmptyAndDrawNothing) {
    const Bytes notAPicture = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'};
    Image image;
    // The failed load leaves the image empty: a null native pointer and zero size, not a half-made
    // picture.
    EXPECT_FALSE(image.LoadFromBytes(notAPicture));
    EXPECT_FALSE(image);
    EXPECT_EQ(image.Native(), nullptr);
    EXPECT_EQ(image.Width(), 0);
    EXPECT_NE(LastStatus(), Gdiplus::Ok);

    Gdiplus::Bitmap canvas(4, 4, PixelFormat32bppARGB);
    Gdiplus::Graphics graphics(&canvas);
    graphics.Clear(Gdiplus::Color(kWhite));
    // Drawing the null picture reports a non-Ok status and leaves the white canvas untouched.
    EXPECT_NE(graphics.DrawImage(image.Native(), 0, 0), Gdiplus::Ok);
    EXPECT_EQ(PixelAt(canvas, 2, 2), kWhite);

    EXPECT_FALSE(image.LoadFromBytes({}));
}

TEST(ImageFromBytes, LoadingAgainReplacesThePicture) {
    // Constructing from bytes loads them just as LoadFromBytes does; the second load, a BMP of
    // 3×9, replaces the 8×4 PNG.
    Image image(SaveToBytes(*TwoColourBitmap(8, 4), kPngFormat));
    ASSERT_TRUE(image);
    ASSERT_TRUE(image.LoadFromBytes(SaveToBytes(*TwoColourBitmap(3, 9), kBmpFormat)));
    EXPECT_EQ(image.Width(), 3);
    EXPECT_EQ(image.Height(), 9);
}

TEST(PictureBytes, DecodesOnceUntilTheBytesAreReplaced) {
    PictureBytes picture = SaveToBytes(*TwoColourBitmap(8, 4), kPngFormat);
    // Decoded returns the same Image object on each call and in copies, so the address shows
    // whether any decoding was repeated.
    const Image* first = &picture.Decoded();
    ASSERT_TRUE(*first);
    EXPECT_EQ(PixelAt(*first->Native(), 1, 1), kRed);
    EXPECT_EQ(&picture.Decoded(), first) << "decoded again";
    const PictureBytes copy = picture;  // a window's status items are copies of the program's
    EXPECT_EQ(&copy.Decoded(), first);

    // Assigning new bytes decodes them afresh, while the earlier copy keeps its own 8-wide
    // picture.
    picture = SaveToBytes(*TwoColourBitmap(3, 9), kBmpFormat);
    EXPECT_EQ(picture.Decoded().Width(), 3) << "the old picture kept";
    EXPECT_EQ(copy.Decoded().Width(), 8);

    // Bytes that are not a picture still give an Image to test, just an empty one. A default
    // PictureBytes is empty and decodes to nothing.
    picture = Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'};
    EXPECT_FALSE(picture.Decoded());
    EXPECT_TRUE(PictureBytes().empty());
    EXPECT_FALSE(PictureBytes().Decoded());
}

// The format text must match exactly: a differently cased or unbraced form of the same text finds
// no encoder.
TEST(EncoderLookup, MatchesTheFormatGuidTextExactly) {
    struct Case {
        const wchar_t* text;
        bool found;
    } const cases[] = {
        {kBmpFormat, true},
        {kPngFormat, true},
        {kJpegFormat, true},
        {L"{b96b3caf-0728-11d3-9d7b-0000f81ef32e}", false},  // PNG in lower case
        {L"B96B3CAF-0728-11D3-9D7B-0000F81EF32E", false},    // without braces
        {L"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindEncoder(c.text).has_value(), c.found) << std::wstring(c.text).size();
    }
}

// GetTempPathW returns the directory with a trailing separator, so the name is appended directly.
std::wstring TempPath(const wchar_t* name) {
    wchar_t directory[MAX_PATH]{};
    GetTempPathW(MAX_PATH, directory);
    return std::wstring(directory) + name;
}

Bytes ReadFile(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    // The whole file is read in binary; a missing file gives no bytes.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST(SaveToFile, WritesBmpByDefaultAndNothingForAnUnknownFormatText) {
    auto bitmap = TwoColourBitmap(5, 5);
    const std::wstring path = TempPath(L"qinghe-imaging-save.bmp");
    // Deleting first keeps a leftover file from an earlier run from passing the checks.
    DeleteFileW(path.c_str());
    ASSERT_TRUE(SaveToFile(*bitmap, path));
    const Bytes written = ReadFile(path);
    ASSERT_GE(written.size(), 2u);
    EXPECT_EQ(written[0], 'B');
    EXPECT_EQ(written[1], 'M');
    DeleteFileW(path.c_str());

    // A format text with no encoder makes SaveToFile fail before writing, so no file is created.
    EXPECT_FALSE(SaveToFile(*bitmap, path, L"{b96b3cab-0728-11d3-9d7b-0000f81ef32e}"));
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(SaveToBytes, DefaultsToThePicturesOwnFormat) {
    auto bitmap = TwoColourBitmap(6, 6);
    struct Case {
        const wchar_t* format;
        std::uint8_t first, second;
    } const cases[] = {
        {kJpegFormat, 0xFF, 0xD8},
        {kPngFormat, 0x89, 'P'},
        {kBmpFormat, 'B', 'M'},
    };
    for (const auto& c : cases) {
        // Each bitmap is saved in one format, decoded, then saved with no format, so the second
        // save can only use the decoded picture's own format, seen in the first two bytes.
        Image loaded(SaveToBytes(*bitmap, c.format));
        ASSERT_TRUE(loaded);
        const Bytes again = SaveToBytes(*loaded.Native());
        ASSERT_GE(again.size(), 2u);
        EXPECT_EQ(again[0], c.first);
        EXPECT_EQ(again[1], c.second);
    }
    // A bitmap made in memory has no file format of its own to fall back on.
    EXPECT_TRUE(SaveToBytes(*bitmap).empty());
}

TEST(SaveToBytes, PacksEncoderParametersAndRejectsAnUnreadableCategory) {
    // Wine's JPEG encoder accepts but ignores the quality, so only the packing is checked here.
    auto bitmap = TwoColourBitmap(16, 16);
    // The ULONG is copied byte for byte into the parameter's value buffer, which is how a typed
    // value is packed here.
    auto quality = [](ULONG value) {
        EncoderParameter parameter;
        parameter.categoryGuidText = L"{1D5BE4B5-FA4A-452D-9CDD-5DB35105E7EB}";  // quality
        parameter.type = Gdiplus::EncoderParameterValueTypeLong;
        parameter.value.resize(sizeof value);
        std::memcpy(parameter.value.data(), &value, sizeof value);
        return parameter;
    };
    const EncoderParameter valid[] = {quality(30)};
    const Bytes jpeg = SaveToBytes(*bitmap, kJpegFormat, valid);
    ASSERT_GE(jpeg.size(), 2u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);

    // Only the category text is spoiled. The save yields no bytes and records InvalidParameter, so
    // the packing reads each category text.
    EncoderParameter broken = quality(30);
    broken.categoryGuidText = L"not a guid";
    const EncoderParameter brokenList[] = {broken};
    EXPECT_TRUE(SaveToBytes(*bitmap, kJpegFormat, brokenList).empty());
    EXPECT_EQ(LastStatus(), Gdiplus::InvalidParameter);
}

// The size runs between the outermost pixel centres, so 100×50 gives 99×49 unrotated and 49×99 at
// 90° or 270°. At 45° an 11×11 square spans 10·√2.
TEST(RotatedBounds, MeasuresBetweenTheOutermostPixelCentres) {
    struct Case {
        int width, height;
        float angle;
        PixelSize expected;
    } const cases[] = {
        {100, 50, 90, {49, 99}},  {100, 50, 0, {99, 49}}, {100, 50, 180, {99, 49}},
        {100, 50, 270, {49, 99}}, {11, 11, 45, {14, 14}},  // 10·√2 ≈ 14.1
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RotatedBounds(c.width, c.height, c.angle), c.expected)
            << c.width << "x" << c.height << " at " << c.angle;
    }
}

TEST(Rotate, TurnsTheSourceClockwiseAboutTheCentre) {
    auto source = TwoColourBitmap(100, 50);
    auto rotated = Rotate(*source, 90, kWhite);
    ASSERT_TRUE(rotated);
    // The rotated bitmap takes the size RotatedBounds gives for the same picture and angle.
    ASSERT_EQ(rotated->GetWidth(), 49u);
    ASSERT_EQ(rotated->GetHeight(), 99u);
    // Clockwise: the red left half ends up on top, the blue right half at the bottom.
    EXPECT_EQ(PixelAt(*rotated, 24, 20), kRed);
    EXPECT_EQ(PixelAt(*rotated, 24, 80), kBlue);
}

TEST(Rotate, FillsAnExplicitSizeAroundThePicture) {
    auto source = TwoColourBitmap(20, 10);
    // With an explicit 40×30 size and angle 0, the 20×10 picture sits centred, offset by (40−20)/2
    // = 10 and (30−10)/2 = 10, and the rest is filled white.
    auto rotated =
        Rotate(*source, 0, kWhite, Gdiplus::InterpolationModeNearestNeighbor, PixelSize{40, 30});
    ASSERT_TRUE(rotated);
    EXPECT_EQ(rotated->GetWidth(), 40u);
    EXPECT_EQ(PixelAt(*rotated, 1, 1), kWhite);
    // Red covers x 10 to 19 and blue x 20 to 29 at row 15; pixel 1,1 lies outside the picture.
    EXPECT_EQ(PixelAt(*rotated, 15, 15), kRed);
    EXPECT_EQ(PixelAt(*rotated, 25, 15), kBlue);
}

TEST(FontByName, AnInstalledFaceGivesAFontAndAMissingOneNone) {
    auto font = CreateFontByName(L"宋体", 12, Gdiplus::FontStyleBold, Gdiplus::UnitPixel);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->GetSize(), 12.0f);
    EXPECT_EQ(font->GetStyle(), Gdiplus::FontStyleBold);

    // A missing face gives a null font, and LastStatus says why.
    EXPECT_EQ(CreateFontByName(L"No Such Face Qinghe", 12, 0), nullptr);
    EXPECT_EQ(LastStatus(), Gdiplus::FontFamilyNotFound);
}

TEST(TooltipWrapper, HasNoWindowBeforeCreateAndKeepsToolsById) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    // Common controls are initialised so the tooltip window class exists before Create.
    InitCommonControlsEx(&controls);
    HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_TRUE(owner);
    {
        Tooltip tooltip;
        EXPECT_EQ(tooltip.Handle(), nullptr);
        // Before Create there is no window, so AddTool fails instead of sending a message.
        EXPECT_FALSE(tooltip.AddTool({0, 0, 10, 10}, L"帮助", 1));
        ASSERT_TRUE(tooltip.Create(owner));
        ASSERT_NE(tooltip.Handle(), nullptr);
        EXPECT_TRUE(tooltip.AddTool({0, 0, 10, 10}, L"帮助", 1));
        EXPECT_TRUE(tooltip.AddTool({10, 0, 20, 10}, L"关闭", 2));
        EXPECT_EQ(SendMessageW(tooltip.Handle(), TTM_GETTOOLCOUNT, 0, 0), 2);

        tooltip.UpdateTipText(2, L"最小化");
        wchar_t text[32]{};
        TTTOOLINFOW info{};
        // Tools are looked up by owner window and id, so the id passed to AddTool works as the uId
        // here.
        info.cbSize = TTTOOLINFOW_V2_SIZE;
        info.hwnd = owner;
        info.uId = 2;
        info.lpszText = text;
        // The wide-text message takes the buffer's size, 32 characters, and fills the tool's text
        // into it.
        SendMessageW(tooltip.Handle(), TTM_GETTEXTW, 32, reinterpret_cast<LPARAM>(&info));
        EXPECT_STREQ(text, L"最小化");

        // DelTool removes by the same id, leaving only tool 2.
        tooltip.DelTool(1);
        EXPECT_EQ(SendMessageW(tooltip.Handle(), TTM_GETTOOLCOUNT, 0, 0), 1);
        HWND window = tooltip.Handle();
        EXPECT_TRUE(IsWindow(window));
    }
    // The owner outlives the tooltip's scope and is destroyed only after it.
    DestroyWindow(owner);
}

}  // namespace
}  // namespace qinghe::imaging
