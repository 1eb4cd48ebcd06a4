// The skinned message box on real system message boxes: the answers it returns, the skin it puts
// on the box's dialog, the drawn close button, the fade-in and the clean-up after each box. The
// boxes are modal, so each test drives its box from a timer that runs inside the box's own loop.
#include <windowsx.h>

#include <functional>

#include "skin/message_box.h"
#include "skin/window_properties.h"
#include "tests/skin/skin_test_support.h"
#include "util/win/window_subclass.h"

namespace qinghe::skin::testing {
namespace {

// The base colour of the skin every box is drawn on; the ground check below works out its expected
// pixel from these three channels.
constexpr COLORREF kBase = RGB(0x30, 0x70, 0xB0);

// What a test does with the box, one call per timer tick; it returns true once it has answered.
std::function<bool(HWND dialog)> boxScript;
// Set once the script has answered, or once the wait has been given up, so the ticks that still
// come before KillTimer do nothing more.
bool boxAnswered = false;
int boxTicks = 0;
constexpr int kTicksBeforeGivingUp = 1000;  // 10 s

// Looks for the box among this thread's windows: the first visible window of the standard dialog
// class "#32770". Returns null while the box is not yet shown, so callers poll for it.
HWND FindMessageBoxDialog() {
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM result) -> BOOL {
            wchar_t name[16]{};
            GetClassNameW(window, name, 16);
            // A 16-character buffer is enough to hold the class name it compares against.
            // Returning TRUE goes on to the next window; returning FALSE below stops the
            // enumeration at the first match.
            if (lstrcmpW(name, L"#32770") != 0 || !IsWindowVisible(window)) return TRUE;
            *reinterpret_cast<HWND*>(result) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Timer procedure run once per tick inside the modal box's own message loop. It counts every tick,
// even one where no dialog is found yet, so a box that never shows up still ends the wait.
void CALLBACK DriveBox(HWND, UINT, UINT_PTR, DWORD) {
    if (boxAnswered) return;
    HWND dialog = FindMessageBoxDialog();
    if (++boxTicks > kTicksBeforeGivingUp) {
        // Never leave the suite hanging on a box that does not behave as the test expects.
        ADD_FAILURE() << "the box was not answered in time";
        boxAnswered = true;
        if (dialog) SendMessageW(dialog, WM_CLOSE, 0, 0);
        return;
    }
    // The script can return false to wait for a later tick, for example until the dialog has been
    // painted.
    if (dialog && boxScript && boxScript(dialog)) boxAnswered = true;
}

// Shows a box and runs `script` against its dialog until the script has answered it.
int RunBox(HWND owner, std::wstring_view text, UINT type, std::optional<std::wstring_view> caption,
           std::function<bool(HWND)> script) {
    // The globals are reset before the timer starts, so an answered flag or tick count left by an
    // earlier box cannot cut this one short.
    boxScript = std::move(script);
    boxAnswered = false;
    boxTicks = 0;
    // A thread timer with no window and a 10 ms period. SkinnedMessageBox blocks until the box
    // closes, so only the timer can act while it is open.
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, DriveBox);
    const int answer = SkinnedMessageBox(owner, text, type, caption);
    KillTimer(nullptr, timer);
    // The script is dropped here because it captures locals of the calling test, which go out of
    // scope once that test returns.
    boxScript = nullptr;
    return answer;
}

void Press(HWND dialog, int buttonId) {
    SendMessageW(GetDlgItem(dialog, buttonId), BM_CLICK, 0, 0);
}

// Reads the dialog's current layered alpha. It gives 0 if the attributes cannot be read, since
// alpha starts at 0; the flags are ignored.
BYTE LayeredAlpha(HWND window) {
    BYTE alpha = 0;
    DWORD flags = 0;
    GetLayeredWindowAttributes(window, nullptr, &alpha, &flags);
    return alpha;
}

// Non-client messages carry screen coordinates, so offsets measured from the dialog's top-left
// corner are moved by its window rectangle.
LPARAM ScreenPoint(HWND dialog, int x, int y) {
    RECT bounds{};
    GetWindowRect(dialog, &bounds);
    return MAKELPARAM(bounds.left + x, bounds.top + y);
}

// True only when red is more than 40 above both green and blue; the test for a lit close button
// uses it.
bool IsReddish(COLORREF c) {
    return GetRValue(c) > GetBValue(c) + 40 && GetRValue(c) > GetGValue(c) + 40;
}

class MessageBoxTest : public SkinTest {
  protected:
    void SetUp() override {
        SkinTest::SetUp();
        engine->SetSkinImage({.baseColour = kBase});
        owner = MakeSkinned(300, 200);
        Show(owner);
    }
    HWND owner = nullptr;
};

// Each case checks the system button id less one: IDOK 1 gives 0, IDCANCEL 2 gives 1, IDNO 7 gives
// 6.
TEST_F(MessageBoxTest, ReturnsTheSystemAnswerMinusOne) {
    struct Case {
        const char* name;
        UINT type;
        int button;
        int expected;
    };
    const Case cases[] = {
        {"OK of an OK box", MB_OK, IDOK, 0},
        {"OK of an OK/Cancel box", MB_OKCANCEL, IDOK, 0},
        {"Cancel of an OK/Cancel box", MB_OKCANCEL, IDCANCEL, 1},
        {"OK of an information box", MB_ICONINFORMATION, IDOK, 0},
        {"No of a Yes/No box", MB_YESNO, IDNO, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int answer = RunBox(owner, L"宝贝已加入收藏。", c.type, L"提示", [&](HWND dialog) {
            Press(dialog, c.button);
            return true;
        });
        EXPECT_EQ(answer, c.expected);
        // Only the owner made in SetUp is left registered.
        EXPECT_EQ(engine->WindowCount(), 1) << "the dialog's record is removed with it";
    }
}

TEST_F(MessageBoxTest, TheDialogIsSkinnedWhileItIsShown) {
    struct Seen {
        bool registered = false;
        bool layered = false;
        bool subclassed = false;
        bool shaped = false;
        bool bufferIsWholeWindow = false;
        std::wstring title;
        COLORREF ground = 0;
        COLORREF captionTop = 0;
        int titleInk = 0;
    } seen;
    RunBox(owner, L"请输入正确的QQ号码。", MB_OK, std::nullopt, [&](HWND dialog) {
        const int index = engine->FindByHandle(dialog);
        SkinWindowRecord* r = engine->Record(index);
        // Returning false here polls again on the next tick, until the engine has a record and a
        // back buffer for the dialog.
        if (!r || !r->BackDC) return false;  // not painted yet
        seen.registered = engine->IndexOf(dialog) == index;
        seen.layered = (GetWindowLongPtrW(dialog, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
        seen.subclassed = HasHook(dialog, &HandleDialogMessage);
        UniqueRegion region(CreateRectRgn(0, 0, 0, 0));
        // The region must leave out the corner point (0,0) but take in (10,10), so the window is
        // shaped rather than a plain rectangle.
        seen.shaped = GetWindowRgn(dialog, region.Get()) != ERROR &&
                      !PtInRegion(region.Get(), 0, 0) && PtInRegion(region.Get(), 10, 10);
        RECT bounds{};
        GetWindowRect(dialog, &bounds);
        seen.bufferIsWholeWindow = r->BackDC.Width() == bounds.right - bounds.left &&
                                   r->BackDC.Height() == bounds.bottom - bounds.top;
        wchar_t text[64]{};
        GetWindowTextW(dialog, text, 64);
        seen.title = text;
        // The ground is sampled mid-width, 6 pixels above the bottom; the caption sample is taken
        // 2 pixels below the top.
        seen.ground = GetPixel(r->BackDC.Dc(), r->BackDC.Width() / 2, r->BackDC.Height() - 6);
        seen.captionTop = GetPixel(r->BackDC.Dc(), r->BackDC.Width() / 2, 2);
        // Counts dark pixels (brightness under 150) in x 26 to 59 and y 2 to 21, the area where
        // the title is drawn.
        for (int y = 2; y < 22; ++y) {
            for (int x = 26; x < 60; ++x) {
                if (Brightness(GetPixel(r->BackDC.Dc(), x, y)) < 150) ++seen.titleInk;
            }
        }
        Press(dialog, IDOK);
        return true;
    });
    EXPECT_TRUE(seen.registered);
    EXPECT_TRUE(seen.layered);
    EXPECT_TRUE(seen.subclassed);
    EXPECT_TRUE(seen.shaped);
    EXPECT_TRUE(seen.bufferIsWholeWindow);
    // With no caption given the system's own title shows, drawn in black on the caption band.
    EXPECT_FALSE(seen.title.empty());
    EXPECT_GT(seen.titleInk, 10);
    // The ground: the base colour under a white veil of alpha 100.
    const auto veiled = [](int c) { return c + (255 - c) * 100 / 255; };
    EXPECT_NEAR(Red(seen.ground), veiled(GetRValue(kBase)), 3);
    EXPECT_NEAR(Green(seen.ground), veiled(GetGValue(kBase)), 3);
    EXPECT_NEAR(Blue(seen.ground), veiled(GetBValue(kBase)), 3);
    EXPECT_GT(Brightness(seen.captionTop), Brightness(seen.ground) + 40);  // the caption band
    EXPECT_EQ(engine->WindowCount(), 1);
    EXPECT_FALSE(DialogFadeStarted());
}

TEST_F(MessageBoxTest, TwoBoxesInARowAreBothSkinnedAndFadeIn) {
    // A second box in a row checks that the skinning is set up again for each box, not only the
    // first.
    for (int box = 1; box <= 2; ++box) {
        SCOPED_TRACE(box);
        bool skinned = false;
        int ticks = 0;
        BYTE alphaAtFirstPaint = 255;
        BYTE finalAlpha = 0;
        RunBox(owner, L"第一条消息", MB_OK, L"提示", [&](HWND dialog) {
            SkinWindowRecord* r = engine->Record(engine->FindByHandle(dialog));
            if (!r || !r->BackDC) return false;
            skinned = true;
            if (ticks++ == 0) alphaAtFirstPaint = LayeredAlpha(dialog);
            // The wait is capped at 100 ticks, so a fade that never reaches 250 records the alpha
            // it reached and fails instead of hanging.
            if (LayeredAlpha(dialog) != 250 && ticks < 100) return false;
            finalAlpha = LayeredAlpha(dialog);
            Press(dialog, IDOK);
            return true;
        });
        EXPECT_TRUE(skinned);
        EXPECT_LT(alphaAtFirstPaint, 250);  // it starts see-through …
        EXPECT_EQ(finalAlpha, 250);         // … and ends at 250, not 255
        EXPECT_FALSE(DialogFadeStarted());
    }
}

TEST_F(MessageBoxTest, TakingTheFocusFadesOutAndThenInAgain) {
    BYTE afterFocus = 0;
    BYTE finalAlpha = 0;
    int phase = 0;
    int ticks = 0;
    RunBox(owner, L"焦点", MB_OK, L"提示", [&](HWND dialog) {
        ++ticks;
        // In phase 0 the script waits for the fade-in to finish before it takes the focus. Phase 1
        // then waits, up to 200 ticks in all, for the dialog to come back to 250.
        if (phase == 0) {
            if (LayeredAlpha(dialog) != 250 && ticks < 100) return false;
            SendMessageW(dialog, WM_SETFOCUS, 0, 0);  // 205, 155, 105, 55, 5 on this thread
            afterFocus = LayeredAlpha(dialog);
            phase = 1;
            return false;
        }
        if (LayeredAlpha(dialog) != 250 && ticks < 200) return false;
        finalAlpha = LayeredAlpha(dialog);
        Press(dialog, IDOK);
        return true;
    });
    EXPECT_EQ(afterFocus, 5);
    EXPECT_EQ(finalAlpha, 250);
}

TEST_F(MessageBoxTest, DestroyingTheBoxWhileItFadesInIsSafe) {
    for (int round = 0; round < 3; ++round) {
        const int answer = RunBox(owner, L"很快关闭", MB_OKCANCEL, L"提示", [&](HWND dialog) {
            // FindByHandle gives 0 for a dialog it does not know, so this waits until the dialog
            // is registered and its fade has begun.
            if (!engine->FindByHandle(dialog) || !DialogFadeStarted()) return false;
            Press(dialog, IDCANCEL);  // the fade thread is still between its steps
            return true;
        });
        // 1 is IDCANCEL less one.
        EXPECT_EQ(answer, 1);
        EXPECT_FALSE(DialogFadeStarted());
    }
}

TEST_F(MessageBoxTest, HitTestingGivesCloseCaptionAndClientButNoFrame) {
    struct Point {
        const char* name;
        int x;  // from the left, or from the right when negative
        int y;
        LRESULT expected;
    };
    // Each entry pairs the hit result with the expected one. The points depend on the dialog's
    // size, so they are built inside the script and checked after the box has closed.
    std::vector<std::pair<const char*, std::pair<LRESULT, LRESULT>>> results;
    RunBox(owner, L"命中测试", MB_OK, L"提示", [&](HWND dialog) {
        if (!engine->FindByHandle(dialog)) return false;
        RECT bounds{};
        GetWindowRect(dialog, &bounds);
        const int width = bounds.right - bounds.left;
        const int height = bounds.bottom - bounds.top;
        const Point points[] = {
            {"on the close button", width - 20, 10, HTCLOSE},
            {"right of the close button", width - 4, 10, HTCAPTION},
            {"above the close button", width - 20, 3, HTCAPTION},
            {"in the caption", 40, 10, HTCAPTION},
            {"just below the caption", 40, 26, HTCLIENT},
            {"on the left edge", 0, height / 2, HTCLIENT},
            {"in the bottom-right corner", width - 1, height - 1, HTCLIENT},
        };
        for (const auto& p : points) {
            const LRESULT hit =
                SendMessageW(dialog, WM_NCHITTEST, 0, ScreenPoint(dialog, p.x, p.y));
            results.push_back({p.name, {hit, p.expected}});
        }
        Press(dialog, IDOK);
        return true;
    });
    // Without this, a box that was never driven would leave the list empty, and the loop below
    // would pass without checking anything.
    ASSERT_FALSE(results.empty());
    for (const auto& [name, values] : results) {
        EXPECT_EQ(values.first, values.second) << name;
    }
}

TEST_F(MessageBoxTest, TheDrawnCloseButtonClosesTheBoxLikeTheSystemCloseRequest) {
    for (const UINT type : {MB_OK, MB_OKCANCEL}) {
        SCOPED_TRACE(type);
        // Closing with WM_CLOSE gives the reference answer that the drawn close button has to
        // match.
        const int systemAnswer = RunBox(owner, L"关闭", type, L"提示", [](HWND dialog) {
            SendMessageW(dialog, WM_CLOSE, 0, 0);
            return true;
        });
        const int answer = RunBox(owner, L"关闭", type, L"提示", [&](HWND dialog) {
            if (!engine->FindByHandle(dialog)) return false;
            RECT bounds{};
            GetWindowRect(dialog, &bounds);
            const LPARAM point = ScreenPoint(dialog, bounds.right - bounds.left - 20, 10);
            // Returning 0 marks the press as handled; the box stays open until the button is
            // released on the same hit code.
            EXPECT_EQ(SendMessageW(dialog, WM_NCLBUTTONDOWN, HTCLOSE, point), 0);
            EXPECT_TRUE(IsWindow(dialog)) << "the press alone does nothing";
            SendMessageW(dialog, WM_NCLBUTTONUP, HTCLOSE, point);
            return true;
        });
        EXPECT_EQ(answer, systemAnswer);
        if (type == MB_OKCANCEL) {
            EXPECT_EQ(answer, 1);
        }
    }
}

TEST_F(MessageBoxTest, TheCloseButtonLightsOnceAndGoesOutOnce) {
    struct Probe {
        bool hotAfterEntering = false;
        bool litAfterEntering = false;
        bool sentinelKeptWhileInside = false;
        bool plainAfterLeaving = false;
        bool sentinelKeptOutside = false;
    } probe;
    RunBox(owner, L"悬停", MB_OK, L"提示", [&](HWND dialog) {
        SkinWindowRecord* r = engine->Record(engine->FindByHandle(dialog));
        if (!r || !r->BackDC) return false;
        // The colour sample is taken at y 16, but the mouse is placed at y 10, where the hit test
        // finds the close button.
        const int x = r->BackDC.Width() - 18;  // inside the lit shape, beside the cross
        const int y = 16;
        HDC buffer = r->BackDC.Dc();
        const LPARAM point = ScreenPoint(dialog, x, 10);
        // A colour the painter is unlikely to produce. If it survives a second move into the same
        // state, that move did not redraw the button.
        constexpr COLORREF kSentinel = RGB(1, 2, 3);

        SendMessageW(dialog, WM_NCMOUSEMOVE, HTCLOSE, point);
        probe.hotAfterEntering = r->CloseHot;
        probe.litAfterEntering = IsReddish(GetPixel(buffer, x, y));
        SetPixel(buffer, x, y, kSentinel);
        SendMessageW(dialog, WM_NCMOUSEMOVE, HTCLOSE, point);
        probe.sentinelKeptWhileInside = GetPixel(buffer, x, y) == kSentinel;

        SendMessageW(dialog, WM_NCMOUSEMOVE, HTCAPTION, ScreenPoint(dialog, 40, 10));
        const COLORREF plain = GetPixel(buffer, x, y);
        probe.plainAfterLeaving = !r->CloseHot && plain != kSentinel && !IsReddish(plain);
        SetPixel(buffer, x, y, kSentinel);
        SendMessageW(dialog, WM_NCMOUSEMOVE, HTCAPTION, ScreenPoint(dialog, 40, 10));
        probe.sentinelKeptOutside = GetPixel(buffer, x, y) == kSentinel;
        Press(dialog, IDOK);
        return true;
    });
    EXPECT_TRUE(probe.hotAfterEntering);
    EXPECT_TRUE(probe.litAfterEntering);
    EXPECT_TRUE(probe.sentinelKeptWhileInside);
    EXPECT_TRUE(probe.plainAfterLeaving);
    EXPECT_TRUE(probe.sentinelKeptOutside);
}

// The hook goes with the box: a dialog of the program's own, shown afterwards, keeps its system
// look, and so does one shown after a box that could not be created.
TEST_F(MessageBoxTest, NoHookIsLeftBehind) {
    RunBox(owner, L"一", MB_OK, L"提示", [&](HWND dialog) {
        Press(dialog, IDOK);
        return true;
    });
    // A box for a window that is gone cannot be shown.
    HWND gone = MakeWindow(100, 100);
    DestroyWindow(gone);
    bool shown = false;
    // The script must never run; -1 is what comes back when no box could be shown.
    const int refused = RunBox(gone, L"二", MB_OK, L"提示", [&](HWND dialog) {
        shown = true;
        Press(dialog, IDOK);
        return true;
    });
    EXPECT_FALSE(shown);
    EXPECT_EQ(refused, -1);

    // A minimal dialog template: the header is followed by three zero words, for no menu, the
    // default dialog class and an empty title.
    struct {
        DLGTEMPLATE header{WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 10, 10, 100, 60};
        WORD menu = 0, windowClass = 0, title = 0;
    } dialogTemplate;
    HWND dialog = CreateDialogIndirectParamW(
        GetModuleHandleW(nullptr), &dialogTemplate.header, nullptr,
        [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    ASSERT_NE(dialog, nullptr);
    SetActiveWindow(dialog);
    // A result of 0 means the engine has no record for this dialog, so it was not skinned.
    EXPECT_EQ(engine->FindByHandle(dialog), 0);
    EXPECT_FALSE(HasHook(dialog, &HandleDialogMessage));
    DestroyWindow(dialog);
}

}  // namespace
}  // namespace qinghe::skin::testing
