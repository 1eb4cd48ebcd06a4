// Texts and pictures that fit, on real windows under Wine in the Chinese locale: the registration
// explanation shows every line and the help link stays clear of it; hidden list columns leave no
// clipped title at the header's right edge; right-aligned price headers stay right-aligned after a
// sort; the system's own texts are Chinese. Screenshots of what is checked are saved for a person
// to look at.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/main_window_controls.h"
#include "forms/transparent_label.h"
#include "skin/message_box.h"
#include "tests/app/host_service.h"
#include "tests/app/main_window_fixture.h"

namespace qinghe {
namespace {

using testing::SaveScreenshot;
using testing::WaitFor;
using testing::WaitUntilDrawn;

RECT ScreenRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

bool Overlap(const RECT& a, const RECT& b) {
    RECT both{};
    return IntersectRect(&both, &a, &b) != FALSE;
}

// Pixels of the screen inside `area` dark enough to be text (the header's ground is light).
int DarkPixels(const RECT& area) {
    WindowDc screen(nullptr);
    int dark = 0;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            const COLORREF c = GetPixel(screen.Get(), x, y);
            if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 90) ++dark;
        }
    }
    return dark;
}

int JustifyOf(HWND header, int item) {
    HDITEMW info{};
    info.mask = HDI_FORMAT;
    SendMessageW(header, HDM_GETITEMW, item, reinterpret_cast<LPARAM>(&info));
    return info.fmt & HDF_JUSTIFYMASK;
}

class ReadableLayoutTest : public testing::MainWindowTest {};

TEST_F(ReadableLayoutTest, TheRegistrationShowsEveryExplanationLineWithTheHelpLinkBelow) {
    Start();
    ASSERT_TRUE(Registration().IsLoaded());
    forms::Form& form = Registration().Form();
    using namespace registration_window;
    const HWND text = form.Control(kExplanationText).Handle();
    const HWND group = form.Control(kExplanationGroup).Handle();
    const HWND help = form.Control(kHelpLink).Handle();
    ASSERT_TRUE(WaitUntilDrawn(form.Handle()));
    SaveScreenshot(form.Handle(), L"registration.png");

    // Four lines in this font (the second wraps): all of them inside the label and the box.
    EXPECT_GE(form.Control(kExplanationText).Place().height, forms::LabelTextHeight(text));
    EXPECT_GT(forms::LabelTextHeight(text), 3 * 12);
    RECT textArea = ScreenRect(text), box = ScreenRect(group), link = ScreenRect(help),
         window = ScreenRect(form.Handle());
    EXPECT_GE(textArea.top, box.top);
    EXPECT_LE(textArea.bottom, box.bottom);
    EXPECT_FALSE(Overlap(link, box));
    EXPECT_FALSE(Overlap(link, textArea));
    EXPECT_LE(link.bottom, window.bottom);
    EXPECT_LE(box.bottom, window.bottom);
}

TEST_F(ReadableLayoutTest, HiddenColumnsLeaveNoTitleAndPriceHeadersStayRightAligned) {
    ASSERT_NO_FATAL_FAILURE(StartRegistered());
    const HWND header = ListView_GetHeader(Goods().Handle());
    // Columns 3–6 are the prices and the sales, right-aligned; column 7 ("图片") is hidden.
    constexpr int kFirstPrice = 3, kLastPrice = 6;
    const auto rightAligned = [&] {
        for (int column = kFirstPrice; column <= kLastPrice; ++column)
            if (JustifyOf(header, column) != HDF_RIGHT) return false;
        return true;
    };
    EXPECT_TRUE(rightAligned());
    for (int click = 0; click < 3; ++click) {
        RECT item{};
        Header_GetItemRect(header, kFirstPrice + click, &item);
        const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
        SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(header, WM_LBUTTONUP, 0, at);
        EXPECT_TRUE(rightAligned()) << "after sorting by column " << kFirstPrice + click;
    }

    // What the header shows right of the last visible column: its ground, no text.
    ASSERT_TRUE(WaitUntilDrawn(Main().Form().Handle()));
    SaveScreenshot(Main().Form().Handle(), L"goods-page.png");
    const auto fillerOf = [](HWND header, int lastVisible) {
        RECT last{}, whole{};
        Header_GetItemRect(header, lastVisible, &last);
        GetClientRect(header, &whole);
        RECT filler{last.right + 1, whole.top + 2, whole.right, whole.bottom - 2};
        MapWindowPoints(header, nullptr, reinterpret_cast<POINT*>(&filler), 2);
        return filler;
    };
    RECT filler = fillerOf(header, kLastPrice);
    ASSERT_GT(filler.right - filler.left, 4);
    EXPECT_EQ(DarkPixels(filler), 0);

    // The rebate list's last column ("trade_id") is hidden too.
    Main().SwitchTab(2);
    ASSERT_TRUE(WaitUntilDrawn(Main().Form().Handle()));
    const HWND rebateHeader = ListView_GetHeader(MainControl(main_window::kRebateList).Handle());
    const int lastVisible = Header_GetItemCount(rebateHeader) - 2;  // "状态"
    filler = fillerOf(rebateHeader, lastVisible);
    ASSERT_GT(filler.right - filler.left, 4);
    EXPECT_EQ(DarkPixels(filler), 0);
}

// The box's button texts, read while it shows, before it is cancelled.
struct BoxButtons {
    std::wstring caption, ok, cancel;
};
BoxButtons seenButtons;

void CALLBACK LookAtBox(HWND, UINT, UINT_PTR id, DWORD) {
    const HWND box = testing::VisibleThreadWindow(L"#32770");
    if (!box) return;
    KillTimer(nullptr, id);
    EXPECT_TRUE(testing::WaitUntilDrawn(box, skin::kMessageBoxOpacity));
    SaveScreenshot(box, L"message-box.png");
    seenButtons = {testing::TextOf(box), testing::TextOf(GetDlgItem(box, IDOK)),
                   testing::TextOf(GetDlgItem(box, IDCANCEL))};
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, IDCANCEL)));
}

TEST_F(ReadableLayoutTest, SystemTextsAreChinese) {
    ASSERT_NO_FATAL_FAILURE(StartRegistered());
    EXPECT_EQ(GetACP(), 936u);
    SetTimer(nullptr, 0, 100, LookAtBox);
    // A box without a caption of ours gets the system's.
    const int answer = skin::SkinnedMessageBox(Main().Form().Handle(), L"确定要删除吗？",
                                               MB_OKCANCEL | MB_ICONERROR);
    EXPECT_EQ(answer, 1);  // cancelled
    EXPECT_EQ(seenButtons.caption, L"错误");
    EXPECT_EQ(seenButtons.ok, L"确定");
    EXPECT_EQ(seenButtons.cancel, L"取消");
}

// A visible top-level window of class `name` in another process (Wine's explorer draws the
// notification area), or null.
HWND OtherProcessWindow(const wchar_t* name) {
    struct Search {
        const wchar_t* name;
        HWND found;
    } search{name, nullptr};
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            auto* search = reinterpret_cast<Search*>(parameter);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == GetCurrentProcessId() || !IsWindowVisible(window) ||
                testing::ClassOf(window) != search->name)
                return TRUE;
            search->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The tray tip, shown when the pointer rests on the program's icon in Wine's notification area
// (a window of its own on a display without a taskbar), stands by the icon under the pointer; it
// is saved with the icon for a person to read.
TEST_F(ReadableLayoutTest, TheTrayTipShowsOverTheIcon) {
    ASSERT_NO_FATAL_FAILURE(StartRegistered());
    HWND tray = nullptr;
    ASSERT_TRUE(WaitFor("Wine's notification area", [&] {
        return (tray = OtherProcessWindow(L"__winex11_standalone_tray")) != nullptr;
    }));
    RECT area{};
    GetWindowRect(tray, &area);
    // The first icon sits at the left of the tray's client area.
    RECT client{};
    GetClientRect(tray, &client);
    POINT icon{client.left + 12, client.top + 12};
    ClientToScreen(tray, &icon);
    // The pointer comes from outside, moves onto the icon and rests there: each move reaches the
    // notification area before the next.
    const auto movePointer = [](POINT to) {
        SetCursorPos(to.x, to.y);
        return WaitFor("the pointer to reach " + std::to_string(to.x) + "," + std::to_string(to.y),
                       [to] {
                           POINT at{};
                           return GetCursorPos(&at) && at.x == to.x && at.y == to.y;
                       });
    };
    ASSERT_TRUE(movePointer({icon.x + 40, icon.y + 40}));
    for (int step = 0; step < 3; ++step)
        ASSERT_TRUE(movePointer({icon.x + step, icon.y}));
    HWND tip = nullptr;
    ASSERT_TRUE(WaitFor("the tray tip", [&] {
        return (tip = OtherProcessWindow(L"tooltips_class32")) != nullptr;
    }));
    ASSERT_TRUE(WaitUntilDrawn(tip));
    RECT tipArea{};
    GetWindowRect(tip, &tipArea);
    // By the icon: no farther from the pointer resting on it than a pointer's height.
    constexpr LONG kNearIcon = 40;
    const POINT pointer{icon.x + 2, icon.y};
    const LONG apartX = std::max<LONG>({tipArea.left - pointer.x, pointer.x - tipArea.right, 0});
    const LONG apartY = std::max<LONG>({tipArea.top - pointer.y, pointer.y - tipArea.bottom, 0});
    EXPECT_LE(apartX, kNearIcon) << "tip " << tipArea.left << "," << tipArea.top << " to "
                                 << tipArea.right << "," << tipArea.bottom << "; pointer "
                                 << pointer.x << "," << pointer.y;
    EXPECT_LE(apartY, kNearIcon) << "tip " << tipArea.left << "," << tipArea.top << " to "
                                 << tipArea.right << "," << tipArea.bottom << "; pointer "
                                 << pointer.x << "," << pointer.y;
    UnionRect(&area, &area, &tipArea);
    // Both at once, from the screen.
    testing::SaveScreenArea(area, L"tray-tip.png");
    SetCursorPos(600, 600);
}

}  // namespace
}  // namespace qinghe
