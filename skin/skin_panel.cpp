#include "skin/skin_panel.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "imaging/fonts.h"
#include "imaging/image.h"
#include "skin/buffered_paint.h"
#include "skin/control_support.h"
#include "skin/drawing.h"
#include "skin/engine_internal.h"
#include "skin/group_panels.h"
#include "skin/memory_canvas.h"
#include "skin/memory_dc_table.h"

namespace qinghe::skin {

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
// A frame shown for less than this would only keep the thread busy (GIF delays of 0 are common).
constexpr std::chrono::milliseconds kShortestFrame{20};

// The panels by window, for the plain window procedure the system calls. GUI thread only.
std::map<HWND, SkinPanel*>& Panels() {
    static std::map<HWND, SkinPanel*> panels;
    return panels;
}

std::unique_ptr<Gdiplus::Font> LabelFont(const PanelLabel& label) {
    return imaging::CreateFontByName(label.Face, static_cast<float>(label.Size), label.Style,
                                     Gdiplus::UnitPixel);
}

RECT LabelRect(const PanelLabel& label) {
    return {label.X, label.Y, label.X + label.Width, label.Y + label.Height};
}

RECT PictureRect(const PanelPicture& picture) {
    return {picture.X, picture.Y, picture.X + picture.Width, picture.Y + picture.Height};
}

}  // namespace

// The running animation of one panel. The thread draws each frame over a copy of the panel's
// rendered background into a canvas of its own and copies it to the panel's DC, all under the
// lock; Stop sets the flag under that lock and joins the thread, so no frame is drawn after Stop
// has returned and the DC can be released.
class PanelAnimation {
  public:
    PanelAnimation(HWND panel, const Bytes& picture, RECT place)
        : panel_(panel), dc_(GetDC(panel)), image_(picture), place_(place) {
        ReadFrames();
    }
    PanelAnimation(const PanelAnimation&) = delete;
    PanelAnimation& operator=(const PanelAnimation&) = delete;
    ~PanelAnimation() {
        Stop();
        if (dc_) ReleaseDC(panel_, dc_);
    }

    void Start() {
        thread_ = std::thread([this] { Play(); });
    }

    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    RECT Place() {
        std::lock_guard lock(mutex_);
        return place_;
    }

    // New place and the background under it (from the panel's rendered buffer).
    void Move(RECT place, HDC background) {
        std::lock_guard lock(mutex_);
        place_ = place;
        TakeBackground(background);
    }

    void SetBackground(HDC background) {
        std::lock_guard lock(mutex_);
        TakeBackground(background);
    }

  private:
    void ReadFrames() {
        Gdiplus::Bitmap* bitmap = image_.Native();
        if (!bitmap) return;
        GUID time = Gdiplus::FrameDimensionTime;
        frameCount_ = std::max<UINT>(1, bitmap->GetFrameCount(&time));
        const UINT size = bitmap->GetPropertyItemSize(PropertyTagFrameDelay);
        if (size == 0) return;
        std::vector<BYTE> buffer(size);
        auto* item = reinterpret_cast<Gdiplus::PropertyItem*>(buffer.data());
        if (bitmap->GetPropertyItem(PropertyTagFrameDelay, size, item) != Gdiplus::Ok) return;
        const auto* values = static_cast<const UINT*>(item->value);
        delays_.assign(values, values + item->length / sizeof(UINT));
    }

    void TakeBackground(HDC background) {
        const int width = place_.right - place_.left;
        const int height = place_.bottom - place_.top;
        if (!background_.Resize(width, height) || !frame_.Resize(width, height)) return;
        if (background) {
            BitBlt(background_.Dc(), 0, 0, width, height, background, place_.left, place_.top,
                   SRCCOPY);
        }
    }

    // The body of the animation thread: frames in order, again and again, until stopped.
    void Play() {
        Gdiplus::Bitmap* bitmap = image_.Native();
        if (!bitmap) return;
        GUID time = Gdiplus::FrameDimensionTime;
        std::unique_lock lock(mutex_);
        for (UINT frame = 0; !stopped_; frame = (frame + 1) % frameCount_) {
            if (frameCount_ > 1) bitmap->SelectActiveFrame(&time, frame);
            PaintAnimationFrame(*bitmap);
            const UINT hundredths = frame < delays_.size() ? delays_[frame] : 0;
            const auto delay = std::max<std::chrono::milliseconds>(
                std::chrono::milliseconds(hundredths * 10), kShortestFrame);
            wake_.wait_for(lock, delay, [this] { return stopped_; });
        }
    }

    // One frame scaled to the place, over the background, onto the panel. Called with the lock.
    void PaintAnimationFrame(Gdiplus::Bitmap& bitmap) {
        const int width = place_.right - place_.left;
        const int height = place_.bottom - place_.top;
        if (!dc_ || !frame_ || width <= 0 || height <= 0) return;
        BitBlt(frame_.Dc(), 0, 0, width, height, background_.Dc(), 0, 0, SRCCOPY);
        {
            Gdiplus::Graphics graphics(frame_.Dc());
            graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
            graphics.DrawImage(&bitmap, 0, 0, width, height);
        }
        BitBlt(dc_, place_.left, place_.top, width, height, frame_.Dc(), 0, 0, SRCCOPY);
    }

    HWND panel_;
    HDC dc_;
    imaging::Image image_;
    UINT frameCount_ = 1;
    std::vector<UINT> delays_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    RECT place_;
    MemoryCanvas background_;
    MemoryCanvas frame_;
    std::thread thread_;
};

SkinPanel::SkinPanel() = default;

SkinPanel::~SkinPanel() {
    Reset();
}

LRESULT CALLBACK SkinPanel::EntryPoint(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto found = Panels().find(window);
    if (found == Panels().end()) return DefWindowProcW(window, message, wParam, lParam);
    return found->second->WindowProc(window, message, wParam, lParam);
}

LRESULT SkinPanel::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const WNDPROC previous = prevProc_;
    auto passOn = [&] {
        return previous ? CallWindowProcW(previous, window, message, wParam, lParam)
                        : DefWindowProcW(window, message, wParam, lParam);
    };
    if (auto answer = AnswerBufferedPainting(*this, window, message, wParam, lParam)) {
        return *answer;
    }
    switch (message) {
        case WM_MOVE: {
            const LRESULT result = passOn();
            Render();
            return result;
        }
        case WM_SIZE:
            dirty_ = true;
            break;
        case WM_NCDESTROY:
            StopAnimation();
            Reset();
            break;
        case WM_MOUSEMOVE:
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
            if (onHover_) onHover_();
            break;
        case WM_MOUSELEAVE:
            mouseDown_ = false;
            hovering_ = false;
            if (onLeave_) onLeave_();
            break;
    }
    return passOn();
}

void SkinPanel::Attach(HWND window, const PanelAttachArguments& arguments) {
    Reset();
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
    if (engine && engine->Settings().SkinControls && GetWindow(window, GW_CHILD)) {
        RegisterGroupPanel(*engine, window, {.painted = false});
        SetIntProperty(window, kPanelHostProperty, 1);
        SetIntProperty(window, kPanelMemberProperty,
                       reinterpret_cast<std::intptr_t>(NearestPanelHost(window)));
        isHost_ = true;
    }
    Panels()[window] = this;
    prevProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EntryPoint)));
}

void SkinPanel::SetLight(std::optional<int> mode, std::optional<COLORREF> colour1,
                         std::optional<int> alpha1, std::optional<COLORREF> colour2,
                         std::optional<int> alpha2) {
    if (mode) lightMode_ = *mode;
    if (colour1) lightColour1_ = *colour1;
    if (alpha1) lightAlpha1_ = *alpha1 & 0xFF;
    if (colour2) lightColour2_ = *colour2;
    if (alpha2) lightAlpha2_ = *alpha2 & 0xFF;
}

void SkinPanel::SetEdgeFade(PanelInset insetMode, int margin, COLORREF edgeColour, int edgeAlpha) {
    insetMode_ = insetMode;
    margin_ = margin;
    edgeColour_ = edgeColour;
    edgeAlpha_ = edgeAlpha;
    Refresh();
}

void SkinPanel::PaintFromBuffer(HDC dc) {
    if (!backBuffer_ || !dc) return;
    const SIZE size = ClientSize(handle_);
    const int saved = SaveDC(dc);
    ExcludeChildWindows(dc, handle_);
    BitBlt(dc, 0, 0, size.cx, size.cy, backBuffer_, 0, 0, SRCCOPY);
    RestoreDC(dc, saved);
}

Gdiplus::RectF SkinPanel::Area() const {
    const SIZE size = ClientSize(handle_);
    const auto w = static_cast<float>(size.cx);
    const auto h = static_cast<float>(size.cy);
    const auto m = static_cast<float>(margin_);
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

void SkinPanel::AddShape(Gdiplus::GraphicsPath& path, const Gdiplus::RectF& box) const {
    switch (shape_) {
        case PanelShape::RoundedRectangle:
            AddRoundRect(path, box.X, box.Y, box.Width, box.Height, margin_);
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
    const auto m = static_cast<float>(margin_);
    if (w <= 0 || h <= 0) return;
    Gdiplus::GraphicsPath shape;
    if (shape_ == PanelShape::Ellipse) {
        shape.AddEllipse(0.0f, 0.0f, w, h);
    } else {
        AddRoundRect(shape, 0, 0, w, h, 2 * margin_);
    }
    Gdiplus::PathGradientBrush fade(&shape);
    fade.SetCenterPoint(Gdiplus::PointF(w / 2, 0.6f * h));
    fade.SetFocusScales((w - 20) / w, (h - 20) / h);
    fade.SetCenterColor(Argb(edgeColour_, edgeAlpha_));
    Gdiplus::Color transparent = Argb(edgeColour_, 0);
    int count = 1;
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
        default: {
            Gdiplus::GraphicsPath inner;
            if (shape_ == PanelShape::Ellipse) {
                band.MakeEmpty();
                band.Union(&shape);
                inner.AddEllipse(m, m, w - 2 * m, h - 2 * m);
            } else {
                band.MakeInfinite();
                band.Intersect(Gdiplus::RectF(0, 0, w, h));
                AddRoundRect(inner, m, m, w - 2 * m, h - 2 * m, margin_ + 1);
            }
            band.Exclude(&inner);
            break;
        }
    }
    const Gdiplus::GraphicsState state = graphics.Save();
    graphics.SetClip(&band, Gdiplus::CombineModeIntersect);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    graphics.SetCompositingQuality(Gdiplus::CompositingQualityGammaCorrected);
    graphics.FillPath(&fade, &shape);
    graphics.Restore(state);
}

void SkinPanel::DrawPanelPicture(Gdiplus::Graphics& graphics, const Gdiplus::RectF& area) {
    if (picture_.empty() || shape_ == PanelShape::HorizontalDivider ||
        shape_ == PanelShape::VerticalDivider) {
        return;
    }
    imaging::Image image(picture_);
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
    if (lightMode_ < 1 || lightMode_ > 6) return;
    Gdiplus::RectF bounds;
    path.GetBounds(&bounds);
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
    if (backBuffer_) ReleaseMemoryDC(backBuffer_);
    backBuffer_ = nullptr;
    if (handle_) SetIntProperty(handle_, kPanelSurfaceProperty, 0);
}

void SkinPanel::Render(std::optional<HDC> target) {
    if (!handle_) return;
    const SIZE size = ClientSize(handle_);
    const auto w = static_cast<float>(size.cx);
    const auto h = static_cast<float>(size.cy);
    ReleaseBackBuffer();
    backBuffer_ = SnapshotBackground(handle_, {0, 0, size.cx, size.cy});
    if (!backBuffer_) return;
    SetIntProperty(handle_, kPanelSurfaceProperty, reinterpret_cast<std::intptr_t>(backBuffer_));
    {
        Gdiplus::Graphics graphics(backBuffer_);
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        const Gdiplus::RectF area = Area();
        PaintEdgeFade(graphics);

        Gdiplus::GraphicsPath path;
        if (shape_ == PanelShape::HorizontalDivider) {
            path.AddRectangle(Gdiplus::RectF(0, h / 2 - 2, w, 4));
            const Gdiplus::GraphicsState state = graphics.Save();
            graphics.SetClip(Gdiplus::RectF(0, h / 2 - 2, w, 4));
            Gdiplus::Pen line(Argb(dividerColour_, 120), 1);
            graphics.DrawLine(&line, 0.0f, h / 2, w, h / 2);
            Gdiplus::Pen shine(Argb(kWhite, 100), 1);
            graphics.DrawLine(&shine, 0.0f, h / 2 - 1, w, h / 2 - 1);
            graphics.Restore(state);
        } else if (shape_ == PanelShape::VerticalDivider) {
            path.AddRectangle(Gdiplus::RectF(w / 2 - 2, 0, 4, h));
            const Gdiplus::GraphicsState state = graphics.Save();
            graphics.SetClip(Gdiplus::RectF(w / 2 - 2, 0, 4, h));
            Gdiplus::Pen line(Argb(dividerColour_, 120), 1);
            graphics.DrawLine(&line, w / 2, 0.0f, w / 2, h);
            Gdiplus::Pen shine(Argb(kWhite, 120), 1);
            graphics.DrawLine(&shine, w / 2 - 1, 0.0f, w / 2 - 1, h);
            graphics.Restore(state);
        } else {
            AddShape(path, area);
            const Gdiplus::GraphicsState state = graphics.Save();
            graphics.SetClip(&path, Gdiplus::CombineModeIntersect);
            DrawPanelPicture(graphics, area);
            graphics.Restore(state);
        }
        PaintLight(graphics, path);
        for (int i = 1; i <= PictureCount(); ++i)
            DrawPicture(i, &graphics, true);
        for (int i = 1; i <= LabelCount(); ++i)
            DrawLabel(i, &graphics, true);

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
    if (target) {
        PaintFromBuffer(*target);
    } else {
        WindowDc dc(handle_);
        PaintFromBuffer(dc.Get());
    }
    dirty_ = false;
    RefreshAnimationBackground();
}

void SkinPanel::RedrawRect(const RECT& rect, Gdiplus::Graphics* graphics) {
    if (!backBuffer_) return;
    if (graphics) graphics->Flush(Gdiplus::FlushIntentionSync);
    RestoreBackgroundRect(handle_, backBuffer_, rect);
    std::optional<Gdiplus::Graphics> own;
    if (!graphics) graphics = &own.emplace(backBuffer_);
    const Gdiplus::RectF area = Area();
    Gdiplus::GraphicsPath shape;
    AddShape(shape, area);
    const Gdiplus::GraphicsState state = graphics->Save();
    graphics->SetClip(&shape, Gdiplus::CombineModeReplace);
    graphics->SetClip(Gdiplus::RectF(static_cast<float>(rect.left), static_cast<float>(rect.top),
                                     static_cast<float>(rect.right - rect.left),
                                     static_cast<float>(rect.bottom - rect.top)),
                      Gdiplus::CombineModeIntersect);
    DrawPanelPicture(*graphics, area);
    graphics->Restore(state);
}

void SkinPanel::Refresh() {
    dirty_ = true;
    if (handle_) InvalidateRect(handle_, nullptr, FALSE);
}

void SkinPanel::SetBorderColour(std::optional<COLORREF> colour, std::optional<int> alpha) {
    if (colour) borderColour_ = *colour;
    if (alpha) borderAlpha_ = *alpha & 0xFF;
}

void SkinPanel::Reset() {
    animation_.reset();
    ReleaseBackBuffer();
    if (handle_) {
        if (IsWindow(handle_) &&
            GetWindowLongPtrW(handle_, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&EntryPoint)) {
            SetWindowLongPtrW(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(prevProc_));
        }
        auto found = Panels().find(handle_);
        if (found != Panels().end() && found->second == this) Panels().erase(found);
    }
    prevProc_ = nullptr;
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
    picture_.clear();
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
    pictureMode_ = mode.value_or(0);
    Refresh();
}

void SkinPanel::StartAnimation(const Bytes& picture, int x, int y, std::optional<int> width,
                               std::optional<int> height) {
    if (animation_ || !handle_ || picture.empty()) return;
    imaging::Image probe(picture);
    if (!probe) return;
    const RECT place{x, y, x + width.value_or(probe.Width()), y + height.value_or(probe.Height())};
    animation_ = std::make_unique<PanelAnimation>(handle_, picture, place);
    RefreshAnimationBackground();
    animation_->Start();
}

void SkinPanel::RefreshAnimationBackground() {
    if (animation_) animation_->SetBackground(backBuffer_);
}

void SkinPanel::MoveAnimation(int x, int y, std::optional<int> width, std::optional<int> height) {
    if (!animation_) return;
    const RECT old = animation_->Place();
    const RECT place{x, y, x + width.value_or(old.right - old.left),
                     y + height.value_or(old.bottom - old.top)};
    animation_->Move(place, backBuffer_);
    CopyToScreen(old);
}

void SkinPanel::StopAnimation() {
    if (!animation_) return;
    const RECT place = animation_->Place();
    animation_.reset();  // joins the thread, then releases the DC and the picture
    CopyToScreen(place);
}

void SkinPanel::CopyToScreen(const RECT& rect) {
    if (!backBuffer_ || !handle_) return;
    WindowDc dc(handle_);
    ExcludeChildWindows(dc.Get(), handle_);
    BitBlt(dc.Get(), rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
           backBuffer_, rect.left, rect.top, SRCCOPY);
}

int SkinPanel::AddPicture(const Bytes& picture, std::optional<int> x, std::optional<int> y,
                          std::optional<int> width, std::optional<int> height, bool drawNow) {
    if (picture.empty()) return 0;
    PanelPicture added;
    added.Picture = picture;
    added.X = x.value_or(0);
    added.Y = y.value_or(0);
    if (!width || !height) {
        imaging::Image image(picture);
        added.Width = width.value_or(image.Width());
        added.Height = height.value_or(image.Height());
    } else {
        added.Width = *width;
        added.Height = *height;
    }
    pictures_.push_back(std::move(added));
    const int index = PictureCount();
    if (drawNow) DrawPicture(index, nullptr, false);
    return index;
}

bool SkinPanel::RedrawPicture(int index) {
    if (index < 1 || index > PictureCount()) return false;
    DrawPicture(index, nullptr, false);
    return true;
}

void SkinPanel::ChangePicture(int index, std::optional<Bytes> picture, std::optional<int> x,
                              std::optional<int> y, std::optional<int> width,
                              std::optional<int> height) {
    if (index < 1 || index > PictureCount()) return;
    PanelPicture& p = pictures_[index - 1];
    const RECT old = PictureRect(p);
    RedrawRect(old);
    CopyToScreen(old);
    if (picture) p.Picture = std::move(*picture);
    if (x) p.X = *x;
    if (y) p.Y = *y;
    if (width) p.Width = *width;
    if (height) p.Height = *height;
    DrawPicture(index, nullptr, false);
}

void SkinPanel::DrawPicture(int index, Gdiplus::Graphics* graphics, bool intoTarget) {
    if (index < 1 || index > PictureCount() || !backBuffer_) return;
    const PanelPicture& p = pictures_[index - 1];
    const RECT rect = PictureRect(p);
    std::optional<Gdiplus::Graphics> own;
    if (!intoTarget || !graphics) {
        RedrawRect(rect);
        graphics = &own.emplace(backBuffer_);
    }
    imaging::Image image(p.Picture);
    if (image) {
        graphics->SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
        graphics->DrawImage(image.Native(), Gdiplus::Rect(p.X, p.Y, p.Width, p.Height));
    }
    if (own) {
        own.reset();
        CopyToScreen(rect);
    }
}

int SkinPanel::AddLabel(const PanelLabelArguments& arguments) {
    PanelLabel label;
    label.Text = arguments.text;
    label.X = arguments.x.value_or(0);
    label.Y = arguments.y.value_or(0);
    label.Face = arguments.face.value_or(L"宋体");
    label.Size = arguments.size.value_or(12);
    label.Colour = arguments.colour.value_or(0);
    label.Style = arguments.style.value_or(0);
    label.Width = arguments.width.value_or(
        MeasureTextWidth(label.Text, label.Face, static_cast<float>(label.Size), label.Style));
    label.Height = arguments.height.value_or(label.Size + 5);
    label.Alignment = arguments.alignment;
    label.LineAlignment = arguments.lineAlignment;
    label.Halo = arguments.halo;
    label.OutlineColour = arguments.outlineColour.value_or(RGB(255, 255, 255));
    label.Outlined = arguments.outlined;
    labels_.push_back(std::move(label));
    return LabelCount();
}

std::wstring SkinPanel::GetLabelText(std::optional<int> index) const {
    const int i = index.value_or(1);
    if (i < 1 || i > LabelCount()) return L"";
    return labels_[i - 1].Text;
}

bool SkinPanel::RedrawLabel(int index) {
    if (index < 1 || index > LabelCount()) return false;
    DrawLabel(index, nullptr, false);
    return true;
}

void SkinPanel::SetLabel(int index, const PanelLabelChanges& changes) {
    if (index < 1 || index > LabelCount()) return;
    PanelLabel& label = labels_[index - 1];
    const RECT old = LabelRect(label);
    RedrawRect(old);
    CopyToScreen(old);
    if (changes.text) label.Text = *changes.text;
    if (changes.x) label.X = *changes.x;
    if (changes.y) label.Y = *changes.y;
    if (changes.width) label.Width = *changes.width;
    if (changes.height) label.Height = *changes.height;
    if (changes.face) label.Face = *changes.face;
    if (changes.size) label.Size = *changes.size;
    if (changes.colour) label.Colour = *changes.colour;
    if (changes.style) label.Style = *changes.style;
    if (changes.alignment) label.Alignment = *changes.alignment;
    if (changes.lineAlignment) label.LineAlignment = *changes.lineAlignment;
    if (changes.halo) label.Halo = *changes.halo;
    if (changes.outlineColour) label.OutlineColour = *changes.outlineColour;
    if (changes.outlined) label.Outlined = *changes.outlined;
    DrawLabel(index, nullptr, false);
}

void SkinPanel::DrawLabel(int index, Gdiplus::Graphics* graphics, bool intoTarget) {
    if (index < 1 || index > LabelCount() || !backBuffer_) return;
    const PanelLabel& label = labels_[index - 1];
    const RECT rect = LabelRect(label);
    std::optional<Gdiplus::Graphics> own;
    if (!intoTarget || !graphics) {
        RedrawRect(rect);
        graphics = &own.emplace(backBuffer_);
    }
    const Gdiplus::RectF box(static_cast<float>(label.X), static_cast<float>(label.Y),
                             static_cast<float>(label.Width), static_cast<float>(label.Height));
    const int length = static_cast<int>(label.Text.size());
    Gdiplus::StringFormat format;
    format.SetAlignment(label.Alignment);
    format.SetLineAlignment(label.LineAlignment);
    if (label.Outlined) {
        if (auto font = LabelFont(label)) {
            DrawOutlinedText(*graphics, label.Text, *font, box, format, label.Colour,
                             label.OutlineColour);
        }
    } else if (label.Halo) {
        DrawHaloText(*graphics, label.Text, box,
                     {.textColour = label.Colour,
                      .haloColour = label.OutlineColour,
                      .blurFactor = 4,
                      .face = label.Face,
                      .fontStyle = label.Style,
                      .size = static_cast<float>(label.Size),
                      .alignment = label.Alignment,
                      .lineAlignment = label.LineAlignment});
    } else if (auto font = LabelFont(label)) {
        Gdiplus::SolidBrush fill(Argb(label.Colour));
        graphics->DrawString(label.Text.c_str(), length, font.get(), box, &format, &fill);
    }
    if (own) {
        own.reset();
        CopyToScreen(rect);
    }
}

}  // namespace qinghe::skin
