// The pictures and labels a skin panel draws over its background, kept in its lists and redrawn
// one at a time into the panel's back buffer and onto the screen.
#include "skin/skin_panel.h"

#include "imaging/fonts.h"
#include "imaging/image.h"
#include "skin/control_fonts.h"
#include "skin/drawing.h"

namespace qinghe::skin {

namespace {

// Creates the label's font from its face, size and style, reading the size as pixels rather than
// points. It can return null; the callers then draw nothing for plain and outlined labels.
std::unique_ptr<Gdiplus::Font> LabelFont(const PanelLabel& label) {
    return imaging::CreateFontByName(label.Face, static_cast<float>(label.Size), label.Style,
                                     Gdiplus::UnitPixel);
}

// Right and bottom are X + Width and Y + Height, so a label at (10, 4) sized 50 by 17 covers {10,
// 4, 60, 21}. The same rect is repainted before and after each change.
RECT LabelRect(const PanelLabel& label) {
    return {label.X, label.Y, label.X + label.Width, label.Y + label.Height};
}

RECT PictureRect(const PanelPicture& picture) {
    return {picture.X, picture.Y, picture.X + picture.Width, picture.Y + picture.Height};
}

}  // namespace

// Pictures are numbered from 1 and the return is the new picture's number; empty bytes add nothing
// and return 0. The picture is decoded for its size only when a width or a height is missing, and
// then only the missing side takes the picture's own size, so giving a width of 80 alone keeps 80
// and takes the picture's height.
int SkinPanel::AddPicture(const Bytes& picture, std::optional<int> x, std::optional<int> y,
                          std::optional<int> width, std::optional<int> height, bool drawNow) {
    if (picture.empty()) return 0;
    PanelPicture added;
    added.Picture = picture;
    added.X = x.value_or(0);
    added.Y = y.value_or(0);
    if (!width || !height) {
        const imaging::Image& image = added.Picture.Decoded();
        added.Width = width.value_or(image.Width());
        added.Height = height.value_or(image.Height());
    } else {
        added.Width = *width;
        added.Height = *height;
    }
    pictures_.push_back(std::move(added));
    // Right after push_back the count equals the new picture's 1-based number.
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
    // The old area is restored and copied to the screen before any field changes, so a picture
    // that is moved or shrunk leaves none of its old pixels behind.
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

// Works in two ways. Alone, it repaints the picture's rect, draws on the back buffer and copies
// that rect to the screen. With a caller's graphics and intoTarget set, it only draws into that
// graphics and leaves the background and the screen copy to the caller.
void SkinPanel::DrawPicture(int index, Gdiplus::Graphics* graphics, bool intoTarget) {
    if (index < 1 || index > PictureCount() || !backBuffer_.Get()) return;
    const PanelPicture& p = pictures_[index - 1];
    const RECT rect = PictureRect(p);
    std::optional<Gdiplus::Graphics> own;
    if (!intoTarget || !graphics) {
        RedrawRect(rect);
        graphics = &own.emplace(backBuffer_.Get());
    }
    const imaging::Image& image = p.Picture.Decoded();
    if (image) {
        graphics->SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
        // The picture is stretched to the stored width and height whatever its own size. If it
        // does not decode, only the repainted background shows.
        graphics->DrawImage(image.Native(), Gdiplus::Rect(p.X, p.Y, p.Width, p.Height));
    }
    if (own) {
        // Ends the drawing on the back buffer before the copy to the screen; this happens only
        // when this call made its own graphics.
        own.reset();
        CopyToScreen(rect);
    }
}

// Missing arguments take defaults: position (0, 0), a fixed face, size 12, colour 0, style 0 and a
// white outline colour. The label is only stored here, not drawn, and the return is its 1-based
// number.
int SkinPanel::AddLabel(const PanelLabelArguments& arguments) {
    PanelLabel label;
    label.Text = arguments.text;
    label.X = arguments.x.value_or(0);
    label.Y = arguments.y.value_or(0);
    label.Face = arguments.face.value_or(L"宋体");
    label.Size = arguments.size.value_or(12);
    label.Colour = arguments.colour.value_or(0);
    label.Style = arguments.style.value_or(0);
    // When no width is given it is measured from the text with the label's own face, size and
    // style. SetLabel never measures again, so new text keeps the old width unless a width comes
    // with it.
    label.Width = arguments.width.value_or(
        MeasureTextWidth(label.Text, label.Face, static_cast<float>(label.Size), label.Style));
    // The default height is the size plus 5, for example 17 for size 12.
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
    // With no index the first label is read; a number out of range gives an empty string.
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
    // The old rect is restored first, as in ChangePicture, so a label that is moved or shortened
    // leaves no trace.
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
    if (index < 1 || index > LabelCount() || !backBuffer_.Get()) return;
    const PanelLabel& label = labels_[index - 1];
    const RECT rect = LabelRect(label);
    std::optional<Gdiplus::Graphics> own;
    if (!intoTarget || !graphics) {
        RedrawRect(rect);
        graphics = &own.emplace(backBuffer_.Get());
    }
    const Gdiplus::RectF box(static_cast<float>(label.X), static_cast<float>(label.Y),
                             static_cast<float>(label.Width), static_cast<float>(label.Height));
    const int length = static_cast<int>(label.Text.size());
    Gdiplus::StringFormat format;
    format.SetAlignment(label.Alignment);
    format.SetLineAlignment(label.LineAlignment);
    // Outlined wins over Halo, and Halo over plain text. The halo path builds its text from the
    // face and size itself, so it does not depend on LabelFont, and it uses OutlineColour as the
    // halo colour.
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
