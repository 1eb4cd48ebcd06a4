// One control of a loaded form, found by its form name: the operations the windows' code uses on
// every kind (text, visibility, place, font, tick, items), plus views for the kinds that have
// more (list views, web boxes). Made and owned by Form for as long as its window is loaded.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "forms/form_definition.h"
#include "forms/list_view.h"
#include "forms/web_box.h"
#include "util/display_scale.h"

namespace qinghe::forms {

class Form;

// What a hyperlink control is given to show `text` as its one link.
std::wstring LinkMarkup(std::wstring_view text);

class FormControl {
  public:
    FormControl(Form& form, const ControlDefinition& definition, HWND handle, HWND container,
                UINT_PTR timerId);
    FormControl(const FormControl&) = delete;
    FormControl& operator=(const FormControl&) = delete;

    std::wstring_view Name() const { return definition_.name; }
    ControlKind Kind() const { return definition_.kind; }
    const ControlDefinition& Definition() const { return definition_; }
    // The control's window (null for timers and dialogs, and for the inert control that stands
    // in for a name the form does not have).
    HWND Handle() const { return handle_; }
    // The window whose client area the control's position is measured in.
    HWND Container() const { return container_; }
    // The page of the form's tab control the control is on, or -1.
    int Page() const { return definition_.where.page; }

    std::wstring Text() const;
    void SetText(std::wstring_view text);

    // Whether the program wants the control shown; it is on screen only while its page (if it
    // has one) is the tab control's current page as well.
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }

    // Position and size in the container's client coordinates.
    Bounds Place() const;
    void SetPlace(const Bounds& place);
    void SetLeft(int left);
    void SetTop(int top);
    void SetWidth(int width);
    void SetHeight(int height);

    // Check boxes.
    bool Checked() const;
    void SetChecked(bool checked);

    // Combo boxes and drop-down lists. Select does not raise the selection-changed event.
    void AddItem(std::wstring_view text);
    void ClearItems();
    int ItemCount() const;
    std::wstring ItemText(int index) const;
    int Selection() const;
    void Select(int index);

    // Font of the control, its height in 96-DPI pixels; the form keeps one font object per face
    // and height, and the control keeps the font across a change of display scale.
    void SetFont(std::wstring_view face, int designHeight, bool redraw = true);
    // Moves the control from `previous` pixels to `current` ones (the window went to a monitor of
    // another scale): its place, font and list columns.
    void Rescale(const DisplayScale& previous, const DisplayScale& current);

    // Canvases and picture boxes: the picture in `bytes` (empty or unreadable: none).
    void SetPicture(std::string_view bytes);
    bool HasPicture() const;
    SIZE PictureSize() const;

    // Hyperlinks: the address a click opens.
    void SetLinkAddress(std::wstring_view address) { linkAddress_.assign(address); }
    const std::wstring& LinkAddress() const { return linkAddress_; }

    // Timers: a period of 0 stops the timer.
    void SetInterval(UINT milliseconds);
    UINT Interval() const { return interval_; }
    UINT_PTR TimerId() const { return timerId_; }

    // Open-file dialogs: the chosen file, or nothing when cancelled.
    std::optional<std::wstring> ChooseFile() const;

    ListViewControl AsListView() const { return ListViewControl(handle_); }
    WebBox AsWebBox() const { return WebBox(handle_); }

    // Shows or hides the window as the program's wish and the current page decide.
    void ApplyVisibility();

  private:
    Form* form_;
    ControlDefinition definition_;
    HWND handle_;
    HWND container_;
    UINT_PTR timerId_;
    bool visible_;
    UINT interval_ = 0;
    std::wstring linkAddress_;
    std::wstring fontFace_;
    int fontHeight_ = 0;  // design units
};

}  // namespace qinghe::forms
