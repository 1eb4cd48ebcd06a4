// The goods list on real windows under Wine, filled by a PaiPai search against the real vendor
// service: sorted, filtered, marked, deleted and cleared as the store file shows; the local filter;
// the Dangdang link; the thumbnail.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "app/client_database.h"
#include "app/main_window.h"
#include "app/program_state.h"
#include "app/registration_window.h"
#include "forms/message_loop.h"
#include "goods/win/goods_list.h"
#include "goods/win/goods_page_controls.h"
#include "goods/win/goods_purchase.h"
#include "skin/stripe_tile.h"
#include "store/csv.h"
#include "store/database.h"
#include "store/jet_date.h"
#include "store/text.h"
#include "tests/app/client_fixture.h"
#include "tests/app/client_test_support.h"
#include "tests/app/gui_test_support.h"
#include "util/gbk.h"
#include "util/vendor_config.h"
#include "util/win/open_address.h"
#include "util/win/whole_file.h"

namespace qinghe {
namespace {

using testing::ClientTest;
using testing::MessageBoxHand;
using testing::Rows;

// The service's log lines of PaiPai searches.
std::vector<std::string> SearchLogLines() {
    std::vector<std::string> lines;
    for (const std::string& line : testing::ServiceLog())
        if (line.find("/cps/cpsCommSearch.xhtml") != std::string::npos) lines.push_back(line);
    return lines;
}

// The number of goods in the answer to the search after the first `earlier` ones ("<shown> of
// <total> goods" in its log line), -1 for a refused search. The line may follow the answer by a
// moment.
int GoodsInSearchAnswer(size_t earlier) {
    std::vector<std::string> lines;
    const ::testing::AssertionResult logged = testing::WaitFor(
        "the service's log line of search " + std::to_string(earlier + 1),
        [&] { return (lines = SearchLogLines()).size() > earlier; }, 2'000);
    if (!logged) {
        ADD_FAILURE() << logged.message();
        return -1;
    }
    const std::string& line = lines[earlier];
    size_t of = line.find(" of ");
    if (of == std::string::npos) return -1;
    size_t start = line.rfind(' ', of - 1) + 1;
    return std::stoi(line.substr(start, of - start));
}

TEST_F(ClientTest, PaipaiSearchFillsTheListAndReportsItsProgress) {
    StartRegistered();
    // With neither filter box ticked the list stays empty, so the status band keeps what the
    // search itself reported last.
    Click(MainControl(goods_page::kShowNonFavourites));
    Click(MainControl(goods_page::kShowFavourites));
    EXPECT_EQ(Status(2), L"商品数：0");

    const size_t earlier = SearchLogLines().size();
    Search(L"女装", L"拍拍网");
    const int found = GoodsInSearchAnswer(earlier);
    ASSERT_GT(found, 0);
    EXPECT_LE(found, 40);
    EXPECT_EQ(Status(1), L"已完成 100% [完成]");
    EXPECT_EQ(Goods().ItemCount(), 0);
    EXPECT_FALSE(FileExists(data.File(L"pai.xml")));

    Press(MainControl(goods_page::kShowNonFavouritesLabel));  // the labels tick their boxes
    Press(MainControl(goods_page::kShowFavouritesLabel));
    EXPECT_EQ(Status(2), L"商品数：" + std::to_wstring(found));
    EXPECT_EQ(Status(1), L"已读取 100% [完成]");
    ASSERT_EQ(Goods().ItemCount(), found);
    for (const auto& row : Rows(Goods())) {
        EXPECT_FALSE(row[2].empty());
        EXPECT_NE(row[1].find(L"12345"), std::wstring::npos);  // the member's rebate link
        EXPECT_TRUE(row[3].ends_with(L" 元"));
        EXPECT_EQ(row[3].find(L'.'), row[3].size() - 5);  // two decimals
        EXPECT_TRUE(row[6].ends_with(L" 件"));
        EXPECT_TRUE(row[7].starts_with(Utf8ToWide(testing::ServiceAddress() + "/cps/pic/")));
    }
    // The rows are as high as the row-height image list (and whatever the platform adds).
    int imageWidth = 0, imageHeight = 0;
    ImageList_GetIconSize(ListView_GetImageList(Goods().Handle(), LVSIL_SMALL), &imageWidth,
                          &imageHeight);
    EXPECT_EQ(imageHeight, 32);
    RECT first{}, second{};
    ListView_GetItemRect(Goods().Handle(), 0, &first, LVIR_BOUNDS);
    ListView_GetItemRect(Goods().Handle(), 1, &second, LVIR_BOUNDS);
    const int rowHeight = second.top - first.top;
    EXPECT_GE(rowHeight, 32);
    // The stripes, measured while the list was still empty, are as high as the rows came out.
    wchar_t temp[MAX_PATH] = {};
    GetEnvironmentVariableW(L"TEMP", temp, MAX_PATH);
    std::string tile =
        ReadWholeFile(std::wstring(temp) + L"\\loulou_lv.lou").value_or(std::string());
    EXPECT_EQ(std::vector<std::uint8_t>(tile.begin(), tile.end()),
              skin::StripeTileBitmap(rowHeight, skin::kDefaultStripeColour,
                                     skin::kDefaultStripeBackground));

    // The same search again updates the rows in place.
    Search(L"女装", L"拍拍网");
    EXPECT_EQ(Goods().ItemCount(), found);

    // An empty search text is refused, and nothing is reloaded.
    SelectRows({0});
    MessageBoxHand hand;
    Search(L"", L"拍拍网");
    ASSERT_EQ(hand.seen.size(), 1u);
    EXPECT_EQ(hand.seen[0].text, L"搜索内容不能为空！");
    EXPECT_EQ(Goods().SelectedItems(), std::vector<int>{0});
}

// An answer as PaiPai gives it, of one item titled 旧答案的宝贝.
std::string EarlierAnswer() {
    std::string item = "<item>";
    for (int child = 1; child <= 33; ++child) {
        const char* text = child == 2    ? "http://stale.example.com/item"
                           : child == 14 ? "旧答案的宝贝"
                           : child == 29 ? "1250"
                                         : "";
        item += std::string("<f>") + text + "</f>";
    }
    return "<r><a/><b/><c/><list>" + item + "</item></list></r>";
}

TEST_F(ClientTest, APaipaiSearchReadsTheAnswerItReceivedNeverAnEarlierFile) {
    StartRegistered();
    // An earlier run left its answer file, and this run cannot replace it.
    ASSERT_TRUE(WriteWholeFile(data.File(L"pai.xml"), EarlierAnswer()));
    SetWholeFileFaultHook([failed = false](WholeFileStep step) mutable {
        if (step != WholeFileStep::kOpen || failed) return false;
        failed = true;
        return true;
    });
    struct HookRemoved {
        ~HookRemoved() { SetWholeFileFaultHook({}); }
    } hookRemoved;

    const size_t earlier = SearchLogLines().size();
    Search(L"女装", L"拍拍网");
    const int found = GoodsInSearchAnswer(earlier);
    ASSERT_GT(found, 0);
    EXPECT_EQ(Goods().ItemCount(), found);
    for (const auto& title : Column(2))
        EXPECT_EQ(title.find(L"旧答案"), std::wstring::npos);
    EXPECT_FALSE(FileExists(data.File(L"pai.xml")));
}

TEST_F(ClientTest, GoodsAreSortedMarkedDeletedAndClearedAsTheStoreFileShows) {
    StartRegistered();
    Search(L"女装", L"拍拍网");
    const int found = Goods().ItemCount();
    ASSERT_GE(found, 6);

    // Sorting by the clicked header: descending first, then ascending, with the arrow.
    ClickHeader(3);
    EXPECT_EQ(Goods().ColumnTitle(3), L"原价 ↓");
    auto prices = [&] {
        std::vector<double> values;
        for (const auto& cell : Column(3))
            values.push_back(std::stod(cell));
        return values;
    };
    std::vector<double> descending = prices();
    EXPECT_TRUE(std::is_sorted(descending.rbegin(), descending.rend()));
    ClickHeader(3);
    EXPECT_EQ(Goods().ColumnTitle(3), L"原价 ↑");
    std::vector<double> ascending = prices();
    EXPECT_TRUE(std::is_sorted(ascending.begin(), ascending.end()));
    ClickHeader(6);
    EXPECT_EQ(Goods().ColumnTitle(3), L"原价");
    EXPECT_EQ(Goods().ColumnTitle(6), L"销量 ↓");

    // Two rows become favourites through the context menu.
    const std::wstring favourite1 = Goods().Cell(0, 1), favourite2 = Goods().Cell(2, 1);
    SelectRows({0, 2});
    ChooseFromContextMenu(0, L"加入收藏");
    Click(MainControl(goods_page::kShowNonFavourites));  // only favourites now
    std::vector<std::wstring> urls = Column(1);
    std::sort(urls.begin(), urls.end());
    std::vector<std::wstring> expected = {favourite1, favourite2};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(urls, expected);
    Click(MainControl(goods_page::kShowNonFavourites));
    EXPECT_EQ(Goods().ItemCount(), found);

    {
        MessageBoxHand hand;
        SelectRows({});
        Program().Main->Goods()->MarkFavourites();
        ASSERT_EQ(hand.seen.size(), 1u);
        EXPECT_EQ(hand.seen[0].text, L"最少要选择1个记录才能加入收藏！");
    }

    // Delete: asked first; Cancel keeps the row, OK deletes it.
    const std::wstring doomed = Goods().Cell(1, 1);
    {
        MessageBoxHand hand({IDCANCEL, IDOK});
        SelectRows({1});
        ChooseFromContextMenu(1, L"删除");  // cancelled
        EXPECT_EQ(Goods().ItemCount(), found);
        SelectRows({1});
        ChooseFromContextMenu(1, L"删除");  // confirmed
        ASSERT_EQ(hand.seen.size(), 2u);
        EXPECT_EQ(hand.seen[0].text, L"确定要删除吗？");
        EXPECT_EQ(hand.seen[0].caption, L"提示");
        EXPECT_TRUE(hand.seen[0].canCancel);
    }
    EXPECT_EQ(Goods().ItemCount(), found - 1);
    std::vector<std::wstring> left = Column(1);
    EXPECT_EQ(std::find(left.begin(), left.end(), doomed), left.end());
    {
        MessageBoxHand hand;
        SelectRows({});
        Program().Main->Goods()->DeleteSelected();
        ASSERT_EQ(hand.seen.size(), 2u);
        EXPECT_EQ(hand.seen[1].text, L"最少要选择1个记录才能删除！");
    }

    // A second search for the same goods keeps the favourites and adds no rows but the deleted.
    Search(L"女装", L"拍拍网");
    EXPECT_EQ(Goods().ItemCount(), found);

    // Clear every non-favourite: asked with its caption; Cancel keeps them.
    {
        MessageBoxHand hand({IDCANCEL, IDOK});
        Click(MainControl(goods_page::kClearNonFavourites));
        EXPECT_EQ(Goods().ItemCount(), found);
        Click(MainControl(goods_page::kClearNonFavourites));
        ASSERT_EQ(hand.seen.size(), 2u);
        EXPECT_EQ(hand.seen[1].text, L"确定要删除列表中所有未收藏的信息吗？");
        EXPECT_EQ(hand.seen[1].caption, L"青禾 - 提示：");
    }
    urls = Column(1);
    std::sort(urls.begin(), urls.end());
    EXPECT_EQ(urls, expected);

    // The file as the store reads it, left for mdb-export to read after this test.
    Stop();
    const std::wstring kept = testing::ServiceDirectory() + L"/goods.mdb";
    ASSERT_TRUE(CopyFileW(data.File(L"qh_lumo.mdb").c_str(), kept.c_str(), FALSE));
    store::Database database(WideToUtf8(kept), Vendor().databasePassword.Reveal(), false);
    store::Transaction reading(database, store::Transaction::Kind::kRead);
    store::Table goods = reading.OpenTable("list_mocang");
    std::ostringstream export_;
    store::ExportCsv(goods, export_);
    const std::string csv = export_.str();
    EXPECT_TRUE(
        WriteWholeFile(testing::ServiceDirectory() + L"/goods.list_mocang.expected.csv", csv));
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 3);  // the header and the 2 favourites
}

TEST_F(ClientTest, TenThousandGoodsShowInTheClickedOrderDownToTheLastRow) {
    constexpr int kGoods = 10'000;
    testing::WriteGoodsFile(data.File(L"qh_lumo.mdb"), "12345", kGoods);
    StartRegistered();
    ASSERT_TRUE(testing::WaitFor("all 10000 goods in the list",
                                 [&] { return Goods().ItemCount() == kGoods; }));
    EXPECT_EQ(Status(2), L"商品数：10000");
    EXPECT_EQ(Status(1), L"已读取 100% [完成]");

    // Sales descending, then ascending: the row at each place is the goods of that place.
    struct Place {
        int row, goods;
    };
    const struct {
        std::wstring title;
        std::vector<Place> places;
    } orders[] = {
        {L"销量 ↓", {{0, 9999}, {1, 9998}, {5000, 4999}, {9999, 0}}},
        {L"销量 ↑", {{0, 0}, {63, 63}, {64, 64}, {9999, 9999}, {512, 512}}},
    };
    for (const auto& order : orders) {
        SelectRows({0, 2});
        ClickHeader(6);
        EXPECT_EQ(Goods().ColumnTitle(6), order.title);
        EXPECT_TRUE(Goods().SelectedItems().empty());  // a reload leaves no row chosen
        EXPECT_EQ(ListView_GetTopIndex(Goods().Handle()), 0);
        for (const Place& place : order.places) {
            SCOPED_TRACE(place.row);
            const std::wstring n = std::to_wstring(place.goods);
            EXPECT_EQ(Goods().Cell(place.row, 0), std::to_wstring(place.goods + 1));
            EXPECT_EQ(Goods().Cell(place.row, 1), L"http://buy.example.com/item?id=" + n);
            EXPECT_EQ(Goods().Cell(place.row, 2), L"宝贝 " + n);
            EXPECT_EQ(Goods().Cell(place.row, 6), n + L" 件");
        }
    }
    EXPECT_EQ(Goods().Cell(12, 3), L"0.12 元");

    // End goes to the last row, which is shown and chosen; a purchase opens its goods.
    std::vector<std::wstring> opened;
    ReplaceAddressOpener([&](const std::wstring& address) { opened.push_back(address); });
    SetFocus(Goods().Handle());
    SendMessageW(Goods().Handle(), WM_KEYDOWN, VK_END, 0);
    SendMessageW(Goods().Handle(), WM_KEYUP, VK_END, 0);
    ASSERT_TRUE(testing::WaitFor("the last row to be chosen", [&] {
        return Goods().SelectedItems() == std::vector<int>{kGoods - 1};
    }));
    RECT last{}, client{};
    ListView_GetItemRect(Goods().Handle(), kGoods - 1, &last, LVIR_BOUNDS);
    GetClientRect(Goods().Handle(), &client);
    EXPECT_GT(last.top, 0);
    EXPECT_LE(last.bottom, client.bottom);
    testing::SaveScreenshot(Main().Form().Handle(), L"goods_list_last_rows.png");
    Main().Purchase()->Purchase();
    EXPECT_EQ(opened, std::vector<std::wstring>{L"http://buy.example.com/item?id=9999"});

    // The row typed letters lead to: the first whose id begins with them, or is them.
    auto find = [&](const wchar_t* typed, UINT flags) {
        LVFINDINFOW wanted{};
        wanted.flags = LVFI_STRING | flags;
        wanted.psz = typed;
        return ListView_FindItem(Goods().Handle(), -1, &wanted);
    };
    EXPECT_EQ(find(L"5", LVFI_PARTIAL | LVFI_WRAP), 4);  // id 5
    EXPECT_EQ(find(L"1000", 0), 999);
    EXPECT_EQ(find(L"10000", 0), kGoods - 1);
    EXPECT_EQ(find(L"10001", LVFI_PARTIAL | LVFI_WRAP), -1);

    // Favourites for two rows far apart: the goods shown there are the ones marked.
    SelectRows({3, kGoods - 2});
    Main().Goods()->MarkFavourites();
    Click(MainControl(goods_page::kShowNonFavourites));  // only favourites now
    EXPECT_EQ(Column(2), (std::vector<std::wstring>{L"宝贝 3", L"宝贝 9998"}));
}

TEST_F(ClientTest, LocalFilterStaysInForceAfterAPaipaiSearch) {
    StartRegistered();
    Search(L"女装", L"拍拍网");
    const int allGoods = Goods().ItemCount();
    ASSERT_GT(allGoods, 0);

    Search(L"连衣裙", L"宝贝列表");
    EXPECT_EQ(Program().GoodsList.GoodsTitleFilter,
              store::ParseSource("list_mocang where title like \"%连衣裙%\"").where.front());
    const int dresses = Goods().ItemCount();
    EXPECT_GT(dresses, 0);
    EXPECT_LT(dresses, allGoods);
    for (const auto& title : Column(2))
        EXPECT_NE(title.find(L"连衣裙"), std::wstring::npos);

    Search(L"男装", L"拍拍网");
    EXPECT_EQ(Goods().ItemCount(), dresses);
    for (const auto& title : Column(2))
        EXPECT_NE(title.find(L"连衣裙"), std::wstring::npos);

    // A quote in the search text is part of the text, not of the statement.
    Search(L"连衣裙\" or title like \"%", L"宝贝列表");
    EXPECT_EQ(Goods().ItemCount(), 0);
}

TEST_F(ClientTest, SearchTextsWithSpacesAndChineseAreEncodedForBothMarketplaces) {
    StartRegistered(L"123456789012345");
    std::vector<std::wstring> opened;
    ReplaceAddressOpener([&](const std::wstring& address) { opened.push_back(address); });

    // PaiPai checks the signature over the encoded keyword and finds the goods whose title holds
    // it, space included.
    const size_t earlier = SearchLogLines().size();
    Search(L"女装 特价", L"拍拍网");
    EXPECT_GT(GoodsInSearchAnswer(earlier), 0);
    ASSERT_GT(Goods().ItemCount(), 0);
    for (const auto& title : Column(2))
        EXPECT_NE(title.find(L"女装 特价"), std::wstring::npos);
    EXPECT_TRUE(opened.empty());

    const int rows = Goods().ItemCount();
    Search(L"女装 特价", L"当当网");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], Utf8ToWide(Vendor().dangdangHost + "/transfer.php?from=P-" +
                                    Vendor().dangdangAffiliateId +
                                    "-123456789012&ad_type=10&sys_id=1&backurl=http%3A%2F%2F" +
                                    Vendor().dangdangSearchHost + "%2Fsearch.php%3Fkey%3D" +
                                    "%C5%AE%D7%B0%20%CC%D8%BC%DB"));
    EXPECT_EQ(Goods().ItemCount(), rows);  // nothing is stored
}

TEST_F(ClientTest, PressedRowShowsItsPictureWhereItWasPressed) {
    StartRegistered();
    Search(L"零食", L"拍拍网");
    ASSERT_GT(Goods().ItemCount(), 1);
    std::vector<std::wstring> opened;
    ReplaceAddressOpener([&](const std::wstring& address) { opened.push_back(address); });

    forms::FormControl& thumbnail = MainControl(goods_page::kThumbnail);
    EXPECT_FALSE(thumbnail.Visible());
    PressRow(1);
    const POINT pressed = RowPoint(1);
    EXPECT_TRUE(thumbnail.Visible());
    EXPECT_TRUE(thumbnail.HasPicture());
    // At the picture's own size, just below the press, inside the page.
    POINT onPage = pressed;
    const HWND page = GetParent(thumbnail.Handle());
    MapWindowPoints(Goods().Handle(), page, &onPage, 1);
    RECT pageArea{};
    GetClientRect(page, &pageArea);
    const forms::Bounds place = thumbnail.Place();
    EXPECT_EQ(place.width, thumbnail.PictureSize().cx);
    EXPECT_EQ(place.height, thumbnail.PictureSize().cy);
    EXPECT_EQ(place.x, onPage.x);
    EXPECT_GT(place.y, onPage.y);
    EXPECT_LE(place.x + place.width, pageArea.right);
    EXPECT_LE(place.y + place.height, pageArea.bottom);

    Press(thumbnail);  // opens the goods page
    EXPECT_EQ(opened, std::vector<std::wstring>{Goods().Cell(1, 1)});

    Press(MainControl(goods_page::kThumbnailSwitchLabel));  // thumbnails off
    EXPECT_FALSE(MainControl(goods_page::kThumbnailSwitch).Checked());
    EXPECT_FALSE(thumbnail.Visible());
    PressRow(0);
    EXPECT_FALSE(thumbnail.Visible());
}

}  // namespace
}  // namespace qinghe
