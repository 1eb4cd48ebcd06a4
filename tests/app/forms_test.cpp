// The form layer on real windows: a form built from its table, found control by control by its
// form name; the events of its controls; pages; number input; modal and non-modal loads; timers
// and the wait that keeps messages running; the link boxes.
#include "forms/form.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "forms/input_filter.h"
#include "forms/message_loop.h"
#include "tests/app/gui_test_support.h"
#include "util/gbk.h"
#include "util/win/open_address.h"

namespace qinghe::forms {
namespace {

using testing::ClassOf;
using testing::PointParam;
using testing::StyleOf;
using testing::TextOf;
using testing::Type;

// The tab control takes these three titles as its pages. OnPage(0), OnPage(1) and OnPage(2) in the
// table place controls on them by index, in this order.
constexpr std::wstring_view kPages[] = {L"宝贝列表", L"返利中心", L"排队翻钱"};
// Items of the editable combo box 宝贝搜索. The styles test counts three of them.
constexpr std::wstring_view kKeywords[] = {L"饰品", L"女装", L"男装"};
// Items of the drop-down list 组合框1, in the order that ItemText and Select(1) read them back.
constexpr std::wstring_view kSources[] = {L"拍拍网", L"当当网", L"宝贝列表"};
// The first column is declared with width 0, so it still counts among the list's four columns but
// takes no room. The widths are at the design scale, and the DPI-change test expects each
// multiplied by the new scale.
constexpr ColumnDefinition kGoodsColumns[] = {
    {L"编辑", 0, ColumnAlign::Left},
    {L"宝贝名称", 400, ColumnAlign::Left},
    {L"原价", 85, ColumnAlign::Right},
    {L"数量", 60, ColumnAlign::Centre},
};
// The second page's list has one column, so its columns are independent of the first list's.
constexpr ColumnDefinition kOrderColumns[] = {{L"编号", 50, ColumnAlign::Left}};

// A main-window-like form: a tab control with three pages and controls of every kind, some on
// the window, some on pages, some inside a group box.
const ControlDefinition kControls[] = {
    {L"图片框1", ControlKind::PictureBox, kOnWindow, {16, 35, 488, 80}},
    {L"画板2", ControlKind::Canvas, kOnWindow, {573, 35, 200, 80}},
    {L"高级选择夹1", ControlKind::TabControl, kOnWindow, {3, 120, 774, 384}, {}, kPages},
    {L"时钟1", ControlKind::Timer, OnPage(0), {397, 192, 0, 0}},
    {L"透明标签1", ControlKind::TransparentLabel, OnPage(0), {16, 6, 64, 30}, L"宝贝搜索："},
    {L"宝贝搜索", ControlKind::ComboBox, OnPage(0), {80, 10, 240, 22}, {}, kKeywords},
    {L"组合框1", ControlKind::DropDownList, OnPage(0), {323, 11, 72, 20}, {}, kSources},
    {L"按钮1", ControlKind::Button, OnPage(0), {399, 5, 80, 32}, L"立刻搜索"},
    {L"选择框2", ControlKind::CheckBox, OnPage(0), {593, 4, 13, 13}, {}, {}, {}, kChecked},
    {L"选择框3", ControlKind::CheckBox, OnPage(0), {593, 25, 13, 13}},
    {L"超级列表框1", ControlKind::ListView, OnPage(0), {3, 54, 768, 322}, {}, {}, kGoodsColumns},
    {L"画板1", ControlKind::Canvas, OnPage(0), {7, 121, 200, 200}, {}, {}, {}, kHidden},
    {L"透明标签9", ControlKind::TransparentLabel, OnPage(1), {93, 3, 184, 20}, L"0.00元"},
    {L"超级列表框2", ControlKind::ListView, OnPage(1), {3, 54, 768, 322}, {}, {}, kOrderColumns},
    {L"彗星网页框1", ControlKind::WebBox, OnPage(2), {5, 10, 496, 296}},
    {L"分组框1", ControlKind::GroupBox, kOnWindow, {8, 505, 300, 50}, L"说明："},
    {L"透明标签3", ControlKind::TransparentLabel, Inside(L"分组框1"), {16, 20, 200, 20}, L"1、"},
    {L"编辑框1",
     ControlKind::EditBox,
     kOnWindow,
     {320, 505, 120, 30},
     {},
     {},
     {},
     kCentred | kIntegerInput,
     {.fontFace = L"宋体",
      .fontHeight = 35,
      .textColour = RGB(0, 0, 255),
      .backColour = RGB(255, 168, 255)}},
    {L"编辑框2", ControlKind::EditBox, kOnWindow, {450, 505, 100, 30}, {}, {}, {}, kDecimalInput},
    {L"超级链接框1", ControlKind::HyperLink, kOnWindow, {560, 510, 104, 24}, L"使用帮助"},
    {L"通用对话框1",
     ControlKind::OpenFileDialog,
     kOnWindow,
     {424, 72, 0, 0},
     L"选择一张漂亮的图片作为背景图：",
     std::span<const std::wstring_view>()},
};

// Each FormTest gets its form from this definition, and so does the main window of the lifetime
// test. The checks expect its caption and its Width and Height of 780 by 560 back unchanged.
const FormDefinition kForm{L"青禾——会员号：", 780, 560, kControls, true, true};

// Records every event of every control, in order, as "name:event".
class EventLog {
  public:
    // Adds one handler per name and per listed event. The handlers keep a pointer to this log, so
    // the log must stay alive for as long as the form can raise those events.
    void Watch(Form& form, std::initializer_list<std::wstring_view> names) {
        // Only these eight events are logged, each under its label. Any other event of a watched
        // control leaves no entry.
        static constexpr std::pair<ControlEvent, const wchar_t*> kEvents[] = {
            {ControlEvent::Click, L"click"},      {ControlEvent::Press, L"press"},
            {ControlEvent::Release, L"release"},  {ControlEvent::DoubleClick, L"double"},
            {ControlEvent::RightClick, L"right"}, {ControlEvent::ColumnClick, L"column"},
            {ControlEvent::TextChange, L"text"},  {ControlEvent::SelectionChange, L"selection"},
        };
        for (std::wstring_view name : names) {
            for (auto [event, label] : kEvents) {
                // The entry is built once per name and event and copied into its handler. For
                // example, 按钮1 with Click always logs "按钮1:click".
                std::wstring entry = std::wstring(name) + L":" + label;
                form.On(name, event, [this, entry](const EventDetail& detail) {
                    // The entry and the detail are pushed together, so details[i] belongs to
                    // entries[i]. Tests read the point and the column from it.
                    entries.push_back(entry);
                    details.push_back(detail);
                });
            }
        }
    }
    // In the order the handlers ran. Tests compare whole vectors, so an unexpected extra event
    // fails them.
    std::vector<std::wstring> entries;
    std::vector<EventDetail> details;
};

// Each test gets a fresh, unloaded form and calls Load itself. ole is declared before form, so it
// is made before the form and outlives it.
class FormTest : public ::testing::Test {
  protected:
    void TearDown() override {
        form.Destroy();
        // A wait of 0 still runs what is already queued, so messages left behind by Destroy are
        // handled before the next test starts.
        WaitWhileMessagesRun(0);
    }
    testing::OleScope ole;
    Form form{kForm};
};

TEST_F(FormTest, BuildsEveryControlOfTheTableWhereTheTableSays) {
    form.Load();
    ASSERT_TRUE(form.IsLoaded());
    HWND tab = form.Control(L"高级选择夹1").Handle();
    HWND group = form.Control(L"分组框1").Handle();

    // Page controls expect the tab control as their parent, and the label inside the group box
    // expects the group box. Only kOnWindow controls are children of the form itself.
    struct Expected {
        const wchar_t* name;
        const wchar_t* className;
        HWND parent;
        Bounds place;
        const wchar_t* text;
    } expected[] = {
        {L"图片框1", L"QinghePictureWindow", form.Handle(), {16, 35, 488, 80}, L""},
        {L"画板2", L"QinghePictureWindow", form.Handle(), {573, 35, 200, 80}, L""},
        {L"高级选择夹1", L"SysTabControl32", form.Handle(), {3, 120, 774, 384}, L""},
        {L"透明标签1", L"QingheTransparentLabel", tab, {16, 6, 64, 30}, L"宝贝搜索："},
        {L"按钮1", L"Button", tab, {399, 5, 80, 32}, L"立刻搜索"},
        {L"选择框2", L"Button", tab, {593, 4, 13, 13}, L""},
        {L"超级列表框1", L"SysListView32", tab, {3, 54, 768, 322}, L""},
        {L"画板1", L"QinghePictureWindow", tab, {7, 121, 200, 200}, L""},
        {L"透明标签9", L"QingheTransparentLabel", tab, {93, 3, 184, 20}, L"0.00元"},
        {L"彗星网页框1", L"QingheWebBox", tab, {5, 10, 496, 296}, L""},
        {L"分组框1", L"Button", form.Handle(), {8, 505, 300, 50}, L"说明："},
        {L"透明标签3", L"QingheTransparentLabel", group, {16, 20, 200, 20}, L"1、"},
        {L"编辑框1", L"Edit", form.Handle(), {320, 505, 120, 30}, L""},
        {L"超级链接框1", L"SysLink", form.Handle(), {560, 510, 104, 24}, L"使用帮助"},
    };
    for (const auto& e : expected) {
        // Names the control in any failure inside this loop.
        SCOPED_TRACE(e.name);
        FormControl& control = form.Control(e.name);
        ASSERT_NE(control.Handle(), nullptr);
        EXPECT_EQ(ClassOf(control.Handle()), e.className);
        EXPECT_EQ(GetParent(control.Handle()), e.parent);
        // Place is in pixels at the form's scale (the DPI-change test expects scale.Scale of the
        // table's numbers). These direct comparisons with the table therefore hold where the form
        // loads at the design scale.
        Bounds place = control.Place();
        EXPECT_EQ(place.x, e.place.x);
        EXPECT_EQ(place.y, e.place.y);
        EXPECT_EQ(place.width, e.place.width);
        EXPECT_EQ(place.height, e.place.height);
        EXPECT_EQ(control.Text(), e.text);
    }
    // Combo boxes report their closed height, not the size of their open list.
    Bounds combo = form.Control(L"宝贝搜索").Place();
    EXPECT_EQ(combo.x, 80);
    EXPECT_EQ(combo.y, 10);
    EXPECT_EQ(combo.width, 240);
    // The table says 22, but the system sizes the closed field for its font. The check only rules
    // out the height of the open list.
    EXPECT_LT(combo.height, 40);

    EXPECT_EQ(form.Caption(), L"青禾——会员号：");
    EXPECT_EQ(form.Width(), 780);
    EXPECT_EQ(form.Height(), 560);
    // Transparent labels only show through when the form does not clip its children away.
    EXPECT_FALSE(StyleOf(form.Handle()) & WS_CLIPCHILDREN);
    EXPECT_TRUE(GetWindowLongPtrW(form.Control(L"透明标签1").Handle(), GWL_EXSTYLE) &
                WS_EX_TRANSPARENT);
}

TEST_F(FormTest, GivesEachKindItsStyleItemsAndLook) {
    form.Load();
    FormControl& editable = form.Control(L"宝贝搜索");
    FormControl& choice = form.Control(L"组合框1");
    // The low two style bits choose the combo kind: CBS_DROPDOWN has an editable field,
    // CBS_DROPDOWNLIST only picks from its items.
    EXPECT_EQ(StyleOf(editable.Handle()) & 3, CBS_DROPDOWN);
    EXPECT_EQ(StyleOf(choice.Handle()) & 3, CBS_DROPDOWNLIST);
    ASSERT_EQ(choice.ItemCount(), 3);
    EXPECT_EQ(choice.ItemText(0), L"拍拍网");
    EXPECT_EQ(choice.ItemText(2), L"宝贝列表");
    // Nothing is selected until the program selects, so the selection reads -1.
    EXPECT_EQ(choice.Selection(), -1);
    choice.Select(1);
    EXPECT_EQ(choice.Text(), L"当当网");
    EXPECT_EQ(editable.ItemCount(), 3);
    editable.SetText(L"女装 连衣裙");
    EXPECT_EQ(editable.Text(), L"女装 连衣裙");

    EXPECT_TRUE(form.Control(L"选择框2").Checked());
    EXPECT_FALSE(form.Control(L"选择框3").Checked());
    // BS_TYPEMASK isolates the button kind. An auto check box toggles itself on a click, which the
    // events test relies on.
    EXPECT_EQ(StyleOf(form.Control(L"选择框3").Handle()) & BS_TYPEMASK, BS_AUTOCHECKBOX);
    EXPECT_EQ(StyleOf(form.Control(L"分组框1").Handle()) & BS_TYPEMASK, BS_GROUPBOX);
    // The skin puts a group box's caption at the right unless the box asks for the left.
    EXPECT_EQ(StyleOf(form.Control(L"分组框1").Handle()) & BS_CENTER, BS_LEFT);
    EXPECT_TRUE(StyleOf(form.Control(L"编辑框1").Handle()) & ES_CENTER);

    // "宋体" 35 pixels high, as the table asks, and the default for everything else.
    LOGFONTW font{};
    // A negative lfHeight is the character height in pixels, so the table's fontHeight of 35 reads
    // back as -35.
    GetObjectW(
        reinterpret_cast<HFONT>(SendMessageW(form.Control(L"编辑框1").Handle(), WM_GETFONT, 0, 0)),
        sizeof font, &font);
    EXPECT_EQ(font.lfHeight, -35);
    EXPECT_STREQ(font.lfFaceName, L"宋体");
    GetObjectW(reinterpret_cast<HFONT>(
                   SendMessageW(form.Control(L"透明标签1").Handle(), WM_GETFONT, 0, 0)),
               sizeof font, &font);
    // Controls without their own font get a 12-pixel default. The DPI-change test scales that 12
    // as well.
    EXPECT_EQ(font.lfHeight, -12);

    // Blue on pink for the edit box with its own colours.
    HWND edit = form.Control(L"编辑框1").Handle();
    HDC dc = GetDC(edit);
    // Sent to the form because the edit box's parent receives WM_CTLCOLOREDIT. The form sets the
    // colours on the passed DC and returns the brush for the area outside the text.
    auto brush = SendMessageW(form.Handle(), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                              reinterpret_cast<LPARAM>(edit));
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 255));
    EXPECT_EQ(GetBkColor(dc), RGB(255, 168, 255));
    LOGBRUSH brushInfo{};
    GetObjectW(reinterpret_cast<HBRUSH>(brush), sizeof brushInfo, &brushInfo);
    // The returned brush must be solid in the back colour; otherwise the edit box's empty area
    // would differ from the area behind its text.
    EXPECT_EQ(brushInfo.lbColor, RGB(255, 168, 255));
    ReleaseDC(edit, dc);
}

TEST_F(FormTest, ListViewsGetTheirColumnsAndKeepRows) {
    form.Load();
    ListViewControl list = form.Control(L"超级列表框1").AsListView();
    EXPECT_EQ(StyleOf(list.Handle()) & LVS_TYPEMASK, LVS_REPORT);
    // With full-row select, a press anywhere in a row picks that row, which the press test relies
    // on.
    EXPECT_TRUE(ListView_GetExtendedListViewStyle(list.Handle()) & LVS_EX_FULLROWSELECT);
    // Four columns, including the zero-width first one.
    ASSERT_EQ(list.ColumnCount(), 4);
    struct Column {
        const wchar_t* title;
        int width;
        int format;
    } columns[] = {
        {L"编辑", 0, LVCFMT_LEFT},
        {L"宝贝名称", 400, LVCFMT_LEFT},
        {L"原价", 85, LVCFMT_RIGHT},
        {L"数量", 60, LVCFMT_CENTER},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list.ColumnTitle(i), columns[i].title);
        EXPECT_EQ(list.ColumnWidth(i), columns[i].width);
        LVCOLUMNW info{};
        info.mask = LVCF_FMT;
        ListView_GetColumn(list.Handle(), i, &info);
        EXPECT_EQ(info.fmt & LVCFMT_JUSTIFYMASK, columns[i].format);
    }
    list.SetColumnTitle(2, L"原价 ↓");
    EXPECT_EQ(list.ColumnTitle(2), L"原价 ↓");
    list.SetColumnWidth(1, 533);
    EXPECT_EQ(list.ColumnWidth(1), 533);

    for (int row = 0; row < 3; ++row) {
        // AppendItem returns the new row's index and puts its text in column 0. Row 2 therefore
        // holds "9", as Cell(2, 0) checks.
        int item = list.AppendItem(std::to_wstring(row + 7));
        EXPECT_EQ(item, row);
        list.SetCell(item, 1, L"宝贝" + std::to_wstring(row));
        list.SetCell(item, 2, L"12.50 元");
    }
    EXPECT_EQ(list.ItemCount(), 3);
    EXPECT_EQ(list.Cell(2, 0), L"9");
    EXPECT_EQ(list.Cell(1, 1), L"宝贝1");
    EXPECT_EQ(list.Cell(0, 2), L"12.50 元");
    // -1 while no row is chosen.
    EXPECT_EQ(list.CurrentItem(), -1);
    list.SelectOnly(1);
    EXPECT_EQ(list.CurrentItem(), 1);
    // Row 2 is selected through the system directly. SelectedItems lists both rows in ascending
    // order, while CurrentItem stays at 1 rather than following the latest selected row.
    ListView_SetItemState(list.Handle(), 2, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(list.SelectedItems(), (std::vector<int>{1, 2}));
    EXPECT_EQ(list.CurrentItem(), 1);
    list.DeleteAllItems();
    EXPECT_EQ(list.ItemCount(), 0);
}

TEST_F(FormTest, SwitchingPagesShowsOnlyThatPagesControls) {
    form.Load();
    auto shown = [&](const wchar_t* name) {
        // IsWindowVisible also needs every parent visible. The tab control stays shown, so a
        // page's controls are hidden one by one.
        return IsWindowVisible(form.Control(name).Handle()) != FALSE;
    };
    EXPECT_EQ(form.CurrentPage(), 0);
    EXPECT_TRUE(shown(L"超级列表框1"));
    EXPECT_TRUE(shown(L"透明标签1"));
    EXPECT_FALSE(shown(L"画板1")) << "hidden by its table until the program shows it";
    EXPECT_FALSE(shown(L"超级列表框2"));
    EXPECT_FALSE(shown(L"彗星网页框1"));
    EXPECT_TRUE(shown(L"图片框1"));

    // Moves the tab control's own selection as well as swapping the two pages' controls.
    form.SelectPage(1);
    EXPECT_EQ(SendMessageW(form.Control(L"高级选择夹1").Handle(), TCM_GETCURSEL, 0, 0), 1);
    EXPECT_FALSE(shown(L"超级列表框1"));
    EXPECT_FALSE(shown(L"透明标签1"));
    EXPECT_TRUE(shown(L"超级列表框2"));
    EXPECT_TRUE(shown(L"透明标签9"));
    EXPECT_TRUE(shown(L"图片框1")) << "controls on the window stay";
    EXPECT_TRUE(shown(L"分组框1"));

    // Shown by the program while its page is away: it appears with its page, and not before.
    form.Control(L"画板1").Show();
    // While its page is away, Show is remembered rather than applied.
    EXPECT_FALSE(shown(L"画板1"));
    form.SelectPage(0);
    EXPECT_TRUE(shown(L"画板1"));
    form.Control(L"画板1").Hide();
    form.SelectPage(2);
    form.SelectPage(0);
    // A page switch restores the program's last Show or Hide, not the table's initial state.
    EXPECT_FALSE(shown(L"画板1"));

    // The user cannot change pages: a click where the second tab would be is refused.
    HWND tab = form.Control(L"高级选择夹1").Handle();
    RECT second{};
    ASSERT_TRUE(TabCtrl_GetItemRect(tab, 1, &second));
    // The centre of the second tab, in the tab control's client coordinates, as WM_LBUTTONDOWN
    // expects.
    LPARAM at = PointParam((second.left + second.right) / 2, (second.top + second.bottom) / 2);
    SendMessageW(tab, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(tab, WM_LBUTTONUP, 0, at);
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);
    EXPECT_TRUE(shown(L"超级列表框1"));
}

TEST_F(FormTest, ControlEventsReachTheirHandlersWhereverTheControlSits) {
    EventLog log;
    // Handlers registered before Load still fire once the controls exist.
    log.Watch(form, {L"透明标签1", L"透明标签3", L"画板1", L"按钮1", L"选择框3", L"编辑框2",
                     L"组合框1", L"宝贝搜索"});
    form.Load();
    auto press = [](HWND window) {
        // Sent straight to the window at (3, 3) of its client area, so no hit-testing or mouse
        // movement is involved.
        SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, PointParam(3, 3));
        SendMessageW(window, WM_LBUTTONUP, 0, PointParam(3, 3));
    };
    press(form.Control(L"透明标签1").Handle());  // on a page
    press(form.Control(L"透明标签3").Handle());  // inside a group box
    press(form.Control(L"画板1").Handle());
    SendMessageW(form.Control(L"按钮1").Handle(), BM_CLICK, 0, 0);
    SendMessageW(form.Control(L"选择框3").Handle(), BM_CLICK, 0, 0);
    // Setting the text raises the edit box's change notification, which the form reports as a text
    // event.
    SetWindowTextW(form.Control(L"编辑框2").Handle(), L"5");
    HWND choice = form.Control(L"组合框1").Handle();
    // CB_SETCURSEL raises no notification. The test therefore sends CBN_SELCHANGE to the combo's
    // parent, which for a page control is the tab control, and the form must pick it up there.
    SendMessageW(choice, CB_SETCURSEL, 2, 0);
    SendMessageW(GetParent(choice), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(choice), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(choice));
    // An editable combo's typing goes into its child Edit window, yet the event is logged under
    // the combo's name.
    HWND keywordEdit = FindWindowExW(form.Control(L"宝贝搜索").Handle(), nullptr, L"Edit", nullptr);
    ASSERT_NE(keywordEdit, nullptr);
    Type(keywordEdit, L"裙");

    // Labels and the canvas report press and release but no click; the button and the check box
    // report only a click.
    EXPECT_EQ(log.entries,
              (std::vector<std::wstring>{L"透明标签1:press", L"透明标签1:release",
                                         L"透明标签3:press", L"透明标签3:release", L"画板1:press",
                                         L"画板1:release", L"按钮1:click", L"选择框3:click",
                                         L"编辑框2:text", L"组合框1:selection", L"宝贝搜索:text"}));
    // The BM_CLICK above toggled this auto check box from its unchecked start.
    EXPECT_TRUE(form.Control(L"选择框3").Checked());
    EXPECT_EQ(form.Control(L"宝贝搜索").Text(), L"裙");
}

TEST_F(FormTest, ListViewReportsPressBeforeClickAndItsHeaderAndMenuClicks) {
    EventLog log;
    log.Watch(form, {L"超级列表框1"});
    form.Load();
    ListViewControl list = form.Control(L"超级列表框1").AsListView();
    for (int i = 0; i < 3; ++i)
        list.AppendItem(std::to_wstring(i));
    RECT row{};
    ListView_GetItemRect(list.Handle(), 1, &row, LVIR_BOUNDS);
    // y is the middle of the second row, so the press lands on row index 1.
    int x = 450, y = (row.top + row.bottom) / 2;  // in the title column of the second row

    SendMessageW(list.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, PointParam(x, y));
    SendMessageW(list.Handle(), WM_LBUTTONUP, 0, PointParam(x, y));
    ASSERT_GE(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[0], L"超级列表框1:press");
    // The press carries its point in the list's client coordinates, exactly as sent.
    EXPECT_EQ(log.details[0].point.x, x);
    EXPECT_EQ(log.details[0].point.y, y);
    EXPECT_EQ(log.entries[1], L"超级列表框1:click");
    // The click also made the second row the current one.
    EXPECT_EQ(list.CurrentItem(), 1);

    log.entries.clear();
    log.details.clear();
    // A double-click message stands in for the second press. find is used because other events may
    // be logged alongside.
    SendMessageW(list.Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, PointParam(x, y));
    SendMessageW(list.Handle(), WM_LBUTTONUP, 0, PointParam(x, y));
    EXPECT_NE(std::find(log.entries.begin(), log.entries.end(), L"超级列表框1:double"),
              log.entries.end());

    log.entries.clear();
    log.details.clear();
    // The list looks for the release in its queue while it decides between a click and a drag.
    PostMessageW(list.Handle(), WM_RBUTTONUP, 0, PointParam(x, y));
    SendMessageW(list.Handle(), WM_RBUTTONDOWN, MK_RBUTTON, PointParam(x, y));
    // Runs whatever the press left queued before the log is read.
    WaitWhileMessagesRun(0);
    EXPECT_NE(std::find(log.entries.begin(), log.entries.end(), L"超级列表框1:right"),
              log.entries.end());

    // A click on the header of the third column.
    log.entries.clear();
    log.details.clear();
    HWND header = ListView_GetHeader(list.Handle());
    RECT third{};
    // The header is a child of the list, and its item rectangles are in the header's own
    // coordinates.
    Header_GetItemRect(header, 2, &third);
    LPARAM at = PointParam((third.left + third.right) / 2, (third.top + third.bottom) / 2);
    SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(header, WM_LBUTTONUP, 0, at);
    // A header click yields exactly one column event, with no press or click for the list.
    ASSERT_EQ(log.entries, std::vector<std::wstring>{L"超级列表框1:column"});
    // Index 2 counts the zero-width first column.
    EXPECT_EQ(log.details[0].column, 2);
}

TEST_F(FormTest, IntegerInputRefusesTypedCharactersButNotPasting) {
    form.Load();
    HWND edit = form.Control(L"编辑框1").Handle();
    // The integer filter keeps digits and the minus sign, and drops letters, the point, the space
    // and the full-width digit. 1, 2, - and 3 survive to give "12-3".
    Type(edit, L"12a-b.3 ４");
    EXPECT_EQ(TextOf(edit), L"12-3");
    Type(edit, L"\b");  // backspace is a control key and passes
    EXPECT_EQ(TextOf(edit), L"12-");
    testing::PutOnClipboard(L"abcde");
    SendMessageW(edit, EM_SETSEL, 0, -1);
    // Ctrl+V arrives as control character 0x16, so it passes the filter, and the pasted letters
    // are not filtered.
    Type(edit, L"\x16");  // Ctrl+V
    EXPECT_EQ(TextOf(edit), L"abcde");
    SendMessageW(edit, EM_SETSEL, 0, -1);
    // A paste through WM_PASTE is not filtered either.
    SendMessageW(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(edit), L"abcde");
}

TEST_F(FormTest, DecimalInputAllowsThePointAndRewritesItsTextOnLosingFocus) {
    int changes = 0;
    form.On(L"编辑框2", ControlEvent::TextChange, [&](const EventDetail&) { ++changes; });
    form.Load();
    SetForegroundWindow(form.Handle());
    HWND edit = form.Control(L"编辑框2").Handle();
    HWND other = form.Control(L"编辑框1").Handle();

    SetFocus(edit);
    // The decimal filter drops the x but keeps digits and the point, giving "33.50".
    Type(edit, L"3x3.50");
    EXPECT_EQ(TextOf(edit), L"33.50");
    // Reset so only the rewrite on losing focus is counted.
    changes = 0;
    SetFocus(other);
    // Losing focus rewrites the text to its plain form, dropping the trailing zero.
    EXPECT_EQ(TextOf(edit), L"33.5");
    EXPECT_EQ(changes, 1) << "the rewrite raises the text-changed event again";

    // Zero and negative zero become empty, leading zeros and trailing text go, and an exponent is
    // written out, so "1e3" becomes "1000".
    struct Case {
        const wchar_t* pasted;
        const wchar_t* after;
    } cases[] = {
        {L"0", L""}, {L"-0.00", L""},     {L"007", L"7"},    {L"12.5 元", L"12.5"}, {L"abc", L""},
        {L"", L""},  {L"-2.50", L"-2.5"}, {L"1e3", L"1000"}, {L"0.125", L"0.125"},
    };
    for (const auto& c : cases) {
        SetFocus(edit);
        // SetWindowTextW bypasses the typing filter like a paste, so the whole text reaches the
        // rewrite.
        SetWindowTextW(edit, c.pasted);
        // Focus must leave the box each round, since only losing focus rewrites.
        SetFocus(other);
        EXPECT_EQ(TextOf(edit), c.after) << c.pasted;
    }
}

TEST_F(FormTest, LoadRunsTheCreatedHandlerWithControlsAndDestroyLetsItLoadAgain) {
    int created = 0, destroying = 0;
    std::wstring seenText;
    // Runs inside Load once every control exists. It can read the button's text and set the
    // label's before the window shows.
    form.OnCreated([&] {
        ++created;
        seenText = form.Control(L"按钮1").Text();
        form.Control(L"透明标签9").SetText(L"12.50 元");
    });
    // Runs before the controls go, so their handles are still valid here.
    form.OnDestroying([&] {
        ++destroying;
        EXPECT_NE(form.Control(L"按钮1").Handle(), nullptr) << "controls still exist";
    });
    // LoadedCount covers every form, so it is compared with its value before this load.
    int before = Form::LoadedCount();
    form.Load();
    EXPECT_EQ(created, 1);
    EXPECT_EQ(seenText, L"立刻搜索");
    EXPECT_TRUE(IsWindowVisible(form.Handle()));
    EXPECT_EQ(Form::LoadedCount(), before + 1);
    form.Load();  // already loaded: nothing happens
    EXPECT_EQ(created, 1);

    form.Destroy();
    EXPECT_FALSE(form.IsLoaded());
    EXPECT_EQ(destroying, 1);
    EXPECT_EQ(Form::LoadedCount(), before);
    // After Destroy, Control still answers, but with a null handle.
    EXPECT_EQ(form.Control(L"按钮1").Handle(), nullptr) << "an inert stand-in";
    form.Control(L"按钮1").SetText(L"x");  // and harmless

    // Loading again runs the created handler once more, and that handler sets the label's text
    // again.
    form.Load();
    EXPECT_EQ(created, 2);
    EXPECT_EQ(form.Control(L"透明标签9").Text(), L"12.50 元");
}

// The link box lets go of the form's font before it goes (Wine's deletes the font it holds), and
// a window loaded again makes its fonts afresh: its labels draw as they did the first time.
TEST_F(FormTest, AWindowLoadedAgainDrawsItsTextsInTheFontsOfItsFirstLoad) {
    // Returns face and height, or "no font" when the control has none or the object cannot be
    // read. A deleted font therefore shows as a difference.
    const auto fontOf = [&](const wchar_t* name) {
        LOGFONTW logical{};
        const auto font =
            reinterpret_cast<HFONT>(SendMessageW(form.Control(name).Handle(), WM_GETFONT, 0, 0));
        if (!font || !GetObjectW(font, sizeof logical, &logical)) return std::wstring(L"no font");
        return std::wstring(logical.lfFaceName) + L" " + std::to_wstring(logical.lfHeight);
    };
    form.Load();
    const std::wstring first = fontOf(L"透明标签1");
    ASSERT_NE(first, L"no font");
    for (int load = 2; load <= 3; ++load) {
        form.Destroy();
        form.Load();
        // All four controls use the default font, so each must match the first label's font from
        // the first load.
        for (const wchar_t* name : {L"透明标签1", L"透明标签3", L"超级链接框1", L"按钮1"})
            EXPECT_EQ(fontOf(name), first) << WideToUtf8(name) << " at load " << load;
    }
}

// A window larger than the work area of the monitor it opens on is fitted into that work area.
TEST_F(FormTest, AWindowLargerThanTheWorkAreaOpensFittedIntoIt) {
    static const ControlDefinition kWide[] = {
        {L"按钮1", ControlKind::Button, kOnWindow, {8, 8, 80, 24}, L"确定"}};
    // Far larger than any work area, so the fitting must shrink the window, not just move it.
    const FormDefinition huge{L"大窗口", 8000, 6000, kWide};
    Form big(huge);
    big.Load();
    ASSERT_TRUE(big.IsLoaded());
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(
        GetMonitorInfoW(MonitorFromWindow(big.Handle(), MONITOR_DEFAULTTONEAREST), &monitor));
    RECT window{};
    GetWindowRect(big.Handle(), &window);
    const RECT& work = monitor.rcWork;
    EXPECT_GE(window.left, work.left);
    EXPECT_GE(window.top, work.top);
    EXPECT_LE(window.right, work.right);
    EXPECT_LE(window.bottom, work.bottom);
    // The width fills the work area exactly. The height is only required to stay inside it.
    EXPECT_EQ(window.right - window.left, work.right - work.left);
    big.Destroy();
}

// A window moved to a monitor of another scale takes the place the system suggests and lays
// itself out again in the new pixels: controls where the program had put them, fonts and list
// columns. Wine keeps one scale for every monitor, so the move is the message the system sends.
TEST_F(FormTest, MovingToAMonitorOfAnotherScaleRelaysTheWindowOut) {
    form.Load();
    ASSERT_TRUE(form.IsLoaded());
    const int dpi = form.Scale().Dpi();
    auto fontHeight = [](HWND control) {
        LOGFONTW font{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font,
                   &font);
        return std::abs(font.lfHeight);
    };
    FormControl& button = form.Control(L"按钮1");
    FormControl& number = form.Control(L"编辑框1");
    ListViewControl goods = form.Control(L"超级列表框1").AsListView();
    // The program moved this one itself: it keeps its own place, not the table's.
    form.Control(L"编辑框2").SetLeft(form.Scale().Scale(460));
    int resized = 0;
    form.OnSizeChanged([&resized] { ++resized; });

    // Doubling the current scale. From 96 this is 192, where Scale(399) gives 798 and Scale(35)
    // gives 70.
    const int twice = 2 * dpi;
    RECT suggested{40, 30, 40 + 2 * form.Width(), 30 + 2 * form.Height()};
    // WM_DPICHANGED carries the new scale in both halves of wParam and the suggested window
    // rectangle in lParam.
    SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(twice, twice),
                 reinterpret_cast<LPARAM>(&suggested));

    EXPECT_EQ(form.Scale().Dpi(), twice);
    RECT window{};
    GetWindowRect(form.Handle(), &window);
    // The window takes exactly the suggested rectangle.
    EXPECT_TRUE(EqualRect(&window, &suggested));
    EXPECT_GE(resized, 1) << "the window's own layout runs for its new size";
    // Read after the change, so it is the new scale.
    const DisplayScale scale = form.Scale();
    const Bounds place = button.Place();
    EXPECT_EQ(place.x, scale.Scale(399));
    EXPECT_EQ(place.y, scale.Scale(5));
    EXPECT_EQ(place.width, scale.Scale(80));
    EXPECT_EQ(place.height, scale.Scale(32));
    EXPECT_EQ(form.Control(L"编辑框2").Place().x, scale.Scale(460));
    EXPECT_EQ(fontHeight(number.Handle()), scale.Scale(35));
    EXPECT_EQ(fontHeight(button.Handle()), scale.Scale(12));
    // Column widths are rescaled from the table's design widths.
    EXPECT_EQ(goods.ColumnWidth(1), scale.Scale(400));
    EXPECT_EQ(goods.ColumnWidth(2), scale.Scale(85));
}

TEST_F(FormTest, AControlNameTheTableDoesNotDeclareIsRefusedLoudly) {
    // Loaded or not, a misspelt name must not turn into a silent stand-in.
    for (bool loaded : {false, true}) {
        if (loaded) form.Load();
        // The last character is a letter, not the digit of the declared 按钮1.
        EXPECT_THROW(form.Control(L"按钮l"), std::logic_error) << loaded;
        EXPECT_THROW(form.On(L"不存在", ControlEvent::Click, [](const EventDetail&) {}),
                     std::logic_error)
            << loaded;
        // A full-width digit, so the name differs from the declared 时钟1.
        EXPECT_THROW(form.OnTimer(L"时钟９", [] {}), std::logic_error) << loaded;
        EXPECT_NO_THROW(form.Control(L"按钮1")) << loaded;
    }
}

// A 10 by 10 form with no controls, used as the startup window below.
const FormDefinition kHiddenForm{L"", 10, 10, {}, true, false, true};

TEST(FormLifetime, TheProgramLoopEndsWithTheLastForm) {
    Form startup(kHiddenForm);
    Form main(kForm);
    // Like the startup window: it loads the next window and destroys itself while being created.
    startup.OnCreated([&] {
        // The main form loads inside the startup form's created handler, and then the startup form
        // destroys itself before its own Load returns.
        main.Load();
        startup.Destroy();
    });
    // The interval is set once the timer exists. Its first tick runs the one-shot handler, which
    // destroys the last form.
    main.OnCreated([&] { main.Control(L"时钟1").SetInterval(30); });
    main.OnTimerOnce(L"时钟1", [&] { main.Destroy(); });
    startup.Load();
    EXPECT_FALSE(startup.IsLoaded());
    ASSERT_TRUE(main.IsLoaded());
    EXPECT_TRUE(IsWindowVisible(main.Handle()));
    // Runs messages until no form is loaded, then returns 0.
    EXPECT_EQ(Form::RunUntilLastClosed(), 0);
    EXPECT_EQ(Form::LoadedCount(), 0);
}

const ControlDefinition kDialogControls[] = {
    {L"按钮1", ControlKind::Button, kOnWindow, {288, 215, 72, 32}, L"确定"},
    {L"时钟1", ControlKind::Timer, kOnWindow, {}},
};
const FormDefinition kDialogForm{L"计算实际应返利的金额", 380, 250, kDialogControls, false, false};

TEST_F(FormTest, ModalLoadDisablesTheOwnerUntilTheWindowCloses) {
    form.Load();
    Form dialog(kDialogForm);
    bool ownerEnabledInside = true;
    HWND dialogOwner = nullptr;
    int ticks = 0;
    // Runs inside LoadModal, so it sees the owner already disabled and the owner relation already
    // set.
    dialog.OnCreated([&] {
        ownerEnabledInside = IsWindowEnabled(form.Handle());
        dialogOwner = GetWindow(dialog.Handle(), GW_OWNER);
        dialog.Control(L"时钟1").SetInterval(20);
    });
    dialog.OnTimer(L"时钟1", [&] {
        // The third tick clicks the button, whose handler destroys the dialog and so ends
        // LoadModal.
        if (++ticks == 3) SendMessageW(dialog.Control(L"按钮1").Handle(), BM_CLICK, 0, 0);
    });
    dialog.On(L"按钮1", ControlEvent::Click, [&](const EventDetail&) { dialog.Destroy(); });

    // Blocks while running messages until the dialog is destroyed. ticks reaching 3 shows that
    // timers ran meanwhile.
    dialog.LoadModal(form.Handle());
    EXPECT_FALSE(dialog.IsLoaded()) << "returns only after the window is gone";
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(ownerEnabledInside);
    EXPECT_EQ(dialogOwner, form.Handle());
    // The owner is enabled again once the modal window is gone.
    EXPECT_TRUE(IsWindowEnabled(form.Handle()));
}

TEST_F(FormTest, WaitingKeepsTimersRunningAndOneShotTimersStop) {
    int repeating = 0, oneShot = 0;
    form.OnTimer(L"时钟1", [&] { ++repeating; });
    form.Load();
    form.Control(L"时钟1").SetInterval(20);
    // At 20 ms, 300 ms leaves room for many more than the three ticks required, which allows for
    // slow scheduling.
    WaitWhileMessagesRun(300);
    EXPECT_GE(repeating, 3);
    // An interval of 0 stops the timer, so no tick arrives during the next wait.
    form.Control(L"时钟1").SetInterval(0);
    int stoppedAt = repeating;
    WaitWhileMessagesRun(100);
    EXPECT_EQ(repeating, stoppedAt);

    form.OnTimerOnce(L"时钟1", [&] { ++oneShot; });
    // After its single tick the timer reads an interval of 0, having stopped itself.
    form.Control(L"时钟1").SetInterval(1);
    WaitWhileMessagesRun(200);
    EXPECT_EQ(oneShot, 1);
    EXPECT_EQ(form.Control(L"时钟1").Interval(), 0u);

    // A wait of 0 still lets the waiting messages run.
    bool posted = false;
    // Handlers can be added for any window message, here a private one.
    form.OnMessage(WM_APP + 7, [&](WPARAM, LPARAM) -> LRESULT {
        posted = true;
        return 0;
    });
    PostMessageW(form.Handle(), WM_APP + 7, 0, 0);
    WaitWhileMessagesRun(0);
    EXPECT_TRUE(posted);
}

// Swaps in a recorder for every opened address and puts the previous opener back when it goes.
// Later tests then see the opener they had before.
class ObservedOpener {
  public:
    ObservedOpener() {
        previous_ = ReplaceAddressOpener([this](const std::wstring& a) { opened.push_back(a); });
    }
    ~ObservedOpener() { ReplaceAddressOpener(previous_); }
    std::vector<std::wstring> opened;

  private:
    AddressOpener previous_;
};

void ClickLinkText(HWND link) {
    // Sent straight to the window at (6, 6) of its client area, without moving the mouse.
    SendMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, PointParam(6, 6));
    SendMessageW(link, WM_LBUTTONUP, 0, PointParam(6, 6));
}

TEST_F(FormTest, HyperlinkOpensItsAddressThroughTheOpener) {
    ObservedOpener opener;
    EventLog log;
    log.Watch(form, {L"超级链接框1"});
    form.Load();
    form.Control(L"超级链接框1").SetLinkAddress(L"http://127.0.0.1:17080/");
    ClickLinkText(form.Control(L"超级链接框1").Handle());
    // The address goes to the opener once and is not opened any other way.
    EXPECT_EQ(opener.opened, std::vector<std::wstring>{L"http://127.0.0.1:17080/"});
    // A link click is also reported as the control's click event.
    EXPECT_EQ(log.entries, std::vector<std::wstring>{L"超级链接框1:click"});
}

TEST_F(FormTest, WebBoxIsMadeWhenFirstShownAndWithoutABrowserEngineShowsALink) {
    ObservedOpener opener;
    form.Load();
    WebBox box = form.Control(L"彗星网页框1").AsWebBox();
    // Its page is not shown yet: the box makes nothing, and keeps what it is told.
    EXPECT_EQ(box.LinkWindow(), nullptr);
    EXPECT_EQ(box.Address(), L"");
    const std::wstring first = L"http://127.0.0.1:17080/qhad/index.asp?var=V3.0";
    const std::wstring second = L"http://127.0.0.1:17080/qhad/index.asp?lc=jd&var=V3.0";
    box.Navigate(first, L"淘宝天猫的返利导航");
    EXPECT_EQ(box.Address(), first);
    box.Navigate(second);
    // Each Navigate replaces the remembered address.
    EXPECT_EQ(box.Address(), second);
    EXPECT_EQ(box.LinkWindow(), nullptr);

    // Showing page 2 for the first time makes the box.
    form.SelectPage(2);
    // Wine here has no HTML engine, so the box falls back to the link.
    ASSERT_FALSE(box.ShowsPages());
    ASSERT_NE(box.LinkWindow(), nullptr);
    // The link shows the last address navigated to before the box was made.
    EXPECT_NE(TextOf(box.LinkWindow()).find(second), std::wstring::npos);
    box.Navigate(first, L"淘宝天猫的返利导航");
    // Navigating with a title puts the title into the link's text.
    EXPECT_NE(TextOf(box.LinkWindow()).find(L"淘宝天猫的返利导航"), std::wstring::npos);
    EXPECT_EQ(box.Address(), first);
    ClickLinkText(box.LinkWindow());
    // Clicking the link opens the current address through the opener.
    EXPECT_EQ(opener.opened, std::vector<std::wstring>{first});
}

TEST(DecimalText, IsThePlainFormOfTheLeadingNumber) {
    struct Case {
        const wchar_t* text;
        const wchar_t* normalised;
    } cases[] = {
        {L"100", L"100"}, {L"100.00", L"100"}, {L"33.33", L"33.33"}, {L"0", L""},
        {L".", L""},      {L"-", L""},         {L".5", L"0.5"},      {L"8元", L"8"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalisedDecimalText(c.text), c.normalised) << c.text;
}

}  // namespace
}  // namespace qinghe::forms
