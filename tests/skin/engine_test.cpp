// Installing and removing skinned windows, the window table, image buttons and the engine's
// simple operations, on real windows.
#include "tests/skin/skin_test_support.h"

#include <commctrl.h>

#include "skin/control_painters.h"
#include "skin/window_properties.h"
#include "util/win/window_subclass.h"

namespace qinghe::skin::testing {
namespace {

using EngineTest = SkinTest;

TEST_F(EngineTest, CaptionHeightIsAtLeast25) {
    // 0 and 20 are both raised to 25. 25 and 111 are kept, so there is only a lower limit, at
    // least as far as 111.
    const struct { int given, stored; } cases[] = {{0, 25}, {20, 25}, {25, 25}, {111, 111}};
    for (const auto& c : cases) {
        HWND window = MakeSkinned(300, 200, 0, {.captionHeight = c.given});
        EXPECT_EQ(RecordOf(window).CaptionHeight, c.stored) << c.given;
    }
}

TEST_F(EngineTest, ButtonRowHoldsTheButtonsTheWindowAsksFor) {
    const int width = 400;
    const struct {
        const char* name;
        DWORD style;
        bool help, menu;
        int rowWidth;
        std::vector<CaptionButtonKind> kinds;
    } cases[] = {
        {"close only", 0, false, false, 41, {CaptionButtonKind::Close}},
        {"all five",
         WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
         true,
         true,
         149,
         {CaptionButtonKind::Help, CaptionButtonKind::MainMenu, CaptionButtonKind::Minimize,
          CaptionButtonKind::MaximizeRestore, CaptionButtonKind::Close}},
        {"minimise and close",
         WS_MINIMIZEBOX,
         false,
         false,
         26 + 38 + 1 + 3,
         {CaptionButtonKind::Minimize, CaptionButtonKind::Close}},
    };
    for (const auto& c : cases) {
        HWND window =
            MakeSkinned(width, 300, c.style,
                        {.captionHeight = 40, .wantHelpButton = c.help, .wantMenuButton = c.menu});
        const SkinWindowRecord& r = RecordOf(window);
        EXPECT_EQ(r.ButtonRowWidth, c.rowWidth) << c.name;
        EXPECT_EQ(r.ButtonRowHeight, 22) << c.name;
        // The row ends one pixel past the window width. Example: 400 - 41 + 1 = 360.
        EXPECT_EQ(r.ButtonRowX, width - c.rowWidth + 1) << c.name;
        ASSERT_EQ(r.CaptionButtons.size(), c.kinds.size()) << c.name;
        for (size_t i = 0; i < c.kinds.size(); ++i) {
            EXPECT_EQ(r.CaptionButtons[i].kind, c.kinds[i]) << c.name << " button " << i + 1;
        }
    }
}

TEST_F(EngineTest, StandardFiveButtonsSitAtTheirFixedPlaces) {
    const int w = 500;
    HWND window =
        MakeSkinned(w, 300, WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                    {.captionHeight = 40, .wantHelpButton = true, .wantMenuButton = true});
    const SkinWindowRecord& r = RecordOf(window);
    // ButtonRowX is 500 - 149 + 1 = 352. The first button starts 2 pixels in and each button
    // starts 27 after the one before. The 40-pixel close button at w-38 therefore ends at w+2.
    EXPECT_EQ(r.ButtonRowX, w - 148);
    const int lefts[] = {w - 146, w - 119, w - 92, w - 65, w - 38};
    for (int i = 0; i < 5; ++i) {
        const auto& b = r.CaptionButtons[i].bounds;
        EXPECT_EQ(b.X, lefts[i]) << "button " << i + 1;
        EXPECT_EQ(b.Y, 1);
        EXPECT_EQ(b.Width, i == 4 ? 40 : 26);
        EXPECT_EQ(b.Height, 18);
    }
    // Each button has a tool at its place with its tip.
    ASSERT_TRUE(r.Tooltips.Handle());
    EXPECT_EQ(SendMessageW(r.Tooltips.Handle(), TTM_GETTOOLCOUNT, 0, 0), 5);
    wchar_t text[32]{};
    TTTOOLINFOW info{};
    // TTTOOLINFOW_V2_SIZE selects the structure version. The lpszText buffer receives a copy of
    // the tool's text.
    info.cbSize = TTTOOLINFOW_V2_SIZE;
    info.hwnd = window;
    // Tool IDs follow the buttons' 1-based positions, so 5 is the close button's tool. Its
    // rectangle matches that button's bounds.
    info.uId = 5;
    info.lpszText = text;
    SendMessageW(r.Tooltips.Handle(), TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_STREQ(text, L"关闭");
    EXPECT_EQ(info.rect.left, w - 38);
    EXPECT_EQ(info.rect.right, w + 2);
}

TEST_F(EngineTest, InstallingSubclassesAndSetsTheWindowProperties) {
    HWND window = MakeWindow(300, 200);
    ASSERT_TRUE(engine->SkinWindow(window, {.captionHeight = 30}));
    // The first skinned window gets index 1 in the window table.
    EXPECT_EQ(GetIntProperty(window, kIndexProperty), 1);
    EXPECT_TRUE(HasHook(window, &SkinEngine::WindowProcThunk));
    // Skinning adds WS_SYSMENU to the window's style.
    EXPECT_TRUE(GetWindowLongPtrW(window, GWL_STYLE) & WS_SYSMENU);
    const SkinWindowRecord& r = RecordOf(window);
    EXPECT_TRUE(r.Installed);
    EXPECT_TRUE(r.NeedsRender);
    EXPECT_FALSE(r.BackDC);  // nothing is drawn before the first paint
    // The minimum track width is 200 and the maximum is the screen width.
    EXPECT_EQ(r.MinTrackWidth, 200);
    EXPECT_EQ(r.MaxTrackWidth, GetSystemMetrics(SM_CXSCREEN));

    // A second call for the same window changes nothing.
    EXPECT_FALSE(engine->SkinWindow(window, {.captionHeight = 90, .sizable = false}));
    EXPECT_EQ(engine->WindowCount(), 1);
    EXPECT_EQ(RecordOf(window).CaptionHeight, 30);
    EXPECT_TRUE(RecordOf(window).Sizable);
}

// An 80 by 24 push button at (10,50), below the caption.
HWND AddButton(HWND parent, const wchar_t* text) {
    return CreateWindowExW(0, L"BUTTON", text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 50, 80,
                           24, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}

TEST_F(EngineTest, DestroyingTheFirstOfThreeWindowsRenumbersTheOthersAndTheirControls) {
    HWND first = MakeSkinned(300, 200);
    HWND second = MakeSkinned(300, 200);
    HWND third = MakeSkinned(300, 200);
    HWND secondButton = AddButton(second, L"二");
    HWND thirdButton = AddButton(third, L"三");
    ASSERT_TRUE(engine->MakeImageButton(secondButton));
    ASSERT_TRUE(engine->MakeImageButton(thirdButton));
    // A control's owner index is the 1-based table position of its skinned window.
    EXPECT_EQ(GetIntProperty(thirdButton, kOwnerIndexProperty), 3);

    // Removing window 1 moves every later window down by one, together with the owner index stored
    // on each of its controls. A destroyed window then looks up as 0.
    DestroyWindow(first);

    EXPECT_EQ(engine->WindowCount(), 2);
    EXPECT_EQ(GetIntProperty(second, kIndexProperty), 1);
    EXPECT_EQ(GetIntProperty(third, kIndexProperty), 2);
    EXPECT_EQ(GetIntProperty(secondButton, kOwnerIndexProperty), 1);
    EXPECT_EQ(GetIntProperty(thirdButton, kOwnerIndexProperty), 2);
    EXPECT_EQ(engine->Record(1)->Handle, second);
    EXPECT_EQ(engine->Record(2)->Handle, third);
    EXPECT_EQ(engine->IndexOf(first), 0);
}

TEST_F(EngineTest, ImageButtonsAreRecordedOnceAndTheirPicturesReplaced) {
    HWND window = MakeSkinned(300, 200);
    HWND button = AddButton(window, L"搜索");
    // The bytes are not a real image. The record stores them as they were given.
    const Bytes picture = {1, 2, 3};
    ASSERT_TRUE(engine->MakeImageButton(button, picture, 1, std::wstring(L"立刻搜索")));
    SkinWindowRecord& r = RecordOf(window);
    ASSERT_EQ(r.Buttons.size(), 1u);
    EXPECT_EQ(r.Buttons[0].Kind, ButtonKind::ImageButton);
    EXPECT_EQ(r.Buttons[0].Image, picture);
    EXPECT_EQ(r.Buttons[0].IconBeside, 1);
    // The recorded caption is the window text. The string passed to MakeImageButton does not
    // replace it.
    EXPECT_EQ(r.Buttons[0].Caption, L"搜索");
    EXPECT_TRUE(r.Buttons[0].Tooltip.Handle());
    EXPECT_EQ(GetWindowLongPtrW(button, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
    EXPECT_EQ(GetIntProperty(button, kIndexProperty), 1);
    EXPECT_EQ(GetIntProperty(button, kOwnerIndexProperty), 1);
    EXPECT_TRUE(HasHook(button, &ButtonProc));

    // Again, now as a four-state button: same record, no second subclassing.
    const Bytes normal = {4}, hot = {5}, pressed = {6};
    ASSERT_TRUE(engine->MakeFourStateButton(button, normal, hot, pressed));
    ASSERT_EQ(r.Buttons.size(), 1u);
    EXPECT_EQ(r.Buttons[0].Kind, ButtonKind::FourStateButton);
    EXPECT_EQ(r.Buttons[0].Image, normal);
    EXPECT_EQ(r.Buttons[0].HotImage, hot);
    EXPECT_EQ(r.Buttons[0].PressedImage, pressed);
    // A picture that is left out is stored empty.
    EXPECT_TRUE(r.Buttons[0].DisabledImage.empty());
    EXPECT_TRUE(HasHook(button, &ButtonProc));

    // A button with no skinned window above it is left alone.
    HWND plain = MakeWindow(200, 100);
    HWND orphan = AddButton(plain, L"无");
    EXPECT_FALSE(engine->MakeImageButton(orphan));
    // Making the button fails, and its type stays BS_PUSHBUTTON.
    EXPECT_EQ(GetWindowLongPtrW(orphan, GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
}

TEST_F(EngineTest, SetStatusItemRejectsWindowsWithoutABandAndIndexesOutsideIt) {
    // Status items are numbered from 1. With two items, 0 and 3 are rejected, and 2 changes
    // StatusItems[1]. A window with no status band, or not skinned at all, is rejected too.
    HWND noBand = MakeSkinned(300, 200);
    EXPECT_FALSE(engine->SetStatusItem(noBand, 1, L"x"));
    HWND twoItems = MakeSkinned(
        300, 200, 0,
        {.statusHeight = 30, .statusItems = std::vector<StatusItem>{{100, L"a"}, {-1, L"b"}}});
    EXPECT_FALSE(engine->SetStatusItem(twoItems, 0, L"x"));
    EXPECT_FALSE(engine->SetStatusItem(twoItems, 3, L"x"));
    EXPECT_TRUE(engine->SetStatusItem(twoItems, 2, L"共 5 件", std::nullopt, RGB(1, 2, 3)));
    const auto& item = RecordOf(twoItems).StatusItems[1];
    EXPECT_EQ(item.text, L"共 5 件");
    EXPECT_EQ(item.textColour, RGB(1, 2, 3));
    HWND unskinned = MakeWindow(100, 100);
    EXPECT_FALSE(engine->SetStatusItem(unskinned, 1, L"x"));
}

TEST_F(EngineTest, CaptionButtonsRunTheirActions) {
    int help = 0, menu = 0, custom = 0;
    HWND window =
        MakeSkinned(400, 300, WS_MINIMIZEBOX, {.wantHelpButton = true, .wantMenuButton = true});
    const int index = engine->IndexOf(window);
    // Callbacks not set yet: nothing happens.
    engine->PressCaptionButton(index, 1);
    engine->PressCaptionButton(index, 2);
    ASSERT_TRUE(engine->SetHelpCallback(window, [&] { ++help; }));
    ASSERT_TRUE(engine->SetMenuCallback(window, [&] { ++menu; }));
    ASSERT_TRUE(engine->AddCaptionButton(window, {}, L"收藏", [&] { ++custom; }));
    // The custom button went in front: help is now 2, menu 3.
    engine->PressCaptionButton(index, 1);
    engine->PressCaptionButton(index, 2);
    engine->PressCaptionButton(index, 3);
    engine->PressCaptionButton(index, 3);
    engine->PressCaptionButton(index, 0);  // outside the row: nothing
    engine->PressCaptionButton(index, 9);
    EXPECT_EQ(custom, 1);
    EXPECT_EQ(help, 1);
    EXPECT_EQ(menu, 2);

    ClearReceived();
    engine->PressCaptionButton(index, 4);  // minimise
    // Minimising sends exactly one WM_SYSCOMMAND with SC_MINIMIZE and sets Minimized.
    ASSERT_EQ(ReceivedOf(WM_SYSCOMMAND).size(), 1u);
    EXPECT_EQ(ReceivedOf(WM_SYSCOMMAND)[0].wParam, static_cast<WPARAM>(SC_MINIMIZE));
    EXPECT_TRUE(RecordOf(window).Minimized);

    engine->PressCaptionButton(index, 5);  // close destroys the window and its record
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(engine->WindowCount(), 0);
}

TEST_F(EngineTest, ACustomButtonGoesInFrontAndTheRowGrows) {
    HWND window = MakeSkinned(400, 300);
    // The row for the close button alone grows from 41 to 68. The custom button starts 2 pixels
    // into the row, at 400 - 68 + 1 + 2 = 335, and the close button starts 27 later, at 362.
    ASSERT_TRUE(engine->AddCaptionButton(window, {9}, L"收藏", nullptr));
    const SkinWindowRecord& r = RecordOf(window);
    EXPECT_EQ(r.ButtonRowWidth, 41 + 27);
    ASSERT_EQ(r.CaptionButtons.size(), 2u);
    EXPECT_EQ(r.CaptionButtons[0].kind, CaptionButtonKind::Custom);
    EXPECT_EQ(r.CaptionButtons[0].bounds.X, 400 - 68 + 1 + 2);
    EXPECT_EQ(r.CaptionButtons[1].bounds.X, 400 - 68 + 1 + 2 + 27);
    EXPECT_EQ(SendMessageW(r.Tooltips.Handle(), TTM_GETTOOLCOUNT, 0, 0), 2);
    EXPECT_FALSE(engine->AddCaptionButton(MakeWindow(100, 100), {}, L"x", nullptr));
}

TEST_F(EngineTest, CaptionButtonPicturesAreReplacedByTheWindowsStyle) {
    const Bytes minimize = {1}, maximize = {2}, restore = {3}, close = {4};
    HWND both = MakeSkinned(400, 300, WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    // Pictures go to buttons according to the window's style. With both boxes, [0] is minimise,
    // [1] is maximise with restore as its second picture, and [2] is close.
    ASSERT_TRUE(engine->SetCaptionButtonImages(both, minimize, maximize, restore, close));
    const auto& b = RecordOf(both).CaptionButtons;
    EXPECT_EQ(b[0].picture, minimize);
    EXPECT_EQ(b[1].picture, maximize);
    EXPECT_EQ(b[1].secondPicture, restore);
    EXPECT_EQ(b[2].picture, close);

    HWND onlyMinimize = MakeSkinned(400, 300, WS_MINIMIZEBOX);
    const Bytes oldClose = RecordOf(onlyMinimize).CaptionButtons[1].picture;
    ASSERT_TRUE(engine->SetCaptionButtonImages(onlyMinimize, minimize));
    EXPECT_EQ(RecordOf(onlyMinimize).CaptionButtons[0].picture, minimize);
    // With only minimise present, the close picture was not passed and keeps its old value.
    EXPECT_EQ(RecordOf(onlyMinimize).CaptionButtons[1].picture, oldClose);  // left out: kept

    EXPECT_FALSE(engine->SetCaptionButtonImages(MakeWindow(100, 100), minimize));
}

TEST_F(EngineTest, ControlOptionsAndTheirDefaults) {
    // Called with (false, 90, false), the settings read: controls off, veil 90, transparent
    // controls on, trackbar frame off. Called with true alone, the rest come out as veil 160,
    // transparency off and frame on.
    engine->SetControlOptions(false, 90, false);
    EXPECT_FALSE(engine->Settings().SkinControls);
    EXPECT_EQ(engine->Settings().ControlVeilAlpha, 90);
    EXPECT_TRUE(engine->Settings().TransparentControls);
    EXPECT_FALSE(engine->Settings().TrackbarFrame);
    engine->SetControlOptions(true);
    EXPECT_TRUE(engine->Settings().SkinControls);
    EXPECT_EQ(engine->Settings().ControlVeilAlpha, 160);
    EXPECT_FALSE(engine->Settings().TransparentControls);
    EXPECT_TRUE(engine->Settings().TrackbarFrame);
}

TEST_F(EngineTest, TheModuleInitialiserLoadsTheProgramIcon) {
    // These values are in place straight after the fixture has started the engine, before any
    // window is skinned.
    EXPECT_NE(engine->Settings().AppIcon, nullptr);
    EXPECT_EQ(engine->Settings().AccentColour, 0xDDCA22u);
    EXPECT_TRUE(engine->Settings().FirstSizePending);
}

TEST_F(EngineTest, RowRectDockedChildrenAndTextColours) {
    HWND window = MakeSkinned(400, 300, 0, {.statusHeight = 30});
    const RECT row = engine->GetCaptionButtonRowRect(window);
    // The close-only row runs from 360 to 401 and from 0 to 22. A window that is not skinned gets
    // a rectangle whose right is 0.
    EXPECT_EQ(row.left, 400 - 41 + 1);
    EXPECT_EQ(row.top, 0);
    EXPECT_EQ(row.right, 400 + 1);
    EXPECT_EQ(row.bottom, 22);
    const RECT none = engine->GetCaptionButtonRowRect(MakeWindow(100, 100));
    EXPECT_EQ(none.right, 0);

    HWND page = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, window, nullptr, nullptr,
                                nullptr);
    RecordOf(window).DockedChildren.push_back({page, 60});
    // The docked page is placed at (2,60). Its width is 400 - 4 = 396 and its height is 300 - 60 -
    // 30 - 3 = 207, where 30 is the status band height.
    engine->LayoutDockedChildren(engine->IndexOf(window));
    RECT placed{};
    GetWindowRect(page, &placed);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_EQ(placed.left, 2);
    EXPECT_EQ(placed.top, 60);
    EXPECT_EQ(placed.right - placed.left, 400 - 4);
    EXPECT_EQ(placed.bottom - placed.top, 300 - 60 - 30 - 3);

    HWND combo = CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | CBS_DROPDOWN, 0, 0, 100, 100,
                                 window, nullptr, nullptr, nullptr);
    HWND edit = FindWindowExW(combo, nullptr, L"Edit", nullptr);
    ASSERT_TRUE(edit);
    // For a drop-down combo box the colour is stored on its child Edit window. The combo's own
    // property stays 0.
    engine->SetControlTextColour(combo, RGB(10, 20, 30));
    EXPECT_EQ(GetIntProperty(edit, kTextColourProperty),
              static_cast<std::intptr_t>(RGB(10, 20, 30)));
    EXPECT_EQ(GetIntProperty(combo, kTextColourProperty), 0);
    engine->SetControlTextColour(nullptr, 1);  // ignored
}

}  // namespace
}  // namespace qinghe::skin::testing
