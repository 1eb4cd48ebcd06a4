// The window frame: border, caption-button row (layout, hit test, drawing, glow, actions), title,
// and moving and sizing the window by pressing on the frame.
#include <algorithm>
#include <array>

#include "imaging/fonts.h"
#include "imaging/image.h"
#include "skin/drawing.h"
#include "skin/engine_internal.h"
#include "skin/skin_engine.h"

namespace qinghe::skin {

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
// COLORREF keeps red in its low byte, so 0x0000FF is pure red.
constexpr COLORREF kRed = 0x0000FF;
// The box size of the close button's rounded top-right arc, in pixels; it is not passed through
// the display scale.
constexpr int kCloseCorner = 5;
// The title box height in design units; PaintTitle scales it.
constexpr int kTitleHeight = 32;

// One zone of the frame where a press sizes the window, with its cursor and the edge code that
// SC_SIZE takes.
struct SizingZone {
    // A system cursor id, as LoadCursorW takes it.
    const wchar_t* cursor;
    // A WMSZ_ code that BeginFrameDrag adds to SC_SIZE to choose the side the system sizing loop
    // moves.
    int edge;
    // Takes the point and the client size in design units, along with the frame inset.
    bool (*contains)(int x, int y, int width, int height, int inset);
};

constexpr int kCorner = kCornerZone - 1;  // 10: the last coordinate inside a corner zone

// Edges come before corners, and SizingZoneAt returns the first match. Corners are 11 × 11 squares
// whatever the inset; edges are inset deep and stop short of the corners. Example, a 300 × 200
// client with inset 4: (2, 100) is the left edge; (2, 5) fails both the left and top tests and
// falls to the top-left corner; (150, 5) misses the top edge because 5 > 4, so it is in no zone.
const std::array<SizingZone, 8> kSizingZones = {{
    {IDC_SIZEWE, WMSZ_LEFT,
     [](int x, int y, int, int h, int inset) {
         return x <= inset && y > kCorner && y < h - kCorner;
     }},
    {IDC_SIZEWE, WMSZ_RIGHT,
     [](int x, int y, int w, int h, int inset) {
         return x >= w - inset && y > kCorner && y < h - kCorner;
     }},
    {IDC_SIZENS, WMSZ_TOP,
     [](int x, int y, int w, int, int inset) {
         return x > kCorner && x < w - kCorner && y <= inset;
     }},
    {IDC_SIZENS, WMSZ_BOTTOM,
     [](int x, int y, int w, int h, int inset) {
         return x > kCorner && x < w - kCorner && y >= h - inset;
     }},
    {IDC_SIZENWSE, WMSZ_TOPLEFT,
     [](int x, int y, int, int, int) { return x <= kCorner && y <= kCorner; }},
    {IDC_SIZENESW, WMSZ_TOPRIGHT,
     [](int x, int y, int w, int, int) { return x >= w - kCorner && y <= kCorner; }},
    {IDC_SIZENESW, WMSZ_BOTTOMLEFT,
     [](int x, int y, int, int h, int) { return x <= kCorner && y >= h - kCorner; }},
    {IDC_SIZENWSE, WMSZ_BOTTOMRIGHT,
     [](int x, int y, int w, int h, int) { return x >= w - kCorner && y >= h - kCorner; }},
}};

// The zones are measured in design units, so the point and the client area are taken back to them.
const SizingZone* SizingZoneAt(POINT p, const RECT& client, int inset, const DisplayScale& scale) {
    const int width = scale.Unscale(client.right - client.left);
    const int height = scale.Unscale(client.bottom - client.top);
    const int x = scale.Unscale(p.x);
    const int y = scale.Unscale(p.y);
    // Returns nullptr when no zone holds the point; callers then leave the cursor alone or fall
    // through to the caption test.
    for (const auto& zone : kSizingZones) {
        if (zone.contains(x, y, width, height, inset)) return &zone;
    }
    return nullptr;
}

// WM_SYSCOMMAND sizing and WM_NCLBUTTONDOWN take screen coordinates; the short casts keep negative
// positions, left of or above the primary monitor, as signed 16-bit values in the packed lParam.
LPARAM ScreenPoint(HWND window, POINT p) {
    ClientToScreen(window, &p);
    return MAKELPARAM(static_cast<short>(p.x), static_cast<short>(p.y));
}

void DrawPicture(Gdiplus::Graphics& graphics, const PictureBytes& picture, float x, float y,
                 float width, float height, const DisplayScale& scale) {
    // An empty picture, or one that fails to decode, draws nothing.
    if (picture.empty()) return;
    const imaging::Image& image = picture.Decoded();
    if (!image) return;
    // Pictures made for 96 DPI are enlarged smoothly on a finer display.
    if (!scale.IsDesignScale())
        graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    // The picture is stretched to the given width and height, and any bicubic mode chosen above
    // stays set on graphics after the return.
    graphics.DrawImage(image.Native(), x, y, width, height);
}

}  // namespace

void ExcludeChildWindows(HDC dc, HWND parent) {
    // Walks only direct children, in z-order, through GW_CHILD and GW_HWNDNEXT.
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        if (GetWindowLongPtrW(child, GWL_EXSTYLE) & WS_EX_TRANSPARENT) continue;
        RECT rect{};
        GetWindowRect(child, &rect);
        // A null source maps the screen rectangle into the parent's client coordinates, converting
        // both corners at once.
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
        ExcludeClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
    }
}

void SkinEngine::CopyToScreen(SkinWindowRecord& record, const RECT& area, bool excludeChildren) {
    // Copies the area from the back buffer to the same coordinates on the window's DC; a missing
    // back buffer or DC means nothing is drawn.
    if (!record.BackDC) return;
    WindowDc screen(record.Handle);
    if (!screen.Get()) return;
    if (excludeChildren) ExcludeChildWindows(screen.Get(), record.Handle);
    BitBlt(screen.Get(), area.left, area.top, area.right - area.left, area.bottom - area.top,
           record.BackDC.Dc(), area.left, area.top, SRCCOPY);
}

void SkinEngine::RestoreCaptionArea(int windowIndex, const RECT& area) {
    SkinWindowRecord* r = Record(windowIndex);
    if (!r || !r->BackDC || !r->CaptionCache) return;
    // The caption cache holds the caption background at back-buffer coordinates. Copying it back
    // first keeps translucent glows and text from stacking on top of what was painted there
    // before.
    BitBlt(r->BackDC.Dc(), area.left, area.top, area.right - area.left, area.bottom - area.top,
           r->CaptionCache.Dc(), area.left, area.top, SRCCOPY);
}

void SkinEngine::RestoreStatusArea(int windowIndex, const RECT& area) {
    SkinWindowRecord* r = Record(windowIndex);
    if (!r || !r->BackDC || !r->StatusCache) return;
    // The status cache covers only StatusRect, so the source is shifted by its origin: with
    // StatusRect at (0, 400), back-buffer row 410 comes from cache row 10.
    BitBlt(r->BackDC.Dc(), area.left, area.top, area.right - area.left, area.bottom - area.top,
           r->StatusCache.Dc(), area.left - r->StatusRect.x, area.top - r->StatusRect.y, SRCCOPY);
}

void SkinEngine::PaintBorder(int windowIndex, Gdiplus::Graphics& graphics) {
    SkinWindowRecord* r = Record(windowIndex);
    if (!r) return;
    const SIZE client = ClientSize(r->Handle);
    const auto width = static_cast<float>(client.cx);
    const auto height = static_cast<float>(client.cy);
    // The outer box is one pixel short of the client size so that its 1-pixel pen stays inside.
    // The inner box is inset one pixel on each side, hence 3 less. The corners are 7 and 6 design
    // units, scaled.
    DrawTwoToneRim(graphics, {0, 0, width - 1, height - 1}, {1, 1, width - 3, height - 3},
                   r->Scale.Scale(7), Argb(kBlack, 180), Argb(kWhite, 180), r->Scale.Scale(6));
}

void SkinEngine::PaintButtonSeparators(int windowIndex, int buttonIndex,
                                       Gdiplus::Graphics& graphics) {
    SkinWindowRecord* r = Record(windowIndex);
    if (!r) return;
    const int count = static_cast<int>(r->CaptionButtons.size());
    // buttonIndex is 1-based. This draws the separator at the button's left edge and, unless the
    // button is last, the one at its right edge, which is the next button's left.
    if (buttonIndex < 1 || buttonIndex > count) return;
    const auto top = static_cast<float>(r->ButtonRowY);
    auto line = [&](const CaptionButton& button, BYTE alpha) {
        // The x is truncated to a whole pixel, two pixels left of the button.
        const auto x = static_cast<float>(static_cast<int>(button.bounds.X - 2));
        const auto rowHeight = static_cast<float>(r->ButtonRowHeight);
        // The line fades from the given alpha to transparent black going down; with a 22-pixel row
        // it runs from top + 1 to top + 18, inside a gradient spanning top to top + 19.
        auto brush = Gradient(x, top, x, top + rowHeight - 3, Argb(kBlack, alpha), Argb(kBlack, 0));
        Gdiplus::Pen pen(&brush, 1);
        graphics.DrawLine(&pen, x, top + 1, x, top + rowHeight - 4);
    };
    // The first button's left separator, at the start of the row, is darker (alpha 100) than the
    // rest (60).
    line(r->CaptionButtons[buttonIndex - 1], buttonIndex == 1 ? 100 : 60);
    if (buttonIndex < count) line(r->CaptionButtons[buttonIndex], 60);
}

void SkinEngine::PaintButtonGlow(Gdiplus::Graphics& graphics, int windowIndex, int buttonIndex,
                                 int alpha) {
    SkinWindowRecord* r = Record(windowIndex);
    if (!r || buttonIndex < 1 || buttonIndex > static_cast<int>(r->CaptionButtons.size())) return;
    const CaptionButton& b = r->CaptionButtons[buttonIndex - 1];
    const float x = b.bounds.X - 1;
    const float y = b.bounds.Y;
    const auto w = static_cast<float>(b.width);
    const auto h = static_cast<float>(b.height);
    const bool close = b.kind == CaptionButtonKind::Close;
    const auto a = static_cast<BYTE>(std::clamp(alpha, 0, 255));

    // Pending GDI+ drawing on graphics is pushed to its device first, so the BitBlt below is not
    // overtaken by drawing still in the queue.
    graphics.Flush(Gdiplus::FlushIntentionSync);
    // The restored area reaches one pixel past the glow on the left, right and bottom. It is
    // restored on the back buffer whatever graphics draws to.
    RestoreCaptionArea(windowIndex, {static_cast<LONG>(x - 1), static_cast<LONG>(y),
                                     static_cast<LONG>(x + w + 1), static_cast<LONG>(y + h + 1)});

    Gdiplus::GraphicsPath shape;
    AddTopRoundedOutline(shape, x, y, w, h, 1);
    // A dark underlay at a fifth of the glow alpha: 255 gives 51. FillPath closes the open outline
    // along its bottom.
    auto under = Gradient(x, y, x, y + h, Argb(kBlack, static_cast<BYTE>(a / 5)), Argb(kWhite, 0));
    graphics.FillPath(&under, &shape);

    // The close button gets a red glow in its shape with a rounded top-right corner; the other
    // buttons use the settings' accent colour in the flat-topped shape.
    if (close) {
        Gdiplus::GraphicsPath closeShape;
        AddTopRightRoundedOutline(closeShape, x, y, w, h, kCloseCorner);
        auto colour = Gradient(x, y, x, y + h, Argb(kRed, a), Argb(kWhite, 0));
        graphics.FillPath(&colour, &closeShape);
    } else {
        auto colour = Gradient(x, y, x, y + h, Argb(settings_.AccentColour, a), Argb(kWhite, 0));
        graphics.FillPath(&colour, &shape);
    }

    Gdiplus::GraphicsPath highlight;
    // The highlight outline uses 80% of the height, truncated, so 18 gives 14, and it is one pixel
    // narrower than the glow.
    const auto highlightHeight = static_cast<float>(static_cast<int>(h * 0.8f));
    if (close) {
        AddTopRightRoundedOutline(highlight, x, y, w - 1, highlightHeight, kCloseCorner);
    } else {
        AddTopRoundedOutline(highlight, x, y, w - 1, highlightHeight, 1);
    }
    // Its white fades from 80% of the alpha (255 gives 204) down to nothing at the bottom.
    auto line = Gradient(x, y, x, y + h, Argb(kWhite, static_cast<BYTE>(a * 0.8)), Argb(kWhite, 0));
    Gdiplus::Pen pen(&line, 1);
    graphics.DrawPath(&pen, &highlight);
}

void SkinEngine::PaintCaptionButton(int windowIndex, int buttonIndex, Gdiplus::Graphics* graphics,
                                    bool pressed, int glowAlpha) {
    SkinWindowRecord* r = Record(windowIndex);
    if (!r || buttonIndex < 1 || buttonIndex > static_cast<int>(r->CaptionButtons.size())) return;
    const CaptionButton& b = r->CaptionButtons[buttonIndex - 1];
    const float x = b.bounds.X - 1;
    const auto y = static_cast<float>(r->ButtonRowY + 1);
    const auto w = static_cast<float>(b.width);
    const auto h = static_cast<float>(b.height);
    const bool close = b.kind == CaptionButtonKind::Close;
    // While the window is maximized, the maximize button shows its second picture, the restore
    // image that SetCaptionButtonImages sets.
    const PictureBytes& picture =
        b.kind == CaptionButtonKind::MaximizeRestore && r->Maximized ? b.secondPicture : b.picture;
    const RECT area{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + w),
                    static_cast<LONG>(y + h)};

    // The pressed state ignores graphics: it repaints straight onto the back buffer and copies the
    // area to the screen itself.
    if (pressed) {
        if (!r->BackDC) return;
        RestoreCaptionArea(windowIndex, area);
        {
            // The inner scope ends this Graphics before CopyToScreen runs, so its drawing is
            // already in the back buffer when it is copied.
            Gdiplus::Graphics own(r->BackDC.Dc());
            Gdiplus::GraphicsPath shape;
            if (close) {
                AddTopRightRoundedOutline(shape, x, y, w, h, kCloseCorner);
            } else {
                shape.AddRectangle(Gdiplus::RectF(x, y, w, h));
            }
            // The close button is filled from solid red at the top; the other buttons get a faint
            // black-to-white fill.
            auto fill = close ? Gradient(x, y, x, y + h, Argb(kRed), Argb(kWhite, 30))
                              : Gradient(x, y, x, y + h, Argb(kBlack, 80), Argb(kWhite, 5));
            own.FillPath(&fill, &shape);
            // The pressed picture is drawn one pixel narrower than the normal picture below.
            DrawPicture(own, picture, x, y, w - 1, h, r->Scale);
        }
        CopyToScreen(*r, area, false);
        return;
    }

    std::optional<Gdiplus::Graphics> own;
    // Without a caller's graphics the button repaints itself: it restores the background, draws on
    // the back buffer with anti-aliasing and copies the area to the screen. With a caller's
    // graphics, the caller presents the result.
    if (!graphics) {
        if (!r->BackDC) return;
        RestoreCaptionArea(windowIndex, area);
        own.emplace(r->BackDC.Dc());
        own->SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        graphics = &*own;
    }
    // The layers go glow, white sheen, picture, separators. PaintButtonGlow restores the caption
    // background again before drawing; a glowAlpha of 0 makes every glow layer transparent.
    PaintButtonGlow(*graphics, windowIndex, buttonIndex, glowAlpha);
    auto sheen = Gradient(x, y, x, y + h, Argb(kWhite, 50), Argb(kBlack, 0));
    graphics->FillRectangle(&sheen, x - 1, y, w + 1, h - 1);
    DrawPicture(*graphics, picture, x, y, w, h, r->Scale);
    PaintButtonSeparators(windowIndex, buttonIndex, *graphics);
    if (own) {
        // Destroying the Graphics ends its drawing on the back buffer before the copy is made.
        own.reset();
        CopyToScreen(*r, area, false);
    }
}

void SkinEngine::LayoutCaptionButtons(int windowIndex) {
    SkinWindowRecord* r = Record(windowIndex);
    if (!r) return;
    const DisplayScale& scale = r->Scale;
    if (r->Handle) {
        // The row is right-aligned: its left edge is the client width minus the row width, plus 1.
        // These two values are recomputed only when the window exists.
        r->ButtonRowX = ClientSize(r->Handle).cx - r->ButtonRowWidth + 1;
        r->ButtonRowHeight = scale.Scale(kButtonRowHeight);
    }
    for (int i = 1; i <= static_cast<int>(r->CaptionButtons.size()); ++i) {
        CaptionButton& b = r->CaptionButtons[i - 1];
        const int width = scale.Scale(b.kind == CaptionButtonKind::Close ? kCloseButtonBoxWidth
                                                                         : kCaptionButtonWidth);
        // Example at design scale, with a client 600 wide and a row 110 wide: ButtonRowX is 491,
        // button 1 starts at 493 and button 2 at 520, each button 27 further on. The close button
        // is 40 wide and the others 26.
        b.bounds = Gdiplus::RectF(
            static_cast<float>(r->ButtonRowX + scale.Scale(2 + kButtonPitch * (i - 1))),
            static_cast<float>(r->ButtonRowY + 1), static_cast<float>(width),
            static_cast<float>(scale.Scale(kCaptionButtonHeight)));
        // Tooltip tool ids are the 1-based button indices, so each layout moves tool i onto button
        // i and gives it that button's text.
        r->Tooltips.NewToolRect(i, ToRect(b.bounds));
        r->Tooltips.UpdateTipText(i, b.tipText);
    }
}

int SkinEngine::HitTestCaptionButtons(int windowIndex, int x, int y) {
    SkinWindowRecord* r = Record(windowIndex);
    if (!r) return 0;
    // A quick reject on the row's left edge and vertical span, both inclusive. The per-button test
    // below uses strict bounds, so a point on a button's edge hits nothing. Returns the 1-based
    // index, or 0.
    if (x < r->ButtonRowX || y < r->ButtonRowY || y > r->ButtonRowY + r->ButtonRowHeight) return 0;
    for (int i = 1; i <= static_cast<int>(r->CaptionButtons.size()); ++i) {
        const Gdiplus::RectF& b = r->CaptionButtons[i - 1].bounds;
        const auto px = static_cast<float>(x);
        const auto py = static_cast<float>(y);
        if (b.X < px && px < b.X + b.Width && b.Y < py && py < b.Y + b.Height) return i;
    }
    return 0;
}

int SkinEngine::FindMaximizeButton(int windowIndex) {
    SkinWindowRecord* r = Record(windowIndex);
    if (!r) return 0;
    // Returns the first MaximizeRestore button, 1-based, or 0 when there is none.
    for (int i = 1; i <= static_cast<int>(r->CaptionButtons.size()); ++i) {
        if (r->CaptionButtons[i - 1].kind == CaptionButtonKind::MaximizeRestore) return i;
    }
    return 0;
}

void SkinEngine::PressCaptionButton(int windowIndex, int buttonIndex) {
    SkinWindowRecord* r = Record(windowIndex);
    if (!r || buttonIndex < 1 || buttonIndex > static_cast<int>(r->CaptionButtons.size())) return;
    // The actions may destroy the window or add windows, so nothing of the record is used after.
    const HWND window = r->Handle;
    const CaptionButton& b = r->CaptionButtons[buttonIndex - 1];
    switch (b.kind) {
        case CaptionButtonKind::Close:
            SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        case CaptionButtonKind::MaximizeRestore:
            // The flags change before SendMessageW, which runs the command synchronously, so they
            // already hold the new state while the command runs.
            r->NeedsRender = true;
            r->Minimized = false;
            if (r->Maximized) {
                r->Maximized = false;
                SendMessageW(window, WM_SYSCOMMAND, SC_RESTORE, 0);
            } else {
                r->Maximized = true;
                SendMessageW(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
            }
            break;
        case CaptionButtonKind::Minimize:
            r->Minimized = true;
            SendMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
            break;
        case CaptionButtonKind::MainMenu:
            // Menu and help run the window's callbacks and custom buttons run their own; an unset
            // callback does nothing.
            if (SkinCallback routine = r->MenuCallback) routine();
            break;
        case CaptionButtonKind::Help:
            if (SkinCallback routine = r->HelpCallback) routine();
            break;
        case CaptionButtonKind::Custom:
            if (SkinCallback routine = b.callback) routine();
            break;
    }
}

bool SkinEngine::AddCaptionButton(HWND window, Bytes picture, std::wstring tipText,
                                  SkinCallback callback) {
    const int index = IndexOf(window);
    // IndexOf gives 0 for a window the engine does not know.
    if (!index) return false;
    SkinWindowRecord& r = *Record(index);
    // The row widens by one pitch, which moves ButtonRowX left at the next layout.
    r.ButtonRowWidth += r.Scale.Scale(kButtonPitch);
    CaptionButton button;
    button.width = r.Scale.Scale(kCaptionButtonWidth);
    button.height = r.Scale.Scale(kCaptionButtonHeight);
    button.picture = std::move(picture);
    button.kind = CaptionButtonKind::Custom;
    button.tipText = tipText;
    button.callback = std::move(callback);
    // The new button goes first, leftmost in the row, so the index of every existing button rises
    // by one.
    r.CaptionButtons.insert(r.CaptionButtons.begin(), std::move(button));
    // The tool is added with the new count as its id, and LayoutCaptionButtons then reassigns
    // every id's rect and text by index, so tool i ends up on button i.
    r.Tooltips.AddTool(RECT{}, tipText, static_cast<UINT>(r.CaptionButtons.size()));
    LayoutCaptionButtons(index);
    return true;
}

bool SkinEngine::SetCaptionButtonImages(HWND window, std::optional<Bytes> minimizePicture,
                                        std::optional<Bytes> maximizePicture,
                                        std::optional<Bytes> restorePicture,
                                        std::optional<Bytes> closePicture) {
    const int index = IndexOf(window);
    SkinWindowRecord* r = Record(index);
    // An unknown window, or one without buttons, returns false.
    if (!r || r->CaptionButtons.empty()) return false;
    const int n = static_cast<int>(r->CaptionButtons.size());
    // Out-of-range indices give null, which replace ignores: with one button and both boxes set,
    // only the close picture can change.
    auto button = [&](int i) -> CaptionButton* {
        return i >= 1 && i <= n ? &r->CaptionButtons[i - 1] : nullptr;
    };
    auto replace = [](CaptionButton* b, std::optional<Bytes>& picture, bool second = false) {
        // An absent picture keeps the button's current one; second selects the restore slot.
        if (b && picture) (second ? b->secondPicture : b->picture) = *picture;
    };
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    const bool minimizeBox = style & WS_MINIMIZEBOX;
    const bool maximizeBox = style & WS_MAXIMIZEBOX;
    // The buttons are taken to end with close, with maximize/restore and minimize just before it
    // when the style has them. With four buttons and both boxes: 4 is close, 3 is maximize/restore
    // and 2 is minimize.
    if (minimizeBox && maximizeBox) {
        replace(button(n - 1), maximizePicture);
        replace(button(n - 1), restorePicture, true);
        replace(button(n - 2), minimizePicture);
    } else if (minimizeBox) {
        replace(button(n - 1), minimizePicture);
    } else if (maximizeBox) {
        replace(button(n - 1), maximizePicture);
        replace(button(n - 1), restorePicture, true);
    }
    replace(button(n), closePicture);
    // Every button is repainted without glow, and each one copies its own area to the screen.
    for (int i = 1; i <= n; ++i)
        PaintCaptionButton(index, i, nullptr, false, 0);
    return true;
}

void SkinEngine::BeginFrameDrag(int windowIndex, POINT p, const RECT& client) {
    SkinWindowRecord* r = Record(windowIndex);
    if (!r) return;
    // Presses on the caption-button row are left to the buttons. This test measures the row's
    // height from y 3, not from ButtonRowY.
    if (r->ButtonRowX <= p.x && p.x <= r->ButtonRowX + r->ButtonRowWidth && 3 <= p.y &&
        p.y <= r->ButtonRowHeight) {
        return;  // the press belongs to the caption buttons
    }
    // Nothing drags unless the caption is active.
    if (!r->CaptionActive) return;
    const HWND window = r->Handle;
    if (r->Sizable) {
        // On a sizable window a press in a zone takes priority over the caption; SC_SIZE plus the
        // zone's edge code starts the system's sizing loop for that side.
        if (const SizingZone* zone = SizingZoneAt(p, client, frameInset_, r->Scale)) {
            r->NeedsRender = true;
            SetCursor(LoadCursorW(nullptr, zone->cursor));
            SendMessageW(window, WM_SYSCOMMAND, SC_SIZE + zone->edge, ScreenPoint(window, p));
            return;
        }
    }
    // Elsewhere within the caption height, the press is sent on as one on the caption, so the
    // system moves the window.
    if (p.y <= r->CaptionHeight) {
        SendMessageW(window, WM_NCLBUTTONDOWN, HTCAPTION, ScreenPoint(window, p));
    }
}

void SkinEngine::UpdateFrameCursor(int windowIndex, POINT p, const RECT& client) {
    SkinWindowRecord* r = Record(windowIndex);
    if (!r || !r->Sizable) return;
    // Outside every zone the cursor is left as it was.
    if (const SizingZone* zone = SizingZoneAt(p, client, frameInset_, r->Scale)) {
        SetCursor(LoadCursorW(nullptr, zone->cursor));
    }
}

void SkinEngine::PaintTitle(int windowIndex, Gdiplus::Graphics* graphics,
                            std::optional<std::wstring> text) {
    SkinWindowRecord* r = Record(windowIndex);
    if (!r || !r->BackDC) return;
    const DisplayScale& scale = r->Scale;
    // Example at design scale, with inset 4, a client 600 wide and a 110-pixel row: the title box
    // starts at (10, 9) and is 472 wide.
    const int x = scale.Scale(frameInset_ + 6);
    const int y = scale.Scale(frameInset_ + 5);
    const int titleWidth =
        ClientSize(r->Handle).cx - r->ButtonRowWidth - scale.Scale(10 + 2 * frameInset_);
    const int titleHeight = scale.Scale(kTitleHeight);
    const int iconSize = scale.Scale(kAppIconSize);
    const bool ownGraphics = graphics == nullptr;

    // Only a self-painted title restores its background. A caller's graphics is flushed so that
    // its pending drawing reaches the device before the GDI icon below.
    if (ownGraphics) RestoreCaptionArea(windowIndex, {x, y, x + titleWidth, y + titleHeight});
    if (graphics) graphics->Flush(Gdiplus::FlushIntentionSync);
    if (settings_.AppIcon) {
        // The icon is drawn with GDI straight onto the back buffer, 3 units above the title's top.
        DrawIconEx(r->BackDC.Dc(), x, y - scale.Scale(3), settings_.AppIcon, iconSize, iconSize, 0,
                   nullptr, DI_NORMAL);
    }
    if (!text) {
        const int length = GetWindowTextLengthW(r->Handle);
        // The buffer holds the length plus the terminating null; it is then cut to the count
        // GetWindowTextW reports.
        std::wstring current(static_cast<size_t>(length) + 1, L'\0');
        current.resize(GetWindowTextW(r->Handle, current.data(), length + 1));
        text = std::move(current);
    }

    {
        std::optional<Gdiplus::Graphics> own;
        // own lives in this scope, so a Graphics made here ends before the copy to the screen.
        if (ownGraphics) graphics = &own.emplace(r->BackDC.Dc());
        auto font = imaging::CreateFontByName(
            r->TitleFont, static_cast<float>(scale.Scale(r->TitleFontSize)),
            r->TitleBold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
        // If the font cannot be made the text is skipped, but the icon is still drawn and copied.
        if (font) {
            Gdiplus::StringFormat format(0);
            format.SetAlignment(Gdiplus::StringAlignmentNear);
            format.SetLineAlignment(Gdiplus::StringAlignmentNear);
            // The text starts 20 units right of x, clear of the 17-unit icon; the box keeps the
            // full title width.
            const Gdiplus::RectF box(static_cast<float>(x + scale.Scale(20)), static_cast<float>(y),
                                     static_cast<float>(titleWidth),
                                     static_cast<float>(titleHeight));
            DrawOutlinedText(*graphics, *text, *font, box, format, r->TitleColour,
                             r->TitleOutlineColour);
        }
    }
    if (ownGraphics) {
        const int top = scale.Scale(frameInset_ + 3);
        // Child windows are kept out of the copy, so controls over the caption are not painted
        // over.
        CopyToScreen(*r, {x, top, x + titleWidth, top + titleHeight}, true);
    }
}

}  // namespace qinghe::skin
