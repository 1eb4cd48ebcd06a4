// The keyboard on real windows under Wine: Enter in the search box searches, and Tab and
// Shift+Tab walk the controls of the registration window and of the goods page in the order a
// user reads them, skipping the controls of the pages not shown.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/app/host_service.h"
#include "tests/app/main_window_fixture.h"

namespace qinghe {
namespace {

using forms::FormControl;
using testing::WaitFor;

// The form control that has the keyboard focus (the edit field of a combo box counts as the box).
std::wstring FocusedControl(forms::Form& form) {
    const HWND focus = GetFocus();
    if (FormControl* control = form.FindControl(focus)) return std::wstring(control->Name());
    if (FormControl* control = form.FindControl(GetParent(focus)))
        return std::wstring(control->Name());
    return L"(none)";
}

// A key pressed where the focus is, as the keyboard would send it, with Shift held or not.
void PressKey(WPARAM key, bool shift = false) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
    PostMessageW(GetFocus(), WM_KEYDOWN, key, 1);
    PostMessageW(GetFocus(), WM_KEYUP, key, 0xC0000001);
    forms::WaitWhileMessagesRun(0);
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
}

// The controls Tab reaches from `first`, in order, until it comes back to `first`.
std::vector<std::wstring> TabRound(forms::Form& form, const wchar_t* first, bool backwards) {
    SetFocus(form.Control(first).Handle());
    std::vector<std::wstring> reached;
    for (int i = 0; i < 20; ++i) {
        PressKey(VK_TAB, backwards);
        reached.push_back(FocusedControl(form));
        if (reached.back() == first) break;
    }
    return reached;
}

class KeyboardTest : public testing::MainWindowTest {};

TEST_F(KeyboardTest, EnterInTheSearchBoxSearches) {
    ASSERT_NO_FATAL_FAILURE(StartRegistered());
    ASSERT_EQ(Goods().ItemCount(), 0);
    SetSearch(L"零食", L"拍拍网");
    SetFocus(MainControl(search_row::kSearchText).Handle());
    ASSERT_EQ(FocusedControl(Main().Form()), search_row::kSearchText);
    PressKey(VK_RETURN);
    EXPECT_TRUE(WaitFor([&] { return Goods().ItemCount() > 0; }));
    // The text stays as typed: no line break went into it.
    EXPECT_EQ(MainControl(search_row::kSearchText).Text(), L"零食");
}

TEST_F(KeyboardTest, TabWalksTheControlsInReadingOrder) {
    Start();
    ASSERT_TRUE(Registration().IsLoaded());
    forms::Form& registration = Registration().Form();
    using namespace registration_window;
    const std::vector<std::wstring> registrationOrder{kEnterButton, kHelpLink, kMemberNumber};
    EXPECT_EQ(TabRound(registration, kMemberNumber, false), registrationOrder);
    const std::vector<std::wstring> registrationBack{kHelpLink, kEnterButton, kMemberNumber};
    EXPECT_EQ(TabRound(registration, kMemberNumber, true), registrationBack);

    SetWindowTextW(registration.Control(kMemberNumber).Handle(), L"12345");
    SendMessageW(registration.Control(kEnterButton).Handle(), BM_CLICK, 0, 0);
    ASSERT_TRUE(Main().IsLoaded());
    ASSERT_NO_FATAL_FAILURE(AwaitFirstGoodsLoad());
    using namespace goods_page;
    const std::vector<std::wstring> goodsPageOrder{
        search_row::kSource, search_row::kSearchButton, kThumbnailSwitch, kShowNonFavourites,
        kShowFavourites,     kClearNonFavourites,       kGoodsList,       search_row::kSearchText};
    EXPECT_EQ(TabRound(Main().Form(), search_row::kSearchText, false), goodsPageOrder);
}

}  // namespace
}  // namespace qinghe
