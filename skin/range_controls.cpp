/*
 * Skins the trackbars, progress bars and up-down controls of a window the skin engine keeps a
 * record for. An installer finds each child of one class, adds a record for it to that window's
 * list and subclasses it. On each message the procedure looks the record up again and passes
 * whatever it does not answer to the next hook. Painting takes a snapshot of the skin behind the
 * control, draws the control over it with GDI+ and copies the whole window at once. Hover is
 * shared through the window record's PointedControl, HotControl and HotKind, which hold a single
 * hot control across all kinds, alongside each record's IsHot.
 */
#include "skin/range_controls.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>

#include "imaging/image.h"
#include "skin/control_lists.h"
#include "skin/control_pictures.h"
#include "skin/drawing.h"
#include "skin/engine_internal.h"
#include "skin/hover_tracking.h"
#include "skin/memory_dc_table.h"
#include "skin/veil.h"
#include "util/win/handles.h"
#include "util/win/window_subclass.h"

namespace qinghe::skin {

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
// Amounts in design units (96-DPI pixels), drawn at the scale of the control's window. The
// 1-pixel frame lines stay 1 pixel wide at every scale, as the window frame's do.
constexpr int kFrameCorner = 5;  // trackbar frames and progress bars
// Corner radii and sizes in design units; each is passed through the window's DisplayScale before
// use.
constexpr int kTrackbarInnerCorner = 3;
constexpr int kGrooveCorner = 1;
constexpr int kSelectionGroove = 4;   // the groove's depth when it shows a selection
constexpr int kHotThumb = 11;         // the ball under the mouse
constexpr int kDotThumb = 4;          // the dot otherwise
constexpr float kThumbMiddle = 1.5f;  // the thumb's middle below the channel's top
constexpr int kDotAtMax = 8;          // the dot moves on by this at the maximum
constexpr int kLineAtMax = 10;        // and the position line grows by this
constexpr int kPositionLine = 2;      // the position line's and the selection marker's width
constexpr int kProgressInnerCorner = 1;
constexpr int kProgressFillCorner = 3;
constexpr int kUpDownCorner = 3;

template <typename Record, typename Fill>
void RegisterEach(SkinEngine& engine, int windowIndex, HWND parent, const wchar_t* className,
                  std::vector<Record> SkinWindowRecord::*list, WNDPROC procedure, Fill fill) {
    // Does nothing unless the settings skin controls and the window has a record.
    if (!engine.Settings().SkinControls || !engine.Record(windowIndex)) return;
    ForEachChild(parent, className, [&](HWND control) {
        // A control that already carries this procedure is skipped, so running an installer again
        // adds only children that are new since the last run.
        if (HasHook(control, procedure)) return;
        auto& records = engine.Record(windowIndex)->*list;
        const int index = AppendControl(records, control);
        // The reference is taken after AppendControl, which returns the new 1-based number,
        // because growing a vector can move its elements. The record is filled from the window
        // style before the control is subclassed.
        Record& record = records[index - 1];
        fill(record, GetWindowLongPtrW(control, GWL_STYLE));
        SubclassControl(record, index, windowIndex, procedure);
    });
}

// Copies a finished snapshot of the control's whole window to its window DC.
void CopyToWindow(HWND control, HDC snapshot, SIZE size, std::optional<HDC> target = {}) {
    // A caller's DC, when given, receives the copy in place of the control's own window DC.
    if (target) {
        BitBlt(*target, 0, 0, size.cx, size.cy, snapshot, 0, 0, SRCCOPY);
        return;
    }
    WindowDc dc(control, true);
    BitBlt(dc.Get(), 0, 0, size.cx, size.cy, snapshot, 0, 0, SRCCOPY);
}

// Trackbars and progress bars draw their whole window from a snapshot of the skin, so a move, a
// paint and a non-client paint all redraw it, and the background is never erased. Answers those
// messages with `paint`; none for the others (a move also goes on to the previous procedure).
template <typename Paint>
std::optional<LRESULT> AnswerSnapshotPainting(HWND control, UINT message, WPARAM wParam,
                                              LPARAM lParam, Paint paint) {
    switch (message) {
        case WM_MOVE:
            paint();
            break;
        case WM_PAINT: {
            {
                PaintDc dc(control);
                paint();
            }
            return DefWindowProcW(control, message, wParam, lParam);
        }
        case WM_ERASEBKGND:
            // Returning 1 reports the background as erased, so no default erase paints over the
            // snapshot drawing.
            SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
            return 1;
        case WM_NCPAINT:
            // Not passing this on keeps the system from drawing the frame; paint already covers
            // the whole window.
            paint();
            return 1;
    }
    return std::nullopt;
}

}  // namespace

// --- Installers ---------------------------------------------------------------------------------

void SkinTrackbars(SkinEngine& engine, int windowIndex, HWND parent) {
    RegisterEach(engine, windowIndex, parent, TRACKBAR_CLASSW, &SkinWindowRecord::Trackbars,
                 TrackbarProc, [](TrackbarRecord& record, LONG_PTR style) {
                     // TBS_NOTICKS is tested first. TBS_TOP has the same value as TBS_LEFT, so it
                     // also covers vertical trackbars, and it wins over TBS_BOTH. A style with
                     // neither flag, ticks below or to the right, gets mode 1.
                     record.Vertical = (style & TBS_VERT) != 0;
                     if (style & TBS_NOTICKS) {
                         record.TickMode = 3;
                     } else if (style & TBS_TOP) {
                         record.TickMode = 0;
                     } else if (style & TBS_BOTH) {
                         record.TickMode = 2;
                     } else {
                         record.TickMode = 1;
                     }
                     record.SelectionRange = (style & TBS_ENABLESELRANGE) != 0;
                 });
}

void SkinProgressBars(SkinEngine& engine, int windowIndex, HWND parent) {
    RegisterEach(engine, windowIndex, parent, PROGRESS_CLASSW, &SkinWindowRecord::ProgressBars,
                 ProgressProc, [](ProgressRecord& record, LONG_PTR style) {
                     record.Vertical = (style & PBS_VERTICAL) != 0;
                 });
}

void SkinUpDowns(SkinEngine& engine, int windowIndex, HWND parent) {
    RegisterEach(
        engine, windowIndex, parent, UPDOWN_CLASSW, &SkinWindowRecord::UpDowns, UpDownProc,
        [](UpDownRecord& record, LONG_PTR style) { record.Horizontal = (style & UDS_HORZ) != 0; });
}

// --- Trackbars ----------------------------------------------------------------------------------

void PaintTrackbar(int windowIndex, int trackbarIndex) {
    // Returns without drawing when there is no engine or no window record, or when the number is
    // outside 1 to the trackbar count. Geometry comes from the control itself on each paint: its
    // position, maximum, channel rect and thumb rect.
    SkinEngine* engine = SkinEngine::Instance();
    SkinWindowRecord* window = engine ? engine->Record(windowIndex) : nullptr;
    if (!window || trackbarIndex < 1 ||
        trackbarIndex > static_cast<int>(window->Trackbars.size())) {
        return;
    }
    const TrackbarRecord& record = window->Trackbars[trackbarIndex - 1];
    const HWND control = record.Handle;
    const SkinSettings& settings = engine->Settings();
    const DisplayScale& scale = window->Scale;
    const auto s = [&scale](float designUnits) { return scale.Scale(designUnits); };
    const SIZE size = WindowSize(control);
    const auto W = static_cast<float>(size.cx);
    const auto H = static_cast<float>(size.cy);
    const auto pos = static_cast<float>(SendMessageW(control, TBM_GETPOS, 0, 0));
    const auto max = static_cast<float>(SendMessageW(control, TBM_GETRANGEMAX, 0, 0));
    // Exact equality: only a thumb at the range maximum moves the dot on and lengthens the line.
    const bool atMax = pos == max;
    RECT c{};
    SendMessageW(control, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&c));
    RECT t{};
    SendMessageW(control, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&t));
    // A vertical trackbar reports its channel as if it lay horizontally (left–right along it);
    // one that reports it standing up is turned to that form.
    if (record.Vertical && c.bottom - c.top > c.right - c.left)
        c = {c.top, c.left, c.bottom, c.right};

    BackgroundSnapshot snapshot = WindowSnapshot(control);
    // When no snapshot can be taken the window is left as it is.
    if (!snapshot) return;
    {
        Gdiplus::Graphics g(snapshot.Get());
        g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        // The frame is optional. Its body gradient runs across the bar's thickness: left to right
        // for a vertical bar, top to bottom for a horizontal one.
        if (settings.TrackbarFrame) {
            Gdiplus::GraphicsPath outer;
            AddRoundRect(outer, 0, 0, W - 1, H - 1, scale.Scale(kFrameCorner));
            Gdiplus::Pen rim(Argb(kBlack, 30), 1);
            g.DrawPath(&rim, &outer);
            Gdiplus::GraphicsPath inner;
            AddRoundRect(inner, 1, 1, W - 2, H - 2, scale.Scale(kTrackbarInnerCorner));
            auto body = record.Vertical
                            ? Gradient(0, 0, W - 1, 0, Argb(kWhite, 160), Argb(kBlack, 30))
                            : Gradient(0, 0, 0, H - 1, Argb(kWhite, 160), Argb(kBlack, 30));
            g.FillPath(&body, &inner);
        }

        const auto along = static_cast<float>(c.left);
        const auto length = static_cast<float>(c.right - c.left);
        const auto thickness = static_cast<float>(c.bottom - c.top);
        const int selectionDepth = scale.Scale(kSelectionGroove);
        // With a selection range the groove is narrower and centred in the channel: a channel from
        // 10 to 30 with a depth of 4 gives across = 10 + (20 − 4) / 2 = 18. Without one the groove
        // fills the channel from its top.
        const float across =
            record.SelectionRange
                ? static_cast<float>(c.top + (c.bottom - c.top - selectionDepth) / 2)
                : static_cast<float>(c.top);
        const float depth = record.SelectionRange ? static_cast<float>(selectionDepth) : thickness;
        const Gdiplus::RectF channel = record.Vertical
                                           ? Gdiplus::RectF(across, along, depth, length)
                                           : Gdiplus::RectF(along, across, length, depth);
        Gdiplus::GraphicsPath groove;
        AddRoundRect(groove, channel.X, channel.Y, channel.Width, channel.Height,
                     scale.Scale(kGrooveCorner));
        auto shade = record.Vertical
                         ? Gradient(channel.X, channel.Y, channel.X + channel.Width, channel.Y,
                                    Argb(kBlack, 50), Argb(kBlack, 30))
                         : Gradient(channel.X, channel.Y, channel.X, channel.Y + channel.Height,
                                    Argb(kBlack, 50), Argb(kBlack, 30));
        g.FillPath(&shade, &groove);
        const float c0 = across;

        // The thumb: a ball while the mouse is over the control, else a small dot, both centred
        // on the same line along the channel.
        const bool hot = record.IsHot;
        const float d = s(static_cast<float>(hot ? kHotThumb : kDotThumb));
        float tx = 0, ty = 0;
        // A hot ball is pushed 1 unit further for ticks on both sides and 2 for ticks on top or
        // left.
        const float shift = !hot                   ? 0.0f
                            : record.TickMode == 2 ? s(1)
                            : record.TickMode == 0 ? s(2)
                                                   : 0.0f;
        // At scale 1, a hot ball (d = 11) with tick mode 1 sits at c0 + 1.5 − 5.5 = c0 − 4; a dot
        // (d = 4) sits at c0 − 0.5.
        const float side = c0 + s(kThumbMiddle) - d / 2 + shift;
        // Only the dot moves on at the maximum, by 8 units; the ball stays at the thumb rect's
        // position.
        const float onward = !hot && atMax ? s(kDotAtMax) : 0.0f;
        if (record.Vertical) {
            tx = side;
            ty = static_cast<float>(t.top) + onward;
        } else {
            tx = static_cast<float>(t.left) + onward;
            ty = side;
        }
        Gdiplus::SolidBrush white(Argb(kWhite));
        // Three layers: a white disc, a gradient from clear white to translucent black over it,
        // then a 1-pixel rim.
        g.FillEllipse(&white, tx, ty, d, d);
        auto darkening = Gradient(tx, ty, tx, ty + d, Argb(kWhite, 0), Argb(kBlack, 90));
        g.FillEllipse(&darkening, tx, ty, d, d);
        Gdiplus::Pen rim(Argb(kBlack, 50), 1);
        g.DrawEllipse(&rim, tx, ty, d, d);

        // Both lines are rectangles outlined by a 1-pixel pen, one pixel wider than drawn.
        const float lineTop = c0 + s(1);
        const float lineWidth = s(kPositionLine) - 1;
        if (record.SelectionRange && max > 0) {
            const auto start = static_cast<float>(SendMessageW(control, TBM_GETSELSTART, 0, 0));
            const auto end = static_cast<float>(SendMessageW(control, TBM_GETSELEND, 0, 0));
            // The selection maps linearly onto the channel length against the maximum: length 200,
            // max 100, start 20 and end 50 give from = along + 40 and span = 60.
            const float from = along + start * length / max;
            const float span = (end - start) * length / max;
            Gdiplus::Pen marker(Argb(kWhite, 160), 1);
            if (record.Vertical) {
                g.DrawRectangle(&marker, lineTop, from, lineWidth, span);
            } else {
                g.DrawRectangle(&marker, from, lineTop, span, lineWidth);
            }
        }

        const float extra = atMax ? s(kLineAtMax) : 0.0f;
        Gdiplus::Pen line(Argb(settings.AccentColour, 200), 1);
        // Smoothing is turned off here so the 1-pixel outline of the position line falls on whole
        // pixels.
        g.SetSmoothingMode(Gdiplus::SmoothingModeNone);
        if (record.Vertical) {
            // The line runs from the channel start to one pixel before the thumb rect, plus 10
            // units at the maximum.
            g.DrawRectangle(&line, lineTop, along, lineWidth,
                            static_cast<float>(t.top - c.left - 1) + extra);
        } else {
            g.DrawRectangle(&line, along, lineTop, static_cast<float>(t.left - c.left - 1) + extra,
                            lineWidth);
        }
    }
    // The Graphics has gone out of scope by now, so the snapshot is complete when it is copied.
    CopyToWindow(control, snapshot.Get(), size);
}

LRESULT CALLBACK TrackbarProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    ControlOwner owner;
    TrackbarRecord* record = RecordOf(control, &SkinWindowRecord::Trackbars, owner);
    // A control with no record, for example once its window record is gone, is passed straight to
    // the next hook.
    if (!record) return CallNextHook(control, message, wParam, lParam);
    auto paint = [&] { PaintTrackbar(owner.windowIndex, owner.index); };
    if (auto answer = AnswerSnapshotPainting(control, message, wParam, lParam, paint)) {
        return *answer;
    }
    switch (message) {
        case WM_MOUSEMOVE: {
            // Asks for a WM_MOUSELEAVE so the hot state can be cleared when the pointer leaves.
            RequestMouseLeave(control);
            SkinWindowRecord& window = *owner.window;
            window.PointedControl = owner.index;
            // Repaints only when the hot control changes, not on every move. HotKind keeps
            // trackbar 2 apart from up-down 2, which shares its number.
            if (window.HotControl != window.PointedControl || window.HotKind != kHotTrackbar) {
                // IsHot is set before painting because PaintTrackbar reads it to choose ball or
                // dot.
                record->IsHot = true;
                PaintTrackbar(owner.windowIndex, owner.index);
                window.HotControl = window.PointedControl;
                window.HotKind = kHotTrackbar;
            }
            break;
        }
        case WM_MOUSELEAVE:
            owner.window->HotControl = 0;
            record->IsHot = false;
            PaintTrackbar(owner.windowIndex, owner.index);
            break;
    }
    return CallNextHook(control, message, wParam, lParam);
}

// --- Progress bars ------------------------------------------------------------------------------

ProgressFill ComputeProgressFill(int position, int low, int high, SIZE size, bool vertical) {
    // A range with no span gives no fill, with top set to the full height.
    const double span = static_cast<double>(high) - low;
    if (span == 0) return {0, size.cy};
    // Measured from the low end, so that a range starting above 0 fills in proportion.
    const double done = static_cast<double>(position) - low;
    if (vertical) {
        // The fill grows up from the bottom edge: height 80, range 0–100 and position 25 give step
        // 0.8, length 20 and top 60.
        const double step = size.cy / span;
        const auto length = static_cast<int>(
            std::clamp(std::trunc(done * step), 0.0, static_cast<double>(size.cy)));
        const auto top = static_cast<int>(
            std::clamp(std::trunc(size.cy - step * done), 0.0, static_cast<double>(size.cy)));
        return {length, top};
    }
    // With width 200, range 20–120 and position 70, done is 50 and the length is trunc(50 × 2) =
    // 100.
    const auto length = static_cast<int>(
        std::clamp(std::trunc(done * (size.cx / span)), 0.0, static_cast<double>(size.cx)));
    return {length, 0};
}

void PaintProgressBar(int windowIndex, int progressIndex, std::optional<HDC> target) {
    // Same lookup and early returns as PaintTrackbar, but the frame is always drawn here, with no
    // setting.
    SkinEngine* engine = SkinEngine::Instance();
    SkinWindowRecord* window = engine ? engine->Record(windowIndex) : nullptr;
    if (!window || progressIndex < 1 ||
        progressIndex > static_cast<int>(window->ProgressBars.size())) {
        return;
    }
    const ProgressRecord& record = window->ProgressBars[progressIndex - 1];
    const HWND control = record.Handle;
    const COLORREF accent = engine->Settings().AccentColour;
    const DisplayScale& scale = window->Scale;
    const SIZE size = WindowSize(control);
    const auto W = static_cast<float>(size.cx);
    const auto H = static_cast<float>(size.cy);

    BackgroundSnapshot snapshot = WindowSnapshot(control);
    if (!snapshot) return;
    {
        Gdiplus::Graphics g(snapshot.Get());
        g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        Gdiplus::GraphicsPath outer;
        AddRoundRect(outer, 0, 0, W - 1, H - 1, scale.Scale(kFrameCorner));
        Gdiplus::Pen rim(Argb(kBlack, 50), 1);
        g.DrawPath(&rim, &outer);
        Gdiplus::GraphicsPath inner;
        AddRoundRect(inner, 1, 1, W - 2, H - 2, scale.Scale(kProgressInnerCorner));
        auto body = record.Vertical ? Gradient(0, 0, W - 1, 0, Argb(kWhite, 160), Argb(kBlack, 30))
                                    : Gradient(0, 0, 0, H - 1, Argb(kWhite, 160), Argb(kBlack, 30));
        g.FillPath(&body, &inner);

        const auto position = static_cast<int>(SendMessageW(control, PBM_GETPOS, 0, 0));
        PBRANGE range{};
        // Passing TRUE fills the PBRANGE with both limits.
        SendMessageW(control, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
        const ProgressFill fill =
            ComputeProgressFill(position, range.iLow, range.iHigh, size, record.Vertical);
        // An empty fill draws nothing over the frame.
        if (fill.length > 0) {
            const Gdiplus::RectF box =
                record.Vertical ? Gdiplus::RectF(0, static_cast<float>(fill.top), W,
                                                 static_cast<float>(fill.length))
                                : Gdiplus::RectF(0, 0, static_cast<float>(fill.length), H);
            // The brush runs across the fill's thickness, from translucent white to the accent
            // colour: top to bottom for a horizontal bar, left to right for a vertical one.
            const Gdiplus::PointF to =
                record.Vertical ? Gdiplus::PointF(W - 1, box.Y) : Gdiplus::PointF(0, H - 1);
            Gdiplus::LinearGradientBrush brush(Gdiplus::PointF(0, box.Y), to, Argb(kWhite, 90),
                                               Argb(accent));
            Gdiplus::GraphicsPath filled;
            // The fill is inset by 1 pixel and shortened by 3 so it stays inside the frame's
            // 1-pixel rim.
            AddRoundRect(filled, box.X + 1, box.Y + 1, box.Width - 3, box.Height - 3,
                         scale.Scale(kProgressFillCorner));
            g.FillPath(&brush, &filled);
            Gdiplus::Pen edge(Argb(accent, 150), 1);
            g.DrawPath(&edge, &filled);
        }
    }
    // ProgressProc never passes a target, so its paints always go to the window DC.
    CopyToWindow(control, snapshot.Get(), size, target);
}

LRESULT CALLBACK ProgressProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    ControlOwner owner;
    ProgressRecord* record = RecordOf(control, &SkinWindowRecord::ProgressBars, owner);
    if (!record) return CallNextHook(control, message, wParam, lParam);
    auto paint = [&] { PaintProgressBar(owner.windowIndex, owner.index); };
    if (auto answer = AnswerSnapshotPainting(control, message, wParam, lParam, paint)) {
        return *answer;
    }
    return CallNextHook(control, message, wParam, lParam);
}

// --- Up-down controls ---------------------------------------------------------------------------

void PaintUpDown(int windowIndex, int upDownIndex, std::optional<bool> hot,
                 std::optional<bool> pressed, std::optional<LPARAM> pointer) {
    // Each optional argument overrides the record's stored value for this paint only. This lets
    // UpDownProc paint the new hot state and pointer before storing them.
    SkinEngine* engine = SkinEngine::Instance();
    SkinWindowRecord* window = engine ? engine->Record(windowIndex) : nullptr;
    if (!window || upDownIndex < 1 || upDownIndex > static_cast<int>(window->UpDowns.size())) {
        return;
    }
    const UpDownRecord& record = window->UpDowns[upDownIndex - 1];
    const HWND control = record.Handle;
    const COLORREF accent = engine->Settings().AccentColour;
    const DisplayScale& scale = window->Scale;
    const int corner = scale.Scale(kUpDownCorner);
    const bool isHot = hot.value_or(record.IsHot);
    const bool isPressed = pressed.value_or(record.MouseDown);
    const POINT p = PointerFrom(pointer.value_or(record.LastPoint));
    const SIZE size = WindowSize(control);
    const bool horizontal = record.Horizontal;
    // o and q are the size of one half: the left and right halves are o wide for a horizontal
    // control, and the top and bottom halves are q high otherwise.
    const int o = horizontal ? size.cx / 2 : size.cx;
    const int q = horizontal ? size.cy : size.cy / 2;
    // Only a hot control has a lit half: the one under the pointer.
    int litHalf = 0;
    // For a vertical control 40 high, q is 20, so a pointer at y = 25 lights half 2 (the lower
    // one) and y = 20 lights half 1.
    if (isHot) litHalf = (horizontal ? p.x > o : p.y > q) ? 2 : 1;

    BackgroundSnapshot snapshot = WindowSnapshot(control);
    if (!snapshot) return;
    {
        Gdiplus::Graphics g(snapshot.Get());
        g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        g.SetCompositingQuality(Gdiplus::CompositingQualityHighQuality);
        const auto W = static_cast<float>(size.cx);
        const auto H = static_cast<float>(size.cy);
        const auto O = static_cast<float>(o);
        const auto P = static_cast<float>(q);
        Gdiplus::GraphicsPath body;
        AddRoundRect(body, 0, 0, W - 1, H - 1, corner);
        Gdiplus::SolidBrush veil(Argb(kWhite, 160));
        // A translucent white veil covers the whole body first, under both halves.
        g.FillPath(&veil, &body);

        for (int half = 1; half <= 2; ++half) {
            Gdiplus::GraphicsPath shape;
            Gdiplus::PointF from, to;
            Gdiplus::RectF box;
            if (half == 1) {
                box = Gdiplus::RectF(0, 0, O - 1, P - 1);
                from = {0, 0};
                to = horizontal ? Gdiplus::PointF(O - 1, 0) : Gdiplus::PointF(0, P - 1);
            } else if (horizontal) {
                box = Gdiplus::RectF(O, 0, O - 1, P - 1);
                from = {O - 1, 0};
                to = {W, 0};
            } else {
                box = Gdiplus::RectF(0, P, O - 1, P - 1);
                from = {0, P};
                to = {0, H};
            }
            AddRoundRect(shape, box.X, box.Y, box.Width, box.Height, corner);
            // A half is lit only when it is litHalf, and litHalf stays 0 unless the control is
            // hot.
            const bool lit = (isHot || isPressed) && half == litHalf;
            Gdiplus::Color penColour = lit ? Argb(accent, 200) : Argb(kBlack, 100);
            Gdiplus::Color top, bottom;
            if (lit) {
                // Pressed reverses the lit gradient, running from accent to white instead of white
                // to accent.
                top = isPressed ? Argb(accent, 100) : Argb(kWhite, 100);
                bottom = isPressed ? Argb(kWhite, 150) : Argb(accent, 150);
            } else {
                // An unlit upper half of a vertical control starts brighter (alpha 60) than any
                // other unlit half (alpha 20).
                top = Argb(kWhite, (!horizontal && half == 1) ? 60 : 20);
                bottom = Argb(accent, 100);
            }
            Gdiplus::LinearGradientBrush fill(from, to, top, bottom);
            g.FillPath(&fill, &shape);
            const ControlPictureSet& pictures = engine->ControlPictures();
            // The arrow picture is chosen by orientation and half: left and right, or up and down.
            const imaging::Image& arrow =
                (horizontal ? (half == 1 ? pictures.arrowLeft : pictures.arrowRight)
                            : (half == 1 ? pictures.arrowUp : pictures.arrowDown))
                    .Decoded();
            if (arrow) {
                const auto aw = static_cast<float>(scale.Scale(arrow.Width()));
                const auto ah = static_cast<float>(scale.Scale(arrow.Height()));
                // Centred in the half after scaling, with width + 1 as the half's span: a box 19
                // wide at X 0 and an arrow 8 wide give floor((20 − 8) / 2) = 6.
                DrawImageAtScale(g, arrow.Native(), std::floor(box.X + (box.Width + 1 - aw) / 2),
                                 std::floor(box.Y + (box.Height + 1 - ah) / 2), scale);
            }
            // The outline is drawn last, so it lies over both the fill and the arrow.
            Gdiplus::Pen pen(penColour, 1);
            g.DrawPath(&pen, &shape);
        }
    }
    CopyToWindow(control, snapshot.Get(), size);
}

LRESULT CALLBACK UpDownProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    ControlOwner owner;
    UpDownRecord* record = RecordOf(control, &SkinWindowRecord::UpDowns, owner);
    if (!record) return CallNextHook(control, message, wParam, lParam);
    switch (message) {
        case WM_MOVE:
            PaintUpDown(owner.windowIndex, owner.index);
            break;
        case WM_PAINT:
            PaintUpDown(owner.windowIndex, owner.index);
            return DefWindowProcW(control, message, wParam, lParam);
        case WM_ERASEBKGND:
            SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
            return 1;
        case WM_NCPAINT:
            // Unlike the snapshot controls, the non-client area is not repainted here; the message
            // is simply swallowed.
            return 1;
        case WM_MOUSEMOVE: {
            RequestMouseLeave(control);
            SkinWindowRecord& window = *owner.window;
            window.PointedControl = owner.index;
            const SIZE size = WindowSize(control);
            const POINT p = PointerFrom(lParam);
            // HotHalf only detects change: 1 past the middle and 0 otherwise, so crossing the
            // middle repaints even while the control stays hot.
            const int half =
                record->Horizontal ? (p.x > size.cx / 2 ? 1 : 0) : (p.y > size.cy / 2 ? 1 : 0);
            if (window.HotControl != window.PointedControl || window.HotKind != kHotUpDown ||
                half != record->HotHalf) {
                // Paints with hot set and the new pointer before the record is updated, using the
                // overrides instead of the stored values.
                PaintUpDown(owner.windowIndex, owner.index, true, std::nullopt, lParam);
                record->IsHot = true;
                window.HotControl = window.PointedControl;
                window.HotKind = kHotUpDown;
                record->HotHalf = half;
            }
            break;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
            // Only stored here; the pressed look shows on the next paint that uses the record's
            // values.
            record->MouseDown = message == WM_LBUTTONDOWN;
            record->LastPoint = lParam;
            break;
        case WM_MOUSELEAVE:
            owner.window->HotControl = 0;
            record->IsHot = false;
            // Paints with hot cleared, so no half is lit.
            PaintUpDown(owner.windowIndex, owner.index, false);
            break;
    }
    return CallNextHook(control, message, wParam, lParam);
}

}  // namespace qinghe::skin
