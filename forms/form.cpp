// A form's life: loading its window and creating its controls from the table, finding them by
// name, its pages, tray icon and fonts, and the count of form windows the program loop ends on.
// What it does with its window's messages is in form_events.cpp.
#include "forms/form.h"

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>

#include "forms/control_class.h"
#include "forms/control_factory.h"
#include "forms/message_loop.h"
#include "forms/transparent_label.h"
#include "util/gbk.h"
#include "util/win/win32_check.h"
#include "util/win/window_scale.h"
#include "util/win/window_text.h"

namespace qinghe::forms {

namespace {

constexpr wchar_t kFormClass[] = L"QingheForm";
constexpr wchar_t kDefaultFace[] = L"宋体";
constexpr int kDefaultFontHeight = 12;
constexpr int kFirstControlId = 100;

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

void Form::OnListCells(std::wstring_view list, ListCellSource source) {
    RequireDeclared(list);
    cellSources_[std::wstring(list)] = std::move(source);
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
    // The window is sized for the screen's scale before it exists; should the monitor it lands
    // on have another, it is sized again below, before any control is made.
    scale_ = ScreenScale();
    int width = scale_.Scale(definition_.width);
    int height = scale_.Scale(definition_.height);
    RECT work{};
    if (!Win32Checked(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0),
                      "SystemParametersInfoW(SPI_GETWORKAREA)")) {
        // Without the work area the window is centred on the primary screen as a whole.
        work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }
    int x = work.left + std::max<LONG>(0, (work.right - work.left - width) / 2);
    int y = work.top + std::max<LONG>(0, (work.bottom - work.top - height) / 2);
    DWORD style = WS_POPUP | WS_CLIPSIBLINGS;
    if (definition_.minimizeBox) style |= WS_MINIMIZEBOX;
    if (definition_.maximizeBox) style |= WS_MAXIMIZEBOX;
    std::wstring caption(definition_.caption);
    CreateWindowExW(0, kFormClass, caption.c_str(), style, x, y, width, height, owner, nullptr,
                    GetModuleHandleW(nullptr), this);
    if (!handle_) return;
    if (const DisplayScale monitor = WindowScale(handle_); monitor != scale_) {
        scale_ = monitor;
        SetWindowPos(handle_, nullptr, 0, 0, scale_.Scale(definition_.width),
                     scale_.Scale(definition_.height), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ++liveForms;
    currentPage_ = 0;
    CreateControls();
    controlsReady_ = true;
    if (created_) created_();
    if (handle_) FitIntoWorkArea();
    if (handle_ && !definition_.hidden) {
        ShowWindow(handle_, SW_SHOW);
        UpdateWindow(handle_);
    }
}

// A window larger than the work area of the monitor it opens on would have its status band or
// caption buttons off the screen: it takes the work area's size there instead, once its code has
// made it what it wants (the size handler then lays it out for the size it got).
void Form::FitIntoWorkArea() {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!Win32Checked(
            GetMonitorInfoW(MonitorFromWindow(handle_, MONITOR_DEFAULTTONEAREST), &monitor),
            "GetMonitorInfoW"))
        return;
    const RECT& work = monitor.rcWork;
    RECT window{};
    // A window gone meanwhile (its created handler may close it) is not shrunk to nothing.
    if (!Win32Checked(GetWindowRect(handle_, &window), "GetWindowRect")) return;
    const LONG width = std::min(window.right - window.left, work.right - work.left);
    const LONG height = std::min(window.bottom - window.top, work.bottom - work.top);
    const LONG x = std::clamp(window.left, work.left, work.right - width);
    const LONG y = std::clamp(window.top, work.top, work.bottom - height);
    if (x == window.left && y == window.top && width == window.right - window.left &&
        height == window.bottom - window.top)
        return;
    SetWindowPos(handle_, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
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

bool Form::TranslateFormKey(const MSG& message) {
    if (message.message != WM_KEYDOWN || (message.wParam != VK_TAB && message.wParam != VK_RETURN))
        return false;
    if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return false;
    const HWND root = GetAncestor(message.hwnd, GA_ROOT);
    wchar_t className[32] = {};
    if (!root || !GetClassNameW(root, className, static_cast<int>(std::size(className))) ||
        std::wstring_view(className) != kFormClass)
        return false;
    auto* form = reinterpret_cast<Form*>(GetWindowLongPtrW(root, GWLP_USERDATA));
    if (!form) return false;
    // A multi-line edit keeps its Tab and Enter, as a control that wants every key does.
    const LRESULT wants = SendMessageW(message.hwnd, WM_GETDLGCODE, message.wParam,
                                       reinterpret_cast<LPARAM>(&message));
    if (wants & DLGC_WANTALLKEYS) return false;

    if (message.wParam == VK_TAB) {
        if (wants & DLGC_WANTTAB) return false;
        const HWND next = GetNextDlgTabItem(root, message.hwnd, GetKeyState(VK_SHIFT) < 0);
        if (!next) return false;
        SetFocus(next);
        // Arriving in a text field selects its text, so typing replaces it.
        if (wants & DLGC_HASSETSEL || SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
            SendMessageW(next, EM_SETSEL, 0, -1);
        return true;
    }

    // The edit field of a combo box belongs to the combo box; an open list takes Enter itself.
    FormControl* control = form->FindControl(message.hwnd);
    const HWND parent = GetParent(message.hwnd);
    if (!control && parent) {
        control = form->FindControl(parent);
        if (control && SendMessageW(parent, CB_GETDROPPEDSTATE, 0, 0)) return false;
    }
    if (!control) return false;
    if (wants & DLGC_DEFPUSHBUTTON || wants & DLGC_UNDEFPUSHBUTTON) {
        SendMessageW(message.hwnd, BM_CLICK, 0, 0);
        return true;
    }
    return form->Dispatch(*control, ControlEvent::Enter);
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

HFONT Form::FontFor(std::wstring_view face, int designHeight) {
    const int pixelHeight = scale_.Scale(designHeight);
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

HWND Form::ContainerFor(const ControlDefinition& definition) {
    if (definition.where.page >= 0) return tabControl_ ? tabControl_ : handle_;
    if (definition.where.container.empty()) return handle_;
    FormControl* container = FindControl(definition.where.container);
    return container && container->Handle() ? container->Handle() : handle_;
}

void Form::CreateControls() {
    int id = kFirstControlId;
    UINT_PTR timerId = 1;
    for (const ControlDefinition& definition : definition_.controls) {
        HWND container = ContainerFor(definition);
        HWND handle = CreateControlWindow(*this, definition, container, id);
        UINT_PTR ownTimer = 0;
        if (definition.kind == ControlKind::TabControl) tabControl_ = handle;
        if (definition.kind == ControlKind::Timer) ownTimer = timerId++;
        controls_.push_back(
            std::make_unique<FormControl>(*this, definition, handle, container, ownTimer));
        if (handle) {
            const ControlLook& look = definition.look;
            controls_.back()->SetFont(look.fontFace.empty() ? kDefaultFace : look.fontFace,
                                      look.fontHeight ? look.fontHeight : kDefaultFontHeight,
                                      false);
            if (definition.kind == ControlKind::TransparentLabel && look.textColour)
                SetLabelTextColour(handle, *look.textColour);
            ++id;
        }
        controls_.back()->ApplyVisibility();
    }
}

// On a monitor of another scale the controls keep where the program put them, in the new
// pixels; fonts and list columns follow, and the window takes the place the system suggests
// (its size handler lays the window out again there).
void Form::OnDpiChanged(int dpi, const RECT& suggested) {
    const DisplayScale previous = scale_;
    scale_ = DisplayScale(dpi);
    if (scale_ != previous && controlsReady_) {
        auto oldFonts = std::move(fonts_);  // the controls use them until they have new ones
        fonts_.clear();
        for (auto& control : controls_)
            control->Rescale(previous, scale_);
    }
    SetWindowPos(handle_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::OnWindowDestroying() {
    if (destroying_) destroying_();
    // Wine's link control deletes the font it holds when it goes; the font is the form's and
    // other controls still draw with it, so the links let go of it first.
    for (auto& control : controls_)
        if (control->Kind() == ControlKind::HyperLink || control->Kind() == ControlKind::WebBox)
            SendMessageW(control->Handle(), WM_SETFONT, 0, FALSE);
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
    // A window loaded again is made afresh: nothing drawn by the last one is handed on.
    fonts_.clear();
    brushes_.clear();
    --liveForms;
    // Wake the program's message loop, which ends when no form is left.
    PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
}

}  // namespace qinghe::forms
