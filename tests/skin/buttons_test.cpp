// Skinned buttons on real windows: which "BUTTON" styles the installers take, registering once,
// the double click, hover tracking across kinds, and the painters' looks by state, read back as
// pixels from a painted bitmap or from the button on screen.
#include <vector>

#include "imaging/encoders.h"
#include "skin/control_lists.h"
#include "skin/control_painters.h"
#include "skin/drawing.h"
#include "tests/skin/skin_test_support.h"
#include "util/win/handles.h"
#include "util/win/window_subclass.h"

namespace qinghe::skin::testing {
namespace {

// Base and accent colours of the skin every ButtonTest uses. The hover and push-button checks
// compare screen or bitmap pixels with kAccent exactly, so the hot frame must come out in this
// colour with no blending.
constexpr COLORREF kBase = RGB(0x30, 0x50, 0x90);
constexpr COLORREF kAccent = RGB(200, 30, 30);

// Each test gets a fresh engine from SkinTest, a skin built from these two colours, and a 400 by
// 300 top-level window. Buttons must be added before SkinAndShow, because the installers look for
// them when the window is skinned.
class ButtonTest : public SkinTest {
  protected:
    void SetUp() override {
        SkinTest::SetUp();
        engine->SetSkinImage({.baseColour = kBase, .accentColour = kAccent});
        window = MakeWindow(400, 300);
    }
    // Creates a real system "BUTTON" child of the fixture window, with the given type bits added
    // to WS_CHILD | WS_VISIBLE. By default it sits at (10,40) and is 90 by 26. The stock GUI font
    // is set without a redraw.
    HWND AddButton(const wchar_t* text, DWORD style, int x = 10, int y = 40, int w = 90,
                   int h = 26) {
        HWND button = CreateWindowExW(0, L"BUTTON", text, WS_CHILD | WS_VISIBLE | style, x, y, w, h,
                                      window, nullptr, GetModuleHandleW(nullptr), nullptr);
        SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
                     FALSE);
        return button;
    }
    // A failed ASSERT here only returns from this helper, so the calling test goes on and its
    // later checks then fail against an unskinned window.
    void SkinAndShow() {
        ASSERT_TRUE(engine->SkinWindow(window, {}));
        Show(window);
    }
    // Searches the window's button records by handle. A nullptr result means the installers did
    // not take that button, which is how the style test tells skipped styles from skinned ones.
    ButtonRecord* RecordFor(HWND button) {
        for (auto& record : RecordOf(window).Buttons) {
            if (record.Handle == button) return &record;
        }
        return nullptr;
    }
    // The push-button painters draw into a DC of ours, so the result can be read exactly.
    struct Painted {
        // The memory DC and its bitmap are kept together so the painted pixels can still be read
        // after Paint returns. previous holds the object that SelectObject displaced from the DC.
        UniqueMemoryDc dc;
        UniqueBitmap bitmap;
        HGDIOBJ previous = nullptr;
        // Reads the bitmap selected into dc. Coordinates are button client coordinates, because
        // the bitmap has the size of the client rectangle.
        COLORREF At(int x, int y) const { return GetPixel(dc.Get(), x, y); }
    };
    // Calls the painter with the button, a fresh screen-compatible memory DC, the state flags and
    // the client rectangle. The painter draws into a 32-bit bitmap of that size and does not touch
    // the button's own surface.
    template <typename Painter>
    std::unique_ptr<Painted> Paint(Painter painter, HWND button, UINT state) {
        auto painted = std::make_unique<Painted>();
        RECT client{};
        GetClientRect(button, &client);
        painted->dc.Reset(CreateCompatibleDC(nullptr));
        // CreateBitmap with no initial bits leaves the contents undefined, so only pixels the
        // painter writes mean anything.
        painted->bitmap.Reset(CreateBitmap(client.right, client.bottom, 1, 32, nullptr));
        painted->previous = SelectObject(painted->dc.Get(), painted->bitmap.Get());
        painter(button, painted->dc.Get(), state, client);
        return painted;
    }
    // Reads what is on screen for the control. The result depends on the control having been shown
    // and painted, and WindowDc releases the DC when it goes out of scope.
    COLORREF ScreenPixel(HWND control, int x, int y) {
        WindowDc dc(control);
        return GetPixel(dc.Get(), x, y);
    }

    HWND window = nullptr;
};

TEST_F(ButtonTest, InstallersTakeOnlyTheButtonStylesTheySkin) {
    struct Case {
        const char* name;
        DWORD style;
        std::optional<ButtonKind> kind;
    };
    const Case cases[] = {
        {"push button", BS_PUSHBUTTON, ButtonKind::PushButton},
        {"default push button", BS_DEFPUSHBUTTON, ButtonKind::PushButton},
        {"user button", BS_USERBUTTON, ButtonKind::PushButton},
        {"check box", BS_CHECKBOX, ButtonKind::CheckBox},
        {"auto check box", BS_AUTOCHECKBOX, ButtonKind::CheckBox},
        {"auto radio button", BS_AUTORADIOBUTTON, ButtonKind::RadioButton},
        {"plain radio button", BS_RADIOBUTTON, std::nullopt},
        {"three-state box", BS_3STATE, std::nullopt},
        {"auto three-state box", BS_AUTO3STATE, std::nullopt},
        {"group box", BS_GROUPBOX, std::nullopt},
        {"owner-drawn button", BS_OWNERDRAW, std::nullopt},
    };
    // All eleven buttons share the default position. Overlap does not matter, because only records
    // and styles are checked.
    std::vector<HWND> buttons;
    for (const auto& c : cases)
        buttons.push_back(AddButton(L"钮", c.style));
    SkinAndShow();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const ButtonRecord* record = RecordFor(buttons[i]);
        // A record must exist exactly when the case expects a kind. An unexpected record, or a
        // missing one, stops this case.
        ASSERT_EQ(record != nullptr, cases[i].kind.has_value());
        // BS_TYPEMASK keeps only the type bits, so BS_PUSHBUTTON and BS_DEFPUSHBUTTON stay
        // distinct in the comparison.
        const LONG_PTR type = GetWindowLongPtrW(buttons[i], GWL_STYLE) & BS_TYPEMASK;
        if (!record) {
            // A skipped button keeps its original type and gets no ButtonProc hook.
            EXPECT_EQ(type, static_cast<LONG_PTR>(cases[i].style));
            EXPECT_FALSE(HasHook(buttons[i], &ButtonProc));
            continue;
        }
        EXPECT_EQ(record->Kind, *cases[i].kind);
        EXPECT_EQ(record->Caption, L"钮");
        EXPECT_TRUE(HasHook(buttons[i], &ButtonProc));
        // Push buttons become owner-drawn; check boxes and radio buttons keep their style.
        const bool push = *cases[i].kind == ButtonKind::PushButton;
        EXPECT_EQ(type, push ? BS_OWNERDRAW : static_cast<LONG_PTR>(cases[i].style));
        EXPECT_FALSE(record->FontFace.empty());
    }
}

// The installers are run a second time by hand after SkinWindow has already run them. The count
// staying at 2 shows that a repeat install adds no duplicate records.
TEST_F(ButtonTest, InstallersRegisterOnceAndPushButtonsStayOwnerDrawn) {
    HWND push = AddButton(L"确定", BS_PUSHBUTTON);
    HWND check = AddButton(L"收藏", BS_AUTOCHECKBOX, 10, 80);
    SkinAndShow();
    const int index = engine->IndexOf(window);
    SkinPushButtons(*engine, index, window);
    SkinCheckAndRadioButtons(*engine, index, window);
    EXPECT_EQ(RecordOf(window).Buttons.size(), 2u);
    // Dialogs hand the default-button style around; the push button stays owner-drawn.
    SendMessageW(push, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_EQ(GetWindowLongPtrW(push, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
    // The check box's own procedure still runs exactly once per message.
    SendMessageW(check, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(ButtonTest, AReusedEmptyElementKeepsIndexesFromOne) {
    // An element with no window counts as an empty list. AppendControl fills that element rather
    // than adding a second one. Positions are 1-based: a goes to list[0] and is returned as 1,
    // then b is returned as 2. FindControl uses the same numbering.
    std::vector<ButtonRecord> list(1);  // one element without a window: the list is empty
    HWND a = AddButton(L"一", BS_PUSHBUTTON);
    HWND b = AddButton(L"二", BS_PUSHBUTTON);
    EXPECT_EQ(AppendControl(list, a), 1);
    EXPECT_EQ(AppendControl(list, b), 2);
    EXPECT_EQ(list[0].Handle, a);
    EXPECT_EQ(FindControl(list, b), 2);
}

TEST_F(ButtonTest, AFastDoubleClickClicksTheButtonOnce) {
    HWND button = AddButton(L"购买", BS_PUSHBUTTON);
    SkinAndShow();
    // Clears the messages recorded so far, so only WM_COMMANDs caused by the clicks below are
    // counted.
    ClearReceived();
    const LPARAM inside = MAKELPARAM(20, 10);
    SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, inside);
    SendMessageW(button, WM_LBUTTONUP, 0, inside);
    SendMessageW(button, WM_LBUTTONDBLCLK, MK_LBUTTON, inside);
    SendMessageW(button, WM_LBUTTONUP, 0, inside);
    int clicks = 0;
    // Only BN_CLICKED notifications whose lParam is this button count. Two press-and-release
    // pairs, the second one starting with WM_LBUTTONDBLCLK, must give one click in total.
    for (const auto& r : ReceivedOf(WM_COMMAND)) {
        clicks += reinterpret_cast<HWND>(r.lParam) == button && HIWORD(r.wParam) == BN_CLICKED;
    }
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, HoverRepaintsOncePerEntryAndTellsKindsApart) {
    HWND button = AddButton(L"", BS_PUSHBUTTON);
    SkinAndShow();
    SkinWindowRecord& r = RecordOf(window);
    // (0,13) is on the left edge, halfway down the 26-pixel-high button, where the frame is drawn.
    // repaintedByMove writes the sentinel there on screen, sends a move, and reports whether the
    // pixel was overwritten, which means the move caused a repaint.
    constexpr COLORREF kSentinel = RGB(1, 2, 3);
    auto repaintedByMove = [&] {
        {
            WindowDc dc(button);
            SetPixel(dc.Get(), 0, 13, kSentinel);
        }
        SendMessageW(button, WM_MOUSEMOVE, 0, MAKELPARAM(30, 10));
        return ScreenPixel(button, 0, 13) != kSentinel;
    };
    EXPECT_TRUE(repaintedByMove());
    // PointedControl and HotControl hold the button's 1-based position, so 1 for the only button.
    // HotKind 0 is the button kind, as opposed to the edit kind 1 used below.
    EXPECT_EQ(r.PointedControl, 1);
    EXPECT_EQ(r.HotControl, 1);
    EXPECT_EQ(r.HotKind, 0);
    EXPECT_EQ(ScreenPixel(button, 0, 13), kAccent) << "drawn hot";
    EXPECT_FALSE(repaintedByMove()) << "already hot";
    // An edit box with the same index was the hot control: the kinds differ, so it repaints.
    r.HotKind = 1;
    EXPECT_TRUE(repaintedByMove());
    EXPECT_EQ(r.HotKind, 0);
    // After a click the next move draws the button hot again.
    SendMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(30, 10));
    // The release clears HotControl to 0, so the next move counts as a new entry.
    EXPECT_EQ(r.HotControl, 0);
    EXPECT_TRUE(repaintedByMove());
    // Leaving draws it plain.
    SendMessageW(button, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(r.HotControl, 0);
    EXPECT_NE(ScreenPixel(button, 0, 13), kAccent);
}

TEST_F(ButtonTest, PushButtonStatesTakePrecedenceInOrder) {
    HWND button = AddButton(L"", BS_PUSHBUTTON, 10, 40, 90, 26);
    SkinAndShow();
    // frame samples the left edge at mid-height. middle samples the centre, (45,13), of the 90 by
    // 26 button. Each call paints a new bitmap.
    auto frame = [&](UINT state) { return Paint(PaintPushButton, button, state)->At(0, 13); };
    auto middle = [&](UINT state) { return Paint(PaintPushButton, button, state)->At(45, 13); };
    // isCyan needs green and blue each to exceed red by more than 40. isGrey needs all three
    // channels within 12 of each other, with red between 171 and 224: a light neutral grey.
    auto isCyan = [](COLORREF c) { return Green(c) > Red(c) + 40 && Blue(c) > Red(c) + 40; };
    auto isGrey = [](COLORREF c) {
        return std::abs(Red(c) - Green(c)) < 12 && std::abs(Green(c) - Blue(c)) < 12 &&
               Red(c) > 170 && Red(c) < 225;
    };

    EXPECT_LT(Brightness(frame(0)), Brightness(middle(0)) - 60) << "normal: a dark frame";
    EXPECT_EQ(frame(kHotState), kAccent) << "hot: an accent frame";
    EXPECT_EQ(frame(kHotState | kFocusedState), kAccent) << "hot wins over focused";
    EXPECT_TRUE(isCyan(frame(kFocusedState))) << "focused: the fixed cyan glow";
    EXPECT_NE(middle(kPressedState), middle(0)) << "pressed adds the inset tint";
    // The pressed tint moves the centre towards red: red minus blue must grow compared with the
    // normal state.
    EXPECT_GT(Red(middle(kPressedState)) - Blue(middle(kPressedState)),
              Red(middle(0)) - Blue(middle(0)));
    // Disabled is combined with each other flag and with all three at once, and it must always
    // produce the grey centre.
    for (UINT extra :
         {0u, kHotState, kFocusedState, kPressedState, kHotState | kFocusedState | kPressedState}) {
        SCOPED_TRACE(extra);
        EXPECT_TRUE(isGrey(middle(kDisabledState | extra))) << "disabled wins over everything";
    }
    // A new accent changes the hot frame but not the focus glow.
    engine->Settings().AccentColour = RGB(20, 200, 20);
    EXPECT_EQ(frame(kHotState), RGB(20, 200, 20));
    EXPECT_TRUE(isCyan(frame(kFocusedState)));
}

TEST_F(ButtonTest, FourStateButtonsShowThePictureOfTheWinningState) {
    HWND button = AddButton(L"", BS_PUSHBUTTON, 10, 40, 40, 40);
    SkinAndShow();
    // Solid 20 by 20 pictures on a 40 by 40 button. Point (12,12) falls inside the picture, as
    // every expected colour in the table shows.
    const Bytes normal = SolidPicture(20, 20, RGB(255, 255, 0), imaging::kPngFormat);
    const Bytes hot = SolidPicture(20, 20, RGB(0, 255, 0), imaging::kPngFormat);
    const Bytes pressed = SolidPicture(20, 20, RGB(0, 0, 255), imaging::kPngFormat);
    const Bytes disabled = SolidPicture(20, 20, RGB(128, 128, 128), imaging::kPngFormat);
    ASSERT_TRUE(engine->MakeFourStateButton(button, normal, hot, pressed, disabled));
    struct Case {
        const char* name;
        UINT state;
        COLORREF shown;
    };
    // Hot beats pressed, and disabled beats hot.
    const Case cases[] = {
        {"normal", 0, RGB(255, 255, 0)},
        {"hot", kHotState, RGB(0, 255, 0)},
        {"pressed", kPressedState, RGB(0, 0, 255)},
        {"hot and pressed", kHotState | kPressedState, RGB(0, 255, 0)},
        {"disabled and hot", kDisabledState | kHotState, RGB(128, 128, 128)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Paint(PaintFourStateButton, button, c.state)->At(12, 12), c.shown) << c.name;
    }
    // Without its own hot picture the normal one is drawn in an accent frame.
    ASSERT_TRUE(engine->MakeFourStateButton(button, normal));
    const auto framed = Paint(PaintFourStateButton, button, kHotState);
    EXPECT_EQ(framed->At(12, 12), RGB(255, 255, 0));
    // The left edge is the frame. With kAccent at RGB(200,30,30), red exceeds green by 170, well
    // over 60.
    EXPECT_GT(Red(framed->At(0, 12)), Green(framed->At(0, 12)) + 60);
}

TEST_F(ButtonTest, ImageButtonsCentreAnIconWithoutCaption) {
    HWND button = AddButton(L"", BS_PUSHBUTTON, 10, 40, 100, 30);
    SkinAndShow();
    const Bytes icon = SolidPicture(16, 16, RGB(255, 0, 255), imaging::kPngFormat);
    ASSERT_TRUE(engine->MakeImageButton(button, icon, 1));
    // With no caption, the 16-pixel icon covers the centre (50,15) of the 100 by 30 button and
    // leaves x=6 clear.
    auto centred = Paint(PaintImageButton, button, 0);
    EXPECT_EQ(centred->At(50, 15), RGB(255, 0, 255));
    EXPECT_NE(centred->At(6, 15), RGB(255, 0, 255));
    SetWindowTextW(button, L"立刻搜索");
    // After the text changes, the button is made again and then painted again.
    ASSERT_TRUE(engine->MakeImageButton(button, icon, 1));
    auto beside = Paint(PaintImageButton, button, 0);
    EXPECT_EQ(beside->At(6, 15), RGB(255, 0, 255)) << "with a caption the icon moves left";
    EXPECT_NE(beside->At(50, 15), RGB(255, 0, 255));
}

TEST_F(ButtonTest, CheckBoxesShowTickTintAndGlowButNoFocusMark) {
    HWND check = AddButton(L"只看收藏", BS_AUTOCHECKBOX, 10, 40, 120, 20);
    SkinAndShow();
    // top is 3, from (20 - 13) / 2 with integer division. The box positions below are offsets from
    // it.
    const int top = (20 - 13) / 2;
    // snapshotOf paints the control directly through PaintCheckBox, then reads the leftmost 16 by
    // 20 pixels back from the screen.
    auto snapshotOf = [&](UINT state) {
        PaintCheckBox(check, state);
        std::vector<COLORREF> pixels;
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 16; ++x)
                pixels.push_back(ScreenPixel(check, x, y));
        }
        return pixels;
    };
    const auto plain = snapshotOf(0);
    EXPECT_EQ(ScreenPixel(check, 6, top + 6), RGB(255, 255, 255)) << "an empty white box";
    SendMessageW(check, BM_SETCHECK, BST_CHECKED, 0);
    // The snapshot is thrown away. The call only puts the ticked box on screen for the next read.
    snapshotOf(0);
    const COLORREF tick = ScreenPixel(check, 5, top + 9);  // dark green
    EXPECT_GT(Green(tick), Red(tick) + 40);
    EXPECT_LT(Brightness(tick), 300);
    const auto checkedHot = snapshotOf(kHotState);
    const auto checkedHotFocused = snapshotOf(kHotState | kFocusedState);
    EXPECT_EQ(checkedHot, checkedHotFocused) << "focus leaves no mark";
    // The tick stays under the accent tint that now covers the box's white.
    EXPECT_LT(Brightness(ScreenPixel(check, 5, top + 9)), 400);
    // Point (3, top+3) lies inside the box away from the tick. Under the red accent tint it must
    // lose some green and keep red above green.
    const COLORREF tinted = ScreenPixel(check, 3, top + 3);
    EXPECT_LT(Green(tinted), 250);
    EXPECT_GT(Red(tinted), Green(tinted));
    EXPECT_NE(checkedHot, plain);

    // A disabled check box shows the disabled look.
    EnableWindow(check, FALSE);
    UpdateWindow(check);
    // Forces a full repaint through the skinned control's own painting. The sample at (60,2) is to
    // the right of the box, in the caption area.
    RedrawWindow(check, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const COLORREF slab = ScreenPixel(check, 60, 2);
    EXPECT_NEAR(Red(slab), 200, 25);
    EXPECT_NEAR(Blue(slab), Red(slab), 12);
}

TEST_F(ButtonTest, RadioButtonsShowTheirDotOnlyWhenChecked) {
    HWND radio = AddButton(L"拍拍网", BS_AUTORADIOBUTTON, 10, 40, 100, 20);
    SkinAndShow();
    // Counts pixels in the leftmost 16 by 20 area that pass the same test as isCyan: green and
    // blue each more than 40 above red.
    auto tealPixels = [&] {
        int teal = 0;
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 16; ++x) {
                const COLORREF c = ScreenPixel(radio, x, y);
                teal += Green(c) > Red(c) + 40 && Blue(c) > Red(c) + 40;
            }
        }
        return teal;
    };
    PaintRadioButton(radio, 0);
    EXPECT_EQ(tealPixels(), 0);
    SendMessageW(radio, BM_SETCHECK, BST_CHECKED, 0);  // repaints through the skin
    EXPECT_GT(tealPixels(), 8);
}

// points builds the rounded-rectangle path for a 300 by 300 square and returns its points. Two
// paths count as the same when every point matches within 1e-3.
TEST(RoundRectTest, CornerSizesAreClampedToOneAndAHundred) {
    auto points = [](int corner) {
        Gdiplus::GraphicsPath path;
        AddRoundRect(path, 0, 0, 300, 300, corner);
        std::vector<Gdiplus::PointF> result(static_cast<size_t>(path.GetPointCount()));
        path.GetPathPoints(result.data(), static_cast<INT>(result.size()));
        return result;
    };
    auto same = [](const std::vector<Gdiplus::PointF>& a, const std::vector<Gdiplus::PointF>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            if (std::abs(a[i].X - b[i].X) > 1e-3 || std::abs(a[i].Y - b[i].Y) > 1e-3) return false;
        }
        return true;
    };
    // The GDI+ session is started before any call to points, because each call creates a
    // GraphicsPath.
    imaging::GdiplusSession gdiplus;
    EXPECT_TRUE(same(points(0), points(1)));
    EXPECT_TRUE(same(points(-5), points(1)));
    EXPECT_TRUE(same(points(150), points(100)));
    // 99 must differ from 100, so the clamp does not flatten values that lie inside the range.
    EXPECT_FALSE(same(points(99), points(100)));
}

}  // namespace
}  // namespace qinghe::skin::testing
