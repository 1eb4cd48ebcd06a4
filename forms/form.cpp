#include "forms/form.h"

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>

#include "forms/control_class.h"
#include "forms/input_filter.h"
#include "forms/message_loop.h"
#include "forms/mouse_notify.h"
#include "forms/picture_window.h"
#include "forms/transparent_label.h"
#include "forms/web_box.h"
#include "util/gbk.h"
#include "util/open_address.h"
#include "util/window_text.h"

namespace qinghe::forms {

namespace {

constexpr wchar_t kFormClass[] = L"QingheForm";
constexpr wchar_t kDefaultFace[] = L"宋体";
constexpr int kDefaultFontHeight = 12;
constexpr int kFirstControlId = 100;
constexpr int kDropDownListHeight = 160;  // the open list of a combo box below its field
constexpr UINT_PTR kContainerSubclassId = 0x51F2;
constexpr UINT_PTR kListPressSubclassId = 0x51F3;

int liveForms = 0;
HICON formIcon = nullptr;

// The common controls the form tables use are loaded with the first form, whether the program
// or a test makes it.
void InitCommonControlsOnce() {
    static const bool initialised = [] {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_LINK_CLASS};
        return InitCommonControlsEx(&controls) != FALSE;
    }();
    (void)initialised;
}

// Containers (the tab control, group boxes) hand what their children report on to the form, so
// that a control on a page is handled like one on the window. The tab control also draws only
// its page area: the pages are chosen by the program, and there are no tabs to click.
LRESULT CALLBACK ContainerProc(HWND container, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                               DWORD_PTR formWindow) {
    switch (message) {
        case WM_COMMAND:
        case WM_NOTIFY:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORLISTBOX:
            return SendMessageW(reinterpret_cast<HWND>(formWindow), message, wParam, lParam);
        case WM_NCDESTROY:
            RemoveWindowSubclass(container, ContainerProc, kContainerSubclassId);
            break;
    }
    return DefSubclassProc(container, message, wParam, lParam);
}

void PaintPageArea(HWND tab, HDC dc) {
    RECT client;
    GetClientRect(tab, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    FrameRect(dc, &client, GetSysColorBrush(COLOR_BTNSHADOW));
}

LRESULT CALLBACK TabPagesProc(HWND tab, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                              DWORD_PTR formWindow) {
    switch (message) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
        case WM_PRINTCLIENT:
            return AnswerPaint(tab, message, wParam, PaintPageArea);
        case WM_NCDESTROY:
            RemoveWindowSubclass(tab, TabPagesProc, id);
            break;
    }
    return ContainerProc(tab, message, wParam, lParam, id, formWindow);
}

// The list views report the left press itself (their click notification only follows it).
LRESULT CALLBACK ListPressProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                               DWORD_PTR formPointer) {
    if (message == WM_LBUTTONDOWN) {
        auto* form = reinterpret_cast<Form*>(formPointer);
        if (FormControl* control = form->FindControl(list)) {
            EventDetail detail;
            detail.point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            form->Dispatch(*control, ControlEvent::Press, detail);
        }
    } else if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(list, ListPressProc, id);
    }
    return DefSubclassProc(list, message, wParam, lParam);
}

// The stand-in for a declared control while the form is not loaded: no window, no timer, so every
// operation on it does nothing.
ControlDefinition InertDefinition() {
    ControlDefinition definition{};
    definition.kind = ControlKind::Timer;
    return definition;
}

}  // namespace

Form::Form(const FormDefinition& definition) : definition_(definition) {}

Form::~Form() {
    Destroy();
}

void Form::On(std::wstring_view control, ControlEvent event, EventHandler handler) {
    RequireDeclared(control);
    for (Binding& binding : bindings_) {
        if (binding.control == control && binding.event == event) {
            binding.handler = std::move(handler);
            return;
        }
    }
    bindings_.push_back({std::wstring(control), event, std::move(handler)});
}

void Form::OnTimer(std::wstring_view timer, std::function<void()> handler) {
    RequireDeclared(timer);
    timerHandlers_[std::wstring(timer)] = std::move(handler);
}

void Form::OnTimerOnce(std::wstring_view timer, std::function<void()> handler) {
    std::wstring name(timer);
    OnTimer(name, [this, name, handler = std::move(handler)] {
        Control(name).SetInterval(0);
        handler();
    });
}

void Form::OnMessage(UINT message, MessageHandler handler) {
    messageHandlers_[message] = std::move(handler);
}

void SetFormIcon(HICON icon) {
    formIcon = icon;
}

void Form::Load(HWND owner) {
    if (handle_) return;
    InitCommonControlsOnce();
    RegisterWindowClassOnce<WindowProc>(kFormClass, GetSysColorBrush(COLOR_BTNFACE), CS_DBLCLKS,
                                        formIcon);
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    int x = work.left + std::max<LONG>(0, (work.right - work.left - definition_.width) / 2);
    int y = work.top + std::max<LONG>(0, (work.bottom - work.top - definition_.height) / 2);
    DWORD style = WS_POPUP | WS_CLIPSIBLINGS;
    if (definition_.minimizeBox) style |= WS_MINIMIZEBOX;
    if (definition_.maximizeBox) style |= WS_MAXIMIZEBOX;
    std::wstring caption(definition_.caption);
    CreateWindowExW(0, kFormClass, caption.c_str(), style, x, y, definition_.width,
                    definition_.height, owner, nullptr, GetModuleHandleW(nullptr), this);
    if (!handle_) return;
    ++liveForms;
    currentPage_ = 0;
    CreateControls();
    controlsReady_ = true;
    if (created_) created_();
    if (handle_ && !definition_.hidden) {
        ShowWindow(handle_, SW_SHOW);
        UpdateWindow(handle_);
    }
}

void Form::LoadModal(HWND owner) {
    modalOwner_ = owner;
    bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    Load(owner);
    RunMessagesUntil([this] { return !IsLoaded(); });
    if (ownerWasEnabled && !IsWindowEnabled(owner)) EnableWindow(owner, TRUE);
    modalOwner_ = nullptr;
}

void Form::Destroy() {
    if (handle_) DestroyWindow(handle_);
}

std::wstring Form::Caption() const {
    return handle_ ? WindowTextOf(handle_) : std::wstring();
}

void Form::SetCaption(std::wstring_view caption) {
    if (handle_) SetWindowTextW(handle_, std::wstring(caption).c_str());
}

int Form::Width() const {
    RECT r{};
    if (handle_) GetWindowRect(handle_, &r);
    return r.right - r.left;
}

int Form::Height() const {
    RECT r{};
    if (handle_) GetWindowRect(handle_, &r);
    return r.bottom - r.top;
}

FormControl& Form::Control(std::wstring_view name) {
    if (FormControl* control = FindControl(name)) return *control;
    RequireDeclared(name);
    if (!inert_)
        inert_ = std::make_unique<FormControl>(*this, InertDefinition(), nullptr, nullptr, 0);
    return *inert_;
}

// A misspelt name would otherwise do nothing without a word: asking for a control the table does
// not declare is the caller's mistake, and stops it here.
void Form::RequireDeclared(std::wstring_view name) const {
    for (const ControlDefinition& control : definition_.controls)
        if (control.name == name) return;
    throw std::logic_error("form \"" + WideToUtf8(definition_.caption) + "\" has no control \"" +
                           WideToUtf8(name) + "\"");
}

FormControl* Form::FindControl(std::wstring_view name) {
    for (auto& control : controls_)
        if (control->Name() == name) return control.get();
    return nullptr;
}

FormControl* Form::FindControl(HWND handle) {
    if (!handle) return nullptr;
    for (auto& control : controls_)
        if (control->Handle() == handle) return control.get();
    return nullptr;
}

void Form::SelectPage(int page) {
    if (!tabControl_) return;
    currentPage_ = page;
    SendMessageW(tabControl_, TCM_SETCURSEL, page, 0);
    // Hide the old page before showing the new one, so the two never overlap on screen.
    for (auto& control : controls_)
        if (control->Page() >= 0 && control->Page() != page) control->ApplyVisibility();
    for (auto& control : controls_)
        if (control->Page() == page) control->ApplyVisibility();
}

bool Form::AddTrayIcon(HICON icon, std::wstring_view tip) {
    if (!handle_) return false;
    trayIcon_.reset();
    trayIcon_ = std::make_unique<TrayIcon>(handle_, kTrayCallbackMessage, icon, tip);
    return trayIcon_->Added();
}

int Form::LoadedCount() {
    return liveForms;
}

int Form::RunUntilLastClosed() {
    int exitCode = 0;
    RunMessagesUntil([] { return liveForms == 0; });
    MSG quit;
    if (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        exitCode = static_cast<int>(quit.wParam);
    return exitCode;
}

HFONT Form::FontFor(std::wstring_view face, int pixelHeight) {
    auto key = std::make_pair(std::wstring(face), pixelHeight);
    auto found = fonts_.find(key);
    if (found != fonts_.end()) return found->second.Get();
    LOGFONTW font{};
    font.lfHeight = -pixelHeight;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    face.copy(font.lfFaceName, std::min(face.size(), std::size(font.lfFaceName) - 1));
    HFONT created = CreateFontIndirectW(&font);
    fonts_.emplace(key, UniqueFont(created));
    return created;
}

void Form::Dispatch(FormControl& control, ControlEvent event, const EventDetail& detail) {
    for (const Binding& binding : bindings_) {
        if (binding.event == event && binding.control == control.Name() && binding.handler) {
            EventHandler handler = binding.handler;  // the handler may register others
            handler(detail);
            return;
        }
    }
}

HWND Form::ContainerFor(const ControlDefinition& definition) {
    if (definition.where.page >= 0) return tabControl_ ? tabControl_ : handle_;
    if (definition.where.container.empty()) return handle_;
    FormControl* container = FindControl(definition.where.container);
    return container && container->Handle() ? container->Handle() : handle_;
}

void Form::CreateControls() {
    HFONT defaultFont = FontFor(kDefaultFace, kDefaultFontHeight);
    int id = kFirstControlId;
    UINT_PTR timerId = 1;
    for (const ControlDefinition& definition : definition_.controls) {
        HWND container = ContainerFor(definition);
        const Bounds& b = definition.bounds;
        HWND handle = nullptr;
        UINT_PTR ownTimer = 0;
        switch (definition.kind) {
            case ControlKind::TransparentLabel:
                handle = CreateTransparentLabel(container, id, b, definition.text);
                break;
            case ControlKind::EditBox: {
                DWORD style = WS_TABSTOP | (definition.options & kCentred ? ES_CENTER : ES_LEFT);
                style |= definition.options & kMultiline
                             ? ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL
                             : ES_AUTOHSCROLL;
                handle = CreateChildWindow(WC_EDITW, definition.text, style, WS_EX_CLIENTEDGE, b,
                                           container, id);
                if (definition.options & kIntegerInput)
                    FilterNumberInput(handle, NumberInput::Integer);
                if (definition.options & kDecimalInput)
                    FilterNumberInput(handle, NumberInput::Decimal);
                break;
            }
            case ControlKind::Button:
                handle = CreateChildWindow(WC_BUTTONW, definition.text,
                                           WS_TABSTOP | BS_PUSHBUTTON | BS_MULTILINE, 0, b,
                                           container, id);
                break;
            case ControlKind::CheckBox:
                handle = CreateChildWindow(WC_BUTTONW, definition.text,
                                           WS_TABSTOP | BS_AUTOCHECKBOX, 0, b, container, id);
                if (definition.options & kChecked)
                    SendMessageW(handle, BM_SETCHECK, BST_CHECKED, 0);
                break;
            case ControlKind::ComboBox:
            case ControlKind::DropDownList: {
                DWORD style =
                    WS_TABSTOP | WS_VSCROLL |
                    (definition.kind == ControlKind::ComboBox ? CBS_DROPDOWN | CBS_AUTOHSCROLL
                                                              : CBS_DROPDOWNLIST);
                Bounds withList = b;
                withList.height += kDropDownListHeight;
                handle = CreateChildWindow(WC_COMBOBOXW, L"", style, 0, withList, container, id);
                for (std::wstring_view item : definition.items)
                    SendMessageW(handle, CB_ADDSTRING, 0,
                                 reinterpret_cast<LPARAM>(std::wstring(item).c_str()));
                if (!definition.text.empty()) {
                    const std::wstring text(definition.text);
                    // A drop-down list shows only its items: its text is the item chosen.
                    if (definition.kind == ControlKind::DropDownList)
                        SendMessageW(
                            handle, CB_SETCURSEL,
                            SendMessageW(handle, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(text.c_str())),
                            0);
                    else
                        SetWindowTextW(handle, text.c_str());
                }
                break;
            }
            case ControlKind::ListView: {
                handle = CreateChildWindow(WC_LISTVIEWW, L"",
                                           WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS,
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
                    info.cx = c.width;
                    info.pszText = title.data();
                    info.iSubItem = column;
                    SendMessageW(handle, LVM_INSERTCOLUMNW, column,
                                 reinterpret_cast<LPARAM>(&info));
                    ++column;
                }
                SetWindowSubclass(handle, ListPressProc, kListPressSubclassId,
                                  reinterpret_cast<DWORD_PTR>(this));
                break;
            }
            case ControlKind::TabControl: {
                handle = CreateChildWindow(WC_TABCONTROLW, L"", WS_CLIPSIBLINGS | TCS_FOCUSNEVER, 0,
                                           b, container, id);
                int page = 0;
                for (std::wstring_view item : definition.items) {
                    std::wstring text(item);
                    TCITEMW tab{};
                    tab.mask = TCIF_TEXT;
                    tab.pszText = text.data();
                    SendMessageW(handle, TCM_INSERTITEMW, page++, reinterpret_cast<LPARAM>(&tab));
                }
                SendMessageW(handle, TCM_SETCURSEL, 0, 0);
                SetWindowSubclass(handle, TabPagesProc, kContainerSubclassId,
                                  reinterpret_cast<DWORD_PTR>(handle_));
                tabControl_ = handle;
                break;
            }
            case ControlKind::GroupBox:
                // Captions read from the left, as on a plain group box; without an alignment
                // bit the skin would put the caption at the right.
                handle = CreateChildWindow(WC_BUTTONW, definition.text, BS_GROUPBOX | BS_LEFT, 0, b,
                                           container, id);
                SetWindowSubclass(handle, ContainerProc, kContainerSubclassId,
                                  reinterpret_cast<DWORD_PTR>(handle_));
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
                ownTimer = timerId++;
                break;
            case ControlKind::OpenFileDialog:
                break;
        }
        if (handle) {
            const ControlLook& look = definition.look;
            HFONT font = look.fontFace.empty() && look.fontHeight == 0
                             ? defaultFont
                             : FontFor(look.fontFace.empty() ? kDefaultFace : look.fontFace,
                                       look.fontHeight ? look.fontHeight : kDefaultFontHeight);
            SendMessageW(handle, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
            if (definition.kind == ControlKind::TransparentLabel && look.textColour)
                SetLabelTextColour(handle, *look.textColour);
            ++id;
        }
        controls_.push_back(
            std::make_unique<FormControl>(*this, definition, handle, container, ownTimer));
        controls_.back()->ApplyVisibility();
    }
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
            if (wParam != SIZE_MINIMIZED && controlsReady_ && sizeChanged_) sizeChanged_();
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

std::optional<LRESULT> Form::OnNotify(const NMHDR& header) {
    FormControl* control = FindControl(header.hwndFrom);
    if (!control) return std::nullopt;
    switch (control->Kind()) {
        case ControlKind::TabControl:
            if (header.code == TCN_SELCHANGING) return TRUE;  // only the program changes pages
            break;
        case ControlKind::ListView: {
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

void Form::OnWindowDestroying() {
    if (destroying_) destroying_();
    // The owner must be usable again before this window goes, or the system activates some
    // other program's window in its place.
    if (modalOwner_) EnableWindow(modalOwner_, TRUE);
    trayIcon_.reset();
    for (auto& control : controls_)
        if (control->Kind() == ControlKind::Timer) control->SetInterval(0);
}

void Form::OnWindowGone() {
    handle_ = nullptr;
    tabControl_ = nullptr;
    controlsReady_ = false;
    controls_.clear();
    --liveForms;
    // Wake the program's message loop, which ends when no form is left.
    PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
}

}  // namespace qinghe::forms
