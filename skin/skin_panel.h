// The skin panel: turns a container window into a panel host. It renders the container's own
// background — shape, soft edge fade, picture, light, pictures, text labels, frame — over the skin
// behind it into a back buffer, publishes that buffer ("Wxk_Cj") as the background of its child
// controls and registers the container as a group panel so that its children are skinned. It can
// also play an animated picture (a GIF) on a short thread of its own.
//
// Typical use: panel.Attach(tabControl, {.shape = PanelShape::Rectangle, .pictureMode = 4});
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "imaging/gdiplus.h"
#include "imaging/picture_bytes.h"
#include "skin/memory_dc_table.h"
#include "util/win/window_subclass.h"

namespace qinghe::skin {

using imaging::Bytes;

enum class PanelShape : int {
    Rectangle = 0,
    RoundedRectangle = 1,
    HorizontalDivider = 2,
    VerticalDivider = 3,
    Ellipse = 4,
};

// Which sides are inset by the margin (and get the soft edge fade).
enum class PanelInset : int { All = 0, Top = 1, Bottom = 2, Left = 3, Right = 4, None = 5 };

struct PanelPicture {
    imaging::PictureBytes Picture;
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
};

struct PanelLabel {
    std::wstring Text;
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    std::wstring Face = L"宋体";
    int Size = 12;  // pixels
    COLORREF Colour = 0;
    int Style = 0;  // GDI+ FontStyle bits
    Gdiplus::StringAlignment Alignment = Gdiplus::StringAlignmentNear;
    Gdiplus::StringAlignment LineAlignment = Gdiplus::StringAlignmentNear;
    bool Halo = false;
    COLORREF OutlineColour = RGB(255, 255, 255);
    bool Outlined = false;
};

struct PanelAttachArguments {
    std::optional<PanelShape> shape = std::nullopt;        // RoundedRectangle
    std::optional<PanelInset> insetMode = std::nullopt;    // None
    std::optional<bool> border = std::nullopt;             // 0
    std::optional<COLORREF> dividerColour = std::nullopt;  // 0
    Bytes picture = {};
    std::optional<int> pictureMode = std::nullopt;  // 0
};

struct PanelLabelArguments {
    std::wstring text = {};
    std::optional<int> x = std::nullopt;
    std::optional<int> y = std::nullopt;
    std::optional<int> width = std::nullopt;   // the measured text width
    std::optional<int> height = std::nullopt;  // size + 5
    std::optional<std::wstring> face = std::nullopt;
    std::optional<int> size = std::nullopt;
    std::optional<COLORREF> colour = std::nullopt;
    std::optional<int> style = std::nullopt;
    Gdiplus::StringAlignment alignment = Gdiplus::StringAlignmentNear;
    Gdiplus::StringAlignment lineAlignment = Gdiplus::StringAlignmentNear;
    bool halo = false;
    std::optional<COLORREF> outlineColour = std::nullopt;
    bool outlined = false;
};

// SetLabel's changes: every value left out keeps the label's current one.
struct PanelLabelChanges {
    std::optional<std::wstring> text = std::nullopt;
    std::optional<int> x = std::nullopt;
    std::optional<int> y = std::nullopt;
    std::optional<int> width = std::nullopt;
    std::optional<int> height = std::nullopt;
    std::optional<std::wstring> face = std::nullopt;
    std::optional<int> size = std::nullopt;
    std::optional<COLORREF> colour = std::nullopt;
    std::optional<int> style = std::nullopt;
    std::optional<Gdiplus::StringAlignment> alignment = std::nullopt;
    std::optional<Gdiplus::StringAlignment> lineAlignment = std::nullopt;
    std::optional<bool> halo = std::nullopt;
    std::optional<COLORREF> outlineColour = std::nullopt;
    std::optional<bool> outlined = std::nullopt;
};

class PanelAnimation;

class SkinPanel {
  public:
    SkinPanel();
    SkinPanel(const SkinPanel&) = delete;
    SkinPanel& operator=(const SkinPanel&) = delete;
    ~SkinPanel();

    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Attach(HWND window, const PanelAttachArguments& arguments = {});
    // Alphas keep their low byte; values left out keep the current ones.
    void SetLight(std::optional<int> mode = std::nullopt,
                  std::optional<COLORREF> colour1 = std::nullopt,
                  std::optional<int> alpha1 = std::nullopt,
                  std::optional<COLORREF> colour2 = std::nullopt,
                  std::optional<int> alpha2 = std::nullopt);
    void SetEdgeFade(PanelInset insetMode, int margin, COLORREF edgeColour, int edgeAlpha);
    // Copies the back buffer over the client area into `dc`, around the opaque children.
    void PaintFromBuffer(HDC dc);
    void Render(std::optional<HDC> target = std::nullopt);
    // Repaints `rect` of the back buffer: the skin behind it, then the panel's picture.
    void RedrawRect(const RECT& rect, Gdiplus::Graphics* graphics = nullptr);
    void PaintEdgeFade(Gdiplus::Graphics& graphics);
    void Refresh();
    void PaintLight(Gdiplus::Graphics& graphics, const Gdiplus::GraphicsPath& path);
    void SetBorderColour(std::optional<COLORREF> colour = std::nullopt,
                         std::optional<int> alpha = std::nullopt);
    void Reset();
    void SetHoverHandler(std::function<void()> handler);
    void SetLeaveHandler(std::function<void()> handler);
    void SetPicture(Bytes picture, std::optional<int> mode = std::nullopt);

    // The animated picture: played on a thread of its own until stopped; once StopAnimation has
    // returned, the thread has ended and nothing more is drawn.
    void StartAnimation(const Bytes& picture, int x, int y, std::optional<int> width = std::nullopt,
                        std::optional<int> height = std::nullopt);
    void MoveAnimation(int x, int y, std::optional<int> width = std::nullopt,
                       std::optional<int> height = std::nullopt);
    void StopAnimation();
    bool AnimationRunning() const { return animation_ != nullptr; }

    HWND GetHandle() const { return handle_; }
    int AddPicture(const Bytes& picture, std::optional<int> x = std::nullopt,
                   std::optional<int> y = std::nullopt, std::optional<int> width = std::nullopt,
                   std::optional<int> height = std::nullopt, bool drawNow = false);
    bool RedrawPicture(int index);
    void ChangePicture(int index, std::optional<Bytes> picture = std::nullopt,
                       std::optional<int> x = std::nullopt, std::optional<int> y = std::nullopt,
                       std::optional<int> width = std::nullopt,
                       std::optional<int> height = std::nullopt);
    void DrawPicture(int index, Gdiplus::Graphics* graphics, bool intoTarget);
    int PictureCount() const { return static_cast<int>(pictures_.size()); }
    int AddLabel(const PanelLabelArguments& arguments);
    int LabelCount() const { return static_cast<int>(labels_.size()); }
    std::wstring GetLabelText(std::optional<int> index = std::nullopt) const;
    bool RedrawLabel(int index);
    void SetLabel(int index, const PanelLabelChanges& changes);
    void DrawLabel(int index, Gdiplus::Graphics* graphics, bool intoTarget);

    // State, for the owner and for tests.
    bool Dirty() const { return dirty_; }
    bool IsHost() const { return isHost_; }
    bool Hovering() const { return hovering_; }
    HDC BackBuffer() const { return backBuffer_.Get(); }
    PanelShape Shape() const { return shape_; }
    const PanelPicture& Picture(int index) const { return pictures_.at(index - 1); }
    const PanelLabel& Label(int index) const { return labels_.at(index - 1); }

  private:
    // The margin (kept in design units) in pixels of the panel's display.
    int Margin() const;
    Gdiplus::RectF Area() const;
    void AddShape(Gdiplus::GraphicsPath& path, const Gdiplus::RectF& box) const;
    void DrawPanelPicture(Gdiplus::Graphics& graphics, const Gdiplus::RectF& area);
    void ReleaseBackBuffer();
    void CopyToScreen(const RECT& rect);
    void RefreshAnimationBackground();

    WindowHook hook_;
    bool mouseDown_ = false;
    bool dirty_ = false;
    BackgroundSnapshot backBuffer_;  // a snapshot of the skin
    HWND handle_ = nullptr;
    PanelShape shape_ = PanelShape::RoundedRectangle;
    PanelInset insetMode_ = PanelInset::None;
    COLORREF edgeColour_ = 0;
    int edgeAlpha_ = 255;
    int margin_ = 6;
    bool border_ = false;
    COLORREF borderColour_ = 0;
    int borderAlpha_ = 150;
    COLORREF dividerColour_ = 0;
    imaging::PictureBytes picture_;
    int pictureMode_ = 0;
    bool isHost_ = false;
    int lightMode_ = 0;
    COLORREF lightColour1_ = RGB(255, 255, 255);
    COLORREF lightColour2_ = RGB(255, 255, 255);
    int lightAlpha1_ = 120;
    int lightAlpha2_ = 120;
    std::function<void()> onHover_;
    std::function<void()> onLeave_;
    bool hovering_ = false;
    std::unique_ptr<PanelAnimation> animation_;
    std::vector<PanelPicture> pictures_;
    std::vector<PanelLabel> labels_;
};

}  // namespace qinghe::skin
