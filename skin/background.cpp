// Window backgrounds: the base fill inside the rounded shape, the picture in its placement, the
// caption gloss; and the two operations that set pictures.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "imaging/encoders.h"
#include "imaging/image.h"
#include "skin/drawing.h"
#include "skin/engine_internal.h"
#include "skin/pictures.h"
#include "skin/repaint_notices.h"
#include "skin/skin_engine.h"

namespace qinghe::skin {

namespace {

// Everything outside the rounded shape keeps this fill, as the clip below covers only the shape.
constexpr Gdiplus::ARGB kOpaqueMagenta = 0xFFFF00FF;
constexpr int kBackgroundCorner = 4;
constexpr BYTE kGlossAlpha = 150;

// A path that cannot be read gives no bytes, which then decode to nothing.
Bytes ReadPictureFile(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    if (!in) return {};
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes ReencodeAsPng(const Bytes& picture) {
    imaging::Image image(picture);
    if (!image) return {};
    return imaging::SaveToBytes(*image.Native(), imaging::kPngFormat);
}

}  // namespace

void SkinEngine::PaintBackground(Gdiplus::Graphics& graphics, int windowIndex) {
    SkinWindowRecord* r = Record(windowIndex);
    if (!r) return;
    // A window's own picture takes precedence, and with it its own mode and base colour; otherwise
    // the skin-wide settings apply.
    const bool own = !r->OwnImage.empty();
    const PictureBytes& picture = own ? r->OwnImage : settings_.SkinImage;
    const ImageMode mode = own ? r->OwnImageMode : settings_.SkinImageMode;
    const COLORREF base = own ? r->OwnBaseColour : settings_.BaseColour;
    const SIZE client = ClientSize(r->Handle);
    const int width = client.cx;
    const int height = client.cy;

    graphics.Clear(Gdiplus::Color(kOpaqueMagenta));
    Gdiplus::GraphicsPath shape;
    AddRoundRect(shape, 0, 0, static_cast<float>(width), static_cast<float>(height),
                 kBackgroundCorner);
    // The clip keeps the picture and the gloss inside the rounded corners.
    graphics.SetClip(&shape, Gdiplus::CombineModeReplace);
    Gdiplus::SolidBrush baseFill{Gdiplus::Color(ToArgb(base))};
    graphics.FillPath(&baseFill, &shape);

    if (!picture.empty()) {
        const imaging::Image& image = picture.Decoded();
        if (image) {
            const int pictureWidth = image.Width();
            const int pictureHeight = image.Height();
            switch (mode) {
                case ImageMode::TopLeft:
                    DrawImageAtPixelSize(graphics, image.Native(), 0, 0);
                    break;
                case ImageMode::TopRight:
                    // The x offset goes negative when the picture is wider than the window,
                    // cutting off its left part.
                    DrawImageAtPixelSize(graphics, image.Native(),
                                         static_cast<float>(width - pictureWidth), 0);
                    break;
                case ImageMode::Centred:
                    // Integer halves: a 500-pixel-wide window with a 300-pixel picture puts it at
                    // x = 100.
                    DrawImageAtPixelSize(graphics, image.Native(),
                                         static_cast<float>((width - pictureWidth) / 2),
                                         static_cast<float>((height - pictureHeight) / 2));
                    break;
                case ImageMode::Stretched:
                    // The picture is stretched to the client size, without keeping its aspect
                    // ratio.
                    graphics.DrawImage(image.Native(), 0, 0, width, height);
                    break;
                case ImageMode::MirroredTiling:
                    // When no strip is built, only the base fill shows.
                    if (auto strip = BuildMirroredStrip(*image.Native(), width)) {
                        DrawImageAtPixelSize(graphics, strip.get(), 0, 0);
                    }
                    break;
            }
        }
    }

    if (r->CaptionGloss && r->CaptionHeight > 0) {
        // The gloss runs from white at alpha 150 at the top to fully transparent at CaptionHeight.
        Gdiplus::LinearGradientBrush gloss(
            Gdiplus::Point(0, 0), Gdiplus::Point(0, r->CaptionHeight),
            Gdiplus::Color(ToArgb(0xFFFFFF, kGlossAlpha)), Gdiplus::Color(ToArgb(0xFFFFFF, 0)));
        graphics.FillRectangle(&gloss, 0, 0, width, r->CaptionHeight);
    }
    graphics.ResetClip();
}

void SkinEngine::SetSkinImage(const SkinImageArguments& arguments) {
    // The accent is set at once, even if the call returns early below; the kAccentFollowsBase
    // value instead copies the base colour once it is known.
    const bool accentFollowsBase =
        arguments.accentColour && *arguments.accentColour == kAccentFollowsBase;
    if (!accentFollowsBase) {
        settings_.AccentColour = arguments.accentColour.value_or(kDefaultAccentColour);
    }
    const bool hasPath = arguments.filePath && !arguments.filePath->empty();
    const bool hasBytes = arguments.picture && !arguments.picture->empty();
    // With no picture and no base colour, only the accent may have changed, and nothing is
    // rerendered.
    if (!hasPath && !hasBytes && !arguments.baseColour) return;

    if (hasPath || hasBytes) {
        // A path wins over bytes when both are given; an unreadable file gives empty bytes.
        const Bytes source = hasPath ? ReadPictureFile(*arguments.filePath) : *arguments.picture;
        const std::optional<COLORREF> average = AverageColour(source);
        // The base colour comes from the explicit argument first, then the picture's average, else
        // it stays as it was.
        settings_.BaseColour =
            arguments.baseColour.value_or(average.value_or(settings_.BaseColour));
        if (accentFollowsBase) settings_.AccentColour = settings_.BaseColour;
        settings_.SkinImageMode = arguments.mode.value_or(ImageMode::MirroredTiling);
        const ImageMode mode = settings_.SkinImageMode;
        // Top-corner modes store a picture whose edges fade toward the base colour. Other modes
        // store the given bytes, or a file re-encoded as PNG, which is empty when it cannot be
        // decoded.
        if (mode == ImageMode::TopLeft || mode == ImageMode::TopRight) {
            settings_.SkinImage = FadePictureEdges(source, settings_.BaseColour, mode);
        } else {
            settings_.SkinImage = hasPath ? ReencodeAsPng(source) : source;
        }
    } else {
        // A base colour alone clears the skin picture.
        settings_.SkinImage = {};
        settings_.BaseColour = *arguments.baseColour;
        if (accentFollowsBase) settings_.AccentColour = settings_.BaseColour;
    }
    RerenderVisibleWindows();
}

void SkinEngine::RerenderVisibleWindows() {
    // Windows are indexed 1 to WindowCount, and each index is taken to have a record.
    for (int i = 1; i <= WindowCount(); ++i) {
        SkinWindowRecord& r = *Record(i);
        if (!IsWindowVisible(r.Handle)) continue;
        // The window is rendered again first, then it, its visible children and its headers are
        // invalidated.
        RenderWindow(i, false);
        InvalidateRect(r.Handle, nullptr, FALSE);
        InvalidateVisibleChildren(r.Handle);
        for (const auto& header : r.Headers) {
            if (header.Handle) InvalidateRect(header.Handle, nullptr, FALSE);
        }
    }
}

bool SkinEngine::SetWindowImage(HWND window, const Bytes& picture, std::optional<ImageMode> mode) {
    SkinWindowRecord* r = Record(IndexOf(window));
    // An empty picture or an unknown window is refused; without a mode, the previous one stays.
    if (!r || picture.empty()) return false;
    if (mode) r->OwnImageMode = *mode;
    r->OwnBaseColour = AverageColour(picture).value_or(r->OwnBaseColour);
    r->OwnImage = PreparePicture(picture, r->OwnBaseColour, r->OwnImageMode);
    // Unlike SetSkinImage, nothing is rendered here; the flag and the invalidation defer rendering
    // to the next paint.
    r->NeedsRender = true;
    InvalidateRect(window, nullptr, FALSE);
    return true;
}

}  // namespace qinghe::skin
