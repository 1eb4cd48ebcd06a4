/*
 * Wraps one window control of a form. Each operation sends the control's window the message for
 * its kind, and does nothing or returns an empty value when the control has no window. The control
 * keeps a copy of its definition, the program's wish to see it, its font face and design height, a
 * timer period and a link address. ApplyVisibility and Rescale use that state again later, when
 * the form's page or the display scale changes.
 */
#include "forms/form_control.h"

#include <commctrl.h>

#include "forms/control_factory.h"
#include "forms/form.h"
#include "forms/open_file_dialog.h"
#include "forms/picture_window.h"
#include "util/win/win32_check.h"
#include "util/win/window_text.h"

namespace qinghe::forms {

// Starts wanted visible unless the definition carries kHidden; the window itself is not shown or
// hidden here, which is left to ApplyVisibility.
FormControl::FormControl(Form& form, const ControlDefinition& definition, HWND handle,
                         HWND container, UINT_PTR timerId)
    : form_(&form),
      definition_(definition),
      handle_(handle),
      container_(container),
      timerId_(timerId),
      visible_(!(definition.options & kHidden)) {}

namespace {
constexpr std::wstring_view kLinkStart = L"<a>";
constexpr std::wstring_view kLinkEnd = L"</a>";
}  // namespace

// Wraps the text in one anchor pair, so "Home" becomes "<a>Home</a>"; Text strips the same pair
// back off.
std::wstring LinkMarkup(std::wstring_view text) {
    std::wstring markup(kLinkStart);
    markup += text;
    markup += kLinkEnd;
    return markup;
}

std::wstring FormControl::Text() const {
    if (!handle_) return {};
    std::wstring text = WindowTextOf(handle_);
    // Each tag is removed wherever it occurs, searching again from the start after each erase, so
    // "<a>Home</a>" reads back as "Home", the text SetText was given.
    if (definition_.kind == ControlKind::HyperLink) {
        // Some versions of the link control give back the markup it was set with.
        for (std::wstring_view tag : {kLinkStart, kLinkEnd})
            for (size_t at = text.find(tag); at != std::wstring::npos; at = text.find(tag))
                text.erase(at, tag.size());
    }
    return text;
}

void FormControl::SetText(std::wstring_view text) {
    if (!handle_) return;
    std::wstring value =
        definition_.kind == ControlKind::HyperLink ? LinkMarkup(text) : std::wstring(text);
    SetWindowTextW(handle_, value.c_str());
}

void FormControl::SetVisible(bool visible) {
    visible_ = visible;
    ApplyVisibility();
}

void FormControl::ApplyVisibility() {
    if (!handle_) return;
    // On screen only when wanted and either on no page (-1) or on the page the form currently
    // shows; a control on page 2 stays hidden while page 0 is current.
    bool onScreen = visible_ && (Page() < 0 || Page() == form_->CurrentPage());
    bool shown = (GetWindowLongPtrW(handle_, GWL_STYLE) & WS_VISIBLE) != 0;
    // The window is touched only when its state differs; SW_SHOWNA shows it without activating it,
    // so the focus stays where it is.
    if (shown != onScreen) ShowWindow(handle_, onScreen ? SW_SHOWNA : SW_HIDE);
}

Bounds FormControl::Place() const {
    if (!handle_) return {};
    RECT r{};
    // A control whose window is gone has no place; uninitialised bounds would move others.
    if (!Win32Checked(GetWindowRect(handle_, &r), "GetWindowRect")) return {};
    // GetWindowRect gives screen coordinates, and mapping the rect's two corners into the
    // container's client area converts them: a window at (110,220)-(210,245) in a container whose
    // client origin is at screen (100,200) gives bounds {10, 20, 100, 25}.
    MapWindowPoints(nullptr, container_, reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void FormControl::SetPlace(const Bounds& place) {
    if (!handle_) return;
    SetWindowPos(handle_, nullptr, place.x, place.y, place.width, place.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void FormControl::SetLeft(int left) {
    // Each single-edge setter reads the current place and changes one field, keeping the other
    // three.
    Bounds b = Place();
    b.x = left;
    SetPlace(b);
}

void FormControl::SetTop(int top) {
    Bounds b = Place();
    b.y = top;
    SetPlace(b);
}

void FormControl::SetWidth(int width) {
    Bounds b = Place();
    b.width = width;
    SetPlace(b);
}

void FormControl::SetHeight(int height) {
    Bounds b = Place();
    b.height = height;
    SetPlace(b);
}

bool FormControl::Checked() const {
    return handle_ && SendMessageW(handle_, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void FormControl::SetChecked(bool checked) {
    if (handle_) SendMessageW(handle_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void FormControl::AddItem(std::wstring_view text) {
    if (handle_)
        SendMessageW(handle_, CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(std::wstring(text).c_str()));
}

void FormControl::ClearItems() {
    if (handle_) SendMessageW(handle_, CB_RESETCONTENT, 0, 0);
}

int FormControl::ItemCount() const {
    if (!handle_) return 0;
    auto count = SendMessageW(handle_, CB_GETCOUNT, 0, 0);
    return count == CB_ERR ? 0 : static_cast<int>(count);
}

std::wstring FormControl::ItemText(int index) const {
    if (!handle_) return {};
    auto length = SendMessageW(handle_, CB_GETLBTEXTLEN, index, 0);
    if (length == CB_ERR) return {};
    // One extra character for the terminator the combo box writes, trimmed off after the copy.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(handle_, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return text;
}

int FormControl::Selection() const {
    if (!handle_) return -1;
    auto index = SendMessageW(handle_, CB_GETCURSEL, 0, 0);
    return index == CB_ERR ? -1 : static_cast<int>(index);
}

void FormControl::Select(int index) {
    if (handle_) SendMessageW(handle_, CB_SETCURSEL, index, 0);
}

void FormControl::SetFont(std::wstring_view face, int designHeight, bool redraw) {
    if (!handle_) return;
    // Face and height are kept so that Rescale can ask the form for the font again after a change
    // of display scale.
    fontFace_.assign(face);
    fontHeight_ = designHeight;
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(form_->FontFor(face, designHeight)),
                 redraw);
}

void FormControl::Rescale(const DisplayScale& previous, const DisplayScale& current) {
    if (!handle_) return;
    const Bounds place = Place();
    // A combo box's window is its field and its open list; the field alone is what Place sees.
    const bool combo =
        definition_.kind == ControlKind::ComboBox || definition_.kind == ControlKind::DropDownList;
    // Combo boxes get their defined field height plus the list height, scaled for the current
    // display, instead of the measured field height, so the window again covers both field and
    // list.
    const int height = combo ? current.Scale(definition_.bounds.height + kDropDownListHeight)
                             : previous.Rescale(place.height, current);
    SetPlace({previous.Rescale(place.x, current), previous.Rescale(place.y, current),
              previous.Rescale(place.width, current), height});
    // Only controls that were given a font through SetFont get one again; otherwise fontHeight_
    // stays 0.
    if (fontHeight_) SetFont(fontFace_, fontHeight_);
    if (definition_.kind == ControlKind::ListView) {
        ListViewControl list = AsListView();
        // Columns are counted from the definition, and each width is converted from the previous
        // scale to the current one.
        for (int column = 0; column < static_cast<int>(definition_.columns.size()); ++column)
            list.SetColumnWidth(column, previous.Rescale(list.ColumnWidth(column), current));
    }
}

void FormControl::SetPicture(std::string_view bytes) {
    if (handle_) SetPictureBytes(handle_, bytes);
}

SIZE FormControl::PictureSize() const {
    return handle_ ? forms::PictureSize(handle_) : SIZE{0, 0};
}

bool FormControl::HasPicture() const {
    return handle_ && forms::HasPicture(handle_);
}

void FormControl::SetInterval(UINT milliseconds) {
    if (definition_.kind != ControlKind::Timer || !timerId_) return;
    // The period is recorded before the window check, so Interval reports it even when the form
    // has no window.
    interval_ = milliseconds;
    HWND window = form_->Handle();
    if (!window) return;
    // A period of 0 kills the timer; any other is set with SetTimer, which for an id already
    // running replaces its period rather than adding a second timer.
    if (milliseconds == 0)
        KillTimer(window, timerId_);
    else
        SetTimer(window, timerId_, milliseconds, nullptr);
}

std::optional<std::wstring> FormControl::ChooseFile() const {
    if (definition_.kind != ControlKind::OpenFileDialog) return std::nullopt;
    // The first item, if there is one, is the dialog's filter, and the definition's text is its
    // title.
    std::wstring_view filter =
        definition_.items.empty() ? std::wstring_view() : definition_.items[0];
    return ChooseFileToOpen(form_->Handle(), definition_.text, filter);
}

}  // namespace qinghe::forms
