// Trackbars, progress bars and up-down controls skinned on real windows: the records the
// installers fill from the styles, fill lengths, the trackbar's thumb and position line, and the
// up-down halves, read back as pixels from the controls on screen.
#include <windows.h>

#include <commctrl.h>

#include "skin/control_lists.h"
#include "skin/range_controls.h"
#include "tests/skin/skin_test_support.h"
#include "util/win/handles.h"

namespace qinghe::skin::testing {
namespace {

// The two colours are chosen so that Reddish tells them apart: the accent has red 220 against blue
// 30, and the base has red 0x20 against blue 0xA0, so only accent-painted pixels pass.
constexpr COLORREF kBase = RGB(0x20, 0x60, 0xA0);
constexpr COLORREF kAccent = RGB(220, 30, 30);
// A colour that neither the base nor the accent produces, written straight onto the screen to show
// whether a later message repainted that pixel.
constexpr COLORREF kSentinel = RGB(1, 2, 3);

// True when red exceeds blue by more than 30, for example 220 against 30 for the accent but not 32
// against 160 for the base.
bool Reddish(COLORREF c) {
    return Red(c) > Blue(c) + 30;
}

class RangeTest : public SkinTest {
  protected:
    // The engine's colours are set before the host window exists, so every control skinned later
    // paints with this base and accent.
    void SetUp() override {
        SkinTest::SetUp();
        engine->SetSkinImage({.baseColour = kBase, .accentColour = kAccent});
        window = MakeWindow(520, 400);
    }
    // Creates a visible child of the host window; the tests add all their controls before
    // SkinAndShow so that the installers find them.
    HWND Add(const wchar_t* cls, DWORD style, int x, int y, int w, int h) {
        return CreateWindowExW(0, cls, L"", WS_CHILD | WS_VISIBLE | style, x, y, w, h, window,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    // Reads the control's pixel as it currently is on screen, so a Repaint has to come first for
    // the pixel to show the latest painting.
    static COLORREF Pixel(HWND control, int x, int y) {
        WindowDc dc(control, true);
        return GetPixel(dc.Get(), x, y);
    }
    // RDW_UPDATENOW paints before returning, so the next Pixel call already sees the new frame.
    static void Repaint(HWND control) {
        RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
    // The engine's index of the host window, which the painters that are called directly take as
    // their first argument.
    int Index() { return engine->IndexOf(window); }

    HWND window = nullptr;
};

// Runs without windows. Worked cases: 2 of 0..3 on 200 pixels gives 2/3 × 200 = 133.3, which is
// kept as 133; position 300 of 0..100 gives the full 200; vertically, 50 of 0..100 over 200 pixels
// fills 100 and starts at top 200 − 100 = 100.
TEST(ProgressFillTest, FillsInProportionAndNothingForAnEmptyRange) {
    struct Case {
        const char* name;
        int position, low, high;
        SIZE size;
        bool vertical;
        int length, top;
    };
    const Case cases[] = {
        {"half of 200 pixels", 50, 0, 100, {200, 20}, false, 100, 0},
        {"vertical, from the bottom", 50, 0, 100, {20, 200}, true, 100, 100},
        {"nothing at 0", 0, 0, 100, {200, 20}, false, 0, 0},
        {"full", 100, 0, 100, {200, 20}, false, 200, 0},
        {"truncated, not rounded", 2, 0, 3, {200, 20}, false, 133, 0},
        {"an empty range", 5, 5, 5, {200, 20}, false, 0, 20},
        {"a range above 0", 150, 100, 200, {200, 20}, false, 100, 0},
        {"beyond the range", 300, 0, 100, {200, 20}, false, 200, 0},
    };
    for (const auto& c : cases) {
        const ProgressFill fill =
            ComputeProgressFill(c.position, c.low, c.high, c.size, c.vertical);
        EXPECT_EQ(fill.length, c.length) << c.name;
        // The top is compared only for vertical bars, so the top figures of the horizontal cases
        // are not checked.
        if (c.vertical) {
            EXPECT_EQ(fill.top, c.top) << c.name;
        }
    }
}

// At 50 of 0..100 each bar fills 100 of its 200 pixels. The horizontal samples at x 94 and 104 lie
// just either side of that edge, and the vertical ones at y 150 and 90 lie below and above the
// fill, which rises from y 100.
TEST_F(RangeTest, ProgressBarsFillTheirShareInTheAccent) {
    HWND bar = Add(PROGRESS_CLASSW, 0, 20, 40, 200, 20);
    HWND standing = Add(PROGRESS_CLASSW, PBS_VERTICAL, 260, 40, 20, 200);
    SendMessageW(bar, PBM_SETRANGE32, 0, 100);
    SendMessageW(standing, PBM_SETRANGE32, 0, 100);
    SendMessageW(bar, PBM_SETPOS, 50, 0);
    SendMessageW(standing, PBM_SETPOS, 50, 0);
    SkinAndShow(window);
    // The test expects the records in creation order, so index 1 is the standing bar.
    ASSERT_EQ(RecordOf(window).ProgressBars.size(), 2u);
    EXPECT_TRUE(RecordOf(window).ProgressBars[1].Vertical);
    Repaint(bar);
    Repaint(standing);
    EXPECT_TRUE(Reddish(Pixel(bar, 94, 10)));
    EXPECT_FALSE(Reddish(Pixel(bar, 104, 10)));
    EXPECT_TRUE(Reddish(Pixel(standing, 10, 150)));
    EXPECT_FALSE(Reddish(Pixel(standing, 10, 90)));
    // A zero position and an empty range 5..5 must both leave the bar without any accent. Every
    // fourth column along the middle row is sampled.
    for (auto [low, high, position] : {std::tuple{0, 100, 0}, std::tuple{5, 5, 5}}) {
        SendMessageW(bar, PBM_SETRANGE32, low, high);
        SendMessageW(bar, PBM_SETPOS, position, 0);
        Repaint(bar);
        int accent = 0;
        for (int x = 0; x < 200; x += 4)
            accent += Reddish(Pixel(bar, x, 10));
        EXPECT_EQ(accent, 0) << "only the body at " << position << " of " << low << "…" << high;
    }
}

TEST_F(RangeTest, TrackbarRecordsFollowTheStyle) {
    struct Case {
        const char* name;
        DWORD style;
        bool vertical;
        int tickMode;
        bool selection;
    };
    // Expected tick modes: 1 for no tick style, 0 for TBS_TOP, 2 for TBS_BOTH and 3 whenever
    // TBS_NOTICKS is set, even together with TBS_TOP.
    const Case cases[] = {
        {"plain", 0, false, 1, false},
        {"ticks on top", TBS_TOP, false, 0, false},
        {"ticks on both sides", TBS_BOTH, false, 2, false},
        {"no ticks wins", TBS_NOTICKS | TBS_TOP, false, 3, false},
        {"vertical with a selection", TBS_VERT | TBS_ENABLESELRANGE, true, 1, true},
    };
    // Each trackbar sits 50 pixels below the last so that none overlaps; the records are matched
    // to the cases by index.
    for (size_t i = 0; i < std::size(cases); ++i) {
        Add(TRACKBAR_CLASSW, cases[i].style, 20, 20 + static_cast<int>(i) * 50, 150, 40);
    }
    SkinAndShow(window);
    const auto& records = RecordOf(window).Trackbars;
    ASSERT_EQ(records.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(records[i].Vertical, cases[i].vertical);
        EXPECT_EQ(records[i].TickMode, cases[i].tickMode);
        EXPECT_EQ(records[i].SelectionRange, cases[i].selection);
    }
}

TEST_F(RangeTest, TheTrackbarThumbIsADotUntilHoveredAndMovesAtItsMaximum) {
    HWND trackbar = Add(TRACKBAR_CLASSW, TBS_NOTICKS, 20, 40, 200, 30);
    SendMessageW(trackbar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
    SendMessageW(trackbar, TBM_SETPOS, TRUE, 5);
    SkinAndShow(window);
    RECT c{}, t{};
    SendMessageW(trackbar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&c));
    SendMessageW(trackbar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&t));
    // Both the dot and the position line are sampled along the channel's top row, or one row below
    // it.
    const int c0 = c.top;
    Repaint(trackbar);
    // The groove's brightness, taken three pixels inside the channel's left end, is the reference
    // the dot must exceed by more than 100.
    const int groove = Brightness(Pixel(trackbar, c.left + 3, c0));
    EXPECT_GT(Brightness(Pixel(trackbar, t.left + 2, c0)), groove + 100) << "the dot";
    // The accent line runs up to the thumb on its left side and stops before the thumb's middle.
    EXPECT_TRUE(Reddish(Pixel(trackbar, t.left - 4, c0 + 1))) << "the position line";
    EXPECT_FALSE(Reddish(Pixel(trackbar, t.left + 5, c0 + 1)));
    // The pixel three rows above the channel is kept so that the hovered ball can be shown to
    // brighten it by more than 60.
    const COLORREF above = Pixel(trackbar, t.left + 5, c0 - 3);
    EXPECT_LT(Brightness(above), 600) << "no thumb above the channel";

    // The mouse over it: the 11-pixel ball.
    SendMessageW(trackbar, WM_MOUSEMOVE, 0, MAKELPARAM(t.left, c0));
    // A WM_MOUSEMOVE sent straight to the trackbar is enough to set IsHot, and WM_MOUSELEAVE
    // clears it; no real pointer is involved.
    EXPECT_TRUE(RecordOf(window).Trackbars[0].IsHot);
    EXPECT_GT(Brightness(Pixel(trackbar, t.left + 5, c0 - 3)), Brightness(above) + 60);
    SendMessageW(trackbar, WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(RecordOf(window).Trackbars[0].IsHot);

    // At its maximum the dot sits 8 pixels further on and the line is 10 pixels longer.
    SendMessageW(trackbar, TBM_SETPOS, TRUE, 10);
    Repaint(trackbar);
    // The thumb rectangle is read again at the new position; the dot is then expected 8 pixels
    // past the rectangle's left edge, and the old offset there reads dark.
    SendMessageW(trackbar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&t));
    EXPECT_GT(Brightness(Pixel(trackbar, t.left + 8 + 2, c0)), groove + 100);
    EXPECT_LT(Brightness(Pixel(trackbar, t.left + 2, c0)), groove + 30);
    EXPECT_TRUE(Reddish(Pixel(trackbar, t.left + 5, c0 + 1)));
}

TEST_F(RangeTest, UpDownHalvesLightUnderThePointerOnly) {
    // The control is 40 pixels high, so the samples at y 10 and y 30 fall in the first and the
    // second half.
    HWND upDown = Add(UPDOWN_CLASSW, 0, 20, 40, 20, 40);
    SkinAndShow(window);
    ASSERT_EQ(RecordOf(window).UpDowns.size(), 1u);
    auto firstLit = [&] { return Reddish(Pixel(upDown, 0, 10)); };
    auto secondLit = [&] { return Reddish(Pixel(upDown, 0, 30)); };
    Repaint(upDown);
    EXPECT_FALSE(firstLit());
    EXPECT_FALSE(secondLit());
    SendMessageW(upDown, WM_MOUSEMOVE, 0, MAKELPARAM(10, 8));
    EXPECT_TRUE(firstLit());
    EXPECT_FALSE(secondLit());
    {
        // The sentinel covers the first half's sample. It survives the move from y 8 to y 15 only
        // if a move inside the same half repaints nothing.
        WindowDc dc(upDown, true);
        SetPixel(dc.Get(), 0, 10, kSentinel);
    }
    SendMessageW(upDown, WM_MOUSEMOVE, 0, MAKELPARAM(10, 15));
    EXPECT_EQ(Pixel(upDown, 0, 10), kSentinel) << "the same half: nothing repainted";
    SendMessageW(upDown, WM_MOUSEMOVE, 0, MAKELPARAM(10, 25));
    EXPECT_FALSE(firstLit());
    EXPECT_TRUE(secondLit());
    // HotHalf counts from 0, so 1 is the second half, the one under y 25.
    EXPECT_EQ(RecordOf(window).UpDowns[0].HotHalf, 1);
    // Pressed while not hot: both halves plain.
    PaintUpDown(Index(), 1, false, true, MAKELPARAM(10, 25));
    EXPECT_FALSE(firstLit());
    EXPECT_FALSE(secondLit());
}

}  // namespace
}  // namespace qinghe::skin::testing
