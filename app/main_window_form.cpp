/*
 * Describes the main window as data, not code: a FormDefinition whose control table gives each
 * control's form name, kind, parent, rectangle, text, items, columns and flags, and the forms
 * library builds the window from it. Controls marked kOnWindow use window coordinates. Those
 * marked OnPage(n) belong to page n of the tab control, counted from 0 in kPages order, and use
 * that page's coordinates. The names come from the shared control headers, so the window's logic
 * and this table reach the same controls.
 */
#include "app/main_window_form.h"

#include "app/main_window_controls.h"
#include "goods/win/goods_page_controls.h"
#include "search/win/search_row_controls.h"

namespace qinghe {

namespace {

using forms::ColumnAlign;
using forms::ColumnDefinition;
using forms::ControlDefinition;
using forms::ControlKind;
using forms::kChecked;
using forms::kHidden;
using forms::kOnWindow;
using forms::kProgramRows;
using forms::OnPage;
using namespace main_window;
using namespace goods_page;
using namespace search_row;
using namespace account_pages;

// Short aliases that keep each row of the column tables to three columns.
constexpr auto Left = ColumnAlign::Left;
constexpr auto Centre = ColumnAlign::Centre;
constexpr auto Right = ColumnAlign::Right;

// Page captions in tab order; OnPage(n) refers to kPages[n], so the valid pages are 0 to 5, and
// navigation item n shows index n − 1.
constexpr std::wstring_view kPages[] = {L"宝贝列表", L"返利中心", L"排队翻钱",
                                        L"提现列表", L"淘宝天猫", L"京东商城"};
constexpr std::wstring_view kKeywords[] = {L"饰品", L"女装", L"男装", L"化妆品", L"零食"};
// Items of the source drop-down list; the list's starting text in the table below is the first of
// them.
constexpr std::wstring_view kSources[] = {L"拍拍网", L"当当网", L"宝贝列表"};
// Dialog filter in description|pattern form, so only .jpg files are offered as skin pictures.
constexpr std::wstring_view kPictureFilter[] = {L"*.jpg|*.jpg"};

// Each column is caption, width and alignment. Indexes 0, 1 and 7 have width 0; the five with
// widths, indexes 2 to 6, are the ones whose design widths SavedColumnWidths1 keeps.
constexpr ColumnDefinition kGoodsColumns[] = {
    {L"编辑", 0, Left},   {L"网址", 0, Left},       {L"宝贝名称", 400, Left},
    {L"原价", 85, Right}, {L"原价返利", 85, Right}, {L"折后价", 85, Right},
    {L"销量", 85, Right}, {L"图片", 0, Left},
};
// Nine rebate order columns; the sixth and the ninth start at width 0, and SavedColumnWidths2
// covers indexes 0 to 7.
constexpr ColumnDefinition kRebateColumns[] = {
    {L"编号", 50, Left},        {L"产品名称", 230, Left}, {L"订单额", 100, Right},
    {L"数量", 60, Centre},      {L"返利额", 90, Right},   {L"积分", 0, Left},
    {L"成交时间", 168, Centre}, {L"状态", 50, Centre},    {L"trade_id", 0, Left},
};
// Five queue columns, indexes 0 to 4, the span SavedColumnWidths4 covers.
constexpr ColumnDefinition kQueueColumns[] = {
    {L"编号", 70, Left},   {L"排队时间", 170, Centre}, {L"排队位置", 150, Centre},
    {L"金额", 100, Right}, {L"排队情况", 250, Centre},
};
// Seven withdrawal columns, indexes 0 to 6, the span SavedColumnWidths3 covers.
constexpr ColumnDefinition kWithdrawalColumns[] = {
    {L"编号", 60, Left},        {L"申请提现时间", 145, Centre}, {L"提现金额", 100, Right},
    {L"支付时间", 145, Centre}, {L"提现支付宝", 150, Centre},   {L"验证码", 60, Centre},
    {L"状态", 80, Centre},
};

// Every caption and amount on the pages is a transparent label, so the background shows through
// it.
constexpr ControlKind Label = ControlKind::TransparentLabel;

// Fields are positional: name, kind, parent, {x, y, width, height}, text, items, columns, flags;
// {} leaves a field in the middle empty, and trailing fields may be omitted. The four lists share
// {3, 54, 768, 322}, under a 54-pixel band of controls on pages 0 to 3. The hidden thumbnail
// canvas, at 7..207 across and 121..321 down, lies inside the goods list's 3..771 by 54..376.
const ControlDefinition kControls[] = {
    // The window.
    {kNavigationPicture, ControlKind::PictureBox, kOnWindow, {16, 35, 488, 80}},
    {kLogoCanvas, ControlKind::Canvas, kOnWindow, {573, 35, 200, 80}},
    {kPageTabs, ControlKind::TabControl, kOnWindow, {3, 120, 774, 384}, {}, kPages},
    {kSkinPictureDialog,
     ControlKind::OpenFileDialog,
     kOnWindow,
     {424, 72, 0, 0},
     L"选择一张漂亮的图片作为背景图：",
     kPictureFilter},
    {kAccountRefreshTimer, ControlKind::Timer, kOnWindow, {400, 0, 0, 0}},

    // Page 0: the goods list and its search row.
    {kFirstLoadTimer, ControlKind::Timer, OnPage(0), {397, 192, 0, 0}},
    {L"透明标签1", Label, OnPage(0), {16, 6, 64, 30}, L"宝贝搜索："},
    {kSearchText, ControlKind::ComboBox, OnPage(0), {80, 10, 240, 22}, {}, kKeywords},
    {kSource, ControlKind::DropDownList, OnPage(0), {323, 11, 72, 20}, L"拍拍网", kSources},
    {kSearchButton, ControlKind::Button, OnPage(0), {399, 5, 80, 32}, L"立刻搜索"},
    {kThumbnailSwitch, ControlKind::CheckBox, OnPage(0), {495, 14, 13, 13}, {}, {}, {}, kChecked},
    {kThumbnailSwitchLabel, Label, OnPage(0), {512, 6, 64, 30}, L"显示缩略图"},
    {kShowNonFavourites, ControlKind::CheckBox, OnPage(0), {593, 4, 13, 13}, {}, {}, {}, kChecked},
    {kShowNonFavouritesLabel, Label, OnPage(0), {608, 4, 40, 13}, L"未收藏"},
    {kShowFavourites, ControlKind::CheckBox, OnPage(0), {593, 25, 13, 13}, {}, {}, {}, kChecked},
    {kShowFavouritesLabel, Label, OnPage(0), {608, 25, 40, 13}, L"已收藏"},
    {kClearNonFavourites, ControlKind::Button, OnPage(0), {656, 5, 96, 32}, L"清空未收藏"},
    {kGoodsList,
     ControlKind::ListView,
     OnPage(0),
     {3, 54, 768, 322},
     {},
     {},
     kGoodsColumns,
     kProgramRows},
    {kThumbnail, ControlKind::Canvas, OnPage(0), {7, 121, 200, 200}, {}, {}, {}, kHidden},

    // Page 1: the rebate centre.
    {kUnsettledCaption, Label, OnPage(1), {21, 3, 72, 20}, L"未结算金额："},
    {kAvailableCaption, Label, OnPage(1), {21, 26, 72, 20}, L"待提现金额："},
    {kPendingCaption, Label, OnPage(1), {285, 3, 72, 20}, L"提现申请中："},
    {kWithdrawnCaption, Label, OnPage(1), {285, 26, 72, 20}, L"已提现金额："},
    {kRebateTotalCaption, Label, OnPage(1), {517, 3, 48, 20}, L"总返利："},
    {kOrderTotalCaption, Label, OnPage(1), {517, 26, 48, 20}, L"总订单："},
    {kUnsettledAmount, Label, OnPage(1), {93, 3, 184, 20}, L"0.00元"},
    {kAvailableAmount, Label, OnPage(1), {93, 26, 184, 20}, L"0.00元"},
    {kPendingAmount, Label, OnPage(1), {357, 3, 150, 20}, L"0.00元"},
    {kWithdrawnAmount, Label, OnPage(1), {357, 26, 150, 20}, L"0.00元"},
    {kRebateTotal, Label, OnPage(1), {565, 3, 184, 20}, L"0.00元"},
    {kOrderTotal, Label, OnPage(1), {565, 26, 184, 20}, L"0.00元"},
    {kRebateList, ControlKind::ListView, OnPage(1), {3, 54, 768, 322}, {}, {}, kRebateColumns},

    // Page 2: the queue.
    {kQueueSummary, Label, OnPage(2), {8, 3, 758, 16}},
    {L"透明标签22", Label, OnPage(2), {10, 31, 48, 20}, L"我要买："},
    {kPlaceChoice, ControlKind::DropDownList, OnPage(2), {58, 31, 80, 20}},
    {L"透明标签23", Label, OnPage(2), {139, 31, 48, 20}, L"个排号。"},
    {kJoinQueueButton, ControlKind::Button, OnPage(2), {189, 29, 72, 24}, L"确定购买"},
    {kQueueTotal, Label, OnPage(2), {269, 31, 496, 20}},
    {kQueueList, ControlKind::ListView, OnPage(2), {3, 54, 768, 322}, {}, {}, kQueueColumns},

    // Page 3: the withdrawals.
    {kWithdrawalPageUnsettledCaption, Label, OnPage(3), {21, 3, 72, 20}, L"未结算金额："},
    {kWithdrawalPageAvailableCaption, Label, OnPage(3), {21, 27, 72, 20}, L"待提现金额："},
    {kWithdrawalPagePendingCaption, Label, OnPage(3), {249, 3, 72, 20}, L"提现申请中："},
    {kWithdrawalPageWithdrawnCaption, Label, OnPage(3), {249, 27, 72, 20}, L"已提现金额："},
    {kWithdrawalPageUnsettled, Label, OnPage(3), {95, 5, 146, 16}, L"0.00元"},
    {kWithdrawalPageAvailable, Label, OnPage(3), {95, 29, 146, 16}, L"0.00元"},
    {kWithdrawalPagePending, Label, OnPage(3), {325, 5, 146, 16}, L"0.00元"},
    {kWithdrawalPageWithdrawn, Label, OnPage(3), {325, 29, 146, 16}, L"0.00元"},
    {kWithdrawButton, ControlKind::Button, OnPage(3), {629, 11, 112, 32}, L"我要提现"},
    {kWithdrawalList,
     ControlKind::ListView,
     OnPage(3),
     {3, 54, 768, 322},
     {},
     {},
     kWithdrawalColumns},

    // Pages 4 and 5: the vendor's shopping navigation.
    {kTaobaoWebBox, ControlKind::WebBox, OnPage(4), {5, 10, 496, 296}},
    {kJdWebBox, ControlKind::WebBox, OnPage(5), {5, 10, 360, 240}},
};

}  // namespace

// The tab control ends at x 777 and y 504, inside this 780 × 560 design size; the caption ends at
// its colon.
const forms::FormDefinition kMainWindowForm{
    .caption = L"青禾——会员号：",
    .width = 780,
    .height = 560,
    .controls = kControls,
    .minimizeBox = true,
    .maximizeBox = true,
};

}  // namespace qinghe
