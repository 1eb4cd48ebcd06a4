// Drawing helpers shared by the frame, the background and the control painters: the colour
// conversion into GDI+, the rounded shapes, the glow and the halo text.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "imaging/gdiplus.h"
#include "util/display_scale.h"

namespace qinghe::skin {

// A COLORREF (0x00BBGGRR) as GDI+ ARGB: red and blue swapped, `alpha` in the top byte (255 when
// not given). Whatever the COLORREF carries in its top byte is overwritten.
constexpr Gdiplus::ARGB ToArgb(COLORREF colour, std::optional<BYTE> alpha = std::nullopt) {
    const Gdiplus::ARGB a = alpha.value_or(255);
    return (a << 24) | ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

// ToArgb as a GDI+ colour. The skin's alphas are ints (settings, fades); one outside 0…255 keeps
// its low byte, as the panel and frame settings say.
inline Gdiplus::Color Argb(COLORREF colour, int alpha = 255) {
    return Gdiplus::Color(ToArgb(colour, static_cast<BYTE>(alpha & 0xFF)));
}

// A linear gradient from `from` at (x1, y1) to `to` at (x2, y2).
inline Gdiplus::LinearGradientBrush Gradient(float x1, float y1, float x2, float y2,
                                             Gdiplus::Color from, Gdiplus::Color to) {
    return Gdiplus::LinearGradientBrush(Gdiplus::PointF(x1, y1), Gdiplus::PointF(x2, y2), from, to);
}

// The closed rounded rectangle used for window shapes and control frames. `corner` (clamped to
// 1…100) is the size of each corner arc's bounding box, so the radius is corner / 2.
void AddRoundRect(Gdiplus::GraphicsPath& path, float x, float y, float width, float height,
                  int corner);

// An open outline rounded at its two top corners only: up the left side, across the top, down
// the right side.
void AddTopRoundedOutline(Gdiplus::GraphicsPath& path, float x, float y, float width, float height,
                          int corner);

// An open outline that follows a window's rounded top-right corner: up the left side, across the
// top, an arc of size `corner` at the top-right, down the right side.
void AddTopRightRoundedOutline(Gdiplus::GraphicsPath& path, float x, float y, float width,
                               float height, int corner);

// The two-tone rim of buttons, navigation items, frames and panels: a dark rounded outline, then a
// light one inside it, both 1 pixel wide. The boxes are as AddRoundRect takes them; the inner
// outline has the outer one's corner unless `innerCorner` is given.
void DrawTwoToneRim(Gdiplus::Graphics& graphics, const Gdiplus::RectF& outer,
                    const Gdiplus::RectF& inner, int corner, Gdiplus::Color dark,
                    Gdiplus::Color light, std::optional<int> innerCorner = std::nullopt);

// Strokes `path` `rings` times with pens 1, 2, … rings wide in one translucent colour; the
// overlaps make a halo that is darkest along the path. On a finer display the pens widen with
// `scale`, so the halo keeps its width and its shading.
void DrawGlow(Gdiplus::Graphics& graphics, const Gdiplus::GraphicsPath& path, int rings,
              COLORREF colour, BYTE alpha, const DisplayScale& scale = {});

// Draws `image` at its size in pixels (GDI+'s own "natural size" would scale by the picture's
// resolution). Does nothing for a null image.
void DrawImageAtPixelSize(Gdiplus::Graphics& graphics, Gdiplus::Image* image, float x, float y);
// The same on a display of `scale`: a picture made for 96 DPI, enlarged with high-quality
// bicubic filtering (at 96 DPI exactly DrawImageAtPixelSize). Returns the size drawn.
SIZE DrawImageAtScale(Gdiplus::Graphics& graphics, Gdiplus::Image* image, float x, float y,
                      const DisplayScale& scale);

// Text with a hard 1-pixel outline: drawn four times in `outlineColour` at alpha 150, moved one
// pixel right, left, down and up, then once in `textColour` over them.
void DrawOutlinedText(Gdiplus::Graphics& graphics, std::wstring_view text,
                      const Gdiplus::Font& font, const Gdiplus::RectF& box,
                      const Gdiplus::StringFormat& format, COLORREF textColour,
                      COLORREF outlineColour);

struct HaloTextStyle {
    COLORREF textColour = 0;
    COLORREF haloColour = 0xFFFFFF;
    float blurFactor = 4;
    std::optional<std::wstring> face;  // "宋体" when not given
    int fontStyle = 0;                 // GDI+ FontStyle bits
    std::optional<float> size;         // 12 pixels when not given
    Gdiplus::StringAlignment alignment = Gdiplus::StringAlignmentNear;
    Gdiplus::StringAlignment lineAlignment = Gdiplus::StringAlignmentNear;
    // Set as GDI sets type, without GDI+'s padding either side of a line, so that lines break
    // where the system's own text would.
    bool typographic = false;
};

// Text with a soft halo: the text is drawn in the halo colour, shrunk by the blur factor and
// scaled back up (which blurs it), ringed once more, and the sharp text drawn over it.
void DrawHaloText(Gdiplus::Graphics& graphics, std::wstring_view text, const Gdiplus::RectF& box,
                  const HaloTextStyle& style);

}  // namespace qinghe::skin
