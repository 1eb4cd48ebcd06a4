/*
 * Provides the gallery's shared plumbing. One window class counts open windows and passes button
 * clicks to OnGalleryCommand. Windows and child controls are created with every coordinate scaled
 * by one cached screen scale, and every control gets one shared font. GDI+ painters encode
 * pictures to bytes, and two helpers take screenshots. RegisterGalleryClass must run before
 * CreateGalleryWindow; Pump drains the thread's queue for a given time so windows paint between
 * steps, and QuitWithLastWindow(false) stops the last WM_DESTROY from posting WM_QUIT.
 */
#include "skin/gallery/gallery_support.h"

#include "skin/gallery/gallery_windows.h"

#include <cmath>
#include <vector>

#include "imaging/encoders.h"
#include "skin/drawing.h"
#include "util/display_scale.h"
#include "util/win/handles.h"
#include "util/win/resource_data.h"
#include "util/win/window_scale.h"

namespace gallery {

namespace {

constexpr wchar_t kWindowClass[] = L"QingheSkinGallery";
// Number of live gallery windows, raised on WM_CREATE and lowered on WM_DESTROY.
int openWindows = 0;
// When false, destroying the last window posts no WM_QUIT; the screenshot run clears it before
// destroying windows between shots.
bool quitWithLastWindow = true;

LRESULT CALLBACK GalleryProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            ++openWindows;
            return 0;
        case WM_DESTROY:
            // With three windows open and the flag set, the third WM_DESTROY brings the count to 0
            // and ends the GetMessageW loop.
            if (--openWindows == 0 && quitWithLastWindow) PostQuitMessage(0);
            return 0;
        case WM_COMMAND:
            // Only button clicks are routed; any other WM_COMMAND notification is answered with 0
            // and dropped.
            if (HIWORD(wParam) == BN_CLICKED) OnGalleryCommand(window, LOWORD(wParam));
            return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

using qinghe::skin::ToArgb;

}  // namespace

void QuitWithLastWindow(bool quit) {
    quitWithLastWindow = quit;
}

void RegisterGalleryClass(HINSTANCE instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    // CS_DBLCLKS delivers double-click messages; no background brush is set, so the default erase
    // paints nothing.
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = GalleryProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExW(&windowClass);
}

// Read once on first call and cached for the process, so a later change of screen scale does not
// reach new windows.
const qinghe::DisplayScale& Scale() {
    static const qinghe::DisplayScale scale = qinghe::ScreenScale();
    return scale;
}

HWND CreateGalleryWindow(const wchar_t* title, DWORD boxes, int x, int y, int width, int height) {
    const qinghe::DisplayScale& s = Scale();
    // A top-level popup with no owner, plus the caller's minimise and maximise styles; position
    // and size are all scaled.
    return CreateWindowExW(0, kWindowClass, title, WS_POPUP | boxes, s.Scale(x), s.Scale(y),
                           s.Scale(width), s.Scale(height), nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

Bytes PaintLandscape(int width, int height, COLORREF skyTop, COLORREF skyBottom, COLORREF hills,
                     const wchar_t* format) {
    Gdiplus::Bitmap bitmap(width, height, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics g(&bitmap);
        g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        Gdiplus::LinearGradientBrush sky(Gdiplus::Point(0, 0), Gdiplus::Point(0, height),
                                         Gdiplus::Color(ToArgb(skyTop)),
                                         Gdiplus::Color(ToArgb(skyBottom)));
        g.FillRectangle(&sky, 0, 0, width, height);
        Gdiplus::SolidBrush sun{Gdiplus::Color(ToArgb(RGB(255, 236, 170), 220))};
        const auto w = static_cast<float>(width), h = static_cast<float>(height);
        // The sun's box starts 68% across and 12% down and is 22% of the height on each side, so
        // it stays round whatever the width.
        g.FillEllipse(&sun, w * 0.68f, h * 0.12f, h * 0.22f, h * 0.22f);
        for (int row = 0; row < 2; ++row) {
            Gdiplus::GraphicsPath ridge;
            std::vector<Gdiplus::PointF> points;
            // The back ridge sits at 62% of the height and the front one at 76%, each swinging 8%;
            // for height 560 that gives bases 347.2 and 425.6 with a swing of 44.8.
            const float base = h * (0.62f + 0.14f * static_cast<float>(row));
            // Sampled every 8 pixels; the two bottom corners pushed after the loop close the
            // polygon, so each ridge fills down to the bottom edge.
            for (int x = 0; x <= width; x += 8) {
                points.push_back({static_cast<float>(x),
                                  base - h * 0.08f *
                                             static_cast<float>(
                                                 std::sin(x * (0.011 + 0.007 * row) + row * 1.7))});
            }
            points.push_back({static_cast<float>(width), static_cast<float>(height)});
            points.push_back({0, static_cast<float>(height)});
            ridge.AddPolygon(points.data(), static_cast<int>(points.size()));
            // The back ridge is translucent (150) and the front one, drawn after it, opaque, so
            // the front covers the back where they overlap.
            const BYTE alpha = row == 0 ? 150 : 255;
            Gdiplus::SolidBrush fill{Gdiplus::Color(ToArgb(hills, alpha))};
            g.FillPath(&fill, &ridge);
        }
    }
    return qinghe::imaging::SaveToBytes(bitmap, format);
}

Bytes PaintSymbol(int width, int height, bool star) {
    Gdiplus::Bitmap bitmap(width, height, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics g(&bitmap);
        g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        if (star) {
            Gdiplus::PointF points[10];
            const float cx = static_cast<float>(width) / 2.0f;
            const float cy = static_cast<float>(height) / 2.0f;
            // Ten points alternate between the outer radius and 0.43 of it, 36° apart starting
            // straight up; a 22 × 22 star has radii 9.24 and about 3.97.
            const float outer = static_cast<float>(std::min(width, height)) * 0.42f;
            for (int i = 0; i < 10; ++i) {
                const double angle = -3.14159265 / 2 + i * 3.14159265 / 5;
                const float radius = (i % 2 == 0) ? outer : outer * 0.43f;
                points[i] = {cx + radius * static_cast<float>(std::cos(angle)),
                             cy + radius * static_cast<float>(std::sin(angle))};
            }
            Gdiplus::SolidBrush white{Gdiplus::Color(255, 255, 255, 255)};
            g.FillPolygon(&white, points, 10);
            Gdiplus::Pen rim(Gdiplus::Color(160, 120, 90, 0), 1);
            g.DrawPolygon(&rim, points, 10);
        } else {
            Gdiplus::SolidBrush gold{Gdiplus::Color(255, 240, 180, 40)};
            Gdiplus::Pen rim(Gdiplus::Color(255, 160, 100, 10), 1);
            // Inset by 1 and shrunk by 3 so the 1-pixel rim stays inside the bitmap.
            g.FillEllipse(&gold, 1, 1, width - 3, height - 3);
            g.DrawEllipse(&rim, 1, 1, width - 3, height - 3);
        }
    }
    return qinghe::imaging::SaveToBytes(bitmap, qinghe::imaging::kPngFormat);
}

Bytes PaintBadge(int size, COLORREF colour) {
    Gdiplus::Bitmap bitmap(size, size, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics g(&bitmap);
        g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        Gdiplus::SolidBrush fill{Gdiplus::Color(ToArgb(colour))};
        const auto side = static_cast<float>(size);
        // For size 34 the fill is a 31-pixel circle at 1,1 and the 2-pixel ring is a 27-pixel
        // circle at 3,3.
        g.FillEllipse(&fill, 1.0f, 1.0f, side - 3.0f, side - 3.0f);
        Gdiplus::Pen ring(Gdiplus::Color(230, 255, 255, 255), 2);
        g.DrawEllipse(&ring, 3.0f, 3.0f, side - 7.0f, side - 7.0f);
    }
    return qinghe::imaging::SaveToBytes(bitmap, qinghe::imaging::kPngFormat);
}

Bytes ResourcePicture(int id) {
    const std::string_view data = qinghe::ResourceData(id);
    return Bytes(data.begin(), data.end());
}

HFONT ControlFont() {
    // Created once on first use and shared by every control; a negative lfHeight asks for a
    // character height of 12 scaled pixels.
    static HFONT font = [] {
        LOGFONTW logical{};
        logical.lfHeight = -Scale().Scale(12);
        logical.lfCharSet = GB2312_CHARSET;
        lstrcpyW(logical.lfFaceName, L"宋体");
        return CreateFontIndirectW(&logical);
    }();
    return font;
}

HWND AddControl(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, int x,
                int y, int width, int height, DWORD extendedStyle) {
    const qinghe::DisplayScale& s = Scale();
    HWND control = CreateWindowExW(extendedStyle, className, text, WS_CHILD | WS_VISIBLE | style,
                                   s.Scale(x), s.Scale(y), s.Scale(width), s.Scale(height), parent,
                                   nullptr, GetModuleHandleW(nullptr), nullptr);
    // FALSE because the control was just created and needs no redraw yet.
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(ControlFont()), FALSE);
    return control;
}

void Pump(DWORD milliseconds) {
    const DWORD start = GetTickCount();
    // As a do-while, even Pump(0) drains the queue once; the unsigned subtraction keeps the
    // elapsed time right across a GetTickCount wrap, and Sleep(10) stops the wait from spinning.
    do {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (milliseconds) Sleep(10);
    } while (GetTickCount() - start < milliseconds);
}

void SaveScreen(HWND window, const std::filesystem::path& file) {
    RECT bounds{};
    GetWindowRect(window, &bounds);
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;
    // Copies from the screen DC, so the window must be shown, painted and uncovered; anything on
    // top of it is captured too.
    qinghe::WindowDc screen(nullptr);
    qinghe::UniqueMemoryDc copy(CreateCompatibleDC(screen.Get()));
    qinghe::UniqueBitmap bitmap(CreateCompatibleBitmap(screen.Get(), width, height));
    {
        // The selection ends with this scope, so the bitmap is out of the memory DC before GDI+
        // reads it.
        qinghe::SelectedObject selected(copy.Get(), bitmap.Get());
        BitBlt(copy.Get(), 0, 0, width, height, screen.Get(), bounds.left, bounds.top, SRCCOPY);
    }
    Gdiplus::Bitmap shot(bitmap.Get(), nullptr);
    qinghe::imaging::SaveToFile(shot, file.wstring(), qinghe::imaging::kPngFormat);
}

}  // namespace gallery
