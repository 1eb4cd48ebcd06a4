/*
 * Draws the skin's GDI+ primitives: path builders that append rounded outlines to a caller's
 * GraphicsPath, strokes built on them (the two-tone rim uses AddRoundRect twice, the glow
 * restrokes one path), image drawing at pixel or display size, and two text effects.
 * DrawImageAtScale falls back to DrawImageAtPixelSize at design scale and otherwise puts back the
 * interpolation mode it changed. DrawHaloText renders into three off-screen bitmaps in turn, each
 * feeding the next, and only the last is composited onto the caller's graphics, under the sharp
 * text.
 */
#include "skin/drawing.h"

#include <algorithm>

#include "imaging/fonts.h"

namespace qinghe::skin {

void AddRoundRect(Gdiplus::GraphicsPath& path, float x, float y, float width, float height,
                  int corner) {
    // A corner of 0 becomes 1 and one of 150 becomes 100. The arcs go clockwise from the
    // top-right, and GDI+ joins each arc to the next with a straight line, so the four sides come
    // from those joins.
    const float c = static_cast<float>(std::clamp(corner, 1, 100));
    path.AddArc(x + width - c, y, c, c, 270, 90);
    // The bottom-right arc's box is one pixel larger and starts one pixel further up and left, so
    // it still ends on the right and bottom edges.
    path.AddArc(x + width - c - 1, y + height - c - 1, c + 1, c + 1, 0, 90);
    path.AddArc(x, y + height - c, c, c, 90, 90);
    path.AddArc(x, y, c, c, 180, 90);
    // Closing the figure adds the top side, from the end of the top-left arc back to the start of
    // the top-right one.
    path.CloseFigure();
}

void AddTopRoundedOutline(Gdiplus::GraphicsPath& path, float x, float y, float width, float height,
                          int corner) {
    // Not clamped, unlike AddRoundRect. The side lines stop c below the top while an arc with a
    // box of c reaches only c / 2 down, so GDI+ bridges each gap with a short straight segment.
    const float c = static_cast<float>(corner);
    path.AddLine(x, y + height, x, y + c);
    path.AddArc(x, y, c, c, 180, 90);
    path.AddLine(x + c, y, x + width - c, y);
    path.AddArc(x + width - c, y, c, c, 270, 90);
    // The figure is left open: the bottom side is not in the path, though a fill closes it.
    path.AddLine(x + width, y + c, x + width, y + height);
}

void AddTopRightRoundedOutline(Gdiplus::GraphicsPath& path, float x, float y, float width,
                               float height, int corner) {
    const float n = static_cast<float>(corner);
    path.AddLine(x, y + height, x, y);
    path.AddLine(x, y, x + width - n, y);
    path.AddArc(x + width - n, y, n, n, 270, 90);
    // The arc ends at (x + width, y + n / 2), so the right side starts exactly there; the gap
    // between the top line's end and the arc's start at x + width - n / 2 is joined straight.
    path.AddLine(x + width, y + n / 2, x + width, y + height);
}

void DrawTwoToneRim(Gdiplus::Graphics& graphics, const Gdiplus::RectF& outer,
                    const Gdiplus::RectF& inner, int corner, Gdiplus::Color dark,
                    Gdiplus::Color light, std::optional<int> innerCorner) {
    Gdiplus::GraphicsPath outerPath;
    AddRoundRect(outerPath, outer.X, outer.Y, outer.Width, outer.Height, corner);
    Gdiplus::Pen darkPen(dark, 1);
    graphics.DrawPath(&darkPen, &outerPath);
    Gdiplus::GraphicsPath innerPath;
    AddRoundRect(innerPath, inner.X, inner.Y, inner.Width, inner.Height,
                 innerCorner.value_or(corner));
    // The light outline is drawn second, so where the two one-pixel pens overlap the light colour
    // shows.
    Gdiplus::Pen lightPen(light, 1);
    graphics.DrawPath(&lightPen, &innerPath);
}

void DrawGlow(Gdiplus::Graphics& graphics, const Gdiplus::GraphicsPath& path, int rings,
              COLORREF colour, BYTE alpha, const DisplayScale& scale) {
    // Every ring uses the same translucent pen. With rings 3 at design scale the widths are 1, 2
    // and 3, each centred on the path, so pixels nearest the path are covered three times and the
    // outermost ones once. A rings value below 1 draws nothing.
    Gdiplus::Pen pen(Gdiplus::Color(ToArgb(colour, alpha)), 1);
    for (int ring = 1; ring <= rings; ++ring) {
        pen.SetWidth(scale.Scale(static_cast<float>(ring)));
        graphics.DrawPath(&pen, &path);
    }
}

void DrawOutlinedText(Gdiplus::Graphics& graphics, std::wstring_view text,
                      const Gdiplus::Font& font, const Gdiplus::RectF& box,
                      const Gdiplus::StringFormat& format, COLORREF textColour,
                      COLORREF outlineColour) {
    const int length = static_cast<int>(text.size());
    Gdiplus::SolidBrush outline(Argb(outlineColour, 150));
    // Right, left, down and up by one pixel; no diagonal passes are drawn.
    const Gdiplus::PointF offsets[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& offset : offsets) {
        Gdiplus::RectF moved = box;
        moved.Offset(offset);
        graphics.DrawString(text.data(), length, &font, moved, &format, &outline);
    }
    Gdiplus::SolidBrush fill(Argb(textColour));
    graphics.DrawString(text.data(), length, &font, box, &format, &fill);
}

void DrawImageAtPixelSize(Gdiplus::Graphics& graphics, Gdiplus::Image* image, float x, float y) {
    if (!image) return;
    graphics.DrawImage(image, x, y, static_cast<float>(image->GetWidth()),
                       static_cast<float>(image->GetHeight()));
}

SIZE DrawImageAtScale(Gdiplus::Graphics& graphics, Gdiplus::Image* image, float x, float y,
                      const DisplayScale& scale) {
    // A null image draws nothing and reports {0, 0}. Otherwise the size is the image's pixel size
    // passed through scale.Scale, and it is returned on both paths.
    if (!image) return {0, 0};
    const SIZE size{scale.Scale(static_cast<int>(image->GetWidth())),
                    scale.Scale(static_cast<int>(image->GetHeight()))};
    if (scale.IsDesignScale()) {
        DrawImageAtPixelSize(graphics, image, x, y);
        return size;
    }
    // The caller's interpolation mode is saved and restored, so the bicubic setting affects only
    // this one draw.
    const Gdiplus::InterpolationMode previous = graphics.GetInterpolationMode();
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    graphics.DrawImage(image, x, y, static_cast<float>(size.cx), static_cast<float>(size.cy));
    graphics.SetInterpolationMode(previous);
    return size;
}

void DrawHaloText(Gdiplus::Graphics& graphics, std::wstring_view text, const Gdiplus::RectF& box,
                  const HaloTextStyle& style) {
    const int width = static_cast<int>(box.Width);
    const int height = static_cast<int>(box.Height);
    const float f = style.blurFactor;
    // Example: a 100 × 20 box with blurFactor 4 gives a 25 × 5 shrunk bitmap, while a box 3 pixels
    // tall gives 0 rows.
    const int shrunkWidth = static_cast<int>(static_cast<float>(width) / f);
    const int shrunkHeight = static_cast<int>(static_cast<float>(height) / f);
    // A non-positive size, of the box or of the shrunk bitmap, draws nothing at all, not even the
    // sharp text, and no font is created.
    if (width <= 0 || height <= 0 || shrunkWidth <= 0 || shrunkHeight <= 0) return;

    auto font = imaging::CreateFontByName(style.face.value_or(L"宋体"), style.size.value_or(12),
                                          style.fontStyle, Gdiplus::UnitPixel);
    // A font that cannot be made leaves the target untouched.
    if (!font) return;
    Gdiplus::StringFormat format(style.typographic ? Gdiplus::StringFormat::GenericTypographic()
                                                   : Gdiplus::StringFormat::GenericDefault());
    format.SetAlignment(style.alignment);
    format.SetLineAlignment(style.lineAlignment);
    // A wstring_view need not end in a null, so the text is copied into a string whose c_str is
    // passed together with an explicit length.
    const std::wstring string(text);
    const int length = static_cast<int>(string.size());

    // 1. The text in the halo colour.
    Gdiplus::Bitmap sharp(width, height, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics g(&sharp);
        g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        g.SetCompositingQuality(Gdiplus::CompositingQualityGammaCorrected);
        g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
        g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeNone);
        Gdiplus::SolidBrush halo{Gdiplus::Color(ToArgb(style.haloColour))};
        // The text is offset by f / 2 from the bitmap's top-left corner; with f 4 it starts at (2,
        // 2). Step 4 places the bitmap f / 2 to the left, which cancels this offset horizontally.
        g.DrawString(
            string.c_str(), length, font.get(),
            Gdiplus::RectF(f / 2, f / 2, static_cast<float>(width), static_cast<float>(height)),
            &format, &halo);
    }
    // 2. Shrunk by the blur factor …
    Gdiplus::Bitmap shrunk(shrunkWidth, shrunkHeight, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics g(&shrunk);
        g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
        g.SetCompositingQuality(Gdiplus::CompositingQualityHighQuality);
        g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeNone);
        // Drawing the whole bitmap into the smaller one averages neighbouring pixels together; the
        // detail lost here is what produces the blur.
        g.DrawImage(&sharp, 0, 0, shrunkWidth, shrunkHeight);
    }
    // 3. … and scaled back up, which blurs it; then ringed once more at a low alpha.
    Gdiplus::Bitmap blurred(width, height, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics g(&blurred);
        g.SetCompositingQuality(Gdiplus::CompositingQualityGammaCorrected);
        g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
        g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        // Stretching the small bitmap back to full size interpolates across the lost detail,
        // spreading the halo colour around each glyph.
        g.DrawImage(&shrunk, 0, 0, width, height);
        Gdiplus::SolidBrush ring{Gdiplus::Color(ToArgb(style.haloColour, 60))};
        // The ring passes sit one pixel left, right, above and below (f / 2, 0.7 f); with f 4 that
        // is x 1 to 3 and y 1.8 to 3.8 within the bitmap.
        const float y = 0.7f * f;
        const Gdiplus::PointF offsets[] = {
            {f / 2 - 1, y}, {f / 2 + 1, y}, {f / 2, y - 1}, {f / 2, y + 1}};
        for (const auto& offset : offsets) {
            g.DrawString(string.c_str(), length, font.get(),
                         Gdiplus::RectF(offset.X, offset.Y, static_cast<float>(width),
                                        static_cast<float>(height)),
                         &format, &ring);
        }
    }
    // 4. Halo under the sharp text.
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    // The bitmap is placed f / 2 to the left and 0.6 f up, so with f 4 its halo text lands at
    // (box.X, box.Y - 0.4) and the rings around box.Y + 0.4, framing the sharp text drawn next at
    // (box.X, box.Y). The caller's smoothing mode is left at anti-alias.
    DrawImageAtPixelSize(graphics, &blurred, box.X - f / 2, box.Y - 0.6f * f);
    Gdiplus::SolidBrush textBrush{Gdiplus::Color(ToArgb(style.textColour))};
    graphics.DrawString(
        string.c_str(), length, font.get(),
        Gdiplus::RectF(box.X, box.Y, static_cast<float>(width), static_cast<float>(height)),
        &format, &textBrush);
}

}  // namespace qinghe::skin
