// One record per skinned child control, kept in the control lists of the owning window's
// SkinWindowRecord. Indexes into a list are 1-based and stored on the control as "Hw_lbID". The
// installers and painters that fill and read these records belong to the control painters.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "imaging/gdiplus.h"
#include "imaging/picture_bytes.h"
#include "imaging/tooltip.h"

namespace qinghe::skin {

using imaging::Bytes;
using imaging::PictureBytes;

enum class ButtonKind : int {
    PushButton = 0,
    ImageButton = 1,
    FourStateButton = 3,
    RadioButton = 4,
    CheckBox = 5,
};

struct ButtonRecord {
    HWND Handle = nullptr;
    ButtonKind Kind = ButtonKind::PushButton;
    PictureBytes Image;  // image button: its icon; four-state button: the normal picture
    PictureBytes HotImage;
    PictureBytes PressedImage;
    PictureBytes DisabledImage;
    int IconBeside = 0;  // image button: non-zero = icon left of the caption, 0 = above it
    std::wstring Caption;
    bool HasFocus = false;
    bool Checked = false;
    HWND Parent = nullptr;
    imaging::Tooltip Tooltip;
    std::wstring FontFace;
    int FontSize = 0;
    int FontStyle = 0;  // GDI+ FontStyle bits
};

struct EditRecord {
    HWND Handle = nullptr;
    bool HasFocus = false;
    bool MouseDown = false;
};

struct ComboRecord {
    HWND Handle = nullptr;
    bool HasFocus = false;
};

struct ListControlRecord {
    HWND Handle = nullptr;
    bool HasFocus = false;
    bool IsHot = false;
    bool ArrowKeyDown = false;
};

struct HeaderRecord {
    HWND Handle = nullptr;
    bool MouseInside = false;
    int HotItem = 0;
    int PaintedHotItem = 0;
    bool ClickableHeader = false;
    int PressedItem = 0;
    bool MouseDown = false;
    std::wstring FontFace;
    int FontStyle = 0;
    int FontSize = 0;
    HIMAGELIST ImageList = nullptr;
    // The items' text font, made from FontFace, FontSize and FontStyle by the first paint after
    // they are set: making a GDI+ font costs more than drawing a header item.
    std::unique_ptr<Gdiplus::Font> TextFont;
};

struct StaticRecord {
    HWND Handle = nullptr;
    int ImageAlign = 0;
    int StaticKind = 1;
    std::wstring FontFace;
    int FontSize = 0;
    int FontStyle = 0;
};

struct TrackbarRecord {
    HWND Handle = nullptr;
    bool Vertical = false;
    int TickMode = 1;
    bool IsHot = false;
    bool SelectionRange = false;
};

struct ProgressRecord {
    HWND Handle = nullptr;
    bool Vertical = false;
};

struct UpDownRecord {
    HWND Handle = nullptr;
    bool IsHot = false;
    int HotHalf = 0;
    bool MouseDown = false;
    bool Horizontal = false;
    LPARAM LastPoint = 0;
};

// A child window that LayoutDockedChildren stretches over the client area below `top`.
struct DockedChild {
    HWND Handle = nullptr;
    int Top = 0;
};

struct GroupPanelRecord {
    HWND Handle = nullptr;
    COLORREF Tint = 0;  // 0 = no tint
    BYTE TintAlpha = 255;
    bool Border = false;
    bool Dirty = false;
    bool GroupBox = false;
    bool Painted = true;
    std::wstring FontFace;
    int FontSize = 0;
    int FontStyle = 0;
    std::vector<DockedChild> PanelDockedChildren;
};

struct GenericChildRecord {
    HWND Handle = nullptr;
    COLORREF KeyColour = 0;
};

}  // namespace qinghe::skin
