// The engine object, its settings, the window table and installing and removing skinned windows.
#include "skin/skin_engine.h"

#include <algorithm>
#include <numeric>

#include "skin/caption_pictures.h"
#include "skin/control_colours.h"
#include "skin/control_painters.h"
#include "skin/engine_internal.h"
#include "skin/group_panels.h"
#include "skin/pictures.h"
#include "skin/static_controls.h"
#include "skin/window_class.h"
#include "skin/window_properties.h"
#include "util/win/window_scale.h"
#include "util/win/window_subclass.h"

namespace qinghe::skin {

namespace {

// The object that WindowProcThunk and ButtonActionThunk route to. Each constructor overwrites it,
// and a destructor clears it only while it still points at that engine.
SkinEngine* theEngine = nullptr;

constexpr int kProgramIconResource = 129;
// A lower bound on caption height: a captionHeight of 20 becomes 25.
constexpr int kMinimumCaptionHeight = 25;
// Copied into frameInset_ by every SkinWindow call before the button row is placed.
constexpr int kFrameInset = 3;

Bytes ToBytes(std::span<const std::uint8_t> data) {
    return Bytes(data.begin(), data.end());
}

// Every button gets the fixed caption-button height. Its bounds are left for LayoutCaptionButtons
// to fill.
CaptionButton MakeButton(CaptionButtonKind kind, int width, std::span<const std::uint8_t> picture,
                         const wchar_t* tip) {
    CaptionButton button;
    button.kind = kind;
    button.width = width;
    button.height = kCaptionButtonHeight;
    button.picture = ToBytes(picture);
    button.tipText = tip;
    return button;
}

// Frees the WM_CTLCOLOR… brush and its pattern bitmap that a control may still carry.
BOOL CALLBACK FreeControlBrush(HWND control, LPARAM) {
    DeleteControlBrush(control);
    return TRUE;
}

}  // namespace

SkinEngine::SkinEngine() {
    theEngine = this;
    settings_.BaseColour = GetSysColor(COLOR_WINDOW);
}

// Destroyed windows are skipped. For live ones, the hook comes off before the properties, so no
// message reaches the engine through a window whose index property is already gone.
SkinEngine::~SkinEngine() {
    // Windows that outlive the engine leave the skin.
    for (auto& record : windows_) {
        if (!IsWindow(record->Handle)) continue;
        RemoveHook(record->Handle, &WindowProcThunk);
        RemovePropW(record->Handle, kIndexProperty);
        RemovePropW(record->Handle, kFirstBackBitmapProperty);
        RemovePropW(record->Handle, kBackBitmapProperty);
    }
    windows_.clear();
    appIcon_.Reset();
    if (theEngine == this) theEngine = nullptr;
}

SkinEngine* SkinEngine::Instance() {
    return theEngine;
}

// The numbered icon resource is tried first, then the named one. If both fail, AppIcon stays null.
void SkinEngine::InitializeModule(HINSTANCE module) {
    HICON icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(kProgramIconResource),
                                               IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
    if (!icon) {
        icon = static_cast<HICON>(
            LoadImageW(module, L"DEFAULT_ICON", IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
    }
    appIcon_.Reset(icon);
    settings_.AppIcon = icon;
    settings_.FirstSizePending = true;
    settings_.SkinControls = true;
    settings_.ControlVeilAlpha = 160;
    settings_.AccentColour = kDefaultAccentColour;
    settings_.TrackbarFrame = true;
}

SkinWindowRecord* SkinEngine::Record(int windowIndex) {
    // Indexes are 1-based, so the 0 that IndexOf or FindByHandle return for an unskinned window
    // gives null here.
    if (windowIndex < 1 || windowIndex > WindowCount()) return nullptr;
    return windows_[windowIndex - 1].get();
}

int SkinEngine::IndexOf(HWND window) const {
    if (!window) return 0;
    // Controls carry "Hw_lbID" too (their index among controls of their kind), so the index is
    // only trusted when it leads back to this very window.
    const auto index = static_cast<int>(GetIntProperty(window, kIndexProperty));
    // The property alone is not enough. It must point at a record whose Handle is this window, so
    // a control's own property value is never taken for a window index.
    if (index >= 1 && index <= WindowCount() && windows_[index - 1]->Handle == window) {
        return index;
    }
    return 0;
}

int SkinEngine::FindByHandle(HWND window) const {
    if (!window) return 0;
    // A linear search that ignores the property, so it still works while properties are being set
    // up or removed.
    for (int i = 0; i < WindowCount(); ++i) {
        if (windows_[i]->Handle == window) return i + 1;
    }
    return 0;
}

int SkinEngine::AddRecord(std::unique_ptr<SkinWindowRecord> record) {
    windows_.push_back(std::move(record));
    return WindowCount();
}

POINT SkinEngine::BackBufferOrigin(const SkinWindowRecord& record) {
    // A whole-window buffer starts at the window rectangle's top-left corner. Otherwise it starts
    // at the client origin, converted to screen coordinates.
    if (record.WholeWindowBuffer) {
        RECT bounds{};
        GetWindowRect(record.Handle, &bounds);
        return {bounds.left, bounds.top};
    }
    POINT origin{0, 0};
    ClientToScreen(record.Handle, &origin);
    return origin;
}

bool SkinEngine::SkinWindow(HWND window, const SkinWindowArguments& arguments) {
    // A window already in the table is refused, so it is never hooked twice.
    if (!IsWindow(window) || FindByHandle(window)) return false;
    frameInset_ = kFrameInset;
    auto record = std::make_unique<SkinWindowRecord>();
    SkinWindowRecord& r = *record;
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    r.Handle = window;
    r.CaptionHeight = std::max(arguments.captionHeight, kMinimumCaptionHeight);
    r.WantHelpButton = arguments.wantHelpButton.value_or(false);
    r.WantMenuButton = arguments.wantMenuButton.value_or(false);
    r.HasMinimize = (style & WS_MINIMIZEBOX) != 0;
    r.HasMaximize = (style & WS_MAXIMIZEBOX) != 0;
    r.CaptionActive = arguments.captionActive.value_or(true);
    r.Sizable = arguments.sizable.value_or(true);
    r.ShowTitle = arguments.showTitle.value_or(true);
    r.CaptionGloss = arguments.captionGloss.value_or(false);
    r.HasClose = true;
    r.OwnImageMode = arguments.ownMode.value_or(settings_.SkinImageMode);
    r.MaxTrackWidth = GetSystemMetrics(SM_CXSCREEN);
    r.MaxTrackHeight = GetSystemMetrics(SM_CYSCREEN);

    if (!arguments.ownPicture.empty()) {
        // A window with its own picture takes that picture's average colour as its base. It falls
        // back to the engine-wide base colour when no average can be had.
        r.OwnBaseColour = AverageColour(arguments.ownPicture).value_or(settings_.BaseColour);
        r.OwnImage = PreparePicture(arguments.ownPicture, r.OwnBaseColour, r.OwnImageMode);
    }

    // Buttons are appended in a fixed order: help, menu, minimize, maximize/restore, close.
    // HasClose is always true, so close is always the last button.
    if (r.WantHelpButton) {
        r.CaptionButtons.push_back(
            MakeButton(CaptionButtonKind::Help, kCaptionButtonWidth, HelpButtonPicture(), L"帮助"));
    }
    if (r.WantMenuButton) {
        r.CaptionButtons.push_back(MakeButton(CaptionButtonKind::MainMenu, kCaptionButtonWidth,
                                              MenuButtonPicture(), L"主菜单"));
    }
    if (r.HasMinimize) {
        r.CaptionButtons.push_back(MakeButton(CaptionButtonKind::Minimize, kCaptionButtonWidth,
                                              MinimizeButtonPicture(), L"最小化"));
    }
    if (r.HasMaximize) {
        CaptionButton maximize = MakeButton(CaptionButtonKind::MaximizeRestore, kCaptionButtonWidth,
                                            MaximizeButtonPicture(), L"最大化");
        maximize.secondPicture = ToBytes(RestoreButtonPicture());
        r.CaptionButtons.push_back(std::move(maximize));
    }
    if (r.HasClose) {
        r.CaptionButtons.push_back(
            MakeButton(CaptionButtonKind::Close, kCloseButtonWidth, CloseButtonPicture(), L"关闭"));
    }
    const int buttonCount = static_cast<int>(r.CaptionButtons.size());
    const int widths = std::accumulate(r.CaptionButtons.begin(), r.CaptionButtons.end(), 0,
                                       [](int sum, const auto& b) { return sum + b.width; });
    // The widths are summed, plus one pixel between each pair of neighbours and 3 more. For
    // example, widths 30, 30 and 40 give 100 + 2 + 3 = 105.
    r.ButtonRowWidth = widths + (buttonCount - 1) + 3;
    r.ButtonRowHeight = kButtonRowHeight;
    // Scaling happens before the row is placed, so ButtonRowWidth below is already in the window's
    // display scale.
    ApplyScale(r, WindowScale(window));
    // The row sits against the right edge. With a client width of 800, a scaled inset of 3 and a
    // row width of 105, it gives 800 − 3 − 105 − 2 = 690.
    r.ButtonRowX = ClientSize(window).cx - r.Scale.Scale(frameInset_) - r.ButtonRowWidth - 2;

    SetWindowLongPtrW(window, GWL_STYLE, style | WS_SYSMENU);

    // The reference r stays valid after the move, because the record lives on the heap owned by
    // the unique_ptr.
    windows_.push_back(std::move(record));
    const int index = WindowCount();

    r.Tooltips.Create(window);
    // Tool ids are the 1-based button indexes. LastTooltip ends equal to the button count.
    for (int i = 1; i <= buttonCount; ++i) {
        r.Tooltips.AddTool(ToRect(r.CaptionButtons[i - 1].bounds), r.CaptionButtons[i - 1].tipText,
                           i);
        r.LastTooltip = i;
    }
    LayoutCaptionButtons(index);

    if (arguments.statusHeight > 0) {
        // The status height is scaled before setup. The halo and font defaults set after it
        // override whatever setup left there.
        SetupStatusBand(index, r.Scale.Scale(arguments.statusHeight), arguments.statusItems);
        r.StatusHaloTextColour = 0;
        r.StatusHaloColour = 0xFFFFFF;
        r.StatusFont = L"宋体";
        r.StatusFontSize = 12;
    } else {
        LayoutStatusBand(index);
    }

    RunControlInstallers(*this, index, window);

    r.Installed = true;
    r.NeedsRender = true;

    // The index property and the hook are set last. The window procedure therefore never runs for
    // this window before its record, buttons, status band and controls exist.
    SetIntProperty(window, kIndexProperty, index);
    AddHook(window, &WindowProcThunk);
    return true;
}

// The record's pixel measures, made at 96 DPI or at the scale it had, follow `scale`.
void SkinEngine::ApplyScale(SkinWindowRecord& r, const DisplayScale& scale) {
    const DisplayScale previous = r.Scale;
    // Each measure is converted from the previous scale to the new one. Fonts are dropped rather
    // than rescaled, so they are recreated at the new size. When the scale is unchanged, nothing
    // is touched.
    if (scale == previous) return;
    const auto rescale = [&](int& pixels) { pixels = previous.Rescale(pixels, scale); };
    rescale(r.CaptionHeight);
    rescale(r.ButtonRowWidth);
    rescale(r.ButtonRowHeight);
    rescale(r.MinTrackWidth);
    rescale(r.MinTrackHeight);
    for (CaptionButton& button : r.CaptionButtons) {
        rescale(button.width);
        rescale(button.height);
    }
    rescale(r.StatusHeight);
    rescale(r.StatusRect.height);
    for (Rect& item : r.StatusItemRects)
        rescale(item.height);
    r.StatusTextFont.reset();
    for (HeaderRecord& header : r.Headers)
        header.TextFont.reset();
    r.Scale = scale;
}

void SkinEngine::RemoveWindow(HWND window) {
    const int index = FindByHandle(window);
    if (!index) return;
    // EnumChildWindows walks all descendants, so brushes on nested controls are freed as well.
    EnumChildWindows(window, FreeControlBrush, 0);
    RemovePropW(window, kFirstBackBitmapProperty);
    RemovePropW(window, kBackBitmapProperty);
    RemovePropW(window, kIndexProperty);
    // The record's destructor releases the back buffer, both caches and the tooltip window.
    windows_.erase(windows_.begin() + (index - 1));
    Renumber();
    // The fade timer's id is the window handle's value.
    KillTimer(window, reinterpret_cast<UINT_PTR>(window));
}

// Rewrites every window's index and every recorded control's owner index to match the table
// position. For example, after window 2 of 3 is removed, the old window 3 and its controls all
// carry 2. Generic children use their own owner property.
void SkinEngine::Renumber() {
    for (int j = 1; j <= WindowCount(); ++j) {
        SkinWindowRecord& r = *windows_[j - 1];
        SetIntProperty(r.Handle, kIndexProperty, j);
        auto renumber = [j](const auto& list) {
            for (const auto& control : list) {
                if (control.Handle) SetIntProperty(control.Handle, kOwnerIndexProperty, j);
            }
        };
        renumber(r.ListControls);
        renumber(r.Buttons);
        renumber(r.Edits);
        renumber(r.ComboBoxes);
        renumber(r.Headers);
        renumber(r.UpDowns);
        renumber(r.Trackbars);
        renumber(r.ProgressBars);
        renumber(r.GroupPanels);
        for (const auto& child : r.GenericChildren) {
            if (child.Handle) SetIntProperty(child.Handle, kGenericOwnerIndexProperty, j);
        }
    }
}

bool SkinEngine::SetTitleStyle(HWND window, std::optional<std::wstring> font,
                               std::optional<int> fontSize, std::optional<COLORREF> titleColour,
                               std::optional<COLORREF> outlineColour, std::optional<bool> bold) {
    // IndexOf validates the property against the table, so a handle that is not a skinned window
    // returns false.
    const int index = IndexOf(window);
    if (!index) return false;
    SkinWindowRecord& r = *Record(index);
    // Only the given parts change. The title is then redrawn on its own graphics, from cache to
    // screen.
    if (font) r.TitleFont = *font;
    if (fontSize) r.TitleFontSize = *fontSize;
    if (titleColour) r.TitleColour = *titleColour;
    if (outlineColour) r.TitleOutlineColour = *outlineColour;
    if (bold) r.TitleBold = *bold;
    PaintTitle(index, nullptr);
    return true;
}

void SkinEngine::SetControlOptions(bool skinControls, std::optional<int> veilAlpha,
                                   std::optional<bool> trackbarFrame) {
    settings_.SkinControls = skinControls;
    // Passing no veilAlpha means alpha 160 with transparency off. Passing any value, 160 included,
    // turns transparent controls on.
    settings_.ControlVeilAlpha = veilAlpha.value_or(160);
    settings_.TransparentControls = veilAlpha.has_value();
    settings_.TrackbarFrame = trackbarFrame.value_or(true);
}

bool SkinEngine::SetHelpCallback(HWND window, SkinCallback routine) {
    SkinWindowRecord* r = Record(FindByHandle(window));
    if (!r) return false;
    r->HelpCallback = std::move(routine);
    return true;
}

bool SkinEngine::SetMenuCallback(HWND window, SkinCallback routine) {
    SkinWindowRecord* r = Record(FindByHandle(window));
    if (!r) return false;
    r->MenuCallback = std::move(routine);
    return true;
}

void SkinEngine::SetControlTextColour(HWND control, COLORREF colour) {
    if (!control) return;
    // On a combo box, the colour goes on its inner Edit child. A combo box without one is left
    // unchanged.
    if (IsClass(control, L"ComboBox")) {
        control = FindWindowExW(control, nullptr, L"Edit", nullptr);
        if (!control) return;
    }
    SetIntProperty(control, kTextColourProperty, static_cast<std::intptr_t>(colour));
}

RECT SkinEngine::GetCaptionButtonRowRect(HWND window) {
    const SkinWindowRecord* r = Record(FindByHandle(window));
    if (!r) return RECT{};
    // Built from the stored row position and size. ButtonRowX was measured from the client width,
    // so the rectangle is in client coordinates.
    return {r->ButtonRowX, r->ButtonRowY, r->ButtonRowX + r->ButtonRowWidth,
            r->ButtonRowY + r->ButtonRowHeight};
}

void SkinEngine::LayoutDockedChildren(int windowIndex) {
    SkinWindowRecord* r = Record(windowIndex);
    if (!r) return;
    const SIZE client = ClientSize(r->Handle);
    for (const auto& child : r->DockedChildren) {
        if (!child.Handle) continue;
        // Each docked child spans the client width less 2 pixels on each side, from its own Top
        // down to 3 pixels above the status band. For example, client 800 × 600, Top 120 and
        // StatusHeight 30 give x 2, width 796, height 447.
        MoveWindow(child.Handle, 2, child.Top, client.cx - 4,
                   client.cy - child.Top - r->StatusHeight - 3, TRUE);
    }
}

void SkinEngine::SkinGroupPanel(HWND control, std::optional<bool> painted, COLORREF tint,
                                std::optional<BYTE> tintAlpha, std::optional<bool> border) {
    // A nonzero panel index means the control is already registered, so registering it again is
    // skipped.
    if (FindGroupPanelOf(*this, control).panelIndex) return;
    RegisterGroupPanel(
        *this, control,
        {.painted = painted, .tint = tint, .tintAlpha = tintAlpha, .border = border});
}

void SkinEngine::SetGroupPanelAlpha(HWND control, BYTE alpha) {
    const GroupPanelPlace place = FindGroupPanelOf(*this, control);
    if (!place.panelIndex) return;
    GroupPanelRecord& panel = Record(place.windowIndex)->GroupPanels[place.panelIndex - 1];
    // An untinted panel has no tint alpha to change. The repaint is invalidated without erase.
    if (panel.Tint == 0) return;
    panel.TintAlpha = alpha;
    InvalidateRect(control, nullptr, FALSE);
}

void SkinEngine::SkinGenericChild(HWND window, std::optional<COLORREF> keyColour, COLORREF tint,
                                  std::optional<BYTE> tintAlpha) {
    skin::SkinGenericChild(*this, window, keyColour, tint, tintAlpha);
}

LRESULT CALLBACK SkinEngine::WindowProcThunk(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    // Before an engine exists or after it is gone, messages pass straight on down the hook chain.
    if (theEngine) return theEngine->HandleWindowMessage(window, message, wParam, lParam);
    return CallNextHook(window, message, wParam, lParam);
}

void SkinEngine::ButtonActionThunk(int windowIndex, int buttonIndex) {
    // Caption-button actions are dropped when there is no engine.
    if (theEngine) theEngine->PressCaptionButton(windowIndex, buttonIndex);
}

}  // namespace qinghe::skin
