#include "skin/navigation_bar.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "imaging/fonts.h"
#include "imaging/image.h"
#include "skin/buffered_paint.h"
#include "skin/control_pictures.h"
#include "skin/control_support.h"
#include "skin/drawing.h"
#include "skin/engine_internal.h"
#include "skin/group_panels.h"
#include "skin/memory_dc_table.h"

namespace qinghe::skin {

namespace {

constexpr int kItemGap = 5;
constexpr int kCorner = 5;
constexpr UINT kHoverTimerPeriod = 20;
constexpr int kItemFadeSteps = 8;
constexpr int kItemFadeAlphaStep = 20;
constexpr int kFullGlow = 160;
constexpr double kTolerance = 1e-7;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;

// The bars by window, for the plain window procedure the system calls. GUI thread only.
std::map<HWND, NavigationBar*>& Bars() {
    static std::map<HWND, NavigationBar*> bars;
    return bars;
}

RECT ToWholeRect(const Gdiplus::RectF& r) {
    return {static_cast<LONG>(std::floor(r.X)), static_cast<LONG>(std::floor(r.Y)),
            static_cast<LONG>(std::ceil(r.X + r.Width)),
            static_cast<LONG>(std::ceil(r.Y + r.Height))};
}

void DrawPicture(Gdiplus::Graphics& graphics, const Bytes& picture, const Gdiplus::RectF& box) {
    if (picture.empty() || box.Width <= 0 || box.Height <= 0) return;
    imaging::Image image(picture);
    if (!image) return;
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    graphics.DrawImage(image.Native(), box);
}

}  // namespace

NavigationBar::~NavigationBar() {
    Reset();
}

LRESULT CALLBACK NavigationBar::EntryPoint(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
    auto found = Bars().find(window);
    if (found == Bars().end()) return DefWindowProcW(window, message, wParam, lParam);
    return found->second->WindowProc(window, message, wParam, lParam);
}

LRESULT NavigationBar::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (auto answer = AnswerBufferedPainting(*this, window, message, wParam, lParam)) {
        return *answer;
    }
    switch (message) {
        case WM_MOVE:
            Render();
            break;
        case WM_SIZE:
            dirty_ = true;
            barWidth_ = LOWORD(lParam);
            barHeight_ = HIWORD(lParam);
            break;
        case WM_NCDESTROY: {
            const WNDPROC previous = prevProc_;
            Reset();
            return previous ? CallWindowProcW(previous, window, message, wParam, lParam)
                            : DefWindowProcW(window, message, wParam, lParam);
        }
        case WM_MOUSEMOVE:
            if (!mouseInside_) RequestMouseHoverAndLeave(window);
            TrackHot(lParam);
            break;
        case WM_MOUSEHOVER:
            mouseInside_ = true;
            SetTimer(window, reinterpret_cast<UINT_PTR>(window), kHoverTimerPeriod, nullptr);
            break;
        case WM_MOUSELEAVE:
            OnMouseLeave();
            break;
        case WM_TIMER:
            if (wParam == reinterpret_cast<UINT_PTR>(window)) OnTimer();
            break;
        case WM_LBUTTONDOWN:
            fadeIn_ = {};
            if (ValidItem(hotItem_)) DrawItem(hotItem_, nullptr, false, true, true);
            mouseDown_ = true;
            break;
        case WM_LBUTTONUP:
            if (mouseDown_) {
                mouseDown_ = false;
                Click(lParam);
            }
            break;
    }
    return prevProc_ ? CallWindowProcW(prevProc_, window, message, wParam, lParam)
                     : DefWindowProcW(window, message, wParam, lParam);
}

void NavigationBar::SetClickHandler(std::function<void(int)> handler) {
    onClick_ = std::move(handler);
}

void NavigationBar::SetSecondaryClickHandler(std::function<void(int)> handler) {
    onSecondaryClick_ = std::move(handler);
}

void NavigationBar::Refresh() {
    dirty_ = true;
    if (handle_) InvalidateRect(handle_, nullptr, FALSE);
}

void NavigationBar::Attach(HWND window, int itemWidth, int itemHeight,
                           std::optional<COLORREF> textColour, std::optional<COLORREF> backColour,
                           std::optional<bool> tabMode, std::optional<bool> vertical) {
    Reset();
    if (!IsWindow(window)) return;
    handle_ = window;
    tooltip_.Create(window);
    RECT client{};
    GetClientRect(window, &client);
    barLeft_ = client.left;
    barTop_ = client.top;
    barWidth_ = client.right - client.left;
    barHeight_ = client.bottom - client.top;
    itemWidth_ = itemWidth;
    itemHeight_ = itemHeight;
    textColour_ = textColour.value_or(0);
    backColour_ = backColour.value_or(0);
    tabMode_ = tabMode.value_or(false);
    vertical_ = vertical.value_or(false);
    fontFace_ = L"宋体";
    fontSize_ = 12;
    secondaryAreaWidth_ = 13;
    Bars()[window] = this;
    prevProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EntryPoint)));
}

Gdiplus::RectF NavigationBar::NextItemRect(int width, int height) const {
    if (itemRects_.empty()) {
        return Gdiplus::RectF(0, 0, static_cast<float>(width), static_cast<float>(height));
    }
    const Gdiplus::RectF& previous = itemRects_.back();
    if (vertical_) {
        return Gdiplus::RectF(0, previous.Y + previous.Height + kItemGap, static_cast<float>(width),
                              static_cast<float>(height));
    }
    return Gdiplus::RectF(previous.X + previous.Width + kItemGap, 0, static_cast<float>(width),
                          static_cast<float>(height));
}

void NavigationBar::DockPage(HWND page) {
    HWND parent = GetParent(handle_);
    RECT bar{};
    GetWindowRect(handle_, &bar);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&bar), 2);
    const DockedChild docked{page, bar.bottom};
    SkinEngine* engine = SkinEngine::Instance();
    if (!engine) return;
    auto dockInto = [&docked](std::vector<DockedChild>& list) {
        if (list.size() == 1 && list.front().Handle == nullptr) list.clear();
        list.push_back(docked);
    };
    if (SkinWindowRecord* window = engine->Record(engine->FindByHandle(parent))) {
        dockInto(window->DockedChildren);
    } else if (const GroupPanelPlace place = FindGroupPanelOf(*engine, parent); place.panelIndex) {
        dockInto(engine->Record(place.windowIndex)
                     ->GroupPanels[place.panelIndex - 1]
                     .PanelDockedChildren);
        const SIZE size = ClientSize(parent);
        MoveWindow(page, 2, docked.Top, size.cx - 4, size.cy - docked.Top - 2, TRUE);
    }
}

void NavigationBar::AddItem(const NavigationItemArguments& arguments) {
    NavigationItem item;
    item.Picture = arguments.picture;
    item.Caption = arguments.caption;
    item.Layout = arguments.layout;
    item.Tip = arguments.tip;
    item.HasSecondary = arguments.hasSecondary.value_or(false);
    item.Toggle = !tabMode_ && arguments.toggle.value_or(false);
    item.Selected = (tabMode_ || item.Toggle) && arguments.selected.value_or(false);
    const int width = arguments.width.value_or(itemWidth_);
    const int height = arguments.height.value_or(itemHeight_);
    if (item.HasSecondary) {
        item.SecondaryLeft = static_cast<float>(width - secondaryAreaWidth_ - 2);
        item.SecondaryWidth = static_cast<float>(secondaryAreaWidth_);
    }
    const bool selected = item.Selected;
    if (tabMode_ && !vertical_ && arguments.page && *arguments.page) {
        item.Page = *arguments.page;
        DockPage(item.Page);
        if (selected) ShowWindow(item.Page, SW_SHOWNA);
    }
    const Gdiplus::RectF rect = NextItemRect(width, height);
    if (tabMode_ && selected) {
        for (auto& other : items_)
            other.Selected = false;
    }
    items_.push_back(std::move(item));
    itemRects_.push_back(rect);
    const int index = ItemCount();
    if (tabMode_ && selected) shownItem_ = index;
    if (!arguments.tip.empty()) tooltip_.AddTool(ToWholeRect(rect), arguments.tip, index);
}

void NavigationBar::AddSeparator(int item) {
    separators_.push_back(item);
}

bool NavigationBar::RemoveItem(int item) {
    if (!ValidItem(item)) return false;
    const int count = ItemCount();
    items_.erase(items_.begin() + (item - 1));
    itemRects_.erase(itemRects_.begin() + (item - 1));
    if (hotItem_ == item) hotItem_ = 0;
    if (lastHotItem_ == item) lastHotItem_ = 0;
    if (selectedItem_ == item) selectedItem_ = 0;
    tooltip_.DelTool(count);
    std::erase_if(separators_, [this](int s) { return s > ItemCount(); });
    Relayout();
    Refresh();
    return true;
}

void NavigationBar::Relayout() {
    std::vector<Gdiplus::RectF> sizes = std::move(itemRects_);
    itemRects_.clear();
    for (size_t i = 0; i < sizes.size(); ++i) {
        itemRects_.push_back(
            NextItemRect(static_cast<int>(sizes[i].Width), static_cast<int>(sizes[i].Height)));
        const UINT id = static_cast<UINT>(i + 1);
        tooltip_.NewToolRect(id, ToWholeRect(itemRects_.back()));
        tooltip_.UpdateTipText(id, items_[i].Tip);
    }
}

void NavigationBar::SetFont(std::optional<std::wstring> face, std::optional<int> size,
                            std::optional<COLORREF> captionColour,
                            std::optional<COLORREF> outlineColour, bool outlined) {
    fontFace_ = face.value_or(L"宋体");
    fontSize_ = size.value_or(13);
    captionColour_ = captionColour.value_or(0);
    outlineColour_ = outlineColour.value_or(RGB(255, 255, 255));
    outlineText_ = outlined;
    fontSet_ = true;
}

NavigationItemGeometry NavigationBar::ItemGeometry(int item) const {
    NavigationItemGeometry geometry;
    if (!ValidItem(item)) return geometry;
    const NavigationItem& it = items_[item - 1];
    const Gdiplus::RectF r = ItemRectF(item);
    const float x = r.X, y = r.Y, w = r.Width, h = r.Height;
    const float sw = it.SecondaryWidth;
    if (it.Caption.empty()) {
        const float s = 0.7f * (w - sw);
        geometry.picture = Gdiplus::RectF(x + (w - sw - s) / 2, y + (h - s) / 2, s, s);
    } else if (it.Layout == 0) {
        const float s = std::min(0.8f * (h - static_cast<float>(fontSize_)), w - sw - 4);
        const float top = std::floor(0.05f * h);
        geometry.picture = Gdiplus::RectF(x + (w - sw - s) / 2, y + top, s, s);
        geometry.caption = Gdiplus::RectF(x, y + top + s + 3, w - sw, h - s);
    } else if (it.Layout == 1) {
        const float s = 0.8f * h;
        geometry.picture = Gdiplus::RectF(x + 3, y + (h - s) / 2, s, s);
        geometry.caption = Gdiplus::RectF(x + s + 5, y + 2, w - sw - s - 7, h - 2);
    }
    return geometry;
}

void NavigationBar::DrawCaption(Gdiplus::Graphics& graphics, const NavigationItem& item,
                                const Gdiplus::RectF& box) {
    if (item.Caption.empty() || box.Width <= 0 || box.Height <= 0) return;
    const int length = static_cast<int>(item.Caption.size());
    const bool besidePicture = item.Layout == 1;
    if (outlineText_) {
        auto font = imaging::CreateFontByName(fontFace_, static_cast<float>(fontSize_), 0,
                                              Gdiplus::UnitPixel);
        if (!font) return;
        Gdiplus::StringFormat format;
        format.SetAlignment(Gdiplus::StringAlignmentCenter);
        format.SetLineAlignment(Gdiplus::StringAlignmentNear);
        DrawOutlinedText(graphics, item.Caption, *font, box, format, captionColour_,
                         outlineColour_);
    } else if (fontSet_) {
        DrawHaloText(graphics, item.Caption, box,
                     {.textColour = captionColour_,
                      .haloColour = outlineColour_,
                      .blurFactor = 4,
                      .face = fontFace_,
                      .size = static_cast<float>(fontSize_),
                      .alignment = Gdiplus::StringAlignmentCenter,
                      .lineAlignment = besidePicture ? Gdiplus::StringAlignmentCenter
                                                     : Gdiplus::StringAlignmentNear});
    } else {
        auto font = imaging::CreateFontByName(fontFace_, static_cast<float>(fontSize_), 0,
                                              Gdiplus::UnitPixel);
        if (!font) return;
        const COLORREF colour =
            contrastText_ ? (~SkinEngine::Instance()->GetBaseColour() & 0xFFFFFF) : textColour_;
        Gdiplus::SolidBrush brush(Argb(colour));
        Gdiplus::StringFormat format;
        format.SetAlignment(besidePicture ? Gdiplus::StringAlignmentNear
                                          : Gdiplus::StringAlignmentCenter);
        format.SetLineAlignment(besidePicture ? Gdiplus::StringAlignmentCenter
                                              : Gdiplus::StringAlignmentNear);
        graphics.DrawString(item.Caption.c_str(), length, font.get(), box, &format, &brush);
    }
}

void NavigationBar::DrawItem(int item, Gdiplus::Graphics* graphics, bool intoBufferOnly,
                             std::optional<bool> hot, std::optional<bool> pressed,
                             std::optional<int> alpha, std::optional<HDC> target) {
    if (!ValidItem(item) || !backBuffer_) return;
    const NavigationItem& it = items_[item - 1];
    const Gdiplus::RectF r = ItemRectF(item);
    const float x = r.X, y = r.Y, w = r.Width, h = r.Height;
    const int a = std::clamp(alpha.value_or(0), 0, 255);
    const bool isHot = hot.value_or(false);
    const bool isPressed = pressed.value_or(false);
    const RECT area = ToWholeRect(r);

    std::optional<Gdiplus::Graphics> own;
    if (!intoBufferOnly || !graphics) {
        RestoreBackgroundRect(handle_, backBuffer_, area);
        graphics = &own.emplace(backBuffer_);
        graphics->SetClip(r);
        if (backColour_) graphics->Clear(Argb(backColour_));
    }
    Gdiplus::Graphics& g = *graphics;
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);

    // 1. The divider in front of the secondary area.
    if (it.SecondaryWidth >= 1 && (isHot || isPressed || it.Selected)) {
        const float lx = x + it.SecondaryLeft;
        auto dark =
            Gradient(lx, y + 0.1f * h, lx, y + 0.9f * h, Argb(kBlack, 100), Argb(kBlack, 10));
        Gdiplus::Pen darkPen(&dark, 1);
        g.DrawLine(&darkPen, lx, y + 0.1f * h, lx, y + 0.9f * h);
        auto light = Gradient(lx + 1, y + 0.1f * h, lx + 1, y + 0.9f * h, Argb(kWhite, 100),
                              Argb(kWhite, 10));
        Gdiplus::Pen lightPen(&light, 1);
        g.DrawLine(&lightPen, lx + 1, y + 0.1f * h, lx + 1, y + 0.9f * h);
    }

    if (!it.Selected && !isPressed) {
        // 2. The hover look, at the fade's alpha.
        if (it.Layout == 1) {
            Gdiplus::GraphicsPath shape;
            AddRoundRect(shape, x + 1, y + 1, w - 3, h - 3, kCorner);
            auto fill =
                Gradient(x + 1, y + 1, x + 1, y + h - 2, Argb(kWhite, a), Argb(kWhite, a / 10));
            g.FillPath(&fill, &shape);
        } else {
            Gdiplus::GraphicsPath top;
            AddTopRoundedOutline(top, x + 1, y + 1, w - 3, (h - 2) / 2, kCorner);
            auto fill =
                Gradient(x + 1, y + 1, x + 1, y + 1 + h / 2, Argb(kWhite, a), Argb(kWhite, a / 20));
            g.FillPath(&fill, &top);
            Gdiplus::GraphicsPath glow;
            glow.AddArc(x + 1, y + 0.65f * h, w - 3, 0.65f * h, 180, 180);
            Gdiplus::PathGradientBrush rising(&glow);
            rising.SetCenterPoint(Gdiplus::PointF(x + w / 2, y + h));
            rising.SetCenterColor(Argb(kWhite, a));
            Gdiplus::Color surround = Argb(kWhite, 0);
            int surroundCount = 1;
            rising.SetSurroundColors(&surround, &surroundCount);
            g.FillPath(&rising, &glow);
        }
        DrawTwoToneRim(g, {x, y, w - 1, h - 1}, {x + 1, y + 1, w - 3, h - 3}, kCorner,
                       Argb(kBlack, a), Argb(kWhite, a));
    } else {
        // 3. Selected or pressed: a frame and a sheen.
        DrawTwoToneRim(g, {x, y, w - 1, h - 1}, {x + 1, y + 1, w - 3, h - 3}, kCorner,
                       Argb(kBlack, 120), Argb(kWhite, 150));
        Gdiplus::GraphicsPath sheen;
        if (isPressed) {
            AddTopRoundedOutline(sheen, x + 1, y + 1, w - 3, h - 2, kCorner);
            auto fill =
                Gradient(x + 1, y + 1, x + 1, y + h - 1, Argb(kWhite, 0), Argb(kWhite, 100));
            g.FillPath(&fill, &sheen);
        } else {
            const float half = std::floor(h / 2);
            AddTopRoundedOutline(sheen, x + 1, y + 1, w - 3, half, kCorner);
            auto fill =
                Gradient(x + 1, y + 1, x + 1, y + 2 + half, Argb(kWhite, 100), Argb(kWhite, 0));
            g.FillPath(&fill, &sheen);
        }
    }

    // 4.–5. Picture and caption.
    const NavigationItemGeometry geometry = ItemGeometry(item);
    DrawPicture(g, it.Picture, geometry.picture);
    DrawCaption(g, it, geometry.caption);

    // 6. The secondary area's arrow.
    if (it.SecondaryWidth > 0) {
        imaging::Image arrow(SecondaryArrow());
        DrawImageAtPixelSize(g, arrow.Native(), x + it.SecondaryLeft + 2, y + (h - 5) / 2);
    }

    // 7. Onto the screen.
    if (own) {
        own.reset();
        if (target) {
            BitBlt(*target, area.left, area.top, area.right - area.left, area.bottom - area.top,
                   backBuffer_, area.left, area.top, SRCCOPY);
        } else {
            WindowDc dc(handle_);
            BitBlt(dc.Get(), area.left, area.top, area.right - area.left, area.bottom - area.top,
                   backBuffer_, area.left, area.top, SRCCOPY);
        }
    }
}

void NavigationBar::DrawSeparators(Gdiplus::Graphics& graphics) {
    Gdiplus::Pen dark(Argb(kBlack, 60), 1);
    Gdiplus::Pen light(Argb(kWhite, 150), 1);
    for (int item : separators_) {
        if (!ValidItem(item)) continue;
        const Gdiplus::RectF r = ItemRectF(item);
        if (vertical_) {
            const float y = r.Y + r.Height + 2;
            const auto right = static_cast<float>(itemWidth_ - 4);
            graphics.DrawLine(&dark, 4.0f, y, right, y);
            graphics.DrawLine(&light, 4.0f, y + 1, right, y + 1);
        } else {
            const float x = r.X + r.Width + 2;
            const auto bottom = static_cast<float>(itemHeight_ - 4);
            graphics.DrawLine(&dark, x, 4.0f, x, bottom);
            graphics.DrawLine(&light, x + 1, 4.0f, x + 1, bottom);
        }
    }
}

int NavigationBar::ItemAt(LPARAM position) const {
    const POINT p = PointerFrom(position);
    const auto px = static_cast<double>(p.x);
    const auto py = static_cast<double>(p.y);
    for (int i = 1; i <= ItemCount(); ++i) {
        const Gdiplus::RectF r = ItemRectF(i);
        if (px > r.X + kTolerance && px < r.X + r.Width - kTolerance && py >= r.Y - kTolerance &&
            py <= r.Y + r.Height + kTolerance) {
            return i;
        }
    }
    return 0;
}

void NavigationBar::TrackHot(LPARAM position) {
    const int item = ItemAt(position);
    if (item == hotItem_) return;
    const int previous = hotItem_;
    if (previous) {
        if (fadeOut_.item && fadeOut_.step < kItemFadeSteps)
            DrawItem(fadeOut_.item, nullptr, false);
        fadeOut_ = {previous, 0};
    }
    fadeIn_ = {item, 0};
    lastHotItem_ = previous;
    hotItem_ = item;
}

void NavigationBar::OnTimer() {
    if (ValidItem(fadeIn_.item) && fadeIn_.step < kItemFadeSteps) {
        ++fadeIn_.step;
        DrawItem(fadeIn_.item, nullptr, false, true, std::nullopt,
                 kItemFadeAlphaStep * fadeIn_.step);
    }
    if (ValidItem(fadeOut_.item) && fadeOut_.step < kItemFadeSteps) {
        ++fadeOut_.step;
        DrawItem(fadeOut_.item, nullptr, false, false, std::nullopt,
                 kFullGlow - kItemFadeAlphaStep * fadeOut_.step);
    }
    if (!mouseInside_ && (fadeOut_.item == 0 || fadeOut_.step >= kItemFadeSteps)) {
        fadeIn_ = {};
        fadeOut_ = {};
        KillTimer(handle_, reinterpret_cast<UINT_PTR>(handle_));
    }
}

void NavigationBar::OnMouseLeave() {
    mouseInside_ = false;
    const int previous = hotItem_;
    hotItem_ = 0;
    if (!previous) return;
    if (fadeOut_.item && fadeOut_.step < kItemFadeSteps) DrawItem(fadeOut_.item, nullptr, false);
    fadeOut_ = {previous, 0};
    fadeIn_ = {};
    lastHotItem_ = previous;
}

void NavigationBar::ShowPage(int item, bool show) {
    if (!ValidItem(item)) return;
    if (HWND page = items_[item - 1].Page) ShowWindow(page, show ? SW_SHOWNA : SW_HIDE);
}

void NavigationBar::Click(LPARAM position) {
    const int b = ItemAt(position);
    // In tab mode one item is always selected: a click between the items changes nothing.
    if (tabMode_ && b == 0) return;
    int k = 0;
    if (ValidItem(b) && items_[b - 1].HasSecondary) {
        const POINT p = PointerFrom(position);
        const Gdiplus::RectF r = ItemRectF(b);
        if (p.x > r.X + items_[b - 1].SecondaryLeft && p.x < r.X + r.Width && p.y > r.Y &&
            p.y <= r.Y + r.Height) {
            k = b;
        }
    }
    const bool secondary = k > 0;
    const bool wasSelected = ValidItem(b) && items_[b - 1].Selected;

    if (tabMode_) {
        selectedItem_ = b;
        if (!secondary) {
            for (int i = 1; i <= ItemCount(); ++i)
                items_[i - 1].Selected = i == b;
            if (ValidItem(shownItem_) && b != shownItem_) {
                DrawItem(shownItem_, nullptr, false);
                ShowPage(shownItem_, false);
            }
        }
    } else if (!secondary && ValidItem(b) && items_[b - 1].Toggle) {
        items_[b - 1].Selected = !items_[b - 1].Selected;
    }

    if (!secondary) {
        lastHotItem_ = b;
        const bool nowSelectedToggle =
            ValidItem(b) && items_[b - 1].Toggle && items_[b - 1].Selected;
        if (tabMode_ || nowSelectedToggle) {
            DrawItem(b, nullptr, false, true);
        } else {
            fadeIn_ = {b, 0};
        }
        if (tabMode_ && b != shownItem_) ShowPage(b, true);
    }

    // The handlers see the bar as it was shown before the click.
    const auto onClick = onClick_;
    const auto onSecondaryClick = onSecondaryClick_;
    const bool clickCounts = !tabMode_ || (b != shownItem_ && !wasSelected);
    if (!secondary && onClick && clickCounts) onClick(b);
    if (secondary && onSecondaryClick) onSecondaryClick(k);
    shownItem_ = b;
}

void NavigationBar::RedrawItem(int item, std::optional<bool> hot) {
    DrawItem(item, nullptr, false, hot);
}

void NavigationBar::PaintFromBuffer(HDC, RECT* area) {
    RECT client{};
    GetClientRect(handle_, &client);
    if (area) *area = client;
    if (!backBuffer_) return;
    WindowDc dc(handle_);
    BitBlt(dc.Get(), 0, 0, client.right, client.bottom, backBuffer_, 0, 0, SRCCOPY);
}

bool NavigationBar::SelectItem(int item, bool selected) {
    if (!ValidItem(item)) return false;
    selectedItem_ = selected ? item : 0;
    if (tabMode_) {
        for (auto& it : items_)
            it.Selected = false;
        items_[item - 1].Selected = selected;
        const int previous = shownItem_;
        if (selected && item != shownItem_) shownItem_ = item;
        if (ValidItem(previous) && previous != item) DrawItem(previous, nullptr, false);
        DrawItem(item, nullptr, false);
        if (selected && onClick_) onClick_(item);
        return true;
    }
    if (!items_[item - 1].Toggle) return false;
    items_[item - 1].Selected = selected;
    DrawItem(item, nullptr, false);
    return true;
}

bool NavigationBar::IsSelected(int item) const {
    return ValidItem(item) && items_[item - 1].Selected;
}

void NavigationBar::ReleaseBackBuffer() {
    if (backBuffer_) ReleaseMemoryDC(backBuffer_);
    backBuffer_ = nullptr;
}

void NavigationBar::Render(std::optional<HDC> target) {
    if (!handle_) return;
    const SIZE size = ClientSize(handle_);
    ReleaseBackBuffer();
    backBuffer_ = SnapshotBackground(handle_, {0, 0, size.cx, size.cy});
    if (!backBuffer_) return;
    {
        Gdiplus::Graphics graphics(backBuffer_);
        if (backColour_) graphics.Clear(Argb(backColour_));
        DrawSeparators(graphics);
        for (int i = 1; i <= ItemCount(); ++i)
            DrawItem(i, &graphics, true);
    }
    if (target) {
        BitBlt(*target, 0, 0, size.cx, size.cy, backBuffer_, 0, 0, SRCCOPY);
    } else {
        WindowDc dc(handle_);
        BitBlt(dc.Get(), 0, 0, size.cx, size.cy, backBuffer_, 0, 0, SRCCOPY);
    }
    dirty_ = false;
}

void NavigationBar::LayoutPages() {
    if (!handle_) return;
    HWND parent = GetParent(handle_);
    RECT bar{};
    GetWindowRect(handle_, &bar);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&bar), 2);
    const SIZE size = ClientSize(parent);
    int status = 0;
    if (SkinEngine* engine = SkinEngine::Instance()) {
        if (const SkinWindowRecord* window = engine->Record(engine->FindByHandle(parent))) {
            status = window->StatusHeight;
        }
    }
    for (const auto& item : items_) {
        if (!item.Page) continue;
        MoveWindow(item.Page, 2, bar.bottom, size.cx - 4, size.cy - bar.bottom - 2 - status, TRUE);
    }
}

RECT NavigationBar::GetItemRect(int item) const {
    if (!ValidItem(item)) return RECT{};
    const Gdiplus::RectF r = ItemRectF(item);
    return {static_cast<LONG>(r.X), static_cast<LONG>(r.Y), static_cast<LONG>(r.X + r.Width),
            static_cast<LONG>(r.Y + r.Height)};
}

void NavigationBar::Reset() {
    if (handle_) {
        KillTimer(handle_, reinterpret_cast<UINT_PTR>(handle_));
        // A window that lives on gets its own procedure back.
        if (IsWindow(handle_) &&
            GetWindowLongPtrW(handle_, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&EntryPoint)) {
            SetWindowLongPtrW(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(prevProc_));
        }
        auto found = Bars().find(handle_);
        if (found != Bars().end() && found->second == this) Bars().erase(found);
    }
    ReleaseBackBuffer();
    handle_ = nullptr;
    prevProc_ = nullptr;
    itemWidth_ = itemHeight_ = barWidth_ = barHeight_ = 0;
    textColour_ = 0;
    contrastText_ = false;
    backColour_ = 0;
    items_.clear();
    separators_.clear();
    hotItem_ = 0;
    itemRects_.clear();
    lastHotItem_ = 0;
    onClick_ = nullptr;
    onSecondaryClick_ = nullptr;
    barLeft_ = barTop_ = 0;
    secondaryAreaWidth_ = 13;
    dirty_ = false;
    tabMode_ = false;
    selectedItem_ = shownItem_ = 0;
    tooltip_ = imaging::Tooltip{};
    outlineText_ = false;
    fontSet_ = false;
    captionColour_ = 0;
    outlineColour_ = RGB(255, 255, 255);
    fontFace_ = L"宋体";
    fontSize_ = 12;
    vertical_ = false;
    fadeIn_ = fadeOut_ = {};
    mouseInside_ = mouseDown_ = false;
}

void NavigationBar::SetContrastText(std::optional<bool> value) {
    contrastText_ = value.value_or(true);
}

}  // namespace qinghe::skin
