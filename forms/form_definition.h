// The tables a window is made from. Each window of the client writes its form once as a table of
// controls (form name, kind, where it sits, position and size, text, items, columns) that reads
// like the form's own description; Form (form.h) creates the window and its controls from it.
#pragma once

#include <windows.h>

#include <optional>
#include <span>
#include <string_view>

namespace qinghe::forms {

enum class ControlKind {
    TransparentLabel,  // text drawn over whatever lies behind it; reports presses and releases
    EditBox,
    Button,
    CheckBox,
    ComboBox,        // editable: an edit field with a drop-down list of items
    DropDownList,    // choose-only combo box
    ListView,        // report view with columns, whole rows selected
    TabControl,      // pages of controls, switched by the program only (no tabs to click)
    GroupBox,        // frame with a caption; may hold controls of its own
    Canvas,          // plain white surface with an optional background picture, stretched
    PictureBox,      // shows a picture at its natural size over whatever lies behind it
    HyperLink,       // link text that opens its address in the system's browser
    WebBox,          // web page box: the platform's browser, or the address as a link
    Timer,           // no window: a named timer of the form
    OpenFileDialog,  // no window: the system's open-file dialog; text = title, items[0] = filter
};

// Where a control sits; its position is relative to that place's client area.
struct Where {
    std::wstring_view container;  // empty: the window itself
    int page = -1;                // page of the form's tab control, or -1
};
inline constexpr Where kOnWindow{};
// A page of the form's tab control (a form has at most one).
constexpr Where OnPage(int page) {
    return {{}, page};
}
// Inside a group box (or another container control) of the form, by its form name.
constexpr Where Inside(std::wstring_view container) {
    return {container, -1};
}

struct Bounds {
    int x = 0, y = 0, width = 0, height = 0;
};

enum class ColumnAlign { Left, Centre, Right };
struct ColumnDefinition {
    std::wstring_view title;
    int width;
    ColumnAlign align;
};

// Options, combined with |.
using ControlOptions = unsigned;
inline constexpr ControlOptions kCentred = 1u << 0;       // edit box: text centred
inline constexpr ControlOptions kMultiline = 1u << 1;     // edit box: several lines
inline constexpr ControlOptions kIntegerInput = 1u << 2;  // edit box: typed digits and "-" only
inline constexpr ControlOptions kDecimalInput = 1u << 3;  // edit box: digits, "-", "." (see filter)
inline constexpr ControlOptions kHidden = 1u << 4;        // starts hidden
inline constexpr ControlOptions kChecked = 1u << 5;       // check box starts ticked
// List view: the program keeps the rows and the list asks for the texts of those it shows or
// reads (Form::OnListCells), so that a list of any length fills at once.
inline constexpr ControlOptions kProgramRows = 1u << 6;

// Font and colours where a control differs from the form's defaults ("宋体", 12 pixels, the
// system's colours).
struct ControlLook {
    std::wstring_view fontFace = {};
    int fontHeight = 0;  // pixels
    std::optional<COLORREF> textColour = {};
    std::optional<COLORREF> backColour = {};
};

struct ControlDefinition {
    std::wstring_view name;  // the form name the window's code finds it by, e.g. "编辑框1"
    ControlKind kind;
    Where where;
    Bounds bounds;
    std::wstring_view text = {};
    std::span<const std::wstring_view> items = {};   // combo items, tab pages, dialog filter
    std::span<const ColumnDefinition> columns = {};  // list views
    ControlOptions options = 0;
    ControlLook look = {};
};

struct FormDefinition {
    std::wstring_view caption;
    // The window's size. Forms have no system caption or border (the skin draws both inside the
    // window), so this is also the size of the client area the controls are placed in.
    int width;
    int height;
    std::span<const ControlDefinition> controls;
    bool minimizeBox = true;
    bool maximizeBox = false;
    bool hidden = false;  // never shown (a window that only runs its created handler)
};

}  // namespace qinghe::forms
