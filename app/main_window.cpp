#include "app/main_window.h"

#include <string>

#include "account/win/account_pages.h"
#include "app/column_widths.h"
#include "app/data_directory.h"
#include "app/main_window_controls.h"
#include "app/main_window_form.h"
#include "app/navigation_sound.h"
#include "app/program_state.h"
#include "app/registry.h"
#include "app/resource_ids.h"
#include "app/tray.h"
#include "goods/win/goods_list.h"
#include "goods/win/goods_page_controls.h"
#include "goods/win/goods_purchase.h"
#include "search/win/goods_search.h"
#include "skin/window_setups.h"
#include "util/gbk.h"
#include "util/vendor_config.h"
#include "util/win/handles.h"
#include "util/win/resource_data.h"

namespace qinghe {

namespace {

constexpr int kRowHeight = 32;
constexpr UINT kFirstGoodsLoadMilliseconds = 100;
constexpr UINT kAccountRefreshNowMilliseconds = 1;

using namespace main_window;
using goods_page::kFirstLoadTimer;
using goods_page::kGoodsList;

// The goods list's sortable columns keep their widths in SavedColumnWidths1.
constexpr int kFirstSavedGoodsColumn = 2;
constexpr int kLastSavedGoodsColumn = 6;
constexpr int kGoodsPictureColumn = 7;

// The account pages' lists keep the widths of their columns 0 to lastColumn.
struct AccountList {
    const wchar_t* name;
    std::vector<std::string> ProgramState::*savedWidths;
    int lastColumn;
};
constexpr AccountList kAccountLists[] = {
    {kRebateList, &ProgramState::SavedColumnWidths2, 7},
    {kQueueList, &ProgramState::SavedColumnWidths4, 4},
    {kWithdrawalList, &ProgramState::SavedColumnWidths3, 6},
};

// The pages keep the design's margins at every size (780 × 560: tabs 774 × 384, lists 768 × 322):
// the tab control stays inside the window and above the status band, and each list inside its
// page, so that no edge of its frame is cut off.
constexpr int kTabsWidthMargin = 6;
constexpr int kTabsHeightMargin = 176;
constexpr int kListWidthMargin = 6;
constexpr int kListHeightMargin = 62;
constexpr int kLogoRightMargin = 205;  // the logo's left edge, from the window's right
constexpr int kWebBoxWidthMargin = 15;
constexpr int kWebBoxHeightMargin = 10;

// List fonts by window size, in points.
constexpr int kNormalListFontPoints = 9;
constexpr int kWideListFontPoints = 12;
constexpr wchar_t kListFontFace[] = L"宋体";

constexpr char kNavigationPage[] = "/qhad/index.asp";
// What the web pages' links say where the system cannot show the pages in the window.
constexpr wchar_t kTaobaoLinkText[] = L"点击这里，在浏览器中打开淘宝天猫的购物导航";
constexpr wchar_t kJdLinkText[] = L"点击这里，在浏览器中打开京东商城的购物导航";

// The navigation bar's items, in the order of the pages they show.
struct NavigationEntry {
    int picture;
    const wchar_t* caption;
};
constexpr NavigationEntry kNavigationItems[] = {
    {IDR_NAV_GOODS, L"宝贝列表"},  {IDR_NAV_REBATES, L"返利中心"},
    {IDR_NAV_QUEUE, L"排队翻钱"},  {IDR_NAV_WITHDRAWALS, L"提现列表"},
    {IDR_NAV_TAOBAO, L"淘宝天猫"}, {IDR_NAV_JD, L"京东商城"},
};
constexpr int kNavigationItemSize = 75;
constexpr COLORREF kNavigationTextColour = 14692440;  // RGB(88, 48, 224)
constexpr int kNavigationFontSize = 14;

skin::Bytes BytesOf(std::string_view data) {
    return skin::Bytes(data.begin(), data.end());
}

// Font heights are given in 96-DPI pixels; the form makes them at the window's scale.
int PointsToPixels(int points) {
    return MulDiv(points, DisplayScale::kDesignDpi, 72);
}

// Saved widths are in 96-DPI design units, so a setting written on one display reads right on
// another.
std::vector<int> ColumnWidths(forms::ListViewControl list, int first, int last,
                              const DisplayScale& scale) {
    std::vector<int> widths;
    for (int column = first; column <= last; ++column)
        widths.push_back(scale.Unscale(list.ColumnWidth(column)));
    return widths;
}

}  // namespace

MainWindow::MainWindow()
    : form_(kMainWindowForm),
      accountPages_(
          form_, Program().Account, Program().MemberId, [this] { StartAccountRefresh(); },
          *Program().Skin, *Program().WithdrawalPanel),
      programMenu_(*this) {
    form_.OnCreated([this] { OnCreated(); });
    programMenu_.Bind();
    BindTrayEvents(form_, [this] { programMenu_.PopUp(); });
    form_.OnSizeChanged([this] { OnSizeChanged(); });
    form_.OnDestroying([this] { OnDestroying(); });
    // "时钟2" runs the account refresh once per StartAccountRefresh, after the handler that
    // started it has returned: its tick stops it.
    form_.OnTimerOnce(kAccountRefreshTimer, [this] { accountPages_.RefreshAccount(); });
    accountPages_.Bind();
}

// The window goes first, while everything its clean-up touches is still there: the exit
// command ends the program with the window open.
MainWindow::~MainWindow() {
    form_.Destroy();
}

void MainWindow::OnCreated() {
    ProgramState& program = Program();
    skin::SkinEngine& skin = *program.Skin;
    HWND window = form_.Handle();
    // Before the skin sizes the window, whose size changes lay the lists out in these fonts.
    listFontPixels_ = {.normal = PointsToPixels(kNormalListFontPoints),
                       .wide = PointsToPixels(kWideListFontPoints)};

    form_.SetCaption(L"青禾——会员号：" + program.MemberId);
    ApplySkinImage();
    program.MainStatusItems = {
        {.width = 150, .picture = BytesOf(ResourceData(IDR_STATUS_PROGRESS_ICON))},
        {.width = 150, .picture = BytesOf(ResourceData(IDR_STATUS_GOODS_ICON))},
        {.width = 364, .text = L"实际返利金额=实际成交价格*返利比率  返利比率=原价返利/原价"},
        {.width = 120, .text = L"理性消费 享受生活"},
    };
    form_.AddTrayIcon(static_cast<HICON>(LoadImageW(
                          GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_PROGRAM_ICON), IMAGE_ICON,
                          GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED)),
                      L"青禾");
    const std::string navigationPage = Vendor().navigationHost + kNavigationPage;
    form_.Control(kTaobaoWebBox)
        .AsWebBox()
        .Navigate(Utf8ToWide(navigationPage + "?var=V3.0"), kTaobaoLinkText);
    form_.Control(kJdWebBox).AsWebBox().Navigate(Utf8ToWide(navigationPage + "?lc=jd&var=V3.0"),
                                                 kJdLinkText);

    skin::SkinWindowArguments setup = skin::LargeWindowSetup();
    setup.wantMenuButton = true;
    setup.statusHeight = skin::kProgramStatusHeight;
    setup.statusItems = program.MainStatusItems;
    skin.SkinWindow(window, setup);

    skin::NavigationBar& navigation = *program.Navigation;
    navigation.Attach(form_.Control(kNavigationPicture).Handle(), kNavigationItemSize,
                      kNavigationItemSize, kNavigationTextColour, std::nullopt, true);
    bool first = true;
    for (const NavigationEntry& entry : kNavigationItems) {
        navigation.AddItem({.picture = BytesOf(ResourceData(entry.picture)),
                            .caption = entry.caption,
                            .selected = first ? std::optional<bool>(true) : std::nullopt});
        first = false;
    }
    program.TabsPanel->Attach(form_.Control(kPageTabs).Handle(),
                              {.shape = skin::PanelShape::Rectangle, .pictureMode = 4});
    navigation.SetFont(L"宋体", kNavigationFontSize, RGB(0, 0, 0), RGB(255, 255, 255), true);
    navigation.SetContrastText();
    navigation.SetClickHandler([this](int item) { SwitchTab(item); });

    ApplyRowHeight();
    skin.SetMenuCallback(window, [this] { programMenu_.PopUp(); });

    program.LogoPanel->Attach(form_.Control(kLogoCanvas).Handle(),
                              {.shape = skin::PanelShape::RoundedRectangle,
                               .picture = BytesOf(ResourceData(IDR_LOGO)),
                               .pictureMode = 3});
    program.SavedColumnWidths1 = SaveColumnWidths(
        ColumnWidths(form_.Control(kGoodsList).AsListView(), kFirstSavedGoodsColumn,
                     kLastSavedGoodsColumn, form_.Scale()));
    program.Utility->StripeListView(window, form_.Control(kGoodsList).Handle());
    SaveAccountColumnWidths();

    const std::wstring& memberId = program.MemberId;
    goodsList_ = std::make_unique<GoodsList>(form_, connection_, program.GoodsList, memberId,
                                             program.DataFileUtf8(kDatabaseFile));
    goodsSearch_ = std::make_unique<GoodsSearch>(form_, connection_, recordset_, program.GoodsList,
                                                 memberId, program.DataFileUtf8(kDatabaseFile),
                                                 program.DataFile(kSearchAnswerFile),
                                                 [this] { goodsList_->ReloadGoodsList(); });
    goodsPurchase_ = std::make_unique<GoodsPurchase>(form_, program.Purchase);
    goodsList_->SetContextMenu(GoodsContextMenu(*goodsList_, *goodsPurchase_));
    goodsList_->Bind();
    goodsSearch_->Bind();
    goodsPurchase_->Bind();
    form_.Control(kFirstLoadTimer).SetInterval(kFirstGoodsLoadMilliseconds);
}

void MainWindow::ApplySkinImage() {
    skin::SkinEngine& skin = *Program().Skin;
    skin.SetSkinImage(skin::LargeWindowImage(Program().MainImage));
    skin.SetControlOptions(true, 0);
}

void MainWindow::SaveAccountColumnWidths() {
    ProgramState& program = Program();
    for (const AccountList& list : kAccountLists)
        program.*list.savedWidths = SaveColumnWidths(
            ColumnWidths(form_.Control(list.name).AsListView(), 0, list.lastColumn, form_.Scale()));
}

// The lists' rows take their height from a small-image list of that height, made again when the
// window comes to a monitor of another scale.
void MainWindow::ApplyRowHeight() {
    if (rowHeightImages_ && rowHeightScale_ == form_.Scale()) return;
    rowHeightScale_ = form_.Scale();
    UniqueImageList previous = std::move(rowHeightImages_);
    rowHeightImages_.Reset(
        ImageList_Create(1, rowHeightScale_.Scale(kRowHeight), ILC_COLOR32, 0, 0));
    for (const wchar_t* list : {kGoodsList, kRebateList, kQueueList, kWithdrawalList})
        form_.Control(list).AsListView().SetSmallImageList(rowHeightImages_.Get());
}

void MainWindow::StartAccountRefresh() {
    form_.Control(kAccountRefreshTimer).SetInterval(kAccountRefreshNowMilliseconds);
}

void MainWindow::SwitchTab(int item) {
    form_.SelectPage(item - 1);
    if (item > 0 && !Program().Account.AccountLoaded) StartAccountRefresh();
}

void MainWindow::LayOutColumns(const wchar_t* listName, const std::vector<std::string>& saved,
                               int first, int last, int windowWidth) {
    forms::FormControl& control = form_.Control(listName);
    forms::ListViewControl list = control.AsListView();
    // The layout rule reads the window's width in design units, like the widths it restores.
    const DisplayScale& scale = form_.Scale();
    windowWidth = scale.Unscale(windowWidth);
    const bool normal = IsNormalWidth(windowWidth);
    control.SetFont(kListFontFace, normal ? listFontPixels_.normal : listFontPixels_.wide);
    for (int column = first; column <= last; ++column) {
        if (normal) {
            if (auto width = SavedWidth(saved, column - first + 1))
                list.SetColumnWidth(column, scale.Scale(*width));
        } else {
            list.SetColumnWidth(column, ScaledColumnWidth(windowWidth, list.ColumnWidth(column)));
        }
    }
}

void MainWindow::OnSizeChanged() {
    ProgramState& program = Program();
    const DisplayScale& scale = form_.Scale();
    const int width = form_.Width();
    const int height = form_.Height();
    ApplyRowHeight();

    forms::FormControl& tabs = form_.Control(kPageTabs);
    tabs.SetWidth(width - scale.Scale(kTabsWidthMargin));
    tabs.SetHeight(height - scale.Scale(kTabsHeightMargin));
    const int tabsWidth = tabs.Place().width;
    const int tabsHeight = tabs.Place().height;

    forms::FormControl& goods = form_.Control(kGoodsList);
    goods.SetWidth(tabsWidth - scale.Scale(kListWidthMargin));
    goods.SetHeight(tabsHeight - scale.Scale(kListHeightMargin));
    LayOutColumns(kGoodsList, program.SavedColumnWidths1, kFirstSavedGoodsColumn,
                  kLastSavedGoodsColumn, width);
    goods.AsListView().SetColumnWidth(kGoodsPictureColumn, 0);

    const int listHeight = goods.Place().height;
    for (const AccountList& list : kAccountLists) {
        forms::FormControl& control = form_.Control(list.name);
        control.SetWidth(tabsWidth - scale.Scale(kListWidthMargin));
        control.SetHeight(listHeight);
        LayOutColumns(list.name, program.*list.savedWidths, 0, list.lastColumn, width);
    }

    form_.Control(kLogoCanvas).SetLeft(width - scale.Scale(kLogoRightMargin));
    for (const wchar_t* box : {kTaobaoWebBox, kJdWebBox}) {
        form_.Control(box).SetWidth(width - scale.Scale(kWebBoxWidthMargin));
        form_.Control(box).SetHeight(tabsHeight - scale.Scale(kWebBoxHeightMargin));
    }
    program.Navigation->Refresh();
    InvalidateRect(tabs.Handle(), nullptr, TRUE);
    program.LogoPanel->Refresh();
}

void MainWindow::OnDestroying() {
    accountPages_.OnWindowClosing();
    if (auto type = FindRegistryValue(kNavigationSoundKey, L"")) {
        const std::wstring sound = RegistryText(ReadRegistryBytes(kNavigationSoundKey, L""));
        if (auto restored = NavigationSoundAfterClose(sound))
            WriteRegistryBytes(kNavigationSoundKey, L"", *type, RegistryTextBytes(*restored));
    }
    goodsPurchase_.reset();
    goodsSearch_.reset();
    goodsList_.reset();
}

}  // namespace qinghe
