// A test that drives the program from its start on real windows, registered as a member, with the
// main window's controls at hand: each test runs the program in a data directory of its own and
// ends it afterwards.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/logon_user.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/program_state.h"
#include "app/registration_window.h"
#include "app/registration_window_controls.h"
#include "app/registry.h"
#include "forms/message_loop.h"
#include "goods/win/goods_page_controls.h"
#include "search/win/search_row_controls.h"
#include "tests/app/client_test_support.h"
#include "tests/app/gui_test_support.h"
#include "util/win/open_address.h"

namespace qinghe::testing {

class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteRegistryBytes(kLogonUserNameKey, kLogonUserNameName, REG_SZ,
                           RegistryTextBytes(L"测试用户"));
        ReplaceAddressOpener([](const std::wstring&) {});
    }
    void TearDown() override {
        StopProgram();
        ReplaceAddressOpener({});
    }

    void Start() { StartProgram(GetModuleHandleW(nullptr), data.Path()); }
    RegistrationWindow& Registration() { return *Program().Registration; }
    MainWindow& Main() { return *Program().Main; }
    forms::FormControl& MainControl(const wchar_t* name) { return Main().Form().Control(name); }
    forms::ListViewControl Goods() { return MainControl(goods_page::kGoodsList).AsListView(); }
    // The text of the main window's status item `item` (1-based).
    std::wstring Status(int item) {
        skin::SkinEngine* skin = Program().Skin.get();
        skin::SkinWindowRecord* record = skin->Record(skin->IndexOf(Main().Form().Handle()));
        return record ? record->StatusItems.at(item - 1).text : L"(not skinned)";
    }

    // Starts, registers `number` and waits for the first goods list load.
    void StartRegistered(const std::wstring& number = L"12345") {
        Start();
        ASSERT_TRUE(Registration().IsLoaded());
        SetWindowTextW(Registration().Form().Control(registration_window::kMemberNumber).Handle(),
                       number.c_str());
        SendMessageW(Registration().Form().Control(registration_window::kEnterButton).Handle(),
                     BM_CLICK, 0, 0);
        ASSERT_TRUE(Main().IsLoaded());
        AwaitFirstGoodsLoad();
    }
    // "时钟1" fills the goods list once, a moment after the main window opens; then it is drawn.
    void AwaitFirstGoodsLoad() {
        ASSERT_TRUE(WaitFor("the first goods list load (\"时钟1\" fires once)", [&] {
            return MainControl(goods_page::kFirstLoadTimer).Interval() == 0;
        }));
        ASSERT_TRUE(WaitUntilDrawn(Main().Form().Handle()));
    }
    // "宝贝搜索" gets `text`, "组合框1" the source.
    void SetSearch(const std::wstring& text, const wchar_t* source) {
        SetWindowTextW(MainControl(search_row::kSearchText).Handle(), text.c_str());
        SendMessageW(MainControl(search_row::kSource).Handle(), CB_SELECTSTRING,
                     static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(source));
    }
    // … then "立刻搜索".
    void Search(const std::wstring& text, const wchar_t* source) {
        SetSearch(text, source);
        SendMessageW(MainControl(search_row::kSearchButton).Handle(), BM_CLICK, 0, 0);
    }

    OleScope ole;
    DataDirectory data;
};

}  // namespace qinghe::testing
