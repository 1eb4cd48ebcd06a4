// skin-gallery: skinned windows side by side, to look at the skin engine's work: frames in every
// picture placement, every kind of skinned control (in transparent mode and not, on a window, in a
// panel and in a group box), a navigation bar with pages and skinned message boxes. Most pictures
// are painted here with GDI+; the navigation items and the logo are the client's own artwork.
// With --screenshot DIR it saves every window as DIR/gallery-*.png and exits: the frame windows
// from their back buffers (transparent outside the rounded shape), the others from the screen.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/encoders.h"
#include "imaging/gdiplus_session.h"
#include "skin/drawing.h"
#include "skin/gallery/gallery_support.h"
#include "skin/gallery/gallery_windows.h"
#include "skin/skin_engine.h"
#include "skin/window_setups.h"

namespace {

using gallery::Bytes;
using gallery::CreateGalleryWindow;
using gallery::PaintLandscape;
using gallery::PaintSymbol;
using gallery::Pump;
using qinghe::skin::ImageMode;
using qinghe::skin::SkinEngine;
using qinghe::skin::StatusItem;
using qinghe::skin::ToArgb;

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

void ShowAndSettle(HWND window) {
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    Pump(300);
}

// The control, navigation and message-box windows, one at a time, saved from the screen.
void SaveControlsAndNavigation(SkinEngine& engine, const Bytes& dusk,
                               const std::filesystem::path& directory) {
    for (const bool transparent : {false, true}) {
        auto controls = gallery::BuildControlsWindow(engine, transparent, dusk, 10, 10);
        ShowAndSettle(controls.window);
        // A hot push button and a focused edit box, so that those looks show as well.
        HWND search = FindWindowExW(controls.window, nullptr, L"Button", L"立刻搜索");
        HWND edit = FindWindowExW(controls.window, nullptr, L"Edit", nullptr);
        SetFocus(edit);
        SendMessageW(search, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
        Pump(100);
        gallery::SaveScreen(controls.window,
                            directory / (transparent ? "gallery-controls-transparent.png"
                                                     : "gallery-controls-opaque.png"));
        DestroyWindow(controls.window);
        Pump();
    }

    auto navigation = gallery::BuildNavigationWindow(engine, 10, 10);
    ShowAndSettle(navigation.window);
    navigation.navigation->Refresh();
    Pump(100);
    // The third item lit by the pointer, its glow faded fully in.
    HWND bar = navigation.bar;
    const LPARAM third = MAKELPARAM(200, 40);
    SendMessageW(bar, WM_MOUSEMOVE, 0, third);
    SendMessageW(bar, WM_MOUSEHOVER, 0, third);
    for (int tick = 0; tick < 8; ++tick) {
        SendMessageW(bar, WM_TIMER, reinterpret_cast<WPARAM>(bar), 0);
    }
    Pump(100);
    gallery::SaveScreen(navigation.window, directory / "gallery-navigation-1.png");
    // A click on the second item shows its page, the skin panel.
    const LPARAM second = MAKELPARAM(120, 40);
    SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, second);
    SendMessageW(bar, WM_LBUTTONUP, 0, second);
    Pump(200);
    gallery::SaveScreen(navigation.window, directory / "gallery-navigation-2.png");
    DestroyWindow(navigation.window);
    Pump();

    engine.SetControlOptions(true, 0);  // what the client's windows use
    HWND boxes = gallery::BuildMessageBoxWindow(engine, 10, 10);
    ShowAndSettle(boxes);
    gallery::SaveScreen(boxes, directory / "gallery-message-window.png");
    gallery::SaveMessageBoxes(boxes, directory);
    DestroyWindow(boxes);
    Pump();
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

    INITCOMMONCONTROLSEX commonControls{sizeof commonControls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&commonControls);
    const qinghe::imaging::GdiplusSession gdiplus;  // outlives the engine and every picture
    SkinEngine engine;
    engine.InitializeModule(instance);

    gallery::RegisterGalleryClass(instance);

    const Bytes green =
        PaintLandscape(gallery::Scale().Scale(780), gallery::Scale().Scale(560), RGB(120, 190, 235),
                       RGB(220, 240, 250), RGB(70, 150, 80), qinghe::imaging::kJpegFormat);
    const Bytes dusk =
        PaintLandscape(gallery::Scale().Scale(300), gallery::Scale().Scale(200), RGB(60, 60, 140),
                       RGB(240, 150, 110), RGB(60, 40, 80), qinghe::imaging::kPngFormat);
    const Bytes sea =
        PaintLandscape(gallery::Scale().Scale(160), gallery::Scale().Scale(120), RGB(20, 90, 160),
                       RGB(130, 200, 230), RGB(20, 70, 120), qinghe::imaging::kPngFormat);
    const Bytes coin = PaintSymbol(16, 16, false);

    // The main-window look: engine-wide picture, stretched, every caption button, status band.
    engine.SetSkinImage(qinghe::skin::LargeWindowImage(green));
    std::vector<std::pair<HWND, std::wstring>> shown;
    HWND main = CreateGalleryWindow(L"青禾 · 拉伸的背景图", WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 10, 10,
                                    780, 560);
    engine.SkinWindow(main, {.captionHeight = qinghe::skin::kProgramCaptionHeight,
                             .wantHelpButton = true,
                             .wantMenuButton = true,
                             .statusHeight = qinghe::skin::kProgramStatusHeight,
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
        HWND window = CreateGalleryWindow(sample.title, sample.boxes, sample.x, sample.y, 370, 270);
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
        gallery::QuitWithLastWindow(false);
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
        Pump();
        SaveControlsAndNavigation(engine, dusk, *screenshotDir);
        return 0;
    }

    // The other windows, in transparent mode, beside the frames.
    auto controls = gallery::BuildControlsWindow(engine, true, dusk, 40, 40);
    auto navigation = gallery::BuildNavigationWindow(engine, 120, 120);
    HWND boxes = gallery::BuildMessageBoxWindow(engine, 200, 640);
    for (HWND window : {controls.window, navigation.window, boxes}) {
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
    }
    navigation.navigation->Refresh();

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
