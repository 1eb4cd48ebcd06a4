// The skin engine's registry: one SkinWindowRecord per skinned top-level window, kept in the
// engine's window table (1-based; a window's index is its "Hw_lbID" property). Field names follow
// the engine's established names so that the frame, render pass and control painters read alike.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/gdiplus.h"
#include "imaging/image.h"
#include "imaging/picture_bytes.h"
#include "imaging/tooltip.h"
#include "skin/control_records.h"
#include "skin/memory_canvas.h"
#include "util/display_scale.h"

namespace qinghe::skin {

// Placement of a background picture in a window's client area.
enum class ImageMode : int {
    TopLeft = 0,         // natural size at (0, 0); right and bottom edges faded when stored
    TopRight = 1,        // natural size, right-aligned at the top; left and bottom edges faded
    Centred = 2,         // natural size, centred
    Stretched = 3,       // over the whole client area
    MirroredTiling = 4,  // along the top, every second copy mirrored left-to-right
};

enum class CaptionButtonKind : int {
    Close = 0,
    MaximizeRestore = 1,
    Minimize = 2,
    MainMenu = 3,
    Help = 4,
    Custom = 5,
};

// Help, main-menu and custom caption buttons run one of these; nothing is passed or returned.
using SkinCallback = std::function<void()>;

// A rectangle as (x, y, width, height) — not a Win32 RECT.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};

struct CaptionButton {
    int width = 26;
    int height = 18;
    PictureBytes picture;
    PictureBytes secondPicture;  // maximise button: the restore picture
    CaptionButtonKind kind = CaptionButtonKind::Custom;
    std::wstring tipText;
    SkinCallback callback;  // custom buttons
    Gdiplus::RectF bounds;
};

struct StatusItem {
    int width = -1;  // design pixels; -1: whatever remains of the band
    std::wstring text = {};
    PictureBytes picture = {};  // may be empty
    COLORREF textColour = 0;
};

// A caption button's hover fade: which button, and how many of its eight steps have run.
struct FadeState {
    int button = 0;
    int step = 0;
};

struct SkinWindowRecord {
    HWND Handle = nullptr;
    // The scale of the monitor the window is on. Heights, widths and places below are in its
    // pixels; font sizes stay in 96-DPI design units and are scaled where they are drawn.
    DisplayScale Scale;
    int CaptionHeight = 25;
    bool WantHelpButton = false;
    bool WantMenuButton = false;
    bool HasMinimize = false;
    bool HasMaximize = false;
    bool HasClose = true;
    bool ShowTitle = true;
    bool CaptionGloss = false;
    PictureBytes OwnImage;  // prepared like the engine-wide picture; replaces it for this window
    ImageMode OwnImageMode = ImageMode::TopLeft;
    COLORREF OwnBaseColour = 0;
    std::vector<CaptionButton> CaptionButtons;  // left to right
    int ButtonRowX = 0;
    int ButtonRowY = 0;
    int ButtonRowWidth = 0;
    int ButtonRowHeight = 22;
    bool Maximized = false;
    bool Minimized = false;  // painting is skipped while set
    int MinTrackWidth = 200;
    int MinTrackHeight = 150;
    int MaxTrackWidth = 0;
    int MaxTrackHeight = 0;
    bool Sizable = true;
    bool CaptionActive = true;
    COLORREF TitleColour = 0xFFFFFF;
    COLORREF TitleOutlineColour = 0x808080;
    std::wstring TitleFont = L"宋体";
    int TitleFontSize = 12;  // design pixels
    bool TitleBold = true;
    int LitButton = 0;  // caption button lit by the hover animation
    int HotKind = 0;
    HWND HotEditParent = nullptr;
    SkinCallback HelpCallback;
    SkinCallback MenuCallback;
    imaging::Tooltip Tooltips;  // one tool per caption button, id = its index
    int StatusHeight = 0;       // 0: no status band
    Rect StatusRect;
    std::vector<StatusItem> StatusItems;
    std::vector<Rect> StatusItemRects;
    bool StatusInvertText = false;
    bool StatusHaloText = false;
    COLORREF StatusHaloTextColour = 0;
    COLORREF StatusHaloColour = 0xFFFFFF;
    std::wstring StatusFont = L"宋体";
    int StatusFontSize = 12;  // design pixels
    // The band's text font, made from StatusFont and StatusFontSize at the window's scale by the
    // first paint after they are set: making a GDI+ font costs more than drawing a status text.
    std::unique_ptr<Gdiplus::Font> StatusTextFont;
    std::vector<ButtonRecord> Buttons;
    std::vector<EditRecord> Edits;
    std::vector<ListControlRecord> ListControls;
    std::vector<TrackbarRecord> Trackbars;
    std::vector<ProgressRecord> ProgressBars;
    std::vector<ComboRecord> ComboBoxes;
    std::vector<UpDownRecord> UpDowns;
    std::vector<HeaderRecord> Headers;
    std::vector<GenericChildRecord> GenericChildren;
    std::vector<StaticRecord> Statics;
    bool NeedsRender = false;
    MemoryCanvas BackDC;        // the back buffer, client size
    MemoryCanvas CaptionCache;  // the rendered caption band before title and buttons
    MemoryCanvas StatusCache;   // the rendered status band before its items
    int HotControl = 0;
    int PointedControl = 0;
    int LastTooltip = 0;
    std::vector<GroupPanelRecord> GroupPanels;
    bool Installed = false;
    std::vector<DockedChild> DockedChildren;
    bool MouseInside = false;
    FadeState FadeIn;
    FadeState FadeOut;
    bool FadeTimerOn = false;  // the caption buttons' fade timer is running
    bool CloseHot = false;     // dialogs only
    // Dialogs keep the system's non-client area and are skinned over their whole window, so
    // their back buffer starts at the window's top-left corner instead of the client area's.
    bool WholeWindowBuffer = false;
};

}  // namespace qinghe::skin
