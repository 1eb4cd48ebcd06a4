/*
 * Builds and drives the first-run registration window. Creation first fits the explanation to its
 * text, then skins the window with the login picture. The enter button's handler checks the
 * number, writes it to the logon user's row in the local store and hands over to the main window.
 */
#include "app/registration_window.h"
#include "app/registration_window_controls.h"

#include <algorithm>

#include "account/account_rules.h"
#include "app/data_directory.h"
#include "app/main_window.h"
#include "app/program_state.h"
#include "app/registration_rules.h"
#include "forms/message_loop.h"
#include "forms/transparent_label.h"
#include "skin/message_box.h"
#include "skin/window_setups.h"
#include "store/connection.h"
#include "util/gbk.h"
#include "util/vendor_config.h"

namespace qinghe {

namespace {

using forms::ControlDefinition;
using forms::ControlKind;
using forms::Inside;
using forms::kOnWindow;
using namespace registration_window;

constexpr DWORD kSwitchWaitMilliseconds = 100;
constexpr int kHelpLinkGap = 4;   // between the explanation's box and the help link
constexpr int kBottomMargin = 8;  // under the help link

// Same positional layout as the main window's table, with a ninth field for style; the explanation
// text's parent is the group box, so its rectangle is in the box's coordinates.
const ControlDefinition kControls[] = {
    {L"透明标签1",
     ControlKind::TransparentLabel,
     kOnWindow,
     {8, 46, 496, 24},
     L"欢迎使用《青禾》，这是一个省钱又赚钱的神奇平台。"},
    {L"透明标签2",
     ControlKind::TransparentLabel,
     kOnWindow,
     {16, 78, 416, 32},
     L"第一次使用，请先输入您的QQ号码作为今后领钱的凭证："},
    {kMemberNumber,
     ControlKind::EditBox,
     kOnWindow,
     {104, 126, 280, 48},
     {},
     {},
     {},
     forms::kCentred | forms::kIntegerInput,
     {.fontFace = L"宋体",
      .fontHeight = 35,
      .textColour = RGB(0, 0, 255),
      .backColour = RGB(255, 168, 255)}},
    {kEnterButton, ControlKind::Button, kOnWindow, {320, 198, 176, 48}, L"立刻进入程序"},
    {kExplanationGroup, ControlKind::GroupBox, kOnWindow, {8, 256, 496, 88}, L"说明："},
    {kExplanationText,
     ControlKind::TransparentLabel,
     Inside(kExplanationGroup),
     {16, 24, 464, 48},
     L"1、请输入常用的QQ号码，以免忘记QQ密码无法当作凭证。\r\n"
     L"2、激活的QQ号码当作软件的帐号，待提现时，应用激活的QQ号码官方客服发截图认证方可成功提现。\r"
     L"\n"
     L"3、如果只需要消费，不想得到返利，QQ号码可以随便输入一个。"},
    {kHelpLink, ControlKind::HyperLink, kOnWindow, {376, 310, 104, 24}, L"使用帮助"},
};

const forms::FormDefinition kRegistrationForm{
    .caption = L"理性消费 享受生活", .width = 519, .height = 353, .controls = kControls};

}  // namespace

RegistrationWindow::RegistrationWindow() : form_(kRegistrationForm) {
    form_.OnCreated([this] { OnCreated(); });
    form_.On(kEnterButton, forms::ControlEvent::Click,
             [this](const forms::EventDetail&) { Register(); });
}

// The explanation's lines wrap in whatever font the system gives; the box grows until they all
// show, and the help link and the window's bottom edge move down with it.
void RegistrationWindow::FitExplanation() {
    forms::FormControl& text = form_.Control(kExplanationText);
    forms::FormControl& group = form_.Control(kExplanationGroup);
    forms::FormControl& help = form_.Control(kHelpLink);
    // The box only grows: a label that needs 64 pixels in a 48-pixel box gives grow = 16, which is
    // added to both the label and the group; a label already tall enough gives 0.
    const int grow = std::max(0, forms::LabelTextHeight(text.Handle()) - text.Place().height);
    text.SetHeight(text.Place().height + grow);
    group.SetHeight(group.Place().height + grow);

    const DisplayScale& scale = form_.Scale();
    const forms::Bounds box = group.Place();
    forms::Bounds link = help.Place();
    // The link stays where it is unless the grown box would reach it; then it moves to the scaled
    // gap below the box.
    link.y = std::max(link.y, box.y + box.height + scale.Scale(kHelpLinkGap));
    help.SetPlace(link);
    RECT client{};
    GetClientRect(form_.Handle(), &client);
    // At scale 1, a link at y 330 and 24 high, plus the 8-pixel margin, needs 362; a client bottom
    // of 340 gives missing = 22, and the window grows by that much. It never shrinks.
    const int missing = link.y + link.height + scale.Scale(kBottomMargin) - client.bottom;
    if (missing > 0)
        SetWindowPos(form_.Handle(), nullptr, 0, 0, form_.Width(), form_.Height() + missing,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void RegistrationWindow::OnCreated() {
    FitExplanation();
    ProgramState& program = Program();
    skin::SkinEngine& skin = *program.Skin;
    // The skin image comes from the login picture before this window is skinned.
    skin.SetSkinImage(skin::LargeWindowImage(program.LoginImage));
    skin.SetControlOptions(true, 0);
    skin.SkinWindow(form_.Handle(), skin::LargeWindowSetup());
    HWND group = form_.Control(kExplanationGroup).Handle();
    skin.SkinGroupPanel(group);
    InvalidateRect(group, nullptr, TRUE);
    UpdateWindow(group);
    // The vendor's home page.
    form_.Control(kHelpLink).SetLinkAddress(Utf8ToWide(Vendor().forumHost + "/"));
}

void RegistrationWindow::Register() {
    ProgramState& program = Program();
    const std::wstring number = form_.Control(kMemberNumber).Text();
    // The number is checked in its GBK form; a bad number keeps the window open and shows a
    // message.
    if (!IsMemberNumber(WideToGbk(number))) {
        skin::SkinnedMessageBox(form_.Handle(), L"请输入正确的QQ号码", MB_OK);
        return;
    }
    store::Connection connection;
    store::Recordset users;
    // If the store does not open, the window stays as it is, with no message.
    if (!OpenUserRow(connection, users, program.DataFileUtf8(kDatabaseFile),
                     WideToUtf8(program.LogonUserName)))
        return;
    // No row exists for this logon user yet, so a new row is added with the user name as its key.
    if (users.RecordCount() == 0) {
        users.AddNew();
        users.SetField("username", WideToUtf8(program.LogonUserName));
    }
    users.SetField("qq", WideToUtf8(number));
    program.MemberId = number;
    users.Update();
    users.Close();

    // The main window loads before this one is destroyed: the message loop runs until the last
    // window is gone, so the other order could end the program.
    program.Main->Load();
    forms::WaitWhileMessagesRun(kSwitchWaitMilliseconds);
    form_.Destroy();
}

}  // namespace qinghe
