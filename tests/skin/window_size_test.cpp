// A skinned window follows every change of its size: maximised, restored, minimised and brought
// back, its shape and back buffer cover the whole window and its caption buttons take clicks. Its
// first frame shows the skin where its controls will be.
#include <windows.h>

#include "skin/skin_engine.h"
#include "tests/skin/caption_click.h"
#include "tests/skin/skin_test_support.h"
#include "util/win/handles.h"

namespace qinghe::skin::testing {
namespace {

class WindowSizeTest : public SkinTest {
  protected:
    void SetUp() override {
        SkinTest::SetUp();
        engine->SetSkinImage({.baseColour = RGB(64, 64, 64)});
        window = MakeSkinned(320, 240, WS_MINIMIZEBOX | WS_MAXIMIZEBOX, {.captionHeight = 40});
        Show(window);
        ASSERT_TRUE(PumpUntil([&] { return CoversWindow(); }));
    }

    SIZE WindowExtent() const {
        RECT bounds{};
        GetWindowRect(window, &bounds);
        return {bounds.right - bounds.left, bounds.bottom - bounds.top};
    }
    RECT RegionBox() const {
        UniqueRegion region(CreateRectRgn(0, 0, 0, 0));
        RECT box{};
        if (GetWindowRgn(window, region.Get()) != ERROR) GetRgnBox(region.Get(), &box);
        return box;
    }
    // Shape and back buffer both as large as the window, once it has been painted.
    bool CoversWindow() {
        const SIZE extent = WindowExtent();
        const RECT box = RegionBox();
        const SkinWindowRecord& r = RecordOf(window);
        return box.left == 0 && box.top == 0 && box.right == extent.cx && box.bottom == extent.cy &&
               r.BackDC.Width() == extent.cx && r.BackDC.Height() == extent.cy && !r.NeedsRender;
    }
    void ClickCaptionButton(CaptionButtonKind kind) {
        testing::ClickCaptionButton(window, RecordOf(window), kind);
    }

    HWND window = nullptr;
};

TEST_F(WindowSizeTest, MaximiseAndRestoreReshapeTheWindowAndItsBackBuffer) {
    ClickCaptionButton(CaptionButtonKind::MaximizeRestore);
    ASSERT_TRUE(IsZoomed(window));
    EXPECT_GT(WindowExtent().cx, 320);
    EXPECT_TRUE(PumpUntil([&] { return CoversWindow(); }))
        << "region " << RegionBox().right << " × " << RegionBox().bottom << ", window "
        << WindowExtent().cx << " × " << WindowExtent().cy;
    EXPECT_TRUE(RecordOf(window).Maximized);

    // The restore button sits at the right edge of the full-size window, and answers.
    ClickCaptionButton(CaptionButtonKind::MaximizeRestore);
    EXPECT_FALSE(IsZoomed(window));
    EXPECT_EQ(WindowExtent().cx, 320);
    EXPECT_TRUE(PumpUntil([&] { return CoversWindow(); }));
    EXPECT_FALSE(RecordOf(window).Maximized);
}

TEST_F(WindowSizeTest, SizingByTheFrameAndAnyOtherMeansReshapesTheWindow) {
    SetWindowPos(window, nullptr, 0, 0, 500, 400, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(PumpUntil([&] { return CoversWindow(); }));
    ShowWindow(window, SW_MAXIMIZE);  // not through the caption button
    EXPECT_TRUE(RecordOf(window).Maximized);
    EXPECT_TRUE(PumpUntil([&] { return CoversWindow(); }));
    SendMessageW(window, WM_DISPLAYCHANGE, 32,
                 MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
    EXPECT_TRUE(PumpUntil([&] { return CoversWindow(); }));
    ShowWindow(window, SW_RESTORE);
    EXPECT_FALSE(RecordOf(window).Maximized);
    EXPECT_TRUE(PumpUntil([&] { return CoversWindow(); }));
    EXPECT_EQ(WindowExtent().cx, 500);
}

TEST_F(WindowSizeTest, AClickOnTheMinimisedWindowsStripRestoresIt) {
    ClickCaptionButton(CaptionButtonKind::Minimize);
    ASSERT_TRUE(IsIconic(window));
    EXPECT_TRUE(RecordOf(window).Minimized);
    SendMessageW(window, WM_NCLBUTTONDOWN, HTCAPTION, 0);
    EXPECT_FALSE(IsIconic(window));
    EXPECT_FALSE(RecordOf(window).Minimized);
    EXPECT_TRUE(PumpUntil([&] { return CoversWindow(); }));
    EXPECT_EQ(WindowExtent().cx, 320);
}

TEST_F(SkinTest, TheFirstFrameShowsTheSkinWhereControlsWillBe) {
    engine->SetSkinImage({.baseColour = RGB(64, 64, 64)});
    HWND window = MakeWindow(320, 240, WS_CLIPCHILDREN);
    HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 40, 100, 120, 24, window,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(engine->SkinWindow(window, {}));
    // Shown, and nothing else: the control has not painted itself yet. What the window's surface
    // holds where the control will be is what a user sees in the first frame.
    ShowWindow(window, SW_SHOWNOACTIVATE);
    HDC surface = GetDCEx(window, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);  // under the control too
    const COLORREF underControl = GetPixel(surface, 100, 112);
    const COLORREF beside = GetPixel(surface, 200, 112);
    ReleaseDC(window, surface);
    EXPECT_GT(Brightness(underControl), 3 * 40) << "an empty (black) box where the control goes";
    EXPECT_NEAR(Brightness(underControl), Brightness(beside), 30) << "not the skin around it";
}

}  // namespace
}  // namespace qinghe::skin::testing
