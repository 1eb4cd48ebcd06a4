// Every character shown, at the display's scale (this program runs at 96, 144 and 192 DPI): the
// labels of every window and the program's messages fit their boxes; windows opened again by a
// change of member draw exactly as on a fresh start; the calculator writes amounts out in full
// beside their caption; the withdrawal explanation's group box shows its heading. Screenshots of
// what is checked are saved for a person to look at.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "account/account_actions.h"
#include "account/account_state.h"
#include "account/win/withdrawal_window.h"
#include "account/win/withdrawal_window_controls.h"
#include "forms/transparent_label.h"
#include "goods/purchase_state.h"
#include "goods/win/rebate_calculator_window.h"
#include "skin/message_box.h"
#include "skin/skin_panel.h"
#include "skin/static_controls.h"
#include "tests/app/main_window_fixture.h"
#include "util/gbk.h"
#include "util/win/handles.h"

namespace qinghe {
namespace {

using testing::SaveScreenshot;
using testing::WaitUntilDrawn;

// Reads the DPI the run was set up for from QINGHE_WINE_DPI; when the variable is unset,
// GetEnvironmentVariableW returns 0 and the design DPI is used, so screenshot names and failure
// messages still carry a number.
int RunDpi() {
    wchar_t value[16] = {};
    if (!GetEnvironmentVariableW(L"QINGHE_WINE_DPI", value, 16)) return DisplayScale::kDesignDpi;
    return _wtoi(value);
}

// Puts the DPI into each screenshot's name so runs at different scales keep their own files:
// "withdrawal" at 144 DPI becomes "text-144-withdrawal.png".
std::wstring ShotName(const wchar_t* what) {
    return std::wstring(L"text-") + std::to_wstring(RunDpi()) + L"-" + what + L".png";
}

// How a control's text is drawn: the face and height of its font (none when the font it holds is
// no font any more) and the extent of its text in it.
struct DrawnText {
    // Left empty, with a height of 0, when the control has no font or its handle no longer
    // resolves to one.
    std::wstring face;
    // Taken as stored in the LOGFONT, so a negative value (a character height) is compared as it
    // stands.
    int height = 0;
    SIZE extent{};
    // Compares field by field because SIZE has no equality operator of its own.
    bool operator==(const DrawnText& other) const {
        return face == other.face && height == other.height && extent.cx == other.extent.cx &&
               extent.cy == other.extent.cy;
    }
};

// Lets gtest print a mismatch as face, height and text size instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const DrawnText& drawn) {
    return out << WideToUtf8(drawn.face) << ' ' << drawn.height << "px, text " << drawn.extent.cx
               << " x " << drawn.extent.cy;
}

// Measures the control's current text in the font it reports through WM_GETFONT.
DrawnText DrawnTextOf(HWND control) {
    DrawnText drawn;
    auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    LOGFONTW logical{};
    // GetObjectW fails on a handle that is no longer a font, leaving face and height at their
    // defaults while the extent is still measured.
    if (font && GetObjectW(font, sizeof logical, &logical)) {
        drawn.face = logical.lfFaceName;
        drawn.height = logical.lfHeight;
    }
    const std::wstring text = testing::TextOf(control);
    WindowDc dc(control);
    HGDIOBJ previous = SelectObject(dc.Get(), font);
    GetTextExtentPoint32W(dc.Get(), text.c_str(), static_cast<int>(text.size()), &drawn.extent);
    // Restores the DC's font only when the select succeeded; with a null font nothing was swapped
    // in, and the text is measured in the DC's own font.
    if (previous) SelectObject(dc.Get(), previous);
    return drawn;
}

// Every control of the form that holds a font, by form name, and the window's size.
std::map<std::wstring, DrawnText> DrawnTexts(forms::Form& form) {
    std::map<std::wstring, DrawnText> texts;
    // Stores the window's own size under a key of its own, in the extent, so a reopened window of
    // another size fails the same comparison as a label.
    texts[L"(window)"] = {L"", 0, {form.Width(), form.Height()}};
    // The form and the map travel through LPARAM because the callback is a plain function pointer
    // and the lambda can capture nothing.
    std::pair walk{&form, &texts};
    EnumChildWindows(
        form.Handle(),
        [](HWND control, LPARAM state) -> BOOL {
            auto& [form, texts] =
                *reinterpret_cast<std::pair<forms::Form*, std::map<std::wstring, DrawnText>*>*>(
                    state);
            // Only controls the form owns and that hold a font are kept; keying them by form name
            // lets a reopened window be matched with a fresh one even though every window handle
            // differs.
            if (const forms::FormControl* own = form->FindControl(control))
                if (SendMessageW(control, WM_GETFONT, 0, 0))
                    (*texts)[std::wstring(own->Name())] = DrawnTextOf(control);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&walk));
    return texts;
}

void ExpectSameTexts(const std::map<std::wstring, DrawnText>& fresh,
                     const std::map<std::wstring, DrawnText>& reopened, const char* window) {
    // A differing count catches controls that only one of the two windows has; the loop then
    // checks each fresh name.
    EXPECT_EQ(reopened.size(), fresh.size()) << window;
    for (const auto& [name, drawn] : fresh) {
        auto found = reopened.find(name);
        // ASSERT_NE returns from this helper only, so one missing name still lets the caller's
        // other comparisons run.
        ASSERT_NE(found, reopened.end()) << window << ": " << WideToUtf8(name);
        EXPECT_EQ(found->second, drawn) << window << ": " << WideToUtf8(name) << " reopened";
    }
}

// The transparent labels of a form whose text runs past their box: lines wrapped out of sight
// below it, or a word wider than it.
std::vector<std::string> LabelsCutOff(forms::Form& form, const char* window) {
    std::vector<std::string> cut;
    std::pair walk{&form, &cut};
    EnumChildWindows(
        form.Handle(),
        [](HWND control, LPARAM state) -> BOOL {
            auto& [form, cut] =
                *reinterpret_cast<std::pair<forms::Form*, std::vector<std::string>*>*>(state);
            const forms::FormControl* own = form->FindControl(control);
            // Controls the form does not know, and controls of any other kind, are passed over;
            // returning TRUE keeps the enumeration going.
            if (!own || own->Kind() != forms::ControlKind::TransparentLabel) return TRUE;
            RECT client{};
            GetClientRect(control, &client);
            const RECT text = forms::LabelTextBounds(control);
            // A label lower than a line (the check boxes' captions) still shows its one line.
            TEXTMETRICW metrics{};
            {
                WindowDc dc(control);
                HGDIOBJ previous = SelectObject(
                    dc.Get(), reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
                GetTextMetricsW(dc.Get(), &metrics);
                SelectObject(dc.Get(), previous);
            }
            // With a 13-pixel-high client and a 16-pixel line, 16 is the height allowed, so a
            // one-line check box caption is not reported.
            const int shown = std::max<int>(client.bottom, metrics.tmHeight);
            // Reports text taller than the shown height, or reaching past the client's right edge;
            // the line gives the text's right edge and height against the client's size.
            if (text.bottom - text.top > shown || text.right > client.right)
                cut->push_back(
                    WideToUtf8(own->Name()) + " \"" + WideToUtf8(own->Text()) + "\": text " +
                    std::to_string(text.right) + " x " + std::to_string(text.bottom - text.top) +
                    " in " + std::to_string(client.right) + " x " + std::to_string(client.bottom));
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&walk));
    // The window's name is prefixed only after enumeration, so the callback needs nothing beyond
    // the form and the list.
    for (std::string& line : cut)
        line = std::string(window) + ": " + line;
    return cut;
}

class TextFitTest : public testing::MainWindowTest {
  protected:
    // Changes member through the menu, which unloads the main window and reopens the registration,
    // then registers the given number so the main window is built again.
    void ChangeMember(const std::wstring& number) {
        Main().Menu().ChangeMember();
        ASSERT_TRUE(Registration().IsLoaded());
        ASSERT_FALSE(Main().IsLoaded());
        // Measured before a number is typed, so it matches the fresh measurement, which was also
        // taken on an empty window.
        reopenedRegistration = DrawnTexts(Registration().Form());
        SaveScreenshot(Registration().Form().Handle(), ShotName(L"reopened-registration").c_str());
        SetWindowTextW(Registration().Form().Control(registration_window::kMemberNumber).Handle(),
                       number.c_str());
        // BM_CLICK goes through the button's own handler, as a mouse click would.
        SendMessageW(Registration().Form().Control(registration_window::kEnterButton).Handle(),
                     BM_CLICK, 0, 0);
        ASSERT_TRUE(Main().IsLoaded());
        // The main window is measured only after its first goods load, the same point at which the
        // fresh measurement was taken.
        ASSERT_NO_FATAL_FAILURE(AwaitFirstGoodsLoad());
    }
    // Overwritten by each change of member; holds the registration window as it was when last
    // reopened.
    std::map<std::wstring, DrawnText> reopenedRegistration;
};

TEST_F(TextFitTest, WindowsReopenedByAChangeOfMemberDrawAsOnAFreshStart) {
    Start();
    ASSERT_TRUE(Registration().IsLoaded());
    // Taken before typing, like the measurement in ChangeMember.
    const auto freshRegistration = DrawnTexts(Registration().Form());
    SetWindowTextW(Registration().Form().Control(registration_window::kMemberNumber).Handle(),
                   L"310000111");
    SendMessageW(Registration().Form().Control(registration_window::kEnterButton).Handle(),
                 BM_CLICK, 0, 0);
    ASSERT_TRUE(Main().IsLoaded());
    ASSERT_NO_FATAL_FAILURE(AwaitFirstGoodsLoad());
    const auto freshMain = DrawnTexts(Main().Form());

    // A second change of member checks a window reopened twice, not only once.
    for (const wchar_t* number : {L"310000222", L"310000333"}) {
        ASSERT_NO_FATAL_FAILURE(ChangeMember(number));
        ExpectSameTexts(freshRegistration, reopenedRegistration, "registration");
        ExpectSameTexts(freshMain, DrawnTexts(Main().Form()), "main window");
    }
    // After the reopenings, switches to tab 2, waits for it to be drawn, saves it and checks its
    // labels for cut-off text.
    Main().SwitchTab(2);
    ASSERT_TRUE(WaitUntilDrawn(Main().Form().Handle()));
    SaveScreenshot(Main().Form().Handle(), ShotName(L"reopened-rebate-centre").c_str());
    for (const std::string& line : LabelsCutOff(Main().Form(), "reopened main window"))
        ADD_FAILURE() << line;
}

// The box's text as the skin lays it out, against the box the text has.
struct MessageSeen {
    // The longest text of any Static child of the box.
    std::wstring text;
    // The text's size as the skin lays it out; box is the static's client size.
    SIZE extent{};
    SIZE box{};
    // Set only once a Static with text has been found, so a box that was never examined fails the
    // test.
    bool skinned = false;
    // The distance from the box's top to the static's top, less the skin's caption height; left at
    // 0 when the skin has no record of the box.
    int gapUnderCaptionBand = 0;
};
// Globals because a timer callback receives no data of its own.
MessageSeen messageSeen;
const wchar_t* messageShot = nullptr;

// Runs every 50 ms inside the modal loop of the message box, which dispatches this thread's timer
// messages, until the box appears.
void CALLBACK LookAtMessage(HWND, UINT, UINT_PTR, DWORD) {
    const HWND box = testing::VisibleThreadWindow(L"#32770");
    // Once a text has been recorded, later ticks do nothing, so the box is examined and closed
    // only once.
    if (!box || !messageSeen.text.empty()) return;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const std::wstring text = testing::TextOf(child);
        // Skips anything that is not a Static, and any Static whose text is no longer than the one
        // kept, so the message outlasts the box's shorter statics.
        if (testing::ClassOf(child) != L"Static" || text.size() <= messageSeen.text.size())
            continue;
        RECT client{};
        GetClientRect(child, &client);
        messageSeen = {text, skin::StaticTextExtent(child), {client.right, client.bottom}, true};
        RECT window{}, place{};
        GetWindowRect(box, &window);
        GetWindowRect(child, &place);
        skin::SkinEngine& engine = *Program().Skin;
        if (const skin::SkinWindowRecord* r = engine.Record(engine.IndexOf(box)))
            messageSeen.gapUnderCaptionBand = place.top - window.top - r->CaptionHeight;
    }
    if (messageShot) {
        // Waits for the box to reach the skin's message-box opacity before the screenshot, so the
        // picture is not taken half drawn.
        EXPECT_TRUE(WaitUntilDrawn(box, skin::kMessageBoxOpacity));
        SaveScreenshot(box, messageShot);
    }
    // Posting IDOK closes the box, which lets SkinnedMessageBox return to the test.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
}

TEST_F(TextFitTest, EveryLabelOfEveryWindowAndEveryMessageShowsAllItsText) {
    ASSERT_NO_FATAL_FAILURE(StartRegistered(L"123456789"));
    std::vector<std::string> cut = LabelsCutOff(Main().Form(), "main window");

    AccountState account;
    account.AvailableAmount = 1250;
    skin::SkinPanel panel;
    // The empty callback leaves the window with nothing to run when it asks for one.
    WithdrawalWindow withdrawal(account, Program().MemberId, *Program().Skin, panel, [] {});
    withdrawal.Form().Load(Main().Form().Handle());
    ASSERT_TRUE(withdrawal.Form().IsLoaded());
    ASSERT_TRUE(WaitUntilDrawn(withdrawal.Form().Handle()));
    SaveScreenshot(withdrawal.Form().Handle(), ShotName(L"withdrawal").c_str());
    for (std::string& line : LabelsCutOff(withdrawal.Form(), "withdrawal"))
        cut.push_back(line);
    // Destroyed before the next window is opened, so each check sees one window at a time.
    withdrawal.Form().Destroy();

    PurchaseState purchase;
    purchase.CalcPaidDefault = purchase.CalcPrice = 100;
    purchase.CalcRebate = 8;
    RebateCalculatorWindow calculator(purchase);
    calculator.Form().Load(Main().Form().Handle());
    ASSERT_TRUE(calculator.Form().IsLoaded());
    for (std::string& line : LabelsCutOff(calculator.Form(), "calculator"))
        cut.push_back(line);
    calculator.Form().Destroy();

    // Reopens the registration through the menu, so it is measured as a change of member shows it.
    Main().Menu().ChangeMember();
    ASSERT_TRUE(Registration().IsLoaded());
    for (std::string& line : LabelsCutOff(Registration().Form(), "registration"))
        cut.push_back(line);
    // Every cut-off label is reported together, each with the DPI, rather than stopping at the
    // first.
    for (const std::string& line : cut)
        ADD_FAILURE() << line << " at " << RunDpi() << " DPI";

    // The messages, the longest first: the withdrawal's verification, whose member number the
    // member must use, and the search that could not reach the marketplace.
    const std::wstring messages[] = {
        Utf8ToWide(WithdrawalAcceptedText(
            "123456", {.memberId = "123456789", .serviceQq = "10001", .serviceQq2 = "10002"})),
        L"搜索没有成功：连接不上拍拍网，请检查网络后再试。",
        L"请选择一个商品后再计算实际返利！",
        L"请输入正确的QQ号码",
    };
    for (const std::wstring& message : messages) {
        messageSeen = {};
        const std::wstring shot = ShotName(L"message");
        // Only the first message gets a screenshot, recognised by the element's address; the name
        // string lives only for this pass.
        messageShot = &message == &messages[0] ? shot.c_str() : nullptr;
        const UINT_PTR timer = SetTimer(nullptr, 0, 50, LookAtMessage);
        skin::SkinnedMessageBox(Registration().Form().Handle(), message, MB_OK);
        // The timer is removed once the box has returned, so it never runs against the next
        // message's state.
        KillTimer(nullptr, timer);
        ASSERT_TRUE(messageSeen.skinned) << WideToUtf8(message);
        EXPECT_EQ(messageSeen.text, message);
        EXPECT_LE(messageSeen.extent.cy, messageSeen.box.cy)
            << WideToUtf8(message) << " loses its last line at " << RunDpi() << " DPI";
        EXPECT_LE(messageSeen.extent.cx, messageSeen.box.cx) << WideToUtf8(message);
        // The gap between the caption band and the text grows with the band.
        EXPECT_GE(messageSeen.gapUnderCaptionBand, DisplayScale(RunDpi()).Scale(9) - 1)
            << WideToUtf8(message);
    }
    // Cleared because it pointed into a string that has since gone out of scope.
    messageShot = nullptr;
}

// Dark pixels on the screen in `area` (screen coordinates): text or lines drawn there.
int DarkPixels(const RECT& area) {
    WindowDc screen(nullptr);
    int dark = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const COLORREF c = GetPixel(screen.Get(), x, y);
            if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 110) ++dark;
        }
    return dark;
}

// Gives the window's rectangle in screen coordinates, the same coordinates DarkPixels and GetPixel
// on the screen use.
RECT ScreenRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

TEST_F(TextFitTest, TheCalculatorWritesALongAmountOutBesideItsCaption) {
    ASSERT_NO_FATAL_FAILURE(StartRegistered());
    PurchaseState purchase;
    purchase.CalcPaidDefault = purchase.CalcPrice = 100;
    purchase.CalcRebate = 8;
    RebateCalculatorWindow calculator(purchase);
    calculator.Form().Load(Main().Form().Handle());
    forms::Form& form = calculator.Form();
    ASSERT_TRUE(form.IsLoaded());
    // A 24-digit amount, far too long for a fixed-width number.
    SetWindowTextW(form.Control(L"编辑框1").Handle(), L"119989979959919839679359");
    ASSERT_TRUE(WaitUntilDrawn(form.Handle()));
    SaveScreenshot(form.Handle(), ShotName(L"calculator").c_str());

    const std::wstring result = form.Control(L"透明标签6").Text();
    EXPECT_EQ(result.find_first_of(L"eE"), std::wstring::npos) << WideToUtf8(result);
    // The expected text has 15 significant digits followed by zeros, written out in full with no
    // exponent.
    EXPECT_EQ(result, L"9599198396793590000000 元");
    // The result's text is level with its caption "实际返利金额：", not with "原价：" above.
    const auto middle = [](HWND label) {
        RECT text = forms::LabelTextBounds(label);
        MapWindowPoints(label, nullptr, reinterpret_cast<POINT*>(&text), 2);
        return (text.top + text.bottom) / 2;
    };
    const HWND caption = form.Control(L"透明标签5").Handle();
    const HWND shown = form.Control(L"透明标签6").Handle();
    // The two middles may differ by up to 2 scaled pixels.
    EXPECT_NEAR(middle(shown), middle(caption), form.Scale().Scale(2));
    for (const std::string& line : LabelsCutOff(form, "calculator"))
        ADD_FAILURE() << line;
    form.Destroy();
}

TEST_F(TextFitTest, TheWithdrawalExplanationShowsItsHeadingAndFrame) {
    ASSERT_NO_FATAL_FAILURE(StartRegistered());
    AccountState account;
    skin::SkinPanel panel;
    WithdrawalWindow withdrawal(account, Program().MemberId, *Program().Skin, panel, [] {});
    withdrawal.Form().Load(Main().Form().Handle());
    forms::Form& form = withdrawal.Form();
    ASSERT_TRUE(form.IsLoaded());
    ASSERT_TRUE(WaitUntilDrawn(form.Handle()));
    const HWND group = form.Control(withdrawal_window::kExplanationGroup).Handle();
    const HWND text = form.Control(withdrawal_window::kExplanation).Handle();
    const RECT box = ScreenRect(group);
    const RECT explanation = ScreenRect(text);
    const DisplayScale& scale = form.Scale();
    // The heading "提现说明：" sits in the box's top left, above the explanation.
    const RECT heading{box.left + scale.Scale(4), box.top, box.left + scale.Scale(70),
                       explanation.top};
    // More than twice 12 scaled pixels must be dark, well beyond a stray pixel or two.
    EXPECT_GT(DarkPixels(heading), scale.Scale(12) * 2) << "no heading drawn";
    // The frame's left edge, below the heading, beside the explanation: a line darker than the
    // ground just inside it.
    WindowDc screen(nullptr);
    // Sums the three channels, from 0 for black to 765 for white.
    const auto brightness = [&](int x, int y) {
        const COLORREF c = GetPixel(screen.Get(), x, y);
        return GetRValue(c) + GetGValue(c) + GetBValue(c);
    };
    int framed = 0;
    for (int y = explanation.top; y < explanation.bottom; ++y)
        if (brightness(box.left, y) + 30 < brightness(box.left + scale.Scale(6), y)) ++framed;
    // More than half the explanation's rows must show the frame.
    EXPECT_GT(framed, (explanation.bottom - explanation.top) / 2) << "no frame drawn";
    form.Destroy();
}

}  // namespace
}  // namespace qinghe
