// How a form reacts to its window's messages: what its controls report (commands,
// notifications, colour requests) and its timers become the events the window's code registered
// for, by control name.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>

#include "forms/form.h"
#include "forms/mouse_notify.h"
#include "util/win/open_address.h"

namespace qinghe::forms {

namespace {

// Whether a row's first cell is what was typed (or, partial, begins with it), letters compared
// without regard to case, the way a list compares the rows it keeps itself.
bool TypedTextMatches(std::wstring_view text, std::wstring_view typed, bool partial) {
    if (partial ? text.size() < typed.size() : text.size() != typed.size()) return false;
    return CompareStringOrdinal(text.data(), static_cast<int>(typed.size()), typed.data(),
                                static_cast<int>(typed.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

bool Form::Dispatch(FormControl& control, ControlEvent event, const EventDetail& detail) {
    for (const Binding& binding : bindings_) {
        if (binding.event == event && binding.control == control.Name() && binding.handler) {
            EventHandler handler = binding.handler;  // the handler may register others
            handler(detail);
            return true;
        }
    }
    return false;
}

LRESULT CALLBACK Form::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* form = static_cast<Form*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->handle_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form) return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        LRESULT result = DefWindowProcW(window, message, wParam, lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        form->OnWindowGone();
        return result;
    }
    return form->HandleMessage(message, wParam, lParam);
}

LRESULT Form::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    auto own = messageHandlers_.find(message);
    if (own != messageHandlers_.end() && own->second) {
        MessageHandler handler = own->second;
        return handler(wParam, lParam);
    }
    switch (message) {
        case WM_COMMAND:
            if (lParam) return OnCommand(wParam, lParam);
            break;
        case WM_NOTIFY:
            if (auto result = OnNotify(*reinterpret_cast<NMHDR*>(lParam))) return *result;
            break;
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORLISTBOX:
            if (auto brush =
                    OnControlColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)))
                return *brush;
            break;
        case WM_TIMER:
            OnTimerTick(wParam);
            return 0;
        case WM_SIZE:
            // A minimised window has no size to lay its controls out for.
            if (wParam != SIZE_MINIMIZED && controlsReady_ && sizeChanged_) LayOutForNewSize();
            return 0;
        case WM_DPICHANGED:
            OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
            return 0;
        case WM_DESTROY:
            OnWindowDestroying();
            return 0;
    }
    return DefWindowProcW(handle_, message, wParam, lParam);
}

LRESULT Form::OnCommand(WPARAM wParam, LPARAM lParam) {
    FormControl* control = FindControl(reinterpret_cast<HWND>(lParam));
    if (!control) return 0;
    WORD code = HIWORD(wParam);
    switch (control->Kind()) {
        case ControlKind::Button:
        case ControlKind::CheckBox:
            if (code == BN_CLICKED) Dispatch(*control, ControlEvent::Click);
            break;
        case ControlKind::EditBox:
            if (code == EN_CHANGE) Dispatch(*control, ControlEvent::TextChange);
            break;
        case ControlKind::ComboBox:
        case ControlKind::DropDownList:
            if (code == CBN_SELCHANGE) Dispatch(*control, ControlEvent::SelectionChange);
            if (code == CBN_EDITCHANGE) Dispatch(*control, ControlEvent::TextChange);
            break;
        case ControlKind::TransparentLabel:
        case ControlKind::Canvas:
        case ControlKind::PictureBox:
            if (code == kNotifyLeftPress) Dispatch(*control, ControlEvent::Press);
            if (code == kNotifyLeftRelease) Dispatch(*control, ControlEvent::Release);
            break;
        default:
            break;
    }
    return 0;
}

// A list that keeps no texts of its own asks for them: the cells it draws or a caller reads back,
// and the row whose first cell starts with the letters typed into it.
std::optional<LRESULT> Form::OnProgramRowsNotify(FormControl& list, NMHDR& header) {
    auto source = cellSources_.find(list.Name());
    if (source == cellSources_.end() || !source->second) return std::nullopt;
    const ListCellSource& cells = source->second;
    switch (header.code) {
        case LVN_GETDISPINFOW: {
            LVITEMW& item = reinterpret_cast<NMLVDISPINFOW&>(header).item;
            if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
                const std::wstring text = cells(item.iItem, item.iSubItem);
                const size_t length =
                    std::min(text.size(), static_cast<size_t>(item.cchTextMax) - 1);
                text.copy(item.pszText, length);
                item.pszText[length] = L'\0';
            }
            // The image of a row that was added with its text only: the first of the row-height
            // list, which draws nothing.
            if (item.mask & LVIF_IMAGE) item.iImage = 0;
            return 0;
        }
        case LVN_ODFINDITEMW: {
            const auto& find = reinterpret_cast<const NMLVFINDITEMW&>(header);
            if (!(find.lvfi.flags & (LVFI_STRING | LVFI_PARTIAL)) || !find.lvfi.psz) return -1;
            const std::wstring_view wanted = find.lvfi.psz;
            const bool partial = (find.lvfi.flags & LVFI_PARTIAL) != 0;
            const int count = ListView_GetItemCount(list.Handle());
            const int start = std::clamp(find.iStart, 0, count);
            for (int step = 0; step < count; ++step) {
                int item = start + step;
                if (item >= count) {
                    if (!(find.lvfi.flags & LVFI_WRAP)) break;
                    item -= count;
                }
                if (TypedTextMatches(cells(item, 0), wanted, partial)) return item;
            }
            return -1;
        }
    }
    return std::nullopt;
}

void Form::LayOutForNewSize() {
    // The controls move and resize one at a time; none of them draws until all stand in their
    // new places, so that one size change shows one whole frame (and a list is never drawn at its
    // new width with its old columns).
    const bool visible = IsWindowVisible(handle_);
    if (visible) SendMessageW(handle_, WM_SETREDRAW, FALSE, 0);
    sizeChanged_();
    if (!visible) return;
    SendMessageW(handle_, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(handle_, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

std::optional<LRESULT> Form::OnNotify(NMHDR& header) {
    FormControl* control = FindControl(header.hwndFrom);
    if (!control) return std::nullopt;
    switch (control->Kind()) {
        case ControlKind::TabControl:
            if (header.code == TCN_SELCHANGING) return TRUE;  // only the program changes pages
            break;
        case ControlKind::ListView: {
            if (auto answer = OnProgramRowsNotify(*control, header)) return answer;
            const auto& activate = reinterpret_cast<const NMITEMACTIVATE&>(header);
            EventDetail detail;
            switch (header.code) {
                case NM_CLICK:
                    detail.point = activate.ptAction;
                    Dispatch(*control, ControlEvent::Click, detail);
                    return 0;
                case NM_DBLCLK:
                    detail.point = activate.ptAction;
                    Dispatch(*control, ControlEvent::DoubleClick, detail);
                    return 0;
                case NM_RCLICK:
                    detail.point = activate.ptAction;
                    Dispatch(*control, ControlEvent::RightClick, detail);
                    return 0;
                case LVN_COLUMNCLICK:
                    detail.column = reinterpret_cast<const NMLISTVIEW&>(header).iSubItem;
                    Dispatch(*control, ControlEvent::ColumnClick, detail);
                    return 0;
            }
            break;
        }
        case ControlKind::HyperLink:
            if (header.code == NM_CLICK || header.code == NM_RETURN) {
                std::wstring address = control->LinkAddress();
                if (!address.empty()) OpenAddress(address);
                Dispatch(*control, ControlEvent::Click);
                return 0;
            }
            break;
        default:
            break;
    }
    return std::nullopt;
}

std::optional<LRESULT> Form::OnControlColour(HDC dc, HWND window) {
    FormControl* control = FindControl(window);
    if (!control) control = FindControl(GetParent(window));  // the edit field inside a combo box
    if (!control) return std::nullopt;
    const ControlLook& look = control->Definition().look;
    if (!look.textColour && !look.backColour) return std::nullopt;
    if (look.textColour) SetTextColor(dc, *look.textColour);
    COLORREF back = look.backColour.value_or(GetSysColor(COLOR_WINDOW));
    SetBkColor(dc, back);
    auto found = brushes_.find(back);
    if (found == brushes_.end())
        found = brushes_.emplace(back, UniqueBrush(CreateSolidBrush(back))).first;
    return reinterpret_cast<LRESULT>(found->second.Get());
}

void Form::OnTimerTick(UINT_PTR id) {
    for (auto& control : controls_) {
        if (control->Kind() != ControlKind::Timer || control->TimerId() != id) continue;
        auto handler = timerHandlers_.find(control->Name());
        if (handler != timerHandlers_.end() && handler->second) {
            std::function<void()> run = handler->second;
            run();
        }
        return;
    }
}

}  // namespace qinghe::forms
