// Text, list and panel skins on real controls under Wine: edit rings in both modes, combo boxes,
// list frames and see-through lists, headers, statics, group boxes, toolbars and the colour
// answers of transparent mode — read back as pixels from the controls on screen.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "skin/control_lists.h"
#include "skin/group_panels.h"
#include "skin/list_controls.h"
#include "skin/memory_dc_table.h"
#include "skin/static_controls.h"
#include "skin/text_controls.h"
#include "skin/veil.h"
#include "skin/window_properties.h"
#include "tests/skin/skin_test_support.h"
#include "util/win/handles.h"
#include "util/win/window_text.h"

namespace qinghe::skin::testing {
namespace {

constexpr COLORREF kBase = RGB(0x20, 0x60, 0xA0);
constexpr COLORREF kAccent = RGB(200, 40, 40);
// A marker colour written straight into a pixel. If it is still there after a call, that call
// painted nothing over that pixel.
constexpr COLORREF kSentinel = RGB(1, 2, 3);

// Moves each channel toward white by alpha/255 of the remaining distance, using integer division.
// For kBase's red 0x20 = 32 at alpha 160: 32 + 223 * 160 / 255 = 32 + 139 = 171.
COLORREF Veiled(COLORREF c, int alpha) {
    auto mix = [alpha](int v) { return v + (255 - v) * alpha / 255; };
    return RGB(mix(GetRValue(c)), mix(GetGValue(c)), mix(GetBValue(c)));
}

// `c` drawn at `alpha` over white.
COLORREF OverWhite(COLORREF c, int alpha) {
    // Integer blend of `c` over white. For kAccent's red 200 at alpha 180: (36000 + 19125) / 255 =
    // 216.
    auto mix = [alpha](int v) { return (v * alpha + 255 * (255 - alpha)) / 255; };
    return RGB(mix(GetRValue(c)), mix(GetGValue(c)), mix(GetBValue(c)));
}

// Every channel must lie within the tolerance. The default of 3 absorbs rounding differences
// between these formulas and the drawing code.
bool Near(COLORREF a, COLORREF b, int tolerance = 3) {
    return std::abs(Red(a) - Red(b)) <= tolerance && std::abs(Green(a) - Green(b)) <= tolerance &&
           std::abs(Blue(a) - Blue(b)) <= tolerance;
}

class TextListTest : public SkinTest {
  protected:
    void SetUp() override {
        SkinTest::SetUp();
        // The skin colours are set before the host window exists, so every check below compares
        // against kBase and kAccent.
        engine->SetSkinImage({.baseColour = kBase, .accentColour = kAccent});
        window = MakeWindow(520, 400);
    }
    HWND Add(const wchar_t* cls, const wchar_t* text, DWORD style, int x, int y, int w, int h,
             DWORD extended = 0, HWND parent = nullptr) {
        // The control is a visible child of the host window, or of `parent` when one is given.
        HWND control =
            CreateWindowExW(extended, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h,
                            parent ? parent : window, nullptr, GetModuleHandleW(nullptr), nullptr);
        // A stock font makes the glyph ink that the tests count independent of each control's
        // default font.
        SendMessageW(control, WM_SETFONT,
                     reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        return control;
    }
    void SkinAndShow(std::optional<int> veilAlpha = std::nullopt) {
        // An empty veil alpha selects opaque mode, which the list test's trace labels "opaque"; a
        // value selects transparent mode. The options are set before skinning.
        engine->SetControlOptions(true, veilAlpha);
        ASSERT_TRUE(engine->SkinWindow(window, {}));
        Show(window);
        Settle();
    }
    // A skinned report list of two 100-pixel columns titled "标题", shown; returns its header.
    HWND ShowListWithTwoColumns() {
        HWND view = Add(L"SysListView32", L"", LVS_REPORT, 20, 40, 300, 150, WS_EX_CLIENTEDGE);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = 100;
        column.pszText = const_cast<wchar_t*>(L"标题");
        // The same description is inserted at 0 and then 1, so the header's two items span x 0–100
        // and 100–200.
        SendMessageW(view, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
        SendMessageW(view, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&column));
        SkinAndShow();
        return FindWindowExW(view, nullptr, L"SysHeader32", nullptr);
    }
    void Settle() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
    }
    static COLORREF WindowPixel(HWND control, int x, int y) {
        // WindowPixel and ClientPixel differ only in the flag given to WindowDc. Tests use
        // WindowPixel for frame pixels such as the edit ring and combo button, and ClientPixel for
        // pixels inside.
        WindowDc dc(control, true);
        return GetPixel(dc.Get(), x, y);
    }
    static COLORREF ClientPixel(HWND control, int x, int y) {
        WindowDc dc(control);
        return GetPixel(dc.Get(), x, y);
    }
    // Nonzero while the control has an update region waiting to be painted.
    static bool HasUpdate(HWND control) { return GetUpdateRect(control, nullptr, FALSE) != 0; }
    // Counts pixels in the half-open rectangle whose channel sum (at most 765) is below
    // `darkerThan`, opening a fresh DC for each pixel.
    int InkIn(HWND control, int x0, int y0, int x1, int y1, int darkerThan = 200) {
        int ink = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x)
                ink += Brightness(ClientPixel(control, x, y)) < darkerThan;
        }
        return ink;
    }

    HWND window = nullptr;
};

TEST_F(TextListTest, EditRingsAreWhiteOpaqueAndVeiledInTransparentMode) {
    HWND edit = Add(L"Edit", L"", 0, 20, 40, 140, 24, WS_EX_CLIENTEDGE);
    SkinAndShow();
    RECT bounds{};
    GetWindowRect(edit, &bounds);
    const int h = bounds.bottom - bounds.top;
    // The outer line is the faint dark border; just inside it, the ring's fill.
    EXPECT_LT(Brightness(WindowPixel(edit, 0, h / 2)), 600);
    EXPECT_EQ(WindowPixel(edit, 1, h / 2), RGB(255, 255, 255));
    EXPECT_EQ(ClientPixel(edit, 60, 8), RGB(255, 255, 255));

    // Switching to transparent mode at alpha 160 and redrawing the frame must repaint both the
    // ring and the client with Veiled(kBase, 160), which has red 171.
    engine->SetControlOptions(true, 160);
    RedrawWindow(edit, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
    const COLORREF ring = WindowPixel(edit, 1, h / 2);
    const COLORREF inside = ClientPixel(edit, 60, 8);
    EXPECT_TRUE(Near(ring, Veiled(kBase, 160))) << std::hex << ring;
    EXPECT_TRUE(Near(inside, Veiled(kBase, 160))) << std::hex << inside;
}

TEST_F(TextListTest, EditsRepaintWhileTypingOnlyWithoutScrollBars) {
    HWND plain = Add(L"Edit", L"淘宝", 0, 20, 40, 140, 24, WS_EX_CLIENTEDGE);
    HWND scrolled = Add(L"Edit", L"一\r\n二\r\n三\r\n四", ES_MULTILINE | WS_VSCROLL, 20, 80, 140,
                        60, WS_EX_CLIENTEDGE);
    SkinAndShow(160);
    for (HWND edit : {plain, scrolled}) {
        // Validated first, so any update region found afterwards was caused by the key press.
        ValidateRect(edit, nullptr);
        // Shift changes no text. The single-line edit is invalidated anyway, while the one with a
        // vertical scroll bar must not be.
        SendMessageW(edit, WM_KEYDOWN, VK_SHIFT, 0);
    }
    EXPECT_TRUE(HasUpdate(plain));
    EXPECT_FALSE(HasUpdate(scrolled));
    // The scroll bar stays the system's: the skin's ring stops where it starts.
    RECT bounds{};
    GetWindowRect(scrolled, &bounds);
    SCROLLBARINFO bar{};
    bar.cbSize = sizeof bar;
    ASSERT_TRUE(GetScrollBarInfo(scrolled, OBJID_VSCROLL, &bar));
    // Eight pixels inside the scroll bar's left edge, converted to window coordinates, at about
    // the middle of the bar's height.
    const COLORREF barPixel = WindowPixel(scrolled, bar.rcScrollBar.left - bounds.left + 8,
                                          (bar.rcScrollBar.bottom - bar.rcScrollBar.top) / 2 + 2);
    // A wider tolerance of 10: the bar must not be even roughly the veiled skin colour.
    EXPECT_FALSE(Near(barPixel, Veiled(kBase, 160), 10)) << std::hex << barPixel;
}

TEST_F(TextListTest, HoverTellsEditsAndButtonsWithEqualIndexesApart) {
    HWND edit = Add(L"Edit", L"", 0, 20, 40, 140, 24, WS_EX_CLIENTEDGE);
    HWND button = Add(L"Button", L"", BS_PUSHBUTTON, 20, 90, 90, 26);
    SkinAndShow();
    SkinWindowRecord& r = RecordOf(window);
    // Moving over the edit must record it as hot control 1 of kind 1, under the host window.
    SendMessageW(edit, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(r.HotControl, 1);
    EXPECT_EQ(r.HotKind, 1);
    EXPECT_EQ(r.HotEditParent, window);
    // The hot edit's border at x 1 is kAccent at alpha 180 over white, for example red 216.
    EXPECT_TRUE(Near(WindowPixel(edit, 1, 12), OverWhite(kAccent, 180)))
        << "the 2-pixel hot border";
    {
        WindowDc dc(button);
        // The sentinel lets the next check tell whether the button was actually repainted.
        SetPixel(dc.Get(), 0, 13, kSentinel);
    }
    SendMessageW(button, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    // The button is also index 1 but of another kind. It must still be drawn hot, replacing the
    // sentinel with kAccent.
    EXPECT_EQ(ClientPixel(button, 0, 13), kAccent) << "index 1 of another kind: drawn hot";
    EXPECT_EQ(r.HotKind, 0);
    SendMessageW(edit, WM_MOUSELEAVE, 0, 0);
    // Leaving the edit repaints its border at x 1 back to white.
    EXPECT_EQ(WindowPixel(edit, 1, 12), RGB(255, 255, 255));
}

TEST_F(TextListTest, ComboBoxesDrawTheirButtonTextAndKeepTheirEditField) {
    HWND list = Add(L"ComboBox", L"", CBS_DROPDOWNLIST, 20, 40, 160, 200);
    HWND drop = Add(L"ComboBox", L"", CBS_DROPDOWN, 20, 90, 160, 200);
    for (HWND combo : {list, drop}) {
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"拍拍网"));
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"当当网"));
    }
    // Selecting the second item before skinning fixes which text the skinned combo must draw.
    SendMessageW(list, CB_SETCURSEL, 1, 0);
    SkinAndShow();
    EXPECT_EQ(WindowTextOf(list), L"当当网");
    ASSERT_EQ(RecordOf(window).ComboBoxes.size(), 2u);

    RECT bounds{};
    GetWindowRect(list, &bounds);
    const int w = bounds.right - bounds.left;
    const int h = bounds.bottom - bounds.top;
    // A 17-pixel button framed 2 pixels in from the right, its arrow in the middle.
    EXPECT_LT(Brightness(WindowPixel(list, w - 2 - 17 + 8, h / 2 - 1)), 150) << "the arrow";
    EXPECT_LT(Brightness(WindowPixel(list, w - 19, h / 2 + 4)), 600) << "the button's left edge";
    int ink = 0;
    // Counts dark pixels in the left text area, clear of the frame and the button, to show the
    // selected text is drawn.
    for (int y = 2; y < h - 2; ++y) {
        for (int x = 3; x < 60; ++x)
            ink += Brightness(WindowPixel(list, x, y)) < 200;
    }
    EXPECT_GT(ink, 15) << "the selected text";

    // The drop-down combo's edit field keeps its own pixels.
    HWND edit = FindWindowExW(drop, nullptr, L"Edit", nullptr);
    ASSERT_NE(edit, nullptr);
    {
        WindowDc dc(edit);
        SetPixel(dc.Get(), 4, 4, kSentinel);
    }
    // Index 2 is the drop-down combo, the second one added. Repainting it must leave the sentinel
    // in its edit child untouched.
    PaintCombo(engine->IndexOf(window), 2);
    EXPECT_EQ(ClientPixel(edit, 4, 4), kSentinel);
    GetWindowRect(drop, &bounds);
    const int dw = bounds.right - bounds.left;
    // For the drop-down style, the button is 18 pixels wide, so its middle is dw - 2 - 18 + 9.
    EXPECT_LT(Brightness(WindowPixel(drop, dw - 2 - 18 + 9, (bounds.bottom - bounds.top) / 2 - 1)),
              150)
        << "an 18-pixel button";
}

TEST_F(TextListTest, ListFramesAreDrawnOnlyForFramedLists) {
    HWND framed = Add(L"ListBox", L"", WS_BORDER, 20, 40, 120, 80);
    HWND bare = Add(L"ListBox", L"", 0, 160, 40, 120, 80);
    SkinAndShow();
    ASSERT_EQ(RecordOf(window).ListControls.size(), 2u);
    {
        WindowDc dc(bare, true);
        SetPixel(dc.Get(), 0, 20, kSentinel);
    }
    // Index 2 is the list box without WS_BORDER. Painting its frame must leave the sentinel at the
    // window edge.
    PaintListFrame(engine->IndexOf(window), 2);
    EXPECT_EQ(WindowPixel(bare, 0, 20), kSentinel) << "no frame, nothing drawn";
    PaintListFrame(engine->IndexOf(window), 1, true);
    // The hot frame at x 0 is kAccent at alpha 200 over white.
    EXPECT_TRUE(Near(WindowPixel(framed, 0, 20), OverWhite(kAccent, 200))) << "hot";
    PaintListFrame(engine->IndexOf(window), 1, false, false);
    // Painted with both trailing flags false, the frame edge reads below 600 in channel sum.
    EXPECT_LT(Brightness(WindowPixel(framed, 0, 20)), 600);
}

TEST_F(TextListTest, OwnerDrawnListsAreSkinnedAsTheirKindAllows) {
    HWND simple = Add(L"ComboBox", L"", CBS_SIMPLE, 20, 40, 150, 100);
    HWND ownerSimple =
        Add(L"ComboBox", L"", CBS_SIMPLE | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 200, 40, 150, 100);
    HWND ownerList =
        Add(L"ListBox", L"", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | WS_BORDER, 20, 160, 150, 80);
    SkinAndShow(160);
    auto listed = [&](HWND control) {
        // FindControl returns 0 when the control is absent, so any other index means it is in the
        // record's list.
        return control && FindControl(RecordOf(window).ListControls, control) != 0;
    };
    EXPECT_TRUE(listed(FindWindowExW(simple, nullptr, L"ComboLBox", nullptr)));
    HWND ownerDrop = FindWindowExW(ownerSimple, nullptr, L"ComboLBox", nullptr);
    ASSERT_NE(ownerDrop, nullptr);
    // The list part of an owner-drawn simple combo is left out of ListControls, while the plain
    // one is included.
    EXPECT_FALSE(listed(ownerDrop));
    ASSERT_TRUE(listed(ownerList));
    // An owner-drawn list box gets the veiled skin when it erases.
    UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
    UniqueBitmap bitmap(CreateBitmap(150, 80, 1, 32, nullptr));
    SelectedObject selected(dc.Get(), bitmap.Get());
    // A return of 1 means the skin handled the erase itself.
    EXPECT_EQ(SendMessageW(ownerList, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.Get()), 0), 1);
    EXPECT_TRUE(Near(GetPixel(dc.Get(), 30, 30), Veiled(kBase, 160)));
}

TEST_F(TextListTest, ListViewsShowTheVeilAndTheirHeaderStretches) {
    HWND view = Add(L"SysListView32", L"", LVS_REPORT, 20, 40, 300, 150, WS_EX_CLIENTEDGE);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = 80;
    column.pszText = const_cast<wchar_t*>(L"宝贝");
    SendMessageW(view, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    column.pszText = const_cast<wchar_t*>(L"价格");
    SendMessageW(view, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&column));
    HWND tree = Add(L"SysTreeView32", L"", TVS_HASBUTTONS, 340, 40, 150, 150, WS_EX_CLIENTEDGE);
    SkinAndShow(160);
    // In transparent mode the list view draws its text with no background box, and the tree view
    // gets kColourKey as its background.
    EXPECT_EQ(static_cast<COLORREF>(SendMessageW(view, LVM_GETTEXTBKCOLOR, 0, 0)), CLR_NONE);
    EXPECT_EQ(static_cast<COLORREF>(SendMessageW(tree, TVM_GETBKCOLOR, 0, 0)), kColourKey);
    EXPECT_TRUE(Near(ClientPixel(view, 150, 120), Veiled(kBase, 160)));
    EXPECT_TRUE(Near(ClientPixel(tree, 75, 100), Veiled(kBase, 160)));

    HWND header = FindWindowExW(view, nullptr, L"SysHeader32", nullptr);
    ASSERT_NE(header, nullptr);
    ASSERT_NE(FindControl(RecordOf(window).Headers, header), 0);
    RedrawWindow(header, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // Past the last column (which ends at 160) the header's look carries on to the right edge.
    const COLORREF inColumn = ClientPixel(header, 120, 3);
    const COLORREF pastColumns = ClientPixel(header, 250, 3);
    EXPECT_TRUE(Near(pastColumns, inColumn, 6)) << std::hex << pastColumns << " " << inColumn;
}

// Each cell's ink, found with the row unselected, lies wholly on the highlight once it is selected:
// the highlight's top line (which no glyph reaches) is highlight-coloured across the ink and a
// pixel either side of it. A left-aligned title and a right-aligned amount, in both modes.
TEST_F(TextListTest, ASelectedRowsHighlightCoversEveryCellsText) {
    // Runs once in opaque mode and once at alpha 160.
    for (const std::optional<int> veil : {std::optional<int>{}, std::optional<int>{160}}) {
        SCOPED_TRACE(veil ? "transparent" : "opaque");
        // Each pass creates and skins a fresh host window. TearDown destroys both windows together
        // with the one from SetUp.
        window = MakeWindow(520, 400);
        HWND view = Add(L"SysListView32", L"", LVS_REPORT | LVS_SHOWSELALWAYS, 20, 40, 400, 150,
                        WS_EX_CLIENTEDGE);
        ListView_SetExtendedListViewStyle(view, LVS_EX_FULLROWSELECT);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.cx = 150;
        column.fmt = LVCFMT_LEFT;
        column.pszText = const_cast<wchar_t*>(L"宝贝");
        SendMessageW(view, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
        column.cx = 90;
        column.fmt = LVCFMT_RIGHT;
        column.pszText = const_cast<wchar_t*>(L"价格");
        SendMessageW(view, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&column));
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.pszText = const_cast<wchar_t*>(L"纯棉短袖T恤衫");
        SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        item.iSubItem = 1;
        item.pszText = const_cast<wchar_t*>(L"49.90");
        SendMessageW(view, LVM_SETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&item));
        SkinAndShow(veil);
        RedrawWindow(view, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);

        RECT row{};
        // LVM_GETITEMRECT reads the kind of rectangle wanted from `left` and writes the result in
        // place.
        row.left = LVIR_BOUNDS;
        SendMessageW(view, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
        struct Ink {
            int left;
            int right;
        };
        std::vector<Ink> inks;
        for (int cell = 0; cell < 2; ++cell) {
            RECT box{};
            // For LVM_GETSUBITEMRECT, the subitem index goes in `top` and the rectangle kind in
            // `left`.
            box.top = cell;
            box.left = LVIR_BOUNDS;
            SendMessageW(view, LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&box));
            // For subitem 0, LVIR_BOUNDS gives the whole row, so the first cell is cut down to its
            // 150-pixel column.
            if (cell == 0) box.right = box.left + 150;
            // Starts inverted, with the left at the box's right and the right before its left. The
            // first dark pixel sets both ends, and the assertion after the scan catches a cell
            // with no ink.
            Ink ink{box.right, box.left - 1};
            for (int x = box.left; x < box.right; ++x) {
                for (int y = row.top; y < row.bottom; ++y) {
                    // Pixels whose channel sum is below 300 count as ink.
                    if (Brightness(ClientPixel(view, x, y)) < 300) {
                        ink.left = std::min(ink.left, x);
                        ink.right = std::max(ink.right, x);
                    }
                }
            }
            ASSERT_LE(ink.left, ink.right) << "cell " << cell << " shows no text";
            inks.push_back(ink);
        }

        ListView_SetItemState(view, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        SetFocus(view);
        RedrawWindow(view, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
        for (std::size_t cell = 0; cell < inks.size(); ++cell) {
            // Checks the ink span plus one pixel on each side.
            for (int x = inks[cell].left - 1; x <= inks[cell].right + 1; ++x) {
                const COLORREF seen = ClientPixel(view, x, row.top + 1);
                EXPECT_TRUE(Near(seen, highlight, 6))
                    << "cell " << cell << " at x=" << x << ": " << std::hex << seen;
            }
        }
    }
}

TEST_F(TextListTest, HeaderItemsAreHotOnlyAwayFromTheDividers) {
    HWND header = ShowListWithTwoColumns();
    struct Case {
        int x, item;
    };
    // The dividers are at x 0 and 100. Points within 4 pixels of a divider (x 4, 96 and 104) and
    // points past the last column (x 250) give 0. Points x 5 and 95 give item 1, and x 105 gives
    // item 2.
    for (const Case c : {Case{4, 0}, Case{5, 1}, Case{95, 1}, Case{96, 0}, Case{104, 0},
                         Case{105, 2}, Case{250, 0}}) {
        EXPECT_EQ(HeaderItemAt(header, c.x), c.item) << c.x;
    }
    const HeaderRecord& record =
        RecordOf(window).Headers[FindControl(RecordOf(window).Headers, header) - 1];
    SendMessageW(header, WM_MOUSEMOVE, 0, MAKELPARAM(30, 5));
    EXPECT_EQ(record.HotItem, 1);
    EXPECT_EQ(record.PaintedHotItem, 1);
    {
        WindowDc dc(header);
        // The sentinel shows whether the next move within item 1 repaints anything.
        SetPixel(dc.Get(), 50, 3, kSentinel);
    }
    SendMessageW(header, WM_MOUSEMOVE, 0, MAKELPARAM(60, 5));
    EXPECT_EQ(ClientPixel(header, 50, 3), kSentinel) << "moving within the item repaints nothing";
    // x 99 is inside the divider zone around x 100, so no item is hot, the mouse counts as
    // outside, and the host records hot kind 9.
    SendMessageW(header, WM_MOUSEMOVE, 0, MAKELPARAM(99, 5));
    EXPECT_EQ(record.HotItem, 0);
    EXPECT_FALSE(record.MouseInside);
    EXPECT_EQ(RecordOf(window).HotKind, 9);
}

TEST_F(TextListTest, HeadersKeepTheirFontBetweenPaintsUntilTheScaleChanges) {
    HWND header = ShowListWithTwoColumns();
    const int index = FindControl(RecordOf(window).Headers, header);
    ASSERT_NE(index, 0);
    auto ink = [&] {
        int dark = 0;
        for (int y = 0; y < 18; ++y) {
            for (int x = 0; x < 200; ++x)
                dark += Brightness(ClientPixel(header, x, y)) < 200;
        }
        return dark;
    };
    // The first paint creates the header's font, and its address is kept for comparison.
    PaintHeader(engine->IndexOf(window), index);
    const Gdiplus::Font* font = RecordOf(window).Headers[index - 1].TextFont.get();
    ASSERT_NE(font, nullptr);
    const int firstInk = ink();
    EXPECT_GT(firstInk, 20) << "both titles are drawn";
    PaintHeader(engine->IndexOf(window), index);
    // A second paint must reuse the same font object and draw identical ink.
    EXPECT_EQ(RecordOf(window).Headers[index - 1].TextFont.get(), font);
    EXPECT_EQ(ink(), firstInk);

    // A move to a display of another scale (and back) lets the next paint make it again.
    RECT place{};
    GetWindowRect(window, &place);
    // A scale change to 192 must drop the cached font.
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&place));
    EXPECT_EQ(RecordOf(window).Headers[index - 1].TextFont, nullptr);
    // Returning to 96 before repainting means the re-created font must reproduce the first ink
    // count exactly.
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&place));
    PaintHeader(engine->IndexOf(window), index);
    EXPECT_EQ(ink(), firstInk) << "a font made again draws the same titles";
}

TEST_F(TextListTest, StaticTextIsBlackOnAHaloAndEmptyStaticsShowTheBackground) {
    HWND label = Add(L"Static", L"可提现金额", 0, 20, 40, 160, 20);
    HWND blank = Add(L"Static", L"   ", 0, 20, 80, 160, 20);
    HWND noIcon = Add(L"Static", L"", SS_ICON, 200, 80, 32, 32);
    // Red is set as the label's text colour before skinning, to show statics ignore it.
    SetIntProperty(label, kTextColourProperty, RGB(255, 0, 0));
    ASSERT_TRUE(engine->SkinWindow(window, {}));
    SkinStatics(*engine, engine->IndexOf(window), window);
    // Alpha 0 veils nothing: Veiled(kBase, 0) is kBase itself, which the blank static must show.
    engine->SetControlOptions(true, 0);
    Show(window);
    Settle();
    RedrawWindow(label, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    RedrawWindow(blank, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    engine->SetControlOptions(true);  // opaque: the system's own ground would be drawn white
    RedrawWindow(noIcon, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    int black = 0, red = 0, halo = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 80; ++x) {
            const COLORREF c = ClientPixel(label, x, y);
            black += Brightness(c) < 200;
            red += Red(c) > Green(c) + 80 && Red(c) > Blue(c) + 80;
            // A halo pixel is more than 150 brighter than kBase, whose channel sum is 32 + 96 +
            // 160 = 288, so the sum must exceed 438.
            halo += Brightness(c) > Brightness(kBase) + 150;
        }
    }
    EXPECT_GT(black, 15);
    EXPECT_GT(halo, 15);
    EXPECT_EQ(red, 0) << "the text colour property does not apply to statics";
    EXPECT_EQ(ClientPixel(blank, 80, 10), kBase);
    EXPECT_EQ(ClientPixel(noIcon, 10, 10), kBase) << "an icon static without an icon";
}

TEST_F(TextListTest, GroupBoxCaptionsFollowTheirAlignment) {
    struct Case {
        const char* name;
        DWORD align;
        int inkFrom, inkTo;  // where the caption's ink must lie
    };
    const Case cases[] = {
        {"no alignment: 10 pixels from the right", 0, 110, 190},
        {"left: 10 pixels from the left", BS_LEFT, 10, 90},
        {"centred", BS_CENTER, 60, 140},
    };
    std::vector<HWND> boxes;
    int y = 30;
    for (const auto& c : cases) {
        boxes.push_back(Add(L"Button", L"分组框", BS_GROUPBOX | c.align, 20, y, 200, 90));
        // Boxes are stacked 100 pixels apart so none overlaps another.
        y += 100;
    }
    ASSERT_TRUE(engine->SkinWindow(window, {}));
    for (HWND box : boxes)
        engine->SkinGroupPanel(box);
    Show(window);
    Settle();
    for (size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        RedrawWindow(boxes[i], nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        int inside = 0, outside = 0;
        // Scans the caption band, rows 1–13, inside the box's side lines. Pixels below 150 in
        // channel sum count as ink, and all of them must fall inside the expected span.
        for (int yy = 1; yy < 14; ++yy) {
            for (int x = 2; x < 198; ++x) {
                if (Brightness(ClientPixel(boxes[i], x, yy)) >= 150) continue;
                (x >= cases[i].inkFrom && x < cases[i].inkTo ? inside : outside) += 1;
            }
        }
        EXPECT_GT(inside, 10);
        EXPECT_EQ(outside, 0);
    }
}

TEST_F(TextListTest, PanelsRepaintATreeThatExpands) {
    HWND panel = Add(L"Static", L"", 0, 20, 40, 300, 200);
    HWND tree = Add(L"SysTreeView32", L"", 0, 10, 10, 200, 150, 0, panel);
    ASSERT_TRUE(engine->SkinWindow(window, {}));
    engine->SkinGroupPanel(panel);
    Show(window);
    Settle();
    // Validated first, so an update region afterwards comes from the panel's handling of the
    // notice.
    ValidateRect(tree, nullptr);
    NMTREEVIEWW notice{};
    notice.hdr.hwndFrom = tree;
    notice.hdr.code = TVN_ITEMEXPANDEDW;
    // Sent to the panel as the tree would send it to its parent. The panel must invalidate the
    // tree.
    SendMessageW(panel, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
    EXPECT_TRUE(HasUpdate(tree));
}

TEST_F(TextListTest, ToolbarsKeepTheirButtonsOverTheVeiledSkin) {
    // CCS_NOPARENTALIGN and CCS_NORESIZE keep the toolbar at the given place and size, so x 290
    // lies inside it but right of the single button.
    HWND toolbar = Add(TOOLBARCLASSNAMEW, L"", CCS_NOPARENTALIGN | CCS_NORESIZE | TBSTYLE_LIST, 20,
                       40, 300, 30);
    // The toolbar must be told the TBBUTTON size before buttons are added.
    SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    TBBUTTON button{};
    button.iBitmap = I_IMAGENONE;
    button.idCommand = 1;
    button.fsState = TBSTATE_ENABLED;
    button.fsStyle = BTNS_BUTTON | BTNS_SHOWTEXT | BTNS_AUTOSIZE;
    button.iString = reinterpret_cast<INT_PTR>(L"刷新");
    SendMessageW(toolbar, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&button));
    ASSERT_TRUE(engine->SkinWindow(window, {}));
    SkinToolbars(*engine, engine->IndexOf(window), window);
    engine->SetControlOptions(true, 160);
    Show(window);
    Settle();
    RedrawWindow(toolbar, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    // The toolbar is recorded as the host's one generic child.
    ASSERT_EQ(RecordOf(window).GenericChildren.size(), 1u);
    EXPECT_TRUE(Near(ClientPixel(toolbar, 290, 15), Veiled(kBase, 160)))
        << std::hex << ClientPixel(toolbar, 290, 15);
    RECT item{};
    SendMessageW(toolbar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    // A threshold of 150 counts only dark caption pixels inside the button's rectangle.
    EXPECT_GT(InkIn(toolbar, item.left, item.top, item.right, item.bottom, 150), 10)
        << "the button's caption";
}

TEST_F(TextListTest, TransparentModeHandsOutBrushesAndLeavesOwnerDrawnListsAlone) {
    HWND label = Add(L"Static", L"标签", 0, 20, 40, 100, 20);
    HWND ownerList = Add(L"ListBox", L"", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 20, 80, 100, 60);
    SkinAndShow(160);
    UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
    const auto first = SendMessageW(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.Get()),
                                    reinterpret_cast<LPARAM>(label));
    // The brush handed back for the label is also stored as a property of the label.
    EXPECT_EQ(reinterpret_cast<LRESULT>(GetPropW(label, kControlBrushProperty)), first);
    const auto firstBitmap =
        reinterpret_cast<HGDIOBJ>(GetPropW(label, kControlBrushBitmapProperty));
    ASSERT_NE(firstBitmap, nullptr);
    SendMessageW(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.Get()),
                 reinterpret_cast<LPARAM>(label));
    // A second request creates a new brush bitmap, so the first bitmap handle no longer names an
    // object.
    EXPECT_EQ(GetObjectType(firstBitmap), 0u) << "the previous bitmap is deleted";
    const auto answer = SendMessageW(window, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc.Get()),
                                     reinterpret_cast<LPARAM>(ownerList));
    // An owner-drawn list box gets neither the hollow brush nor a stored brush property.
    EXPECT_NE(answer, reinterpret_cast<LRESULT>(GetStockObject(HOLLOW_BRUSH)));
    EXPECT_EQ(GetPropW(ownerList, kControlBrushProperty), nullptr);
}

}  // namespace
}  // namespace qinghe::skin::testing
