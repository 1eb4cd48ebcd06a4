// The client's purchase and promotion, its rebate calculator, both pop-up menus from every place
// they pop up, the tray icon and the skin picture change, on real windows under Wine against the
// real vendor service. What the program would open is seen through the address opener.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <utility>

#include "app/data_directory.h"
#include "app/logon_user.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/program_state.h"
#include "app/registration_window.h"
#include "app/registry.h"
#include "app/vendor_addresses.h"
#include "forms/message_loop.h"
#include "goods/promotion_text.h"
#include "goods/win/goods_list.h"
#include "goods/win/goods_purchase.h"
#include "imaging/encoders.h"
#include "store/connection.h"
#include "store/statement.h"
#include "tests/app/client_test_support.h"
#include "tests/app/gui_test_support.h"
#include "util/gbk.h"
#include "util/vendor_config.h"
#include "util/win/open_address.h"
#include "util/win/whole_file.h"

namespace qinghe {
namespace {

using forms::WaitWhileMessagesRun;
using testing::DataDirectory;
using testing::MessageBoxHand;
using testing::SaveScreenshot;
using testing::TextOf;

// Runs `act` once `ready` holds, from a timer of whatever message loop runs then (a modal
// window's, a dialog's): the hand a test puts into a window that is open while the program waits.
class ModalHand {
  public:
    // Keeps both callbacks and checks them later from a timer, so `ready` and `act` may capture
    // locals of the test that outlives the modal call they wait for.
    ModalHand(std::function<bool()> ready, std::function<void()> act)
        : ready_(std::move(ready)), act_(std::move(act)) {
        // Only one hand works at a time. A second one made while another lives takes over
        // `current`, and either destructor sets it back to null.
        current = this;
        // With no window, the timer's WM_TIMER carries the callback itself, so any loop on this
        // thread that dispatches messages (a modal form's, a dialog's, a menu's) calls Look every
        // 30 ms.
        timer_ = SetTimer(nullptr, 0, 30, Look);
    }
    // Kills the timer before clearing `current`, so no tick after this point finds a hand whose
    // callbacks are gone.
    ~ModalHand() {
        KillTimer(nullptr, timer_);
        current = nullptr;
    }
    ModalHand(const ModalHand&) = delete;
    ModalHand& operator=(const ModalHand&) = delete;
    // Tests check this once the modal call has returned. It stays false if the awaited window
    // never appeared, or was already gone by the time a tick came.
    bool acted = false;

  private:
    // Runs at most once: `acted` is set before `act_` runs, because `act_` sends messages and
    // clicks buttons. A tick dispatched by a loop nested inside that work would otherwise start it
    // a second time.
    static void CALLBACK Look(HWND, UINT, UINT_PTR, DWORD) {
        if (!current || current->acted || !current->ready_()) return;
        current->acted = true;
        current->act_();
    }
    static inline ModalHand* current = nullptr;
    std::function<bool()> ready_;
    std::function<void()> act_;
    // With a null window, SetTimer picks the id itself; this is the id KillTimer needs.
    UINT_PTR timer_;
};

// Reads the Unicode text on the clipboard. It returns an empty string when there is none, and a
// marker text when another process holds the clipboard, so the comparison fails and shows why.
std::wstring ClipboardText() {
    std::wstring text;
    if (!OpenClipboard(nullptr)) return L"(clipboard busy)";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        // The text is copied into `text` while the memory is locked, because the pointer is only
        // valid until GlobalUnlock.
        text = static_cast<const wchar_t*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

// A JPEG of one colour, as a user's own picture would be.
std::string SolidJpeg(COLORREF colour) {
    Gdiplus::Bitmap bitmap(320, 240, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics graphics(&bitmap);
        graphics.Clear(
            Gdiplus::Color(255, GetRValue(colour), GetGValue(colour), GetBValue(colour)));
    }
    imaging::Bytes bytes = imaging::SaveToBytes(bitmap, imaging::kJpegFormat);
    return std::string(bytes.begin(), bytes.end());
}

// JPEG shifts colours a little, so a margin of 60 is used. For example, RGB(220, 20, 20) passes,
// since 220 > 80 on both counts, and a grey such as RGB(120, 120, 120) fails.
bool Reddish(COLORREF colour) {
    return GetRValue(colour) > GetGValue(colour) + 60 && GetRValue(colour) > GetBValue(colour) + 60;
}

class PurchaseMenusTest : public ::testing::Test {
  protected:
    // A logon user name is in the registry before any start. Every address the program would open
    // is recorded in `opened` instead of being opened.
    void SetUp() override {
        WriteRegistryBytes(kLogonUserNameKey, kLogonUserNameName, REG_SZ,
                           RegistryTextBytes(L"测试用户"));
        ReplaceAddressOpener([this](const std::wstring& address) { opened.push_back(address); });
    }
    // Stops the program before restoring the opener, so that nothing opened while shutting down
    // reaches a real opener.
    void TearDown() override {
        Stop();
        ReplaceAddressOpener({});
    }

    void Start() { StartProgram(GetModuleHandleW(nullptr), data.Path()); }
    void Stop() { testing::StopProgram(); }
    // "时钟2", started by "刷新", stops at its one tick.
    ::testing::AssertionResult RefreshTicked() {
        return testing::WaitFor("the one tick of \"时钟2\"",
                                [this] { return Main().Form().Control(L"时钟2").Interval() == 0; });
    }
    // Types the member number and clicks the registration form's button, as a user would.
    void Register(const std::wstring& number) {
        forms::Form& form = Program().Registration->Form();
        SetWindowTextW(form.Control(L"编辑框1").Handle(), number.c_str());
        SendMessageW(form.Control(L"按钮1").Handle(), BM_CLICK, 0, 0);
    }
    // Registered, with the goods of a PaiPai search in the list.
    void StartWithGoods() {
        Start();
        ASSERT_TRUE(Program().Registration->IsLoaded());
        Register(L"12345");
        ASSERT_TRUE(Main().IsLoaded());
        ASSERT_TRUE(testing::WaitFor("the first goods list load (\"时钟1\" fires once)", [&] {
            return Main().Form().Control(L"时钟1").Interval() == 0;
        }));
        forms::Form& form = Main().Form();
        SetWindowTextW(form.Control(L"宝贝搜索").Handle(), L"女装");
        SendMessageW(form.Control(L"按钮1").Handle(), BM_CLICK, 0, 0);
        ASSERT_GE(Goods().ItemCount(), 3);
    }

    MainWindow& Main() { return *Program().Main; }
    HWND MainHandle() { return Main().Form().Handle(); }
    // Returns a fresh view of the list control on each call, so it always reflects the form as it
    // is now.
    forms::ListViewControl Goods() { return Main().Form().Control(L"超级列表框1").AsListView(); }
    // Gives null for a window the skin does not hold. Callers check for that.
    skin::SkinWindowRecord* SkinRecordOf(HWND window) {
        return Program().Skin->Record(Program().Skin->IndexOf(window));
    }
    // Uses a fixed x of 200 and the vertical middle of the item's bounds. For example, a row
    // spanning 40 to 60 gives (200, 50).
    POINT RowPoint(int item) {
        RECT row{};
        ListView_GetItemRect(Goods().Handle(), item, &row, LVIR_BOUNDS);
        return {200, (row.top + row.bottom) / 2};
    }
    // Writes each (field, statement literal) into the stored goods the list shows at `item` and
    // reloads the list, which shows only what the store holds; gives the row's place after it.
    int RewriteShownGoods(int item,
                          std::initializer_list<std::pair<std::string_view, std::string>> fields) {
        // Column 0 holds the id, which is the key for both the update and for finding the row
        // again after the reload.
        const std::wstring id = Goods().Cell(item, 0);
        {
            // The connection is closed at the end of this block, before the list reloads from the
            // store.
            store::Connection connection;
            EXPECT_TRUE(connection.Open(Program().DataFileUtf8(kDatabaseFile),
                                        Vendor().databasePassword.Reveal()));
            // Each literal goes into the statement as it is. Text must arrive already quoted with
            // QuoteText; numbers come bare, as in the calculator cases.
            for (const auto& [field, literal] : fields)
                EXPECT_TRUE(connection.Execute("update list_mocang set " + std::string(field) +
                                               "=" + literal + " where id=" + WideToUtf8(id)));
        }
        Main().Goods()->ReloadGoodsList();
        // The reload may move the goods, so the row is found again by its id. If the id is
        // missing, a failure is added and 0 is returned so the test can go on.
        for (int row = 0; row < Goods().ItemCount(); ++row) {
            if (Goods().Cell(row, 0) == id) return row;
        }
        ADD_FAILURE() << "goods " << WideToUtf8(id) << " no longer shown";
        return 0;
    }
    // `current` becomes the row the user chose last among the selected `items`.
    void Select(std::initializer_list<int> items, int current) {
        // Index -1 clears the selection on every row first. That way `Select({}, -1)` leaves
        // nothing chosen at all.
        ListView_SetItemState(Goods().Handle(), -1, 0, LVIS_SELECTED);
        for (int item : items)
            ListView_SetItemState(Goods().Handle(), item, LVIS_SELECTED, LVIS_SELECTED);
        ListView_SetSelectionMark(Goods().Handle(), current);
    }

    // Keys for a pop-up menu of `items`: down to `text` (the arrows pass over separators), then
    // Enter. Posted before the menu opens, they wait in the queue for its loop.
    void PostMenuChoice(const std::vector<forms::MenuItem>& items, std::wstring_view text) {
        // Counts the entries that are not separators, up to and including `text`. For the context
        // menu and "推广赚返利", that is 4 downs: "购买", "计算实际返利", "加入收藏", then the item, with the
        // separator skipped. The first Down lights the first item. A text that is not there counts
        // every entry.
        int downs = 0;
        for (const forms::MenuItem& entry : items) {
            if (entry.text.empty()) continue;
            ++downs;
            if (entry.text == text) break;
        }
        // The menu's loop runs on this thread and reads the same queue, so keys posted to the main
        // window reach the menu once it opens.
        for (int i = 0; i < downs; ++i)
            PostMessageW(MainHandle(), WM_KEYDOWN, VK_DOWN, 0);
        PostMessageW(MainHandle(), WM_KEYDOWN, VK_RETURN, 0);
    }
    // A right click on a row and `text` chosen from "右键菜单".
    void ChooseFromContextMenu(int item, std::wstring_view text) {
        POINT at = RowPoint(item);
        // The list looks for the release while it decides between click and drag.
        PostMessageW(Goods().Handle(), WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        PostMenuChoice(Main().Goods()->ContextMenu(), text);
        // Sent, not posted: the press opens the menu, and the call returns only after the menu and
        // whatever its command opened have closed.
        SendMessageW(Goods().Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
        // Runs whatever the menu command left in the queue before the test looks at the result.
        WaitWhileMessagesRun(0);
    }

    // The places "下拉菜单" pops up from.
    enum class MenuPlace { CaptionButton, ClientArea, TrayRightClick, TrayMenuKey };
    // The caption button is clicked 10 by 5 pixels inside the bounds the skin records for it. The
    // tray cases send the tray callback with the mouse message as lParam, as the shell would.
    void PopUpProgramMenu(MenuPlace place) {
        HWND window = MainHandle();
        switch (place) {
            case MenuPlace::CaptionButton: {
                skin::SkinWindowRecord* record = SkinRecordOf(window);
                ASSERT_NE(record, nullptr);
                for (const skin::CaptionButton& button : record->CaptionButtons) {
                    if (button.kind != skin::CaptionButtonKind::MainMenu) continue;
                    LPARAM at = MAKELPARAM(static_cast<int>(button.bounds.X) + 10,
                                           static_cast<int>(button.bounds.Y) + 5);
                    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
                    SendMessageW(window, WM_LBUTTONUP, 0, at);
                    return;
                }
                // FAIL returns from this function, so the case does not fall into the next one.
                FAIL() << "no menu button in the caption";
            }
            case MenuPlace::ClientArea:
                // Between the navigation bar and the logo: the window itself, no control.
                SendMessageW(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(540, 80));
                return;
            case MenuPlace::TrayRightClick:
                SendMessageW(window, forms::kTrayCallbackMessage, forms::kTrayIconId, WM_RBUTTONUP);
                return;
            case MenuPlace::TrayMenuKey:
                SendMessageW(window, forms::kTrayCallbackMessage, forms::kTrayIconId,
                             WM_CONTEXTMENU);
                return;
        }
    }
    void ChooseFromProgramMenu(MenuPlace place, std::wstring_view text) {
        // The keys are posted before the menu pops up, since PopUpProgramMenu returns only after
        // the menu has closed.
        PostMenuChoice(Main().Menu().Items(), text);
        PopUpProgramMenu(place);
    }

    // Filled by the replaced opener, in the order the program asked for the addresses.
    std::vector<std::wstring> opened;
    testing::OleScope ole;
    // Gives each test its own data directory. Start passes it to the program, and the skin test
    // reads and writes files in it.
    DataDirectory data;
};

// --- Purchase and promotion ----------------------------------------------------------------------

TEST_F(PurchaseMenusTest, PurchaseOpensTheCurrentRowsAddressAndOnlyAWebAddress) {
    StartWithGoods();
    {
        MessageBoxHand hand;
        Main().Purchase()->Purchase();  // nothing chosen after the reload
        // Exactly one box is expected, with no Cancel button, and nothing is opened.
        ASSERT_EQ(hand.seen.size(), 1u);
        EXPECT_EQ(hand.seen[0].text, L"请选择要购买的宝贝!");
        EXPECT_FALSE(hand.seen[0].canCancel);
    }
    EXPECT_TRUE(opened.empty());

    // Sends the same messages a real double click produces on row 1: down, up, double click, up.
    // The double click is what buys.
    POINT at = RowPoint(1);
    SendMessageW(Goods().Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    SendMessageW(Goods().Handle(), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    SendMessageW(Goods().Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    SendMessageW(Goods().Handle(), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    ASSERT_EQ(opened.size(), 1u);
    // The address opened is exactly the text in column 1 of the row, and it points at the
    // service's item page.
    EXPECT_EQ(opened[0], Goods().Cell(1, 1));
    EXPECT_TRUE(opened[0].starts_with(Utf8ToWide(testing::ServiceAddress() + "/cps/item.xhtml")));

    // Rows 0 and 2 are selected with row 2 chosen last, so only row 2's address may be opened.
    Select({0, 2}, 2);
    ChooseFromContextMenu(2, L"购买");
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], Goods().Cell(2, 1));

    // An address that is not a web page is never handed on, however it got into the list.
    int row = 2;
    // `row` is carried over because each rewrite may move the goods. Two addresses that are not
    // web addresses are tried, and `opened` must still hold only the two earlier ones.
    for (const char* address : {"file:///C:/windows/notepad.exe", "C:\\windows\\notepad.exe"}) {
        row = RewriteShownGoods(row, {{"url", store::QuoteText(address)}});
        Select({row}, row);
        // Checks that the list really shows the rewritten address, so a refusal here comes from
        // Purchase and not from the list.
        ASSERT_EQ(Goods().Cell(row, 1), Utf8ToWide(address));
        Main().Purchase()->Purchase();
    }
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(PurchaseMenusTest, PromotionShowsTheCurrentRowsTextAndGuardsItsAddress) {
    StartWithGoods();
    {
        MessageBoxHand hand;
        // Nothing selected and no current row.
        Select({}, -1);
        Main().Purchase()->Promote();
        ASSERT_EQ(hand.seen.size(), 1u);
        EXPECT_EQ(hand.seen[0].text, L"请选择要推广的商品！");
    }
    // A Chinese title, and several rows selected: the current one counts.
    const int row = RewriteShownGoods(2, {{"title", store::QuoteText("韩版 修身连衣裙")}});
    // Several rows are selected, with `row` repeated and chosen last. The promotion must use `row`
    // alone.
    Select({0, 1, 2, row}, row);
    const std::wstring address = Goods().Cell(row, 1);
    // Price comes from column 3 and sales from column 6. The next check pins the text that
    // PromotionText makes from them.
    const std::string expected = PromotionText({.title = "韩版 修身连衣裙",
                                                .priceText = WideToUtf8(Goods().Cell(row, 3)),
                                                .salesText = WideToUtf8(Goods().Cell(row, 6)),
                                                .address = WideToUtf8(address)});
    EXPECT_EQ(expected, "拍拍网热销商品推荐：韩版 修身连衣裙 ，只要 " +
                            WideToUtf8(Goods().Cell(row, 3)) + " ，最近共卖出 " +
                            WideToUtf8(Goods().Cell(row, 6)) + "。\r\n\r\n购买地址：" +
                            WideToUtf8(address));

    forms::Form& link = Main().Purchase()->Link().Form();
    // The clipboard is preset so that a copy which does nothing would leave "earlier" and fail the
    // check.
    testing::PutOnClipboard(L"earlier");
    // Everything is read inside the modal loop, because the window and its controls are gone once
    // the context-menu call returns.
    struct Seen {
        std::wstring caption, text, statusAtStart, afterDelete, afterTypingBack, afterCopy;
        std::wstring clipboard;
        int width = 0, height = 0;
        bool skinned = false, ownerDisabled = false;
    } seen;
    ModalHand hand([&] { return link.IsLoaded(); },
                   [&] {
                       HWND edit = link.Control(L"编辑框1").Handle();
                       HWND status = link.Control(L"透明标签1").Handle();
                       seen.caption = link.Caption();
                       seen.width = link.Width();
                       seen.height = link.Height();
                       seen.skinned = SkinRecordOf(link.Handle()) != nullptr;
                       seen.ownerDisabled = !IsWindowEnabled(MainHandle());
                       seen.text = TextOf(edit);
                       seen.statusAtStart = TextOf(status);
                       SaveScreenshot(link.Handle(), L"link_window.png");
                       // The last character of the address goes, then comes back.
                       const int end = GetWindowTextLengthW(edit);
                       // Selects the last character of the edit box and replaces it with nothing,
                       // which is a delete the way the edit box itself does it.
                       SendMessageW(edit, EM_SETSEL, end - 1, end);
                       SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L""));
                       seen.afterDelete = TextOf(status);
                       const std::wstring last(1, address.back());
                       // Putting the same character back restores the text. The expectations below
                       // still want the warning shown, which means the warning stays once given.
                       SendMessageW(edit, EM_REPLACESEL, TRUE,
                                    reinterpret_cast<LPARAM>(last.c_str()));
                       seen.afterTypingBack = TextOf(status);
                       SendMessageW(link.Control(L"按钮1").Handle(), BM_CLICK, 0, 0);
                       seen.afterCopy = TextOf(status);
                       seen.clipboard = ClipboardText();
                       // Closing the window ends its modal loop, which lets ChooseFromContextMenu
                       // return.
                       SendMessageW(link.Handle(), WM_CLOSE, 0, 0);
                   });
    ChooseFromContextMenu(row, L"推广赚返利");
    ASSERT_TRUE(hand.acted);
    EXPECT_FALSE(link.IsLoaded());
    EXPECT_EQ(seen.caption, L"请不要修改购买地址，否则收不到返利。");
    EXPECT_EQ(seen.width, 460);
    EXPECT_EQ(seen.height, 280);
    EXPECT_TRUE(seen.skinned);
    EXPECT_TRUE(seen.ownerDisabled);  // modal over the main window
    EXPECT_EQ(seen.text, Utf8ToWide(expected));
    EXPECT_EQ(seen.statusAtStart, L"");
    EXPECT_EQ(seen.afterDelete, L"错误，购买地址不能修改！");
    EXPECT_EQ(seen.afterTypingBack, L"错误，购买地址不能修改！");
    EXPECT_EQ(seen.afterCopy, L"已复制到剪贴板。");
    EXPECT_EQ(seen.clipboard, Utf8ToWide(expected));
    // The address of the promoted row is kept in the program's state after the window closes.
    EXPECT_EQ(Program().Purchase.PromotionAddress, WideToUtf8(address));
}

TEST_F(PurchaseMenusTest, CopyClosesTheWindowWhenCloseAfterCopyIsTicked) {
    StartWithGoods();
    Select({1}, 1);
    forms::Form& link = Main().Purchase()->Link().Form();
    testing::PutOnClipboard(L"earlier");
    struct {
        // Each value starts as the opposite of what is expected, so a hand that never ran fails
        // every check.
        bool tickedAtStart = true, tickedByLabel = false, untickedAgain = true;
        bool closedByCopy = false;
        std::wstring clipboard;
    } seen;
    ModalHand hand([&] { return link.IsLoaded(); },
                   [&] {
                       forms::FormControl& box = link.Control(L"选择框1");
                       seen.tickedAtStart = box.Checked();
                       // The title is the user's to change: no warning for it.
                       HWND edit = link.Control(L"编辑框1").Handle();
                       // The caret is placed at the start and text is inserted before the title.
                       // The title is not guarded, so the status label must stay empty.
                       SendMessageW(edit, EM_SETSEL, 0, 0);
                       SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"好货！"));
                       EXPECT_EQ(TextOf(link.Control(L"透明标签1").Handle()), L"");
                       HWND label = link.Control(L"透明标签2").Handle();
                       auto press = [&] {
                           // Clicks the label at (2, 2). The expectations below show that each
                           // click toggles "选择框1": one click ticks it, and two more leave it
                           // ticked again.
                           SendMessageW(label, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
                           SendMessageW(label, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
                       };
                       press();
                       seen.untickedAgain = !box.Checked();
                       press();
                       press();
                       seen.tickedByLabel = box.Checked();
                       // With the box ticked, the copy also closes the window, so the form must be
                       // unloaded straight after the click.
                       SendMessageW(link.Control(L"按钮1").Handle(), BM_CLICK, 0, 0);
                       seen.closedByCopy = !link.IsLoaded();
                       seen.clipboard = ClipboardText();
                   });
    Main().Purchase()->Promote();
    ASSERT_TRUE(hand.acted);
    EXPECT_FALSE(seen.tickedAtStart);
    EXPECT_FALSE(seen.untickedAgain);
    EXPECT_TRUE(seen.tickedByLabel);
    EXPECT_TRUE(seen.closedByCopy);
    // The text typed in front of the title reaches the clipboard, and it still ends with row 1's
    // address.
    EXPECT_TRUE(seen.clipboard.starts_with(L"好货！拍拍网热销商品推荐："));
    EXPECT_TRUE(seen.clipboard.ends_with(Goods().Cell(1, 1)));
    // The main window is enabled again once the modal window has closed.
    EXPECT_TRUE(IsWindowEnabled(MainHandle()));
}

// --- Rebate calculator ---------------------------------------------------------------------------

TEST_F(PurchaseMenusTest, CalculatorScalesTheRebateWithTheTypedAmount) {
    StartWithGoods();
    {
        MessageBoxHand hand;
        Select({}, -1);
        Main().Purchase()->CalculateRebate();
        ASSERT_EQ(hand.seen.size(), 1u);
        EXPECT_EQ(hand.seen[0].text, L"请选择一个商品后再计算实际返利！");
    }
    struct Case {
        // Stored as bare numeric literals. Going by the cases, q1 holds the price and q2 holds the
        // rebate.
        const char *price, *rebate;  // as stored
        std::wstring startAmount, startResult, rebateLabel, priceLabel;
        std::vector<std::pair<std::wstring, std::wstring>> typed;  // amount → result
    } cases[] = {
        {"100",
         "8",
         L"100",
         L"8 元",
         L"原价返利：8元",
         L"原价：100元",
         {{L"75", L"6 元"}, {L"33.33", L"2.67 元"}, {L"", L"0 元"}}},
        {"100", "0", L"100", L"0 元", L"原价返利：0元", L"原价：100元", {{L"75", L"0 元"}}},
        {"8", "1", L"8", L"1 元", L"原价返利：1元", L"原价：8元", {{L"1", L"0.13 元"}}},
        {"0",
         "5",
         L"0",
         L"原价为0，无法计算",
         L"原价返利：5元",
         L"原价：0元",
         {{L"10", L"原价为0，无法计算"}}},
    };
    forms::Form& calculator = Main().Purchase()->Calculator().Form();
    // The first case opens the calculator from the context menu and takes the screenshot. The rest
    // call CalculateRebate directly, so both ways in are covered.
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.price);
        // Row 0 is rewritten in every case, and the place it moves to after the reload is
        // selected.
        const int row = RewriteShownGoods(0, {{"q1", c.price}, {"q2", c.rebate}});
        Select({row}, row);
        std::vector<std::wstring> results;
        struct {
            std::wstring caption, amount, result, rebateLabel, priceLabel, typedLetters;
            int width = 0, height = 0;
        } seen;
        // The table expects rebate × amount ÷ price, shown to two places. For example, 8 × 75 ÷
        // 100 = 6, 8 × 33.33 ÷ 100 = 2.6664 shown as 2.67, and 1 × 1 ÷ 8 = 0.125 shown as 0.13. A
        // price of 0 gives a message instead of a result.
        ModalHand hand([&] { return calculator.IsLoaded(); },
                       [&] {
                           HWND amount = calculator.Control(L"编辑框1").Handle();
                           HWND result = calculator.Control(L"透明标签6").Handle();
                           seen.caption = calculator.Caption();
                           seen.width = calculator.Width();
                           seen.height = calculator.Height();
                           seen.amount = TextOf(amount);
                           seen.result = TextOf(result);
                           seen.rebateLabel = TextOf(calculator.Control(L"透明标签3").Handle());
                           seen.priceLabel = TextOf(calculator.Control(L"透明标签4").Handle());
                           if (first) SaveScreenshot(calculator.Handle(), L"calculator.png");
                           for (const auto& [typed, expected] : c.typed) {
                               // Setting the text changes the edit box at once, and the result is
                               // read straight after each amount.
                               SetWindowTextW(amount, typed.c_str());
                               results.push_back(TextOf(result));
                           }
                           SetWindowTextW(amount, L"");
                           // The text is cleared first, so the check sees only the typed keys. Of
                           // "1x2", only the digits may be kept.
                           testing::Type(amount, L"1x2");  // letters are refused
                           seen.typedLetters = TextOf(amount);
                           SendMessageW(calculator.Control(L"按钮1").Handle(), BM_CLICK, 0, 0);
                       });
        if (first)
            ChooseFromContextMenu(row, L"计算实际返利");
        else
            Main().Purchase()->CalculateRebate();
        first = false;
        ASSERT_TRUE(hand.acted);
        EXPECT_FALSE(calculator.IsLoaded());  // "确定" closes it
        EXPECT_EQ(seen.caption, L"计算实际应返利的金额");
        EXPECT_EQ(seen.width, 380);
        EXPECT_EQ(seen.height, 250);
        EXPECT_EQ(seen.amount, c.startAmount);
        EXPECT_EQ(seen.result, c.startResult);
        EXPECT_EQ(seen.rebateLabel, c.rebateLabel);
        EXPECT_EQ(seen.priceLabel, c.priceLabel);
        EXPECT_EQ(seen.typedLetters, L"12");
        std::vector<std::wstring> expected;
        for (const auto& typed : c.typed)
            expected.push_back(typed.second);
        EXPECT_EQ(results, expected);
    }
}

// --- Menus and tray ------------------------------------------------------------------------------

TEST_F(PurchaseMenusTest, ProgramMenuHasItsItemsInOrder) {
    StartWithGoods();
    // Empty texts are the separators, in their places.
    const std::vector<std::wstring_view> expected = {
        L"更改会员", L"客服QQ",     L"",         L"换肤", L"刷新",
        L"",         L"下载新版本", L"使用帮助", L"",     L"退出程序"};
    std::vector<std::wstring_view> items;
    for (const forms::MenuItem& item : Main().Menu().Items())
        items.push_back(item.text);
    EXPECT_EQ(items, expected);
    std::vector<std::wstring_view> context;
    for (const forms::MenuItem& item : Main().Goods()->ContextMenu())
        context.push_back(item.text);
    EXPECT_EQ(context, (std::vector<std::wstring_view>{L"购买", L"计算实际返利", L"加入收藏", L"",
                                                       L"推广赚返利", L"", L"删除"}));
}

TEST_F(PurchaseMenusTest, ProgramMenuCommandsWorkFromEveryPlaceItPopsUp) {
    StartWithGoods();
    const std::wstring chat = Utf8ToWide(ServiceChatAddress(Vendor().serviceQq));
    const std::wstring download = Utf8ToWide(NewVersionAddress(Vendor().forumHost));
    const std::wstring help = Utf8ToWide(HelpAddress(Vendor().forumHost, Vendor().forumFormToken));
    EXPECT_EQ(chat,
              L"tencent://message/?uin=" + Utf8ToWide(Vendor().serviceQq) + L"&Site=青禾&Menu=yes");

    struct Command {
        const wchar_t* item;
        std::wstring address;  // empty: "刷新"
    } commands[] = {
        {L"客服QQ", chat}, {L"下载新版本", download}, {L"使用帮助", help}, {L"刷新", {}}};
    // Every command is tried from each of the four places the menu pops up.
    for (MenuPlace place : {MenuPlace::CaptionButton, MenuPlace::ClientArea,
                            MenuPlace::TrayRightClick, MenuPlace::TrayMenuKey}) {
        for (const Command& command : commands) {
            SCOPED_TRACE(::testing::Message()
                         << static_cast<int>(place) << " " << WideToUtf8(command.item));
            // Both the record and "时钟2" are reset before each choice. A stale address or a stale
            // interval of 1 would otherwise pass the next check.
            opened.clear();
            Main().Form().Control(L"时钟2").SetInterval(0);
            ChooseFromProgramMenu(place, command.item);
            if (command.address.empty()) {
                EXPECT_TRUE(opened.empty());
                EXPECT_EQ(Main().Form().Control(L"时钟2").Interval(), 1u);
                EXPECT_TRUE(RefreshTicked());
            } else {
                // One address exactly, opened once.
                EXPECT_EQ(opened, std::vector<std::wstring>{command.address});
            }
        }
    }
    // The download and help pages are there on the vendor's forum.
    for (const std::wstring& page : {download, help})
        EXPECT_TRUE(page.starts_with(Utf8ToWide(testing::ServiceAddress() + "/")));
}

// The texts of the pop-up menu on the screen, read from its window while it is open.
std::vector<std::wstring> ShownMenuItems(HWND menuWindow) {
    // The menu window hands over its menu. Each entry's text is read by position, and separators
    // come back as empty text. Texts longer than 63 characters would be cut.
    HMENU menu = reinterpret_cast<HMENU>(SendMessageW(menuWindow, MN_GETHMENU, 0, 0));
    std::vector<std::wstring> items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t text[64] = {};
        GetMenuStringW(menu, i, text, 64, MF_BYPOSITION);
        items.push_back(text);
    }
    return items;
}

TEST_F(PurchaseMenusTest, BothMenusShowTheirItemsInOrderAtTheMouse) {
    StartWithGoods();
    // Both menus are expected to open with their corner at the cursor. That holds for the tray and
    // caption-button places too.
    SetCursorPos(300, 300);
    struct Shown {
        std::vector<std::wstring> items;
        POINT topLeft{};
    };
    auto showMenu = [&](std::function<void()> popUp, const wchar_t* screenshot) {
        Shown shown;
        // A visible window of the system's pop-up menu class means the menu is open. Its items and
        // place are read, then a posted Escape closes it through the menu's own loop.
        ModalHand hand([] { return testing::VisibleThreadWindow(L"#32768") != nullptr; },
                       [&] {
                           HWND menu = testing::VisibleThreadWindow(L"#32768");
                           shown.items = ShownMenuItems(menu);
                           RECT bounds{};
                           GetWindowRect(menu, &bounds);
                           shown.topLeft = {bounds.left, bounds.top};
                           if (screenshot) SaveScreenshot(menu, screenshot);
                           PostMessageW(MainHandle(), WM_KEYDOWN, VK_ESCAPE, 0);
                       });
        popUp();
        // Runs what the menu's closing left queued, so the next pop-up starts from a quiet queue.
        WaitWhileMessagesRun(0);
        EXPECT_TRUE(hand.acted);
        return shown;
    };
    const std::vector<std::wstring> programItems = {
        L"更改会员", L"客服QQ",     L"",         L"换肤", L"刷新",
        L"",         L"下载新版本", L"使用帮助", L"",     L"退出程序"};
    const std::vector<std::wstring> contextItems = {
        L"购买", L"计算实际返利", L"加入收藏", L"", L"推广赚返利", L"", L"删除"};
    for (MenuPlace place : {MenuPlace::CaptionButton, MenuPlace::ClientArea,
                            MenuPlace::TrayRightClick, MenuPlace::TrayMenuKey}) {
        SCOPED_TRACE(static_cast<int>(place));
        Shown shown = showMenu([&] { PopUpProgramMenu(place); },
                               place == MenuPlace::CaptionButton ? L"program_menu.png" : nullptr);
        EXPECT_EQ(shown.items, programItems);
        EXPECT_EQ(shown.topLeft.x, 300);
        EXPECT_EQ(shown.topLeft.y, 300);
    }
    Select({0}, 0);
    POINT at = RowPoint(0);
    Shown context = showMenu(
        [&] {
            // The same post-release-then-send-press order as ChooseFromContextMenu, but with no
            // keys queued, so the menu just opens.
            PostMessageW(Goods().Handle(), WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
            SendMessageW(Goods().Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
        },
        L"context_menu.png");
    EXPECT_EQ(context.items, contextItems);
}

TEST_F(PurchaseMenusTest, TrayClickTogglesTheWindowWhichKeepsRunningWhileHidden) {
    StartWithGoods();
    HWND window = MainHandle();
    auto tray = [&](UINT mouseMessage) {
        SendMessageW(window, forms::kTrayCallbackMessage, forms::kTrayIconId, mouseMessage);
    };
    ASSERT_TRUE(IsWindowVisible(window));
    // A left release on the tray icon toggles the window. The form stays loaded while hidden.
    tray(WM_LBUTTONUP);
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_TRUE(Main().IsLoaded());
    tray(WM_LBUTTONDBLCLK);  // nothing
    EXPECT_FALSE(IsWindowVisible(window));

    // Its timers run on while hidden: "刷新" from the tray menu starts "时钟2", whose tick stops
    // it.
    ChooseFromProgramMenu(MenuPlace::TrayRightClick, L"刷新");
    // The interval set by "刷新", even though the window is hidden.
    EXPECT_EQ(Main().Form().Control(L"时钟2").Interval(), 1u);
    EXPECT_TRUE(RefreshTicked());
    EXPECT_FALSE(IsWindowVisible(window));

    tray(WM_LBUTTONUP);
    EXPECT_TRUE(IsWindowVisible(window));
    tray(WM_LBUTTONDBLCLK);
    EXPECT_TRUE(IsWindowVisible(window));
    tray(WM_LBUTTONUP);
    EXPECT_FALSE(IsWindowVisible(window));
}

TEST_F(PurchaseMenusTest, ExitFromTheTrayMenuWhileHiddenEndsTheProgramWithCodeZero) {
    // With the "threadsafe" style, the child process runs the test binary again up to this point.
    // It then has a program of its own to start and end.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit code 3 means the tray click did not hide the window. Exit code 4 means "退出程序" returned
    // without ending the process. Only code 0 passes.
    EXPECT_EXIT(
        {
            StartWithGoods();
            SendMessageW(MainHandle(), forms::kTrayCallbackMessage, forms::kTrayIconId,
                         WM_LBUTTONUP);
            if (IsWindowVisible(MainHandle())) std::_Exit(3);
            ChooseFromProgramMenu(MenuPlace::TrayRightClick, L"退出程序");
            std::_Exit(4);  // still running
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(PurchaseMenusTest, ChangeOfMemberOpensTheRegistrationFirstThenClosesTheMainWindow) {
    StartWithGoods();
    bool mainStillThereWhenRegistrationCame = false;
    // Records, when the registration appears, whether the main window is still loaded at that
    // moment.
    ModalHand hand([] { return Program().Registration->IsLoaded(); },
                   [&] { mainStillThereWhenRegistrationCame = Program().Main->IsLoaded(); });
    ChooseFromProgramMenu(MenuPlace::CaptionButton, L"更改会员");
    EXPECT_TRUE(hand.acted);
    EXPECT_TRUE(mainStillThereWhenRegistrationCame);
    ASSERT_TRUE(Program().Registration->IsLoaded());
    EXPECT_FALSE(Main().IsLoaded());
    // The account is unloaded along with the main window.
    EXPECT_FALSE(Program().Account.AccountLoaded);

    Register(L"67890");
    ASSERT_TRUE(Main().IsLoaded());
    // Registering again brings back a main window with the new member number in its caption.
    EXPECT_EQ(Main().Form().Caption(), L"青禾——会员号：67890");

    // Closing the registration without registering leaves no window: the program ends.
    ChooseFromProgramMenu(MenuPlace::ClientArea, L"更改会员");
    ASSERT_TRUE(Program().Registration->IsLoaded());
    // Closing the registration window, with no main window behind it, must leave no form loaded.
    SendMessageW(Program().Registration->Form().Handle(), WM_CLOSE, 0, 0);
    WaitWhileMessagesRun(0);
    EXPECT_EQ(forms::Form::LoadedCount(), 0);
}

// --- Skin picture --------------------------------------------------------------------------------

// What the test's hand does in the open-file dialog: types `path` and opens it, or cancels.
struct FileDialogHand {
    // An empty path means the hand presses Cancel.
    std::wstring path;  // empty: Cancel
    std::wstring title, filter;
    bool shown = false;
};

// Called from ModalHand's tick while the file dialog is open. It records that the dialog was seen,
// its title and the first entry of its filter combo box.
void ActInFileDialog(FileDialogHand& hand) {
    HWND dialog = testing::VisibleThreadWindow(L"#32770");
    hand.shown = true;
    hand.title = TextOf(dialog);
    wchar_t filter[128] = {};
    SendMessageW(GetDlgItem(dialog, 0x470), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(filter));
    hand.filter = filter;
    if (hand.path.empty()) {
        // The command is posted rather than sent, so this timer callback returns before the dialog
        // closes and the dialog's own loop handles it.
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    SetWindowTextW(GetDlgItem(dialog, 0x47C), hand.path.c_str());
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

TEST_F(PurchaseMenusTest, NewSkinPictureBecomesMainJpgAndTheBackgroundAndStays) {
    StartWithGoods();
    // The starting picture. Every refused change must leave its bytes in main.jpg.
    const std::string original = ReadWholeFile(data.File(L"main.jpg")).value();
    const std::string red = SolidJpeg(RGB(220, 20, 20));
    ASSERT_TRUE(WriteWholeFile(data.File(L"red.jpg"), red));
    // The background shows between the navigation bar and the logo.
    auto background = [&] {
        RedrawWindow(MainHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        WaitWhileMessagesRun(0);
        skin::SkinWindowRecord* record = SkinRecordOf(MainHandle());
        // Redraws the window, runs the messages, then reads one pixel of the skin's background DC
        // at (540, 300). It returns CLR_INVALID when there is no record or no DC.
        return record && record->BackDC ? GetPixel(record->BackDC.Dc(), 540, 300) : CLR_INVALID;
    };
    const COLORREF before = background();
    // A start that was already reddish would make the final check mean nothing.
    ASSERT_FALSE(Reddish(before));

    auto changeSkin = [&](FileDialogHand& choice) {
        ModalHand hand([] { return testing::VisibleThreadWindow(L"#32770") != nullptr; },
                       [&] { ActInFileDialog(choice); });
        ChooseFromProgramMenu(MenuPlace::CaptionButton, L"换肤");
        EXPECT_TRUE(choice.shown);
    };
    // Checks that a refused change left everything as it was: the file, the loaded picture, the
    // painted background, and no main.jpg.new left behind.
    auto unchanged = [&] {
        EXPECT_EQ(ReadWholeFile(data.File(L"main.jpg")), original);
        EXPECT_EQ(Program().MainImage.size(), original.size());
        EXPECT_FALSE(FileExists(data.File(L"main.jpg.new")));
        EXPECT_EQ(background(), before);
    };

    FileDialogHand cancel;
    changeSkin(cancel);
    EXPECT_EQ(cancel.title, L"选择一张漂亮的图片作为背景图：");
    EXPECT_EQ(cancel.filter, L"*.jpg");
    unchanged();

    {
        // A file another program keeps to itself cannot be copied: nothing changes.
        HANDLE locked = CreateFileW(data.File(L"red.jpg").c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(locked, INVALID_HANDLE_VALUE);
        // The failed copy must also pass without any message box.
        MessageBoxHand none;
        FileDialogHand unreadable{.path = data.File(L"red.jpg"), .title = {}, .filter = {}};
        changeSkin(unreadable);
        CloseHandle(locked);
        EXPECT_TRUE(none.seen.empty());
        unchanged();
    }

    FileDialogHand chosen{.path = data.File(L"red.jpg"), .title = {}, .filter = {}};
    changeSkin(chosen);
    // The chosen file's bytes replace main.jpg, and no main.jpg.new is left behind.
    EXPECT_EQ(ReadWholeFile(data.File(L"main.jpg")), red);
    EXPECT_FALSE(FileExists(data.File(L"main.jpg.new")));
    EXPECT_EQ(std::string(Program().MainImage.begin(), Program().MainImage.end()), red);
    EXPECT_EQ(Program().Skin->Settings().SkinImage.size(), red.size());
    // Taking a new picture also sets the skin's accent colour and transparent controls, as these
    // checks expect.
    EXPECT_EQ(Program().Skin->Settings().AccentColour, RGB(81, 174, 81));
    EXPECT_TRUE(Program().Skin->Settings().TransparentControls);
    EXPECT_TRUE(Reddish(background())) << std::hex << background();

    // The next start keeps the user's picture.
    Stop();
    Start();
    ASSERT_TRUE(Main().IsLoaded());
    EXPECT_EQ(std::string(Program().MainImage.begin(), Program().MainImage.end()), red);
    EXPECT_TRUE(Reddish(background()));
}

}  // namespace
}  // namespace qinghe
