// Skinned buttons: the installers for push buttons and for check boxes and radio buttons, their
// window procedure with the hover tracking, and the painters of push, image, four-state, check-box
// and radio buttons. Push, image and four-state buttons are owner-drawn, so the system asks their
// parent to paint them (WM_DRAWITEM); check boxes and radio buttons paint themselves.
#include <algorithm>

#include "imaging/fonts.h"
#include "imaging/image.h"
#include "skin/control_fonts.h"
#include "skin/control_lists.h"
#include "skin/control_painters.h"
#include "skin/control_pictures.h"
#include "skin/drawing.h"
#include "skin/hover_tracking.h"
#include "skin/memory_dc_table.h"
#include "skin/window_properties.h"
#include "util/win/handles.h"
#include "util/win/window_subclass.h"
#include "util/win/window_text.h"

namespace qinghe::skin {

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kGrey = RGB(128, 128, 128);
constexpr COLORREF kDisabledGrey = RGB(192, 192, 192);
// The focus glow of push buttons and the glow of check boxes and radio buttons keep this colour
// whatever the accent.
constexpr COLORREF kGlowColour = RGB(34, 202, 221);
// Amounts in design units (96-DPI pixels), drawn at the scale of the button's window. The 1-pixel
// frame lines stay 1 pixel wide at every scale, as the window frame's do.
constexpr int kCorner = 5;
constexpr int kCheckBoxSize = 13;
constexpr int kCaptionDrop = 2;     // captions sit this much below the middle
constexpr int kPressedInset = 2;    // the pressed push button's inner shape
constexpr int kFocusGlowRings = 3;  // push buttons
constexpr int kHotGlowRings = 2;    // check boxes and radio buttons
constexpr int kImageButtonInset = 2;
constexpr int kImageButtonCorner = 2;  // the image button's hot and focused light
constexpr int kHighlightWidth = 2;     // the image button's hot highlight line
constexpr int kIconGap = 3;            // an icon beside its caption: from the left edge
constexpr int kIconCaptionGap = 2;     // and to its caption
constexpr int kPictureInset = 2;       // four-state pictures and their frames
constexpr wchar_t kDefaultFace[] = L"宋体";
constexpr int kDefaultFontSize = 12;

ButtonRecord* ButtonOf(HWND button, ControlOwner& owner) {
    return RecordOf(button, &SkinWindowRecord::Buttons, owner);
}

// Reads the text colour kept in the control's window property; the caption brush and the
// WM_ERASEBKGND answer both use it.
COLORREF TextColourOf(HWND control) {
    return static_cast<COLORREF>(GetIntProperty(control, kTextColourProperty));
}

// The record's font; the owner-drawn kinds fall back to 12-pixel 宋体.
std::unique_ptr<Gdiplus::Font> FontOf(const ButtonRecord& record, bool withDefaults) {
    // Without defaults an empty face means no font at all, so check boxes and radio buttons whose
    // font had no face get no skinned caption; a zero size is passed through unchanged. With
    // defaults, an empty face and a zero size become 12-pixel 宋体.
    std::wstring face = record.FontFace;
    int size = record.FontSize;
    if (withDefaults) {
        if (face.empty()) face = kDefaultFace;
        if (size == 0) size = kDefaultFontSize;
    }
    if (face.empty()) return nullptr;
    // The size is in pixels (UnitPixel), not points, so a size of 12 gives text 12 pixels tall
    // whatever the DC's resolution.
    return imaging::CreateFontByName(face, static_cast<float>(size), record.FontStyle,
                                     Gdiplus::UnitPixel);
}

void DrawCaption(Gdiplus::Graphics& g, const ButtonRecord& record, HWND button,
                 const Gdiplus::RectF& box, Gdiplus::StringAlignment alignment,
                 Gdiplus::StringAlignment lineAlignment, bool withDefaults, int formatFlags = 0) {
    // An empty caption or a font that could not be made draws nothing, leaving only the button's
    // shape.
    if (record.Caption.empty()) return;
    auto font = FontOf(record, withDefaults);
    if (!font) return;
    Gdiplus::StringFormat format(formatFlags);
    format.SetAlignment(alignment);
    format.SetLineAlignment(lineAlignment);
    // Single-line captions end with an ellipsis when they are too wide, instead of being clipped
    // mid-character.
    if (formatFlags & Gdiplus::StringFormatFlagsNoWrap) {
        format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
    }
    Gdiplus::SolidBrush brush(Argb(TextColourOf(button)));
    g.DrawString(record.Caption.c_str(), static_cast<int>(record.Caption.size()), font.get(), box,
                 &format, &brush);
}

// Steps 1–3 of the disabled look shared by push buttons, check boxes and radio buttons: a grey
// slab under a white–black–white sheen and a faint frame.
void PaintDisabledSlab(Gdiplus::Graphics& g, float x, float y, float w, float h,
                       const DisplayScale& scale) {
    Gdiplus::SolidBrush grey(Argb(kDisabledGrey));
    g.FillRectangle(&grey, x, y, w, h);
    Gdiplus::GraphicsPath shape;
    // The shape is one pixel smaller than the slab, so the 1-pixel frame drawn on its edge stays
    // inside the painted area.
    AddRoundRect(shape, x, y, w - 1, h - 1, scale.Scale(kCorner));
    Gdiplus::LinearGradientBrush sheen(Gdiplus::PointF(x, y), Gdiplus::PointF(x, y + h),
                                       Argb(kWhite, 50), Argb(kWhite, 50));
    // Three stops replace the brush's two end colours: white at the top, a faint black at 60 % of
    // the height, white again at the bottom.
    const Gdiplus::Color colours[] = {Argb(kWhite, 50), Argb(kBlack, 10), Argb(kWhite, 50)};
    const Gdiplus::REAL positions[] = {0.0f, 0.6f, 1.0f};
    sheen.SetInterpolationColors(colours, positions, 3);
    g.FillPath(&sheen, &shape);
    Gdiplus::Pen frame(Argb(kBlack, 80), 1);
    g.DrawPath(&frame, &shape);
}

void DrawPicture(Gdiplus::Graphics& g, const PictureBytes& picture, float x, float y, float w,
                 float h) {
    // Empty bytes or a picture that fails to decode are skipped silently.
    if (picture.empty()) return;
    const imaging::Image& image = picture.Decoded();
    if (!image) return;
    // The picture is stretched to w × h, so bicubic interpolation keeps an enlarged or shrunk
    // picture smooth.
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    g.DrawImage(image.Native(), x, y, w, h);
}

// Paints a check box or radio button with `paint` on a snapshot and copies it to its client DC.
template <typename Paint>
void PaintSelfDrawnButton(HWND button, Paint paint) {
    ControlOwner owner;
    ButtonRecord* record = ButtonOf(button, owner);
    if (!record) return;
    RECT client{};
    GetClientRect(button, &client);
    // The snapshot holds the skin behind the client area, so the painters draw over the real
    // background rather than the system's button face; without it nothing is painted.
    BackgroundSnapshot snapshot(button, client);
    if (!snapshot.Get()) return;
    {
        Gdiplus::Graphics g(snapshot.Get());
        paint(g, *record, owner.engine->Settings(), owner.window->Scale, client);
    }
    WindowDc dc(button);
    BitBlt(dc.Get(), 0, 0, client.right, client.bottom, snapshot.Get(), 0, 0, SRCCOPY);
}

// Paints an owner-drawn button with `paint` on a snapshot of the skin behind `rect` and copies it
// to the DC the system handed over with WM_DRAWITEM.
template <typename Paint>
void PaintOwnerDrawnButton(HWND button, HDC dc, const RECT& rect, Paint paint) {
    ControlOwner owner;
    ButtonRecord* record = ButtonOf(button, owner);
    if (!record) return;
    BackgroundSnapshot snapshot(button, rect);
    if (!snapshot.Get()) return;
    {
        Gdiplus::Graphics g(snapshot.Get());
        paint(g, *record, owner.engine->Settings(), owner.window->Scale);
    }
    // The result lands at the DC's origin with the size of `rect`; the painters draw at rect.left
    // and rect.top on the snapshot.
    BitBlt(dc, 0, 0, rect.right - rect.left, rect.bottom - rect.top, snapshot.Get(), 0, 0, SRCCOPY);
}

bool IsChecked(HWND button) {
    // Only BST_CHECKED counts: an indeterminate check box reads as unchecked.
    return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Check boxes and radio buttons show the disabled look while their window is disabled.
UINT SelfDrawnState(HWND button) {
    // Only the disabled flag comes from the window; hot, pressed and focused looks come from the
    // callers' state.
    return IsWindowEnabled(button) ? 0 : kDisabledState;
}

// Check boxes and radio buttons keep the system's button style and paint themselves on their own
// DC; the other kinds are owner-drawn and paint into the DC they are given.
bool IsSelfDrawn(ButtonKind kind) {
    return kind == ButtonKind::CheckBox || kind == ButtonKind::RadioButton;
}

// Any kind other than CheckBox is painted as a radio button; the callers reach this only for the
// two self-drawn kinds.
void PaintSelfDrawnButton(HWND button, ButtonKind kind, UINT state) {
    if (kind == ButtonKind::CheckBox) {
        PaintCheckBox(button, state);
    } else {
        PaintRadioButton(button, state);
    }
}

void PaintOwnerDrawnButton(HWND button, ButtonKind kind, HDC dc, UINT state, const RECT& rect) {
    switch (kind) {
        case ButtonKind::PushButton:
            PaintPushButton(button, dc, state, rect);
            break;
        case ButtonKind::ImageButton:
            PaintImageButton(button, dc, state, rect);
            break;
        case ButtonKind::FourStateButton:
            PaintFourStateButton(button, dc, state, rect);
            break;
        // The self-drawn kinds never come here; they paint on their own DC through
        // PaintSelfDrawnButton.
        default:
            break;
    }
}

}  // namespace

// --- Installers ---------------------------------------------------------------------------------

void SkinPushButtons(SkinEngine& engine, int windowIndex, HWND parent) {
    // Nothing happens when control skinning is off or the window has no skin record.
    if (!engine.Settings().SkinControls || !engine.Record(windowIndex)) return;
    for (HWND child = FindWindowExW(parent, nullptr, L"BUTTON", nullptr); child;
         child = FindWindowExW(parent, child, L"BUTTON", nullptr)) {
        const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
        // A button counts as a push button when neither bit 0x2 nor bit 0x4 of its style is set
        // and bits 0x1 and 0x8 are not both set. Example: style bits 0x9 have both 0x1 and 0x8, so
        // the button is skipped.
        const bool pushButton =
            !(style & 0x2) && !(style & 0x4) && !((style & 0x1) && (style & 0x8));
        if (!pushButton) continue;
        SkinWindowRecord& window = *engine.Record(windowIndex);
        // A button already in the list is skipped, so calling this again for the same parent adds
        // no duplicate records.
        if (FindControl(window.Buttons, child)) continue;
        // The returned index is one-based: the new record sits at index - 1, and the index itself
        // is what SubclassControl stores.
        const int index = AppendControl(window.Buttons, child);
        ButtonRecord& record = window.Buttons[index - 1];
        record.Kind = ButtonKind::PushButton;
        record.Caption = WindowTextOf(child);
        const ControlFont font = GetControlFont(child);
        // Push buttons keep their defaults from the start, so their caption always has a font even
        // when the control reported none.
        record.FontFace = font.face.empty() ? kDefaultFace : font.face;
        record.FontSize = font.size == 0 ? kDefaultFontSize : font.size;
        record.FontStyle = font.style;
        // Turning on BS_OWNERDRAW makes the system ask the parent to paint the button through
        // WM_DRAWITEM, which DrawOwnerButton answers.
        SetWindowLongPtrW(child, GWL_STYLE, style | BS_OWNERDRAW);
        SubclassControl(record, index, windowIndex, ButtonProc);
    }
}

void SkinCheckAndRadioButtons(SkinEngine& engine, int windowIndex, HWND parent) {
    if (!engine.Settings().SkinControls || !engine.Record(windowIndex)) return;
    for (HWND child = FindWindowExW(parent, nullptr, L"BUTTON", nullptr); child;
         child = FindWindowExW(parent, child, L"BUTTON", nullptr)) {
        const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
        // A style that already has every bit of BS_OWNERDRAW, such as a push button skinned above,
        // is left alone, as is any button that already runs ButtonProc.
        if ((style | BS_OWNERDRAW) == style) continue;
        if (HasHook(child, ButtonProc)) continue;
        // A check box has bit 0x2 without bit 0x4; a radio button has bits 0x1 and 0x8 with
        // neither 0x2 nor 0x4. Example: low style bits 0x9 make a radio button, 0x2 or 0x3 a check
        // box.
        const bool checkBox = (style & 0x2) && !(style & 0x4);
        const bool radio = (style & 0x1) && (style & 0x8) && !(style & 0x2) && !(style & 0x4);
        if (!checkBox && !radio) continue;
        SkinWindowRecord& window = *engine.Record(windowIndex);
        const int index = AppendControl(window.Buttons, child);
        ButtonRecord& record = window.Buttons[index - 1];
        record.Kind = checkBox ? ButtonKind::CheckBox : ButtonKind::RadioButton;
        record.Caption = WindowTextOf(child);
        record.Checked = IsChecked(child);
        record.Parent = parent;
        const ControlFont font = GetControlFont(child);
        // The control's font is stored as reported, without defaults, so PaintCheckBox and
        // PaintRadioButton draw no caption when its face is empty.
        record.FontFace = font.face;
        record.FontSize = font.size;
        record.FontStyle = font.style;
        SubclassControl(record, index, windowIndex, ButtonProc);
    }
}

// --- The window procedure -----------------------------------------------------------------------

LRESULT CALLBACK ButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
    ControlOwner owner;
    ButtonRecord* record = ButtonOf(button, owner);
    // Windows without a button record get the next procedure's behaviour unchanged.
    if (!record) return CallNextHook(button, message, wParam, lParam);
    const ButtonKind kind = record->Kind;
    const bool selfDrawn = IsSelfDrawn(kind);

    switch (message) {
        case WM_MOVE:
            // The button paints over a snapshot of the skin behind it, so after a move the whole
            // window is invalidated and erased to pick up the new background.
            InvalidateRect(button, nullptr, TRUE);
            break;
        case WM_SETFOCUS:
            record->HasFocus = true;
            break;
        case WM_KILLFOCUS:
            record->HasFocus = false;
            break;
        case WM_SETTEXT:
            // The caption copy is updated before the next procedure sets the window text; a null
            // text becomes an empty caption.
            record->Caption = lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"";
            break;
        case WM_PAINT:
            // Owner-drawn kinds let the next procedure paint, and that paint reaches the parent as
            // WM_DRAWITEM.
            if (!selfDrawn) break;
            {
                PaintDc paint(button);
                PaintSelfDrawnButton(button, kind, SelfDrawnState(button));
            }
            // Returns through DefWindowProcW, not the next procedure, so the button's own
            // procedure never gets this WM_PAINT and cannot paint over the skinned look.
            return DefWindowProcW(button, message, wParam, lParam);
        case WM_ERASEBKGND: {
            const auto dc = reinterpret_cast<HDC>(wParam);
            SetBkMode(dc, TRANSPARENT);
            // Returns without calling the next procedure, so the button's own background erase
            // never runs; only the DC's mode and text colour are set.
            return static_cast<LRESULT>(SetTextColor(dc, TextColourOf(button)));
        }
        case WM_NCPAINT:
            // Answering 1 keeps the button's own non-client painting from running.
            return 1;
        case WM_KEYDOWN:
            // Only the space bar is treated like a click; other keys go to the next procedure.
            if (wParam != VK_SPACE) break;
            [[fallthrough]];
        case BM_SETCHECK:
        case WM_LBUTTONDOWN:
            if (!selfDrawn) break;
            // The next procedure runs first so the check state has changed before the repaint
            // below reads it with IsChecked.
            CallNextHook(button, message, wParam, lParam);
            if (kind == ButtonKind::RadioButton) {
                PaintRadioButton(button, kPressedState);
            } else {
                PaintCheckBox(button, 0);
            }
            // The message has already reached the next procedure once, so it returns here instead
            // of falling through to the final call.
            return DefWindowProcW(button, message, wParam, lParam);
        case WM_MOUSEMOVE: {
            // Asks for a WM_MOUSELEAVE so the hot look can be taken off when the pointer leaves.
            RequestMouseLeave(button);
            SkinWindowRecord& window = *owner.window;
            // The hot look is repainted only when the pointer enters a different control or the
            // hot control was not a button. Example: moving inside button 3 repaints once, sets
            // HotControl to 3, and later moves over it repaint nothing.
            window.PointedControl = owner.index;
            if (window.HotControl != window.PointedControl || window.HotKind != kHotButton) {
                RepaintButton(button, 0, true);
                window.HotControl = window.PointedControl;
                window.HotKind = kHotButton;
            }
            break;
        }
        case WM_LBUTTONUP:
            // Clearing the hot control makes the next mouse move over the button paint the hot
            // look again after the click.
            owner.window->HotControl = 0;
            break;
        case WM_LBUTTONDBLCLK:
            return 0;  // a fast second click must not click the button twice
        case BM_SETSTYLE:
            // Dialogs move the default-button style from button to button; a skinned push button
            // takes the flag but stays owner-drawn, or the system would paint it grey again.
            if (kind == ButtonKind::PushButton) {
                // Only the type bits are replaced; every other bit of the requested style passes
                // through unchanged.
                return CallNextHook(button, message, (wParam & ~BS_TYPEMASK) | BS_OWNERDRAW,
                                    lParam);
            }
            break;
        case WM_MOUSELEAVE:
            owner.window->HotControl = 0;
            // Leaving drops the hot look but keeps the focused look when the button still has the
            // focus.
            RepaintButton(button, record->HasFocus ? kFocusedState : 0, false);
            break;
    }
    return CallNextHook(button, message, wParam, lParam);
}

// --- Painters -----------------------------------------------------------------------------------

void RepaintButton(HWND button, UINT state, bool hot) {
    ControlOwner owner;
    ButtonRecord* record = ButtonOf(button, owner);
    if (!record) return;
    // `hot` adds kHotState to whatever state the caller passes, so hot and focused can be
    // combined.
    if (hot) state |= kHotState;
    if (IsSelfDrawn(record->Kind)) {
        PaintSelfDrawnButton(button, record->Kind, state);
        return;
    }
    // Owner-drawn kinds are painted straight onto their window DC over the whole client area,
    // outside any WM_DRAWITEM.
    WindowDc dc(button);
    RECT client{};
    GetClientRect(button, &client);
    PaintOwnerDrawnButton(button, record->Kind, dc.Get(), state, client);
}

void DrawOwnerButton(SkinEngine&, int, const DRAWITEMSTRUCT& item) {
    // Only button items that carry a positive index property, which SubclassControl gives skinned
    // controls, are painted; other owner-drawn items are left to whoever else draws them.
    if (item.CtlType != ODT_BUTTON || GetIntProperty(item.hwndItem, kIndexProperty) <= 0) return;
    ControlOwner owner;
    ButtonRecord* record = ButtonOf(item.hwndItem, owner);
    if (!record) return;
    // The system's item state and rectangle are passed on unchanged as the painter's state and
    // area.
    PaintOwnerDrawnButton(item.hwndItem, record->Kind, item.hDC, item.itemState, item.rcItem);
}

void PaintPushButton(HWND button, HDC dc, UINT state, const RECT& rect) {
    PaintOwnerDrawnButton(
        button, dc, rect,
        [&](Gdiplus::Graphics& g, const ButtonRecord& record, const SkinSettings& settings,
            const DisplayScale& scale) {
            const COLORREF accent = settings.AccentColour;
            const auto x = static_cast<float>(rect.left);
            const auto y = static_cast<float>(rect.top);
            const int height = rect.bottom - rect.top;
            const auto w = static_cast<float>(rect.right - rect.left);
            const auto h = static_cast<float>(height);
            const int corner = scale.Scale(kCorner);
            Gdiplus::GraphicsPath base;
            AddRoundRect(base, x, y, w - 1, h - 1, corner);
            Gdiplus::SolidBrush veil(Argb(kWhite, 120));
            // A translucent white veil fills the rounded shape first, under every state's look.
            g.FillPath(&veil, &base);

            // Disabled buttons get the grey slab and skip every hot, focused and pressed layer;
            // only the caption is drawn over it.
            if (state & kDisabledState) {
                PaintDisabledSlab(g, x, y, w, h, scale);
            } else {
                Gdiplus::GraphicsPath shape;
                AddRoundRect(shape, x, y, w - 1, h - 1, corner);
                auto shade = Gradient(x, y, x, y + h - 1, Argb(kWhite, 0), Argb(kGrey, 60));
                g.FillPath(&shade, &shape);
                Gdiplus::GraphicsPath sheenShape;
                // The sheen covers the top half; the height uses integer division, so a 23-pixel
                // button gets an 11-pixel sheen.
                AddTopRoundedOutline(sheenShape, x, y, w - 1, static_cast<float>(height / 2),
                                     corner);
                auto sheen = Gradient(x, y, x, y + h / 2, Argb(kWhite, 50), Argb(kWhite, 10));
                g.FillPath(&sheen, &sheenShape);
                // Hot wins over focused: a hot, focused button shows the accent glow and accent
                // frame, not the focus glow.
                if (state & kHotState) {
                    auto glow = Gradient(x, y, x, y + h - 1, Argb(accent, 60), Argb(accent, 10));
                    g.FillPath(&glow, &shape);
                    Gdiplus::Pen frame(Argb(accent), 1);
                    g.DrawPath(&frame, &shape);
                } else if (state & kFocusedState) {
                    DrawGlow(g, shape, kFocusGlowRings, kGlowColour, 120, scale);
                    Gdiplus::Pen frame(Argb(kBlack, 70), 1);
                    g.DrawPath(&frame, &shape);
                } else {
                    Gdiplus::Pen frame(Argb(kBlack, 120), 1);
                    g.DrawPath(&frame, &shape);
                }
                // The pressed layer goes on top of the hot or focused look, inset so the outer
                // frame stays visible.
                if (state & kPressedState) {
                    const auto i = static_cast<float>(scale.Scale(kPressedInset));
                    Gdiplus::GraphicsPath inset;
                    AddRoundRect(inset, x + i, y + i, w - i - 1, h - i - 1, corner);
                    auto pressed = Gradient(i, i, i, h - i, Argb(accent, 60), Argb(kWhite, 100));
                    g.FillPath(&pressed, &inset);
                }
            }
            // The caption box is moved down by the drop and keeps the full height, so the centred
            // caption sits slightly below the middle: 2 pixels at 96 DPI.
            const auto drop = static_cast<float>(scale.Scale(kCaptionDrop));
            DrawCaption(g, record, button, Gdiplus::RectF(0, drop, w, h),
                        Gdiplus::StringAlignmentCenter, Gdiplus::StringAlignmentCenter, true);
        });
}

void PaintImageButton(HWND button, HDC dc, UINT state, const RECT& rect) {
    PaintOwnerDrawnButton(
        button, dc, rect,
        [&](Gdiplus::Graphics& g, const ButtonRecord& record, const SkinSettings&,
            const DisplayScale& scale) {
            const auto x = static_cast<float>(rect.left);
            const auto y = static_cast<float>(rect.top);
            const auto w = static_cast<float>(rect.right - rect.left);
            const auto h = static_cast<float>(rect.bottom - rect.top);
            const auto s = [&scale](float designUnits) { return scale.Scale(designUnits); };
            const float inset = s(kImageButtonInset);
            const int corner = scale.Scale(kCorner);
            const int lightCorner = scale.Scale(kImageButtonCorner);
            // Disabled image buttons get only a grey fade over their inset shape; hot and focused
            // lights are skipped.
            if (state & kDisabledState) {
                Gdiplus::GraphicsPath shape;
                AddRoundRect(shape, x + inset, y + inset, w - s(6), h - s(6), corner);
                auto dim = Gradient(s(1), s(1), s(1), h, Argb(kGrey, 50), Argb(kWhite, 0));
                g.FillPath(&dim, &shape);
            } else {
                // Hot adds a soft light and a highlight line near the bottom edge; the line's
                // gradient peaks in its middle.
                if (state & kHotState) {
                    Gdiplus::GraphicsPath shape;
                    AddRoundRect(shape, x + inset, y + s(1), w - s(5), h - s(4), lightCorner);
                    auto light = Gradient(x + s(1), y + s(1), x + s(1), y + h - s(4),
                                          Argb(kWhite, 50), Argb(kWhite, 40));
                    g.FillPath(&light, &shape);
                    auto line = Gradient(x + s(1), y + s(1), w - s(1), y + s(1), Argb(kWhite, 10),
                                         Argb(kWhite));
                    line.SetBlendTriangularShape(0.5f, 0.8f);  // brightest in the middle
                    Gdiplus::Pen highlight(&line, s(kHighlightWidth));
                    g.DrawLine(&highlight, x + s(1), h - s(4), w - s(1), h - s(4));
                }
                // Both focused and hot buttons get the second light and the two-tone rim, so a hot
                // button shows both layers.
                if (state & (kFocusedState | kHotState)) {
                    Gdiplus::GraphicsPath shape;
                    AddRoundRect(shape, x + inset, y + inset, w - s(5), h - s(5), lightCorner);
                    auto light =
                        Gradient(inset, s(3), inset, h, Argb(kWhite, 60), Argb(kWhite, 50));
                    g.FillPath(&light, &shape);
                    DrawTwoToneRim(g, {x, y, w - 2, h - 2}, {x + 1, y + 1, w - 4, h - 4}, corner,
                                   Argb(kBlack, 60), Argb(kWhite, 120));
                }
            }

            // A missing font size falls back to 12 pixels for the picture-above-caption layout
            // below.
            const int fontSize = record.FontSize > 0 ? record.FontSize : kDefaultFontSize;
            const bool hasImage = !record.Image.empty();
            if (!hasImage) {
                // Nothing to show but the caption: it goes in the middle.
                DrawCaption(g, record, button, Gdiplus::RectF(0, 0, w, h),
                            Gdiplus::StringAlignmentCenter, Gdiplus::StringAlignmentCenter, true);
            } else if (record.IconBeside != 0) {
                const int side = static_cast<int>(h * 0.8f);
                const auto size = static_cast<float>(side);
                if (record.Caption.empty()) {
                    DrawPicture(g, record.Image, (w - size) / 2, (h - size) / 2, size, size);
                } else {
                    const float iconLeft = s(kIconGap);
                    const float captionLeft = size + s(kIconGap + kIconCaptionGap);
                    DrawPicture(g, record.Image, iconLeft, (h - size) / 2, size, size);
                    DrawCaption(g, record, button,
                                Gdiplus::RectF(captionLeft, s(kCaptionDrop),
                                               w - captionLeft - s(kIconCaptionGap), h),
                                Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentCenter, true);
                }
            } else {
                // The picture takes 80 % of the height left after the caption line and its drop.
                // Example: h = 60, font 12, drop 2 at 96 DPI gives (60 − 12 − 2) × 0.8 = 36.8, so
                // 36; it starts 3 pixels down (5 %) and the caption starts at 36 + 3 + 2 = 41.
                const int side =
                    static_cast<int>((h - static_cast<float>(fontSize) - s(kCaptionDrop)) * 0.8f);
                const auto size = static_cast<float>(side);
                DrawPicture(g, record.Image, (w - size) / 2, h * 0.05f, size, size);
                DrawCaption(g, record, button,
                            Gdiplus::RectF(0, size + h * 0.05f + s(kCaptionDrop), w, h - size),
                            Gdiplus::StringAlignmentCenter, Gdiplus::StringAlignmentNear, true,
                            Gdiplus::StringFormatFlagsNoWrap);
            }
        });
}

void PaintFourStateButton(HWND button, HDC dc, UINT state, const RECT& rect) {
    PaintOwnerDrawnButton(
        button, dc, rect,
        [&](Gdiplus::Graphics& g, const ButtonRecord& record, const SkinSettings& settings,
            const DisplayScale& scale) {
            const COLORREF accent = settings.AccentColour;
            // The default picture sets the size of the frames drawn for states that have no
            // picture of their own.
            const imaging::Image& image = record.Image.Decoded();
            // Pictures made for 96 DPI are enlarged on a finer display, their frames with them.
            const auto wi = static_cast<float>(scale.Scale(static_cast<int>(image.Width())));
            const auto hi = static_cast<float>(scale.Scale(static_cast<int>(image.Height())));
            const auto inset = static_cast<float>(scale.Scale(kPictureInset));
            // Draws the state's own picture and reports true; an empty picture reports false so
            // the framed default is drawn instead.
            auto own = [&](const PictureBytes& picture) {
                if (picture.empty()) return false;
                DrawImageAtScale(g, picture.Decoded().Native(), inset, inset, scale);
                return true;
            };
            // The frame is the default picture's size grown by `grow` design units; the fill goes
            // after the rim, then the default picture on top. Example: a 32 × 32 picture at 96 DPI
            // gets a 35 × 35 hot frame.
            auto framed = [&](int grow, int corner, Gdiplus::Color rim, Gdiplus::Color top,
                              Gdiplus::Color bottom) {
                const auto extent = static_cast<float>(scale.Scale(grow));
                Gdiplus::GraphicsPath frame;
                AddRoundRect(frame, 0, 0, wi + extent, hi + extent, scale.Scale(corner));
                Gdiplus::Pen pen(rim, 1);
                g.DrawPath(&pen, &frame);
                auto fill = Gradient(0, 0, 0, hi + extent, top, bottom);
                g.FillPath(&fill, &frame);
                DrawImageAtScale(g, image.Native(), inset, inset, scale);
            };
            // The states are tried in order: disabled, then hot, then pressed, so a hot, pressed
            // button shows the hot look.
            if (state & kDisabledState) {
                if (!own(record.DisabledImage)) {
                    framed(2, kCorner, Argb(kBlack, 80), Argb(kWhite, 60), Argb(kBlack, 100));
                }
            } else if (state & kHotState) {
                if (!own(record.HotImage)) {
                    framed(3, 3, Argb(accent, 250), Argb(kWhite, 120), Argb(accent, 100));
                }
            } else if (state & kPressedState) {
                if (!own(record.PressedImage)) {
                    framed(3, 3, Argb(accent, 250), Argb(kBlack, 60), Argb(kWhite, 100));
                }
            } else {
                // With no special state only the default picture is drawn, without a frame.
                DrawImageAtScale(g, image.Native(), inset, inset, scale);
            }
        });
}

void PaintCheckBox(HWND button, UINT state) {
    PaintSelfDrawnButton(button, [&](Gdiplus::Graphics& g, const ButtonRecord& record,
                                     const SkinSettings& settings, const DisplayScale& scale,
                                     const RECT& client) {
        const int width = client.right;
        const int height = client.bottom;
        const auto w = static_cast<float>(width);
        const auto h = static_cast<float>(height);
        if (state & kDisabledState) {
            PaintDisabledSlab(g, 0, 0, w, h, scale);
        } else {
            const int boxSize = scale.Scale(kCheckBoxSize);
            // The box sits at the left edge, centred vertically. Example: at 96 DPI a
            // 20-pixel-high control gives (20 − 13) / 2 = 3.
            const int top = (height - boxSize) / 2;
            const ControlPictureSet& pictures = SkinEngine::Instance()->ControlPictures();
            DrawImageAtScale(g, pictures.checkBoxFrame.Decoded().Native(), 0,
                             static_cast<float>(top), scale);
            // The tick follows the window's current check state, not the Checked value stored at
            // install time.
            if (IsChecked(button)) {
                DrawImageAtScale(g, pictures.checkBoxTick.Decoded().Native(), 0,
                                 static_cast<float>(top), scale);
            }
            // The hot tint and glow cover the box picture only, not the caption.
            if (state & kHotState) {
                Gdiplus::GraphicsPath box;
                const auto side = static_cast<float>(boxSize);
                box.AddRectangle(Gdiplus::RectF(0, static_cast<float>(top), side, side));
                const float gradientTop = (h - scale.Scale(12.0f)) / 2 + 1;
                auto tint = Gradient(scale.Scale(3.0f), gradientTop, scale.Scale(11.0f),
                                     gradientTop + scale.Scale(11.0f),
                                     Argb(settings.AccentColour, 100), Argb(kBlack, 0));
                g.FillPath(&tint, &box);
                DrawGlow(g, box, kHotGlowRings, kGlowColour, 30, scale);
            }
        }
        // The caption starts 17 design units from the left, past the box; its box is narrowed by
        // the drop on the right too.
        const float captionLeft = scale.Scale(17.0f);
        const float drop = scale.Scale(static_cast<float>(kCaptionDrop));
        DrawCaption(g, record, button, Gdiplus::RectF(captionLeft, drop, w - captionLeft - drop, h),
                    Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentCenter, false);
    });
}

void PaintRadioButton(HWND button, UINT state) {
    PaintSelfDrawnButton(
        button, [&](Gdiplus::Graphics& g, const ButtonRecord& record, const SkinSettings& settings,
                    const DisplayScale& scale, const RECT& client) {
            const auto w = static_cast<float>(client.right);
            const auto h = static_cast<float>(client.bottom);
            if (state & kDisabledState) {
                PaintDisabledSlab(g, 0, 0, w, h, scale);
            } else {
                // The dot is drawn in design units, magnified to the display's scale.
                const Gdiplus::GraphicsState plain = g.Save();
                const float magnification = scale.Scale(1.0f);
                if (!scale.IsDesignScale()) g.ScaleTransform(magnification, magnification);
                // Heights are worked out in design units because the transform magnifies
                // everything drawn. Example: at 96 DPI with h = 20 the ring's top is (20 − 12) / 2
                // = 4 and the inner circle's top is (20 − 11) / 2 + 1 = 5.5.
                const float designHeight = h / magnification;
                g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
                const float cy = (designHeight - 12) / 2;
                Gdiplus::Pen rim(Argb(kBlack, 200), 1);
                g.DrawEllipse(&rim, 2.0f, cy, 12.0f, 12.0f);
                Gdiplus::GraphicsPath inside;
                inside.AddEllipse(3.0f, (designHeight - 11) / 2 + 1, 9.0f, 9.0f);
                Gdiplus::Pen white(Argb(kWhite), 1);
                g.DrawPath(&white, &inside);
                Gdiplus::SolidBrush fill(Argb(kWhite));
                g.FillPath(&fill, &inside);
                auto shade = Gradient(3, cy + 1, 10, cy + 11, Argb(kBlack, 100), Argb(kBlack, 0));
                g.FillPath(&shade, &inside);
                if (state & kHotState) {
                    auto tint = Gradient(3, cy + 1, 11, cy + 12, Argb(settings.AccentColour, 100),
                                         Argb(kBlack, 0));
                    g.FillPath(&tint, &inside);
                    // No scale is passed because the transform already magnifies the glow; passing
                    // it would enlarge the glow twice.
                    DrawGlow(g, inside, kHotGlowRings, kGlowColour, 30);  // magnified already
                }
                if (IsChecked(button)) {
                    Gdiplus::GraphicsPath dot;
                    dot.AddEllipse(5.0f, cy + 3, 6.0f, 6.0f);
                    Gdiplus::Pen dotRim(Argb(kBlack, 200), 1);
                    g.DrawPath(&dotRim, &dot);
                    // The dot's gradient runs from a translucent white centre out to a teal edge,
                    // giving it a shine.
                    Gdiplus::PathGradientBrush shine(&dot);
                    shine.SetCenterColor(Argb(kWhite, 100));
                    Gdiplus::Color surround = Argb(RGB(0, 128, 128));
                    int count = 1;
                    shine.SetSurroundColors(&surround, &count);
                    g.FillPath(&shine, &dot);
                }
                g.Restore(plain);
            }
            // The caption starts 18 design units from the left, just past the 2 + 12 unit ring;
            // without defaults, a control with no font face gets no caption.
            const float captionLeft = scale.Scale(18.0f);
            DrawCaption(
                g, record, button,
                Gdiplus::RectF(captionLeft, scale.Scale(static_cast<float>(kCaptionDrop)), w, h),
                Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentCenter, false);
        });
}

}  // namespace qinghe::skin
