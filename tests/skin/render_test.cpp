// The render pass, read back from the back buffer where the look is fixed: the cut-off corners,
// the base fill, the border, the gloss and the status band; the first-size rule, the full-screen
// correction and the caption-button fade.
#include "tests/skin/skin_test_support.h"

namespace qinghe::skin::testing {
namespace {

using RenderTest = SkinTest;

constexpr COLORREF kBase = RGB(0x33, 0x66, 0x99);
// The back buffer holds this colour wherever it lies outside the rounded shape, as the corner
// pixels at (0, 0) and (299, 199) show.
constexpr COLORREF kMagenta = RGB(255, 0, 255);

TEST_F(RenderTest, TheBackBufferHoldsTheShapeFillBorderAndStatusBand) {
    engine->SetSkinImage({.baseColour = kBase});
    HWND window = MakeSkinned(300, 200, 0, {.captionHeight = 40, .statusHeight = 30});
    Show(window);
    const SkinWindowRecord& r = RecordOf(window);
    // Show renders the window, which leaves a back buffer the size given to MakeSkinned and clears
    // NeedsRender.
    ASSERT_TRUE(r.BackDC);
    EXPECT_FALSE(r.NeedsRender);
    EXPECT_EQ(r.BackDC.Width(), 300);
    EXPECT_EQ(r.BackDC.Height(), 200);

    EXPECT_EQ(BackPixel(window, 0, 0), kMagenta);      // outside the rounded shape
    EXPECT_EQ(BackPixel(window, 299, 199), kMagenta);  // the opposite corner
    EXPECT_EQ(BackPixel(window, 150, 100), kBase);     // base fill
    EXPECT_EQ(BackPixel(window, 150, 3), kBase);       // no gloss asked for
    // Border: a dark outer line and a light inner line along each side.
    EXPECT_LT(Brightness(BackPixel(window, 0, 100)), Brightness(kBase) - 100);
    // The light inner line lies one pixel in from the left edge, just inside the dark outer line
    // at x = 0.
    EXPECT_GT(Brightness(BackPixel(window, 1, 100)), Brightness(kBase) + 200);
    EXPECT_LT(Brightness(BackPixel(window, 150, 199)), Brightness(kBase) - 100);
    // Status band: a white veil that fades from alpha 60 at its top to 10 at its bottom.
    const int top = r.StatusRect.y;
    const COLORREF bandTop = BackPixel(window, 250, top + 1);
    const COLORREF bandBottom = BackPixel(window, 250, top + 28);
    EXPECT_GT(Brightness(bandTop), Brightness(bandBottom) + 30);
    EXPECT_GT(Brightness(bandBottom), Brightness(kBase));
    // The shape on screen: a rounded region one pixel larger than the client area.
    UniqueRegion region(CreateRectRgn(0, 0, 0, 0));
    // GetWindowRgn returns ERROR when no region is set, so this checks that a shape was applied at
    // all.
    ASSERT_NE(GetWindowRgn(window, region.Get()), ERROR);
    EXPECT_FALSE(PtInRegion(region.Get(), 0, 0));
    EXPECT_TRUE(PtInRegion(region.Get(), 150, 100));
    // x = 299 is the last client column, and it is still inside the region, while the corner at
    // (0, 0) is cut away.
    EXPECT_TRUE(PtInRegion(region.Get(), 299, 100));
}

TEST_F(RenderTest, TheCaptionGlossFadesOutAtTheBottomOfTheCaption) {
    engine->SetSkinImage({.baseColour = kBase});
    // With a 60-pixel caption, y 3 lies in the bright top of the gloss, y 30 lies halfway through
    // its fade, and y 70 lies below the caption, where only the base shows.
    HWND window = MakeSkinned(300, 200, 0, {.captionHeight = 60, .captionGloss = true});
    Render(window);
    const COLORREF top = BackPixel(window, 150, 3);
    const COLORREF middle = BackPixel(window, 150, 30);
    EXPECT_GT(Brightness(top), Brightness(kBase) + 250);  // white at alpha ~150
    EXPECT_GT(Brightness(top), Brightness(middle) + 100);
    EXPECT_GT(Brightness(middle), Brightness(kBase));
    EXPECT_EQ(BackPixel(window, 150, 70), kBase);  // below the caption
}

TEST_F(RenderTest, AnUndecodablePictureLeavesTheBaseFill) {
    const Bytes junk = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'};
    // SetSkinImage stores the bytes as given even though they do not decode; the render then falls
    // back to the plain base fill.
    engine->SetSkinImage({.picture = junk, .baseColour = kBase, .mode = ImageMode::Stretched});
    EXPECT_EQ(engine->Settings().SkinImage, junk);
    HWND window = MakeSkinned(300, 200);
    Render(window);
    EXPECT_EQ(BackPixel(window, 150, 100), kBase);
}

// FirstSizePending is one flag for the whole engine. The program's first WM_SIZE clears it and
// leaves NeedsRender false, and every later WM_SIZE, even at an unchanged size, sets NeedsRender.
TEST_F(RenderTest, TheFirstSizeOfTheProgramDoesNotRerenderButLaterOnesDo) {
    HWND first = MakeSkinned(300, 200);
    ASSERT_TRUE(engine->Settings().FirstSizePending);
    ASSERT_TRUE(RecordOf(first).NeedsRender);
    SendMessageW(first, WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200));
    EXPECT_FALSE(RecordOf(first).NeedsRender);
    EXPECT_FALSE(engine->Settings().FirstSizePending);
    SendMessageW(first, WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200));
    EXPECT_TRUE(RecordOf(first).NeedsRender);
    // The rule is program-wide: another window's first size renders.
    HWND second = MakeSkinned(300, 200);
    // NeedsRender is cleared by hand so that the true read afterwards can come only from this
    // window's size message.
    RecordOf(second).NeedsRender = false;
    SendMessageW(second, WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200));
    EXPECT_TRUE(RecordOf(second).NeedsRender);
}

// A stand-in for the shell's taskbar, which the engine measures by its class name.
class FakeTaskbar {
  public:
    explicit FakeTaskbar(int height) {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        // The engine looks the taskbar up by this class name. If the class is already registered
        // from an earlier test, the registration fails but the earlier class remains and creation
        // still succeeds.
        windowClass.lpszClassName = L"Shell_TrayWnd";
        RegisterClassW(&windowClass);
        const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
        // The fake lies along the bottom of the screen across its full width, so the height given
        // is the strip the engine must leave free; a height of 0 stands for an auto-hidden
        // taskbar.
        window_.Reset(CreateWindowExW(WS_EX_TOOLWINDOW, L"Shell_TrayWnd", L"", WS_POPUP, 0,
                                      screenHeight - height, GetSystemMetrics(SM_CXSCREEN), height,
                                      nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
    }

  private:
    UniqueWindow window_;
};

TEST_F(RenderTest, AFullScreenWindowIsShrunkToLeaveTheTaskbarVisible) {
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    FakeTaskbar taskbar(40);
    HWND window = MakeSkinned(300, 200, WS_MAXIMIZEBOX);
    HWND fixed = MakeSkinned(300, 200);
    // Both windows receive the same full-screen request, so the maximise box is the only
    // difference between them.
    for (HWND w : {window, fixed}) {
        SetWindowPos(w, nullptr, 0, 0, screenWidth, screenHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RECT rect{};
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.right - rect.left, screenWidth);
    EXPECT_EQ(rect.bottom - rect.top, screenHeight - 40);
    EXPECT_TRUE(RecordOf(window).Maximized);
    // Without a maximise box the window is left as it is.
    GetWindowRect(fixed, &rect);
    EXPECT_EQ(rect.bottom - rect.top, screenHeight);
    EXPECT_FALSE(RecordOf(fixed).Maximized);

    // The MINMAXINFO goes in zeroed, so each field the test checks must have been filled in by the
    // skinned window. The largest track size is the screen less the 40-pixel taskbar.
    MINMAXINFO info{};
    SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 200);
    EXPECT_EQ(info.ptMinTrackSize.y, 150);
    EXPECT_EQ(info.ptMaxTrackSize.x, screenWidth);
    EXPECT_EQ(info.ptMaxTrackSize.y, screenHeight - 40);
}

TEST_F(RenderTest, FullScreenWithoutTaskbarHeightStaysFullScreen) {
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    FakeTaskbar taskbar(0);  // an auto-hidden taskbar, or none: the target is the screen
    HWND window = MakeSkinned(300, 200, WS_MAXIMIZEBOX);
    SetWindowPos(window, nullptr, 0, 0, screenWidth, screenHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT rect{};
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.bottom - rect.top, screenHeight);
    // With no taskbar height to leave free the window keeps the full screen height, yet it is
    // still recorded as maximised.
    EXPECT_TRUE(RecordOf(window).Maximized);
}

class FadeTest : public SkinTest {
  protected:
    void SetUp() override {
        SkinTest::SetUp();
        // The window has both caption buttons and a 40-pixel caption, and it is rendered once so
        // that the buttons' bounds exist before any pointer message arrives.
        engine->SetSkinImage({.baseColour = RGB(64, 64, 64)});
        window = MakeSkinned(300, 200, WS_MINIMIZEBOX | WS_MAXIMIZEBOX, {.captionHeight = 40});
        Render(window);
    }
    void MoveTo(int x, int y) { SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); }
    // Each call advances the fade by one step, with the window handle passed as the timer id.
    void Tick() { SendMessageW(window, WM_TIMER, reinterpret_cast<WPARAM>(window), 0); }
    int ButtonX(int button) {
        // Buttons are numbered from 1 while CaptionButtons counts from 0; the x lies 13 pixels
        // inside the button's left edge.
        return static_cast<int>(RecordOf(window).CaptionButtons[button - 1].bounds.X) + 13;
    }
    HWND window = nullptr;
};

TEST_F(FadeTest, MovingBetweenButtonsFadesOneOutAndTheNextInOnTheSameTicks) {
    MoveTo(ButtonX(1), 10);
    SendMessageW(window, WM_MOUSEHOVER, 0, 0);
    SkinWindowRecord& r = RecordOf(window);
    EXPECT_TRUE(r.FadeTimerOn);
    EXPECT_EQ(r.LitButton, 1);
    EXPECT_EQ(r.FadeIn.button, 1);
    // The glow reaches full strength after eight ticks, in the accent colour (blue-green).
    const int gx = static_cast<int>(r.CaptionButtons[0].bounds.X) + 2;
    const COLORREF before = BackPixel(window, gx, 3);
    for (int i = 0; i < 8; ++i)
        Tick();
    EXPECT_EQ(r.FadeIn.step, 8);
    const COLORREF lit = BackPixel(window, gx, 3);
    EXPECT_GT(Blue(lit), Blue(before) + 80);
    EXPECT_GT(Green(lit), Red(lit) + 60);

    // Moving straight to the second button hands the first button to the fade-out, and a single
    // tick then advances both fades together.
    MoveTo(ButtonX(2), 10);
    EXPECT_EQ(r.FadeOut.button, 1);
    EXPECT_EQ(r.FadeIn.button, 2);
    Tick();
    EXPECT_EQ(r.FadeOut.step, 1);
    EXPECT_EQ(r.FadeIn.step, 1);

    // Leaving the row: the fade-out runs its eight steps, then the timer stops.
    MoveTo(100, 100);
    SendMessageW(window, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(r.FadeOut.button, 2);
    for (int i = 0; i < 7; ++i)
        Tick();
    EXPECT_EQ(r.FadeOut.step, 7);
    EXPECT_TRUE(r.FadeTimerOn);
    Tick();
    EXPECT_FALSE(r.FadeTimerOn);
    EXPECT_EQ(r.FadeOut.button, 0);
    EXPECT_EQ(r.FadeIn.button, 0);
    EXPECT_EQ(r.LitButton, 0);
    // The first button is back to its plain look.
    EXPECT_EQ(BackPixel(window, gx, 3), before);
}

TEST_F(FadeTest, APointerRestingOnAButtonStopsTheTimerOnceTheGlowIsFull) {
    SkinWindowRecord& r = RecordOf(window);
    MoveTo(ButtonX(1), 10);
    SendMessageW(window, WM_MOUSEHOVER, 0, 0);
    ASSERT_TRUE(r.FadeTimerOn);
    // PumpUntil lets real timer messages run. Once the glow is full the timer stops even though
    // the button stays lit, and TimerMessagesDuring then counts no further ticks over 300 ms.
    ASSERT_TRUE(PumpUntil([&] { return !r.FadeTimerOn; })) << "the fade never ended";
    EXPECT_EQ(r.FadeIn.step, 8);
    EXPECT_EQ(r.LitButton, 1) << "the button stays lit while the pointer rests on it";
    MoveTo(ButtonX(1) + 1, 11);  // a twitch on the same button starts nothing
    EXPECT_FALSE(r.FadeTimerOn);
    EXPECT_EQ(TimerMessagesDuring(window, 300), 0);
}

TEST_F(RenderTest, OwnerDrawnListBoxesKeepTheirOwnColours) {
    engine->SetControlOptions(true, 160);
    HWND window = MakeSkinned(300, 200);
    auto list = [&](DWORD style) {
        return CreateWindowExW(0, L"LISTBOX", L"", WS_CHILD | style, 10, 50, 100, 80, window,
                               nullptr, nullptr, nullptr);
    };
    HWND ownerDrawn = list(LBS_OWNERDRAWFIXED | LBS_HASSTRINGS);
    HWND plain = list(0);
    // One screen DC of the host window serves both WM_CTLCOLORLISTBOX messages and is released
    // after them. A plain list box gets the hollow stock brush, while the owner-drawn one gets
    // some other result.
    HDC dc = GetDC(window);
    const LRESULT passedOn = SendMessageW(window, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc),
                                          reinterpret_cast<LPARAM>(ownerDrawn));
    const LRESULT hollow = SendMessageW(window, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc),
                                        reinterpret_cast<LPARAM>(plain));
    ReleaseDC(window, dc);
    EXPECT_NE(passedOn, reinterpret_cast<LRESULT>(GetStockObject(HOLLOW_BRUSH)));
    EXPECT_EQ(hollow, reinterpret_cast<LRESULT>(GetStockObject(HOLLOW_BRUSH)));
}

TEST_F(RenderTest, ANewTitleRedrawsOnlyTheTitle) {
    engine->SetSkinImage({.baseColour = kBase});
    HWND window = MakeSkinned(300, 200, 0, {.captionHeight = 40});
    Render(window);
    // Counts the pixels that differ from the base in the caption strip from x 29 to 199 and y 8 to
    // 23, where the title's text is drawn.
    auto titleInk = [&] {
        int ink = 0;
        for (int x = 29; x < 200; ++x) {
            for (int y = 8; y < 24; ++y)
                ink += BackPixel(window, x, y) != kBase;
        }
        return ink;
    };
    const int shortTitle = titleInk();
    // Setting a longer title alone must add at least 50 inked pixels to the back buffer, while the
    // body at (150, 100) keeps the base fill.
    SetWindowTextW(window, L"青禾 · 一个长得多的标题");
    EXPECT_GT(titleInk(), shortTitle + 50);
    EXPECT_EQ(BackPixel(window, 150, 100), kBase);
}

}  // namespace
}  // namespace qinghe::skin::testing
