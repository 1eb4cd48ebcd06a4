// A skin panel attached to a window: its window procedure, the rendering of its background and
// frame into its back buffer, and its animation (panel_animation.h). Its pictures and labels are
// in panel_content.cpp.
#include "skin/skin_panel.h"

#include <algorithm>

#include "imaging/image.h"
#include "skin/buffered_paint.h"
#include "skin/control_lists.h"
#include "skin/drawing.h"
#include "skin/engine_internal.h"
#include "skin/group_panels.h"
#include "skin/hover_tracking.h"
#include "skin/memory_canvas.h"
#include "skin/memory_dc_table.h"
#include "skin/panel_animation.h"
#include "skin/veil.h"
#include "skin/window_properties.h"
#include "util/win/handles.h"
#include "util/win/window_scale.h"
#include "util/win/window_subclass.h"

namespace qinghe::skin {

namespace {

// A COLORREF of white, used with partial alphas for the light lines of dividers and frames.
constexpr COLORREF kWhite = 0xFFFFFF;
// Amounts in design units (96-DPI pixels), drawn at the scale of the panel's display. The 1-pixel
// lines of frames and dividers stay 1 pixel wide at every scale, as the window frame's do.
constexpr int kDividerBand = 4;      // a divider panel's lines lie in a band this wide
// It sets the path gradient's focus scales in PaintEdgeFade: on a 200-pixel-wide panel at 96 DPI
// the horizontal focus is (200 - 20) / 200 = 0.9, so the full edge colour covers the inner 90% and
// fades out over the outer 20 pixels.
constexpr int kEdgeFadeSpread = 20;  // the edge fade darkens this much of the panel's width

}  // namespace

SkinPanel::SkinPanel() = default;

// Reset stops the animation and detaches the hook before the members go away, so the hook's
// lambda, which captures this, is not called on a destroyed panel.
SkinPanel::~SkinPanel() {
    Reset();
}

LRESULT SkinPanel::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Every case below either returns this call's result or falls through to it, so the hook chain
    // always sees the message.
    auto passOn = [&] { return CallNextHook(window, message, wParam, lParam); };
    // Messages answered here return at once and never reach the switch below.
    if (auto answer = AnswerBufferedPainting(*this, window, message, wParam, lParam)) {
        return *answer;
    }
    switch (message) {
        case WM_MOVE: {
            // The message is passed on before rendering so the window is already at its new place
            // when Render takes the snapshot of the skin behind it.
            const LRESULT result = passOn();
            Render();
            return result;
        }
        case WM_SIZE:
            // A size change only marks the buffer stale; the break still passes the message on.
            dirty_ = true;
            break;
        case WM_NCDESTROY: {
            // The animation thread is stopped while the window still exists. Reset runs after the
            // rest of the chain has seen WM_NCDESTROY, and it clears handle_ and detaches the
            // hook.
            StopAnimation();
            const LRESULT result = passOn();
            Reset();
            return result;
        }
        case WM_MOUSEMOVE:
            // Tracking is requested only while not hovering: WM_MOUSEHOVER sets hovering_, so
            // later moves do not ask again.
            if (!hovering_) RequestMouseHoverAndLeave(window);
            break;
        case WM_LBUTTONDOWN:
            mouseDown_ = true;
            break;
        case WM_LBUTTONUP:
            mouseDown_ = false;
            break;
        case WM_MOUSEHOVER:
            hovering_ = true;
            // After the hover fires, leave tracking is kept on, so WM_MOUSELEAVE still arrives and
            // clears hovering_.
            KeepTrackingLeave(window);
            if (onHover_) onHover_();
            break;
        case WM_MOUSELEAVE:
            // Leaving clears the button state too, so a button released outside the window does
            // not leave mouseDown_ set.
            mouseDown_ = false;
            hovering_ = false;
            if (onLeave_) onLeave_();
            break;
    }
    return passOn();
}

void SkinPanel::Attach(HWND window, const PanelAttachArguments& arguments) {
    // Reset comes first, so attaching again drops the old hook, buffer, animation, pictures and
    // labels.
    Reset();
    // For a handle that is not a window the panel stays reset with handle_ null, and Render,
    // Refresh and the animation calls then do nothing.
    if (!IsWindow(window)) return;
    handle_ = window;
    shape_ = arguments.shape.value_or(PanelShape::RoundedRectangle);
    insetMode_ = arguments.insetMode.value_or(PanelInset::None);
    border_ = arguments.border.value_or(false);
    dividerColour_ = arguments.dividerColour.value_or(0);
    picture_ = arguments.picture;
    pictureMode_ = arguments.pictureMode.value_or(0);
    edgeColour_ = 0;
    edgeAlpha_ = 255;
    margin_ = 6;
    borderColour_ = 0;
    borderAlpha_ = 150;
    lightColour1_ = lightColour2_ = RGB(255, 255, 255);
    lightAlpha1_ = lightAlpha2_ = 120;
    SkinEngine* engine = SkinEngine::Instance();
    // The panel becomes a host only when the engine exists, skinning of controls is on, and the
    // window already has at least one child. The member property stores a window handle as an
    // integer.
    if (engine && engine->Settings().SkinControls && GetWindow(window, GW_CHILD)) {
        RegisterGroupPanel(*engine, window, {.painted = false});
        SetIntProperty(window, kPanelHostProperty, 1);
        SetIntProperty(window, kPanelMemberProperty,
                       reinterpret_cast<std::intptr_t>(NearestPanelHost(window)));
        isHost_ = true;
    }
    // The hook is installed last, so the first message routed to WindowProc already sees the
    // configured panel.
    hook_.Attach(window, [this](HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
        return WindowProc(w, message, wParam, lParam);
    });
}

void SkinPanel::SetLight(std::optional<int> mode, std::optional<COLORREF> colour1,
                         std::optional<int> alpha1, std::optional<COLORREF> colour2,
                         std::optional<int> alpha2) {
    if (mode) lightMode_ = *mode;
    if (colour1) lightColour1_ = *colour1;
    // Only the low byte is kept: 300 becomes 44 and -1 becomes 255. SetLight does not refresh; the
    // new light shows at the next Render.
    if (alpha1) lightAlpha1_ = *alpha1 & 0xFF;
    if (colour2) lightColour2_ = *colour2;
    if (alpha2) lightAlpha2_ = *alpha2 & 0xFF;
}

// The margin is kept in design units and scaled when drawing. Refresh marks the panel dirty and
// invalidates it.
void SkinPanel::SetEdgeFade(PanelInset insetMode, int margin, COLORREF edgeColour, int edgeAlpha) {
    insetMode_ = insetMode;
    margin_ = margin;
    edgeColour_ = edgeColour;
    edgeAlpha_ = edgeAlpha;
    Refresh();
}

void SkinPanel::PaintFromBuffer(HDC dc) {
    if (!backBuffer_.Get() || !dc) return;
    const SIZE size = ClientSize(handle_);
    // Saving and restoring the DC keeps the child-window exclusion from staying on the caller's
    // DC.
    const int saved = SaveDC(dc);
    ExcludeChildWindows(dc, handle_);
    BitBlt(dc, 0, 0, size.cx, size.cy, backBuffer_.Get(), 0, 0, SRCCOPY);
    RestoreDC(dc, saved);
}

// The margin is scaled to the display: at 144 DPI a margin of 6 becomes 9 pixels.
int SkinPanel::Margin() const {
    return WindowScale(handle_).Scale(margin_);
}

// The area shrinks only on the inset sides. For a 200×100 client with margin 6, All gives {6, 6,
// 188, 88} and Top gives {0, 6, 200, 94}. None, and any other value, gives the whole client.
Gdiplus::RectF SkinPanel::Area() const {
    const SIZE size = ClientSize(handle_);
    const auto w = static_cast<float>(size.cx);
    const auto h = static_cast<float>(size.cy);
    const auto m = static_cast<float>(Margin());
    switch (insetMode_) {
        case PanelInset::All:
            return {m, m, w - 2 * m, h - 2 * m};
        case PanelInset::Top:
            return {0, m, w, h - m};
        case PanelInset::Bottom:
            return {0, 0, w, h - m};
        case PanelInset::Left:
            return {m, 0, w - m, h};
        case PanelInset::Right:
            return {0, 0, w - m, h};
        case PanelInset::None:
            break;
    }
    return {0, 0, w, h};
}

// The rounded corners use the scaled margin as their size. Rectangle and both divider shapes take
// the plain rectangle of the default case.
void SkinPanel::AddShape(Gdiplus::GraphicsPath& path, const Gdiplus::RectF& box) const {
    switch (shape_) {
        case PanelShape::RoundedRectangle:
            AddRoundRect(path, box.X, box.Y, box.Width, box.Height, Margin());
            break;
        case PanelShape::Ellipse:
            path.AddEllipse(box);
            break;
        default:
            path.AddRectangle(box);
            break;
    }
}

void SkinPanel::PaintEdgeFade(Gdiplus::Graphics& graphics) {
    if (insetMode_ == PanelInset::None) return;
    const SIZE size = ClientSize(handle_);
    const auto w = static_cast<float>(size.cx);
    const auto h = static_cast<float>(size.cy);
    const DisplayScale scale = WindowScale(handle_);
    const int margin = scale.Scale(margin_);
    const auto m = static_cast<float>(margin);
    // An empty client returns before the focus scales divide by w and h.
    if (w <= 0 || h <= 0) return;
    Gdiplus::GraphicsPath shape;
    if (shape_ == PanelShape::Ellipse) {
        shape.AddEllipse(0.0f, 0.0f, w, h);
    } else {
        // The outer outline's corners use twice the margin; the inner edge of the ring below uses
        // margin_ + 1.
        AddRoundRect(shape, 0, 0, w, h, 2 * margin);
    }
    Gdiplus::PathGradientBrush fade(&shape);
    fade.SetCenterPoint(Gdiplus::PointF(w / 2, 0.6f * h));
    const auto spread = static_cast<float>(scale.Scale(kEdgeFadeSpread));
    fade.SetFocusScales((w - spread) / w, (h - spread) / h);
    fade.SetCenterColor(Argb(edgeColour_, edgeAlpha_));
    Gdiplus::Color transparent = Argb(edgeColour_, 0);
    int count = 1;
    // With a count of one, this single transparent colour applies to every point of the outline.
    fade.SetSurroundColors(&transparent, &count);

    Gdiplus::Region band;
    switch (insetMode_) {
        case PanelInset::Top:
            band.MakeEmpty();
            band.Union(Gdiplus::RectF(0, 0, w, m));
            break;
        case PanelInset::Bottom:
            band.MakeEmpty();
            band.Union(Gdiplus::RectF(0, h - m, w, m));
            break;
        case PanelInset::Left:
            band.MakeEmpty();
            band.Union(Gdiplus::RectF(0, 0, m, h));
            break;
        case PanelInset::Right:
            band.MakeEmpty();
            band.Union(Gdiplus::RectF(w - m, 0, m, h));
            break;
        // Only All reaches this case, since None returned early. An ellipse leaves a ring between
        // the outline and an ellipse inset by the margin; other shapes leave the whole client
        // minus an inset rounded rectangle.
        default: {
            Gdiplus::GraphicsPath inner;
            if (shape_ == PanelShape::Ellipse) {
                band.MakeEmpty();
                band.Union(&shape);
                inner.AddEllipse(m, m, w - 2 * m, h - 2 * m);
            } else {
                band.MakeInfinite();
                band.Intersect(Gdiplus::RectF(0, 0, w, h));
                AddRoundRect(inner, m, m, w - 2 * m, h - 2 * m, scale.Scale(margin_ + 1));
            }
            band.Exclude(&inner);
            break;
        }
    }
    // Clip, smoothing and compositing are restored afterwards, so later drawing in Render is not
    // clipped to the band.
    const Gdiplus::GraphicsState state = graphics.Save();
    graphics.SetClip(&band, Gdiplus::CombineModeIntersect);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    graphics.SetCompositingQuality(Gdiplus::CompositingQualityGammaCorrected);
    graphics.FillPath(&fade, &shape);
    graphics.Restore(state);
}

// Dividers draw no panel picture. Mode 0 draws at the area's top-left corner, and mode 1
// right-aligns a picture narrower than the area (area x 6, width 188, picture 100 gives x 94).
// Mode 2 offsets by half the leftover width and height, mode 3 stretches with bicubic filtering,
// and mode 4 tiles. Any other mode draws nothing.
void SkinPanel::DrawPanelPicture(Gdiplus::Graphics& graphics, const Gdiplus::RectF& area) {
    if (picture_.empty() || shape_ == PanelShape::HorizontalDivider ||
        shape_ == PanelShape::VerticalDivider) {
        return;
    }
    const imaging::Image& image = picture_.Decoded();
    if (!image) return;
    const auto pw = static_cast<float>(image.Width());
    const auto ph = static_cast<float>(image.Height());
    switch (pictureMode_) {
        case 0:
            DrawImageAtPixelSize(graphics, image.Native(), area.X, area.Y);
            break;
        case 1:
            DrawImageAtPixelSize(graphics, image.Native(),
                                 pw < area.Width ? area.X + area.Width - pw : area.X, area.Y);
            break;
        case 2:
            DrawImageAtPixelSize(graphics, image.Native(), (area.Width - pw) / 2,
                                 (area.Height - ph) / 2);
            break;
        case 3:
            graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
            graphics.DrawImage(image.Native(), area);
            break;
        case 4: {
            Gdiplus::TextureBrush tiles(image.Native());
            graphics.FillRectangle(&tiles, area);
            break;
        }
    }
}

void SkinPanel::PaintLight(Gdiplus::Graphics& graphics, const Gdiplus::GraphicsPath& path) {
    // Modes 1 and 6 run top to bottom, 2 bottom to top, 3 and 5 left to right, and 4 right to
    // left. For modes 5 and 6, colour 1 is at both ends and the middle reaches only a half mix
    // toward colour 2.
    if (lightMode_ < 1 || lightMode_ > 6) return;
    Gdiplus::RectF bounds;
    path.GetBounds(&bounds);
    // An empty path gives no usable gradient endpoints, so nothing is filled.
    if (bounds.Width <= 0 || bounds.Height <= 0) return;
    const float x = bounds.X, y = bounds.Y, w = bounds.Width, h = bounds.Height;
    Gdiplus::PointF from, to;
    switch (lightMode_) {
        case 1:
        case 6:
            from = {0, y};
            to = {0, y + h};
            break;
        case 2:
            from = {0, y + h};
            to = {0, y};
            break;
        case 3:
        case 5:
            from = {x, 0};
            to = {x + w, 0};
            break;
        case 4:
            from = {x + w, 0};
            to = {x, 0};
            break;
    }
    Gdiplus::LinearGradientBrush light(from, to, Argb(lightColour1_, lightAlpha1_),
                                       Argb(lightColour2_, lightAlpha2_));
    if (lightMode_ >= 5) light.SetBlendTriangularShape(0.5f, 0.5f);
    graphics.FillPath(&light, &path);
}

void SkinPanel::ReleaseBackBuffer() {
    backBuffer_.Reset();
    // The published surface goes to 0, so children reading the property do not find a released DC.
    if (handle_) SetIntProperty(handle_, kPanelSurfaceProperty, 0);
}

// The buffer is rebuilt from scratch in a fixed order: skin snapshot, edge fade, shape or divider,
// light, pictures, labels, then the frame. Each later step draws over the earlier ones.
void SkinPanel::Render(std::optional<HDC> target) {
    if (!handle_) return;
    const SIZE size = ClientSize(handle_);
    const auto w = static_cast<float>(size.cx);
    const auto h = static_cast<float>(size.cy);
    ReleaseBackBuffer();
    backBuffer_ = BackgroundSnapshot(handle_, {0, 0, size.cx, size.cy});
    // If the snapshot fails, dirty_ stays set and the property stays 0.
    if (!backBuffer_.Get()) return;
    SetIntProperty(handle_, kPanelSurfaceProperty,
                   reinterpret_cast<std::intptr_t>(backBuffer_.Get()));
    {
        // The Graphics lives only in this block, so its drawing is finished before the group box
        // is painted and the buffer is copied out.
        Gdiplus::Graphics graphics(backBuffer_.Get());
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        const Gdiplus::RectF area = Area();
        PaintEdgeFade(graphics);

        // The band is 4 pixels wide at 96 DPI. It holds a dark line at the centre and a white line
        // one pixel before it, and the band's rectangle is also the path the light fills.
        const auto band = static_cast<float>(WindowScale(handle_).Scale(kDividerBand));
        Gdiplus::GraphicsPath path;
        if (shape_ == PanelShape::HorizontalDivider) {
            path.AddRectangle(Gdiplus::RectF(0, h / 2 - band / 2, w, band));
            const Gdiplus::GraphicsState state = graphics.Save();
            graphics.SetClip(Gdiplus::RectF(0, h / 2 - band / 2, w, band));
            Gdiplus::Pen line(Argb(dividerColour_, 120), 1);
            graphics.DrawLine(&line, 0.0f, h / 2, w, h / 2);
            Gdiplus::Pen shine(Argb(kWhite, 100), 1);
            graphics.DrawLine(&shine, 0.0f, h / 2 - 1, w, h / 2 - 1);
            graphics.Restore(state);
        } else if (shape_ == PanelShape::VerticalDivider) {
            path.AddRectangle(Gdiplus::RectF(w / 2 - band / 2, 0, band, h));
            const Gdiplus::GraphicsState state = graphics.Save();
            graphics.SetClip(Gdiplus::RectF(w / 2 - band / 2, 0, band, h));
            Gdiplus::Pen line(Argb(dividerColour_, 120), 1);
            graphics.DrawLine(&line, w / 2, 0.0f, w / 2, h);
            Gdiplus::Pen shine(Argb(kWhite, 120), 1);
            graphics.DrawLine(&shine, w / 2 - 1, 0.0f, w / 2 - 1, h);
            graphics.Restore(state);
        } else {
            // Other shapes clip the panel picture to their outline.
            AddShape(path, area);
            const Gdiplus::GraphicsState state = graphics.Save();
            graphics.SetClip(&path, Gdiplus::CombineModeIntersect);
            DrawPanelPicture(graphics, area);
            graphics.Restore(state);
        }
        PaintLight(graphics, path);
        // Pictures and labels use 1-based indices.
        for (int i = 1; i <= PictureCount(); ++i)
            DrawPicture(i, &graphics, true);
        for (int i = 1; i <= LabelCount(); ++i)
            DrawLabel(i, &graphics, true);

        // A dark outline is drawn on the area shrunk by one pixel so its right and bottom edges
        // fall inside. A light outline follows one pixel further in.
        if (border_ && shape_ != PanelShape::HorizontalDivider &&
            shape_ != PanelShape::VerticalDivider) {
            Gdiplus::GraphicsPath outer;
            AddShape(outer, Gdiplus::RectF(area.X, area.Y, area.Width - 1, area.Height - 1));
            Gdiplus::Pen dark(Argb(borderColour_, borderAlpha_), 1);
            graphics.DrawPath(&dark, &outer);
            Gdiplus::GraphicsPath inner;
            AddShape(inner,
                     Gdiplus::RectF(area.X + 1, area.Y + 1, area.Width - 3, area.Height - 3));
            Gdiplus::Pen light(Argb(kWhite, 120), 1);
            graphics.DrawPath(&light, &inner);
        }
    }
    // A group box under the panel keeps its frame and heading over the panel's picture.
    if (SkinEngine* engine = SkinEngine::Instance()) {
        const GroupPanelPlace place = FindGroupPanelOf(*engine, handle_);
        const SkinWindowRecord* window = engine->Record(place.windowIndex);
        // A panelIndex of 0 means the panel was not found; otherwise it is a 1-based index into
        // GroupPanels.
        if (place.panelIndex && window->GroupPanels[place.panelIndex - 1].GroupBox)
            PaintGroupBox(place.windowIndex, place.panelIndex, backBuffer_.Get());
    }
    // A given target is usually a paint DC; otherwise the window's own DC is used.
    if (target) {
        PaintFromBuffer(*target);
    } else {
        WindowDc dc(handle_);
        PaintFromBuffer(dc.Get());
    }
    dirty_ = false;
    // The animation gets the new buffer so its frames restore the fresh background.
    RefreshAnimationBackground();
}

void SkinPanel::RedrawRect(const RECT& rect, Gdiplus::Graphics* graphics) {
    if (!backBuffer_.Get()) return;
    // Pending drawing on the caller's Graphics is flushed first, so the restore below does not
    // land under it.
    if (graphics) graphics->Flush(Gdiplus::FlushIntentionSync);
    RestoreBackgroundRect(handle_, backBuffer_.Get(), rect);
    std::optional<Gdiplus::Graphics> own;
    // The Graphics built here lives in the optional until the method returns.
    if (!graphics) graphics = &own.emplace(backBuffer_.Get());
    const Gdiplus::RectF area = Area();
    Gdiplus::GraphicsPath shape;
    AddShape(shape, area);
    const Gdiplus::GraphicsState state = graphics->Save();
    // Replace drops any clip the caller's Graphics had; Restore brings it back afterwards.
    graphics->SetClip(&shape, Gdiplus::CombineModeReplace);
    graphics->SetClip(Gdiplus::RectF(static_cast<float>(rect.left), static_cast<float>(rect.top),
                                     static_cast<float>(rect.right - rect.left),
                                     static_cast<float>(rect.bottom - rect.top)),
                      Gdiplus::CombineModeIntersect);
    // Only the skin and the panel picture are redrawn in the rect; the edge fade, light and frame
    // are not.
    DrawPanelPicture(*graphics, area);
    graphics->Restore(state);
}

void SkinPanel::Refresh() {
    dirty_ = true;
    // FALSE asks for no erase, so the background is not wiped before the buffer is painted.
    if (handle_) InvalidateRect(handle_, nullptr, FALSE);
}

void SkinPanel::SetBorderColour(std::optional<COLORREF> colour, std::optional<int> alpha) {
    if (colour) borderColour_ = *colour;
    // Like SetLight, this does not refresh.
    if (alpha) borderAlpha_ = *alpha & 0xFF;
}

void SkinPanel::Reset() {
    // The animation is stopped before the back buffer it draws from is released.
    animation_.reset();
    ReleaseBackBuffer();
    hook_.Detach();
    mouseDown_ = dirty_ = false;
    handle_ = nullptr;
    shape_ = PanelShape::RoundedRectangle;
    insetMode_ = PanelInset::None;
    edgeColour_ = 0;
    edgeAlpha_ = 255;
    margin_ = 6;
    border_ = false;
    borderColour_ = 0;
    borderAlpha_ = 150;
    dividerColour_ = 0;
    picture_ = {};
    pictureMode_ = 0;
    isHost_ = false;
    lightMode_ = 0;
    lightColour1_ = lightColour2_ = RGB(255, 255, 255);
    lightAlpha1_ = lightAlpha2_ = 120;
    onHover_ = nullptr;
    onLeave_ = nullptr;
    hovering_ = false;
    pictures_.clear();
    labels_.clear();
}

void SkinPanel::SetHoverHandler(std::function<void()> handler) {
    onHover_ = std::move(handler);
}

void SkinPanel::SetLeaveHandler(std::function<void()> handler) {
    onLeave_ = std::move(handler);
}

void SkinPanel::SetPicture(Bytes picture, std::optional<int> mode) {
    picture_ = std::move(picture);
    // A mode left out resets to 0 rather than keeping the current one.
    pictureMode_ = mode.value_or(0);
    Refresh();
}

void SkinPanel::StartAnimation(const Bytes& picture, int x, int y, std::optional<int> width,
                               std::optional<int> height) {
    // Only one animation runs at a time; a start while one runs is ignored. It also needs an
    // attached window and a picture that decodes.
    if (animation_ || !handle_ || picture.empty()) return;
    imaging::Image probe(picture);
    if (!probe) return;
    // The size defaults to the picture's own: at x 10, y 20 a 32×32 picture gives {10, 20, 42,
    // 52}.
    const RECT place{x, y, x + width.value_or(probe.Width()), y + height.value_or(probe.Height())};
    animation_ = std::make_unique<PanelAnimation>(handle_, picture, place);
    // The background is set before Start, so the first frame has it.
    RefreshAnimationBackground();
    animation_->Start();
}

void SkinPanel::RefreshAnimationBackground() {
    if (animation_) animation_->SetBackground(backBuffer_.Get());
}

void SkinPanel::MoveAnimation(int x, int y, std::optional<int> width, std::optional<int> height) {
    if (!animation_) return;
    const RECT old = animation_->Place();
    // An omitted width or height keeps the animation's current size.
    const RECT place{x, y, x + width.value_or(old.right - old.left),
                     y + height.value_or(old.bottom - old.top)};
    animation_->Move(place, backBuffer_.Get());
    // The old rectangle is copied back from the buffer to erase the frame left there.
    CopyToScreen(old);
}

void SkinPanel::StopAnimation() {
    if (!animation_) return;
    const RECT place = animation_->Place();
    animation_.reset();  // joins the thread, then releases the DC and the picture
    // The back buffer is copied over where the animation was, so its last frame disappears from
    // the screen.
    CopyToScreen(place);
}

void SkinPanel::CopyToScreen(const RECT& rect) {
    // It copies the same rectangle from the back buffer to the window, leaving child windows
    // untouched.
    if (!backBuffer_.Get() || !handle_) return;
    WindowDc dc(handle_);
    ExcludeChildWindows(dc.Get(), handle_);
    BitBlt(dc.Get(), rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
           backBuffer_.Get(), rect.left, rect.top, SRCCOPY);
}

}  // namespace qinghe::skin
