/*
 * Creates the window of one control of a form at the form's display scale, picking the system
 * class and styles from the control's kind and its option bits. The form passes in the container
 * and the control id. ScaledBounds turns the design place into pixels, and a switch on the kind
 * builds the window. List views get ListPressProc, hooked with the address of the Form. Tab
 * controls and group boxes get hooks that carry the form's window handle, so their children's
 * notifications are sent on with SendMessageW.
 */
#include "forms/control_factory.h"

#include <commctrl.h>

#include "forms/control_class.h"
#include "forms/form.h"
#include "forms/input_filter.h"
#include "forms/picture_window.h"
#include "forms/transparent_label.h"
#include "forms/web_box.h"
#include "util/win/window_subclass.h"

namespace qinghe::forms {

namespace {

// Containers (the tab control, group boxes) hand what their children report on to the form, so
// that a control on a page is handled like one on the window. The tab control also draws only
// its page area: the pages are chosen by the program, and there are no tabs to click.
LRESULT CALLBACK ContainerProc(HWND container, UINT message, WPARAM wParam, LPARAM lParam,
                               std::uintptr_t formWindow) {
    // Only these messages are passed on, and the form window's answer is returned as the
    // container's own, so a brush the form returns for a WM_CTLCOLOR message reaches the child.
    switch (message) {
        case WM_COMMAND:
        case WM_NOTIFY:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORLISTBOX:
            return SendMessageW(reinterpret_cast<HWND>(formWindow), message, wParam, lParam);
    }
    // Every other message goes on down the hook chain unchanged.
    return CallNextHook(container, message, wParam, lParam);
}

// The whole client rectangle is filled and framed, which also paints over the place where the tab
// strip would be drawn.
void PaintPageArea(HWND tab, HDC dc) {
    RECT client{};
    GetClientRect(tab, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    FrameRect(dc, &client, GetSysColorBrush(COLOR_BTNSHADOW));
}

LRESULT CALLBACK TabPagesProc(HWND tab, UINT message, WPARAM wParam, LPARAM lParam,
                              std::uintptr_t formWindow) {
    switch (message) {
        // Reporting the background as erased leaves all drawing to PaintPageArea, so the area is
        // filled once per paint.
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
        case WM_PRINTCLIENT:
            return AnswerPaint(tab, message, wParam, PaintPageArea);
    }
    // Anything that is not about painting falls through to ContainerProc, so the tab control also
    // forwards its pages' notifications.
    return ContainerProc(tab, message, wParam, lParam, formWindow);
}

// The list views report the left press itself (their click notification only follows it).
LRESULT CALLBACK ListPressProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                               std::uintptr_t formPointer) {
    // The press is dispatched before the message goes down the hook chain, so the Press handler
    // runs ahead of the list's own handling of the button.
    if (message == WM_LBUTTONDOWN) {
        auto* form = reinterpret_cast<Form*>(formPointer);
        // A list not yet among the form's controls dispatches nothing. During creation the hook is
        // added before the FormControl is pushed.
        if (FormControl* control = form->FindControl(list)) {
            EventDetail detail;
            // Casting each half to short keeps its sign, e.g. 0xFFFB becomes -5 for a point left
            // of the client area.
            detail.point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            form->Dispatch(*control, ControlEvent::Press, detail);
        }
    }
    return CallNextHook(list, message, wParam, lParam);
}

}  // namespace

Bounds ScaledBounds(const Bounds& design, const DisplayScale& scale) {
    return {scale.Scale(design.x), scale.Scale(design.y), scale.Scale(design.width),
            scale.Scale(design.height)};
}

HWND CreateControlWindow(Form& form, const ControlDefinition& definition, HWND container, int id) {
    const DisplayScale& scale = form.Scale();
    const Bounds b = ScaledBounds(definition.bounds, scale);
    HWND handle = nullptr;
    switch (definition.kind) {
        case ControlKind::TransparentLabel:
            handle = CreateTransparentLabel(container, id, b, definition.text);
            break;
        case ControlKind::EditBox: {
            // & binds tighter than ?:, so the kCentred bit alone chooses between ES_CENTER and
            // ES_LEFT.
            DWORD style = WS_TABSTOP | (definition.options & kCentred ? ES_CENTER : ES_LEFT);
            // A multi-line edit keeps Enter as a line break and scrolls vertically. A single-line
            // edit scrolls horizontally, so text wider than the field can still be typed.
            style |= definition.options & kMultiline
                         ? ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL
                         : ES_AUTOHSCROLL;
            handle = CreateChildWindow(WC_EDITW, definition.text, style, WS_EX_CLIENTEDGE, b,
                                       container, id);
            if (definition.options & kIntegerInput) FilterNumberInput(handle, NumberInput::Integer);
            if (definition.options & kDecimalInput) FilterNumberInput(handle, NumberInput::Decimal);
            break;
        }
        case ControlKind::Button:
            handle =
                CreateChildWindow(WC_BUTTONW, definition.text,
                                  WS_TABSTOP | BS_PUSHBUTTON | BS_MULTILINE, 0, b, container, id);
            break;
        case ControlKind::CheckBox:
            handle = CreateChildWindow(WC_BUTTONW, definition.text, WS_TABSTOP | BS_AUTOCHECKBOX, 0,
                                       b, container, id);
            // The checked state is set by message once the window exists.
            if (definition.options & kChecked) SendMessageW(handle, BM_SETCHECK, BST_CHECKED, 0);
            break;
        case ControlKind::ComboBox:
        case ControlKind::DropDownList: {
            DWORD style = WS_TABSTOP | WS_VSCROLL |
                          (definition.kind == ControlKind::ComboBox ? CBS_DROPDOWN | CBS_AUTOHSCROLL
                                                                    : CBS_DROPDOWNLIST);
            Bounds withList = b;
            // A combo box window's height includes its dropped list. The field keeps b's height,
            // and the list adds kDropDownListHeight design units, scaled.
            withList.height += scale.Scale(kDropDownListHeight);
            handle = CreateChildWindow(WC_COMBOBOXW, L"", style, 0, withList, container, id);
            // Each item is copied into a temporary std::wstring because a wstring_view need not
            // end in a null. The temporary lasts until the send returns.
            for (std::wstring_view item : definition.items)
                SendMessageW(handle, CB_ADDSTRING, 0,
                             reinterpret_cast<LPARAM>(std::wstring(item).c_str()));
            if (!definition.text.empty()) {
                const std::wstring text(definition.text);
                // A drop-down list shows only its items: its text is the item chosen.
                if (definition.kind == ControlKind::DropDownList)
                    SendMessageW(handle, CB_SETCURSEL,
                                 SendMessageW(handle, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                              reinterpret_cast<LPARAM>(text.c_str())),
                                 0);
                else
                    SetWindowTextW(handle, text.c_str());
            }
            break;
        }
        case ControlKind::ListView: {
            // With kProgramRows the list is virtual: it stores no rows and asks the form for each
            // cell's text.
            const DWORD programRows = (definition.options & kProgramRows) ? LVS_OWNERDATA : 0;
            handle = CreateChildWindow(WC_LISTVIEWW, L"",
                                       WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | programRows,
                                       WS_EX_CLIENTEDGE, b, container, id);
            ListView_SetExtendedListViewStyle(handle, LVS_EX_FULLROWSELECT);
            int column = 0;
            for (const ColumnDefinition& c : definition.columns) {
                std::wstring title(c.title);
                LVCOLUMNW info{};
                info.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
                info.fmt = c.align == ColumnAlign::Right    ? LVCFMT_RIGHT
                           : c.align == ColumnAlign::Centre ? LVCFMT_CENTER
                                                            : LVCFMT_LEFT;
                info.cx = scale.Scale(c.width);
                info.pszText = title.data();
                // Column index and subitem both count up from 0 in the table's order, so each new
                // column is inserted at the end.
                info.iSubItem = column;
                SendMessageW(handle, LVM_INSERTCOLUMNW, column, reinterpret_cast<LPARAM>(&info));
                ++column;
            }
            // The hook carries the Form's address rather than its window, because ListPressProc
            // needs FindControl and Dispatch. The Form must outlive the list window.
            AddHook(handle, ListPressProc, reinterpret_cast<std::uintptr_t>(&form));
            break;
        }
        case ControlKind::TabControl: {
            // A control parent: the Tab key walks into the controls of its pages.
            handle = CreateChildWindow(WC_TABCONTROLW, L"", WS_CLIPSIBLINGS | TCS_FOCUSNEVER,
                                       WS_EX_CONTROLPARENT, b, container, id);
            int page = 0;
            for (std::wstring_view item : definition.items) {
                std::wstring text(item);
                TCITEMW tab{};
                tab.mask = TCIF_TEXT;
                tab.pszText = text.data();
                SendMessageW(handle, TCM_INSERTITEMW, page++, reinterpret_cast<LPARAM>(&tab));
            }
            // The first page starts selected.
            SendMessageW(handle, TCM_SETCURSEL, 0, 0);
            // form.Handle() is already set here, because the form window exists before its
            // controls are made.
            AddHook(handle, TabPagesProc, reinterpret_cast<std::uintptr_t>(form.Handle()));
            break;
        }
        case ControlKind::GroupBox:
            // Captions read from the left, as on a plain group box; without an alignment
            // bit the skin would put the caption at the right.
            handle = CreateChildWindow(WC_BUTTONW, definition.text, BS_GROUPBOX | BS_LEFT,
                                       WS_EX_CONTROLPARENT, b, container, id);
            AddHook(handle, ContainerProc, reinterpret_cast<std::uintptr_t>(form.Handle()));
            break;
        case ControlKind::Canvas:
            handle = CreatePictureWindow(container, id, b, PictureFit::StretchOnWhite);
            break;
        case ControlKind::PictureBox:
            handle = CreatePictureWindow(container, id, b, PictureFit::NaturalOnParent);
            break;
        case ControlKind::HyperLink:
            // Drawn over the window's picture like a transparent label.
            handle = CreateChildWindow(WC_LINK, LinkMarkup(definition.text),
                                       WS_TABSTOP | LWS_TRANSPARENT, WS_EX_TRANSPARENT, b,
                                       container, id);
            break;
        case ControlKind::WebBox:
            handle = CreateWebBox(container, id, b);
            break;
        case ControlKind::Timer:
        // These kinds make no window and return nullptr. Form::CreateControls then uses up no
        // control id for them.
        case ControlKind::OpenFileDialog:
            break;
    }
    return handle;
}

}  // namespace qinghe::forms
