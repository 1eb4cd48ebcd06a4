/*
 * Skins list-like controls (list boxes, combo drop-down lists, list views, tree views, IP-address
 * and date pickers) and the headers of a skinned window. SkinListControls and SkinListHeaders walk
 * a parent's children, append records to the window's ListControls and Headers lists, and subclass
 * each one with ListControlProc or HeaderProc. ListControlProc repaints the frame through
 * PaintListFrame on focus, hover and WM_NCPAINT. In transparent mode it also paints trees and
 * lists over a veiled snapshot of the skin. HeaderProc tracks the hot and pressed items and
 * redraws every item through PaintHeader. AnswerListCustomDraw, called from a panel's WM_NOTIFY,
 * draws selected full-row report rows itself.
 */
#include "skin/list_controls.h"

#include <commctrl.h>

#include <cmath>

#include "imaging/fonts.h"
#include "skin/control_fonts.h"
#include "skin/control_lists.h"
#include "skin/drawing.h"
#include "skin/engine_internal.h"
#include "skin/hover_tracking.h"
#include "skin/memory_dc_table.h"
#include "skin/repaint_notices.h"
#include "skin/text_controls.h"
#include "skin/veil.h"
#include "skin/window_class.h"
#include "skin/window_properties.h"
#include "util/win/handles.h"
#include "util/win/window_scale.h"
#include "util/win/window_subclass.h"

namespace qinghe::skin {

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
// A message the list handles itself: in transparent mode, while an arrow key is held down, it
// invalidates the list.
constexpr UINT kArrowKeyRepaintMessage = 0x8002;
// Amounts in design units (96-DPI pixels), drawn at the scale of the control's window.
constexpr int kHeaderDividerZone = 5;  // either side of a divider, no item is hot
constexpr int kHeaderDividerWidth = 1;
constexpr int kHotFrameWidth = 2;
// Slack for the range test in HeaderItemAt.
constexpr double kTolerance = 1e-7;
// Header titles are read into a buffer of this many characters.
constexpr int kHeaderTextLength = 260;
constexpr int kCellTextLength = 1024;
constexpr int kCellTextPadding = 6;  // between a cell's edge and its text, as the list keeps it

ListControlRecord* ListOf(HWND list, ControlOwner& owner) {
    return RecordOf(list, &SkinWindowRecord::ListControls, owner);
}

HeaderRecord* HeaderOf(HWND header, ControlOwner& owner) {
    return RecordOf(header, &SkinWindowRecord::Headers, owner);
}

// Made once per header from its recorded font (12-pixel 宋体 when there is none) and kept in the
// record. It stays null when the font cannot be made, and PaintHeader then draws no titles.
const Gdiplus::Font* HeaderTextFont(HeaderRecord& record) {
    if (!record.TextFont) {
        const std::wstring face = record.FontFace.empty() ? L"宋体" : record.FontFace;
        const int size = record.FontSize > 0 ? record.FontSize : 12;
        record.TextFont = imaging::CreateFontByName(face, static_cast<float>(size),
                                                    record.FontStyle, Gdiplus::UnitPixel);
    }
    return record.TextFont.get();
}

void RegisterList(SkinEngine& engine, int windowIndex, HWND list) {
    // A control already hooked with ListControlProc is left alone, so skinning the same parent
    // twice adds no second record.
    if (HasHook(list, ListControlProc)) return;
    SkinWindowRecord& window = *engine.Record(windowIndex);
    const int index = AppendControl(window.ListControls, list);
    SubclassControl(window.ListControls[index - 1], index, windowIndex, ListControlProc);
}

void RegisterHeader(SkinEngine& engine, int windowIndex, HWND header) {
    // The clickable style, image list and font are read once here; PaintHeader draws from these
    // recorded values.
    if (HasHook(header, HeaderProc)) return;
    SkinWindowRecord& window = *engine.Record(windowIndex);
    const int index = AppendControl(window.Headers, header);
    HeaderRecord& record = window.Headers[index - 1];
    record.ClickableHeader = (GetWindowLongPtrW(header, GWL_STYLE) & HDS_BUTTONS) != 0;
    record.ImageList = reinterpret_cast<HIMAGELIST>(SendMessageW(header, HDM_GETIMAGELIST, 0, 0));
    const ControlFont font = GetControlFont(header);
    record.FontFace = font.face;
    record.FontSize = font.size;
    record.FontStyle = font.style;
    SubclassControl(record, index, windowIndex, HeaderProc);
}

// A control with WS_BORDER or any of the three edge extended styles gets the skinned frame;
// PaintListFrame key-fills any other control completely.
bool HasFrame(HWND control) {
    const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
    const LONG_PTR extended = GetWindowLongPtrW(control, GWL_EXSTYLE);
    return (style & WS_BORDER) ||
           (extended & (WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE | WS_EX_DLGMODALFRAME));
}

bool IsOwnerDrawnListBox(HWND list) {
    return IsClass(list, L"ListBox") &&
           (GetWindowLongPtrW(list, GWL_STYLE) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE));
}

// How a list control paints over the veiled skin in transparent mode: a tree view with its own
// painter; a list view or a list box that is not owner-drawn with the list painter; anything
// else (owner-drawn list boxes, a combo box's drop-down list) not at all.
enum class VeilPainter { Tree, List, None };

VeilPainter VeilPainterOf(HWND list) {
    if (IsClass(list, L"SysTreeView32")) return VeilPainter::Tree;
    if (IsClass(list, L"SysListView32") ||
        (IsClass(list, L"ListBox") && !IsOwnerDrawnListBox(list))) {
        return VeilPainter::List;
    }
    return VeilPainter::None;
}

// The old procedure paints into `dc` the way it paints for WM_PRINTCLIENT.
void PaintInto(HWND control, HDC dc) {
    CallNextHook(control, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
}

// The tree paints into its own snapshot, which was filled first with the key colour
// (SkinListControls gives trees that same background). Only its non-key pixels are copied onto the
// veiled snapshot, which then goes to the window DC with the child windows excluded.
void PaintTreeOverVeil(HWND tree) {
    RECT client{};
    GetClientRect(tree, &client);
    const BackgroundSnapshot own(tree, client);
    if (!own) return;
    {
        // What the tree leaves unpainted stays key-coloured and lets the veil through.
        UniqueBrush key(CreateSolidBrush(kColourKey));
        FillRect(own.Get(), &client, key.Get());
    }
    PaintInto(tree, own.Get());
    if (BackgroundSnapshot veiled = VeiledSnapshot(tree)) {
        CopyKeyed(veiled.Get(), 0, 0, client.right, client.bottom, own.Get(), 0, 0);
        WindowDc dc(tree);
        ExcludeChildWindows(dc.Get(), tree);
        BitBlt(dc.Get(), 0, 0, client.right, client.bottom, veiled.Get(), 0, 0, SRCCOPY);
    }
}

// The list paints directly onto the veiled snapshot, which is then copied to the paint DC; list
// views were given a CLR_NONE text background, so their text leaves the veil showing. Visible
// children are invalidated afterwards so that they draw again on top.
void PaintListOverVeil(HWND list) {
    BackgroundSnapshot veiled = VeiledSnapshot(list);
    RECT client{};
    GetClientRect(list, &client);
    {
        PaintDc paint(list);
        if (veiled) {
            PaintInto(list, veiled.Get());
            BitBlt(paint.Get(), 0, 0, client.right, client.bottom, veiled.Get(), 0, 0, SRCCOPY);
        }
    }
    InvalidateVisibleChildren(list);
}

// The list view lays a selected row's highlight out from its label rectangles and its text from
// the cell, so a title's last glyph or an amount's first digit can stand past the highlight.
// Selected rows are drawn here instead: the highlight across the whole row, then each cell's text
// inside its own cell, in the cell's alignment, cut short with an ellipsis where it does not fit.
void DrawSelectedRow(HWND list, HDC dc, int item) {
    RECT row{};
    row.left = LVIR_BOUNDS;
    // LVIR_BOUNDS in left asks for the whole row. The row is filled with the highlight colour
    // while the list has focus, and with the button face otherwise.
    if (!SendMessageW(list, LVM_GETITEMRECT, item, reinterpret_cast<LPARAM>(&row))) return;
    const bool focused = GetFocus() == list;
    FillRect(dc, &row, GetSysColorBrush(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));

    const DisplayScale scale = WindowScale(list);
    const int padding = scale.Scale(kCellTextPadding);
    const auto font = reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0));
    const HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour =
        SetTextColor(dc, GetSysColor(focused ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT));
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    // The number of columns comes from the list's header.
    const auto columns = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
    for (int column = 0; column < columns; ++column) {
        RECT cell{};
        // For LVM_GETSUBITEMRECT, top carries the column and left the part: column 0 asks for its
        // label rectangle, which leaves out its icon area, and the other columns ask for their
        // full bounds.
        cell.top = column;
        cell.left = column == 0 ? LVIR_LABEL : LVIR_BOUNDS;
        if (!SendMessageW(list, LVM_GETSUBITEMRECT, item, reinterpret_cast<LPARAM>(&cell)))
            continue;
        LVCOLUMNW format{};
        format.mask = LVCF_FMT;
        SendMessageW(list, LVM_GETCOLUMNW, column, reinterpret_cast<LPARAM>(&format));
        wchar_t text[kCellTextLength]{};
        LVITEMW request{};
        request.iSubItem = column;
        request.pszText = text;
        request.cchTextMax = kCellTextLength;
        SendMessageW(list, LVM_GETITEMTEXTW, item, reinterpret_cast<LPARAM>(&request));
        // The column's format picks right, centre or left alignment; left is the default.
        const int alignment = (format.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT    ? DT_RIGHT
                              : (format.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? DT_CENTER
                                                                                   : DT_LEFT;
        // The cell shrinks by the scaled padding on each side; at 150 % the padding is 9, so a
        // cell spanning 0–100 draws its text within 9–91.
        InflateRect(&cell, -padding, 0);
        DrawTextW(dc, text, -1, &cell,
                  alignment | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    // The colour, mode and font are put back because the DC belongs to the list's own drawing.
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    if (oldFont) SelectObject(dc, oldFont);
}

}  // namespace

std::optional<LRESULT> AnswerListCustomDraw(LPARAM lParam) {
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
    // Only report-style list views hooked by ListControlProc are handled. For anything else, and
    // for draw stages other than the two below, no answer is given and the caller goes on.
    if (!draw || draw->nmcd.hdr.code != NM_CUSTOMDRAW) return std::nullopt;
    const HWND list = draw->nmcd.hdr.hwndFrom;
    if (!IsClass(list, L"SysListView32") || !HasHook(list, ListControlProc) ||
        (GetWindowLongPtrW(list, GWL_STYLE) & LVS_TYPEMASK) != LVS_REPORT) {
        return std::nullopt;
    }
    switch (draw->nmcd.dwDrawStage) {
        case CDDS_PREPAINT:
            return CDRF_NOTIFYITEMDRAW;
        // An unselected row, or any row of a list without full-row select, is drawn by the list. A
        // selected full-row row is drawn by DrawSelectedRow, and the list skips it.
        case CDDS_ITEMPREPAINT: {
            const auto item = static_cast<int>(draw->nmcd.dwItemSpec);
            if (!(SendMessageW(list, LVM_GETITEMSTATE, item, LVIS_SELECTED) & LVIS_SELECTED)) {
                return CDRF_DODEFAULT;
            }
            const bool everyColumn = (SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) &
                                      LVS_EX_FULLROWSELECT) != 0;
            if (!everyColumn) return CDRF_DODEFAULT;
            DrawSelectedRow(list, draw->nmcd.hdc, item);
            return CDRF_SKIPDEFAULT;
        }
    }
    return std::nullopt;
}

void SkinListControls(SkinEngine& engine, int windowIndex, HWND parent) {
    if (!engine.Settings().SkinControls || !engine.Record(windowIndex)) return;
    // Transparent mode is read once per call: list views then get a CLR_NONE text background, and
    // trees get the key colour as their background so that PaintTreeOverVeil can key it out.
    const bool transparent = TransparentMode(engine);
    ForEachChild(parent, L"ListBox", [&](HWND list) { RegisterList(engine, windowIndex, list); });
    ForEachChild(parent, L"ComboBox", [&](HWND combo) {
        // A combo's drop-down list is its ComboLBox child, and it is skinned only when it is not
        // owner-drawn fixed.
        HWND list = FindWindowExW(combo, nullptr, L"ComboLBox", nullptr);
        if (list && !(GetWindowLongPtrW(list, GWL_STYLE) & LBS_OWNERDRAWFIXED)) {
            RegisterList(engine, windowIndex, list);
        }
    });
    ForEachChild(parent, L"SysListView32", [&](HWND view) {
        // List views with the tested style bit are not skinned at all.
        if (GetWindowLongPtrW(view, GWL_STYLE) & 0x10) return;
        if (transparent) SendMessageW(view, LVM_SETTEXTBKCOLOR, 0, CLR_NONE);
        RegisterList(engine, windowIndex, view);
    });
    ForEachChild(parent, L"SysTreeView32", [&](HWND tree) {
        if (transparent) SendMessageW(tree, TVM_SETBKCOLOR, 0, kColourKey);
        RegisterList(engine, windowIndex, tree);
    });
    for (const wchar_t* className : {L"SysIPAddress32", L"SysDateTimePick32"}) {
        ForEachChild(parent, className,
                     [&](HWND control) { RegisterList(engine, windowIndex, control); });
    }
}

void SkinListHeaders(SkinEngine& engine, int windowIndex, HWND parent) {
    if (!engine.Settings().SkinControls || !engine.Record(windowIndex)) return;
    // Both free-standing headers and each list view's own header are registered; RegisterHeader's
    // hook check keeps a header found both ways to a single record.
    ForEachChild(parent, L"SysHeader32",
                 [&](HWND header) { RegisterHeader(engine, windowIndex, header); });
    ForEachChild(parent, L"SysListView32", [&](HWND view) {
        if (HWND header = FindWindowExW(view, nullptr, L"SysHeader32", nullptr)) {
            RegisterHeader(engine, windowIndex, header);
        }
    });
}

// --- List-like controls -------------------------------------------------------------------------

void PaintListFrame(int windowIndex, int listIndex, std::optional<bool> hot,
                    std::optional<bool> focused) {
    // Hot and focused left unset fall back to the record's flags. A bad index or a missing engine
    // paints nothing.
    SkinEngine* engine = SkinEngine::Instance();
    SkinWindowRecord* window = engine ? engine->Record(windowIndex) : nullptr;
    if (!window || listIndex < 1 || listIndex > static_cast<int>(window->ListControls.size())) {
        return;
    }
    const ListControlRecord& record = window->ListControls[listIndex - 1];
    const HWND list = record.Handle;
    const SkinSettings& settings = engine->Settings();
    const bool isHot = hot.value_or(record.IsHot);
    const bool isFocused = focused.value_or(record.HasFocus);

    const SIZE size = WindowSize(list);
    const int w = size.cx;
    const int h = size.cy;
    // The interior is the client area in window coordinates; everything outside it is the frame.
    const RECT interior = InteriorInWindow(list);
    const int left = interior.left;
    const int top = interior.top;
    const int cw = interior.right - interior.left;
    const int ch = interior.bottom - interior.top;

    BackgroundSnapshot snapshot = WindowSnapshot(list);
    if (!snapshot) return;
    {
        Gdiplus::Graphics g(snapshot.Get());
        // A drop-down list, or a frameless control, is filled entirely with the key colour, so the
        // copy below changes nothing. Otherwise the frame gets the veil or plain white, the
        // interior is key-filled, and then an edge is drawn.
        if (IsClass(list, L"ComboLBox") || !HasFrame(list)) {
            g.Clear(Argb(kColourKey));
        } else {
            if (TransparentMode(*engine)) {
                Gdiplus::SolidBrush veil(Argb(kWhite, settings.ControlVeilAlpha));
                g.FillRectangle(&veil, 0, 0, w, h);
            } else {
                g.Clear(Argb(kWhite));
            }
            g.SetClip(Gdiplus::Rect(left, top, cw, ch));
            g.Clear(Argb(kColourKey));
            g.ResetClip();
            // Hot: an accent frame 2 design units wide, drawn half a pen-width inside the edge; at
            // 96 DPI, a rectangle from (1,1) sized (w−2)×(h−2). Otherwise a 1-pixel line, in the
            // accent colour when focused and in faint black when not.
            if (isHot) {
                const int width = window->Scale.Scale(kHotFrameWidth);
                const float middle =
                    static_cast<float>(width) / 2.0f;  // the pen is centred on the rectangle
                Gdiplus::Pen pen(Argb(settings.AccentColour, 200), static_cast<float>(width));
                g.DrawRectangle(&pen, middle, middle, static_cast<float>(w) - 2 * middle,
                                static_cast<float>(h) - 2 * middle);
            } else {
                Gdiplus::Pen pen(isFocused ? Argb(settings.AccentColour, 200) : Argb(kBlack, 90),
                                 1);
                g.DrawRectangle(&pen, 0, 0, w - 1, h - 1);
            }
        }
    }
    {
        WindowDc dc(list, true);
        // The interior is excluded, so only the frame is written, and CopyKeyed skips the
        // key-coloured pixels.
        ExcludeClipRect(dc.Get(), left, top, left + cw, top + ch);
        CopyKeyed(dc.Get(), 0, 0, w, h, snapshot.Get(), 0, 0);
    }
}

LRESULT CALLBACK ListControlProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    ControlOwner owner;
    ListControlRecord* record = ListOf(list, owner);
    if (!record) return CallNextHook(list, message, wParam, lParam);
    // Transparent mode is read again on every message.
    const bool transparent = TransparentMode(*owner.engine);

    switch (message) {
        case WM_MOVE:
            // In transparent mode a moved list has a different skin behind it, so it is
            // invalidated and erased.
            if (transparent) InvalidateRect(list, nullptr, TRUE);
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // A change of focus repaints the frame in the accent colour or the plain one.
            record->HasFocus = message == WM_SETFOCUS;
            PaintListFrame(owner.windowIndex, owner.index);
            break;
        case WM_PAINT:
            // Outside transparent mode, and for lists with no veil painter, the next procedure
            // paints as usual. Trees and lists are painted here, and the original procedure never
            // gets their WM_PAINT.
            if (!transparent) break;
            switch (VeilPainterOf(list)) {
                case VeilPainter::Tree:
                    PaintTreeOverVeil(list);
                    return DefWindowProcW(list, message, wParam, lParam);
                case VeilPainter::List:
                    PaintListOverVeil(list);
                    return DefWindowProcW(list, message, wParam, lParam);
                case VeilPainter::None:
                    break;
            }
            break;
        case WM_ERASEBKGND:
            if (!transparent) break;
            // Lists with a veil painter skip erasing. Owner-drawn list boxes and drop-down lists
            // get the edit background painted into the erase DC, with the text colour property set
            // on that DC.
            if (VeilPainterOf(list) != VeilPainter::None) {
                SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
                return 1;
            }
            if (IsOwnerDrawnListBox(list) || IsClass(list, L"ComboLBox")) {
                const auto dc = reinterpret_cast<HDC>(wParam);
                SetBkMode(dc, TRANSPARENT);
                PaintEditBackground(list, dc, true);
                SetTextColor(dc, static_cast<COLORREF>(GetIntProperty(list, kTextColourProperty)));
                return 1;
            }
            break;
        case WM_NCPAINT:
            // The whole non-client area is painted here: the skinned frame and then the scroll
            // bars. Returning 0 keeps the next procedure from painting it.
            PaintListFrame(owner.windowIndex, owner.index);
            PaintScrollBarsOnly(list);
            return 0;
        case WM_KEYDOWN:
            // A held arrow key sets ArrowKeyDown for kArrowKeyRepaintMessage. Any key-up clears it
            // and also releases mouse capture.
            if (wParam >= VK_LEFT && wParam <= VK_DOWN) record->ArrowKeyDown = true;
            break;
        case WM_KEYUP:
            ReleaseCapture();
            record->ArrowKeyDown = false;
            break;
        case WM_HSCROLL:
        case WM_VSCROLL:
        case WM_MOUSEWHEEL:
            // Scrolling moves the content over the veil, so in transparent mode the whole list is
            // invalidated and erased.
            if (transparent) InvalidateRect(list, nullptr, TRUE);
            break;
        case WM_MOUSEMOVE: {
            // Every move asks again for leave tracking and records the list as pointed at. The hot
            // frame is painted only when this list is not already the window's hot list, not on
            // every move.
            RequestMouseLeave(list);
            SkinWindowRecord& window = *owner.window;
            window.PointedControl = owner.index;
            const bool alreadyHot =
                owner.index > 0 && owner.index == window.HotControl && window.HotKind == kHotList;
            if (!alreadyHot) {
                record->IsHot = true;
                PaintListFrame(owner.windowIndex, owner.index, true);
                window.HotControl = owner.index;
                window.HotKind = kHotList;
            }
            break;
        }
        case WM_MOUSELEAVE:
            // Leaving clears the window's HotControl, whatever its kind, and repaints the normal
            // frame.
            owner.window->HotControl = 0;
            record->IsHot = false;
            PaintListFrame(owner.windowIndex, owner.index);
            break;
        case kArrowKeyRepaintMessage:
            if (transparent && record->ArrowKeyDown) InvalidateRect(list, nullptr, FALSE);
            break;
    }
    return CallNextHook(list, message, wParam, lParam);
}

// --- Headers ------------------------------------------------------------------------------------

int HeaderItemAt(HWND header, int x) {
    ControlOwner owner;
    // The scale comes from the owning window's record when the header is registered, and from the
    // header's own window otherwise.
    const DisplayScale scale = HeaderOf(header, owner) ? owner.window->Scale : WindowScale(header);
    const int zone = scale.Scale(kHeaderDividerZone);
    const auto count = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
    // Returns the 1-based item whose rectangle, shrunk by the divider zone on each side, holds x;
    // a point in a zone or past the items gives 0. Example: an item at 0–100 with zone 5 gives 1
    // for x in 5..95 and 0 for x of 97.
    for (int i = 0; i < count; ++i) {
        RECT item{};
        if (!SendMessageW(header, HDM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&item))) continue;
        const double left = item.left + zone;
        const double right = item.right - zone;
        if (x >= left - kTolerance && x <= right + kTolerance) return i + 1;
    }
    return 0;
}

void PaintHeader(int windowIndex, int headerIndex, std::optional<HDC> target) {
    SkinEngine* engine = SkinEngine::Instance();
    SkinWindowRecord* window = engine ? engine->Record(windowIndex) : nullptr;
    if (!window || headerIndex < 1 || headerIndex > static_cast<int>(window->Headers.size())) {
        return;
    }
    HeaderRecord& record = window->Headers[headerIndex - 1];
    const HWND header = record.Handle;
    const SkinSettings& settings = engine->Settings();
    const bool transparent = TransparentMode(*engine);
    const HWND parent = GetParent(header);
    const bool inListView = IsClass(parent, L"SysListView32");
    const auto count = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
    const int margin = static_cast<int>(SendMessageW(header, HDM_GETBITMAPMARGIN, 0, 0));
    const Gdiplus::Font* font = HeaderTextFont(record);

    std::optional<WindowDc> own;
    // `own` holds a window DC only when no target is given, and releases it when the function
    // ends.
    HDC dc = target ? *target : own.emplace(header).Get();
    for (int i = 1; i <= count; ++i) {
        RECT r{};
        SendMessageW(header, HDM_GETITEMRECT, i - 1, reinterpret_cast<LPARAM>(&r));
        wchar_t text[kHeaderTextLength]{};
        HDITEMW item{};
        item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT | HDI_LPARAM | HDI_BITMAP | HDI_IMAGE;
        item.pszText = text;
        item.cchTextMax = kHeaderTextLength;
        SendMessageW(header, HDM_GETITEMW, i - 1, reinterpret_cast<LPARAM>(&item));
        // The last item of a list view's header is widened to the view's right client edge, so the
        // space past the last column gets the same ground.
        if (i == count && inListView) {
            RECT viewClient{};
            GetClientRect(parent, &viewClient);
            if (r.right < viewClient.right) r.right = viewClient.right;
        }
        const int width = r.right - r.left;
        const int height = r.bottom - r.top;
        if (width <= 0 || height <= 0) continue;
        int iconWidth = 0, iconHeight = 0;
        // An icon is drawn only when the item has HDF_IMAGE and an image list was recorded at
        // registration.
        const bool icon = (item.fmt & HDF_IMAGE) && record.ImageList;
        if (icon) ImageList_GetIconSize(record.ImageList, &iconWidth, &iconHeight);

        BackgroundSnapshot snapshot(header, r);
        if (!snapshot.Get()) continue;
        const auto w = static_cast<float>(width);
        const auto h = static_cast<float>(height);
        const auto top = static_cast<float>(r.top);
        {
            Gdiplus::Graphics g(snapshot.Get());
            const Gdiplus::RectF box(0, top, w, h);
            Gdiplus::SolidBrush ground(transparent ? Argb(kWhite, settings.ControlVeilAlpha)
                                                   : Argb(kWhite));
            g.FillRectangle(&ground, box);
            // Clickable headers shade from translucent white to the accent colour; other headers
            // have a faint accent that fades away.
            Gdiplus::LinearGradientBrush shade(
                Gdiplus::PointF(0, top), Gdiplus::PointF(0, top + h),
                record.ClickableHeader ? Argb(kWhite, 80) : Argb(settings.AccentColour, 60),
                record.ClickableHeader ? Argb(settings.AccentColour, 120)
                                       : Argb(settings.AccentColour, 10));
            g.FillRectangle(&shade, box);
            // HotItem and PressedItem are 1-based like i. The hot gradient needs the pointer
            // inside the header, and the pressed one needs a held button.
            if (record.ClickableHeader && record.MouseInside && record.HotItem == i) {
                Gdiplus::LinearGradientBrush hot(Gdiplus::PointF(0, top),
                                                 Gdiplus::PointF(0, top + h),
                                                 Argb(settings.AccentColour, 60), Argb(kBlack, 30));
                g.FillRectangle(&hot, 0.0f, top, static_cast<float>(item.cxy), h);
            }
            if (record.ClickableHeader && record.PressedItem == i) {
                Gdiplus::LinearGradientBrush pressed(Gdiplus::PointF(0, top),
                                                     Gdiplus::PointF(0, top + h), Argb(kBlack, 30),
                                                     Argb(kWhite, 120));
                g.FillRectangle(&pressed, 0.0f, top, static_cast<float>(item.cxy), h);
            }
            Gdiplus::LinearGradientBrush line(Gdiplus::PointF(0, top), Gdiplus::PointF(0, top + h),
                                              Argb(kBlack, 60), Argb(kWhite, 50));
            Gdiplus::Pen divider(&line, 1);
            // The divider is drawn at the item's right edge, one line per scaled pixel, moving
            // leftwards from cxy−1.
            for (int d = 1; d <= window->Scale.Scale(kHeaderDividerWidth); ++d) {
                const auto x = static_cast<float>(item.cxy - d);
                g.DrawLine(&divider, x, top, x, top + h);
            }
        }

        // A zero-width item is a hidden column; as the last one it still fills the rest of the
        // header, but with the header's ground only, never its clipped title.
        if (item.cxy <= 0) {
            BitBlt(dc, r.left, r.top, width, height, snapshot.Get(), 0, 0, SRCCOPY);
            continue;
        }
        // Without a font the text width counts as 1, and no title is drawn further down.
        const int textWidth = font ? MeasureTextWidth(text, *font) : 1;
        // Left alignment places the title at the margin. Right alignment puts icon and text flush
        // with the item's right edge, and centre alignment splits what remains. A crowded item
        // falls back to the margin. Example: width 100, margin 3, no icon and text 40 give 60 for
        // right and (100−3−40)/2 = 28 for centre; text 98 is crowded and gives 3.
        int position = margin;
        const bool crowded = textWidth + iconWidth + margin >= item.cxy;
        if ((item.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT) {
            position = crowded ? margin : item.cxy - iconWidth - textWidth;
        } else if ((item.fmt & HDF_JUSTIFYMASK) == HDF_CENTER) {
            position = crowded ? margin : (item.cxy - iconWidth - margin - textWidth) / 2;
        }
        if (icon) {
            ImageList_Draw(record.ImageList, item.iImage, snapshot.Get(), position,
                           (height - iconHeight) / 2, ILD_TRANSPARENT);
        }
        if (font) {
            Gdiplus::Graphics g(snapshot.Get());
            Gdiplus::StringFormat format(Gdiplus::StringFormatFlagsNoWrap);
            format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
            format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
            Gdiplus::SolidBrush black(Argb(kBlack));
            const std::wstring caption(text);
            // The text box starts after the icon and is cxy−icon−2×margin wide, centred
            // vertically, without wrapping and ending in an ellipsis when the text is too long.
            g.DrawString(caption.c_str(), static_cast<int>(caption.size()), font,
                         Gdiplus::RectF(static_cast<float>(iconWidth + position), 0,
                                        static_cast<float>(item.cxy - iconWidth - 2 * margin), h),
                         &format, &black);
        }
        BitBlt(dc, r.left, r.top, width, height, snapshot.Get(), 0, 0, SRCCOPY);
    }
}

LRESULT CALLBACK HeaderProc(HWND header, UINT message, WPARAM wParam, LPARAM lParam) {
    ControlOwner owner;
    HeaderRecord* record = HeaderOf(header, owner);
    if (!record) return CallNextHook(header, message, wParam, lParam);
    // Forgets the hover state and repaints, so that no item stays highlighted.
    auto clearHot = [&] {
        record->MouseInside = false;
        record->HotItem = 0;
        record->PaintedHotItem = 0;
        PaintHeader(owner.windowIndex, owner.index);
    };

    switch (message) {
        case WM_MOVE:
            PaintHeader(owner.windowIndex, owner.index);
            break;
        // The header is painted to its window DC while the paint DC is held, and the original
        // procedure never gets WM_PAINT.
        case WM_PAINT: {
            {
                PaintDc paint(header);
                PaintHeader(owner.windowIndex, owner.index);
            }
            return DefWindowProcW(header, message, wParam, lParam);
        }
        case WM_ERASEBKGND:
            SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
            return 1;
        case WM_MOUSEMOVE: {
            RequestMouseLeave(header);
            SkinWindowRecord& window = *owner.window;
            window.PointedControl = owner.index;
            record->MouseInside = true;
            // The hot item is taken from the pointer's x. The header is repainted only when the
            // pointer enters a different item while no button is held, and PaintedHotItem records
            // what was painted. A 0 (a divider zone, or past the last item) clears the hover
            // state.
            record->HotItem = HeaderItemAt(header, PointerFrom(lParam).x);
            window.HotKind = kHotHeader;
            if (record->HotItem > 0 && record->HotItem != record->PaintedHotItem &&
                !record->MouseDown) {
                PaintHeader(owner.windowIndex, owner.index);
                record->PaintedHotItem = record->HotItem;
            }
            if (record->HotItem == 0) clearHot();
            window.HotControl = window.PointedControl;
            break;
        }
        case WM_LBUTTONDOWN:
            // The pressed item is the hot item at press time; a press in a divider zone leaves
            // PressedItem as it was.
            record->MouseDown = true;
            if (record->HotItem > 0) record->PressedItem = record->HotItem;
            break;
        case WM_LBUTTONUP:
            // Releasing clears the pressed item and the held-button flag.
            record->MouseDown = false;
            record->PressedItem = 0;
            break;
        case WM_MOUSELEAVE:
            // Leaving the header clears the window's HotControl and every hover field, then
            // repaints.
            owner.window->HotControl = 0;
            clearHot();
            break;
    }
    return CallNextHook(header, message, wParam, lParam);
}

}  // namespace qinghe::skin
