// Alternating row colours on a real report list view: the row height measured from the rows, or
// from the list's layout while it is still empty, and the tile file and background image it gets.
#include <windows.h>

#include <commctrl.h>

#include <fstream>
#include <iterator>

#include "skin/stripe_tile.h"
#include "skin/utility_service.h"
#include "tests/skin/skin_test_support.h"
#include "util/win/whole_file.h"

namespace qinghe::skin::testing {
namespace {

constexpr COLORREF kStripe = RGB(255, 200, 120);
constexpr COLORREF kBackground = RGB(230, 255, 230);

class ListStripesTest : public SkinTest {
  protected:
    void SetUp() override {
        SkinTest::SetUp();
        window = MakeWindow(400, 300);
        list = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 10, 10,
                               360, 260, window, nullptr, GetModuleHandleW(nullptr), nullptr);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = 120;
        column.pszText = const_cast<wchar_t*>(L"宝贝");
        SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    }
    void AddRows(int count) {
        for (int i = 0; i < count; ++i) {
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = i;
            item.pszText = const_cast<wchar_t*>(L"一件宝贝");
            SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
    }
    RECT RowRect(int row) {
        RECT rect{};
        rect.left = LVIR_BOUNDS;
        SendMessageW(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rect));
        return rect;
    }

    UtilityService service;
    HWND window = nullptr;
    HWND list = nullptr;
};

TEST_F(ListStripesTest, TheRowHeightIsTheDistanceBetweenTheFirstTwoRows) {
    EXPECT_EQ(service.MeasureRowHeight(window, list), 0);
    AddRows(1);
    EXPECT_EQ(service.MeasureRowHeight(window, list), 0);
    AddRows(2);
    const RECT first = RowRect(0);
    EXPECT_EQ(service.MeasureRowHeight(window, list), first.bottom - first.top);
    EXPECT_GT(first.bottom - first.top, 0);
}

// What the list is asked for: a tiled background image from the tile file. (The list view draws
// it itself; Wine's does not draw background images, so the request is checked, not the pixels.)
LRESULT CALLBACK RecordBackgroundImage(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR, DWORD_PTR reference) {
    if (message == LVM_SETBKIMAGEW) {
        const auto* image = reinterpret_cast<const LVBKIMAGEW*>(lParam);
        auto* seen = reinterpret_cast<std::pair<ULONG, std::wstring>*>(reference);
        *seen = {image->ulFlags, image->pszImage ? image->pszImage : L""};
    }
    return DefSubclassProc(list, message, wParam, lParam);
}

TEST_F(ListStripesTest, TheTileOfTwoRowHeightsBecomesTheListsTiledBackground) {
    wchar_t folder[MAX_PATH]{};
    GetEnvironmentVariableW(L"TEMP", folder, MAX_PATH);
    const std::wstring path = std::wstring(folder) + L"\\loulou_lv.lou";
    for (const bool filledFirst : {true, false}) {
        SCOPED_TRACE(filledFirst ? "striped with rows" : "striped while still empty");
        SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
        SendMessageW(list, LVM_SETTEXTBKCOLOR, 0, RGB(255, 255, 255));
        std::pair<ULONG, std::wstring> seen;
        SetWindowSubclass(list, RecordBackgroundImage, 1, reinterpret_cast<DWORD_PTR>(&seen));
        if (filledFirst) AddRows(4);
        service.StripeListView(window, list, kStripe, kBackground);
        if (!filledFirst) AddRows(4);
        RemoveWindowSubclass(list, RecordBackgroundImage, 1);

        EXPECT_EQ(static_cast<COLORREF>(SendMessageW(list, LVM_GETTEXTBKCOLOR, 0, 0)), CLR_NONE);
        EXPECT_EQ(seen.first, static_cast<ULONG>(LVBKIF_SOURCE_URL | LVBKIF_STYLE_TILE));
        EXPECT_EQ(seen.second, path);
        // The tile's rows are as high as the list's rows, also when it was measured on an empty
        // list, so the stripes keep alternating.
        std::ifstream in(path.c_str(), std::ios::binary);
        const std::vector<std::uint8_t> written(std::istreambuf_iterator<char>(in), {});
        const RECT row = RowRect(0);
        ASSERT_GT(row.bottom - row.top, 0);
        EXPECT_EQ(written, StripeTileBitmap(row.bottom - row.top, kStripe, kBackground));
    }
}

// The tile is the same at almost every start: the file that already holds it is not written (and
// flushed) again, and the list still gets it; other colours replace it.
TEST_F(ListStripesTest, AFileThatHoldsTheTileAlreadyIsNotWrittenAgain) {
    wchar_t folder[MAX_PATH]{};
    GetEnvironmentVariableW(L"TEMP", folder, MAX_PATH);
    const std::wstring path = std::wstring(folder) + L"\\loulou_lv.lou";
    AddRows(4);
    service.StripeListView(window, list, kStripe, kBackground);
    const RECT row = RowRect(0);
    ASSERT_GT(row.bottom - row.top, 0);

    int writes = 0;
    SetWholeFileFaultHook([&](WholeFileStep step) {
        writes += step == WholeFileStep::kOpen;
        return false;
    });
    std::pair<ULONG, std::wstring> seen;
    SetWindowSubclass(list, RecordBackgroundImage, 1, reinterpret_cast<DWORD_PTR>(&seen));
    service.StripeListView(window, list, kStripe, kBackground);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(seen.second, path);

    service.StripeListView(window, list, kBackground, kStripe);
    RemoveWindowSubclass(list, RecordBackgroundImage, 1);
    SetWholeFileFaultHook({});
    EXPECT_EQ(writes, 1);
    const std::vector<std::uint8_t> tile =
        StripeTileBitmap(row.bottom - row.top, kBackground, kStripe);
    EXPECT_EQ(ReadWholeFile(path), std::string(tile.begin(), tile.end()));
}

}  // namespace
}  // namespace qinghe::skin::testing
