// The main window on real windows under Wine: its set-up, layout and clean-up.
#include <windows.h>

#include <gtest/gtest.h>
#include <shellapi.h>

#include <algorithm>

#include "app/main_window.h"
#include "app/main_window_controls.h"
#include "app/navigation_sound.h"
#include "app/program_state.h"
#include "app/registration_window.h"
#include "app/registry.h"
#include "app/resource_ids.h"
#include "forms/message_loop.h"
#include "goods/win/goods_page_controls.h"
#include "search/win/search_row_controls.h"
#include "tests/app/client_fixture.h"
#include "tests/app/client_test_support.h"
#include "tests/app/gui_test_support.h"
#include "util/gbk.h"
#include "util/vendor_config.h"
#include "util/win/resource_data.h"

namespace qinghe {
namespace {

using forms::WaitWhileMessagesRun;
using testing::ClientTest;

TEST_F(ClientTest, MainWindowIsSetUpAsDesigned) {
    StartRegistered();
    forms::Form& form = Main().Form();
    skin::SkinWindowRecord* record = SkinRecordOf(form.Handle());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->CaptionHeight, 111);
    EXPECT_EQ(record->StatusHeight, 30);
    EXPECT_TRUE(record->Sizable);
    EXPECT_EQ(record->OwnImageMode, skin::ImageMode::Stretched);
    EXPECT_TRUE(std::any_of(record->CaptionButtons.begin(), record->CaptionButtons.end(),
                            [](const skin::CaptionButton& button) {
                                return button.kind == skin::CaptionButtonKind::MainMenu;
                            }));
    ASSERT_EQ(record->StatusItems.size(), 4u);
    const int widths[] = {150, 150, 364, 120};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(record->StatusItems[i].width, widths[i]) << i;
    EXPECT_EQ(record->StatusItems[0].picture.size(), ResourceData(IDR_STATUS_PROGRESS_ICON).size());
    EXPECT_EQ(record->StatusItems[1].picture.size(), ResourceData(IDR_STATUS_GOODS_ICON).size());
    EXPECT_EQ(Status(3), L"实际返利金额=实际成交价格*返利比率  返利比率=原价返利/原价");
    EXPECT_EQ(Status(4), L"理性消费 享受生活");
    EXPECT_EQ(Status(2), L"商品数：0");  // the first load found no goods
    EXPECT_EQ(Program().Skin->Settings().SkinImage.size(), Program().MainImage.size());

    // The goods list's cells are drawn straight over its striped background.
    EXPECT_EQ(static_cast<COLORREF>(SendMessageW(Goods().Handle(), LVM_GETTEXTBKCOLOR, 0, 0)),
              CLR_NONE);
    EXPECT_EQ(MainControl(search_row::kSource).Text(),
              L"拍拍网");  // where a search goes unless chosen
    EXPECT_TRUE(MainControl(goods_page::kThumbnailSwitch).Checked());
    const std::string navigation = Vendor().navigationHost + "/qhad/index.asp";
    EXPECT_EQ(MainControl(main_window::kTaobaoWebBox).AsWebBox().Address(),
              Utf8ToWide(navigation + "?var=V3.0"));
    EXPECT_EQ(MainControl(main_window::kJdWebBox).AsWebBox().Address(),
              Utf8ToWide(navigation + "?lc=jd&var=V3.0"));

    // The tray icon is there while the window is.
    NOTIFYICONDATAW icon{};
    icon.cbSize = sizeof icon;
    icon.hWnd = form.Handle();
    icon.uID = forms::kTrayIconId;
    icon.uFlags = NIF_TIP;
    wcscpy_s(icon.szTip, L"青禾");
    EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &icon));

    // The navigation bar's six items switch the pages; the account pages start the refresh.
    skin::NavigationBar& bar = *Program().Navigation;
    EXPECT_EQ(bar.Handle(), MainControl(main_window::kNavigationPicture).Handle());
    ASSERT_EQ(bar.ItemCount(), 6);
    const wchar_t* captions[] = {L"宝贝列表", L"返利中心", L"排队翻钱",
                                 L"提现列表", L"淘宝天猫", L"京东商城"};
    for (int item = 1; item <= 6; ++item)
        EXPECT_EQ(bar.Item(item).Caption, captions[item - 1]);
    EXPECT_TRUE(bar.IsSelected(1));
    auto clickItem = [&](int item) {
        RECT bounds = bar.GetItemRect(item);
        LPARAM at = MAKELPARAM((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2);
        SendMessageW(bar.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(bar.Handle(), WM_LBUTTONUP, 0, at);
    };
    clickItem(5);
    EXPECT_TRUE(bar.IsSelected(5));
    EXPECT_EQ(form.CurrentPage(), 4);
    EXPECT_TRUE(IsWindowVisible(MainControl(main_window::kTaobaoWebBox).Handle()));
    EXPECT_FALSE(IsWindowVisible(Goods().Handle()));
    EXPECT_EQ(MainControl(main_window::kAccountRefreshTimer).Interval(), 1u);
    // It runs once per start.
    EXPECT_TRUE(testing::WaitFor("the account refresh timer's one tick", [&] {
        return MainControl(main_window::kAccountRefreshTimer).Interval() == 0;
    }));
    clickItem(1);
    EXPECT_EQ(form.CurrentPage(), 0);
    EXPECT_TRUE(IsWindowVisible(Goods().Handle()));

    // The tray icon goes with the window.
    Main().Destroy();
    EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &icon));
}

TEST_F(ClientTest, ClosingTheMainWindowRestoresTheNavigationSound) {
    struct Case {
        DWORD type;
        std::wstring value, after;
    } cases[] = {
        {REG_EXPAND_SZ, L"%SystemRoot%\\Media\\click.wav1", L"%SystemRoot%\\Media\\click.wav"},
        {REG_SZ, L"click.wav", L"click.wav"},
        {REG_SZ, L"  ", L"  "},
    };
    StartRegistered();
    for (const Case& c : cases) {
        ASSERT_TRUE(
            WriteRegistryBytes(kNavigationSoundKey, L"", c.type, RegistryTextBytes(c.value)));
        if (!Main().IsLoaded()) Main().Load();
        Main().Destroy();
        EXPECT_EQ(RegistryText(ReadRegistryBytes(kNavigationSoundKey, L"")), c.after) << c.type;
        EXPECT_EQ(FindRegistryValue(kNavigationSoundKey, L""), c.type);
    }
}

// The screen's pixels in `area` (screen coordinates).
std::vector<COLORREF> ScreenPixels(const RECT& area) {
    std::vector<COLORREF> pixels;
    HDC screen = GetDC(nullptr);
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x)
            pixels.push_back(GetPixel(screen, x, y));
    }
    ReleaseDC(nullptr, screen);
    return pixels;
}

// How many pixels of two pictures of one area differ.
std::size_t Differing(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b) {
    std::size_t differing = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        differing += a[i] != b[i];
    return differing + std::max(a.size(), b.size()) - std::min(a.size(), b.size());
}

// How many pixels of `area` of the back buffer `buffer` (which starts at `origin` on the screen)
// the screen shows otherwise, within the window's shape: its cut corners show what lies behind.
std::size_t DifferingOnScreen(HWND window, HDC buffer, const RECT& area, POINT origin) {
    RECT bounds{};
    GetWindowRect(window, &bounds);
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    const bool shaped = GetWindowRgn(window, shape) != ERROR;
    HDC screen = GetDC(nullptr);
    std::size_t differing = 0;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            const POINT at{origin.x + x, origin.y + y};
            if (shaped && !PtInRegion(shape, at.x - bounds.left, at.y - bounds.top)) continue;
            differing += GetPixel(screen, at.x, at.y) != GetPixel(buffer, x, y);
        }
    }
    ReleaseDC(nullptr, screen);
    DeleteObject(shape);
    return differing;
}

// One size change draws one whole frame. As soon as the restore has been handled, the window and
// every control in it have painted: none waits for a later turn of the message loop while the
// screen shows the new frame around what the control showed at the maximised size (wide columns,
// a scroll bar, cells drawn over other cells). Once the screen shows the restored frame, the goods
// list's rows on it are the rows that stay when everything has settled.
TEST_F(ClientTest, RestoringFromMaximisedDrawsOneWholeFrame) {
    constexpr int kGoods = 80;
    testing::WriteGoodsFile(data.File(L"qh_lumo.mdb"), "12345", kGoods);
    StartRegistered();
    ASSERT_TRUE(
        testing::WaitFor("the goods in the list", [&] { return Goods().ItemCount() == kGoods; }));
    HWND window = Main().Form().Handle();
    SendMessageW(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    ASSERT_TRUE(testing::WaitUntilDrawn(window));

    SendMessageW(window, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(testing::Drawn(window)) << "a control was left to paint after the frame";

    // The frame as the skin drew it (in its back buffer): the caption buttons and the status band.
    const skin::SkinWindowRecord& record = *SkinRecordOf(window);
    ASSERT_GT(record.CaptionButtons.size(), 0u);
    std::vector<RECT> frame;
    for (const skin::CaptionButton& button : record.CaptionButtons) {
        const auto left = static_cast<LONG>(button.bounds.X);
        const auto top = static_cast<LONG>(button.bounds.Y);
        frame.push_back({left, top, left + static_cast<LONG>(button.bounds.Width),
                         top + static_cast<LONG>(button.bounds.Height)});
    }
    const skin::Rect& status = record.StatusRect;
    frame.push_back({status.x, status.y, status.x + status.width, status.y + status.height});
    const POINT origin = skin::SkinEngine::BackBufferOrigin(record);
    // Wine copies a window's drawing to the screen a moment after it was drawn.
    auto frameDiffering = [&] {
        std::vector<std::size_t> counts;
        for (const RECT& area : frame)
            counts.push_back(DifferingOnScreen(window, record.BackDC.Dc(), area, origin));
        return counts;
    };
    ASSERT_TRUE(testing::WaitFor(
        "the screen to show the restored frame's caption buttons and "
        "status band as the skin drew them",
        [&] {
            const std::vector<std::size_t> counts = frameDiffering();
            return std::all_of(counts.begin(), counts.end(), [](std::size_t n) { return n == 0; });
        }))
        << ::testing::PrintToString(frameDiffering()) << " pixels differ";
    RECT bounds{};
    GetWindowRect(window, &bounds);
    RECT list{};
    GetWindowRect(Goods().Handle(), &list);
    const std::vector<COLORREF> first = ScreenPixels(list);
    testing::SaveScreenArea(bounds, L"restored-first-frame.png");

    WaitWhileMessagesRun(0);
    ASSERT_TRUE(testing::WaitUntilDrawn(window));
    testing::SaveScreenArea(bounds, L"restored-settled.png");
    EXPECT_EQ(Differing(first, ScreenPixels(list)), 0u) << "the goods list's rows";
    EXPECT_FALSE(testing::StyleOf(Goods().Handle()) & WS_HSCROLL)
        << "the columns are as wide as the restored list";
}

TEST_F(ClientTest, LayoutFollowsTheWindowWidth) {
    StartRegistered();
    HWND window = Main().Form().Handle();
    auto resize = [&](int width, int height) {
        SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    };
    auto goodsWidths = [&] {
        std::vector<int> widths;
        for (int column = 0; column < 8; ++column)
            widths.push_back(Goods().ColumnWidth(column));
        return widths;
    };
    const std::vector<int> design = {0, 0, 400, 85, 85, 85, 85, 0};
    forms::ListViewControl rebates = MainControl(main_window::kRebateList).AsListView();

    resize(1024, 700);
    EXPECT_EQ(goodsWidths(), (std::vector<int>{0, 0, 533, 113, 113, 113, 113, 0}));
    EXPECT_EQ(rebates.ColumnWidth(1), 306);  // trunc((1024 × 230 − 0.2) / 768)
    EXPECT_EQ(MainControl(main_window::kPageTabs).Place().width, 1018);
    EXPECT_EQ(MainControl(main_window::kPageTabs).Place().height, 524);
    EXPECT_EQ(MainControl(goods_page::kGoodsList).Place().width, 1012);
    EXPECT_EQ(MainControl(goods_page::kGoodsList).Place().height, 462);
    EXPECT_EQ(MainControl(main_window::kQueueList).Place().height, 462);
    EXPECT_EQ(MainControl(main_window::kLogoCanvas).Place().x, 819);
    EXPECT_EQ(MainControl(main_window::kJdWebBox).Place().width, 1009);
    EXPECT_EQ(MainControl(main_window::kJdWebBox).Place().height, 514);

    resize(785, 560);  // the normal size: the design widths come back
    EXPECT_EQ(goodsWidths(), design);
    EXPECT_EQ(rebates.ColumnWidth(1), 230);
    resize(786, 560);  // one pixel more scales
    EXPECT_EQ(Goods().ColumnWidth(2), 409);

    // Maximised and restored: exactly the design widths again, zero widths included.
    resize(780, 560);
    SendMessageW(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    WaitWhileMessagesRun(0);
    EXPECT_GT(Main().Form().Width(), 785);
    EXPECT_GT(Goods().ColumnWidth(2), 400);
    SendMessageW(window, WM_SYSCOMMAND, SC_RESTORE, 0);
    WaitWhileMessagesRun(0);
    EXPECT_EQ(Main().Form().Width(), 780);
    EXPECT_EQ(goodsWidths(), design);
    EXPECT_EQ(rebates.ColumnWidth(5), 0);
    EXPECT_EQ(rebates.ColumnWidth(6), 168);
}

}  // namespace
}  // namespace qinghe
