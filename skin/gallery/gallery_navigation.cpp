// The gallery's navigation window (a tab-mode bar over pages, one of them a skin panel, one a
// striped list view) and its message-box window.
#include <windows.h>

#include <commctrl.h>

#include <string>

#include "skin/gallery/gallery_resources.h"
#include "skin/gallery/gallery_windows.h"
#include "skin/message_box.h"
#include "skin/utility_service.h"

namespace gallery {

namespace {

// Control ids given to the three message-box buttons; OnGalleryCommand matches clicks against
// them, so they must differ from one another.
constexpr int kOkBoxCommand = 301;
constexpr int kConfirmBoxCommand = 302;
constexpr int kInformationBoxCommand = 303;

// One message box to show; with no caption ShowBox calls the SkinnedMessageBox overload that takes
// none.
struct BoxSample {
    int command;
    const wchar_t* text;
    UINT type;
    std::optional<const wchar_t*> caption;
};
const BoxSample kBoxes[] = {
    {kOkBoxCommand, L"请输入正确的QQ号码！", MB_OK, std::nullopt},
    {kConfirmBoxCommand, L"确定要清空所有未收藏的宝贝吗？", MB_OKCANCEL, L"确认"},
    {kInformationBoxCommand, L"宝贝链接已复制，粘贴到浏览器即可购买。", MB_ICONINFORMATION,
     L"提示"},
};

void ShowBox(HWND owner, const BoxSample& box) {
    if (box.caption) {
        qinghe::skin::SkinnedMessageBox(owner, box.text, box.type, std::wstring_view(*box.caption));
    } else {
        qinghe::skin::SkinnedMessageBox(owner, box.text, box.type);
    }
}

// Each page starts hidden at 10 × 10 on the window and is handed to the bar through AddItem before
// LayoutPages runs.
HWND AddPage(HWND window) {
    HWND page = AddControl(window, L"Static", L"", 0, 0, 0, 10, 10);
    ShowWindow(page, SW_HIDE);
    return page;
}

// Three scaled columns and eight rows: row i costs 19 + 13i and rebates 1 + i and a half, so row 0
// reads 19.00元 and 1.50元, and row 7 reads 110.00元 and 8.50元.
void FillGoodsList(HWND list) {
    const wchar_t* columns[] = {L"宝贝名称", L"价格", L"返利"};
    const int widths[] = {300, 120, 120};
    for (int i = 0; i < 3; ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = Scale().Scale(widths[i]);
        column.pszText = const_cast<wchar_t*>(columns[i]);
        SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
    const wchar_t* goods[] = {L"羊毛围巾 加厚保暖", L"不锈钢保温杯 500ml", L"蓝牙耳机 降噪",
                              L"运动鞋 透气网面",   L"护眼台灯 三档调光",  L"双肩背包 防水",
                              L"机械键盘 青轴",     L"纯棉毛巾 三条装"};
    for (int i = 0; i < 8; ++i) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = const_cast<wchar_t*>(goods[i]);
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        // price and rebate live until the end of this iteration, long enough for the synchronous
        // SendMessageW calls that read them.
        const std::wstring price = std::to_wstring(19 + i * 13) + L".00元";
        const std::wstring rebate = std::to_wstring(1 + i) + L".50元";
        item.iSubItem = 1;
        item.pszText = const_cast<wchar_t*>(price.c_str());
        SendMessageW(list, LVM_SETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
        item.iSubItem = 2;
        item.pszText = const_cast<wchar_t*>(rebate.c_str());
        SendMessageW(list, LVM_SETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
    }
}

}  // namespace

NavigationWindow BuildNavigationWindow(qinghe::skin::SkinEngine& engine, int x, int y) {
    NavigationWindow built;
    HWND window = CreateGalleryWindow(L"导航栏 · 标签页", WS_MINIMIZEBOX, x, y, 680, 480);
    built.window = window;
    // SS_NOTIFY lets the Static take mouse input instead of passing it through to the window; the
    // bar sits at y 44, just below the 40-high caption given to SkinWindow.
    built.bar = AddControl(window, L"Static", L"", SS_NOTIFY, 8, 44, 664, 80);
    HWND goodsPage = AddPage(window);
    HWND panelPage = AddPage(window);
    HWND queuePage = AddPage(window);
    HWND withdrawalPage = AddPage(window);

    HWND list =
        AddControl(goodsPage, WC_LISTVIEWW, L"", LVS_REPORT, 8, 8, 600, 240, WS_EX_CLIENTEDGE);
    FillGoodsList(list);
    qinghe::skin::UtilityService().StripeListView(window, list);
    AddControl(queuePage, L"Static", L"排队翻钱：每天 10 点按顺序返还。", 0, 20, 20, 400, 20);
    AddControl(withdrawalPage, L"Static", L"提现列表：暂无申请。", 0, 20, 20, 400, 20);

    engine.SkinWindow(window, {.captionHeight = 40,
                               .statusHeight = 26,
                               .statusItems = std::vector<qinghe::skin::StatusItem>{
                                   {-1, L"点一下上面的项目切换页面", {}, RGB(255, 255, 255)}}});

    built.navigation = std::make_unique<qinghe::skin::NavigationBar>();
    qinghe::skin::NavigationBar& bar = *built.navigation;
    bar.Attach(built.bar, 75, 75, RGB(88, 48, 224), std::nullopt, true);
    struct Item {
        int picture;
        const wchar_t* caption;
        HWND page;
    };
    const Item items[] = {{IDR_GALLERY_NAV_GOODS, L"宝贝列表", goodsPage},
                          {IDR_GALLERY_NAV_REBATES, L"返利中心", panelPage},
                          {IDR_GALLERY_NAV_QUEUE, L"排队翻钱", queuePage},
                          {IDR_GALLERY_NAV_WITHDRAWALS, L"提现列表", withdrawalPage}};
    for (const auto& item : items) {
        bar.AddItem({.picture = ResourcePicture(item.picture),
                     .caption = item.caption,
                     .tip = item.caption,
                     .selected = item.page == goodsPage,
                     .page = item.page});
    }
    bar.AddSeparator(2);
    bar.SetFont(L"宋体", 14, 0, RGB(255, 255, 255), true);
    bar.SetContrastText();
    // The handler captures window by value and engine by reference, so the engine must outlive the
    // bar; it writes the item number the bar passes into the status band.
    bar.SetClickHandler([window, &engine](int item) {
        engine.SetStatusItem(window, 1, L"显示第 " + std::to_wstring(item) + L" 页");
    });
    // Called after every AddItem, so all four pages are known to the bar when it lays them out.
    bar.LayoutPages();

    // The second page is a skin panel of its own: rounded, framed, lit from the top, with the
    // program's logo, a badge and labels plain, with a halo and outlined.
    built.panel = std::make_unique<qinghe::skin::SkinPanel>();
    qinghe::skin::SkinPanel& panel = *built.panel;
    panel.Attach(panelPage, {.shape = qinghe::skin::PanelShape::RoundedRectangle, .border = true});
    panel.SetEdgeFade(qinghe::skin::PanelInset::All, 8, RGB(40, 90, 40), 200);
    panel.SetLight(1, RGB(255, 255, 255), 120, RGB(255, 255, 255), 0);
    // The pictures sit at 24,24 and 260,30 on the page; the labels follow at y 130, 160 and 190,
    // 30 apart, showing the plain, halo and outlined styles.
    panel.AddPicture(ResourcePicture(IDR_GALLERY_LOGO), 24, 24);
    panel.AddPicture(PaintBadge(48, RGB(250, 170, 40)), 260, 30);
    panel.AddLabel({.text = L"可提现金额：12.50 元", .x = 24, .y = 130, .size = 16});
    panel.AddLabel({.text = L"已提现金额：30.00 元", .x = 24, .y = 160, .size = 16, .halo = true});
    panel.AddLabel({.text = L"待结算金额：4.20 元",
                    .x = 24,
                    .y = 190,
                    .size = 16,
                    .colour = RGB(255, 255, 255),
                    .outlineColour = RGB(0, 0, 0),
                    .outlined = true});
    return built;
}

// Three 100-wide buttons at x 20, 135 and 250, 115 apart, inside the 380-wide window.
HWND BuildMessageBoxWindow(qinghe::skin::SkinEngine& engine, int x, int y) {
    HWND window = CreateGalleryWindow(L"消息框", 0, x, y, 380, 160);
    int left = 20;
    for (const auto& box : kBoxes) {
        // Each label carries its type's value: MB_OK is 0, MB_OKCANCEL is 1 and MB_ICONINFORMATION
        // is 64.
        const wchar_t* label = box.command == kOkBoxCommand        ? L"提示 (0)"
                               : box.command == kConfirmBoxCommand ? L"确认 (1)"
                                                                   : L"信息 (64)";
        HWND button = AddControl(window, L"Button", label, BS_PUSHBUTTON, left, 70, 100, 30);
        // AddControl creates children with no id, so the command id is set here; GalleryProc
        // passes it to OnGalleryCommand on BN_CLICKED.
        SetWindowLongPtrW(button, GWLP_ID, box.command);
        left += 115;
    }
    engine.SkinWindow(window, {.captionHeight = 40});
    return window;
}

// The ids in kBoxes are distinct, so at most one box shows; an unknown id shows nothing.
void OnGalleryCommand(HWND window, int id) {
    for (const auto& box : kBoxes) {
        if (box.command == id) ShowBox(window, box);
    }
}

namespace {

// The box being saved: found from a timer that runs inside the box's own message loop.
std::filesystem::path boxFile;
// Counts timer ticks for the box on screen; SaveMessageBoxes resets it to 0 before each box.
int boxTicks = 0;

// Runs as a thread timer while the box is open, so it looks the dialog up rather than being given
// it: the first visible window of the standard dialog class #32770 on this thread.
void CALLBACK SaveBoxWhenFadedIn(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND dialog = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND candidate, LPARAM found) -> BOOL {
            wchar_t name[16]{};
            GetClassNameW(candidate, name, 16);
            if (lstrcmpW(name, L"#32770") != 0 || !IsWindowVisible(candidate)) return TRUE;
            *reinterpret_cast<HWND*>(found) = candidate;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&dialog));
    if (!dialog) return;
    BYTE alpha = 0;
    // If this call fails, alpha stays 0, which only delays the save until the tick limit.
    GetLayeredWindowAttributes(dialog, nullptr, &alpha, nullptr);
    // Waits until the fade reads alpha 250, or for 100 ticks, about 2 s at the 20 ms period;
    // ++boxTicks runs only while alpha is not 250.
    if (alpha != 250 && ++boxTicks < 100) return;
    // The timer is killed before Pump, so a WM_TIMER dispatched during the 200 ms wait cannot run
    // this again and save a second time.
    KillTimer(nullptr, timer);
    Pump(200);
    SaveScreen(dialog, boxFile);
    // Both commands are sent so the box closes whichever of OK and Cancel it has.
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
}

}  // namespace

// The files are named gallery-message-1.png to gallery-message-3.png, in kBoxes order.
void SaveMessageBoxes(HWND owner, const std::filesystem::path& directory) {
    int n = 1;
    for (const auto& box : kBoxes) {
        boxFile = directory / ("gallery-message-" + std::to_string(n++) + ".png");
        boxTicks = 0;
        // A window-less timer: SetTimer returns its id and passes it to the callback, which is why
        // KillTimer uses that argument. It is set before ShowBox so it can fire inside the box's
        // message loop.
        SetTimer(nullptr, 0, 20, SaveBoxWhenFadedIn);
        ShowBox(owner, box);
    }
}

}  // namespace gallery
