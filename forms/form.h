// A window of the client made from its form table (form_definition.h). Form creates the window and
// all its controls on every load, routes what happens to them to the handlers the window's code
// registered (by control name and event), runs its timers, switches the pages of its tab control,
// and knows how to be loaded modal or not and destroyed. The window's own code stays a set of
// handlers next to its table, the way the form describes it.
//
// Every form window is a borderless pop-up of the form's size (the skin draws caption and frame
// inside it) and does not clip its children, so transparent labels show its background.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "forms/form_control.h"
#include "forms/form_definition.h"
#include "forms/tray_icon.h"
#include "util/display_scale.h"
#include "util/win/handles.h"

namespace qinghe::forms {

enum class ControlEvent {
    Click,            // buttons and check boxes; list views (after the press); hyperlinks
    Press,            // left button down: labels, canvases, picture boxes, list views
    Release,          // left button up: labels, canvases, picture boxes
    DoubleClick,      // list views
    RightClick,       // list views, anywhere in the list
    ColumnClick,      // list views: a column header
    TextChange,       // edit boxes, the edit field of combo boxes
    Enter,            // the Enter key in a single-line edit box or the edit field of a combo box
    SelectionChange,  // combo boxes and drop-down lists
};

struct EventDetail {
    POINT point{};    // Press, Click, RightClick: in the control's client coordinates
    int column = -1;  // ColumnClick
};

using EventHandler = std::function<void(const EventDetail&)>;
using MessageHandler = std::function<LRESULT(WPARAM, LPARAM)>;
// The text of the cell at row `item`, column `column` of a list view with kProgramRows.
using ListCellSource = std::function<std::wstring(int item, int column)>;

// The message a form's tray icon sends to the form (see AddTrayIcon).
inline constexpr UINT kTrayCallbackMessage = WM_APP + 1;

// The icon of every form window (the program's own). The window class is registered with the first
// form loaded, so the program sets this before it loads one; none by default.
void SetFormIcon(HICON icon);

class Form {
  public:
    // `definition` and the tables it points to must outlive the form (they are static tables).
    explicit Form(const FormDefinition& definition);
    ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    // Handlers, kept across loads. Registering again for the same thing replaces the handler.
    void OnCreated(std::function<void()> handler) { created_ = std::move(handler); }
    void OnSizeChanged(std::function<void()> handler) { sizeChanged_ = std::move(handler); }
    void OnDestroying(std::function<void()> handler) { destroying_ = std::move(handler); }
    void On(std::wstring_view control, ControlEvent event, EventHandler handler);
    void OnTimer(std::wstring_view timer, std::function<void()> handler);
    // A one-shot timer handler: the timer is stopped before `handler` runs.
    void OnTimerOnce(std::wstring_view timer, std::function<void()> handler);
    // Any message of the form window itself (tray callbacks, a right press on the client area).
    void OnMessage(UINT message, MessageHandler handler);
    // Where a list view with kProgramRows finds its texts: for the rows it draws, for every read
    // of a cell (ListViewControl::Cell) and for the rows typed letters look for.
    void OnListCells(std::wstring_view list, ListCellSource source);

    // Creates the window and its controls, runs the created handler and shows the window (unless
    // the form is hidden or the handler destroyed it). Does nothing while already loaded.
    void Load(HWND owner = nullptr);
    // Loads the window owned by `owner`, disables the owner and runs window messages until this
    // window is gone; the owner is enabled again before it could lose the activation.
    void LoadModal(HWND owner);
    void Destroy();
    bool IsLoaded() const { return handle_ != nullptr; }
    HWND Handle() const { return handle_; }

    std::wstring Caption() const;
    void SetCaption(std::wstring_view caption);
    // The scale of the monitor the window is on. The form's table is in 96-DPI design units; the
    // window, its controls and fonts are made at this scale, and Place/SetPlace and the sizes
    // below are in its pixels.
    const DisplayScale& Scale() const { return scale_; }
    // The window's current outer size.
    int Width() const;
    int Height() const;

    // The control with this form name; an inert stand-in (no window, every operation a no-op)
    // while the form is not loaded. A name the form's table does not declare throws
    // std::logic_error (as do On and OnTimer for one).
    FormControl& Control(std::wstring_view name);
    FormControl* FindControl(std::wstring_view name);
    FormControl* FindControl(HWND handle);

    // The form's tab control: shows the controls of `page` and hides those of the other pages.
    void SelectPage(int page);
    int CurrentPage() const { return currentPage_; }

    // Puts the form's icon in the notification area with `tip`; it is removed when the window
    // goes. Mouse events on it arrive as kTrayCallbackMessage (OnMessage).
    bool AddTrayIcon(HICON icon, std::wstring_view tip);
    void RemoveTrayIcon() { trayIcon_.reset(); }

    // Number of form windows alive in the process; the program ends when it drops to 0.
    static int LoadedCount();
    // The program's message loop: runs until no form window is left (or WM_QUIT arrives) and
    // returns the exit code.
    static int RunUntilLastClosed();

    // The keys every form window answers, looked at by the message loops before a message is
    // translated: Tab and Shift+Tab move the focus through the controls that take it, in the
    // order of the form's table; Enter on a push button clicks it, and in an edit field raises
    // its Enter event. True when the key was used up.
    static bool TranslateFormKey(const MSG& message);

    // Used by the controls: the font of `face` whose height is `designHeight` pixels at 96 DPI,
    // made at the form's scale; it lives as long as the window. Dispatch is false when no
    // handler is registered for the event.
    HFONT FontFor(std::wstring_view face, int designHeight);
    bool Dispatch(FormControl& control, ControlEvent event, const EventDetail& detail = {});

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    void FitIntoWorkArea();
    HWND ContainerFor(const ControlDefinition& definition);
    LRESULT OnCommand(WPARAM wParam, LPARAM lParam);
    void LayOutForNewSize();
    std::optional<LRESULT> OnNotify(NMHDR& header);
    std::optional<LRESULT> OnProgramRowsNotify(FormControl& list, NMHDR& header);
    std::optional<LRESULT> OnControlColour(HDC dc, HWND control);
    void OnTimerTick(UINT_PTR id);
    void OnWindowDestroying();
    void OnWindowGone();
    void OnDpiChanged(int dpi, const RECT& suggested);
    void RequireDeclared(std::wstring_view name) const;

    struct Binding {
        std::wstring control;
        ControlEvent event;
        EventHandler handler;
    };

    const FormDefinition& definition_;
    HWND handle_ = nullptr;
    HWND modalOwner_ = nullptr;
    HWND tabControl_ = nullptr;
    DisplayScale scale_;
    bool controlsReady_ = false;  // the window's size handler runs only once they exist
    int currentPage_ = 0;
    std::vector<std::unique_ptr<FormControl>> controls_;
    std::unique_ptr<FormControl> inert_;
    std::unique_ptr<TrayIcon> trayIcon_;

    std::function<void()> created_;
    std::function<void()> sizeChanged_;
    std::function<void()> destroying_;
    std::vector<Binding> bindings_;
    std::map<std::wstring, std::function<void()>, std::less<>> timerHandlers_;
    std::map<UINT, MessageHandler> messageHandlers_;
    std::map<std::wstring, ListCellSource, std::less<>> cellSources_;

    std::map<std::pair<std::wstring, int>, UniqueFont> fonts_;
    std::map<COLORREF, UniqueBrush> brushes_;
};

}  // namespace qinghe::forms
