/*
 * Registers container windows as group panels of a skinned window, subclasses them with
 * GroupPanelProc and paints their background from a snapshot of what lies behind them.
 * RegisterGroupPanel appends a GroupPanelRecord to the owning window's GroupPanels list, fills it
 * from the options and, for group boxes, from the control's font, then runs the control installers
 * and subclasses the window. GroupPanelProc handles painting: WM_PAINT and WM_SHOWWINDOW lead to
 * PaintGroupPanel, which draws a group-box frame and caption through PaintGroupBox, or a two-tone
 * border, onto the snapshot and copies it out. Records are addressed by 1-based window and panel
 * indexes. The Dirty flag, set on registration and on WM_SIZE and cleared after each paint,
 * decides whether a WM_PAINT draws into the paint DC or into the window DC.
 */
#include "skin/group_panels.h"

#include <commctrl.h>

#include "imaging/fonts.h"
#include "skin/control_colours.h"
#include "skin/control_fonts.h"
#include "skin/control_lists.h"
#include "skin/control_painters.h"
#include "skin/drawing.h"
#include "skin/engine_internal.h"
#include "skin/list_controls.h"
#include "skin/memory_dc_table.h"
#include "skin/repaint_notices.h"
#include "skin/window_class.h"
#include "skin/window_properties.h"
#include "util/win/handles.h"
#include "util/win/window_subclass.h"
#include "util/win/window_text.h"

namespace qinghe::skin {

namespace {

// Amounts in design units (96-DPI pixels), drawn at the scale of the panel's window. The frames'
// 1-pixel lines stay 1 pixel wide at every scale, as the window frame's do.
constexpr int kGroupBoxCaptionInset = 10;  // a caption not centred, from its side
constexpr int kCaptionTop = 1;
constexpr int kCaptionExtraHeight = 3;  // the caption's box is this much taller than its font
// Corner size of the inner, lighter line of the two-tone frame, passed as the last argument of
// DrawTwoToneRim.
constexpr int kFrameInnerCorner = 3;

// Finds the panel's record and fills `owner` with what the handlers below read from it: the
// engine, the window record and both indexes. A null result makes GroupPanelProc pass the message
// on untouched.
GroupPanelRecord* PanelOf(HWND panel, ControlOwner& owner) {
    return RecordOf(panel, &SkinWindowRecord::GroupPanels, owner);
}

// A dirty panel (just registered or resized) is painted into the WM_PAINT DC, and the function
// returns there. A clean one is painted into its window DC around the children, and then its
// transparent children are invalidated so they draw again over it.
void OnPaint(HWND panel, const ControlOwner& owner, GroupPanelRecord& record) {
    PaintDc paint(panel);
    if (record.Dirty) {
        PaintGroupPanel(owner.windowIndex, owner.index, paint.Get());
        return;
    }
    PaintGroupPanel(owner.windowIndex, owner.index);
    // Children that let the panel show through must be drawn again over the new background.
    for (HWND child = GetWindow(panel, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetWindowLongPtrW(child, GWL_EXSTYLE) & WS_EX_TRANSPARENT) {
            InvalidateRect(child, nullptr, FALSE);
        }
    }
}

// Each docked page is given the panel's width less 2 pixels on each side, and runs from its own
// Top down to the panel's bottom; an entry without a handle is skipped. Example: a 300×200 client
// and a Top of 24 give a page at (2, 24), 296×176 in size.
void LayoutPanelDockedChildren(HWND panel, const GroupPanelRecord& record) {
    const SIZE client = ClientSize(panel);
    for (const auto& child : record.PanelDockedChildren) {
        if (!child.Handle) continue;
        MoveWindow(child.Handle, 2, child.Top, client.cx - 4, client.cy - child.Top, TRUE);
    }
}

}  // namespace

// Searches skinned windows 1 to WindowCount and returns the first one that lists `window`;
// FindControl's nonzero result is the 1-based panel index. A window that is listed nowhere yields
// {0, 0}.
GroupPanelPlace FindGroupPanelOf(SkinEngine& engine, HWND window) {
    for (int i = 1; i <= engine.WindowCount(); ++i) {
        const int panel = FindControl(engine.Record(i)->GroupPanels, window);
        if (panel) return {i, panel};
    }
    return {};
}

void RegisterGroupPanel(SkinEngine& engine, HWND window, const GroupPanelOptions& options) {
    const int windowIndex = OwningWindowIndex(engine, GetParent(window));
    SkinWindowRecord* owner = engine.Record(windowIndex);
    // The panel belongs to the skinned window that owns its parent. When there is no such window,
    // or the panel is already listed, nothing changes.
    if (!owner || FindControl(owner->GroupPanels, window)) return;
    const int index = AppendControl(owner->GroupPanels, window);
    {
        // Options left unset fall back to a fully opaque tint, no border and a panel that paints
        // itself.
        GroupPanelRecord& record = owner->GroupPanels[index - 1];
        record.Tint = options.tint;
        record.TintAlpha = options.tintAlpha.value_or(255);
        record.Border = options.border.value_or(false);
        record.Painted = options.painted.value_or(true);
        // Only a Button with the tested style bit counts as a group box. Its font is recorded so
        // that PaintGroupBox can measure and draw the caption in the same face, size and style.
        record.GroupBox =
            IsClass(window, L"Button") && (GetWindowLongPtrW(window, GWL_STYLE) & 0x4) != 0;
        if (record.GroupBox) {
            const ControlFont font = GetControlFont(window);
            record.FontFace = font.face;
            record.FontSize = font.size;
            record.FontStyle = font.style;
        }
    }
    RunControlInstallers(engine, windowIndex, window);
    // The installers may have grown other lists only; the panel list is still where it was.
    GroupPanelRecord& record = engine.Record(windowIndex)->GroupPanels[index - 1];
    // Dirty makes the panel's first WM_PAINT draw into the paint DC.
    record.Dirty = true;
    SubclassControl(record, index, windowIndex, GroupPanelProc);
    SetIntProperty(window, kPanelMemberProperty,
                   reinterpret_cast<std::intptr_t>(NearestPanelHost(window)));
}

LRESULT CALLBACK GroupPanelProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
    ControlOwner owner;
    GroupPanelRecord* record = PanelOf(panel, owner);
    // A window that is no longer a registered panel gets its messages passed straight to the next
    // procedure.
    if (!record) return CallNextHook(panel, message, wParam, lParam);

    switch (message) {
        // A panel whose tint is not fully opaque shows what lies behind it, so once it moves its
        // whole client area is invalidated without erasing.
        case WM_MOVE:
            if (record->Painted && record->TintAlpha != 255) InvalidateRect(panel, nullptr, FALSE);
            break;
        case WM_SIZE:
            // The cached paint no longer fits the new size, so the panel is marked dirty and its
            // docked pages are laid out again.
            record->Dirty = true;
            LayoutPanelDockedChildren(panel, *record);
            break;
        case WM_PAINT:
            // A panel that does not paint itself leaves WM_PAINT to the next procedure. Otherwise
            // DefWindowProcW gets the message rather than the next procedure, so the original
            // procedure never paints over the skin.
            if (!record->Painted) break;
            OnPaint(panel, owner, *record);
            return DefWindowProcW(panel, message, wParam, lParam);
        case WM_ERASEBKGND:
            if (!record->Painted) break;
            // Erasing is left to the painter: returning 1 reports the background as erased.
            SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
            return 1;
        case WM_SHOWWINDOW:
            // Hiding goes on to the next procedure. On showing, the next procedure runs first,
            // then the record is fetched again rather than reused, and the panel is painted to its
            // window DC.
            if (!wParam) break;
            CallNextHook(panel, message, wParam, lParam);
            if (ControlOwner again; GroupPanelRecord* shown = PanelOf(panel, again)) {
                if (shown->Painted) PaintGroupPanel(again.windowIndex, again.index);
            }
            return DefWindowProcW(panel, message, wParam, lParam);
        case WM_DRAWITEM:
            if (lParam) {
                const DRAWITEMSTRUCT item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
                // Owner-drawn child buttons are drawn by the skin, and the message then still goes
                // on to the next procedure.
                DrawOwnerButton(*owner.engine, owner.windowIndex, item);
            }
            break;
        case WM_NOTIFY:
            // A list view's custom draw is answered here when AnswerListCustomDraw claims it.
            // Other notices get the tree-view repaint check and then go on.
            if (auto answer = AnswerListCustomDraw(lParam)) return *answer;
            RepaintAfterTreeNotice(lParam);
            break;
        case WM_COMMAND:
            RepaintAfterCommandNotice(*owner.engine, wParam, lParam);
            break;
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORSTATIC:
            // Children's colour requests get the skin's answer when there is one, and the next
            // procedure's when there is not.
            if (auto result = AnswerControlColour(*owner.engine, message, wParam, lParam)) {
                return *result;
            }
            break;
    }
    return CallNextHook(panel, message, wParam, lParam);
}

void PaintGroupPanel(int windowIndex, int panelIndex, std::optional<HDC> target) {
    SkinEngine* engine = SkinEngine::Instance();
    SkinWindowRecord* window = engine ? engine->Record(windowIndex) : nullptr;
    // With no engine, or an index outside 1..GroupPanels.size(), nothing is painted and Dirty
    // stays as it was.
    if (!window || panelIndex < 1 || panelIndex > static_cast<int>(window->GroupPanels.size())) {
        return;
    }
    GroupPanelRecord& record = window->GroupPanels[panelIndex - 1];
    const HWND panel = record.Handle;
    const SIZE size = ClientSize(panel);
    BackgroundSnapshot snapshot(panel, {0, 0, size.cx, size.cy});
    if (!snapshot.Get()) return;
    // A group box gets its frame and caption. A bordered panel gets a dark outer line at alpha 40
    // and a white inner line at alpha 100, one pixel further in: a 200×100 client gives
    // (0,0,199,99) and (1,1,197,97). Any other panel keeps the plain snapshot.
    if (record.GroupBox) {
        PaintGroupBox(windowIndex, panelIndex, snapshot.Get());
    } else if (record.Border) {
        Gdiplus::Graphics graphics(snapshot.Get());
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        DrawTwoToneRim(graphics,
                       {0, 0, static_cast<float>(size.cx - 1), static_cast<float>(size.cy - 1)},
                       {1, 1, static_cast<float>(size.cx - 3), static_cast<float>(size.cy - 3)},
                       window->Scale.Scale(kGroupBoxFrameCorner), Argb(0, 40), Argb(0xFFFFFF, 100),
                       window->Scale.Scale(kFrameInnerCorner));
    }
    // With a target (the WM_PAINT DC) the snapshot is copied there; otherwise it goes to the
    // window DC, with the child windows excluded.
    if (target) {
        BitBlt(*target, 0, 0, size.cx, size.cy, snapshot.Get(), 0, 0, SRCCOPY);
    } else {
        WindowDc dc(panel);
        ExcludeChildWindows(dc.Get(), panel);
        BitBlt(dc.Get(), 0, 0, size.cx, size.cy, snapshot.Get(), 0, 0, SRCCOPY);
    }
    // Either way the panel now matches its size, so the next clean WM_PAINT takes the window-DC
    // path.
    record.Dirty = false;
}

void PaintGroupBox(int windowIndex, int panelIndex, HDC dc) {
    SkinEngine* engine = SkinEngine::Instance();
    SkinWindowRecord* window = engine ? engine->Record(windowIndex) : nullptr;
    if (!window || panelIndex < 1 || panelIndex > static_cast<int>(window->GroupPanels.size())) {
        return;
    }
    const GroupPanelRecord& record = window->GroupPanels[panelIndex - 1];
    const HWND box = record.Handle;
    const DisplayScale& scale = window->Scale;
    const SIZE size = ClientSize(box);
    const auto w = static_cast<float>(size.cx);
    const auto h = static_cast<float>(size.cy);
    const std::wstring caption = WindowTextOf(box);
    // Without a recorded font, the caption is measured and drawn in 12-pixel 宋体.
    const std::wstring face = record.FontFace.empty() ? L"宋体" : record.FontFace;
    const int fontSize = record.FontSize > 0 ? record.FontSize : 12;
    const int textWidth =
        caption.empty()
            ? 0
            : MeasureTextWidth(caption, face, static_cast<float>(fontSize), record.FontStyle);
    const LONG_PTR style = GetWindowLongPtrW(box, GWL_STYLE);
    const int inset = scale.Scale(kGroupBoxCaptionInset);
    // The caption is right-aligned by default, inset from the right edge. It is centred when both
    // BS_CENTER bits are set, and left-inset when BS_LEFT is set alone. Example, at 96 DPI with a
    // 200-pixel box and a 60-pixel caption: right 130, centred 70, left 10.
    int x = size.cx - textWidth - inset;
    if ((style & BS_CENTER) == BS_CENTER) {
        x = (size.cx - textWidth) / 2;
    } else if ((style & BS_CENTER) == BS_LEFT) {
        x = inset;
    }
    const int top = scale.Scale(kCaptionTop);
    // Height is the unscaled font size plus the scaled extra, e.g. 12 + 3 = 15 at 96 DPI.
    const int height = fontSize + scale.Scale(kCaptionExtraHeight);
    Gdiplus::Graphics graphics(dc);
    {
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        // The frame runs through the middle of the caption's first line, and stops either side
        // of the caption.
        const Gdiplus::GraphicsState state = graphics.Save();
        // The caption's rectangle is excluded from the clip so that the frame breaks around the
        // text; restoring the saved state removes that clip before the text is drawn.
        if (textWidth > 0) {
            graphics.SetClip(Gdiplus::Rect(x, top, textWidth, height), Gdiplus::CombineModeExclude);
        }
        const auto frameTop = static_cast<float>(scale.Scale(kGroupBoxFrameTop));
        // Example at 96 DPI for a 200×100 box, with frameTop 5: the outer line is (0, 5, 199, 94)
        // and the inner one (1, 6, 197, 92).
        DrawTwoToneRim(graphics, {0, frameTop, w - 1, h - 1 - frameTop},
                       {1, frameTop + 1, w - 3, h - 3 - frameTop},
                       scale.Scale(kGroupBoxFrameCorner), Argb(0, 40), Argb(0xFFFFFF, 90),
                       scale.Scale(kFrameInnerCorner));
        graphics.Restore(state);
    }
    // An empty caption leaves the frame unbroken and draws no text; a font that cannot be made
    // also leaves the text out.
    if (caption.empty()) return;
    auto font = imaging::CreateFontByName(face, static_cast<float>(fontSize), record.FontStyle,
                                          Gdiplus::UnitPixel);
    if (!font) return;
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
    Gdiplus::StringFormat format;
    // The text is centred in the very rectangle cut out of the frame, so the text and the gap line
    // up.
    format.SetAlignment(Gdiplus::StringAlignmentCenter);
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    // The caption's colour is the box's text-colour property, read as a COLORREF.
    Gdiplus::SolidBrush brush(
        Gdiplus::Color(ToArgb(static_cast<COLORREF>(GetIntProperty(box, kTextColourProperty)))));
    graphics.DrawString(caption.c_str(), static_cast<int>(caption.size()), font.get(),
                        Gdiplus::RectF(static_cast<float>(x), static_cast<float>(top),
                                       static_cast<float>(textWidth), static_cast<float>(height)),
                        &format, &brush);
}

}  // namespace qinghe::skin
