// skin-gallery: skinned windows side by side, to look at the skin engine's work. Pictures are
// painted here with GDI+, so the gallery carries no picture files. With --screenshot DIR it
// renders every window, saves each as DIR/gallery-N.png (transparent outside the window's
// rounded shape) and exits.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/encoders.h"
#include "skin/drawing.h"
#include "skin/skin_engine.h"

namespace {

using qinghe::skin::Bytes;
using qinghe::skin::ImageMode;
using qinghe::skin::SkinEngine;
using qinghe::skin::StatusItem;
using qinghe::skin::ToArgb;

constexpr wchar_t kWindowClass[] = L"QingheSkinGallery";
int openWindows = 0;

LRESULT CALLBACK GalleryProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            ++openWindows;
            return 0;
        case WM_DESTROY:
            if (--openWindows == 0) PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A landscape: sky gradient, sun, two rows of hills; `sky` and `hills` set the mood.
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
        g.FillEllipse(&sun, width * 0.68f, height * 0.12f, height * 0.22f, height * 0.22f);
        for (int row = 0; row < 2; ++row) {
            Gdiplus::GraphicsPath ridge;
            std::vector<Gdiplus::PointF> points;
            const float base = height * (0.62f + 0.14f * row);
            for (int x = 0; x <= width; x += 8) {
                points.push_back({static_cast<float>(x),
                                  base - height * 0.08f *
                                             static_cast<float>(
                                                 std::sin(x * (0.011 + 0.007 * row) + row * 1.7))});
            }
            points.push_back({static_cast<float>(width), static_cast<float>(height)});
            points.push_back({0, static_cast<float>(height)});
            ridge.AddPolygon(points.data(), static_cast<int>(points.size()));
            const BYTE alpha = row == 0 ? 150 : 255;
            Gdiplus::SolidBrush fill{Gdiplus::Color(ToArgb(hills, alpha))};
            g.FillPath(&fill, &ridge);
        }
    }
    return qinghe::imaging::SaveToBytes(bitmap, format);
}

// A small picture drawn with GDI+: a coin for status items, a star for the custom button.
Bytes PaintSymbol(int width, int height, bool star) {
    Gdiplus::Bitmap bitmap(width, height, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics g(&bitmap);
        g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        if (star) {
            Gdiplus::PointF points[10];
            const float cx = width / 2.0f, cy = height / 2.0f;
            for (int i = 0; i < 10; ++i) {
                const double angle = -3.14159265 / 2 + i * 3.14159265 / 5;
                const float radius = (i % 2 == 0) ? 7.5f : 3.2f;
                points[i] = {cx + radius * static_cast<float>(std::cos(angle)),
                             cy + radius * static_cast<float>(std::sin(angle))};
            }
            Gdiplus::SolidBrush white{Gdiplus::Color(255, 255, 255, 255)};
            g.FillPolygon(&white, points, 10);
        } else {
            Gdiplus::SolidBrush gold{Gdiplus::Color(255, 240, 180, 40)};
            Gdiplus::Pen rim(Gdiplus::Color(255, 160, 100, 10), 1);
            g.FillEllipse(&gold, 1, 1, width - 3, height - 3);
            g.DrawEllipse(&rim, 1, 1, width - 3, height - 3);
        }
    }
    return qinghe::imaging::SaveToBytes(bitmap, qinghe::imaging::kPngFormat);
}

HWND CreateGalleryWindow(HINSTANCE instance, const wchar_t* title, DWORD boxes, int x, int y,
                         int width, int height) {
    return CreateWindowExW(0, kWindowClass, title, WS_POPUP | WS_CLIPCHILDREN | boxes, x, y, width,
                           height, nullptr, nullptr, instance, nullptr);
}

// The back buffer of a skinned window as PNG, transparent outside the window's shape.
void SaveWindow(SkinEngine& engine, HWND window, const std::filesystem::path& file) {
    auto* record = engine.Record(engine.IndexOf(window));
    if (!record || !record->BackDC) return;
    const int width = record->BackDC.Width();
    const int height = record->BackDC.Height();
    Gdiplus::Bitmap shot(width, height, PixelFormat32bppARGB);
    qinghe::UniqueRegion shape(CreateRectRgn(0, 0, 0, 0));
    const bool shaped = GetWindowRgn(window, shape.Get()) != ERROR;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const COLORREF pixel = GetPixel(record->BackDC.Dc(), x, y);
            const bool inside = !shaped || PtInRegion(shape.Get(), x, y);
            shot.SetPixel(x, y, Gdiplus::Color(inside ? ToArgb(pixel) : 0));
        }
    }
    qinghe::imaging::SaveToFile(shot, file.wstring(), qinghe::imaging::kPngFormat);
}

void Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::optional<std::filesystem::path> screenshotDir;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::wstring(argv[i]) == L"--screenshot") screenshotDir = argv[i + 1];
    }
    LocalFree(argv);

    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    SkinEngine engine;
    engine.InitializeModule(instance);

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = GalleryProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExW(&windowClass);

    const Bytes green = PaintLandscape(780, 560, RGB(120, 190, 235), RGB(220, 240, 250),
                                       RGB(70, 150, 80), qinghe::imaging::kJpegFormat);
    const Bytes dusk = PaintLandscape(300, 200, RGB(60, 60, 140), RGB(240, 150, 110),
                                      RGB(60, 40, 80), qinghe::imaging::kPngFormat);
    const Bytes sea = PaintLandscape(160, 120, RGB(20, 90, 160), RGB(130, 200, 230),
                                     RGB(20, 70, 120), qinghe::imaging::kPngFormat);
    const Bytes coin = PaintSymbol(16, 16, false);

    // The main-window look: engine-wide picture, stretched, every caption button, status band.
    engine.SetSkinImage({.picture = green, .accentColour = 0x51AE51, .mode = ImageMode::Stretched});
    std::vector<std::pair<HWND, std::wstring>> shown;
    HWND main = CreateGalleryWindow(instance, L"青禾 · 拉伸的背景图",
                                    WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 10, 10, 780, 560);
    engine.SkinWindow(main, {.captionHeight = 111,
                             .wantHelpButton = true,
                             .wantMenuButton = true,
                             .statusHeight = 30,
                             .statusItems = std::vector<StatusItem>{
                                 {150, L"宝贝数：128", coin, RGB(20, 40, 20)},
                                 {150, L"正在搜索…", {}, RGB(20, 40, 20)},
                                 {364, L"返利账户：可提现 12.50 元", coin, RGB(120, 20, 20)},
                                 {-1, L"就绪", {}, RGB(20, 40, 20)}}});
    engine.AddCaptionButton(main, PaintSymbol(26, 18, true), L"收藏", [] {});
    shown.emplace_back(main, L"stretched");

    struct Sample {
        const wchar_t* title;
        Bytes picture;
        ImageMode mode;
        bool gloss;
        bool sizable;
        DWORD boxes;
        int x, y;
    };
    const Sample samples[] = {
        {L"左上角 · 渐隐边缘", dusk, ImageMode::TopLeft, true, false, WS_MINIMIZEBOX, 800, 10},
        {L"右上角 · 光泽", dusk, ImageMode::TopRight, true, true, WS_MAXIMIZEBOX, 800, 290},
        {L"居中", sea, ImageMode::Centred, false, true, 0, 10, 580},
        {L"镜像平铺 · 光泽", sea, ImageMode::MirroredTiling, true, true,
         WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 390, 580},
    };
    for (const auto& sample : samples) {
        HWND window =
            CreateGalleryWindow(instance, sample.title, sample.boxes, sample.x, sample.y, 370, 270);
        engine.SkinWindow(window, {.captionHeight = 40,
                                   .sizable = sample.sizable,
                                   .captionGloss = sample.gloss,
                                   .statusHeight = 26,
                                   .ownPicture = sample.picture,
                                   .ownMode = sample.mode});
        engine.SetStatusItem(window, 1, L"状态栏：一项占满", coin, RGB(255, 255, 255));
        shown.emplace_back(window, sample.title);
    }
    for (auto& [window, name] : shown) {
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
    }

    if (screenshotDir) {
        Pump();
        // Light the main window's close button fully and press its help button, so that the
        // glow and the pressed look can be seen.
        const int mainIndex = engine.IndexOf(main);
        const RECT row = engine.GetCaptionButtonRowRect(main);
        SendMessageW(main, WM_MOUSEMOVE, 0, MAKELPARAM(row.right - 20, 10));
        SendMessageW(main, WM_MOUSEHOVER, 0, MAKELPARAM(row.right - 20, 10));
        for (int step = 0; step < 8; ++step) {
            SendMessageW(main, WM_TIMER, reinterpret_cast<WPARAM>(main), 0);
        }
        engine.PaintCaptionButton(mainIndex, 2, nullptr, true, 0);
        engine.SetStatusItem(main, 2, L"搜索完成 [完成]");
        std::filesystem::create_directories(*screenshotDir);
        int n = 1;
        for (auto& [window, name] : shown) {
            SaveWindow(engine, window,
                       *screenshotDir / ("gallery-" + std::to_string(n++) + ".png"));
        }
        for (auto& [window, name] : shown)
            DestroyWindow(window);
        return 0;
    }

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
