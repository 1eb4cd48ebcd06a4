// The member's rebate account in the client, on real windows under Wine against the real vendor
// service on loopback (a service of these tests' own, see client_service.sh): orders bought through
// the sandbox's buy link and settled by the vendor's admin command show on "返利中心" with their
// totals; queue joins, their payout and the withdrawal window's checks and application agree with
// what the service stored; a second click while a join or an application is on its way changes
// nothing; a stopped or silent service neither hangs the window nor changes the amounts; a late
// answer for a member who left never reaches the next member's window; every failure is said once.
// Winsock before windows.h.
#include "tests/app/loopback_server.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>

#include "account/account_protocol.h"
#include "account/win/account_pages.h"
#include "account/win/account_requests.h"
#include "account/win/withdrawal_window.h"
#include "app/logon_user.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/program_state.h"
#include "app/registration_window.h"
#include "app/registry.h"
#include "forms/message_loop.h"
#include "tests/app/client_test_support.h"
#include "tests/app/gui_test_support.h"
#include "tests/app/host_service.h"
#include "util/gbk.h"
#include "util/vendor_config.h"
#include "util/win/handles.h"
#include "util/win/whole_file.h"

namespace qinghe {
namespace {

using forms::WaitWhileMessagesRun;
using testing::DataDirectory;
using testing::MessageBoxHand;
using testing::Rows;
using testing::RunOnHost;
using testing::ServiceAddress;
using testing::ServiceDirectory;
using testing::ServicePort;
using testing::SilentService;
using testing::WaitFor;
using namespace std::chrono_literals;

// The snapshot request of `member`, as the client writes it.
std::string SnapshotOf(const std::string& member) {
    // Both the loopback servers' Answer and Delay keys and RequestsHolding's search use this exact
    // string, so any change in how the client signs its snapshot request changes every match in
    // these tests at once.
    return SnapshotRequest(member, AccountSign(member, Vendor().signMultiplierAccount));
}

// Requests whose line holds `part`, among a stand-in's.
int RequestsHolding(const testing::LoopbackServer& server, const std::string& part) {
    // Counts lines, not occurrences, because the bool converts to 0 or 1: for the recorded lines
    // "a x", "b" and "x x" with part "x", the count is 2.
    int count = 0;
    for (const std::string& line : server.Requests())
        count += line.find(part) != std::string::npos;
    return count;
}

std::string Admin(const std::string& arguments) {
    // The host service path is single-quoted so the shell reads it as one word. The arguments are
    // appended unquoted, so titles, trade ids and member codes passed here must not hold
    // shell-special characters.
    return RunOnHost("'" QINGHE_HOST_SERVICE "' admin --db service.db " + arguments);
}

// Buys through the sandbox's buy link, as the goods page's buy button does.
std::string BuyThroughLink(int goods, const std::string& memberCode, int pieces) {
    // The body is built first so that Content-Length can be its byte count: "pieces=2" is 8 bytes,
    // which gives "Content-Length: 8".
    const std::string body = "pieces=" + std::to_string(pieces);
    // Uses bash's /dev/tcp to open descriptor 3 for reading and writing to the loopback port.
    // printf turns the \r\n escapes into CRLF and writes a raw HTTP/1.0 request. cat then reads
    // the reply until the connection closes, which HTTP/1.0 does after one answer, and the caller
    // looks for "200" in that text.
    return RunOnHost("exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(ServicePort()) +
                     "\nprintf 'POST /cps/buy.xhtml?commId=" + std::to_string(goods) +
                     "&outInfo=" + memberCode +
                     " HTTP/1.0\\r\\nContent-Type: application/x-www-form-urlencoded\\r\\n"
                     "Content-Length: " +
                     std::to_string(body.size()) + "\\r\\n\\r\\n" + body + "' >&3\ncat <&3");
}

// One import of the sandbox marketplace's order report, as the vendor runs it.
std::string ImportOrders() {
    // The report secret is set only in this command's environment. The URL points the import at
    // the same loopback port, so the report comes from the tests' own service. Callers check the
    // output for "new 1,".
    return RunOnHost("QINGHE_REPORT_SECRET=" QINGHE_TEST_REPORT_SECRET " '" QINGHE_HOST_SERVICE
                     "' import-orders --db service.db --url http://127.0.0.1:" +
                     std::to_string(ServicePort()) + "/cps/orderReport.xhtml");
}

// One tab-separated line of an admin listing whose first cells match.
std::vector<std::string> ListingLine(const std::string& listing, const std::string& start) {
    // rfind(start, 0) can only match at position 0, so it is a prefix test. Callers pass the
    // member followed by a tab, so "310000001" never matches a line for "3100000011". The first
    // matching line wins, and no match returns an empty vector.
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(start, 0) != 0) continue;
        std::vector<std::string> cells;
        std::istringstream cellStream(line);
        // getline drops a trailing empty cell but keeps inner ones: "a\tb\t" gives two cells, and
        // "a\t\tb" gives three, the middle one empty.
        for (std::string cell; std::getline(cellStream, cell, '\t');)
            cells.push_back(cell);
        return cells;
    }
    return {};
}

// A picture of what the screen shows of `window`, as a BMP file beside the service's files.
void SaveScreenshot(HWND window, const std::string& name) {
    // The rectangle is in screen coordinates. It gives both the picture's size and the source
    // origin that BitBlt copies from the screen.
    RECT bounds{};
    GetWindowRect(window, &bounds);
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;
    WindowDc screen(nullptr);
    UniqueMemoryDc copy(CreateCompatibleDC(screen.Get()));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A positive height makes a bottom-up DIB, the row order BMP files store, so the pixels can be
    // written out unchanged. At 32 bits per pixel each row is width*4 bytes with no padding, which
    // is why the size below is width*height*4.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // CreateDIBSection returns the pixel memory through `bits`. That memory belongs to the bitmap
    // and stays readable while `bitmap` lives, which covers the append below.
    UniqueBitmap bitmap(CreateDIBSection(screen.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    {
        // BitBlt draws into whatever bitmap is selected into the memory DC, so the DIB is selected
        // here. The inner scope limits that selection to the copy alone.
        SelectedObject selected(copy.Get(), bitmap.Get());
        BitBlt(copy.Get(), 0, 0, width, height, screen.Get(), bounds.left, bounds.top, SRCCOPY);
    }
    // Finishes any pending GDI drawing before the DIB's memory is read directly rather than
    // through GDI.
    GdiFlush();
    // A 434 by 358 window gives 434 * 358 * 4 = 621,488 pixel bytes.
    const DWORD size = static_cast<DWORD>(width * height * 4);
    BITMAPFILEHEADER header{};
    header.bfType = 0x4D42;  // "BM"
    // The pixels follow the 14-byte file header and the 40-byte info header, so bfOffBits is 54.
    // bfSize adds the pixel bytes, 621,488 in the example above.
    header.bfOffBits = sizeof header + sizeof info.bmiHeader;
    header.bfSize = header.bfOffBits + size;
    // Both headers are copied as raw bytes. This relies on their in-memory layout matching the
    // little-endian BMP file layout.
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    bytes.append(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
    bytes.append(static_cast<const char*>(bits), size);
    WriteWholeFile(ServiceDirectory() + L"\\" + Utf8ToWide(name) + L".bmp", bytes);
}

// Runs `body` inside the modal loop that `open` enters (a click that opens a modal window).
void InsideModalLoop(const std::function<void()>& open, std::function<void()> body) {
    // A static holds the body because a TIMERPROC is a plain function pointer: the captureless
    // lambda converts to one but cannot capture `body`. Only one body can wait at a time, and a
    // second call made before the tick replaces the first.
    static std::function<void()> pending;
    pending = std::move(body);
    // The thread timer is set before open() because open() enters a modal loop that returns only
    // when the window closes. That loop dispatches WM_TIMER, so the body runs inside it after
    // about 50 ms.
    SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
        // Killing the timer on the first tick makes the body run once. std::exchange empties
        // `pending` before the call, so a body that calls InsideModalLoop again stores its own
        // body safely.
        KillTimer(nullptr, id);
        auto run = std::exchange(pending, {});
        if (run) run();
    });
    open();
}

// Runs `body` once, from the first tick of a thread timer at which `ready` holds: inside the wait
// of whatever request is then on its way.
void OnceReady(std::function<bool()> ready, std::function<void()> body) {
    // Uses the same static-callback scheme as InsideModalLoop but opens nothing itself. The timer
    // fires only once some later wait of the caller's dispatches messages.
    static std::function<bool()> pendingReady;
    static std::function<void()> pendingBody;
    pendingReady = std::move(ready);
    pendingBody = std::move(body);
    SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR id, DWORD) {
        // The timer keeps ticking every 20 ms, and `ready` is tested on each tick, until `ready`
        // returns true.
        if (!pendingReady || !pendingReady()) return;
        KillTimer(nullptr, id);
        // `ready` is cleared before the body runs. Any tick dispatched from a message loop inside
        // the body then returns at the first check, so the body cannot start twice.
        pendingReady = {};
        auto run = std::exchange(pendingBody, {});
        run();
    });
}

class AccountClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Stores the same logon user name before every test, so no test depends on whatever name
        // an earlier test or the machine left behind.
        WriteRegistryBytes(kLogonUserNameKey, kLogonUserNameName, REG_SZ,
                           RegistryTextBytes(L"账户测试"));
    }
    void TearDown() override {
        // Skips the teardown when the test failed before StartProgram. Otherwise both windows are
        // destroyed, and the messages their destruction queued are run before the program objects
        // are released.
        if (!ProgramExists()) return;
        Program().Main->Destroy();
        Program().Registration->Destroy();
        WaitWhileMessagesRun(0);
        ReleaseProgramObjects();
    }

    // Starts the program for a new member `number` and opens "返利中心", which starts the first
    // refresh; returns once it has finished.
    void StartMember(const std::wstring& number) {
        // An ASSERT in this void helper only returns from the helper, so callers wrap StartMember
        // in ASSERT_NO_FATAL_FAILURE to stop the test as well.
        StartProgram(GetModuleHandleW(nullptr), data.Path());
        ASSERT_TRUE(Program().Registration->IsLoaded());
        SetWindowTextW(Program().Registration->Form().Control(L"编辑框1").Handle(), number.c_str());
        Click(Program().Registration->Form().Control(L"按钮1"));
        ASSERT_TRUE(Main().IsLoaded());
        // Tab 2 is "返利中心". Switching to it is what starts the first refresh, so the wait below
        // covers that request.
        Main().SwitchTab(2);
        ASSERT_TRUE(WaitForRefresh());
        EXPECT_TRUE(Program().Account.AccountLoaded);
    }

    MainWindow& Main() { return *Program().Main; }
    AccountPages& Account() { return Main().Account(); }
    forms::FormControl& Control(const wchar_t* name) { return Main().Form().Control(name); }
    std::wstring Text(const wchar_t* name) { return Control(name).Text(); }
    // SendMessageW runs the click handler to its end before returning. Tests that need a second
    // press queued while the first one's request waits use PostMessageW instead.
    static void Click(forms::FormControl& control) {
        SendMessageW(control.Handle(), BM_CLICK, 0, 0);
    }

    // Waits until the refresh "时钟2" was started for has run.
    bool WaitForRefresh() {
        // The wait requires both conditions: the timer no longer armed and Account no longer
        // refreshing. A refresh that is still scheduled and one whose request is in flight both
        // count as unfinished.
        return WaitFor(
            [&] { return Control(L"时钟2").Interval() == 0 && !Account().Refreshing(); });
    }
    bool Refresh() {
        // Starts the refresh directly rather than through a tab switch, so a page that is already
        // showing can be reloaded.
        Main().StartAccountRefresh();
        return WaitForRefresh();
    }
    std::vector<std::wstring> PlaceChoices() {
        std::vector<std::wstring> items;
        for (int i = 0; i < Control(L"组合框2").ItemCount(); ++i)
            items.push_back(Control(L"组合框2").ItemText(i));
        return items;
    }
    // Item 0 of "组合框2" is one place, so the index is places minus one.
    void ChoosePlaces(int places) { Control(L"组合框2").Select(places - 1); }

    // Members are built in declaration order, so the OLE scope is set up before the data directory
    // and torn down after it.
    testing::OleScope ole;
    DataDirectory data;
};

// --- The whole money loop ---------------------------------------------------------------------

TEST_F(AccountClientTest, OrdersQueueAndWithdrawalAgreeWithTheService) {
    const std::string member = "310000001";
    // One order through the sandbox's buy link, which reaches the accounts through the
    // marketplace's report once the member is known (here by the order the vendor added); only
    // the vendor's is settled at first.
    ASSERT_NE(BuyThroughLink(100001, member, 2).find("200"), std::string::npos);
    ASSERT_NE(Admin("add-order --member " + member +
                    " --title 连衣裙 --fee 88.50 --commission 45.00 --trade-id T-310-1")
                  .find("added order"),
              std::string::npos);
    // "new 1," means the import found exactly one new order, the one made through the buy link.
    ASSERT_NE(ImportOrders().find("new 1,"), std::string::npos);
    // Settles only the vendor's order by its trade id. The buy-link order stays unsettled, so the
    // unsettled amount checked below is above zero.
    ASSERT_NE(Admin("settle --trade-id T-310-1").find("settled order"), std::string::npos);
    // Records each message box shown while it lives in hand.seen, which later checks count and
    // read.
    MessageBoxHand hand;
    ASSERT_NO_FATAL_FAILURE(StartMember(Utf8ToWide(member)));

    // Per the trailing column note, cell 2 is available, cell 5 is unsettled and cell 7 is places.
    std::vector<std::string> summary = ListingLine(Admin("members"), member + "\t");
    ASSERT_GE(summary.size(),
              8u);  // member code available pending paid-out unsettled orders places
    auto rows = Rows(Control(L"超级列表框2").AsListView());
    ASSERT_EQ(rows.size(), 2u);
    // Label 10 shows the available amount and label 9 the unsettled amount. Labels 11 and 12 stay
    // at zero until a withdrawal is applied for and then paid.
    EXPECT_EQ(Text(L"透明标签10"), Utf8ToWide(summary[2] + " 元"));
    EXPECT_EQ(Text(L"透明标签9"), Utf8ToWide(summary[5] + " 元"));
    EXPECT_EQ(Text(L"透明标签11"), L"0.00 元");
    EXPECT_EQ(Text(L"透明标签12"), L"0.00 元");
    double unsettled = std::stod(summary[5]);
    double rebates = 0, ordered = 0;
    int settledRows = 0;
    for (const auto& row : rows) {
        // Each order row has nine cells: 2 is the order amount, 4 the rebate, 7 the status and 8
        // the trade id. Only the settled row carries T-310-1, so the buy-link row has some other
        // trade id.
        ASSERT_EQ(row.size(), 9u);
        rebates += std::stod(row[4]);
        ordered += std::stod(row[2]);
        settledRows += row[7] == L"已结算";
        EXPECT_EQ(row[7] == L"已结算", row[8] == L"T-310-1") << WideToUtf8(row[8]);
    }
    EXPECT_EQ(settledRows, 1);
    char expected[64];
    // %.2f gives the labels' two decimals. The sums add the vendor order's 45.00 to the buy-link
    // order's rebate.
    snprintf(expected, sizeof expected, "%.2f 元", rebates);
    EXPECT_EQ(Text(L"透明标签26"), Utf8ToWide(expected));
    snprintf(expected, sizeof expected, "%.2f 元", ordered);
    EXPECT_EQ(Text(L"透明标签27"), Utf8ToWide(expected));
    EXPECT_GT(unsettled, 0);
    // Labels 17 to 20 on another page must mirror labels 9 to 12 one for one.
    for (const auto& [from, to] : {std::pair{L"透明标签9", L"透明标签17"},
                                   {L"透明标签10", L"透明标签18"},
                                   {L"透明标签11", L"透明标签19"},
                                   {L"透明标签12", L"透明标签20"}})
        EXPECT_EQ(Text(to), Text(from));

    // Settling the rest moves the buy link's rebate to the available amount.
    ASSERT_NE(Admin("settle --member " + member).find("settled"), std::string::npos);
    ASSERT_TRUE(Refresh());
    summary = ListingLine(Admin("members"), member + "\t");
    EXPECT_EQ(Text(L"透明标签9"), L"0.00 元");
    EXPECT_EQ(Text(L"透明标签10"), Utf8ToWide(summary[2] + " 元"));
    const double available = std::stod(summary[2]);
    ASSERT_GE(available, 45);
    // Each place costs 10, so the choices are available/10 truncated: 57.30 gives 5 choices.
    // Selection 0 means one place.
    EXPECT_EQ(PlaceChoices().size(), static_cast<size_t>(available / 10));
    EXPECT_EQ(Control(L"组合框2").Selection(), 0);
    SaveScreenshot(Main().Form().Handle(), "account-rebates");

    // One place, then three: the fourth place of the queue pays the first one out.
    Main().SwitchTab(3);
    ChoosePlaces(1);
    Click(Control(L"按钮3"));
    ASSERT_TRUE(WaitForRefresh());
    ChoosePlaces(3);
    Click(Control(L"按钮3"));
    ASSERT_TRUE(WaitForRefresh());
    // Two joins give exactly two success boxes. A third box would mean a join reported twice or a
    // refresh failure.
    ASSERT_EQ(hand.seen.size(), 2u);
    for (const auto& seen : hand.seen) {
        EXPECT_EQ(seen.text, L"加入排队成功！！！");
        EXPECT_EQ(seen.caption, L"恭喜");
    }
    summary = ListingLine(Admin("members"), member + "\t");
    // Joining one place and then three gives 4 places in the service's books.
    EXPECT_EQ(summary[7], "4");
    auto places = Rows(Control(L"超级列表框4").AsListView());
    ASSERT_EQ(places.size(), 4u);
    // Only the first place shows as paid out. Places are numbered 1 to 4 in columns 0 and 2, and
    // each shows 20.00元.
    EXPECT_EQ(places[0][4], L"已成功翻钱");
    for (size_t i = 0; i < places.size(); ++i) {
        EXPECT_EQ(places[i][0], std::to_wstring(i + 1));
        EXPECT_EQ(places[i][2], std::to_wstring(i + 1));
        EXPECT_EQ(places[i][3], L"20.00元");
    }
    EXPECT_EQ(Program().Account.QueuePlaceCount, 4);
    EXPECT_EQ(Text(L"透明标签10"), Utf8ToWide(summary[2] + " 元"));
    // 4 places at 10 cost 40. The first place's payout brings in 20. All four places together
    // would bring in 4 × 20 = 80.
    EXPECT_EQ(Text(L"透明标签21"), L"可用金额：" + Text(L"透明标签10") +
                                       L"，排队共支出：40元，翻钱已收入：20元，共可收入：80元。");
    EXPECT_EQ(Text(L"透明标签28"), L"截止当前共有 4 个排号，其中有 1 个排号已经成功得到翻钱。");
    SaveScreenshot(Main().Form().Handle(), "account-queue");

    // The withdrawal window refuses each bad application with its message and accepts a good one.
    Main().SwitchTab(4);
    const std::wstring availableText = Utf8ToWide(summary[2]);
    hand.seen.clear();
    std::wstring acceptedText;
    // The checks must run inside the modal loop, because once the window closes `form` is gone.
    // acceptedText carries the success text out for checks after the loop. An ASSERT here only
    // returns from the lambda, so the test checks again below that the text is set.
    InsideModalLoop(
        [&] { Click(Control(L"按钮4")); },
        [&] {
            WithdrawalWindow* window = Account().OpenWithdrawalWindow();
            ASSERT_TRUE(window);
            forms::Form& form = window->Form();
            EXPECT_EQ(form.Width(), 434);
            EXPECT_EQ(form.Height(), 358);
            EXPECT_EQ(form.Control(L"透明标签4").Text(), availableText);
            EXPECT_NE(form.Control(L"透明标签7").Text().find(L"QQ：800012345进行验证。"),
                      std::wstring::npos);
            struct Case {
                std::wstring amount, account, message;
            } refused[] = {
                {L"999", L"me@pay.cn", L"待提现金额有误！请检查！"},
                {L"9.9999", L"me@pay.cn", L"最少要10元才可以提现！"},
                {L"10.001", L"张三", L"待提现金额最多只能有两位小数！请检查！"},
                {L"10.5", L"张三", L"支付宝帐号还未填写，是不是不要钱了呀？！"},
                {L"10", L"abcd", L"支付宝帐号还未填写，是不是不要钱了呀？！"},
            };
            // The order of the cases shows the order of the checks: "10.001" with an unacceptable
            // account gets the decimals message, so the amount is checked before the account. An
            // account that fails the check gets the not-filled message even when it is not empty.
            // The window stays open after every refusal.
            for (const Case& c : refused) {
                SetWindowTextW(form.Control(L"编辑框1").Handle(), c.amount.c_str());
                SetWindowTextW(form.Control(L"编辑框2").Handle(), c.account.c_str());
                const size_t before = hand.seen.size();
                Click(form.Control(L"按钮1"));
                ASSERT_TRUE(WaitFor([&] { return hand.seen.size() > before; }));
                EXPECT_EQ(hand.seen.back().text, c.message) << WideToUtf8(c.amount);
                EXPECT_TRUE(form.IsLoaded());
            }
            SetWindowTextW(form.Control(L"编辑框1").Handle(), L"10.00");
            SetWindowTextW(form.Control(L"编辑框2").Handle(), L"张三丰");
            const size_t before = hand.seen.size();
            Click(form.Control(L"按钮1"));
            // An accepted application shows one box and closes the window, and both must happen
            // before the wait ends.
            ASSERT_TRUE(WaitFor([&] { return hand.seen.size() > before && !form.IsLoaded(); }));
            EXPECT_EQ(hand.seen.back().caption, L"恭喜！");
            EXPECT_GT(hand.seen.back().drawnShare, 0.5);
            acceptedText = hand.seen.back().text;
        });
    ASSERT_FALSE(acceptedText.empty());
    ASSERT_TRUE(WaitForRefresh());

    std::string listing = Admin("withdrawals");
    std::smatch found;
    // Matches, after a newline: the id digits, the member, the amount 10.00, one account cell, and
    // then the code. Groups 1 and 2 capture the id and the code that pay-withdrawal needs.
    ASSERT_TRUE(std::regex_search(
        listing, found, std::regex("\\n(\\d+)\\t" + member + "\\t10\\.00\\t[^\\t]*\\t(\\w+)\\t")))
        << listing;
    const std::string id = found[1];
    const std::string code = found[2];
    EXPECT_EQ(acceptedText, Utf8ToWide("申请成功！请把验证码：A" + code + "用QQ号：" + member +
                                       "发送给800012345或800067890进行验证"));
    auto applications = Rows(Control(L"超级列表框3").AsListView());
    ASSERT_EQ(applications.size(), 1u);
    EXPECT_EQ(applications[0][2], L"10.00元");
    // The service shows the account masked; only the vendor sees it whole.
    EXPECT_EQ(applications[0][4], L"张*丰");
    // The client shows the service's code with "A" in front, matching the success message above.
    EXPECT_EQ(applications[0][5], Utf8ToWide("A" + code));
    EXPECT_EQ(applications[0][6], L"未提现");
    // The 10.00 stays in "提现申请中" until the vendor pays the application.
    EXPECT_EQ(Text(L"透明标签11"), L"10.00 元");
    SaveScreenshot(Main().Form().Handle(), "account-withdrawals");

    // Paying needs both the id and the code taken from the listing. After the refresh, the
    // application shows as paid and the 10.00 moves to the paid labels.
    ASSERT_NE(Admin("pay-withdrawal --id " + id + " --code " + code).find("paid withdrawal"),
              std::string::npos);
    ASSERT_TRUE(Refresh());
    applications = Rows(Control(L"超级列表框3").AsListView());
    ASSERT_EQ(applications.size(), 1u);
    EXPECT_EQ(applications[0][6], L"已提现");
    EXPECT_EQ(Text(L"透明标签12"), L"10.00 元");
    EXPECT_EQ(Text(L"透明标签20"), L"10.00 元");
}

// --- Clicks while a request is on its way --------------------------------------------------------

TEST_F(AccountClientTest, TwoFastClicksJoinTheQueueOnceAndTwoSubmissionsApplyOnce) {
    const std::string member = "310000002";
    ASSERT_NE(Admin("add-order --member " + member +
                    " --title 零食 --fee 30 --commission 30.00 --trade-id T-310-2")
                  .find("added order"),
              std::string::npos);
    Admin("settle --member " + member);
    MessageBoxHand hand;
    ASSERT_NO_FATAL_FAILURE(StartMember(Utf8ToWide(member)));
    // A settled commission of 30.00 at 10 a place gives 3 choices.
    ASSERT_EQ(PlaceChoices().size(), 3u);

    Main().SwitchTab(3);
    ChoosePlaces(1);
    // Both presses are posted, so the second one waits in the queue while the first press's join
    // is on its way.
    PostMessageW(Control(L"按钮3").Handle(), BM_CLICK, 0, 0);
    PostMessageW(Control(L"按钮3").Handle(), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return !hand.seen.empty(); }));
    ASSERT_TRUE(WaitForRefresh());
    // Lets the second press run now, after the first has finished. A single box, a single place in
    // the books and a single list row show that it changed nothing.
    ASSERT_TRUE(testing::RunQueuedMessages());  // the second press, had it gone through
    EXPECT_EQ(hand.seen.size(), 1u);
    EXPECT_EQ(ListingLine(Admin("members"), member + "\t").at(7), "1");
    EXPECT_EQ(Rows(Control(L"超级列表框4").AsListView()).size(), 1u);

    Main().SwitchTab(4);
    hand.seen.clear();
    InsideModalLoop([&] { Click(Control(L"按钮4")); },
                    [&] {
                        forms::Form& form = Account().OpenWithdrawalWindow()->Form();
                        SetWindowTextW(form.Control(L"编辑框1").Handle(), L"10");
                        SetWindowTextW(form.Control(L"编辑框2").Handle(), L"me@pay.cn");
                        // The same double press for the submission. Only one application may reach
                        // the service's books.
                        PostMessageW(form.Control(L"按钮1").Handle(), BM_CLICK, 0, 0);
                        PostMessageW(form.Control(L"按钮1").Handle(), BM_CLICK, 0, 0);
                        ASSERT_TRUE(WaitFor([&] { return !form.IsLoaded(); }));
                    });
    ASSERT_TRUE(WaitForRefresh());
    EXPECT_EQ(hand.seen.size(), 1u);
    std::string listing = Admin("withdrawals");
    int applications = 0;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);)
        applications += line.find("\t" + member + "\t") != std::string::npos;
    EXPECT_EQ(applications, 1) << listing;
    EXPECT_EQ(Rows(Control(L"超级列表框3").AsListView()).size(), 1u);
}

// --- A service that is gone or silent -----------------------------------------------------------

TEST_F(AccountClientTest, AStoppedOrSilentServiceChangesNothingAndHangsNothing) {
    const std::string member = "310000003";
    // A commission of 25.00 once settled gives 2 place choices, and both must still be offered
    // after each failure.
    Admin("add-order --member " + member + " --title 饰品 --fee 20 --commission 25.00");
    Admin("settle --member " + member);
    MessageBoxHand hand;
    ASSERT_NO_FATAL_FAILURE(StartMember(Utf8ToWide(member)));
    ASSERT_EQ(Text(L"透明标签10"), L"25.00 元");
    Main().SwitchTab(3);
    ChoosePlaces(2);

    // In the first round nothing listens on the port. After Listen(), connections are accepted but
    // nothing answers.
    SilentService silent;
    for (bool listening : {false, true}) {
        if (listening) silent.Listen();
        SCOPED_TRACE(listening ? "silent" : "stopped");
        // A timer of the window keeps ticking while the window waits.
        int ticks = 0;
        // The tick count shows that the window's messages keep running while a request waits,
        // instead of the window freezing.
        Main().Form().OnTimer(L"时钟1", [&] { ++ticks; });
        Control(L"时钟1").SetInterval(50);
        hand.seen.clear();
        ULONGLONG start = GetTickCount64();
        Click(Control(L"按钮3"));
        // Click is synchronous, so `joined` measures the whole failed join attempt, which must
        // stay within the request bound plus 2 seconds.
        ULONGLONG joined = GetTickCount64() - start;
        ASSERT_EQ(hand.seen.size(), 1u);
        EXPECT_EQ(hand.seen[0].text, L"加入排队没有成功，请稍后再试！");
        ASSERT_TRUE(WaitForRefresh());
        ASSERT_EQ(hand.seen.size(), 2u);
        EXPECT_EQ(hand.seen[1].text, L"刷新账户没有成功，显示的仍是上次的账户信息，请稍后再试！");
        Control(L"时钟1").SetInterval(0);
        // The whole round covers the join and then one refresh, each bounded by
        // kAccountRequestBoundMs. The limit is the measured join plus two bounds plus 3 seconds of
        // margin.
        EXPECT_LT(GetTickCount64() - start, 2 * kAccountRequestBoundMs + joined + 3'000);
        EXPECT_LE(joined, kAccountRequestBoundMs + 2'000);
        EXPECT_GT(ticks, 0);
        EXPECT_EQ(Text(L"透明标签10"), L"25.00 元");
        EXPECT_EQ(Text(L"透明标签18"), L"25.00 元");
        EXPECT_EQ(PlaceChoices().size(), 2u);
        EXPECT_TRUE(Rows(Control(L"超级列表框4").AsListView()).empty());
    }
    silent.Close();
}

TEST_F(AccountClientTest, AFailedRefreshKeepsTheLastGoodAccountOnEveryPageAndSaysSoOnce) {
    const std::string member = "310000004";
    // The settled 32.50 gives the available amount. The 4.00 order stays unsettled, so the failed
    // refresh must also keep a nonzero unsettled total.
    Admin("add-order --member " + member + " --title 女装 --fee 50 --commission 32.50");
    Admin("settle --member " + member);
    Admin("add-order --member " + member + " --title 童装 --fee 40 --commission 4.00");
    MessageBoxHand hand;
    ASSERT_NO_FATAL_FAILURE(StartMember(Utf8ToWide(member)));
    // Without a queue place there is nothing to withdraw from.
    Click(Control(L"按钮4"));
    ASSERT_EQ(hand.seen.size(), 1u);
    EXPECT_EQ(hand.seen[0].text, L"最少要加入一个排号才能提现！");
    EXPECT_EQ(hand.seen[0].caption, L"错误");
    EXPECT_FALSE(Account().OpenWithdrawalWindow());

    Main().SwitchTab(3);
    ChoosePlaces(1);
    Click(Control(L"按钮3"));
    ASSERT_TRUE(WaitForRefresh());
    // Joining one place at 10 leaves 32.50 − 10 = 22.50 available.
    ASSERT_EQ(Text(L"透明标签10"), L"22.50 元");
    ASSERT_EQ(Rows(Control(L"超级列表框2").AsListView()).size(), 2u);
    ASSERT_EQ(Rows(Control(L"超级列表框4").AsListView()).size(), 1u);

    // Everything the pages show, to compare after each failed refresh.
    const wchar_t* const kLabels[] = {L"透明标签9",  L"透明标签10", L"透明标签11", L"透明标签12",
                                      L"透明标签26", L"透明标签27", L"透明标签17", L"透明标签18",
                                      L"透明标签19", L"透明标签20", L"透明标签21", L"透明标签28"};
    // Collects the label texts, every row of the three lists and the place choices in a fixed
    // order, so one vector comparison checks every page at once.
    const auto shown = [&] {
        std::vector<std::wstring> texts;
        for (const wchar_t* label : kLabels)
            texts.push_back(Text(label));
        for (const wchar_t* list : {L"超级列表框2", L"超级列表框3", L"超级列表框4"})
            for (const auto& row : Rows(Control(list).AsListView()))
                texts.insert(texts.end(), row.begin(), row.end());
        for (const std::wstring& place : PlaceChoices())
            texts.push_back(place);
        return texts;
    };
    const std::vector<std::wstring> before = shown();

    SilentService stopped;
    for (bool answering : {false, true}) {
        SCOPED_TRACE(answering ? "an answer without the amounts" : "the service stopped");
        // The service's port gives an answer that holds no "[st]", or nothing at all.
        std::optional<testing::LoopbackServer> standIn;
        if (answering) {
            // A loopback server takes the service's port and answers the snapshot with text that
            // lacks the "[st]" pair the refresh needs.
            standIn.emplace(static_cast<u_short>(ServicePort()));
            standIn->Answer(SnapshotOf(member),
                            testing::LoopbackServer::Ok("[kt]99[kt][yt]99[yt]"));
        }
        hand.seen.clear();
        if (answering) hand.ScreenshotNextBox(L"refresh-failed.png");
        ASSERT_TRUE(Refresh());
        ASSERT_EQ(hand.seen.size(), 1u);
        EXPECT_EQ(hand.seen[0].text, L"刷新账户没有成功，显示的仍是上次的账户信息，请稍后再试！");
        EXPECT_EQ(shown(), before);
        EXPECT_EQ(Program().Account.QueuePlaceCount, 1);
        // The state holds amounts in fen: 22.50 元 is 2250.
        EXPECT_EQ(Program().Account.AvailableAmount, 2250);
    }
    // The kept place still lets the member withdraw.
    hand.seen.clear();
    // The kept place must still open the withdrawal window with no error box.
    InsideModalLoop([&] { Click(Control(L"按钮4")); },
                    [&] {
                        ASSERT_TRUE(Account().OpenWithdrawalWindow());
                        Account().OpenWithdrawalWindow()->Form().Destroy();
                    });
    EXPECT_TRUE(hand.seen.empty());

    // Every amount and summary label shows its text in a box captioned by the label beside it.
    const std::pair<const wchar_t*, std::wstring> labels[] = {
        {L"透明标签9", L"未结算金额："},   {L"透明标签10", L"待提现金额："},
        {L"透明标签11", L"提现申请中："},  {L"透明标签12", L"已提现金额："},
        {L"透明标签26", L"总返利："},      {L"透明标签27", L"总订单："},
        {L"透明标签17", L"未结算金额："},  {L"透明标签18", L"待提现金额："},
        {L"透明标签19", L"提现申请中："},  {L"透明标签20", L"已提现金额："},
        {L"透明标签21", L"青禾 - 提示："}, {L"透明标签28", L"青禾 - 提示："},
    };
    // Sets the label's text first, because the box for label 28 must show whatever text the label
    // holds at the moment of the click.
    Control(L"透明标签28").SetText(L"截止当前共有 0 个排号");
    for (const auto& [label, caption] : labels) {
        // Page() is offset by one to get the tab SwitchTab takes, so the label is showing when it
        // is clicked.
        Main().SwitchTab(Control(label).Page() + 1);
        hand.seen.clear();
        // Down and up are both sent at (2,2) inside the label, each synchronously, so the box is
        // already recorded when the checks run.
        SendMessageW(Control(label).Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        SendMessageW(Control(label).Handle(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
        ASSERT_EQ(hand.seen.size(), 1u) << WideToUtf8(label);
        EXPECT_EQ(hand.seen[0].text, Text(label)) << WideToUtf8(label);
        EXPECT_EQ(hand.seen[0].caption, caption) << WideToUtf8(label);
    }
}

// --- One member at a time ------------------------------------------------------------------------

TEST_F(AccountClientTest, ALateAnswerForTheMemberWhoLeftIsDroppedAndTheNewMemberLoadsHisOwn) {
    const std::string first = "310000111";
    const std::string second = "310000222";
    // A stand-in for the service, slow with the first member's snapshot.
    SilentService stopped;
    // A loopback server on the service's port answers each member's snapshot. The first member's
    // answer is held back 4 seconds, so it arrives after the change of member.
    testing::LoopbackServer standIn(static_cast<u_short>(ServicePort()));
    const auto snapshot = [](const char* available, const char* title, const char* fee) {
        return testing::LoopbackServer::Ok(
            std::string("[kt]") + available + "[kt][yt]3.00[yt][st]1.00[st][bii][item_title]" +
            title + "[item_title][real_pay_fee]" + fee +
            "[real_pay_fee][item_num]1[item_num][ucommission]5.55[ucommission][jf]0[jf]"
            "[pay_time]2026-12-01 10:00:00[pay_time][trade_id]T-1[trade_id][yn]False[yn][bii]");
    };
    standIn.Answer(SnapshotOf(first), snapshot("11.11", "first-member-goods", "50.00"));
    standIn.Delay(SnapshotOf(first), 4s);
    standIn.Answer(SnapshotOf(second), snapshot("22.22", "second-member-goods", "80.00"));
    MessageBoxHand hand;

    StartProgram(GetModuleHandleW(nullptr), data.Path());
    ASSERT_TRUE(Program().Registration->IsLoaded());
    SetWindowTextW(Program().Registration->Form().Control(L"编辑框1").Handle(),
                   Utf8ToWide(first).c_str());
    Click(Program().Registration->Form().Control(L"按钮1"));
    ASSERT_TRUE(Main().IsLoaded());
    // While the first member's snapshot is on its way: 更改会员, and the second member registers.
    bool changed = false;
    // Runs inside the wait of the first member's refresh. The member is changed and the second
    // member registers there, while the first answer is still due.
    OnceReady([&] { return Account().Refreshing(); },
              [&] {
                  Main().Menu().ChangeMember();
                  ASSERT_FALSE(Main().IsLoaded());
                  RegistrationWindow& registration = *Program().Registration;
                  SetWindowTextW(registration.Form().Control(L"编辑框1").Handle(),
                                 Utf8ToWide(second).c_str());
                  Click(registration.Form().Control(L"按钮1"));
                  ASSERT_TRUE(Main().IsLoaded());
                  changed = true;
              });
    // Switching to tab 2 starts the first member's refresh. OnceReady's timer fires inside that
    // request's wait.
    Main().SwitchTab(2);
    // The late answer has come and gone.
    ASSERT_TRUE(WaitFor([&] { return changed && !Account().Refreshing(); }));
    // The first snapshot was sent exactly once, so its late answer was not asked for again after
    // the change.
    ASSERT_EQ(RequestsHolding(standIn, SnapshotOf(first)), 1);
    EXPECT_EQ(testing::TextOf(Main().Form().Handle()), Utf8ToWide("青禾——会员号：" + second));
    // The cleared labels read "0.00元" without a space, unlike the loaded form "22.22 元". So these
    // checks show that nothing from the late answer was ever written.
    for (const wchar_t* label : {L"透明标签9", L"透明标签10", L"透明标签11", L"透明标签12",
                                 L"透明标签26", L"透明标签27", L"透明标签18"})
        EXPECT_EQ(Text(label), L"0.00元") << WideToUtf8(label);
    EXPECT_TRUE(Rows(Control(L"超级列表框2").AsListView()).empty());
    EXPECT_FALSE(Program().Account.AccountLoaded);
    EXPECT_EQ(Program().Account.AvailableAmount, 0);

    // The new member's first look at 返利中心 asks for his own account.
    Main().SwitchTab(2);
    ASSERT_TRUE(WaitForRefresh());
    EXPECT_EQ(RequestsHolding(standIn, SnapshotOf(second)), 1);
    EXPECT_EQ(Text(L"透明标签10"), L"22.22 元");
    EXPECT_EQ(Text(L"透明标签27"), L"80.00 元");
    const auto orders = Rows(Control(L"超级列表框2").AsListView());
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0][1], L"second-member-goods");
    EXPECT_TRUE(hand.seen.empty());
    testing::SaveScreenshot(Main().Form().Handle(), L"member-change.png");
}

// --- Every failure of a withdrawal said ----------------------------------------------------------

TEST_F(AccountClientTest, AWithdrawalTheServiceDoesNotAcceptIsSaidOnceAndSentOnce) {
    const std::string member = "310000005";
    Admin("add-order --member " + member + " --title 箱包 --fee 60 --commission 40.00");
    Admin("settle --member " + member);
    MessageBoxHand hand;
    ASSERT_NO_FATAL_FAILURE(StartMember(Utf8ToWide(member)));
    Main().SwitchTab(3);
    ChoosePlaces(1);
    Click(Control(L"按钮3"));
    ASSERT_TRUE(WaitForRefresh());
    // The settled 40.00 less one place at 10 leaves 30.00.
    ASSERT_EQ(Text(L"透明标签10"), L"30.00 元");
    Main().SwitchTab(4);
    hand.seen.clear();

    InsideModalLoop(
        [&] { Click(Control(L"按钮4")); },
        [&] {
            forms::Form& form = Account().OpenWithdrawalWindow()->Form();
            HWND amount = form.Control(L"编辑框1").Handle();
            HWND account = form.Control(L"编辑框2").Handle();
            // The amount box takes a decimal number only, as the calculator's do.
            testing::Type(amount, L"20元");
            EXPECT_EQ(form.Control(L"编辑框1").Text(), L"20");

            // Finer than a fen: refused here, nothing sent.
            SetWindowTextW(amount, L"10.123");
            SetWindowTextW(account, L"me@pay.cn");
            Click(form.Control(L"按钮1"));
            ASSERT_EQ(hand.seen.size(), 1u);
            EXPECT_EQ(hand.seen[0].text, L"待提现金额最多只能有两位小数！请检查！");

            SetWindowTextW(amount, L"10.50");
            SilentService stopped;
            // "stopped" leaves nothing answering the port. "refusing" answers every other path
            // with 400. "silent" would accept, but only 4 seconds after the client's bound has
            // passed. Each must yield the same single refusal box.
            for (const char* service : {"stopped", "refusing", "silent"}) {
                SCOPED_TRACE(service);
                std::optional<testing::LoopbackServer> standIn;
                if (std::string(service) != "stopped") {
                    standIn.emplace(static_cast<u_short>(ServicePort()));
                    if (std::string(service) == "refusing") {
                        standIn->AnswerOtherPaths(
                            "HTTP/1.1 400 Bad Request\r\nContent-Length: 7\r\nConnection: close\r\n"
                            "\r\nrefused");
                        hand.ScreenshotNextBox(L"withdrawal-refused.png");
                    } else {
                        // It would accept, but only long after the client stopped waiting.
                        standIn->AnswerOtherPaths(testing::LoopbackServer::Ok("8K2Fok"));
                        standIn->DelayOtherPaths(std::chrono::milliseconds(kAccountRequestBoundMs) +
                                                 4s);
                    }
                }
                hand.seen.clear();
                Click(form.Control(L"按钮1"));
                ASSERT_TRUE(WaitFor([&] { return !hand.seen.empty(); }))
                    << "waited for the message that the application was not accepted";
                EXPECT_EQ(hand.seen[0].text, L"提现申请没有被受理，请检查后再试！");
                EXPECT_GT(hand.seen[0].drawnShare, 0.5);
                EXPECT_TRUE(form.IsLoaded());
                // The stopped round has no loopback server whose requests could be counted.
                if (!standIn) continue;
                // Nothing goes again by itself: one application, one message.
                WaitWhileMessagesRun(kAccountRequestBoundMs + 1'000);
                EXPECT_EQ(hand.seen.size(), 1u);
                EXPECT_EQ(RequestsHolding(*standIn, "/newxzb/tj.asp"), 1);
            }
            form.Destroy();
        });
    // Nothing reached the service's books, and the amounts are the service's.
    EXPECT_EQ(Admin("withdrawals").find("\t" + member + "\t"), std::string::npos);
    // 3000 fen is the 30.00 available. Nothing is held as pending.
    EXPECT_EQ(Program().Account.AvailableAmount, 3000);
    EXPECT_EQ(Program().Account.PendingAmount, 0);
}

}  // namespace
}  // namespace qinghe
