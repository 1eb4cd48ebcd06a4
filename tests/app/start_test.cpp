// The client's start on real windows under Wine, against the real vendor service on loopback: the
// first start writes the files and opens the registration, a number is refused or registered, a
// later start opens the main window; a store that cannot be opened or written; where the files go.
// Each test runs the program in a data directory of its own.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/data_directory.h"
#include "app/logon_user.h"
#include "app/main_window.h"
#include "app/program_state.h"
#include "app/registration_rules.h"
#include "app/registration_window.h"
#include "app/registration_window_controls.h"
#include "app/registry.h"
#include "app/resource_ids.h"
#include "forms/message_loop.h"
#include "goods/win/goods_list.h"
#include "goods/win/goods_page_controls.h"
#include "store/connection.h"
#include "store/database.h"
#include "tests/app/client_fixture.h"
#include "tests/app/client_test_support.h"
#include "tests/app/gui_test_support.h"
#include "util/gbk.h"
#include "util/vendor_config.h"
#include "util/win/handles.h"
#include "util/win/resource_data.h"
#include "util/win/whole_file.h"

namespace qinghe {
namespace {

using testing::ClientTest;
using testing::DataDirectory;
using testing::MessageBoxHand;
using testing::TextOf;
using testing::WaitFor;

constexpr wchar_t kTestUser[] = L"测试用户";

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
    ASSERT_TRUE(WaitFor("the start to give up with no window left",
                        [] { return forms::Form::LoadedCount() == 0; }));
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
    ASSERT_TRUE(WaitFor("the read-only store's message box and the registration window",
                        [&] { return !hand.seen.empty() && Registration().IsLoaded(); }));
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

}  // namespace
}  // namespace qinghe
