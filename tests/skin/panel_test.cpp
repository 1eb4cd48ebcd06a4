// Skin panels and group panels on real child windows: becoming a panel host, the rendered shape,
// edge fade, picture and light read back from the panel's buffer, the children's backgrounds taken
// from it, pictures and labels, and the animated picture's thread.
#include "skin/skin_panel.h"

#include <fstream>
#include <iterator>

#include "imaging/encoders.h"
#include "skin/control_fonts.h"
#include "skin/control_lists.h"
#include "skin/group_panels.h"
#include "skin/memory_dc_table.h"
#include "skin/window_properties.h"
#include "tests/skin/skin_test_support.h"
#include "util/win/handles.h"

namespace qinghe::skin::testing {
namespace {

constexpr COLORREF kBase = RGB(0x40, 0x80, 0x40);
constexpr COLORREF kBlue = RGB(0, 0, 255);

Bytes ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

class PanelTest : public SkinTest {
  protected:
    void SetUp() override {
        SkinTest::SetUp();
        engine->SetSkinImage({.baseColour = kBase});
        window = MakeSkinned(500, 360);
        Show(window);
    }
    void TearDown() override {
        panel.Reset();
        SkinTest::TearDown();
    }
    HWND Child(HWND parent, int x, int y, int width, int height, const wchar_t* cls = L"Static") {
        return CreateWindowExW(0, cls, L"", WS_CHILD | WS_VISIBLE, x, y, width, height, parent,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    COLORREF PanelPixel(int x, int y) { return GetPixel(panel.BackBuffer(), x, y); }
    // A pixel of what a control inside the panel sees behind it.
    COLORREF SnapshotPixel(HWND control, int x, int y) {
        BackgroundSnapshot snapshot(control, {0, 0, x + 1, y + 1});
        return snapshot.Get() ? GetPixel(snapshot.Get(), x, y) : CLR_INVALID;
    }

    SkinPanel panel;
    HWND window = nullptr;
};

TEST_F(PanelTest, OnlyAPanelWithChildrenBecomesAHost) {
    HWND empty = Child(window, 10, 40, 200, 100);
    panel.Attach(empty, {.shape = PanelShape::Rectangle});
    EXPECT_FALSE(panel.IsHost());
    EXPECT_EQ(GetIntProperty(empty, kPanelHostProperty), 0);
    panel.Render();
    ASSERT_NE(panel.BackBuffer(), nullptr);
    EXPECT_EQ(PanelPixel(100, 50), kBase);  // painted all the same

    SkinPanel host;
    HWND container = Child(window, 220, 40, 200, 100);
    HWND inner = Child(container, 10, 10, 50, 20);
    host.Attach(container, {.shape = PanelShape::Rectangle});
    EXPECT_TRUE(host.IsHost());
    EXPECT_EQ(GetIntProperty(container, kPanelHostProperty), 1);
    const GroupPanelPlace place = FindGroupPanelOf(*engine, container);
    ASSERT_NE(place.panelIndex, 0);
    EXPECT_FALSE(RecordOf(window).GroupPanels[place.panelIndex - 1].Painted);
    // A panel inside the host names it as the panel it belongs to.
    SkinPanel nested;
    HWND innerHost = Child(container, 70, 10, 100, 80);
    Child(innerHost, 5, 5, 20, 20);
    nested.Attach(innerHost);
    EXPECT_EQ(reinterpret_cast<HWND>(GetIntProperty(innerHost, kPanelMemberProperty)), container);
    (void)inner;
}

TEST_F(PanelTest, ChildrenOfAHostSeeThePanelsRenderedPicture) {
    HWND container = Child(window, 20, 40, 200, 120);
    HWND control = Child(container, 30, 30, 60, 20);
    panel.Attach(container, {.shape = PanelShape::Rectangle,
                             .picture = SolidPicture(10, 10, kBlue, imaging::kPngFormat),
                             .pictureMode = 3});
    panel.Render();
    EXPECT_EQ(PanelPixel(100, 60), kBlue);
    EXPECT_EQ(reinterpret_cast<HDC>(GetIntProperty(container, kPanelSurfaceProperty)),
              panel.BackBuffer());
    EXPECT_EQ(SnapshotPixel(control, 5, 5), kBlue);
    // The host itself takes its background from the window behind it.
    EXPECT_EQ(SnapshotPixel(container, 5, 5), kBase);
}

TEST_F(PanelTest, TheEdgeFadeDarkensOnlyTheInsetSides) {
    struct Case {
        const char* name;
        PanelInset inset;
        bool leftDark, topDark;
    };
    const Case cases[] = {
        {"no inset", PanelInset::None, false, false},
        {"all sides", PanelInset::All, true, true},
        {"the top only", PanelInset::Top, false, true},
        {"the left only", PanelInset::Left, true, false},
    };
    HWND target = Child(window, 20, 40, 240, 140);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        panel.Attach(target, {.shape = PanelShape::Rectangle});
        panel.SetEdgeFade(c.inset, 8, RGB(0, 0, 0), 255);
        EXPECT_TRUE(panel.Dirty());
        panel.Render();
        const int middle = Brightness(PanelPixel(120, 70));
        EXPECT_EQ(PanelPixel(120, 70), kBase);
        const int left = Brightness(PanelPixel(6, 70));
        const int top = Brightness(PanelPixel(120, 6));
        EXPECT_EQ(left < middle, c.leftDark) << left << " vs " << middle;
        EXPECT_EQ(top < middle, c.topDark) << top << " vs " << middle;
    }
}

TEST_F(PanelTest, ShapesPicturesAndLightAreDrawnInTheirModes) {
    HWND target = Child(window, 20, 40, 200, 100);
    // Rounded shape: the picture is cut at the corners.
    panel.Attach(target,
                 {.picture = SolidPicture(10, 10, kBlue, imaging::kPngFormat), .pictureMode = 3});
    panel.Render();
    EXPECT_EQ(PanelPixel(100, 50), kBlue);
    EXPECT_EQ(PanelPixel(0, 0), kBase);
    // Tiled: a two-colour picture repeats across the panel.
    panel.SetPicture(SplitPicture(10, 10, RGB(255, 0, 0), RGB(0, 255, 0)), 4);
    panel.Render();
    EXPECT_EQ(PanelPixel(22, 50), RGB(255, 0, 0));
    EXPECT_EQ(PanelPixel(27, 50), RGB(0, 255, 0));
    // Light from the top: black at the top fading to nothing at the bottom.
    panel.SetPicture({}, 0);
    panel.SetLight(1, RGB(0, 0, 0), 255, RGB(0, 0, 0), 0);
    panel.Render();
    EXPECT_LT(Brightness(PanelPixel(100, 5)), Brightness(PanelPixel(100, 95)) - 100);
    // A horizontal divider draws its line across the middle and nothing else.
    panel.Attach(target, {.shape = PanelShape::HorizontalDivider, .dividerColour = RGB(0, 0, 0)});
    panel.Render();
    EXPECT_LT(Brightness(PanelPixel(100, 50)), Brightness(kBase));
    EXPECT_GT(Brightness(PanelPixel(100, 49)), Brightness(kBase));
    EXPECT_EQ(PanelPixel(100, 20), kBase);
}

TEST_F(PanelTest, PicturesAndLabelsAreKeptDrawnAndMoved) {
    HWND target = Child(window, 20, 40, 300, 150);
    panel.Attach(target, {.shape = PanelShape::Rectangle});
    EXPECT_EQ(panel.AddPicture({}), 0);
    EXPECT_EQ(panel.PictureCount(), 0);
    const int picture = panel.AddPicture(SolidPicture(16, 12, kBlue, imaging::kPngFormat), 10, 20);
    EXPECT_EQ(picture, 1);
    EXPECT_EQ(panel.Picture(1).Width, 16);  // its own size
    EXPECT_EQ(panel.Picture(1).Height, 12);
    EXPECT_FALSE(panel.RedrawPicture(2));
    panel.Render();
    EXPECT_EQ(PanelPixel(15, 25), kBlue);
    panel.ChangePicture(1, std::nullopt, 100, 80);
    EXPECT_EQ(PanelPixel(15, 25), kBase) << "the old place shows the background again";
    EXPECT_EQ(PanelPixel(105, 85), kBlue);

    const int label = panel.AddLabel({.text = L"可提现金额", .x = 10, .y = 100});
    EXPECT_EQ(label, 1);
    EXPECT_EQ(panel.Label(1).Width, MeasureTextWidth(L"可提现金额", L"宋体", 12, 0));
    EXPECT_EQ(panel.Label(1).Height, 17);
    EXPECT_EQ(panel.GetLabelText(), L"可提现金额");
    EXPECT_EQ(panel.GetLabelText(2), L"");
    EXPECT_FALSE(panel.RedrawLabel(0));
    EXPECT_TRUE(panel.RedrawLabel(1));
    auto inkIn = [&](int x0, int y0, int x1, int y1) {
        int ink = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x)
                ink += Brightness(PanelPixel(x, y)) < 100;
        }
        return ink;
    };
    EXPECT_GT(inkIn(10, 100, 70, 117), 10);
    panel.SetLabel(1, {.text = L"已提现", .y = 120});
    EXPECT_EQ(inkIn(10, 100, 70, 117), 0);
    EXPECT_GT(inkIn(10, 120, 50, 137), 10);
    EXPECT_EQ(panel.GetLabelText(1), L"已提现");
}

TEST_F(PanelTest, TheAnimationThreadStopsBeforeItsDcIsReleased) {
    const Bytes gif = ReadFile(QINGHE_TEST_ANIMATION);
    ASSERT_FALSE(gif.empty());
    HWND target = Child(window, 20, 40, 200, 100);
    panel.Attach(target, {.shape = PanelShape::Rectangle});
    UpdateWindow(target);
    panel.StartAnimation(gif, 10, 10, 40, 40);
    ASSERT_TRUE(panel.AnimationRunning());
    panel.StartAnimation(gif, 100, 10);  // one animation per panel
    auto screenPixel = [&](int x, int y) {
        WindowDc dc(target);
        return GetPixel(dc.Get(), x, y);
    };
    // Both frames (red, then green, 50 ms each) show in their place, within a bound.
    auto bothFramesShowAt = [&](int x, int y) {
        bool sawRed = false, sawGreen = false;
        for (int i = 0; i < 100 && !(sawRed && sawGreen); ++i) {
            Sleep(10);
            const COLORREF c = screenPixel(x, y);
            sawRed |= c == RGB(255, 0, 0);
            sawGreen |= c == RGB(0, 255, 0);
        }
        return sawRed && sawGreen;
    };
    EXPECT_TRUE(bothFramesShowAt(30, 30)) << "waited 1 s for both frames of the animation";
    EXPECT_EQ(screenPixel(110, 20), kBase) << "the second start drew nothing";

    panel.StopAnimation();
    EXPECT_FALSE(panel.AnimationRunning());
    {
        WindowDc dc(target);
        SetPixel(dc.Get(), 30, 30, RGB(1, 2, 3));
    }
    // A stopped animation draws no more: meanwhile an animation started elsewhere shows both of
    // its frames, time in which the first would have drawn again had its thread lived on.
    panel.StartAnimation(gif, 100, 10);
    EXPECT_TRUE(bothFramesShowAt(110, 20)) << "waited 1 s for both frames of the next animation";
    panel.StopAnimation();
    EXPECT_EQ(screenPixel(30, 30), RGB(1, 2, 3)) << "nothing is drawn after the stop";

    // Destroying the panel's window while it plays ends the thread as well.
    panel.StartAnimation(gif, 10, 10);
    ASSERT_TRUE(panel.AnimationRunning());
    bool playing = false;  // a frame of it is on the screen
    for (int i = 0; i < 200 && !playing; ++i) {
        const COLORREF c = screenPixel(15, 15);
        playing = c == RGB(255, 0, 0) || c == RGB(0, 255, 0);
        if (!playing) Sleep(10);
    }
    ASSERT_TRUE(playing);
    DestroyWindow(target);
    EXPECT_FALSE(panel.AnimationRunning());
    EXPECT_EQ(panel.GetHandle(), nullptr);
}

TEST_F(PanelTest, HoverAndLeaveReachTheirHandlers) {
    HWND target = Child(window, 20, 40, 200, 100);
    panel.Attach(target);
    int hovers = 0, leaves = 0;
    panel.SetHoverHandler([&] { ++hovers; });
    panel.SetLeaveHandler([&] { ++leaves; });
    SendMessageW(target, WM_MOUSEHOVER, 0, 0);
    EXPECT_TRUE(panel.Hovering());
    SendMessageW(target, WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(panel.Hovering());
    EXPECT_EQ(hovers, 1);
    EXPECT_EQ(leaves, 1);
    SendMessageW(target, WM_SIZE, 0, MAKELPARAM(200, 100));
    EXPECT_TRUE(panel.Dirty());
}

// Group panels painted by the engine: the skin behind them, tinted, with a border or the frame
// and caption of a group box.
TEST_F(PanelTest, GroupPanelsAreTintedAndFramed) {
    HWND plain = Child(window, 20, 40, 200, 100);
    engine->SkinGroupPanel(plain, std::nullopt, RGB(255, 255, 255), 128, true);
    engine->SkinGroupPanel(plain, std::nullopt, RGB(255, 0, 0));  // registered once
    ASSERT_EQ(RecordOf(window).GroupPanels.size(), 1u);
    UpdateWindow(plain);
    {
        BackgroundSnapshot snapshot(plain, {0, 0, 200, 100});
        const COLORREF tinted = GetPixel(snapshot.Get(), 100, 50);
        EXPECT_NEAR(Red(tinted), 0x40 + (255 - 0x40) * 128 / 255, 2);
    }
    engine->SetGroupPanelAlpha(plain, 255);
    EXPECT_EQ(RecordOf(window).GroupPanels[0].TintAlpha, 255);

    HWND box = CreateWindowExW(0, L"Button", L"分组框", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 240,
                               40, 200, 120, window, nullptr, GetModuleHandleW(nullptr), nullptr);
    engine->SkinGroupPanel(box);
    const SkinWindowRecord& r = RecordOf(window);
    ASSERT_EQ(r.GroupPanels.size(), 2u);
    EXPECT_TRUE(r.GroupPanels[1].GroupBox);
    BackgroundSnapshot snapshot(box, {0, 0, 200, 120});
    PaintGroupBox(engine->IndexOf(window), 2, snapshot.Get());
    // The frame runs 5 pixels below the top; the caption sits 10 pixels from the right edge and
    // cuts the frame line.
    EXPECT_LT(Brightness(GetPixel(snapshot.Get(), 30, 5)), Brightness(kBase));
    const int textWidth = MeasureTextWidth(
        L"分组框", r.GroupPanels[1].FontFace.empty() ? L"宋体" : r.GroupPanels[1].FontFace,
        static_cast<float>(r.GroupPanels[1].FontSize > 0 ? r.GroupPanels[1].FontSize : 12),
        r.GroupPanels[1].FontStyle);
    int ink = 0;
    for (int y = 1; y < 16; ++y) {
        for (int x = 200 - 10 - textWidth; x < 190; ++x) {
            ink += Brightness(GetPixel(snapshot.Get(), x, y)) < 60;
        }
    }
    EXPECT_GT(ink, 10);
    int inkOnTheLeft = 0;
    for (int y = 1; y < 16; ++y) {
        for (int x = 6; x < 40; ++x)
            inkOnTheLeft += Brightness(GetPixel(snapshot.Get(), x, y)) < 60;
    }
    EXPECT_EQ(inkOnTheLeft, 0);
}

}  // namespace
}  // namespace qinghe::skin::testing
