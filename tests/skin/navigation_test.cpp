// The navigation bar on a real child window of a skinned window: item geometry, the click rules
// with and without tab mode, pages, the hover fade step by step, rendering read back from the
// bar's buffer, and removing items.
#include "skin/navigation_bar.h"

#include <vector>

#include "imaging/encoders.h"

#include "tests/skin/skin_test_support.h"

namespace qinghe::skin::testing {
namespace {

// The skin's base colour; pixels beside the items, or on items neither selected nor lit, are
// expected to read back as exactly this value.
constexpr COLORREF kBase = RGB(0x40, 0x60, 0x80);
constexpr COLORREF kRed = RGB(255, 0, 0);

// Packs client coordinates the way mouse messages carry them: x in the low word, y in the high
// word.
LPARAM At(int x, int y) {
    return MAKELPARAM(x, y);
}

class NavigationBarTest : public SkinTest {
  protected:
    // Each test gets a shown 520 × 320 skinned window with kBase as its base colour, and a visible
    // 500 × 80 static child at (10, 30) to host the bar; each test attaches the bar itself.
    void SetUp() override {
        SkinTest::SetUp();
        engine->SetSkinImage({.baseColour = kBase});
        window = MakeSkinned(520, 320);
        Show(window);
        barWindow = CreateChild(10, 30, 500, 80);
    }
    void TearDown() override {
        // The bar is reset while its host window still exists, before the base teardown runs.
        bar.Reset();
        SkinTest::TearDown();
    }

    // With visible false, WS_VISIBLE is left out; the tab-mode tests use such hidden children as
    // pages that the bar shows and hides itself.
    HWND CreateChild(int x, int y, int width, int height, bool visible = true) {
        return CreateWindowExW(0, L"Static", L"", WS_CHILD | (visible ? WS_VISIBLE : 0), x, y,
                               width, height, window, nullptr, GetModuleHandleW(nullptr), nullptr);
    }

    // The main window's bar: 75 × 75 items, outlined 14-pixel captions, tab mode.
    void AttachMainWindowBar(const std::vector<HWND>& pages = {}) {
        bar.Attach(barWindow, 75, 75, RGB(88, 48, 224), std::nullopt, true);
        const wchar_t* captions[] = {L"宝贝列表", L"返利中心", L"排队翻钱"};
        // Only item 1 is added selected, so in tab mode its page is the one shown. Pages pair with
        // items by index, and an item past the end of pages gets none.
        for (int i = 0; i < 3; ++i) {
            NavigationItemArguments item{.picture = SolidPicture(50, 50, kRed, imaging::kPngFormat),
                                         .caption = captions[i],
                                         .tip = captions[i],
                                         .selected = i == 0};
            if (i < static_cast<int>(pages.size())) item.page = pages[i];
            bar.AddItem(item);
        }
        bar.SetFont(L"宋体", 14, 0, RGB(255, 255, 255), true);
        bar.SetContrastText();
        // Reports arrive as 1-based item numbers, in order, so tests compare whole sequences.
        bar.SetClickHandler([this](int item) { clicks.push_back(item); });
    }

    void ClickAt(int x, int y) {
        // Both messages are sent synchronously, so the bar has handled the press and the release
        // by the time ClickAt returns.
        SendMessageW(barWindow, WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
        SendMessageW(barWindow, WM_LBUTTONUP, 0, At(x, y));
    }
    void Tick(int times = 1) {
        for (int i = 0; i < times; ++i) {
            // Sends WM_TIMER straight to the bar with its own window as wParam, so each call
            // advances the fade exactly one step without waiting on a real timer.
            SendMessageW(barWindow, WM_TIMER, reinterpret_cast<WPARAM>(barWindow), 0);
        }
    }
    // Reads the bar's back buffer rather than the screen, so the result does not depend on what is
    // visible.
    COLORREF BarPixel(int x, int y) { return GetPixel(bar.BackBuffer(), x, y); }

    NavigationBar bar;
    HWND window = nullptr;
    HWND barWindow = nullptr;
    std::vector<int> clicks;
};

TEST_F(NavigationBarTest, MainWindowItemsPlaceTheirPictureAndCaption) {
    AttachMainWindowBar();
    for (int item = 1; item <= 3; ++item) {
        SCOPED_TRACE(item);
        // Items step by 80 pixels: the 75-pixel item width plus a 5-pixel gap.
        const float x = 80.0f * static_cast<float>(item - 1);
        const NavigationItemGeometry g = bar.ItemGeometry(item);
        // The picture is centred across the item, since (75 − 48.8) / 2 = 13.1. The caption starts
        // 3 pixels under the picture: 3 + 48.8 + 3 = 54.8.
        EXPECT_NEAR(g.picture.X, x + 13.1f, 1e-4);
        EXPECT_NEAR(g.picture.Y, 3.0f, 1e-4);
        EXPECT_NEAR(g.picture.Width, 48.8f, 1e-4);
        EXPECT_NEAR(g.picture.Height, 48.8f, 1e-4);
        EXPECT_NEAR(g.caption.Y, 54.8f, 1e-4);
        EXPECT_NEAR(g.caption.X, x, 1e-4);
        EXPECT_NEAR(g.caption.Width, 75.0f, 1e-4);
        const RECT r = bar.GetItemRect(item);
        EXPECT_EQ(r.left, static_cast<LONG>(x));
        EXPECT_EQ(r.right, static_cast<LONG>(x) + 75);
        EXPECT_EQ(r.bottom, 75);
    }
    // Only 3 items exist, so item 4 yields an all-zero rect; OR-ing the four fields gives zero
    // only if each of them is zero.
    const RECT none = bar.GetItemRect(4);
    EXPECT_EQ(none.left | none.top | none.right | none.bottom, 0);
}

TEST_F(NavigationBarTest, OtherLayoutsPlaceTheirPicturesByTheirOwnRules) {
    bar.Attach(barWindow, 100, 40);
    bar.AddItem({.caption = L"旁边", .layout = 1});
    bar.AddItem({.layout = 0});  // no caption
    bar.AddItem({.caption = L"次要", .layout = 0, .hasSecondary = true});
    bar.AddItem({.caption = L"其他", .layout = 2});
    struct Expected {
        int item;
        Gdiplus::RectF picture;
        Gdiplus::RectF caption;
    };
    // Items are 100 × 40 and step by 105. For layout 1, S = 32 and the square sits at (3, 4); the
    // caption starts at 3 + 32 + 2 = 37 and is 61 wide. Item 2 starts at 105; its 70-pixel square
    // is offset (100 − 70) / 2 = 15 and rises 15 pixels above the bar. Item 3 starts at 210 and
    // centres its picture in 100 − 13 = 87 pixels.
    const Expected cases[] = {
        // Layout 1: a square of 0.8·h at (x + 3, y + (h − S)/2); the caption beside it.
        {1, {3, 4, 32, 32}, {37, 2, 100 - 32 - 7, 38}},
        // No caption: a square of 0.7·w, centred.
        {2, {105 + 15, (40 - 70) / 2.0f, 70, 70}, {}},
        // Layout 0 with a secondary area: the area's 13 pixels are left out.
        {3, {210 + (100 - 13 - 22.4f) / 2, 2, 22.4f, 22.4f}, {210, 2 + 22.4f + 3, 87, 40 - 22.4f}},
        // Other layouts draw neither picture nor caption.
        {4, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const NavigationItemGeometry g = bar.ItemGeometry(c.item);
        EXPECT_NEAR(g.picture.X, c.picture.X, 1e-3);
        EXPECT_NEAR(g.picture.Y, c.picture.Y, 1e-3);
        EXPECT_NEAR(g.picture.Width, c.picture.Width, 1e-3);
        EXPECT_NEAR(g.caption.X, c.caption.X, 1e-3);
        EXPECT_NEAR(g.caption.Y, c.caption.Y, 1e-3);
        EXPECT_NEAR(g.caption.Width, c.caption.Width, 1e-3);
        EXPECT_NEAR(g.caption.Height, c.caption.Height, 1e-3);
    }
    // SecondaryLeft is relative to the item, not the bar: 100 − 13 − 2 = 85, even though item 3
    // starts at 210.
    EXPECT_EQ(bar.Item(3).SecondaryLeft, 100 - 13 - 2);
}

TEST_F(NavigationBarTest, ItemsOfAVerticalBarAreStacked) {
    // The final true stacks the items vertically. Each item takes the given 30-pixel height unless
    // it sets its own.
    bar.Attach(barWindow, 60, 30, std::nullopt, std::nullopt, false, true);
    bar.AddItem({.caption = L"一"});
    bar.AddItem({.caption = L"二", .height = 20});
    bar.AddItem({.caption = L"三"});
    // Item 1 covers 0..30 and is followed by a 5-pixel gap, so item 2 starts at 35. Item 2 is 20
    // high, so item 3 starts at 35 + 20 + 5 = 60.
    EXPECT_EQ(bar.GetItemRect(2).top, 35);
    EXPECT_EQ(bar.GetItemRect(3).top, 60);
    EXPECT_EQ(bar.GetItemRect(3).left, 0);
}

// Moved to a monitor at twice the scale and back, the bar's items, gaps, secondary areas and font
// follow, and come back to the pixels they had.
TEST_F(NavigationBarTest, ItemsFollowTheBarToAMonitorOfAnotherScale) {
    bar.Attach(barWindow, 60, 30);
    bar.AddItem({.caption = L"一"});
    bar.AddItem({.caption = L"二", .hasSecondary = true, .width = 45});
    bar.AddItem({.caption = L"三"});
    bar.SetFont(L"宋体", 14);
    const RECT before[] = {bar.GetItemRect(1), bar.GetItemRect(2), bar.GetItemRect(3)};
    const NavigationItem secondary = bar.Item(2);

    // 192 is twice the 96 baseline. Lefts, widths, heights, the secondary area and the font size
    // double; going back to 96 must restore the exact earlier pixels, not merely close ones.
    bar.ApplyScale(DisplayScale(192));
    for (int item = 1; item <= 3; ++item) {
        const RECT at = bar.GetItemRect(item);
        const RECT was = before[item - 1];
        EXPECT_EQ(at.left, 2 * was.left) << item;
        EXPECT_EQ(at.right - at.left, 2 * (was.right - was.left)) << item;
        EXPECT_EQ(at.bottom - at.top, 2 * (was.bottom - was.top)) << item;
    }
    EXPECT_EQ(bar.Item(2).SecondaryLeft, 2 * secondary.SecondaryLeft);
    EXPECT_EQ(bar.Item(2).SecondaryWidth, 2 * secondary.SecondaryWidth);
    EXPECT_EQ(bar.FontSize(), 28);

    bar.ApplyScale(DisplayScale(96));
    for (int item = 1; item <= 3; ++item) {
        const RECT back = bar.GetItemRect(item);
        EXPECT_TRUE(EqualRect(&before[item - 1], &back)) << item;
    }
    EXPECT_EQ(bar.FontSize(), 14);
}

TEST_F(NavigationBarTest, TabModeClicksSwitchPagesAndReportEachNewItemOnce) {
    std::vector<HWND> pages;
    for (int i = 0; i < 3; ++i)
        pages.push_back(CreateChild(0, 0, 10, 10, false));
    AttachMainWindowBar(pages);

    // The pages are docked under the bar and follow the window.
    const SkinWindowRecord& r = RecordOf(window);
    ASSERT_EQ(r.DockedChildren.size(), 3u);
    // A docked page's top is the bar's bottom in window coordinates: the bar's top of 30 plus its
    // height of 80.
    EXPECT_EQ(r.DockedChildren[0].Top, 30 + 80);
    EXPECT_TRUE(IsWindowVisible(pages[0]));  // the item added selected shows its page
    EXPECT_FALSE(IsWindowVisible(pages[1]));
    EXPECT_EQ(bar.ShownItem(), 1);
    // Laid out on demand under the bar, across the window less 2 pixels on each side.
    bar.LayoutPages();
    RECT placed{};
    GetWindowRect(pages[2], &placed);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&placed), 2);
    // The page runs from 2 to 520 − 2 = 518 across and from 110 to 320 − 2 = 318 down.
    EXPECT_EQ(placed.left, 2);
    EXPECT_EQ(placed.top, 110);
    EXPECT_EQ(placed.right, 520 - 2);
    EXPECT_EQ(placed.bottom, 320 - 2);

    struct Step {
        const char* what;
        int x, y;
        std::vector<int> clicks;  // OnClick calls so far
        int shown;
    };
    // Items cover x 0..75, 80..155 and 160..235. x = 157 lies in a gap. The expectations treat the
    // left edge at 160 as outside and the bottom edge at y = 75 as inside. Clicking the item
    // already shown reports nothing; each switch reports the new item once.
    const Step steps[] = {
        {"the selected item again", 40, 40, {}, 1},
        {"the second item", 120, 40, {2}, 2},
        {"the second item again", 100, 10, {2}, 2},
        {"the gap between two items", 157, 40, {2}, 2},
        {"the left edge of the third item (outside)", 160, 40, {2}, 2},
        {"the bottom edge of the third item (inside)", 200, 75, {2, 3}, 3},
        {"the first item", 5, 0, {2, 3, 1}, 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        ClickAt(step.x, step.y);
        EXPECT_EQ(clicks, step.clicks);
        EXPECT_EQ(bar.ShownItem(), step.shown);
        // After every step exactly one item is selected, the shown one, and only its page is
        // visible.
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(bar.IsSelected(i), i == step.shown) << "item " << i;
            EXPECT_EQ(IsWindowVisible(pages[i - 1]) != FALSE, i == step.shown) << "page " << i;
        }
    }
}

TEST_F(NavigationBarTest, PagesDockedUnderABarOnAPanelAreLaidOutAtOnce) {
    HWND panel = CreateChild(10, 120, 300, 180);
    engine->SkinGroupPanel(panel, false);
    HWND innerBar = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 0, 0, 300, 50, panel,
                                    nullptr, GetModuleHandleW(nullptr), nullptr);
    HWND page = CreateWindowExW(0, L"Static", L"", WS_CHILD, 0, 0, 10, 10, panel, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    // No LayoutPages call follows here: on a skinned group panel, adding the page is enough to
    // place it. It goes under the 50-pixel bar, 2 pixels in from the sides and the bottom: 300 − 4
    // = 296 wide and 180 − 50 − 2 = 128 high.
    bar.Attach(innerBar, 60, 40, std::nullopt, std::nullopt, true);
    bar.AddItem({.caption = L"页", .selected = true, .page = page});
    RECT placed{};
    GetWindowRect(page, &placed);
    MapWindowPoints(nullptr, panel, reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_EQ(placed.left, 2);
    EXPECT_EQ(placed.top, 50);
    EXPECT_EQ(placed.right - placed.left, 296);
    EXPECT_EQ(placed.bottom - placed.top, 180 - 50 - 2);
    EXPECT_TRUE(IsWindowVisible(page));
    // …and follow the panel's size.
    MoveWindow(panel, 10, 120, 400, 190, TRUE);
    GetWindowRect(page, &placed);
    EXPECT_EQ(placed.right - placed.left, 396);
}

TEST_F(NavigationBarTest, ClicksOutsideTabModeToggleAndAlwaysReport) {
    // These defaults leave tab mode off. A toggle flips on every click, a plain item is never
    // selected even when added selected, and both report every click.
    bar.Attach(barWindow, 75, 75);
    bar.AddItem({.caption = L"开关", .toggle = true});
    bar.AddItem({.caption = L"按钮", .selected = true});  // not a toggle: never selected
    bar.AddItem({.caption = L"菜单", .hasSecondary = true});
    std::vector<int> secondary;
    bar.SetClickHandler([this](int item) { clicks.push_back(item); });
    bar.SetSecondaryClickHandler([&](int item) { secondary.push_back(item); });
    EXPECT_FALSE(bar.IsSelected(2));

    ClickAt(30, 30);
    EXPECT_TRUE(bar.IsSelected(1));
    ClickAt(30, 30);
    EXPECT_FALSE(bar.IsSelected(1));
    ClickAt(110, 30);
    ClickAt(110, 30);
    EXPECT_EQ(clicks, (std::vector<int>{1, 1, 2, 2}));
    // The third item's secondary area (its right 13 + 2 pixels) reports to its own handler only.
    ClickAt(160 + 70, 30);
    EXPECT_EQ(secondary, std::vector<int>{3});
    ClickAt(160 + 20, 30);
    EXPECT_EQ(clicks, (std::vector<int>{1, 1, 2, 2, 3}));
}

TEST_F(NavigationBarTest, SelectItemFollowsTheModeRules) {
    AttachMainWindowBar();
    // Item numbers run 1..ItemCount, so 0 and 4 are refused.
    EXPECT_FALSE(bar.SelectItem(0, true));
    EXPECT_FALSE(bar.SelectItem(4, true));
    // Selecting in tab mode also shows the item and reports it. Deselecting with false succeeds,
    // leaves no item selected and reports nothing.
    EXPECT_TRUE(bar.SelectItem(3, true));
    EXPECT_EQ(clicks, std::vector<int>{3});
    EXPECT_EQ(bar.ShownItem(), 3);
    EXPECT_EQ(bar.SelectedItem(), 3);
    EXPECT_TRUE(bar.IsSelected(3));
    EXPECT_FALSE(bar.IsSelected(1));
    EXPECT_TRUE(bar.SelectItem(3, false));
    EXPECT_EQ(bar.SelectedItem(), 0);
    EXPECT_EQ(clicks, std::vector<int>{3});

    NavigationBar plain;
    HWND other = CreateChild(10, 200, 300, 60);
    plain.Attach(other, 60, 50);
    plain.AddItem({.caption = L"按钮"});
    plain.AddItem({.caption = L"开关", .toggle = true});
    // Outside tab mode, only a toggle item can be selected.
    EXPECT_FALSE(plain.SelectItem(1, true));
    EXPECT_TRUE(plain.SelectItem(2, true));
    EXPECT_TRUE(plain.IsSelected(2));
}

TEST_F(NavigationBarTest, TheHoverGlowFadesInAndOutInEightSteps) {
    AttachMainWindowBar();
    bar.Render();
    // (86, 6) is near the top of item 2, which spans 80..155 and is not selected, so it reads
    // plain until the glow lights it.
    const COLORREF plain = BarPixel(80 + 6, 6);  // the top of item 2, where the glow is brightest
    SendMessageW(barWindow, WM_MOUSEMOVE, 0, At(20, 40));
    SendMessageW(barWindow, WM_MOUSEHOVER, 0, At(20, 40));
    EXPECT_TRUE(bar.MouseInside());
    // Quickly across items 1, 2 and 3: only the last fades in, the one just left fades out.
    SendMessageW(barWindow, WM_MOUSEMOVE, 0, At(120, 40));
    Tick();
    EXPECT_EQ(bar.FadeIn().item, 2);
    EXPECT_EQ(bar.FadeIn().step, 1);
    SendMessageW(barWindow, WM_MOUSEMOVE, 0, At(200, 40));
    EXPECT_EQ(bar.HotItem(), 3);
    EXPECT_EQ(bar.FadeIn().item, 3);
    EXPECT_EQ(bar.FadeOut().item, 2);
    EXPECT_EQ(bar.FadeOut().step, 0);

    std::vector<int> brightness;
    // Both fades reach step 8 after 8 ticks. Item 2's brightness never rises from one tick to the
    // next and ends back at the plain pixel.
    for (int tick = 1; tick <= 8; ++tick) {
        Tick();
        brightness.push_back(Brightness(BarPixel(80 + 6, 6)));
    }
    EXPECT_EQ(bar.FadeIn().step, 8);
    EXPECT_EQ(bar.FadeOut().step, 8);
    // Item 2 fades from alpha 140 down to 0: ever darker, back to the plain look at the end.
    EXPECT_GT(brightness.front(), Brightness(plain) + 60);
    for (size_t i = 1; i < brightness.size(); ++i)
        EXPECT_LE(brightness[i], brightness[i - 1]);
    EXPECT_EQ(BarPixel(80 + 6, 6), plain);
    EXPECT_GT(Brightness(BarPixel(160 + 6, 6)), Brightness(plain) + 100);  // item 3 lit

    // Leaving the bar fades the hot item out; the timer stops when that has run.
    SendMessageW(barWindow, WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(bar.MouseInside());
    EXPECT_EQ(bar.HotItem(), 0);
    EXPECT_EQ(bar.FadeOut().item, 3);
    EXPECT_EQ(bar.FadeIn().item, 0);
    Tick(7);
    EXPECT_EQ(bar.FadeOut().step, 7);
    Tick();
    EXPECT_EQ(bar.FadeOut().item, 0) << "cleared once the fade-out has run";
    EXPECT_EQ(BarPixel(160 + 6, 6), plain);
}

TEST_F(NavigationBarTest, APointerRestingOnAnItemStopsTheTimerOnceTheGlowIsFull) {
    AttachMainWindowBar();
    bar.Render();
    SendMessageW(barWindow, WM_MOUSEMOVE, 0, At(120, 40));
    SendMessageW(barWindow, WM_MOUSEHOVER, 0, At(120, 40));
    ASSERT_TRUE(bar.FadeTimerRunning());
    // Uses the real timer this time: PumpUntil dispatches messages until the bar stops its timer,
    // which happens once the fade-in reaches step 8.
    ASSERT_TRUE(PumpUntil([&] { return !bar.FadeTimerRunning(); })) << "the fade never ended";
    EXPECT_EQ(bar.FadeIn().step, 8);
    EXPECT_EQ(bar.HotItem(), 2);
    SendMessageW(barWindow, WM_MOUSEMOVE, 0, At(121, 41));  // a twitch on the same item
    // A move within the hot item must not restart the timer, so no WM_TIMER arrives in 300 ms.
    EXPECT_EQ(TimerMessagesDuring(barWindow, 300), 0);

    SendMessageW(barWindow, WM_MOUSELEAVE, 0, 0);  // the fade-out runs, then stops again
    EXPECT_TRUE(bar.FadeTimerRunning());
    ASSERT_TRUE(PumpUntil([&] { return !bar.FadeTimerRunning(); }));
    EXPECT_EQ(bar.FadeOut().item, 0);
}

TEST_F(NavigationBarTest, AFadeOutStillRunningIsCutShort) {
    AttachMainWindowBar();
    bar.Render();
    const COLORREF plain = BarPixel(80 + 6, 6);
    SendMessageW(barWindow, WM_MOUSEMOVE, 0, At(120, 40));
    SendMessageW(barWindow, WM_MOUSEHOVER, 0, At(120, 40));
    Tick(8);
    // After 8 ticks item 2 is fully lit; moving to item 3 starts item 2's fade-out, and two ticks
    // leave it part-way.
    SendMessageW(barWindow, WM_MOUSEMOVE, 0, At(200, 40));  // item 2 starts fading out
    Tick(2);
    EXPECT_NE(BarPixel(80 + 6, 6), plain);
    // The fade-out holds a single item, so handing it item 3 drops item 2. Item 2 is drawn plain
    // at once, before any tick.
    SendMessageW(barWindow, WM_MOUSEMOVE, 0, At(20, 40));  // item 3 fades out; item 2 is cut
    EXPECT_EQ(BarPixel(80 + 6, 6), plain);
    EXPECT_EQ(bar.FadeOut().item, 3);
}

TEST_F(NavigationBarTest, RenderDrawsTheSkinPicturesSelectionAndOutlinedCaptions) {
    AttachMainWindowBar();
    // Refresh only marks the bar dirty. UpdateWindow paints synchronously, which renders the back
    // buffer and clears the mark.
    bar.Refresh();
    EXPECT_TRUE(bar.Dirty());
    UpdateWindow(barWindow);
    EXPECT_FALSE(bar.Dirty());
    ASSERT_NE(bar.BackBuffer(), nullptr);
    // Beside the items the bar shows the window's skin.
    EXPECT_EQ(BarPixel(400, 40), kBase);
    // Pictures are scaled into their squares.
    EXPECT_EQ(BarPixel(80 + 37, 27), kRed);
    // The selected item wears a sheen over its upper half, the others nothing.
    EXPECT_GT(Brightness(BarPixel(5, 4)), Brightness(kBase) + 60);
    EXPECT_EQ(BarPixel(80 + 5, 4), kBase);
    // Captions are black with a white outline.
    int black = 0, white = 0;
    // The band from 55 to 72 covers item 2's caption, which starts at y 54.8; both dark ink and a
    // bright outline must show in it.
    for (int y = 55; y < 72; ++y) {
        for (int x = 80 + 5; x < 80 + 70; ++x) {
            const COLORREF c = BarPixel(x, y);
            if (Brightness(c) < 60) ++black;
            if (Brightness(c) > Brightness(kBase) + 200) ++white;
        }
    }
    EXPECT_GT(black, 20);
    EXPECT_GT(white, 20);
}

TEST_F(NavigationBarTest, RemovingAnItemMovesTheOthersUp) {
    AttachMainWindowBar();
    // Separators go after items 1 and 3. Removing item 2 renumbers the old third item as 2, and it
    // is laid out in the second slot at x = 80; the removal marks the bar dirty.
    bar.AddSeparator(1);
    bar.AddSeparator(3);
    EXPECT_FALSE(bar.RemoveItem(0));
    EXPECT_FALSE(bar.RemoveItem(4));
    EXPECT_TRUE(bar.RemoveItem(2));
    EXPECT_EQ(bar.ItemCount(), 2);
    EXPECT_EQ(bar.Item(2).Caption, L"排队翻钱");
    EXPECT_EQ(bar.GetItemRect(2).left, 80);
    EXPECT_TRUE(bar.Dirty());
}

TEST_F(NavigationBarTest, DestroyingTheBarWindowResetsTheBar) {
    AttachMainWindowBar();
    // The hover is begun first, so the bar is destroyed in the middle of a fade.
    SendMessageW(barWindow, WM_MOUSEMOVE, 0, At(20, 40));
    SendMessageW(barWindow, WM_MOUSEHOVER, 0, At(20, 40));
    // Destroying the host window alone resets the bar: no handle, no items and no back buffer.
    DestroyWindow(barWindow);
    EXPECT_EQ(bar.Handle(), nullptr);
    EXPECT_EQ(bar.ItemCount(), 0);
    EXPECT_EQ(bar.BackBuffer(), nullptr);
}

}  // namespace
}  // namespace qinghe::skin::testing
