// The gallery's control window: every kind of skinned control, enabled and disabled, three times
// over — on the window itself, inside a skin panel and inside a group box.
#include <windows.h>

#include <commctrl.h>

#include "skin/gallery/gallery_windows.h"

namespace gallery {

namespace {

using qinghe::skin::PanelAttachArguments;
using qinghe::skin::PanelShape;

// One set of controls, 250 × 350, at (x, y) of `parent`.
void AddControlSet(HWND parent, int x, int y) {
    // Each row moves y down by its own step (28, 30, 32, 24, 28, 32, 84, 30 and 22), so the last
    // row starts 310 below the given y and, being 22 high, ends at 332, inside the 350 the set
    // takes.
    AddControl(parent, L"Static", L"宝贝名称：", 0, x, y + 3, 70, 16);
    AddControl(parent, L"Edit", L"羊毛围巾", ES_AUTOHSCROLL, x + 72, y, 160, 22, WS_EX_CLIENTEDGE);
    y += 28;
    AddControl(parent, L"Static", L"禁用编辑：", 0, x, y + 3, 70, 16);
    AddControl(parent, L"Edit", L"不可更改", ES_AUTOHSCROLL | WS_DISABLED, x + 72, y, 160, 22,
               WS_EX_CLIENTEDGE);
    y += 30;
    AddControl(parent, L"Button", L"立刻搜索", BS_PUSHBUTTON, x, y, 90, 26);
    AddControl(parent, L"Button", L"禁用按钮", BS_PUSHBUTTON | WS_DISABLED, x + 100, y, 90, 26);
    y += 32;
    // BS_AUTOCHECKBOX toggles itself on click; BM_SETCHECK checks only the enabled box, so the
    // checked look shows beside the disabled unchecked one.
    HWND favourite = AddControl(parent, L"Button", L"只看收藏", BS_AUTOCHECKBOX, x, y, 100, 20);
    SendMessageW(favourite, BM_SETCHECK, BST_CHECKED, 0);
    AddControl(parent, L"Button", L"禁用勾选", BS_AUTOCHECKBOX | WS_DISABLED, x + 110, y, 100, 20);
    y += 24;
    // WS_GROUP on the first radio starts a group, so the three auto radio buttons clear one
    // another when one is clicked.
    HWND paipai =
        AddControl(parent, L"Button", L"拍拍网", BS_AUTORADIOBUTTON | WS_GROUP, x, y, 76, 20);
    SendMessageW(paipai, BM_SETCHECK, BST_CHECKED, 0);
    AddControl(parent, L"Button", L"当当网", BS_AUTORADIOBUTTON, x + 80, y, 76, 20);
    AddControl(parent, L"Button", L"本地", BS_AUTORADIOBUTTON | WS_DISABLED, x + 160, y, 70, 20);
    y += 28;
    // For a combo box the given height (200 before scaling) covers the dropped-down list as well
    // as the closed field.
    HWND list = AddControl(parent, L"ComboBox", L"", CBS_DROPDOWNLIST | WS_VSCROLL, x, y, 110, 200);
    HWND drop =
        AddControl(parent, L"ComboBox", L"", CBS_DROPDOWN | WS_VSCROLL, x + 120, y, 112, 200);
    for (HWND combo : {list, drop}) {
        for (const wchar_t* text : {L"拍拍网", L"当当网", L"本地宝贝"}) {
            SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        }
    }
    // Index 1 selects the second string, 当当网, since neither combo sorts; the editable combo
    // instead gets free text in its edit field.
    SendMessageW(list, CB_SETCURSEL, 1, 0);
    SetWindowTextW(drop, L"关键字");
    y += 32;
    HWND box =
        AddControl(parent, L"ListBox", L"", WS_BORDER | WS_VSCROLL | LBS_NOTIFY, x, y, 110, 76);
    for (const wchar_t* text : {L"羊毛围巾", L"保温杯", L"蓝牙耳机", L"运动鞋", L"台灯"}) {
        SendMessageW(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    HWND view = AddControl(parent, WC_LISTVIEWW, L"", LVS_REPORT | LVS_NOSORTHEADER, x + 120, y,
                           112, 76, WS_EX_CLIENTEDGE);
    const wchar_t* columns[] = {L"宝贝", L"返利"};
    for (int i = 0; i < 2; ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        // List-view column widths are plain pixels, so they are scaled here; AddControl scales
        // only the window geometry.
        column.cx = Scale().Scale(52);
        column.pszText = const_cast<wchar_t*>(columns[i]);
        SendMessageW(view, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
    const wchar_t* rows[][2] = {{L"围巾", L"2.50"}, {L"水杯", L"1.20"}, {L"耳机", L"8.00"}};
    for (int i = 0; i < 3; ++i) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = const_cast<wchar_t*>(rows[i][0]);
        // LVM_INSERTITEMW fills column 0; the second column is subitem 1, set afterwards by
        // LVM_SETITEMTEXTW with the row index as wParam.
        SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        item.iSubItem = 1;
        item.pszText = const_cast<wchar_t*>(rows[i][1]);
        SendMessageW(view, LVM_SETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
    }
    y += 84;
    HWND trackbar = AddControl(parent, TRACKBAR_CLASSW, L"", TBS_NOTICKS, x, y, 232, 26);
    // Range 0 to 10 with the thumb at 6; TRUE redraws at once.
    SendMessageW(trackbar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
    SendMessageW(trackbar, TBM_SETPOS, TRUE, 6);
    y += 30;
    HWND progress = AddControl(parent, PROGRESS_CLASSW, L"", 0, x, y, 232, 14);
    // PBM_SETRANGE32 takes the low bound in wParam and the high in lParam, and PBM_SETPOS the
    // position in wParam, so the bar shows 65 of 100.
    SendMessageW(progress, PBM_SETRANGE32, 0, 100);
    SendMessageW(progress, PBM_SETPOS, 65, 0);
    y += 22;
    AddControl(parent, L"Static", L"数量：", 0, x, y + 3, 40, 16);
    HWND count = AddControl(parent, L"Edit", L"5", ES_NUMBER, x + 42, y, 60, 22, WS_EX_CLIENTEDGE);
    // Created at zero size: once UDM_SETBUDDY names the edit box, UDS_ALIGNRIGHT moves the up-down
    // to the buddy's right edge and UDS_SETBUDDYINT writes its value, 0 to 99, into the buddy's
    // text.
    HWND upDown = AddControl(parent, UPDOWN_CLASSW, L"",
                             UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 0, 0, 0, 0);
    SendMessageW(upDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(count), 0);
    SendMessageW(upDown, UDM_SETRANGE32, 0, 99);
    // A horizontal up-down with no buddy, there only for its look.
    AddControl(parent, UPDOWN_CLASSW, L"", UDS_HORZ, x + 120, y, 40, 22);
}

}  // namespace

// The window is returned hidden for the caller to show. The same control set goes onto the window,
// into a plain Static and into a group box, so each set has a different parent.
ControlsWindow BuildControlsWindow(qinghe::skin::SkinEngine& engine, bool transparent,
                                   const Bytes& picture, int x, int y) {
    ControlsWindow built;
    const wchar_t* title = transparent ? L"控件 · 透明模式（白色薄纱）" : L"控件 · 不透明模式";
    HWND window = CreateGalleryWindow(title, WS_MINIMIZEBOX, x, y, 840, 560);
    built.window = window;

    AddControl(window, L"Static", L"窗口上", 0, 24, 48, 100, 16);
    AddControlSet(window, 24, 70);
    HWND star = AddControl(window, L"Button", L"收藏", BS_PUSHBUTTON, 24, 440, 90, 30);
    HWND badge = AddControl(window, L"Button", L"", BS_PUSHBUTTON, 124, 436, 40, 40);
    HWND toolbar =
        AddControl(window, TOOLBARCLASSNAMEW, L"",
                   CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER | TBSTYLE_LIST | TBSTYLE_FLAT,
                   24, 484, 240, 26);
    // TB_BUTTONSTRUCTSIZE must come before any TB_ADDBUTTONSW so the toolbar knows the TBBUTTON
    // layout in use.
    SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    const wchar_t* tools[] = {L"刷新", L"排序", L"清空"};
    for (int i = 0; i < 3; ++i) {
        TBBUTTON button{};
        button.iBitmap = I_IMAGENONE;
        // Ids 100 to 102 match none of the message-box commands, so a toolbar click that reaches
        // OnGalleryCommand shows nothing.
        button.idCommand = 100 + i;
        button.fsState = TBSTATE_ENABLED;
        button.fsStyle = BTNS_BUTTON | BTNS_SHOWTEXT | BTNS_AUTOSIZE;
        button.iString = reinterpret_cast<INT_PTR>(tools[i]);
        SendMessageW(toolbar, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&button));
    }

    // This Static hosts a control set and is attached to a SkinPanel after SkinWindow below.
    HWND panel = AddControl(window, L"Static", L"", 0, 288, 44, 262, 430);
    AddControl(panel, L"Static", L"面板内", 0, 12, 6, 100, 16);
    AddControlSet(panel, 12, 28);

    HWND groupBox =
        AddControl(window, L"Button", L"分组框内", BS_GROUPBOX | BS_LEFT, 562, 40, 262, 434);
    AddControlSet(groupBox, 12, 28);

    // Set on the engine before SkinWindow: the transparent build passes 160 and the opaque one no
    // value, matching the two status texts.
    engine.SetControlOptions(true, transparent ? std::optional<int>(160) : std::nullopt);
    engine.SkinWindow(window, {.captionHeight = 40,
                               .statusHeight = 26,
                               .statusItems =
                                   std::vector<qinghe::skin::StatusItem>{
                                       {-1,
                                        transparent ? L"控件的底色透出窗口的图片，盖一层白纱"
                                                    : L"控件的底色为不透明的白色",
                                        {},
                                        RGB(255, 255, 255)}},
                               .ownPicture = picture,
                               .ownMode = qinghe::skin::ImageMode::Stretched});
    // The returned struct owns the SkinPanel through unique_ptr, so the panel lives as long as the
    // caller keeps the ControlsWindow.
    built.panel = std::make_unique<qinghe::skin::SkinPanel>();
    built.panel->Attach(panel, {.shape = PanelShape::RoundedRectangle, .border = true});
    built.panel->SetLight(1, RGB(255, 255, 255), 90, RGB(255, 255, 255), 10);
    engine.SkinGroupPanel(groupBox);
    engine.MakeImageButton(star, PaintSymbol(22, 22, true), 1, std::wstring(L"加入收藏"));
    // Three badges in blue, orange and red, so each picture given to the four-state button can be
    // told apart.
    engine.MakeFourStateButton(badge, PaintBadge(34, RGB(60, 160, 220)),
                               PaintBadge(34, RGB(250, 170, 40)), PaintBadge(34, RGB(220, 60, 60)));
    engine.SkinGenericChild(toolbar);
    return built;
}

}  // namespace gallery
