/*
 * Provides the fixture and helpers that the skin engine tests share. One window class is
 * registered per process, and its procedure appends every message it sees to a shared list. Each
 * test gets a fresh initialized engine. Message pumps are bounded by the tick count. SetUp
 * registers the class, builds the engine and empties the list. TearDown destroys every window made
 * through MakeWindow before releasing the engine, so the engine outlives the windows it skinned.
 * Tests check results either as recorded messages or as pixels of a rendered record's back buffer.
 */
#include "tests/skin/skin_test_support.h"

#include <commctrl.h>

#include "imaging/encoders.h"
#include "skin/drawing.h"

namespace qinghe::skin::testing {

namespace {

constexpr wchar_t kTestClass[] = L"QingheSkinTestWindow";
// Shared by every window of the test class across all tests. SetUp and ClearReceived empty it, so
// it holds only what arrived since the latest of those two calls.
std::vector<Received> received;

// Records everything; swallows the system commands and caption presses that would start the
// system's modal move and size loops, so a test never blocks on them.
LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    received.push_back({window, message, wParam, lParam});
    if (message == WM_SYSCOMMAND) {
        // The low four bits of a system command are used by the system itself, so they are masked
        // off before comparing with SC_SIZE and SC_MOVE.
        const WPARAM command = wParam & 0xFFF0;
        if (command == SC_SIZE || command == SC_MOVE) return 0;
    }
    // A left press on the caption would otherwise reach DefWindowProcW and start the modal move
    // loop.
    if (message == WM_NCLBUTTONDOWN && wParam == HTCAPTION) return 0;
    return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterTestClass() {
    // Registration runs once per process. The flag is set whatever RegisterClassExW returned, so
    // registration is never attempted again.
    static bool registered = false;
    if (registered) return;
    // Loads the common control classes that later tests create as children, such as list views,
    // headers and toolbars.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    // Without CS_DBLCLKS the test windows would not receive double-click messages.
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = TestWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kTestClass;
    RegisterClassExW(&windowClass);
    registered = true;
}

}  // namespace

void SkinTest::SetUp() {
    RegisterTestClass();
    engine = std::make_unique<SkinEngine>();
    engine->InitializeModule(GetModuleHandleW(nullptr));
    // Cleared last, so messages recorded by an earlier test never reach this test's checks.
    received.clear();
}

void SkinTest::TearDown() {
    for (HWND window : windows) {
        // IsWindow skips handles that a test already destroyed itself.
        if (IsWindow(window)) DestroyWindow(window);
    }
    windows.clear();
    // Released only after its windows are gone.
    engine.reset();
}

HWND SkinTest::MakeWindow(int width, int height, DWORD style, const wchar_t* title) {
    // WS_POPUP is always added. The window is placed at 20,20 and is not shown. With no frame
    // styles in `style`, the given size is also the client size.
    HWND window = CreateWindowExW(0, kTestClass, title, WS_POPUP | style, 20, 20, width, height,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    // EXPECT rather than ASSERT: a failed creation is reported, but the null handle is still
    // recorded and returned.
    EXPECT_NE(window, nullptr);
    windows.push_back(window);
    return window;
}

HWND SkinTest::MakeSkinned(int width, int height, DWORD style, SkinWindowArguments arguments) {
    HWND window = MakeWindow(width, height, style);
    EXPECT_TRUE(engine->SkinWindow(window, arguments));
    return window;
}

void SkinTest::Show(HWND window) {
    ShowWindow(window, SW_SHOWNOACTIVATE);
    UpdateWindow(window);
}

void SkinTest::SkinAndShow(HWND window) {
    // ASSERT_TRUE returns from this function on failure, so a window that could not be skinned is
    // never shown.
    ASSERT_TRUE(engine->SkinWindow(window, {}));
    Show(window);
    MSG message;
    // Drains what showing queued, so paints and show notifications are handled before the test
    // reads any state.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
}

void SkinTest::Render(HWND window) {
    engine->RenderWindow(engine->IndexOf(window), false);
}

std::vector<Received> SkinTest::ReceivedOf(UINT message) const {
    std::vector<Received> found;
    for (const auto& r : received) {
        if (r.message == message) found.push_back(r);
    }
    return found;
}

void SkinTest::ClearReceived() {
    received.clear();
}

COLORREF SkinTest::BackPixel(HWND window, int x, int y) {
    SkinWindowRecord& r = RecordOf(window);
    // The failure is only reported. GetPixel still runs on the empty back DC and returns whatever
    // it gives.
    EXPECT_TRUE(r.BackDC) << "the window has not been rendered";
    return GetPixel(r.BackDC.Dc(), x, y);
}

SkinWindowRecord& SkinTest::RecordOf(HWND window) {
    SkinWindowRecord* r = engine->Record(engine->IndexOf(window));
    // Throwing, instead of returning a null reference, makes gtest report an unskinned window as a
    // failure of the test.
    if (!r) throw std::runtime_error("window not skinned");
    return *r;
}

Bytes SolidPicture(int width, int height, COLORREF colour, const wchar_t* format) {
    Gdiplus::Bitmap bitmap(width, height, PixelFormat32bppARGB);
    {
        // The Graphics object is scoped so it is released before the bitmap is encoded.
        Gdiplus::Graphics graphics(&bitmap);
        graphics.Clear(Gdiplus::Color(ToArgb(colour)));
    }
    return imaging::SaveToBytes(bitmap, format);
}

Bytes SplitPicture(int width, int height, COLORREF left, COLORREF right) {
    Gdiplus::Bitmap bitmap(width, height, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics graphics(&bitmap);
        Gdiplus::SolidBrush leftBrush{Gdiplus::Color(ToArgb(left))};
        Gdiplus::SolidBrush rightBrush{Gdiplus::Color(ToArgb(right))};
        graphics.FillRectangle(&leftBrush, 0, 0, width / 2, height);
        // The right fill takes width - width/2 columns, so odd widths are fully covered. For width
        // 5, the left fill is 2 columns and the right fill is 3 columns starting at column 2.
        graphics.FillRectangle(&rightBrush, width / 2, 0, width - width / 2, height);
    }
    return imaging::SaveToBytes(bitmap, imaging::kPngFormat);
}

bool PumpUntil(const std::function<bool()>& done, DWORD boundMs) {
    const ULONGLONG end = GetTickCount64() + boundMs;
    while (!done()) {
        if (GetTickCount64() >= end) return false;
        // Waits up to 10 ms or until input arrives. The loop does not spin, and it overruns the
        // deadline by at most about one wait.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
    }
    return true;
}

int TimerMessagesDuring(HWND window, DWORD periodMs) {
    int count = 0;
    const ULONGLONG end = GetTickCount64() + periodMs;
    while (GetTickCount64() < end) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // Only timer messages posted to this window are counted. Every message is still
            // dispatched, so other windows keep working.
            if (message.message == WM_TIMER && message.hwnd == window) ++count;
            DispatchMessageW(&message);
        }
    }
    return count;
}

}  // namespace qinghe::skin::testing
