// The status band along the bottom of a skinned window: its items' rectangles and their drawing.
#include "imaging/fonts.h"
#include "imaging/image.h"
#include "skin/drawing.h"
#include "skin/engine_internal.h"
#include "skin/skin_engine.h"

namespace qinghe::skin {

namespace {
// The design height of one line of status text, used only to centre the text vertically.
constexpr int kStatusTextHeight = 12;
constexpr float kStatusHaloBlur = 4;

// Creates the plain-text font once per window and caches it. SetStatusStyle drops the cache when
// the face or size changes, so the next paint rebuilds it. A null result skips the text.
const Gdiplus::Font* StatusTextFont(SkinWindowRecord& record) {
    if (!record.StatusTextFont)
        record.StatusTextFont = imaging::CreateFontByName(
            record.StatusFont, static_cast<float>(record.Scale.Scale(record.StatusFontSize)),
            Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    return record.StatusTextFont.get();
}
}  // namespace

void SkinEngine::SetupStatusBand(int windowIndex, int height,
                                 std::optional<std::vector<StatusItem>> items) {
    SkinWindowRecord* r = Record(windowIndex);
    if (!r) return;
    // StatusHeight is kept for LayoutStatusBand, which places the band that high above the bottom
    // inset.
    r->StatusHeight = height;
    r->StatusRect.height = height;
    // Without items the band is one item that takes all of it.
    r->StatusItems = items ? std::move(*items) : std::vector<StatusItem>{StatusItem{}};
    // One rectangle per item, each of the band's full height; x, y and width come from the layout.
    r->StatusItemRects.assign(r->StatusItems.size(), Rect{.height = height});
    // The places, and the width of an item that takes the rest, are the layout's.
    LayoutStatusBand(windowIndex);
}

void SkinEngine::LayoutStatusBand(int windowIndex) {
    SkinWindowRecord* r = Record(windowIndex);
    if (!r) return;
    const SIZE client = ClientSize(r->Handle);
    const DisplayScale& scale = r->Scale;
    const int inset = scale.Scale(frameInset_);
    r->StatusRect.x = inset;
    // The band's top lies height + inset + 1 above the client bottom: a 300-pixel client with
    // height 22 and inset 4 gives y = 273.
    r->StatusRect.y = client.cy - r->StatusHeight - inset - 1;
    r->StatusRect.width = client.cx - 2 * inset;
    int before = 0;
    for (size_t i = 0; i < r->StatusItemRects.size() && i < r->StatusItems.size(); ++i) {
        Rect& rect = r->StatusItemRects[i];
        const int width = r->StatusItems[i].width;
        rect.y = r->StatusRect.y;
        rect.x = inset + before;
        // An item of width -1 takes what the items before it leave, minus both insets; other
        // widths are scaled. With client 400, inset 4, scale 1 and items 100 and -1, the second
        // gets 400 - 100 - 8 = 292, so `before` reaches 392, the band's width.
        rect.width = width == -1 ? client.cx - before - 2 * inset : scale.Scale(width);
        before += rect.width;
    }
    // The band runs the window's whole width, however wide it is (maximised, say): the last item
    // takes what the others leave over.
    if (!r->StatusItemRects.empty() && before < r->StatusRect.width)
        r->StatusItemRects.back().width += r->StatusRect.width - before;
}

void SkinEngine::PaintStatusItem(int windowIndex, Gdiplus::Graphics* graphics,
                                 std::optional<int> itemIndex) {
    SkinWindowRecord* r = Record(windowIndex);
    // Item indices are 1-based, and without one the first item is painted. Nothing is drawn
    // without the back buffer, or for an index outside either list.
    const int i = itemIndex.value_or(1);
    if (!r || !r->BackDC || i < 1 || i > static_cast<int>(r->StatusItems.size()) ||
        i > static_cast<int>(r->StatusItemRects.size())) {
        return;
    }
    StatusItem& item = r->StatusItems[i - 1];
    const Rect rect = r->StatusItemRects[i - 1];
    const RECT area{rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
    const auto x = static_cast<float>(rect.x);
    const auto y = static_cast<float>(rect.y);
    const auto w = static_cast<float>(rect.width);
    const auto h = static_cast<float>(rect.height);

    std::optional<Gdiplus::Graphics> own;
    // Without a Graphics, the item paints itself: its area in the back buffer is restored first,
    // drawn through a Graphics made here, then copied to the screen.
    if (!graphics) {
        RestoreStatusArea(windowIndex, area);
        graphics = &own.emplace(r->BackDC.Dc());
    }
    // A band of zero height skips the gradient, which runs from white at alpha 60 at the top to
    // alpha 10 at the bottom.
    if (h > 0) {
        Gdiplus::LinearGradientBrush band(Gdiplus::PointF(x, y), Gdiplus::PointF(x, y + h),
                                          Gdiplus::Color(ToArgb(0xFFFFFF, 60)),
                                          Gdiplus::Color(ToArgb(0xFFFFFF, 10)));
        graphics->FillRectangle(&band, x, y, w, h);
    }
    // Inverted text uses the bitwise complement of the base colour in place of the item's own
    // colour.
    const COLORREF textColour = r->StatusInvertText ? ~settings_.BaseColour : item.textColour;
    const DisplayScale& scale = r->Scale;
    // Text is centred on the scaled text height: h = 22 with a text height of 12 puts the text 5
    // below the top.
    const float textTop = y + (h - static_cast<float>(scale.Scale(kStatusTextHeight))) / 2;
    const auto gap = static_cast<float>(scale.Scale(3));
    Gdiplus::RectF textBox(x + gap, textTop, w, h);
    if (!item.picture.empty()) {
        const imaging::Image& picture = item.picture.Decoded();
        const int pictureWidth = scale.Scale(picture.Width());
        const float top = y + (h - static_cast<float>(scale.Scale(picture.Height()))) / 2;
        DrawImageAtScale(*graphics, picture.Native(), x + static_cast<float>(scale.Scale(2)), top,
                         scale);
        const auto pictureRoom = static_cast<float>(pictureWidth);
        // With a picture, the text starts after the picture's scaled width plus the gap, and the
        // text box narrows by the same amount.
        textBox = Gdiplus::RectF(x + pictureRoom + gap, textTop, w - pictureRoom - gap, h);
    }
    const auto fontSize = static_cast<float>(scale.Scale(r->StatusFontSize));
    // Halo text uses the band's halo colours and face. Plain text uses the cached font and the
    // item's colour, or the inverted one.
    if (r->StatusHaloText) {
        DrawHaloText(*graphics, item.text, textBox,
                     {.textColour = r->StatusHaloTextColour,
                      .haloColour = r->StatusHaloColour,
                      .blurFactor = kStatusHaloBlur,
                      .face = r->StatusFont,
                      .fontStyle = Gdiplus::FontStyleRegular,
                      .size = fontSize});
    } else if (const Gdiplus::Font* font = StatusTextFont(*r)) {
        Gdiplus::StringFormat format(0);
        format.SetAlignment(Gdiplus::StringAlignmentNear);
        Gdiplus::SolidBrush brush{Gdiplus::Color(ToArgb(textColour))};
        graphics->DrawString(item.text.c_str(), static_cast<int>(item.text.size()), font, textBox,
                             &format, &brush);
    }
    if (own) {
        // The own Graphics is released before the copy, so it is done with the back buffer's DC
        // first.
        own.reset();
        CopyToScreen(*r, area, false);
    }
}

bool SkinEngine::SetStatusItem(HWND window, int itemIndex, std::wstring text,
                               std::optional<Bytes> picture, std::optional<COLORREF> textColour) {
    const int index = FindByHandle(window);
    SkinWindowRecord* r = Record(index);
    // Returns false for an unknown window or an index outside 1..item count. Otherwise the item
    // changes and repaints itself at once.
    if (!r || itemIndex < 1 || itemIndex > static_cast<int>(r->StatusItems.size())) return false;
    StatusItem& item = r->StatusItems[itemIndex - 1];
    item.text = std::move(text);
    // The text is always replaced; the picture and colour change only when given.
    if (picture) item.picture = std::move(*picture);
    if (textColour) item.textColour = *textColour;
    PaintStatusItem(index, nullptr, itemIndex);
    return true;
}

bool SkinEngine::SetStatusStyle(HWND window, const StatusStyleArguments& style) {
    SkinWindowRecord* r = Record(FindByHandle(window));
    if (!r) return false;
    r->StatusInvertText = style.invertText;
    r->StatusHaloText = style.haloText;
    r->StatusHaloTextColour = style.haloTextColour;
    r->StatusHaloColour = style.haloColour;
    if (style.font) r->StatusFont = *style.font;
    if (style.fontSize) r->StatusFontSize = *style.fontSize;
    // The cached font is dropped only when the face or size changed. Nothing is repainted here.
    if (style.font || style.fontSize) r->StatusTextFont.reset();
    return true;
}

}  // namespace qinghe::skin
