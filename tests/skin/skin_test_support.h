// Shared fixture of the skin engine tests: a fresh engine per test, real pop-up windows whose own
// procedure records what the engine sends them, and pixel reading from back buffers.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <vector>

#include "imaging/gdiplus_session.h"
#include "skin/skin_engine.h"

namespace qinghe::skin::testing {

// A message that reached a test window's own procedure (after the engine passed it on).
struct Received {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class SkinTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A WS_POPUP window with the given extra style, client size = width × height, not shown.
    HWND MakeWindow(int width, int height, DWORD style = 0, const wchar_t* title = L"青禾");
    HWND MakeSkinned(int width, int height, DWORD style = 0, SkinWindowArguments arguments = {});
    // Shows the window as a user would see it (WM_SHOWWINDOW, WM_PAINT); slow under Wine.
    void Show(HWND window);
    // Skins `window` with the default arguments, shows it and dispatches what showing it queued.
    void SkinAndShow(HWND window);
    // Renders the window into its back buffer without showing it.
    void Render(HWND window);
    // Messages of one kind received by the test window procedures since the last Clear.
    std::vector<Received> ReceivedOf(UINT message) const;
    void ClearReceived();
    // The pixel of a window's back buffer.
    COLORREF BackPixel(HWND window, int x, int y);
    SkinWindowRecord& RecordOf(HWND window);

    imaging::GdiplusSession gdiplus;  // as the program holds it: around the engine
    std::unique_ptr<SkinEngine> engine;
    std::vector<HWND> windows;
};

// Dispatches this thread's messages until `done` holds or `boundMs` has passed; whether it held.
bool PumpUntil(const std::function<bool()>& done, DWORD boundMs = 3000);
// Dispatches this thread's messages for `periodMs` and counts the WM_TIMER messages of `window`.
int TimerMessagesDuring(HWND window, DWORD periodMs);

// A picture of one colour, encoded in the given GDI+ format.
Bytes SolidPicture(int width, int height, COLORREF colour, const wchar_t* format);
// A picture whose left half is `left` and right half `right`.
Bytes SplitPicture(int width, int height, COLORREF left, COLORREF right);
// Red, green and blue of a COLORREF, for comparisons.
inline int Red(COLORREF c) {
    return GetRValue(c);
}
inline int Green(COLORREF c) {
    return GetGValue(c);
}
inline int Blue(COLORREF c) {
    return GetBValue(c);
}
inline int Brightness(COLORREF c) {
    return Red(c) + Green(c) + Blue(c);
}

}  // namespace qinghe::skin::testing
