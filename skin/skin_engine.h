// The skin engine: gives every top-level window of the client a drawn look — rounded shape,
// background picture, caption band with icon, title and caption buttons, optional status band —
// by subclassing it, keeping one SkinWindowRecord per window and rendering each window into a back
// buffer that is copied to the screen. There is one SkinEngine per program; its window procedure
// and caption-button actions are plain functions that route to that one object.
//
// Typical use, from a window's "created" handler:
//   engine.SetSkinImage({.picture = mainImage, .accentColour = 0x51AE51, .mode = Stretched});
//   engine.SkinWindow(window, {.captionHeight = 111, .wantMenuButton = true, .statusHeight = 30,
//                              .statusItems = items});
//   engine.SetStatusItem(window, 2, L"…");
// Operations taking a window handle do nothing (and return false) for a window that is not skinned.
// Operations taking a window index (1-based, the window's "Hw_lbID") do nothing for a bad index.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "imaging/gdiplus.h"
#include "skin/control_pictures.h"
#include "skin/window_record.h"
#include "util/win/handles.h"

namespace qinghe::skin {

// Passed as the accent colour of SetSkinImage: the accent follows the base colour.
inline constexpr COLORREF kAccentFollowsBase = static_cast<COLORREF>(-1);
inline constexpr COLORREF kDefaultAccentColour = 0xDDCA22;

// The program-wide settings of the skin.
struct SkinSettings {
    HICON AppIcon = nullptr;  // owned by the engine; drawn 17 × 17 in every caption
    bool FirstSizePending = true;
    bool SkinControls = true;  // also gates the WM_COMMAND and WM_CTLCOLOR… handling
    int ControlVeilAlpha = 160;
    bool TransparentControls = false;
    bool TrackbarFrame = true;
    COLORREF AccentColour = kDefaultAccentColour;
    COLORREF BaseColour = 0;  // base fill of windows without a picture of their own
    PictureBytes SkinImage;   // the engine-wide background picture
    ImageMode SkinImageMode = ImageMode::TopLeft;
};

struct SkinWindowArguments {
    int captionHeight = 25;                             // raised to 25 when smaller
    std::optional<bool> captionActive = std::nullopt;   // 1
    std::optional<bool> sizable = std::nullopt;         // 1
    std::optional<bool> wantHelpButton = std::nullopt;  // 0
    std::optional<bool> wantMenuButton = std::nullopt;  // 0
    std::optional<bool> showTitle = std::nullopt;       // 1
    std::optional<bool> captionGloss = std::nullopt;    // 0
    int statusHeight = 0;                               // 0: no status band
    std::optional<std::vector<StatusItem>> statusItems =
        std::nullopt;                                 // none: one item over the whole band
    Bytes ownPicture = {};                            // empty: the engine-wide picture
    std::optional<ImageMode> ownMode = std::nullopt;  // the current SkinImageMode
};

struct SkinImageArguments {
    std::optional<std::wstring> filePath = std::nullopt;  // wins over `picture`
    std::optional<Bytes> picture = std::nullopt;
    std::optional<COLORREF> baseColour =
        std::nullopt;  // the picture's average colour when left out
    std::optional<COLORREF> accentColour =
        std::nullopt;                              // kDefaultAccentColour; kAccentFollowsBase
    std::optional<ImageMode> mode = std::nullopt;  // MirroredTiling
};

struct StatusStyleArguments {
    bool invertText = true;  // text in the complement of BaseColour
    bool haloText = false;
    COLORREF haloTextColour = 0;
    COLORREF haloColour = 0xFFFFFF;
    std::optional<std::wstring> font = std::nullopt;  // keep
    std::optional<int> fontSize = std::nullopt;       // keep
};

class SkinEngine {
  public:
    // The engine's own set-up: becomes the object the window procedure routes to, and takes the
    // system's default window background as BaseColour.
    SkinEngine();
    SkinEngine(const SkinEngine&) = delete;
    SkinEngine& operator=(const SkinEngine&) = delete;
    // Releases every record still held, AppIcon and GDI+.
    ~SkinEngine();

    // The one engine of the program, or null before it is created / after it is released.
    static SkinEngine* Instance();

    // The module initialiser: loads AppIcon (icon resource 129 of `module`, else the one named
    // "DEFAULT_ICON") and sets the option defaults. GDI+ must be running already (the program's
    // imaging::GdiplusSession).
    void InitializeModule(HINSTANCE module);

    SkinSettings& Settings() { return settings_; }
    const SkinSettings& Settings() const { return settings_; }
    const ControlPictureSet& ControlPictures() const { return controlPictures_; }

    // --- The window table -------------------------------------------------------------------
    int WindowCount() const { return static_cast<int>(windows_.size()); }
    // The record at a 1-based index, or null.
    SkinWindowRecord* Record(int windowIndex);
    // The index of a skinned window by its "Hw_lbID" property, 0 when not skinned.
    int IndexOf(HWND window) const;
    // The index found by searching the table for the handle, 0 when absent.
    int FindByHandle(HWND window) const;
    // Appends a record made elsewhere (a skinned dialog); returns its index.
    int AddRecord(std::unique_ptr<SkinWindowRecord> record);
    // Frees a skinned window's record and GDI objects and renumbers the others (WM_NCDESTROY).
    void RemoveWindow(HWND window);
    // Where a window's back buffer begins, in screen coordinates.
    static POINT BackBufferOrigin(const SkinWindowRecord& record);

    // --- Installing windows and settings -------------------------------------------------------
    LRESULT HandleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Skins a window: record, caption buttons and tips, status band, control installers,
    // subclassing. Nothing is drawn until the first paint. A window already skinned is left alone.
    bool SkinWindow(HWND window, const SkinWindowArguments& arguments);
    bool SetTitleStyle(HWND window, std::optional<std::wstring> font = {},
                       std::optional<int> fontSize = {}, std::optional<COLORREF> titleColour = {},
                       std::optional<COLORREF> outlineColour = {}, std::optional<bool> bold = {});
    void SetControlOptions(bool skinControls, std::optional<int> veilAlpha = {},
                           std::optional<bool> trackbarFrame = {});
    bool SetHelpCallback(HWND window, SkinCallback routine);
    bool SetMenuCallback(HWND window, SkinCallback routine);
    // Sets "Kj_Ztys" on the control (on the edit inside a combo box).
    void SetControlTextColour(HWND control, COLORREF colour);
    COLORREF GetBaseColour() const { return settings_.BaseColour; }
    // Zero rectangle when the window is not skinned.
    RECT GetCaptionButtonRowRect(HWND window);
    void LayoutDockedChildren(int windowIndex);
    // Turn an existing push button into a picture button drawn by the button painters.
    bool MakeImageButton(HWND button, std::optional<Bytes> picture = {},
                         std::optional<int> layout = {}, std::optional<std::wstring> tipText = {});
    bool MakeFourStateButton(HWND button, Bytes picture, std::optional<Bytes> hotPicture = {},
                             std::optional<Bytes> pressedPicture = {},
                             std::optional<Bytes> disabledPicture = {},
                             std::optional<std::wstring> tipText = {});

    // Paints the control's background from the skin (tinted, optionally framed) and skins its
    // children; nothing when it is a group panel already.
    void SkinGroupPanel(HWND control, std::optional<bool> painted = {}, COLORREF tint = 0,
                        std::optional<BYTE> tintAlpha = {}, std::optional<bool> border = {});
    // Changes the tint's alpha of a tinted group panel and repaints it.
    void SetGroupPanelAlpha(HWND control, BYTE alpha);
    // Lets a child window (a toolbar, a tab control …) paint itself over the veiled skin, its
    // plain background colour `keyColour` (the system's button face when not given) keyed out;
    // one with children of its own becomes a group panel with the given tint.
    void SkinGenericChild(HWND window, std::optional<COLORREF> keyColour = {}, COLORREF tint = 0,
                          std::optional<BYTE> tintAlpha = {});

    // --- Pictures and background ----------------------------------------------------------------
    void SetSkinImage(const SkinImageArguments& arguments);
    bool SetWindowImage(HWND window, const Bytes& picture, std::optional<ImageMode> mode = {});
    void PaintBackground(Gdiplus::Graphics& graphics, int windowIndex);

    // --- Frame and caption buttons --------------------------------------------------------------
    // In these painters a null `graphics` means "on its own graphics": the area is restored from
    // the cache, drawn into the back buffer and copied to the screen at once.
    void PressCaptionButton(int windowIndex, int buttonIndex);
    bool AddCaptionButton(HWND window, Bytes picture, std::wstring tipText, SkinCallback callback);
    bool SetCaptionButtonImages(HWND window, std::optional<Bytes> minimizePicture = {},
                                std::optional<Bytes> maximizePicture = {},
                                std::optional<Bytes> restorePicture = {},
                                std::optional<Bytes> closePicture = {});
    void PaintBorder(int windowIndex, Gdiplus::Graphics& graphics);
    void PaintButtonSeparators(int windowIndex, int buttonIndex, Gdiplus::Graphics& graphics);
    void RestoreCaptionArea(int windowIndex, const RECT& area);
    void RestoreStatusArea(int windowIndex, const RECT& area);
    void PaintCaptionButton(int windowIndex, int buttonIndex, Gdiplus::Graphics* graphics,
                            bool pressed, int glowAlpha);
    void PaintButtonGlow(Gdiplus::Graphics& graphics, int windowIndex, int buttonIndex, int alpha);
    void LayoutCaptionButtons(int windowIndex);
    int HitTestCaptionButtons(int windowIndex, int x, int y);
    int FindMaximizeButton(int windowIndex);
    void BeginFrameDrag(int windowIndex, POINT pointer, const RECT& client);
    void UpdateFrameCursor(int windowIndex, POINT pointer, const RECT& client);
    void PaintTitle(int windowIndex, Gdiplus::Graphics* graphics,
                    std::optional<std::wstring> text = {});

    // --- Status band ---------------------------------------------------------------------------
    void SetupStatusBand(int windowIndex, int height, std::optional<std::vector<StatusItem>> items);
    void LayoutStatusBand(int windowIndex);
    void PaintStatusItem(int windowIndex, Gdiplus::Graphics* graphics,
                         std::optional<int> itemIndex = {});
    // False when the window is not skinned or the item index is outside 1 … number of items.
    bool SetStatusItem(HWND window, int itemIndex, std::wstring text,
                       std::optional<Bytes> picture = {}, std::optional<COLORREF> textColour = {});
    bool SetStatusStyle(HWND window, const StatusStyleArguments& style);

    // --- Rendering -------------------------------------------------------------------------------
    void RenderWindow(int windowIndex, bool present);
    // Copies the back buffer over the whole window, the controls' places included: before their
    // own first paint they would show an empty (black) surface.
    void PresentUnderControls(int windowIndex);
    void PresentWindow(int windowIndex, HDC target);

    // The engine's own values.
    int FrameInset() const { return frameInset_; }
    int HotButton() const { return hotButton_; }

    // The plain entry points that route to the one engine object.
    static LRESULT CALLBACK WindowProcThunk(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    static void ButtonActionThunk(int windowIndex, int buttonIndex);

  private:
    void Renumber();
    void RebuildCache(SkinWindowRecord& record, MemoryCanvas& cache, const Rect& area);
    void CopyToScreen(SkinWindowRecord& record, const RECT& area, bool excludeChildren);
    void InvalidateSkinnedControls(SkinWindowRecord& record);
    void RerenderVisibleWindows();
    // Message handlers of the window procedure.
    void OnMouseMove(int windowIndex, LPARAM lParam);
    void OnFadeTimer(int windowIndex);
    void FollowNewSize(SkinWindowRecord& record);
    static void ApplyScale(SkinWindowRecord& record, const DisplayScale& scale);
    void OnDpiChanged(int windowIndex, int dpi);
    static bool FillsScreen(HWND window);
    void OnDisplayChange(int windowIndex);
    static bool Fading(const FadeState& fade);
    // The fade timer runs only while a fade has steps left.
    static void StartFadeTimer(SkinWindowRecord& record);
    static void StopFadeTimer(SkinWindowRecord& record);
    void OnMouseLeave(int windowIndex);
    void OnWindowPosChanged(int windowIndex);

    UniqueIcon appIcon_;
    SkinSettings settings_;
    ControlPictureSet controlPictures_;
    std::vector<std::unique_ptr<SkinWindowRecord>> windows_;
    int frameInset_ = 3;
    int hotButton_ = 0;
};

}  // namespace qinghe::skin
