/*
 * Hooks the Static children of a skinned window and repaints them over the skin. It also hooks
 * generic child windows such as toolbars, whose plain background is swapped for the skin.
 * SkinStatics records each new static in the owning window's Statics list with its font, kind and
 * image placement, grows text statics that the skin's type would cut off, and subclasses them with
 * StaticProc. StaticProc and PaintStatic find the record through the control's window properties
 * and draw text, bitmap or icon into a snapshot of the skin behind the control, then copy it out.
 * SkinGenericChild and GenericChildProc let the window paint itself first, then merge its pixels,
 * minus its key colour, over the skin.
 */
#include "skin/static_controls.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "imaging/fonts.h"
#include "skin/control_colours.h"
#include "skin/control_fonts.h"
#include "skin/control_lists.h"
#include "skin/drawing.h"
#include "skin/engine_internal.h"
#include "skin/group_panels.h"
#include "skin/memory_dc_table.h"
#include "skin/repaint_notices.h"
#include "skin/veil.h"
#include "skin/window_class.h"
#include "skin/window_properties.h"
#include "util/win/handles.h"
#include "util/win/win32_check.h"
#include "util/win/window_subclass.h"
#include "util/win/window_text.h"

namespace qinghe::skin {

namespace {

// Kind codes kept in StaticRecord::StaticKind; text is the fallback for any style that is neither
// icon nor bitmap.
enum StaticKindCode : int { kTextStatic = 1, kBitmapStatic = 2, kIconStatic = 3 };

// Looks the record up through the control's window properties and fills `owner`, whose windowIndex
// and index StaticProc later hands to PaintStatic; null when the control has no record.
StaticRecord* StaticOf(HWND control, ControlOwner& owner) {
    return RecordOf(control, &SkinWindowRecord::Statics, owner);
}

GenericChildRecord* GenericChildOf(HWND window, ControlOwner& owner) {
    // Generic children keep their indices under their own pair of properties, the same pair
    // SkinGenericChild passes to SubclassControl; with no owner window the result is null.
    owner = OwnerOf(window, kGenericIndexProperty, kGenericOwnerIndexProperty);
    return owner.window ? RecordAt(owner.window->GenericChildren, owner.index, window) : nullptr;
}

// Null when the static holds no bitmap.
HBITMAP StaticBitmap(HWND control) {
    return reinterpret_cast<HBITMAP>(SendMessageW(control, STM_GETIMAGE, IMAGE_BITMAP, 0));
}

HICON StaticIcon(HWND control) {
    return reinterpret_cast<HICON>(SendMessageW(control, STM_GETICON, 0, 0));
}

// Whether the static shows anything the skin can draw: an image, or text that is not blank.
bool HasOwnContent(HWND control, const StaticRecord& record) {
    // An icon static counts only its icon. A bitmap static counts either image, because
    // PaintStatic falls through to its icon branch when the bitmap is null.
    if (record.StaticKind == kIconStatic) return StaticIcon(control) != nullptr;
    if (record.StaticKind == kBitmapStatic) {
        return StaticBitmap(control) != nullptr || StaticIcon(control) != nullptr;
    }
    // Empty text, or text made only of spaces, counts as no content, so StaticProc lets the system
    // static paint it into the skin snapshot.
    const std::wstring text = WindowTextOf(control);
    return std::any_of(text.begin(), text.end(), [](wchar_t c) { return c != L' '; });
}

// Draws a bitmap or icon of `size` into `dc` (client size `area`) in the static's placement.
template <typename Draw>
void PlaceImage(int imageAlign, SIZE size, SIZE area, Draw draw) {
    // ImageAlign codes come from SkinStatics: 3 stretches over the whole client, 2 centres, 1 puts
    // the image in the bottom-right corner, and any other value puts it top-left at natural size.
    // Centring a 32×32 icon in a 100×40 client gives (34, 4). An image larger than the client gets
    // negative offsets.
    switch (imageAlign) {
        case 3:
            draw(0, 0, area.cx, area.cy);
            break;
        case 2:
            draw((area.cx - size.cx) / 2, (area.cy - size.cy) / 2, size.cx, size.cy);
            break;
        case 1:
            draw(area.cx - size.cx, area.cy - size.cy, size.cx, size.cy);
            break;
        default:
            draw(0, 0, size.cx, size.cy);
            break;
    }
}

// Child windows are clipped out of the window DC, so the copy does not paint over them.
void CopyToClient(HWND control, HDC source, SIZE size) {
    WindowDc dc(control);
    ExcludeChildWindows(dc.Get(), control);
    BitBlt(dc.Get(), 0, 0, size.cx, size.cy, source, 0, 0, SRCCOPY);
}

// The text is laid out in the control's own box, the width it is drawn in: a line laid out
// wider would run past the control's edge and lose its last characters there.
Gdiplus::RectF TextBox(SIZE area) {
    return Gdiplus::RectF(0, 0, static_cast<float>(area.cx), static_cast<float>(area.cy));
}

// Shared by the measuring and the drawing: black text on a white halo blurred by 4, in the
// static's recorded font. If the two used different styles, the room MakeRoomForText makes would
// not match what PaintStatic draws.
HaloTextStyle TextStyle(const StaticRecord& record) {
    return {.textColour = 0,
            .haloColour = 0xFFFFFF,
            .blurFactor = 4,
            .face = record.FontFace,
            .fontStyle = record.FontStyle,
            .size = static_cast<float>(record.FontSize),
            .typographic = true};
}

// Measures the control's current text in the recorded font, wrapped at `width` with a practically
// unbounded height, and rounds both sides up: a measured 117.3×27.6 gives 118×28. The result is
// 0×0 when the font or the memory DC cannot be made.
SIZE LaidOutTextSize(const StaticRecord& record, HWND control, int width) {
    const HaloTextStyle style = TextStyle(record);
    auto font =
        imaging::CreateFontByName(*style.face, *style.size, style.fontStyle, Gdiplus::UnitPixel);
    if (!font) return {0, 0};
    // The memory DC only gives GDI+ a device to measure against; nothing is drawn in it.
    UniqueMemoryDc dc(Win32Checked(CreateCompatibleDC(nullptr), "CreateCompatibleDC"));
    if (!dc) return {0, 0};
    Gdiplus::Graphics graphics(dc.Get());
    // The typographic format matches the style's .typographic flag, so the measure follows the
    // same layout rules as the drawing.
    Gdiplus::StringFormat format(Gdiplus::StringFormat::GenericTypographic());
    const std::wstring text = WindowTextOf(control);
    Gdiplus::RectF bounds;
    graphics.MeasureString(text.c_str(), static_cast<int>(text.size()), font.get(),
                           Gdiplus::RectF(0, 0, static_cast<float>(width), 1e6f), &format, &bounds);
    return {static_cast<LONG>(std::ceil(bounds.Width)),
            static_cast<LONG>(std::ceil(bounds.Height))};
}

// The system sized a message box's text for its own way of setting type; the skin's may need
// another line. The text then grows by what it lacks, and the box with it, so that nothing is
// cut off at the bottom; the buttons under the text move down with it.
void MakeRoomForText(HWND control, const StaticRecord& record) {
    RECT client{};
    GetClientRect(control, &client);
    // Pixels the skin's layout needs beyond the client height: text measured 52 tall in a 39-pixel
    // client gives 13. Zero or less means the text fits and nothing moves.
    const int missing = LaidOutTextSize(record, control, client.right).cy - client.bottom;
    if (missing <= 0) return;
    const HWND parent = GetParent(control);
    RECT place{};
    GetWindowRect(control, &place);
    // Screen coordinates become the parent's client coordinates, which SetWindowPos and the
    // sibling test below both use.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
    // Only the height grows; the top-left corner stays where it is.
    SetWindowPos(control, nullptr, 0, 0, place.right - place.left,
                 place.bottom - place.top + missing, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Siblings and the parent move only when the parent has the system dialog class "#32770".
    // Under any other parent, only the static grows.
    if (!IsClass(parent, L"#32770")) return;
    for (HWND sibling = GetWindow(parent, GW_CHILD); sibling;
         sibling = GetWindow(sibling, GW_HWNDNEXT)) {
        RECT r{};
        GetWindowRect(sibling, &r);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        // What lies below the text's middle (the buttons; not the icon beside it) moves.
        if (sibling != control && r.top >= (place.top + place.bottom) / 2)
            SetWindowPos(sibling, nullptr, r.left, r.top + missing, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The dialog grows by the same amount, so the siblings moved down stay inside it.
    RECT box{};
    GetWindowRect(parent, &box);
    SetWindowPos(parent, nullptr, 0, 0, box.right - box.left, box.bottom - box.top + missing,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Classes that paint into a DC they are given and can have their plain background keyed out.
constexpr const wchar_t* kKeyedClasses[] = {L"SysMonthCal32",   L"SysTabControl32",
                                            L"ToolbarWindow32", L"msctls_statusbar32",
                                            L"Button",          L"msctls_trackbar32"};

}  // namespace

// --- Static controls ----------------------------------------------------------------------------

void SkinStatics(SkinEngine& engine, int windowIndex, HWND parent) {
    // Nothing is hooked when control skinning is off or the window index has no record.
    if (!engine.Settings().SkinControls || !engine.Record(windowIndex)) return;
    for (HWND control = FindWindowExW(parent, nullptr, L"Static", nullptr); control;
         control = FindWindowExW(parent, control, L"Static", nullptr)) {
        SkinWindowRecord& window = *engine.Record(windowIndex);
        // A static that is already recorded is skipped, so calling this again for the same parent
        // picks up only new statics.
        if (FindControl(window.Statics, control)) continue;
        const int index = AppendControl(window.Statics, control);
        // AppendControl returns a 1-based index. The same index goes to SubclassControl and comes
        // back later as owner.index.
        StaticRecord& record = window.Statics[index - 1];
        ControlFont font = GetControlFont(control);
        // The parent's font is the fallback, then the named default face and 12 pixels when
        // neither window gives a face or size.
        if (font.face.empty()) font = GetControlFont(parent);
        record.FontFace = font.face.empty() ? L"宋体" : font.face;
        record.FontSize = font.size == 0 ? 12 : font.size;
        record.FontStyle = font.style;
        const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
        // The icon test comes first, so a style whose low bits are all of 0xF counts as icon
        // rather than bitmap.
        if ((style & 0x3) == 0x3) {
            record.StaticKind = kIconStatic;
        } else if ((style & 0xE) == 0xE) {
            record.StaticKind = kBitmapStatic;
        } else {
            record.StaticKind = kTextStatic;
        }
        if (record.StaticKind != kTextStatic) {
            // Placement applies to picture statics only, and the first match wins: the
            // centre-image style gives 2, bit 0x40 gives 3 (stretch), right-justify gives 1. With
            // none of them set, ImageAlign keeps the value it had.
            if (style & SS_CENTERIMAGE) {
                record.ImageAlign = 2;
            } else if (style & 0x40) {
                record.ImageAlign = 3;
            } else if (style & SS_RIGHTJUST) {
                record.ImageAlign = 1;
            }
        }
        // Only text statics can need more room; pictures are placed within, or stretched to, their
        // client area.
        if (record.StaticKind == kTextStatic) MakeRoomForText(control, record);
        SubclassControl(record, index, windowIndex, StaticProc);
    }
}

// Gives a size only for recorded text statics, measured at the current client width, the same
// width MakeRoomForText uses.
SIZE StaticTextExtent(HWND control) {
    ControlOwner owner;
    const StaticRecord* record = StaticOf(control, owner);
    if (!record || record->StaticKind != kTextStatic) return {0, 0};
    RECT client{};
    GetClientRect(control, &client);
    return LaidOutTextSize(*record, control, client.right);
}

void PaintStatic(int windowIndex, int staticIndex) {
    SkinEngine* engine = SkinEngine::Instance();
    SkinWindowRecord* window = engine ? engine->Record(windowIndex) : nullptr;
    // staticIndex is 1-based. An index out of range, or a missing engine or window record, draws
    // nothing.
    if (!window || staticIndex < 1 || staticIndex > static_cast<int>(window->Statics.size())) {
        return;
    }
    // A copy of the record, so the drawing below works from values taken at this moment.
    const StaticRecord record = window->Statics[staticIndex - 1];
    const HWND control = record.Handle;
    RECT client{};
    GetClientRect(control, &client);
    const SIZE area{client.right, client.bottom};
    // Everything is drawn into this snapshot of the skin behind the client area, then copied out
    // in one piece. Without a snapshot, nothing is drawn.
    BackgroundSnapshot snapshot(control, client);
    if (!snapshot.Get()) return;
    HDC dc = snapshot.Get();
    if (record.StaticKind == kTextStatic) {
        Gdiplus::Graphics g(dc);
        DrawHaloText(g, WindowTextOf(control), TextBox(area), TextStyle(record));
    } else if (HBITMAP bitmap =
                   record.StaticKind == kBitmapStatic ? StaticBitmap(control) : nullptr) {
        BITMAP info{};
        UniqueMemoryDc source(Win32Checked(CreateCompatibleDC(dc), "CreateCompatibleDC"));
        // Without its size or a DC to copy from, the bitmap is left out and the background shows.
        if (source && Win32Checked(GetObjectW(bitmap, sizeof info, &info), "GetObjectW")) {
            SelectedObject selected(source.Get(), bitmap);
            PlaceImage(record.ImageAlign, {info.bmWidth, info.bmHeight}, area,
                       [&](int x, int y, int w, int h) {
                           // HALFTONE keeps a stretched bitmap smooth. With ImageAlign 3, a 16×16
                           // bitmap in a 64×32 client is drawn at 64×32.
                           SetStretchBltMode(dc, HALFTONE);
                           StretchBlt(dc, x, y, w, h, source.Get(), 0, 0, info.bmWidth,
                                      info.bmHeight, SRCCOPY);
                       });
        }
    } else if (HICON icon = StaticIcon(control)) {
        // An icon static draws at natural size at (0, 0) for every ImageAlign except 3, which
        // stretches the icon to the client.
        if (record.StaticKind == kIconStatic) {
            if (record.ImageAlign == 3) {
                DrawIconEx(dc, 0, 0, icon, area.cx, area.cy, 0, nullptr, DI_NORMAL);
            } else {
                DrawIcon(dc, 0, 0, icon);
            }
        } else {
            // A bitmap static that shows an icon takes its size from the icon's mask. It keeps the
            // system icon size when GetIconInfo fails.
            ICONINFO iconInfo{};
            SIZE size{GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)};
            if (GetIconInfo(icon, &iconInfo)) {
                const UniqueBitmap colour(iconInfo.hbmColor);  // the copies GetIconInfo made
                const UniqueBitmap maskBits(iconInfo.hbmMask);
                BITMAP mask{};
                GetObjectW(maskBits.Get(), sizeof mask, &mask);
                // An icon without a colour bitmap keeps its AND and XOR masks stacked in one
                // bitmap of double height, hence the halving: a 32×64 mask gives 32×32.
                size = {mask.bmWidth, colour ? mask.bmHeight : mask.bmHeight / 2};
            }
            PlaceImage(record.ImageAlign, size, area, [&](int x, int y, int w, int h) {
                DrawIconEx(dc, x, y, icon, w, h, 0, nullptr, DI_NORMAL);
            });
        }
    }
    // Once the snapshot exists, it is copied out whether text, an image or only the bare skin was
    // drawn.
    CopyToClient(control, dc, area);
}

LRESULT CALLBACK StaticProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    ControlOwner owner;
    StaticRecord* record = StaticOf(control, owner);
    // Messages for a control without a record go straight to the next handler.
    if (!record) return CallNextHook(control, message, wParam, lParam);

    switch (message) {
        case WM_DESTROY:
            // The control's brush goes with the window.
            DeleteControlBrush(control);
            break;
        case WM_MOVE:
            // After a move, a different part of the skin lies behind the control, so the whole
            // control is invalidated with erasing.
            InvalidateRect(control, nullptr, TRUE);
            break;
        case WM_SETTEXT: {
            // The system static draws the new text its own way at once; the skin's look follows.
            const LRESULT result = CallNextHook(control, message, wParam, lParam);
            // Only a visible static is repainted; `owner` carries the two indices PaintStatic
            // needs.
            if (IsWindowVisible(control)) PaintStatic(owner.windowIndex, owner.index);
            return result;
        }
        case WM_ERASEBKGND: {
            const auto dc = reinterpret_cast<HDC>(wParam);
            // Nothing is erased, and returning 1 reports the erase as done. The DC is only set up
            // for transparent text in the colour held in the control's text-colour property.
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, static_cast<COLORREF>(GetIntProperty(control, kTextColourProperty)));
            return 1;
        }
        case WM_PAINT: {
            {
                // The inner block closes the PaintDc before DefWindowProcW runs.
                PaintDc paint(control);
                if (HasOwnContent(control, *record)) {
                    PaintStatic(owner.windowIndex, owner.index);
                } else if (record->StaticKind != kTextStatic) {
                    // A picture static without a picture has nothing to draw but its ground,
                    // which would cover the skin: the skin alone shows.
                    RECT client{};
                    GetClientRect(control, &client);
                    BackgroundSnapshot snapshot(control, client);
                    if (snapshot.Get()) {
                        BitBlt(paint.Get(), 0, 0, client.right, client.bottom, snapshot.Get(), 0, 0,
                               SRCCOPY);
                    }
                } else {
                    // A text static without content lets the system static paint into the skin
                    // snapshot through the DC in wParam, so the system's drawing lands on the skin
                    // before the result is copied to the screen.
                    RECT client{};
                    GetClientRect(control, &client);
                    BackgroundSnapshot snapshot(control, client);
                    if (snapshot.Get()) {
                        CallNextHook(control, WM_PAINT, reinterpret_cast<WPARAM>(snapshot.Get()),
                                     0);
                        BitBlt(paint.Get(), 0, 0, client.right, client.bottom, snapshot.Get(), 0, 0,
                               SRCCOPY);
                    }
                }
            }
            return DefWindowProcW(control, message, wParam, lParam);
        }
    }
    return CallNextHook(control, message, wParam, lParam);
}

// --- Generic child windows ----------------------------------------------------------------------

void SkinToolbars(SkinEngine& engine, int windowIndex, HWND parent) {
    // Same guard as SkinStatics. Each toolbar child gets the button-face key colour, no tint and
    // no tint alpha.
    if (!engine.Settings().SkinControls || !engine.Record(windowIndex)) return;
    ForEachChild(parent, L"ToolbarWindow32", [&](HWND toolbar) {
        SkinGenericChild(engine, toolbar, std::nullopt, 0, std::nullopt);
    });
}

void SkinGenericChild(SkinEngine& engine, HWND window, std::optional<COLORREF> keyColour,
                      COLORREF tint, std::optional<BYTE> tintAlpha) {
    // The owner is the skinned window OwningWindowIndex finds from the parent. Nothing is done
    // without an owner record, or when the child is already recorded.
    const int windowIndex = OwningWindowIndex(engine, GetParent(window));
    SkinWindowRecord* owner = engine.Record(windowIndex);
    if (!owner || FindControl(owner->GenericChildren, window)) return;
    const int index = AppendControl(owner->GenericChildren, window);
    GenericChildRecord& record = owner->GenericChildren[index - 1];
    // The key is the colour the window's unpainted background shows; without one given, the
    // system's button-face colour is used.
    record.KeyColour = keyColour.value_or(GetSysColor(COLOR_BTNFACE));
    SubclassControl(record, index, windowIndex, GenericChildProc, kGenericIndexProperty,
                    kGenericOwnerIndexProperty);
    // Only a window that has a child at this moment becomes a group panel; children added later do
    // not change that.
    if (GetWindow(window, GW_CHILD)) {
        RegisterGroupPanel(
            engine, window,
            {.painted = false, .tint = tint, .tintAlpha = tintAlpha, .border = false});
    }
}

LRESULT CALLBACK GenericChildProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ControlOwner owner;
    GenericChildRecord* record = GenericChildOf(window, owner);
    // Every path that does not return its own value ends in passOn with the original message.
    auto passOn = [&] { return CallNextHook(window, message, wParam, lParam); };
    if (!record) return passOn();
    const SkinSettings& settings = owner.engine->Settings();
    const bool transparent = TransparentMode(*owner.engine);
    const COLORREF key = record->KeyColour;

    switch (message) {
        case WM_PAINT: {
            // With control skinning off, painting is left entirely to the window.
            if (!settings.SkinControls) break;
            const bool keyed =
                std::any_of(std::begin(kKeyedClasses), std::end(kKeyedClasses),
                            [&](const wchar_t* name) { return IsClass(window, name); });
            // A keyed class paints wholly off screen. Its own snapshot is filled with the key, the
            // window paints into it, and the non-key pixels are merged over the veiled skin before
            // one copy to the screen.
            if (keyed) {
                RECT client{};
                GetClientRect(window, &client);
                {
                    PaintDc paint(window);
                    BackgroundSnapshot own(window, client);
                    BackgroundSnapshot veiled = VeiledSnapshot(window);
                    if (own.Get() && veiled.Get()) {
                        // What the window leaves unpainted stays in its key colour and drops out.
                        UniqueBrush plain(CreateSolidBrush(key));
                        FillRect(own.Get(), &client, plain.Get());
                        // The window gets its DC through wParam; the classes listed in
                        // kKeyedClasses draw into that DC instead of the screen.
                        CallNextHook(window, WM_PAINT, reinterpret_cast<WPARAM>(own.Get()), 0);
                        CopyKeyed(veiled.Get(), 0, 0, client.right, client.bottom, own.Get(), 0, 0,
                                  key);
                        BitBlt(paint.Get(), 0, 0, client.right, client.bottom, veiled.Get(), 0, 0,
                               SRCCOPY);
                    }
                }
                // Returns 0 even when a snapshot could not be made; in that case nothing is drawn
                // for this paint.
                return 0;
            }
            RECT update{};
            // The update rectangle is read before the window paints, because painting validates it
            // and leaves it empty.
            GetUpdateRect(window, &update, FALSE);
            const LRESULT result = passOn();
            // An empty update area leaves the window's own drawing as it is.
            if (IsRectEmpty(&update)) return result;
            const int w = update.right - update.left;
            const int h = update.bottom - update.top;
            BackgroundSnapshot skin(window, update);
            if (skin.Get()) {
                WindowDc dc(window);
                // Reads back what the window drew on screen in the update area and merges it,
                // minus the key colour, into the skin snapshot; the result then replaces the
                // screen pixels. A 20×10 update at (5, 5) reads from (5, 5) in the window into (0,
                // 0) of the snapshot.
                CopyKeyed(skin.Get(), 0, 0, w, h, dc.Get(), update.left, update.top, key);
                BitBlt(dc.Get(), update.left, update.top, w, h, skin.Get(), 0, 0, SRCCOPY);
            }
            // The children are invalidated afterwards, so they paint again over the result.
            InvalidateVisibleChildren(window);
            return result;
        }
        case WM_ERASEBKGND:
            // In transparent mode, erasing is skipped and reported as done.
            if (transparent) return 1;
            break;
        case WM_MOVE:
            // In transparent mode, a move shows a different part of the skin, so the window
            // repaints without erasing.
            if (transparent) InvalidateRect(window, nullptr, FALSE);
            break;
        case WM_HSCROLL:
        case WM_VSCROLL:
            // Windows of this rich edit class are repainted whole after scrolling.
            if (IsClass(window, L"RichEdit20A")) InvalidateRect(window, nullptr, FALSE);
            break;
    }
    return passOn();
}

}  // namespace qinghe::skin
