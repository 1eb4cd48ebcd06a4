// The frame reacting to the mouse (hit tests, sizing and moving zones, caption buttons) and the
// status band's layout and pictures, driven by messages on real windows.
#include "imaging/encoders.h"
#include "tests/skin/skin_test_support.h"

namespace qinghe::skin::testing {
namespace {

using FrameTest = SkinTest;

LPARAM At(int x, int y) {
    return MAKELPARAM(x, y);
}

// What a press did: the SC_SIZE edge, a move, or nothing.
struct PressResult {
    int sizeEdge = 0;
    bool moved = false;
    bool operator==(const PressResult&) const = default;
};

TEST_F(FrameTest, HitTestFindsButtonsStrictlyInsideTheirBoxes) {
    const int w = 500;
    HWND window = MakeSkinned(w, 300, WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                              {.wantHelpButton = true, .wantMenuButton = true});
    const int index = engine->IndexOf(window);
    const struct {
        int x, y, button;
    } cases[] = {
        {w - 133, 10, 1},  // inside help
        {w - 120, 10, 0},  // the gap between help (ends at w-120) and menu (starts at w-119)
        {w - 119, 10, 0},  // on menu's left edge: not strictly inside
        {w - 118, 10, 2}, {w - 20, 10, 5},  // close
        {w + 1, 10, 5},                     // the close box reaches past the right edge
        {w - 133, 1, 0},                    // on the buttons' top edge
        {w - 133, 19, 0},                   // on their bottom edge
        {w - 200, 10, 0},                   // left of the row
        {w - 133, 23, 0},                   // below the row
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine->HitTestCaptionButtons(index, c.x, c.y), c.button) << c.x << "," << c.y;
    }
}

class FrameZoneTest : public SkinTest {
  protected:
    PressResult Press(HWND window, int x, int y) {
        ClearReceived();
        SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
        PressResult result;
        for (const auto& m : ReceivedOf(WM_SYSCOMMAND)) {
            if ((m.wParam & 0xFFF0) == SC_SIZE) result.sizeEdge = static_cast<int>(m.wParam & 0xF);
        }
        for (const auto& m : ReceivedOf(WM_NCLBUTTONDOWN)) {
            if (m.wParam == HTCAPTION) result.moved = true;
        }
        return result;
    }
};

TEST_F(FrameZoneTest, ASizableWindowSizesFromCornersAndEdgesAndMovesByTheCaption) {
    const int w = 400, h = 300;
    HWND window = MakeSkinned(w, h, 0, {.captionHeight = 40});
    const struct {
        int x, y;
        PressResult result;
    } cases[] = {
        {5, 5, {WMSZ_TOPLEFT, false}},  // the corner square, not only its edge
        {10, 10, {WMSZ_TOPLEFT, false}},
        {40, 2, {WMSZ_TOP, false}},
        {40, 20, {0, true}},  // inside the caption band
        {1, 150, {WMSZ_LEFT, false}},
        {w - 2, 150, {WMSZ_RIGHT, false}},
        {200, h - 2, {WMSZ_BOTTOM, false}},
        {w - 5, 2, {WMSZ_TOPRIGHT, false}},
        {w - 5, 5, {0, false}},  // on the caption-button row: left to the buttons
        {5, h - 5, {WMSZ_BOTTOMLEFT, false}},
        {w - 5, h - 5, {WMSZ_BOTTOMRIGHT, false}},
        {200, 150, {0, false}},  // the middle of the window
        {40, 41, {0, false}},    // just below the caption band
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Press(window, c.x, c.y), c.result) << c.x << "," << c.y;
    }
}

TEST_F(FrameZoneTest, AWindowThatIsNotSizableOnlyMovesByTheCaption) {
    const int w = 400, h = 300;
    HWND window = MakeSkinned(w, h, 0, {.captionHeight = 40, .sizable = false});
    EXPECT_EQ(Press(window, 5, 5), (PressResult{0, true}));
    EXPECT_EQ(Press(window, 40, 2), (PressResult{0, true}));
    EXPECT_EQ(Press(window, 1, 150), (PressResult{0, false}));
    EXPECT_EQ(Press(window, w - 1, h - 1), (PressResult{0, false}));
    EXPECT_EQ(Press(window, 200, h - 1), (PressResult{0, false}));
}

TEST_F(FrameZoneTest, APressBetweenCaptionButtonsNeitherMovesNorActs) {
    const int w = 500;
    HWND window = MakeSkinned(w, 300, WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                              {.wantHelpButton = true, .wantMenuButton = true});
    int help = 0;
    engine->SetHelpCallback(window, [&] { ++help; });
    EXPECT_EQ(Press(window, w - 120, 10), (PressResult{0, false}));
    SendMessageW(window, WM_LBUTTONUP, 0, At(w - 120, 10));
    EXPECT_EQ(help, 0);
    EXPECT_TRUE(ReceivedOf(WM_SYSCOMMAND).empty());

    // On the help button itself: no move either, and the action runs on release.
    EXPECT_EQ(Press(window, w - 133, 10), (PressResult{0, false}));
    EXPECT_EQ(engine->HotButton(), 1);
    SendMessageW(window, WM_LBUTTONUP, 0, At(w - 133, 10));
    EXPECT_EQ(help, 1);
}

TEST_F(FrameZoneTest, ACaptionDoubleClickMaximisesOnlyWithAMaximiseBox) {
    HWND plain = MakeSkinned(400, 300, WS_MINIMIZEBOX, {.captionHeight = 40});
    ClearReceived();
    SendMessageW(plain, WM_LBUTTONDBLCLK, 0, At(100, 20));
    EXPECT_TRUE(ReceivedOf(WM_SYSCOMMAND).empty());

    HWND fixed = MakeSkinned(400, 300, WS_MAXIMIZEBOX, {.captionHeight = 40, .sizable = false});
    SendMessageW(fixed, WM_LBUTTONDBLCLK, 0, At(100, 20));
    EXPECT_TRUE(ReceivedOf(WM_SYSCOMMAND).empty());

    HWND maximizable = MakeSkinned(400, 300, WS_MAXIMIZEBOX, {.captionHeight = 40});
    SendMessageW(maximizable, WM_LBUTTONDBLCLK, 0, At(100, 60));  // below the caption
    EXPECT_TRUE(ReceivedOf(WM_SYSCOMMAND).empty());
    SendMessageW(maximizable, WM_LBUTTONDBLCLK, 0, At(100, 20));
    ASSERT_EQ(ReceivedOf(WM_SYSCOMMAND).size(), 1u);
    EXPECT_EQ(ReceivedOf(WM_SYSCOMMAND)[0].wParam, static_cast<WPARAM>(SC_MAXIMIZE));
    EXPECT_TRUE(RecordOf(maximizable).Maximized);
}

TEST_F(FrameZoneTest, TheMaximiseButtonMaximisesThenRestoresAndShowsTheRestorePicture) {
    const int w = 400;
    engine->SetSkinImage({.baseColour = RGB(48, 48, 48)});
    HWND window = MakeSkinned(w, 300, WS_MAXIMIZEBOX, {.captionHeight = 40});
    Show(window);
    const int index = engine->IndexOf(window);
    const int button = engine->FindMaximizeButton(index);
    ASSERT_EQ(button, 1);
    auto restorePixel = [&] {
        // Row 3 of the pictures: the restore picture's back window has its white top bar there,
        // the maximise picture nothing.
        const SkinWindowRecord& now = RecordOf(window);
        const int x = static_cast<int>(now.CaptionButtons[0].bounds.X) - 1 + 14;
        return BackPixel(window, x, now.ButtonRowY + 1 + 3);
    };
    const COLORREF plain = restorePixel();

    auto click = [&] {
        const auto& b = RecordOf(window).CaptionButtons[0].bounds;
        const int x = static_cast<int>(b.X) + 10;
        SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, At(x, 10));
        SendMessageW(window, WM_LBUTTONUP, 0, At(x, 10));
        engine->RenderWindow(engine->IndexOf(window), false);
    };
    click();
    EXPECT_TRUE(RecordOf(window).Maximized);
    EXPECT_GT(Brightness(restorePixel()), Brightness(plain) + 200);
    click();
    EXPECT_FALSE(RecordOf(window).Maximized);
    EXPECT_EQ(restorePixel(), plain);
}

TEST_F(FrameTest, StatusItemsLieSideBySideAndMinusOneTakesTheRest) {
    const struct { int lastWidth, expected; } cases[] = {{120, 120}, {-1, 110}};
    for (const auto& c : cases) {
        HWND window =
            MakeSkinned(780, 560, 0,
                        {.captionHeight = 111,
                         .statusHeight = 30,
                         .statusItems = std::vector<StatusItem>{
                             {150, L"1"}, {150, L"2"}, {364, L"3"}, {c.lastWidth, L"4"}}});
        const SkinWindowRecord& r = RecordOf(window);
        EXPECT_EQ(r.StatusRect, (Rect{3, 560 - 3 - 30 - 1, 774, 30}));
        ASSERT_EQ(r.StatusItemRects.size(), 4u);
        const int lefts[] = {3, 153, 303, 667};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(r.StatusItemRects[i].x, lefts[i]) << i;
            EXPECT_EQ(r.StatusItemRects[i].y, 526);
            EXPECT_EQ(r.StatusItemRects[i].height, 30);
        }
        EXPECT_EQ(r.StatusItemRects[3].width, c.expected);
        EXPECT_EQ(r.StatusItems[3].width, c.lastWidth);  // the item keeps its own width
    }
}

TEST_F(FrameTest, StatusBandFollowsTheWindowSize) {
    HWND window = MakeSkinned(
        780, 560, 0,
        {.statusHeight = 30, .statusItems = std::vector<StatusItem>{{150, L"1"}, {-1, L"2"}}});
    SetWindowPos(window, nullptr, 0, 0, 800, 600, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const SkinWindowRecord& r = RecordOf(window);
    EXPECT_EQ(r.StatusRect, (Rect{3, 600 - 30 - 3 - 1, 794, 30}));
    EXPECT_EQ(r.StatusItemRects[1], (Rect{153, 566, 800 - 150 - 6, 30}));
    EXPECT_EQ(r.ButtonRowX, 800 - 41 + 1);  // the caption buttons follow too
}

// Maximised, the window is wider than its items: the band still runs to its right edge.
TEST_F(FrameTest, InAWindowWiderThanItsItemsTheLastItemReachesTheBandsEnd) {
    HWND window = MakeSkinned(780, 560, 0,
                              {.statusHeight = 30,
                               .statusItems = std::vector<StatusItem>{
                                   {150, L"1"}, {150, L"2"}, {364, L"3"}, {120, L"4"}}});
    SetWindowPos(window, nullptr, 0, 0, 1200, 700, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const SkinWindowRecord& r = RecordOf(window);
    const Rect& last = r.StatusItemRects[3];
    EXPECT_EQ(last.x, 667);
    EXPECT_EQ(last.x + last.width, r.StatusRect.x + r.StatusRect.width);
    EXPECT_EQ(r.StatusItems[3].width, 120);  // the item keeps its own width
}

TEST_F(FrameTest, AStatusBandWithoutItemsHasOneItemAcrossIt) {
    HWND window = MakeSkinned(400, 300, 0, {.statusHeight = 24});
    const SkinWindowRecord& r = RecordOf(window);
    ASSERT_EQ(r.StatusItems.size(), 1u);
    EXPECT_EQ(r.StatusItems[0].width, -1);
    EXPECT_EQ(r.StatusItemRects[0], (Rect{3, 300 - 3 - 24 - 1, 394, 24}));
    EXPECT_TRUE(engine->SetStatusItem(window, 1, L"就绪"));
    EXPECT_EQ(r.StatusItems[0].text, L"就绪");
}

TEST_F(FrameTest, AStatusPictureIsDecodedOnceAndDrawnAfreshWhenItChanges) {
    const COLORREF red = RGB(230, 20, 20);
    const COLORREF blue = RGB(20, 20, 230);
    HWND window = MakeSkinned(
        400, 300, 0,
        {.statusHeight = 24,
         .statusItems = std::vector<StatusItem>{
             {.width = 150, .picture = SolidPicture(16, 16, red, imaging::kPngFormat)}}});
    Show(window);
    const SkinWindowRecord& r = RecordOf(window);
    // The picture's middle: 2 pixels in from the item, centred on the band's height.
    const int x = r.StatusItemRects[0].x + 2 + 8;
    const int y = r.StatusItemRects[0].y + 12;
    ASSERT_TRUE(engine->SetStatusItem(window, 1, L"就绪"));
    const imaging::Image* decoded = &r.StatusItems[0].picture.Decoded();
    EXPECT_EQ(BackPixel(window, x, y), red);

    ASSERT_TRUE(engine->SetStatusItem(window, 1, L"共 5 件"));
    EXPECT_EQ(&r.StatusItems[0].picture.Decoded(), decoded)
        << "the same picture is not decoded again";

    ASSERT_TRUE(engine->SetStatusItem(window, 1, L"共 5 件",
                                      SolidPicture(16, 16, blue, imaging::kPngFormat)));
    EXPECT_EQ(BackPixel(window, x, y), blue) << "a new picture is shown, not the one kept";
}

}  // namespace
}  // namespace qinghe::skin::testing
