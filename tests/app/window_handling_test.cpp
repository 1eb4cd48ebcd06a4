// The main window as a shopper handles it: maximised and restored by its caption button, its shape
// and back buffer always the size of the window and the goods list whole inside its page; brought
// back from the minimised state by the tray icon or by a click on its strip.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/logon_user.h"
#include "app/main_window.h"
#include "app/main_window_controls.h"
#include "app/program.h"
#include "app/program_state.h"
#include "app/registration_window.h"
#include "app/registration_window_controls.h"
#include "app/registry.h"
#include "forms/message_loop.h"
#include "goods/win/goods_page_controls.h"
#include "skin/skin_engine.h"
#include "tests/app/client_test_support.h"
#include "tests/app/gui_test_support.h"
#include "tests/skin/caption_click.h"
#include "util/win/handles.h"

namespace qinghe {
namespace {

class WindowHandlingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteRegistryBytes(kLogonUserNameKey, kLogonUserNameName, REG_SZ,
                           RegistryTextBytes(L"窗口用户"));
        StartProgram(GetModuleHandleW(nullptr), data.Path());
        ASSERT_TRUE(Program().Registration->IsLoaded());
        forms::Form& registration = Program().Registration->Form();
        SetWindowTextW(registration.Control(registration_window::kMemberNumber).Handle(), L"12345");
        SendMessageW(registration.Control(registration_window::kEnterButton).Handle(), BM_CLICK, 0,
                     0);
        ASSERT_TRUE(Program().Main->IsLoaded());
        window = Program().Main->Form().Handle();
        ASSERT_TRUE(AwaitCovered());
    }
    void TearDown() override { testing::StopProgram(); }

    ::testing::AssertionResult AwaitCovered() {
        return testing::WaitFor(
            "the skin to cover the window (shape and back buffer)", [this] { return Covered(); },
            5'000);
    }

    skin::SkinWindowRecord& Record() {
        return *Program().Skin->Record(Program().Skin->IndexOf(window));
    }
    SIZE Extent() const {
        RECT bounds{};
        GetWindowRect(window, &bounds);
        return {bounds.right - bounds.left, bounds.bottom - bounds.top};
    }
    // The window's shape and back buffer both cover the whole window, and it has been drawn.
    bool Covered() {
        const SIZE extent = Extent();
        UniqueRegion region(CreateRectRgn(0, 0, 0, 0));
        RECT box{};
        if (GetWindowRgn(window, region.Get()) == ERROR) return false;
        GetRgnBox(region.Get(), &box);
        const skin::SkinWindowRecord& r = Record();
        return box.right == extent.cx && box.bottom == extent.cy && r.BackDC.Width() == extent.cx &&
               r.BackDC.Height() == extent.cy && !r.NeedsRender;
    }
    // The goods list lies wholly inside its page, so its frame shows on all four sides.
    bool ListInsidePage() {
        HWND list = Program().Main->Form().Control(goods_page::kGoodsList).Handle();
        HWND page = GetParent(list);
        RECT listRect{}, pageRect{};
        GetWindowRect(list, &listRect);
        GetClientRect(page, &pageRect);
        MapWindowPoints(page, nullptr, reinterpret_cast<POINT*>(&pageRect), 2);
        RECT inside{};
        return IntersectRect(&inside, &listRect, &pageRect) && EqualRect(&inside, &listRect);
    }
    void ClickMaximizeButton() {
        skin::testing::ClickCaptionButton(window, Record(),
                                          skin::CaptionButtonKind::MaximizeRestore);
    }

    testing::DataDirectory data;
    HWND window = nullptr;
};

TEST_F(WindowHandlingTest, MaximiseAndRestoreKeepTheShapeBufferAndListFrameWhole) {
    const SIZE normal = Extent();
    ASSERT_TRUE(ListInsidePage());

    ClickMaximizeButton();
    ASSERT_TRUE(IsZoomed(window));
    EXPECT_GT(Extent().cx, normal.cx);
    EXPECT_TRUE(AwaitCovered()) << "shape or back buffer left behind";
    EXPECT_TRUE(ListInsidePage());

    ClickMaximizeButton();  // now the restore button, at the right edge of the full window
    EXPECT_FALSE(IsZoomed(window));
    EXPECT_EQ(Extent().cx, normal.cx);
    EXPECT_EQ(Extent().cy, normal.cy);
    EXPECT_TRUE(AwaitCovered());
    EXPECT_TRUE(ListInsidePage());
}

TEST_F(WindowHandlingTest, TheTrayIconBringsAMinimisedWindowBack) {
    ShowWindow(window, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(window));
    SendMessageW(window, forms::kTrayCallbackMessage, 0, WM_LBUTTONUP);
    EXPECT_FALSE(IsIconic(window));
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_TRUE(AwaitCovered());

    // A visible window still hides, and the next click shows it again.
    SendMessageW(window, forms::kTrayCallbackMessage, 0, WM_LBUTTONUP);
    EXPECT_FALSE(IsWindowVisible(window));
    SendMessageW(window, forms::kTrayCallbackMessage, 0, WM_LBUTTONUP);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_FALSE(IsIconic(window));
}

TEST_F(WindowHandlingTest, AClickOnTheMinimisedStripRestoresTheWindow) {
    ShowWindow(window, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(window));
    RECT strip{};
    GetWindowRect(window, &strip);
    SendMessageW(window, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(strip.left + 4, strip.top + 4));
    EXPECT_FALSE(IsIconic(window));
    EXPECT_TRUE(AwaitCovered());
    EXPECT_TRUE(ListInsidePage());
}

}  // namespace
}  // namespace qinghe
