// How the navigation bar draws: the back buffer of the skin behind it, each item's picture,
// caption, glow and selection, the separators, and copying the buffer to the screen.
#include <algorithm>
#include <cmath>

#include "imaging/fonts.h"
#include "imaging/image.h"
#include "skin/control_pictures.h"
#include "skin/drawing.h"
#include "skin/engine_internal.h"
#include "skin/memory_dc_table.h"
#include "skin/navigation_bar.h"
#include "skin/veil.h"
#include "util/win/handles.h"

namespace qinghe::skin {

namespace {

// Amounts in design units (96-DPI pixels), drawn at the bar's scale. The items' 1-pixel rims stay
// 1 pixel wide at every scale, as the window frame's do.
constexpr int kCorner = 5;
constexpr int kArrowLeft = 2;    // the drop arrow from the secondary area's divider
constexpr int kArrowHeight = 5;  // the drop arrow's picture
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;

// Scales the picture into `box` with bicubic filtering; it draws nothing when the picture is
// empty, the box has no area or the bytes do not decode.
void DrawPicture(Gdiplus::Graphics& graphics, const imaging::PictureBytes& picture,
                 const Gdiplus::RectF& box) {
    if (picture.empty() || box.Width <= 0 || box.Height <= 0) return;
    const imaging::Image& image = picture.Decoded();
    if (!image) return;
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    graphics.DrawImage(image.Native(), box);
}

}  // namespace

// A caption-less item gets only a centred square picture, whatever its layout. Layout 0 puts a
// square picture over a caption box, and layout 1 puts one beside it. Any other layout leaves both
// boxes empty, so nothing is drawn. The secondary width is cut from the right end before centring.
NavigationItemGeometry NavigationBar::ItemGeometry(int item) const {
    NavigationItemGeometry geometry;
    if (!ValidItem(item)) return geometry;
    const NavigationItem& it = items_[item - 1];
    const Gdiplus::RectF r = ItemRectF(item);
    const float x = r.X, y = r.Y, w = r.Width, h = r.Height;
    const float sw = it.SecondaryWidth;
    if (it.Caption.empty()) {
        // The picture is 70% of the width left of the secondary area: w=75, sw=0 gives s=52.5 at
        // x+11.25, with y+11.25 when h=75.
        const float s = 0.7f * (w - sw);
        geometry.picture = Gdiplus::RectF(x + (w - sw - s) / 2, y + (h - s) / 2, s, s);
    } else if (it.Layout == 0) {
        // The picture leaves room for one line of caption and stays 4 pixels narrower than the
        // item: h=75, font 14, w=75 gives min(48.8, 71)=48.8, and with top=3 the caption starts at
        // y+54.8.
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
    // Three ways to draw, in this order: outlined text once outlining is on, halo text once a font
    // has been set, and otherwise plain text in the bar's text colour.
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
        // Contrast text takes the bitwise inverse of the skin's base colour within 24 bits, so a
        // base of 0x202020 gives 0xDFDFDF.
        const COLORREF colour =
            contrastText_ ? (~SkinEngine::Instance()->GetBaseColour() & 0xFFFFFF) : textColour_;
        Gdiplus::SolidBrush brush(Argb(colour));
        Gdiplus::StringFormat format;
        // Beside a picture the caption is left-aligned and vertically centred; under a picture it
        // is centred and hangs from the top.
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
    if (!ValidItem(item) || !backBuffer_.Get()) return;
    const NavigationItem& it = items_[item - 1];
    const Gdiplus::RectF r = ItemRectF(item);
    const float x = r.X, y = r.Y, w = r.Width, h = r.Height;
    // With no alpha given the glow and hover rim are fully transparent. A full render and
    // RedrawItem therefore show an unselected item as just its picture and caption.
    const int a = std::clamp(alpha.value_or(0), 0, 255);
    const bool isHot = hot.value_or(false);
    const bool isPressed = pressed.value_or(false);
    // The item's rectangle in whole pixels, used for restoring the skin and for copying to the
    // screen.
    const RECT area = ToWholeRect(r);

    std::optional<Gdiplus::Graphics> own;
    // A standalone draw first puts the skin back under the item. The glow is translucent, so
    // drawing it again over the last step would pile up. Clipping then keeps the new drawing
    // inside the item.
    if (!intoBufferOnly || !graphics) {
        RestoreBackgroundRect(handle_, backBuffer_.Get(), area);
        graphics = &own.emplace(backBuffer_.Get());
        graphics->SetClip(r);
        if (backColour_) graphics->Clear(Argb(backColour_));
    }
    Gdiplus::Graphics& g = *graphics;
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    const int corner = scale_.Scale(kCorner);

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
            AddRoundRect(shape, x + 1, y + 1, w - 3, h - 3, corner);
            auto fill =
                Gradient(x + 1, y + 1, x + 1, y + h - 2, Argb(kWhite, a), Argb(kWhite, a / 10));
            g.FillPath(&fill, &shape);
        } else {
            Gdiplus::GraphicsPath top;
            AddTopRoundedOutline(top, x + 1, y + 1, w - 3, (h - 2) / 2, corner);
            auto fill =
                Gradient(x + 1, y + 1, x + 1, y + 1 + h / 2, Argb(kWhite, a), Argb(kWhite, a / 20));
            g.FillPath(&fill, &top);
            Gdiplus::GraphicsPath glow;
            // The upper half of an ellipse as wide as the item and 0.65h tall. It starts at 0.65h
            // and is brightest at the bottom centre, so the glow rises from the item's base.
            glow.AddArc(x + 1, y + 0.65f * h, w - 3, 0.65f * h, 180, 180);
            Gdiplus::PathGradientBrush rising(&glow);
            rising.SetCenterPoint(Gdiplus::PointF(x + w / 2, y + h));
            rising.SetCenterColor(Argb(kWhite, a));
            Gdiplus::Color surround = Argb(kWhite, 0);
            int surroundCount = 1;
            rising.SetSurroundColors(&surround, &surroundCount);
            g.FillPath(&rising, &glow);
        }
        DrawTwoToneRim(g, {x, y, w - 1, h - 1}, {x + 1, y + 1, w - 3, h - 3}, corner,
                       Argb(kBlack, a), Argb(kWhite, a));
    } else {
        // 3. Selected or pressed: a frame and a sheen.
        DrawTwoToneRim(g, {x, y, w - 1, h - 1}, {x + 1, y + 1, w - 3, h - 3}, corner,
                       Argb(kBlack, 120), Argb(kWhite, 150));
        Gdiplus::GraphicsPath sheen;
        // A pressed item's sheen covers its whole height and brightens downward; a selected item's
        // covers the top half and fades downward.
        if (isPressed) {
            AddTopRoundedOutline(sheen, x + 1, y + 1, w - 3, h - 2, corner);
            auto fill =
                Gradient(x + 1, y + 1, x + 1, y + h - 1, Argb(kWhite, 0), Argb(kWhite, 100));
            g.FillPath(&fill, &sheen);
        } else {
            const float half = std::floor(h / 2);
            AddTopRoundedOutline(sheen, x + 1, y + 1, w - 3, half, corner);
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
        // The arrow comes from the skin engine's control pictures. It sits a scaled offset past
        // the divider and is centred vertically by the arrow's scaled height.
        const imaging::Image& arrow =
            SkinEngine::Instance()->ControlPictures().secondaryArrow.Decoded();
        DrawImageAtScale(g, arrow.Native(),
                         x + it.SecondaryLeft + static_cast<float>(scale_.Scale(kArrowLeft)),
                         y + (h - static_cast<float>(scale_.Scale(kArrowHeight))) / 2, scale_);
    }

    // 7. Onto the screen.
    if (own) {
        // The graphics is destroyed first, ending its use of the buffer's DC before the buffer is
        // copied out.
        own.reset();
        // A given target, such as a paint DC, receives the item's area; otherwise a client DC of
        // the bar's window does.
        if (target) {
            BitBlt(*target, area.left, area.top, area.right - area.left, area.bottom - area.top,
                   backBuffer_.Get(), area.left, area.top, SRCCOPY);
        } else {
            WindowDc dc(handle_);
            BitBlt(dc.Get(), area.left, area.top, area.right - area.left, area.bottom - area.top,
                   backBuffer_.Get(), area.left, area.top, SRCCOPY);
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

void NavigationBar::RedrawItem(int item, std::optional<bool> hot) {
    // Draws standalone with no alpha, so `hot` only brings out the secondary divider and the glow
    // stays invisible.
    DrawItem(item, nullptr, false, hot);
}

// The paint DC is not used; the copy goes through a client DC. `area` is filled even when there is
// no buffer to copy.
void NavigationBar::PaintFromBuffer(HDC, RECT* area) {
    RECT client{};
    GetClientRect(handle_, &client);
    if (area) *area = client;
    if (!backBuffer_.Get()) return;
    WindowDc dc(handle_);
    BitBlt(dc.Get(), 0, 0, client.right, client.bottom, backBuffer_.Get(), 0, 0, SRCCOPY);
}

void NavigationBar::Render(std::optional<HDC> target) {
    if (!handle_) return;
    const SIZE size = ClientSize(handle_);
    // Each render takes a new snapshot of the skin behind the whole client area, so a resized
    // window or a changed skin shows through.
    backBuffer_ = BackgroundSnapshot(handle_, {0, 0, size.cx, size.cy});
    if (!backBuffer_.Get()) return;
    {
        Gdiplus::Graphics graphics(backBuffer_.Get());
        // Separators go in before the items so the items draw over them. All items share this
        // graphics, and closing the scope ends its use of the buffer before the copy.
        if (backColour_) graphics.Clear(Argb(backColour_));
        DrawSeparators(graphics);
        for (int i = 1; i <= ItemCount(); ++i)
            DrawItem(i, &graphics, true);
    }
    if (target) {
        BitBlt(*target, 0, 0, size.cx, size.cy, backBuffer_.Get(), 0, 0, SRCCOPY);
    } else {
        WindowDc dc(handle_);
        BitBlt(dc.Get(), 0, 0, size.cx, size.cy, backBuffer_.Get(), 0, 0, SRCCOPY);
    }
    // The bar stays dirty when there is no window or the snapshot fails, because those paths
    // return before this line.
    dirty_ = false;
}

}  // namespace qinghe::skin
