// The skin's control painters at the scale of the display, on real windows under Wine. The
// program runs once per scale (QINGHE_WINE_DPI: 96, 144, 192, each in a Wine prefix of that
// LogPixels); every control is laid out in design units enlarged to the run's scale, and the
// painters' small amounts — corners, insets, frame widths, thumbs, the header divider — are read
// back as pixels and compared with their 96-DPI figures enlarged the same way.
#include <windows.h>

#include <commctrl.h>

#include <cmath>
#include <functional>

#include "skin/control_lists.h"
#include "skin/control_painters.h"
#include "skin/group_panels.h"
#include "skin/list_controls.h"
#include "skin/range_controls.h"
#include "skin/skin_panel.h"
#include "skin/text_controls.h"
#include "skin/veil.h"
#include "tests/skin/skin_test_support.h"
#include "util/display_scale.h"
#include "util/win/handles.h"
#include "util/win/window_scale.h"

namespace qinghe::skin::testing {
namespace {

constexpr COLORREF kBase = RGB(0x20, 0x60, 0xA0);
constexpr COLORREF kAccent = RGB(220, 30, 30);

// Which scale this run is for; Wine hands the Linux environment to the program.
int ExpectedDpi() {
    wchar_t value[16] = {};
    if (!GetEnvironmentVariableW(L"QINGHE_WINE_DPI", value, 16)) return DisplayScale::kDesignDpi;
    return _wtoi(value);
}

bool Differs(COLORREF a, COLORREF b, int threshold = 12) {
    return std::abs(Red(a) - Red(b)) + std::abs(Green(a) - Green(b)) + std::abs(Blue(a) - Blue(b)) >
           threshold;
}

bool Reddish(COLORREF c) {
    return Red(c) > Blue(c) + 30;
}

// A painted picture of a control, read pixel by pixel beside the skin behind it.
struct Picture {
    std::function<COLORREF(int, int)> at;
    std::function<COLORREF(int, int)> behind;
};

// How far the rounded top-left corner of a shape painted over the skin reaches: the skin shows
// through at the start of the top row for this many pixels, and at the start of the rows below
// down to the first row where the shape begins at once; the corner's reach is the two together.
int CornerReach(const Picture& picture) {
    auto skinAtStart = [&](int y) {
        int run = 0;
        while (run < 100 && !Differs(picture.at(run, y), picture.behind(run, y)))
            ++run;
        return run;
    };
    int rows = 0;
    while (rows < 100 && skinAtStart(rows) > 0)
        ++rows;
    return skinAtStart(0) + rows;
}

struct Figure {
    const char* name;
    int design;  // at 96 DPI
    // How far a figure at another scale may lie from the design figure enlarged: anti-aliased
    // and rounded edges move it by a pixel.
    int slack;
    std::function<int()> measure;
};

class ScaleTest : public SkinTest {
  protected:
    void SetUp() override {
        SkinTest::SetUp();
        engine->SetSkinImage({.baseColour = kBase, .accentColour = kAccent});
        scale = ScreenScale();
        window = MakeWindow(Px(560), Px(420));
    }
    void TearDown() override {
        panel.Reset();
        SkinTest::TearDown();
    }
    int Px(int designUnits) const { return scale.Scale(designUnits); }
    HWND Add(const wchar_t* cls, const wchar_t* text, DWORD style, int x, int y, int w, int h,
             DWORD extended = 0) {
        HWND control =
            CreateWindowExW(extended, cls, text, WS_CHILD | WS_VISIBLE | style, Px(x), Px(y), Px(w),
                            Px(h), window, nullptr, GetModuleHandleW(nullptr), nullptr);
        SendMessageW(control, WM_SETFONT,
                     reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        return control;
    }
    // The skin behind a point of `control`'s whole window (its frame included).
    COLORREF Behind(HWND control, int x, int y) {
        RECT bounds{};
        GetWindowRect(control, &bounds);
        POINT origin{bounds.left, bounds.top};
        ScreenToClient(window, &origin);
        return BackPixel(window, origin.x + x, origin.y + y);
    }
    // The control as it is on screen, frame included.
    Picture OnScreen(HWND control) {
        return {[control](int x, int y) {
                    WindowDc dc(control, true);
                    return GetPixel(dc.Get(), x, y);
                },
                [this, control](int x, int y) { return Behind(control, x, y); }};
    }
    int Index() { return engine->IndexOf(window); }

    DisplayScale scale;
    HWND window = nullptr;
    SkinPanel panel;
};

TEST_F(ScaleTest, TheRunIsAtTheScaleOfItsPrefix) {
    SkinAndShow(window);
    EXPECT_EQ(WindowScale(window).Dpi(), ExpectedDpi());
    EXPECT_EQ(RecordOf(window).Scale.Dpi(), ExpectedDpi());
}

TEST_F(ScaleTest, ControlPaintersDrawTheirSmallAmountsAtTheDisplaysScale) {
    HWND button = Add(L"BUTTON", L"确定", BS_PUSHBUTTON, 20, 50, 90, 26);
    HWND trackbar = Add(TRACKBAR_CLASSW, L"", TBS_NOTICKS, 140, 50, 200, 30);
    SendMessageW(trackbar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
    SendMessageW(trackbar, TBM_SETPOS, TRUE, 5);
    HWND box = Add(L"BUTTON", L"分组框", BS_GROUPBOX | BS_LEFT, 20, 100, 200, 90);
    HWND view = Add(L"SysListView32", L"", LVS_REPORT, 240, 100, 300, 120, WS_EX_CLIENTEDGE);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = Px(100);
    column.pszText = const_cast<wchar_t*>(L"标题");
    SendMessageW(view, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    SendMessageW(view, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&column));
    HWND combo = Add(L"ComboBox", L"", CBS_DROPDOWNLIST, 200, 250, 150, 200);
    HWND progress = Add(PROGRESS_CLASSW, L"", 0, 380, 250, 150, 20);
    HWND host = Add(L"Static", L"", 0, 200, 320, 200, 80);
    SkinAndShow(window);
    engine->SkinGroupPanel(box);
    panel.Attach(host, {.border = true});
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    HWND header = FindWindowExW(view, nullptr, L"SysHeader32", nullptr);
    ASSERT_NE(header, nullptr);

    // The push button paints into a DC of ours, so it is read exactly.
    RECT buttonClient{};
    GetClientRect(button, &buttonClient);
    UniqueMemoryDc buttonDc(CreateCompatibleDC(nullptr));
    UniqueBitmap buttonBitmap(
        CreateBitmap(buttonClient.right, buttonClient.bottom, 1, 32, nullptr));
    SelectedObject selected(buttonDc.Get(), buttonBitmap.Get());
    const Picture pushButton{[&](int x, int y) { return GetPixel(buttonDc.Get(), x, y); },
                             [&](int x, int y) { return Behind(button, x, y); }};

    // The thumb's width along the channel, through its middle: the pixels much brighter than
    // the groove.
    auto trackbarThumb = [&](bool hot) {
        if (hot) {
            SendMessageW(trackbar, WM_MOUSEMOVE, 0, MAKELPARAM(Px(5), Px(5)));
        } else {
            SendMessageW(trackbar, WM_MOUSELEAVE, 0, 0);
        }
        RECT channel{}, thumb{};
        SendMessageW(trackbar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
        SendMessageW(trackbar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
        const Picture picture = OnScreen(trackbar);
        const int groove = Brightness(picture.at(channel.left + 3, channel.top));
        int width = 0;
        for (int x = thumb.left - Px(6); x < thumb.left + Px(24); ++x)
            width += Brightness(picture.at(x, channel.top + 1)) > groove + 100;
        return width;
    };
    // The group box's top frame line: the row it runs in, and where the caption cuts it.
    auto groupBoxFrameRow = [&] {
        const Picture picture = OnScreen(box);
        RECT client{};
        GetClientRect(box, &client);
        for (int y = 0; y < client.bottom; ++y) {
            if (Differs(picture.at(client.right - Px(30), y),
                        picture.behind(client.right - Px(30), y)))
                return y;
        }
        return -1;
    };
    auto groupBoxCaptionGap = [&] {
        const Picture picture = OnScreen(box);
        const int row = groupBoxFrameRow();
        int x = 0;
        while (x < Px(40) && !Differs(picture.at(x, row), picture.behind(x, row)))
            ++x;
        while (x < Px(40) && Differs(picture.at(x, row), picture.behind(x, row)))
            ++x;
        return x;
    };
    auto headerDivider = [&] {
        RECT item{};
        SendMessageW(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
        RedrawWindow(header, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        WindowDc dc(header);
        const COLORREF inside = GetPixel(dc.Get(), item.right - Px(20), 1);
        int width = 0;
        while (width < Px(10) &&
               Brightness(GetPixel(dc.Get(), item.right - 1 - width, 1)) < Brightness(inside) - 8)
            ++width;
        return width;
    };
    auto headerHotFrom = [&] {
        RECT item{};
        SendMessageW(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
        int x = item.left;
        while (x < item.right && HeaderItemAt(header, x) != 2)
            ++x;
        return x - item.left;
    };
    // From the combo box's right edge to the frame of its drop button, in the middle row.
    auto comboButtonInset = [&] {
        PaintCombo(Index(), 1, true);
        const Picture picture = OnScreen(combo);
        RECT bounds{};
        GetWindowRect(combo, &bounds);
        const int w = bounds.right - bounds.left;
        const int y = (bounds.bottom - bounds.top) / 2;
        int x = w - 2;
        while (x > w - Px(10) && !Reddish(picture.at(x, y)))
            --x;
        return w - 1 - x;
    };

    const Figure figures[] = {
        {"push button corner", 4, 1,
         [&] {
             PaintPushButton(button, buttonDc.Get(), 0, buttonClient);
             return CornerReach(pushButton);
         }},
        {"trackbar ball under the mouse", 11, 1, [&] { return trackbarThumb(true); }},
        {"trackbar dot", 3, 1, [&] { return trackbarThumb(false); }},
        {"group box frame line", 5, 1, groupBoxFrameRow},
        {"group box caption inset", 10, 1, groupBoxCaptionGap},
        {"header divider", 1, 0, headerDivider},
        {"header divider zone", 5, 0, headerHotFrom},
        {"combo drop button inset", 2, 0, comboButtonInset},
        {"progress bar corner", 4, 1,
         [&] {
             RedrawWindow(progress, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
             return CornerReach(OnScreen(progress));
         }},
        // The panel's corner is a pixel larger than the others, which shows only when enlarged.
        {"panel corner", 4, 2,
         [&] {
             panel.Render();
             return CornerReach({[&](int x, int y) { return GetPixel(panel.BackBuffer(), x, y); },
                                 [&](int x, int y) { return Behind(host, x, y); }});
         }},
    };
    for (const Figure& figure : figures) {
        SCOPED_TRACE(figure.name);
        const int measured = figure.measure();
        if (scale.IsDesignScale()) {
            EXPECT_EQ(measured, figure.design);
            continue;
        }
        EXPECT_NEAR(measured, scale.Scale(figure.design), figure.slack);
    }
}

// The veiled background of an edit goes where the edit's client area is, beside a scroll bar of
// the display's width.
TEST_F(ScaleTest, TheVeilLiesOnTheClientAreaBesideAScrollBar) {
    HWND edit = Add(L"Edit", L"", ES_MULTILINE | WS_VSCROLL, 20, 50, 200, 80, WS_EX_CLIENTEDGE);
    SkinAndShow(window);
    RECT bounds{};
    GetWindowRect(edit, &bounds);
    POINT origin{0, 0};
    ClientToScreen(edit, &origin);
    const RECT place = ClientRectInWindow(edit);
    EXPECT_EQ(place.left, origin.x - bounds.left);
    EXPECT_EQ(place.top, origin.y - bounds.top);
}

}  // namespace
}  // namespace qinghe::skin::testing
