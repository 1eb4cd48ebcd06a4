// Skinned edit boxes and combo boxes. An edit keeps painting its own text; the skin paints the
// ring around it (its border, outside the client area and scroll bars) and, in transparent mode,
// the veiled skin behind the text. A combo box is painted whole by the skin — frame, drop button,
// the selected text of a drop-down list — with its own edit field and list keyed out.
#include "skin/text_controls.h"
#include "imaging/fonts.h"
#include "imaging/image.h"
#include "skin/control_colours.h"
#include "skin/control_lists.h"
#include "skin/control_pictures.h"
#include "skin/drawing.h"
#include "skin/engine_internal.h"
#include "skin/hover_tracking.h"
#include "skin/memory_dc_table.h"
#include "skin/repaint_notices.h"
#include "skin/veil.h"
#include "skin/window_class.h"
#include "skin/window_properties.h"
#include "util/win/handles.h"
#include "util/win/window_subclass.h"
#include "util/win/window_text.h"

namespace qinghe::skin {

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
// Amounts in design units (96-DPI pixels), drawn at the scale of the control's window.
constexpr int kHotFrameWidth = 2;
constexpr int kComboButtonInset = 2;  // the drop button from the combo box's edges
constexpr int kComboButtonCorner = 4;
constexpr int kComboListInset = 2;  // the drop list's place, kept out of the painting
constexpr int kComboTextLeft = 2;

// Looks the record up through the control's window properties. `owner` receives the owning window
// and the 1-based index that the procs pass on.
EditRecord* EditOf(HWND edit, ControlOwner& owner) {
    return RecordOf(edit, &SkinWindowRecord::Edits, owner);
}

ComboRecord* ComboOf(HWND combo, ControlOwner& owner) {
    return RecordOf(combo, &SkinWindowRecord::ComboBoxes, owner);
}

// The edit box of a drop-down combo box; null for a drop-down list.
HWND ComboEdit(HWND combo) {
    // The first Edit child, or null for a drop-down list combo, which has none.
    return FindWindowExW(combo, nullptr, L"Edit", nullptr);
}

// Appends without checking, so each caller first makes sure the edit is not recorded yet. The
// window record must exist, as SkinEditsAndCombos checks.
void RegisterEdit(SkinEngine& engine, int windowIndex, HWND edit) {
    SkinWindowRecord& window = *engine.Record(windowIndex);
    const int index = AppendControl(window.Edits, edit);
    SetIntProperty(edit, kTextColourProperty, 0);
    SubclassControl(window.Edits[index - 1], index, windowIndex, EditProc);
}

}  // namespace

void SkinEditsAndCombos(SkinEngine& engine, int windowIndex, HWND parent) {
    if (!engine.Settings().SkinControls || !engine.Record(windowIndex)) return;
    ForEachChild(parent, L"Edit", [&](HWND edit) {
        if (!FindControl(engine.Record(windowIndex)->Edits, edit)) {
            RegisterEdit(engine, windowIndex, edit);
        }
    });
    for (HWND combo = FindWindowExW(parent, nullptr, L"ComboBox", nullptr); combo;
         combo = FindWindowExW(parent, combo, L"ComboBox", nullptr)) {
        // A combo that already has ComboProc is skipped, so repeated calls add only new combos.
        if (HasHook(combo, ComboProc)) continue;
        // The selected item's text becomes the combo's window text, which PaintCombo draws. A
        // negative result (no selection) leaves the text as it is. For a 5-character item, the
        // buffer holds 6 characters for the terminator and is then cut back to 5.
        const LRESULT selection = SendMessageW(combo, CB_GETCURSEL, 0, 0);
        if (selection >= 0) {
            const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, selection, 0);
            if (length >= 0) {
                std::wstring text(static_cast<size_t>(length) + 1, L'\0');
                SendMessageW(combo, CB_GETLBTEXT, selection, reinterpret_cast<LPARAM>(text.data()));
                text.resize(static_cast<size_t>(length));
                SetWindowTextW(combo, text.c_str());
            }
        }
        SkinWindowRecord& window = *engine.Record(windowIndex);
        const int index = AppendControl(window.ComboBoxes, combo);
        SubclassControl(window.ComboBoxes[index - 1], index, windowIndex, ComboProc);
        // In transparent mode, a drop-down combo's own edit is recorded as well, so it gets the
        // edit frame and the veiled background.
        if (TransparentMode(engine)) {
            if (HWND edit = ComboEdit(combo)) {
                if (!FindControl(engine.Record(windowIndex)->Edits, edit)) {
                    RegisterEdit(engine, windowIndex, edit);
                }
            }
        }
    }
}

// --- Edit boxes ---------------------------------------------------------------------------------

void PaintEditFrame(HWND edit, std::optional<bool> focused, std::optional<bool> hot) {
    ControlOwner owner;
    EditRecord* record = EditOf(edit, owner);
    if (!record) return;
    const SkinSettings& settings = owner.engine->Settings();
    // Focus defaults to what the record last saw. Hot defaults to false, so a plain call draws the
    // normal frame.
    const bool isFocused = focused.value_or(record->HasFocus);
    const bool isHot = hot.value_or(false);

    const SIZE size = WindowSize(edit);
    const int w = size.cx;
    const int h = size.cy;
    const RECT interior = InteriorInWindow(edit);
    const int left = interior.left;
    const int top = interior.top;
    const int cw = interior.right - interior.left;
    const int ch = interior.bottom - interior.top;

    BackgroundSnapshot snapshot = WindowSnapshot(edit);
    if (!snapshot) return;
    {
        Gdiplus::Graphics g(snapshot.Get());
        Gdiplus::Region ring(Gdiplus::Rect(0, 0, w, h));
        // The ring is the whole window minus the interior, made by XOR. Clipping to it leaves the
        // edit's text area untouched in the snapshot.
        ring.Xor(Gdiplus::Rect(left, top, cw, ch));
        g.SetClip(&ring);
        if (TransparentMode(*owner.engine)) {
            Gdiplus::SolidBrush veil(Argb(kWhite, settings.ControlVeilAlpha));
            g.FillRectangle(&veil, 0, 0, w, h);
        } else {
            g.Clear(Argb(kWhite));
        }
        if (isHot) {
            // At scale 1 the hot frame is 2 pixels wide. Insetting by half the width keeps the
            // centred pen inside the window: it draws at 1.0 with size w-2 by h-2.
            const int width = owner.window->Scale.Scale(kHotFrameWidth);
            const float middle =
                static_cast<float>(width) / 2.0f;  // the pen is centred on the rectangle
            Gdiplus::Pen pen(Argb(settings.AccentColour, 180), static_cast<float>(width));
            g.DrawRectangle(&pen, middle, middle, static_cast<float>(w) - 2 * middle,
                            static_cast<float>(h) - 2 * middle);
        } else {
            Gdiplus::Pen pen(isFocused ? Argb(settings.AccentColour, 180) : Argb(kBlack, 80), 1);
            // The rectangle is w-1 by h-1, so its right and bottom lines fall on the last pixel
            // column and row.
            g.DrawRectangle(&pen, 0, 0, w - 1, h - 1);
        }
    }
    {
        WindowDc dc(edit, true);
        // With the interior excluded from the DC, copying the whole snapshot changes only the
        // ring.
        ExcludeClipRect(dc.Get(), left, top, left + cw, top + ch);
        BitBlt(dc.Get(), 0, 0, w, h, snapshot.Get(), 0, 0, SRCCOPY);
    }
}

// Either fills the given DC from (0, 0) for an erase message, or draws straight into the window DC
// at the client's offset in the window. Nothing happens when the veiled snapshot cannot be made.
void PaintEditBackground(HWND control, HDC target, bool intoTarget) {
    BackgroundSnapshot veiled = VeiledSnapshot(control);
    if (!veiled) return;
    RECT client{};
    GetClientRect(control, &client);
    if (intoTarget) {
        BitBlt(target, 0, 0, client.right, client.bottom, veiled.Get(), 0, 0, SRCCOPY);
    } else {
        const RECT place = ClientRectInWindow(control);
        WindowDc dc(control, true);
        BitBlt(dc.Get(), place.left, place.top, client.right, client.bottom, veiled.Get(), 0, 0,
               SRCCOPY);
    }
}

LRESULT CALLBACK EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    ControlOwner owner;
    EditRecord* record = EditOf(edit, owner);
    if (!record) return CallNextHook(edit, message, wParam, lParam);
    const bool transparent = TransparentMode(*owner.engine);
    const bool scrollBar = HasScrollBar(edit);

    switch (message) {
        case WM_DESTROY:
            DeleteControlBrush(edit);
            break;
        case WM_MOVE:
            if (transparent) InvalidateRect(edit, nullptr, TRUE);
            break;
        case WM_SETFOCUS:
            record->HasFocus = true;
            break;
        case WM_KILLFOCUS:
            record->HasFocus = false;
            // Inside a combo, the frame is redrawn at once as not hot. A standalone edit is
            // invalidated whole instead.
            if (IsClass(GetParent(edit), L"ComboBox")) {
                PaintEditFrame(edit, std::nullopt, false);
            } else {
                InvalidateRect(edit, nullptr, TRUE);
            }
            break;
        case WM_PAINT:
            // The frame is redrawn, then the break lets the edit paint its text as usual.
            PaintEditFrame(edit);
            break;
        case WM_ERASEBKGND:
            if (!transparent) break;
            SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
            // Returning 1 tells the edit its background is done, so the veiled skin shows behind
            // the text.
            PaintEditBackground(edit, reinterpret_cast<HDC>(wParam), true);
            return 1;
        case WM_NCPAINT:
            // Non-client painting is replaced by the skin frame plus the scroll bars. Returning 0
            // without passing the message on keeps the system border from drawing.
            PaintEditFrame(edit);
            PaintScrollBarsOnly(edit);
            return 0;
        case WM_KEYDOWN:
            // In transparent mode, keys repaint the whole edit only when it has no scroll bars.
            if (transparent && !scrollBar) InvalidateRect(edit, nullptr, TRUE);
            break;
        case WM_HSCROLL:
        case WM_VSCROLL:
            if (transparent) InvalidateRect(edit, nullptr, TRUE);
            break;
        case WM_MOUSEMOVE: {
            // Asks for WM_MOUSELEAVE, which clears the hot state below.
            RequestMouseLeave(edit);
            SkinWindowRecord& window = *owner.window;
            window.PointedControl = owner.index;
            const HWND parent = GetParent(edit);
            // The frame is redrawn only when this edit becomes the window's hot control, not on
            // every move. The kind and parent tell it apart from a combo, or from an edit
            // elsewhere, with the same index.
            if (window.HotControl != owner.index || window.HotKind != kHotEdit ||
                window.HotEditParent != parent) {
                PaintEditFrame(edit, std::nullopt, true);
                window.HotControl = owner.index;
                window.HotKind = kHotEdit;
                window.HotEditParent = parent;
            }
            // While the button is held down, an edit without scroll bars repaints whole on each
            // move.
            if (record->MouseDown && !scrollBar) InvalidateRect(edit, nullptr, TRUE);
            break;
        }
        case WM_LBUTTONDOWN:
            record->MouseDown = true;
            if (transparent && !scrollBar) InvalidateRect(edit, nullptr, TRUE);
            break;
        case WM_LBUTTONUP:
            record->MouseDown = false;
            break;
        case WM_MOUSELEAVE:
            // A hot control of 0 means none. The frame is redrawn as not hot, with the recorded
            // focus.
            owner.window->HotControl = 0;
            PaintEditFrame(edit, record->HasFocus, false);
            break;
    }
    return CallNextHook(edit, message, wParam, lParam);
}

// --- Combo boxes --------------------------------------------------------------------------------

void PaintCombo(int windowIndex, int comboIndex, std::optional<bool> hot,
                std::optional<bool> focused) {
    SkinEngine* engine = SkinEngine::Instance();
    SkinWindowRecord* window = engine ? engine->Record(windowIndex) : nullptr;
    // comboIndex is 1-based. An index out of range, or a missing engine or window record, draws
    // nothing.
    if (!window || comboIndex < 1 || comboIndex > static_cast<int>(window->ComboBoxes.size())) {
        return;
    }
    const ComboRecord& record = window->ComboBoxes[comboIndex - 1];
    const HWND combo = record.Handle;
    const SkinSettings& settings = engine->Settings();
    const bool isHot = hot.value_or(false);
    const bool isFocused = focused.value_or(record.HasFocus);
    const LONG_PTR style = GetWindowLongPtrW(combo, GWL_STYLE);
    // Low style bits 0x3 mark a drop-down list; its button is 17 design pixels wide, other combos'
    // buttons are 18.
    const bool dropDownList = (style & 0x3) == 0x3;

    RECT bounds{};
    GetWindowRect(combo, &bounds);
    const int w = bounds.right - bounds.left;
    const int h = bounds.bottom - bounds.top;
    const DisplayScale& scale = window->Scale;
    const int bw = scale.Scale(dropDownList ? 17 : 18);
    const int inset = scale.Scale(kComboButtonInset);
    // The button sits at the right edge: at scale 1, a 120×24 drop-down list gives bw 17, bx = 120
    // - 17 - 2 = 101, by 2 and bh 20.
    const auto bx = static_cast<float>(w - bw - inset);
    const auto by = static_cast<float>(inset);
    const auto bh = static_cast<float>(h - 2 * inset);

    // Drawn in the whole window's coordinates, frame included.
    BackgroundSnapshot snapshot = WindowSnapshot(combo);
    if (!snapshot) return;
    {
        Gdiplus::Graphics g(snapshot.Get());
        if (TransparentMode(*engine)) {
            Gdiplus::SolidBrush veil(Argb(kWhite, settings.ControlVeilAlpha));
            g.FillRectangle(&veil, 0, 0, w, h);
        } else {
            Gdiplus::SolidBrush white(Argb(kWhite));
            g.FillRectangle(&white, 0, 0, w, h);
        }
        // The combo's own children keep their pixels: their places are keyed out.
        const bool everyChild = (style & 0x1) != 0;
        for (HWND child = GetWindow(combo, GW_CHILD); child;
             child = everyChild ? GetWindow(child, GW_HWNDNEXT) : nullptr) {
            RECT place{};
            GetWindowRect(child, &place);
            OffsetRect(&place, -bounds.left, -bounds.top);
            if (IsClass(child, L"ComboLBox")) {
                const int listInset = scale.Scale(kComboListInset);
                // The list's place shrinks by the inset before keying, so a strip along its edge
                // stays painted by the skin.
                InflateRect(&place, -listInset, -listInset);
            }
            g.SetClip(Gdiplus::Rect(place.left, place.top, place.right - place.left,
                                    place.bottom - place.top));
            // Areas cleared to the colour key are dropped by the keyed copy at the end, so the
            // children's own pixels stay on screen.
            g.Clear(Argb(kColourKey));
            g.ResetClip();
        }
        Gdiplus::Pen pen((isHot || isFocused) ? Argb(settings.AccentColour, 200) : Argb(kBlack, 80),
                         1);
        g.DrawRectangle(&pen, 0, 0, w - 1, h - 1);
        // The drop button is drawn only with style bit 0x2.
        if (style & 0x2) {
            Gdiplus::GraphicsPath button;
            AddRoundRect(button, bx, by, static_cast<float>(bw - 1), bh - 1,
                         scale.Scale(kComboButtonCorner));
            g.DrawPath(&pen, &button);
            Gdiplus::GraphicsPath inner;
            AddRoundRect(inner, bx + 1, by + 1, static_cast<float>(bw - 2), bh - 2, 1);
            Gdiplus::LinearGradientBrush fill(
                Gdiplus::PointF(bx + 1, by), Gdiplus::PointF(bx + 1, by + bh - 2),
                isHot ? Argb(kWhite, 100) : Argb(settings.AccentColour, 30),
                isHot ? Argb(settings.AccentColour, 150) : Argb(settings.AccentColour, 100));
            g.FillPath(&fill, &inner);
            const imaging::Image& arrow = engine->ControlPictures().arrowDown.Decoded();
            const float arrowHeight = scale.Scale(4.0f);
            // The arrow is centred on a design width of 7 and height of 4, with the vertical
            // offset floored to a whole pixel.
            DrawImageAtScale(g, arrow.Native(), bx + static_cast<float>((bw - scale.Scale(7)) / 2),
                             by + std::floor((bh - arrowHeight) / 2), scale);
        }
        // The window text is drawn only with bit 0x1, in the colour held in the combo's
        // text-colour property.
        if (style & 0x1) {
            const std::wstring text = WindowTextOf(combo);
            const int size = scale.Scale(12);
            auto font =
                imaging::CreateFontByName(L"宋体", static_cast<float>(size), 0, Gdiplus::UnitPixel);
            if (font && !text.empty()) {
                Gdiplus::SolidBrush brush(
                    Argb(static_cast<COLORREF>(GetIntProperty(combo, kTextColourProperty))));
                Gdiplus::StringFormat format;
                g.DrawString(text.c_str(), static_cast<int>(text.size()), font.get(),
                             Gdiplus::RectF(static_cast<float>(scale.Scale(kComboTextLeft)),
                                            static_cast<float>((h - size) / 2),
                                            static_cast<float>(w - bw), bh),
                             &format, &brush);
            }
        }
    }
    {
        WindowDc dc(combo, true);
        // Copies through a window DC, because the frame lies outside the client area.
        CopyKeyed(dc.Get(), 0, 0, w, h, snapshot.Get(), 0, 0);
    }
}

LRESULT CALLBACK ComboProc(HWND combo, UINT message, WPARAM wParam, LPARAM lParam) {
    ControlOwner owner;
    ComboRecord* record = ComboOf(combo, owner);
    if (!record) return CallNextHook(combo, message, wParam, lParam);
    // Looked up only by the messages that concern the edit, not on every message.
    auto isOwnEdit = [combo](LPARAM handle) {
        return handle && reinterpret_cast<HWND>(handle) == ComboEdit(combo);
    };

    switch (message) {
        case WM_MOVE:
            // A move puts a different part of the skin behind the combo, so it is repainted at
            // once rather than invalidated.
            PaintCombo(owner.windowIndex, owner.index);
            break;
        case WM_SETFOCUS:
            record->HasFocus = true;
            // Painted focused at once, without waiting for a paint message.
            PaintCombo(owner.windowIndex, owner.index, std::nullopt, true);
            break;
        case WM_KILLFOCUS:
            // Losing focus only updates the record; the next paint shows the change.
            record->HasFocus = false;
            break;
        case WM_SETTEXT:
            // Only a combo with its own edit is invalidated when its text changes.
            if (ComboEdit(combo)) InvalidateRect(combo, nullptr, TRUE);
            break;
        case WM_PAINT: {
            {
                PaintDc paint(combo);
                PaintCombo(owner.windowIndex, owner.index);
            }
            return DefWindowProcW(combo, message, wParam, lParam);
        }
        case WM_ERASEBKGND:
            SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
            return 1;
        case WM_NCPAINT:
            // Non-client painting is left wholly to the skin; returning 0 keeps the system frame
            // from drawing.
            PaintCombo(owner.windowIndex, owner.index);
            return 0;
        case WM_COMMAND:
            // Only notices from the combo's own edit lead to RepaintAfterCommandNotice; notices
            // from any other sender pass through untouched.
            if (isOwnEdit(lParam)) RepaintAfterCommandNotice(*owner.engine, wParam, lParam);
            break;
        case WM_CTLCOLOREDIT:
            if (TransparentMode(*owner.engine) && isOwnEdit(lParam)) {
                // In transparent mode, the own edit gets the veiled brush as its background, and
                // the default colour handling is skipped.
                return VeiledBrushFor(*owner.engine, reinterpret_cast<HWND>(lParam),
                                      reinterpret_cast<HDC>(wParam));
            }
            break;
        case WM_MOUSEMOVE: {
            RequestMouseLeave(combo);
            SkinWindowRecord& window = *owner.window;
            window.PointedControl = owner.index;
            // Repaints as hot only on entering. The kind keeps a combo apart from an edit with the
            // same index.
            if (window.HotControl != owner.index || window.HotKind != kHotCombo) {
                PaintCombo(owner.windowIndex, owner.index, true);
                window.HotControl = owner.index;
                window.HotKind = kHotCombo;
            }
            break;
        }
        case WM_MOUSELEAVE:
            // Repainted as not hot before the hot control is cleared.
            PaintCombo(owner.windowIndex, owner.index);
            owner.window->HotControl = 0;
            break;
    }
    return CallNextHook(combo, message, wParam, lParam);
}

}  // namespace qinghe::skin
