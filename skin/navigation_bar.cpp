// The navigation bar object: taking over its window, its items and their pages, selection and its
// window procedure. Its drawing is in navigation_bar_drawing.cpp, the pointer's hover fades and
// clicks in navigation_bar_pointer.cpp.
#include "skin/navigation_bar.h"

#include <algorithm>

#include "skin/buffered_paint.h"
#include "skin/engine_internal.h"
#include "skin/group_panels.h"
#include "skin/hover_tracking.h"
#include "skin/skin_engine.h"
#include "util/win/window_scale.h"
#include "util/win/window_subclass.h"

namespace qinghe::skin {

namespace {

constexpr int kItemGap = 5;

}  // namespace

NavigationBar::~NavigationBar() {
    Reset();
}

LRESULT NavigationBar::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Buffered painting sees each message first. When it returns a value, the message is fully
    // answered and goes no further.
    if (auto answer = AnswerBufferedPainting(*this, window, message, wParam, lParam)) {
        return *answer;
    }
    switch (message) {
        case WM_MOVE:
            Render();
            break;
        case kDpiChangedAfterParent:
            ApplyScale(WindowScale(window));
            break;
        case WM_SIZE:
            // WM_SIZE's lParam carries the new client width and height. The bar is only marked
            // dirty, to be rendered again on a later paint.
            dirty_ = true;
            barWidth_ = LOWORD(lParam);
            barHeight_ = HIWORD(lParam);
            break;
        case WM_NCDESTROY: {
            // Earlier procedures run first. Reset then detaches the hook and clears all state, so
            // the object can be attached again.
            const LRESULT result = CallNextHook(window, message, wParam, lParam);
            Reset();
            return result;
        }
        case WM_MOUSEMOVE:
            // Hover and leave tracking are requested only while the pointer is not known to be
            // inside, that is, once per entry.
            if (!mouseInside_) RequestMouseHoverAndLeave(window);
            TrackHot(lParam);
            break;
        case WM_MOUSEHOVER:
            mouseInside_ = true;
            KeepTrackingLeave(window);
            // A hover fade or leave fade that is still running is driven on again by the timer.
            if (Fading(fadeIn_) || Fading(fadeOut_)) StartFadeTimer();
            break;
        case WM_MOUSELEAVE:
            OnMouseLeave();
            break;
        case WM_TIMER:
            // The fade timer's id is the window handle; other timers pass through.
            if (wParam == reinterpret_cast<UINT_PTR>(window)) OnTimer();
            break;
        case WM_LBUTTONDOWN:
            // A press cancels the fade-in, and the hot item is drawn pressed at once.
            fadeIn_ = {};
            if (ValidItem(hotItem_)) DrawItem(hotItem_, nullptr, false, true, true);
            mouseDown_ = true;
            break;
        case WM_LBUTTONUP:
            // A release counts as a click only when the press also happened in this bar.
            if (mouseDown_) {
                mouseDown_ = false;
                Click(lParam);
            }
            break;
    }
    return CallNextHook(window, message, wParam, lParam);
}

void NavigationBar::SetClickHandler(std::function<void(int)> handler) {
    onClick_ = std::move(handler);
}

void NavigationBar::SetSecondaryClickHandler(std::function<void(int)> handler) {
    onSecondaryClick_ = std::move(handler);
}

void NavigationBar::Refresh() {
    dirty_ = true;
    // Without a window, the bar is only marked dirty.
    if (handle_) InvalidateRect(handle_, nullptr, FALSE);
}

void NavigationBar::Attach(HWND window, int itemWidth, int itemHeight,
                           std::optional<COLORREF> textColour, std::optional<COLORREF> backColour,
                           std::optional<bool> tabMode, std::optional<bool> vertical) {
    // Reset comes first, so attaching again drops the previous window's hook, items and tooltip.
    // An invalid window leaves the bar empty.
    Reset();
    if (!IsWindow(window)) return;
    handle_ = window;
    tooltip_.Create(window);
    RECT client{};
    GetClientRect(window, &client);
    barLeft_ = client.left;
    barTop_ = client.top;
    barWidth_ = client.right - client.left;
    barHeight_ = client.bottom - client.top;
    // Item sizes, gaps and the font are given in 96-DPI design units.
    scale_ = WindowScale(window);
    itemWidth_ = scale_.Scale(itemWidth);
    itemHeight_ = scale_.Scale(itemHeight);
    // Missing colours default to 0 (black), and tab and vertical modes default to off.
    textColour_ = textColour.value_or(0);
    backColour_ = backColour.value_or(0);
    tabMode_ = tabMode.value_or(false);
    vertical_ = vertical.value_or(false);
    fontFace_ = L"宋体";
    fontSize_ = scale_.Scale(12);
    secondaryAreaWidth_ = scale_.Scale(13);
    // The hook calls back into this object, so it must be detached before the object is destroyed;
    // Reset, which the destructor and WM_NCDESTROY call, detaches it.
    hook_.Attach(window, [this](HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
        return WindowProc(w, message, wParam, lParam);
    });
}

Gdiplus::RectF NavigationBar::NextItemRect(int width, int height) const {
    // Items are laid out in a row, or in a column when vertical, each after the previous one with
    // a 5 design px gap. Example at scale 1 with three horizontal items 60 wide: x is 0, 65 and
    // 130.
    if (itemRects_.empty()) {
        return Gdiplus::RectF(0, 0, static_cast<float>(width), static_cast<float>(height));
    }
    const Gdiplus::RectF& previous = itemRects_.back();
    const auto gap = static_cast<float>(scale_.Scale(kItemGap));
    if (vertical_) {
        return Gdiplus::RectF(0, previous.Y + previous.Height + gap, static_cast<float>(width),
                              static_cast<float>(height));
    }
    return Gdiplus::RectF(previous.X + previous.Width + gap, 0, static_cast<float>(width),
                          static_cast<float>(height));
}

void NavigationBar::DockPage(HWND page) {
    HWND parent = GetParent(handle_);
    RECT bar{};
    GetWindowRect(handle_, &bar);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&bar), 2);
    // A page's top is the bar's bottom in the parent's client coordinates, so pages start right
    // under the bar.
    const DockedChild docked{page, bar.bottom};
    SkinEngine* engine = SkinEngine::Instance();
    if (!engine) return;
    auto dockInto = [&docked](std::vector<DockedChild>& list) {
        // A list whose only entry has no handle is emptied before the page is added.
        if (list.size() == 1 && list.front().Handle == nullptr) list.clear();
        list.push_back(docked);
    };
    if (SkinWindowRecord* window = engine->Record(engine->FindByHandle(parent))) {
        dockInto(window->DockedChildren);
    } else if (const GroupPanelPlace place = FindGroupPanelOf(*engine, parent); place.panelIndex) {
        dockInto(engine->Record(place.windowIndex)
                     ->GroupPanels[place.panelIndex - 1]
                     .PanelDockedChildren);
        const SIZE size = ClientSize(parent);
        MoveWindow(page, 2, docked.Top, size.cx - 4, size.cy - docked.Top - 2, TRUE);
    }
}

void NavigationBar::AddItem(const NavigationItemArguments& arguments) {
    NavigationItem item;
    item.Picture = arguments.picture;
    item.Caption = arguments.caption;
    item.Layout = arguments.layout;
    item.Tip = arguments.tip;
    item.HasSecondary = arguments.hasSecondary.value_or(false);
    // Toggles exist only outside tab mode, and an item starts selected only in tab mode or when it
    // is a toggle.
    item.Toggle = !tabMode_ && arguments.toggle.value_or(false);
    item.Selected = (tabMode_ || item.Toggle) && arguments.selected.value_or(false);
    // A given size is in design units and is scaled; otherwise the bar's already scaled default
    // item size is used.
    const int width = arguments.width ? scale_.Scale(*arguments.width) : itemWidth_;
    const int height = arguments.height ? scale_.Scale(*arguments.height) : itemHeight_;
    if (item.HasSecondary) {
        // The secondary area sits at the item's right, 2 design px in. Example at scale 1 with an
        // 80 px item: left is 80 - 13 - 2 = 65, width 13.
        item.SecondaryLeft = static_cast<float>(width - secondaryAreaWidth_ - scale_.Scale(2));
        item.SecondaryWidth = static_cast<float>(secondaryAreaWidth_);
    }
    const bool selected = item.Selected;
    // Pages are docked only for horizontal tab bars. A selected item's page is shown without
    // activation.
    if (tabMode_ && !vertical_ && arguments.page && *arguments.page) {
        item.Page = *arguments.page;
        DockPage(item.Page);
        if (selected) ShowWindow(item.Page, SW_SHOWNA);
    }
    const Gdiplus::RectF rect = NextItemRect(width, height);
    // In tab mode a newly selected item deselects all earlier ones, so at most one item is
    // selected.
    if (tabMode_ && selected) {
        for (auto& other : items_)
            other.Selected = false;
    }
    items_.push_back(std::move(item));
    itemRects_.push_back(rect);
    // After the push, the count is the new item's 1-based number, which is also its tooltip id.
    const int index = ItemCount();
    if (tabMode_ && selected) shownItem_ = index;
    if (!arguments.tip.empty()) tooltip_.AddTool(ToWholeRect(rect), arguments.tip, index);
}

void NavigationBar::AddSeparator(int item) {
    separators_.push_back(item);
}

bool NavigationBar::RemoveItem(int item) {
    if (!ValidItem(item)) return false;
    const int count = ItemCount();
    // Item numbers are 1-based to callers and 0-based in the vectors.
    items_.erase(items_.begin() + (item - 1));
    itemRects_.erase(itemRects_.begin() + (item - 1));
    if (hotItem_ == item) hotItem_ = 0;
    if (lastHotItem_ == item) lastHotItem_ = 0;
    if (selectedItem_ == item) selectedItem_ = 0;
    // Tool ids are the positions 1..n. The last id is deleted, and Relayout below gives ids 1..n-1
    // the rectangles and tips of the items now in those places.
    tooltip_.DelTool(count);
    // Separators that point past the last item are dropped.
    std::erase_if(separators_, [this](int s) { return s > ItemCount(); });
    Relayout();
    Refresh();
    return true;
}

void NavigationBar::Relayout() {
    // Only the widths and heights of the old rectangles are kept; NextItemRect recomputes the
    // positions in order.
    std::vector<Gdiplus::RectF> sizes = std::move(itemRects_);
    itemRects_.clear();
    for (size_t i = 0; i < sizes.size(); ++i) {
        itemRects_.push_back(
            NextItemRect(static_cast<int>(sizes[i].Width), static_cast<int>(sizes[i].Height)));
        const UINT id = static_cast<UINT>(i + 1);
        tooltip_.NewToolRect(id, ToWholeRect(itemRects_.back()));
        tooltip_.UpdateTipText(id, items_[i].Tip);
    }
}

void NavigationBar::ApplyScale(const DisplayScale& scale) {
    const DisplayScale previous = scale_;
    if (scale == previous) return;
    // Each pixel size is converted from the old scale to the new one. Positions are not rescaled,
    // because Relayout recomputes them from the new sizes.
    const auto rescale = [&](int pixels) { return previous.Rescale(pixels, scale); };
    const auto rescaleF = [&](float pixels) {
        // Float sizes are truncated to whole pixels before they are rescaled.
        return static_cast<float>(rescale(static_cast<int>(pixels)));
    };
    itemWidth_ = rescale(itemWidth_);
    itemHeight_ = rescale(itemHeight_);
    fontSize_ = rescale(fontSize_);
    secondaryAreaWidth_ = rescale(secondaryAreaWidth_);
    for (NavigationItem& item : items_) {
        item.SecondaryLeft = rescaleF(item.SecondaryLeft);
        item.SecondaryWidth = rescaleF(item.SecondaryWidth);
    }
    for (Gdiplus::RectF& rect : itemRects_) {
        rect.Width = rescaleF(rect.Width);
        rect.Height = rescaleF(rect.Height);
    }
    scale_ = scale;
    Relayout();
    Refresh();
}

void NavigationBar::SetFont(std::optional<std::wstring> face, std::optional<int> size,
                            std::optional<COLORREF> captionColour,
                            std::optional<COLORREF> outlineColour, bool outlined) {
    // Missing arguments fall back to the face the bar starts with, 13 design units, black captions
    // and a white outline.
    fontFace_ = face.value_or(L"宋体");
    fontSize_ = scale_.Scale(size.value_or(13));
    captionColour_ = captionColour.value_or(0);
    outlineColour_ = outlineColour.value_or(RGB(255, 255, 255));
    outlineText_ = outlined;
    fontSet_ = true;
}

void NavigationBar::ShowPage(int item, bool show) {
    if (!ValidItem(item)) return;
    // Items without a page are ignored; SW_SHOWNA shows the page without activating it.
    if (HWND page = items_[item - 1].Page) ShowWindow(page, show ? SW_SHOWNA : SW_HIDE);
}

bool NavigationBar::SelectItem(int item, bool selected) {
    if (!ValidItem(item)) return false;
    // selectedItem_ holds the last item selected, or 0 after a deselection.
    selectedItem_ = selected ? item : 0;
    // In tab mode every item is cleared, then the given item gets the new state. The previously
    // shown item is redrawn, and onClick_ runs for a selection. A deselection leaves shownItem_
    // unchanged.
    if (tabMode_) {
        for (auto& it : items_)
            it.Selected = false;
        items_[item - 1].Selected = selected;
        const int previous = shownItem_;
        if (selected && item != shownItem_) shownItem_ = item;
        if (ValidItem(previous) && previous != item) DrawItem(previous, nullptr, false);
        DrawItem(item, nullptr, false);
        if (selected && onClick_) onClick_(item);
        return true;
    }
    // Outside tab mode only toggle items change state; any other item returns false.
    if (!items_[item - 1].Toggle) return false;
    items_[item - 1].Selected = selected;
    DrawItem(item, nullptr, false);
    return true;
}

bool NavigationBar::IsSelected(int item) const {
    return ValidItem(item) && items_[item - 1].Selected;
}

void NavigationBar::LayoutPages() {
    if (!handle_) return;
    HWND parent = GetParent(handle_);
    RECT bar{};
    GetWindowRect(handle_, &bar);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&bar), 2);
    const SIZE size = ClientSize(parent);
    int status = 0;
    if (SkinEngine* engine = SkinEngine::Instance()) {
        if (const SkinWindowRecord* window = engine->Record(engine->FindByHandle(parent))) {
            status = window->StatusHeight;
        }
    }
    for (const auto& item : items_) {
        if (!item.Page) continue;
        // Each page fills the parent below the bar, 2 px in from its sides and bottom, above the
        // status band of a skinned parent window (0 when the parent is not one).
        MoveWindow(item.Page, 2, bar.bottom, size.cx - 4, size.cy - bar.bottom - 2 - status, TRUE);
    }
}

RECT NavigationBar::GetItemRect(int item) const {
    if (!ValidItem(item)) return RECT{};
    const Gdiplus::RectF r = ItemRectF(item);
    // The float rectangle is truncated to whole pixels.
    return {static_cast<LONG>(r.X), static_cast<LONG>(r.Y), static_cast<LONG>(r.X + r.Width),
            static_cast<LONG>(r.Y + r.Height)};
}

void NavigationBar::Reset() {
    // The timer is stopped and the hook detached before any field is cleared.
    StopFadeTimer();
    hook_.Detach();
    backBuffer_.Reset();
    handle_ = nullptr;
    itemWidth_ = itemHeight_ = barWidth_ = barHeight_ = 0;
    textColour_ = 0;
    contrastText_ = false;
    backColour_ = 0;
    items_.clear();
    separators_.clear();
    hotItem_ = 0;
    itemRects_.clear();
    lastHotItem_ = 0;
    onClick_ = nullptr;
    onSecondaryClick_ = nullptr;
    barLeft_ = barTop_ = 0;
    // These are unscaled defaults; Attach scales its sizes again for the new window.
    secondaryAreaWidth_ = 13;
    dirty_ = false;
    tabMode_ = false;
    selectedItem_ = shownItem_ = 0;
    tooltip_ = imaging::Tooltip{};
    outlineText_ = false;
    fontSet_ = false;
    captionColour_ = 0;
    outlineColour_ = RGB(255, 255, 255);
    fontFace_ = L"宋体";
    fontSize_ = 12;
    vertical_ = false;
    fadeIn_ = fadeOut_ = {};
    mouseInside_ = mouseDown_ = false;
}

void NavigationBar::SetContrastText(std::optional<bool> value) {
    // No argument means on.
    contrastText_ = value.value_or(true);
}

}  // namespace qinghe::skin
