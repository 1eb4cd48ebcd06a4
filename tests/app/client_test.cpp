// The client from its start on real windows under Wine, against the real vendor service on
// loopback: the first start writes the files and opens the registration, a number is refused or
// registered, a later start opens the main window; the main window's set-up, layout and clean-up;
// the goods list filled by a PaiPai search, sorted, filtered, marked, deleted and cleared; the
// local filter; the Dangdang link; the thumbnail. Each test runs the program in a data directory
// of its own.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>
#include <shellapi.h>

#include <algorithm>
#include <sstream>

#include "app/data_directory.h"
#include "app/logon_user.h"
#include "app/main_window.h"
#include "app/main_window_controls.h"
#include "app/navigation_sound.h"
#include "app/program.h"
#include "app/program_state.h"
#include "app/registration_rules.h"
#include "app/registration_window.h"
#include "app/registration_window_controls.h"
#include "app/registry.h"
#include "app/resource_ids.h"
#include "forms/message_loop.h"
#include "goods/win/goods_list.h"
#include "goods/win/goods_page_controls.h"
#include "search/win/search_row_controls.h"
#include "store/connection.h"
#include "store/csv.h"
#include "store/database.h"
#include "tests/app/client_test_support.h"
#include "tests/app/gui_test_support.h"
#include "util/gbk.h"
#include "util/open_address.h"
#include "util/percent_encode.h"
#include "util/resource_data.h"
#include "util/stripe_tile.h"
#include "util/vendor_config.h"
#include "util/whole_file.h"
#include "util/win_handles.h"

namespace qinghe {
namespace {

using forms::WaitWhileMessagesRun;
using testing::DataDirectory;
using testing::MessageBoxHand;
using testing::Rows;
using testing::TextOf;

constexpr wchar_t kTestUser[] = L"测试用户";
constexpr DWORD kFirstLoadWait = 400;  // "时钟1" fills the list 100 ms after the window opens

void SetLogonUserName(const std::wstring& name) {
    WriteRegistryBytes(kLogonUserNameKey, kLogonUserNameName, REG_SZ, RegistryTextBytes(name));
}
void RemoveLogonUserName() {
    if (UniqueRegistryKey key = OpenRegistryKey(kLogonUserNameKey))
        RegDeleteValueW(key.Get(), kLogonUserNameName);
}

std::string Bytes(std::string_view data) {
    return std::string(data);
}

// The users table as (username, qq) pairs.
std::vector<std::pair<std::string, std::string>> Users(const std::wstring& database) {
    store::Connection connection;
    EXPECT_TRUE(connection.Open(WideToUtf8(database), Vendor().databasePassword.Reveal()));
    store::Recordset users;
    users.Bind(connection);
    users.Open("lc_mocang");
    std::vector<std::pair<std::string, std::string>> rows;
    for (; !users.AtEnd(); users.Next())
        rows.emplace_back(users.FieldText("username"), users.FieldText("qq"));
    return rows;
}

class ClientTest : public ::testing::Test {
  protected:
    void SetUp() override { SetLogonUserName(kTestUser); }
    void TearDown() override {
        Stop();
        ReplaceAddressOpener({});
    }

    void Start() { StartProgram(GetModuleHandleW(nullptr), data.Path()); }
    // The program's end: its windows go, then the exit routine.
    void Stop() { testing::StopProgram(); }

    RegistrationWindow& Registration() { return *Program().Registration; }
    MainWindow& Main() { return *Program().Main; }
    forms::FormControl& MainControl(const wchar_t* name) { return Main().Form().Control(name); }
    forms::ListViewControl Goods() { return MainControl(goods_page::kGoodsList).AsListView(); }
    skin::SkinWindowRecord* SkinRecordOf(HWND window) {
        return Program().Skin->Record(Program().Skin->IndexOf(window));
    }
    std::wstring Status(int item) {
        skin::SkinWindowRecord* record = SkinRecordOf(Main().Form().Handle());
        return record ? record->StatusItems.at(item - 1).text : L"(not skinned)";
    }

    void Click(forms::FormControl& control) { SendMessageW(control.Handle(), BM_CLICK, 0, 0); }
    void Press(forms::FormControl& control) {
        SendMessageW(control.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        SendMessageW(control.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    }
    void Register(const std::wstring& number) {
        SetWindowTextW(Registration().Form().Control(registration_window::kMemberNumber).Handle(),
                       number.c_str());
        Click(Registration().Form().Control(registration_window::kEnterButton));
    }
    // Starts, registers `number` and waits for the first goods list load.
    void StartRegistered(const std::wstring& number = L"12345") {
        Start();
        ASSERT_TRUE(Registration().IsLoaded());
        Register(number);
        ASSERT_TRUE(Main().IsLoaded());
        WaitWhileMessagesRun(kFirstLoadWait);
    }
    // "宝贝搜索" gets `text`, "组合框1" the source, then "立刻搜索".
    void Search(const std::wstring& text, const wchar_t* source) {
        SetWindowTextW(MainControl(search_row::kSearchText).Handle(), text.c_str());
        SendMessageW(MainControl(search_row::kSource).Handle(), CB_SELECTSTRING,
                     static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(source));
        Click(MainControl(search_row::kSearchButton));
    }
    void ClickHeader(int column) {
        HWND header = ListView_GetHeader(Goods().Handle());
        RECT bounds{};
        Header_GetItemRect(header, column, &bounds);
        LPARAM at = MAKELPARAM((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2);
        SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(header, WM_LBUTTONUP, 0, at);
    }
    POINT RowPoint(int item) {
        RECT row{};
        ListView_GetItemRect(Goods().Handle(), item, &row, LVIR_BOUNDS);
        return {200, (row.top + row.bottom) / 2};
    }
    void PressRow(int item) {
        POINT at = RowPoint(item);
        SendMessageW(Goods().Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        SendMessageW(Goods().Handle(), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    }
    void SelectRows(std::initializer_list<int> items) {
        ListView_SetItemState(Goods().Handle(), -1, 0, LVIS_SELECTED);
        for (int item : items)
            ListView_SetItemState(Goods().Handle(), item, LVIS_SELECTED, LVIS_SELECTED);
    }
    // A right click on a row, and the context menu's item `text` chosen with the keyboard (whose
    // arrows pass over the separators).
    void ChooseFromContextMenu(int item, std::wstring_view text) {
        int downs = 0;
        for (const forms::MenuItem& entry : Main().Goods()->ContextMenu()) {
            if (entry.text.empty()) continue;
            ++downs;
            if (entry.text == text) break;
        }
        POINT at = RowPoint(item);
        // The list looks for the release in its queue while it decides between click and drag,
        // and runs the messages before it: the keys for the menu must come after it.
        PostMessageW(Goods().Handle(), WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        for (int i = 0; i < downs; ++i)
            PostMessageW(Main().Form().Handle(), WM_KEYDOWN, VK_DOWN, 0);
        PostMessageW(Main().Form().Handle(), WM_KEYDOWN, VK_RETURN, 0);
        SendMessageW(Goods().Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
        WaitWhileMessagesRun(0);
    }
    std::vector<std::wstring> Column(int column) {
        std::vector<std::wstring> cells;
        for (int item = 0; item < Goods().ItemCount(); ++item)
            cells.push_back(Goods().Cell(item, column));
        return cells;
    }

    testing::OleScope ole;
    DataDirectory data;
};

// --- Start ---------------------------------------------------------------------------------------

TEST_F(ClientTest, FirstStartWritesTheMissingFilesAndOpensTheRegistration) {
    // The user's own main.jpg from an earlier skin change is never written over.
    const std::string ownPicture = Bytes(ResourceData(IDR_LOGO));
    ASSERT_TRUE(WriteWholeFile(data.File(L"main.jpg"), ownPicture));

    Start();
    EXPECT_EQ(ReadWholeFile(data.File(L"login.jpg")), Bytes(ResourceData(IDR_LOGIN_PICTURE)));
    EXPECT_EQ(ReadWholeFile(data.File(L"main.jpg")), ownPicture);
    EXPECT_TRUE(Users(data.File(L"qh_lumo.mdb")).empty());
    EXPECT_EQ(Program().LoginImage.size(), ResourceData(IDR_LOGIN_PICTURE).size());
    EXPECT_EQ(std::string(Program().MainImage.begin(), Program().MainImage.end()), ownPicture);
    EXPECT_EQ(Program().LogonUserName, kTestUser);

    ASSERT_TRUE(Registration().IsLoaded());
    EXPECT_FALSE(Main().IsLoaded());
    EXPECT_EQ(forms::Form::LoadedCount(), 1);  // the startup window is gone
    forms::Form& form = Registration().Form();
    EXPECT_EQ(form.Caption(), L"理性消费 享受生活");
    EXPECT_EQ(form.Width(), 519);
    // Taller when the explanation needs more lines in the font the system gives.
    EXPECT_GE(form.Height(), 353);
    EXPECT_EQ(TextOf(form.Control(goods_page::kThumbnailSwitchLabel).Handle()),
              L"第一次使用，请先输入您的QQ号码作为今后领钱的凭证：");
    EXPECT_EQ(TextOf(form.Control(registration_window::kEnterButton).Handle()), L"立刻进入程序");
    EXPECT_EQ(form.Control(registration_window::kHelpLink).LinkAddress(),
              Utf8ToWide(Vendor().forumHost + "/"));

    skin::SkinWindowRecord* record = SkinRecordOf(form.Handle());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->CaptionHeight, 111);
    EXPECT_EQ(record->StatusHeight, 0);
    EXPECT_TRUE(record->Sizable);
    EXPECT_TRUE(record->OwnImage.empty());
    EXPECT_EQ(record->OwnImageMode, skin::ImageMode::Stretched);
    for (const skin::CaptionButton& button : record->CaptionButtons)
        EXPECT_NE(button.kind, skin::CaptionButtonKind::MainMenu);
    const skin::SkinSettings& settings = Program().Skin->Settings();
    EXPECT_EQ(settings.AccentColour, RGB(81, 174, 81));
    EXPECT_EQ(settings.SkinImageMode, skin::ImageMode::Stretched);
    EXPECT_EQ(settings.SkinImage.size(), Program().LoginImage.size());
    EXPECT_TRUE(settings.TransparentControls);
    EXPECT_EQ(settings.ControlVeilAlpha, 0);
}

TEST_F(ClientTest, RegistrationRefusesBadNumbersAndRegistersAGoodOne) {
    Start();
    forms::Form& form = Registration().Form();
    HWND edit = form.Control(registration_window::kMemberNumber).Handle();
    testing::Type(edit, L"12a3b4");
    EXPECT_EQ(TextOf(edit), L"1234");  // typed letters are refused

    {
        MessageBoxHand hand;
        Click(form.Control(registration_window::kEnterButton));
        Register(L"1234567890123456");
        ASSERT_EQ(hand.seen.size(), 2u);
        for (const auto& seen : hand.seen) {
            EXPECT_EQ(seen.text, L"请输入正确的QQ号码");
            EXPECT_FALSE(seen.canCancel);
            EXPECT_GT(seen.drawnShare, 0.9);
        }
    }
    EXPECT_TRUE(Registration().IsLoaded());
    EXPECT_EQ(TextOf(edit), L"1234567890123456");  // left as it was
    EXPECT_TRUE(Users(data.File(L"qh_lumo.mdb")).empty());

    MessageBoxHand none;
    Register(L"12345");
    EXPECT_TRUE(none.seen.empty());
    EXPECT_FALSE(Registration().IsLoaded());
    ASSERT_TRUE(Main().IsLoaded());
    EXPECT_EQ(Main().Form().Caption(), L"青禾——会员号：12345");
    EXPECT_EQ(Program().MemberId, L"12345");
    EXPECT_EQ(Users(data.File(L"qh_lumo.mdb")),
              (std::vector<std::pair<std::string, std::string>>{{"测试用户", "12345"}}));

    // Registering again under the same logon user name (a change of member) updates the row.
    Main().Destroy();
    Registration().Load();
    Register(L"123456789012345");
    EXPECT_EQ(Main().Form().Caption(), L"青禾——会员号：123456789012345");
    EXPECT_EQ(Users(data.File(L"qh_lumo.mdb")),
              (std::vector<std::pair<std::string, std::string>>{{"测试用户", "123456789012345"}}));
}

TEST_F(ClientTest, LaterStartsOpenTheMainWindowForEachRegisteredUser) {
    StartRegistered(L"12345");
    Stop();
    FILETIME before[3];
    const wchar_t* files[] = {L"login.jpg", L"main.jpg", L"qh_lumo.mdb"};
    for (int i = 0; i < 3; ++i) {
        WIN32_FILE_ATTRIBUTE_DATA info{};
        GetFileAttributesExW(data.File(files[i]).c_str(), GetFileExInfoStandard, &info);
        before[i] = info.ftLastWriteTime;
    }

    Start();
    EXPECT_FALSE(Registration().IsLoaded());
    ASSERT_TRUE(Main().IsLoaded());
    EXPECT_EQ(Program().MemberId, L"12345");
    EXPECT_EQ(Main().Form().Caption(), L"青禾——会员号：12345");
    for (int i = 0; i < 3; ++i) {
        WIN32_FILE_ATTRIBUTE_DATA info{};
        GetFileAttributesExW(data.File(files[i]).c_str(), GetFileExInfoStandard, &info);
        EXPECT_EQ(CompareFileTime(&before[i], &info.ftLastWriteTime), 0) << files[i];
    }
    Stop();

    // Another Windows user of the machine shares the file but needs a row of its own.
    SetLogonUserName(L"另一个用户");
    Start();
    EXPECT_TRUE(Registration().IsLoaded());
    EXPECT_FALSE(Main().IsLoaded());
    Stop();

    // Without the Explorer's value, the signed-in user's name from the system is the key.
    RemoveLogonUserName();
    wchar_t user[257] = {};
    DWORD length = 257;
    ASSERT_TRUE(GetUserNameW(user, &length));
    Start();
    EXPECT_EQ(Program().LogonUserName, user);
    EXPECT_TRUE(Registration().IsLoaded());
}

TEST_F(ClientTest, NoWindowAndNoMessageWhenTheStoreCannotBeOpened) {
    ASSERT_TRUE(WriteWholeFile(data.File(L"qh_lumo.mdb"), "not a database"));
    MessageBoxHand hand;
    Start();
    WaitWhileMessagesRun(200);
    EXPECT_EQ(forms::Form::LoadedCount(), 0);
    EXPECT_TRUE(hand.seen.empty());
    EXPECT_EQ(ReadWholeFile(data.File(L"qh_lumo.mdb")), "not a database");  // left alone
}

// Another program keeps the store from being written: the start says so once, in the program's
// own message box, and the program still opens for reading.
TEST_F(ClientTest, AStoreThatCannotBeWrittenIsReportedOnceAndStillRead) {
    Start();
    ASSERT_TRUE(Registration().IsLoaded());
    Stop();
    HANDLE held = CreateFileW(data.File(L"qh_lumo.mdb").c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    UniqueKernelHandle holder(held);
    MessageBoxHand hand;
    Start();
    WaitWhileMessagesRun(200);
    ASSERT_EQ(hand.seen.size(), 1u);
    EXPECT_EQ(hand.seen[0].text, ReadOnlyStoreMessage(store::ReadOnlyReason::kInUse));
    EXPECT_FALSE(hand.seen[0].canCancel);
    EXPECT_GT(hand.seen[0].drawnShare, 0.9);
    EXPECT_TRUE(Registration().IsLoaded());
}

TEST(DataDirectoryChoice, WindowsDirectoryWhenItHoldsTheFilesOrIsWritableElseTheSharedFolder) {
    DataDirectory windows;
    DataDirectory programData;
    EXPECT_EQ(ChooseDataDirectory(windows.Path(), programData.Path()), windows.Path());
    std::wstring withoutSeparator = windows.Path().substr(0, windows.Path().size() - 1);
    EXPECT_EQ(ChooseDataDirectory(withoutSeparator, programData.Path()), windows.Path());

    // A Windows directory this user cannot write: the program's folder under program data.
    const std::wstring unwritable = windows.Path() + L"missing";
    const std::wstring shared = programData.Path() + L"青禾\\";
    EXPECT_EQ(ChooseDataDirectory(unwritable, programData.Path()), shared);
    EXPECT_NE(GetFileAttributesW(shared.c_str()), INVALID_FILE_ATTRIBUTES);
    RemoveDirectoryW(shared.c_str());
}

// --- Main window ---------------------------------------------------------------------------------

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
    WaitWhileMessagesRun(50);
    EXPECT_EQ(MainControl(main_window::kAccountRefreshTimer).Interval(),
              0u);  // it runs once per start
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

// --- Goods list and search
// ------------------------------------------------------------------------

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
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::vector<std::string> lines = SearchLogLines();
        if (lines.size() > earlier) {
            const std::string& line = lines[earlier];
            size_t of = line.find(" of ");
            if (of == std::string::npos) return -1;
            size_t start = line.rfind(' ', of - 1) + 1;
            return std::stoi(line.substr(start, of - start));
        }
        Sleep(20);
    }
    return -1;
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
              StripeTileBitmap(rowHeight, kDefaultStripeColour, kDefaultStripeBackground));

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

TEST_F(ClientTest, LocalFilterStaysInForceAfterAPaipaiSearch) {
    StartRegistered();
    Search(L"女装", L"拍拍网");
    const int allGoods = Goods().ItemCount();
    ASSERT_GT(allGoods, 0);

    Search(L"连衣裙", L"宝贝列表");
    EXPECT_EQ(Program().GoodsList.GoodsTitleFilter, " and title like \"%连衣裙%\"");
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
