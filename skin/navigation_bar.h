// The navigation bar: turns a plain child window into a row (or column) of large picture-and-
// caption items with a hover glow that fades in and out, a selected item, click callbacks and,
// in tab mode, a page window shown under each item. The bar renders itself into a back buffer
// that holds the skin behind it and answers WM_PAINT by copying that buffer.
//
// Typical use (the main window):
//   bar.Attach(pictureBox, 75, 75, RGB(88, 48, 224), std::nullopt, true);
//   bar.AddItem({.picture = goods, .caption = L"宝贝列表", .tip = L"宝贝列表", .selected = true});
//   bar.SetFont(L"宋体", 14, 0, RGB(255, 255, 255), true);
//   bar.SetClickHandler([](int item) { … });
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "imaging/gdiplus.h"
#include "imaging/picture_bytes.h"
#include "imaging/tooltip.h"
#include "skin/memory_dc_table.h"
#include "util/display_scale.h"
#include "util/win/window_subclass.h"

namespace qinghe::skin {

using imaging::Bytes;

struct NavigationItem {
    imaging::PictureBytes Picture;
    std::wstring Caption;
    int Layout = 0;  // 0: picture above the caption; 1: picture left of the caption
    std::wstring Tip;
    bool HasSecondary = false;  // a secondary area with a drop arrow at the item's right end
    bool Toggle = false;        // outside tab mode: a click flips Selected
    bool Selected = false;
    float SecondaryLeft = 0;  // x offset of the secondary area inside the item
    float SecondaryWidth = 0;
    HWND Page = nullptr;  // tab mode: the window shown while the item is selected
};

struct NavigationItemArguments {
    Bytes picture = {};
    std::wstring caption = {};
    int layout = 0;
    std::wstring tip = {};
    std::optional<bool> hasSecondary = std::nullopt;
    std::optional<bool> toggle = std::nullopt;
    std::optional<bool> selected = std::nullopt;
    std::optional<int> width = std::nullopt;   // the bar's item width
    std::optional<int> height = std::nullopt;  // the bar's item height
    std::optional<HWND> page = std::nullopt;
};

// Where an item's picture and caption go (client coordinates).
struct NavigationItemGeometry {
    Gdiplus::RectF picture;  // empty when the layout draws no picture
    Gdiplus::RectF caption;  // empty when there is no caption box
};

// The hover fade of one item: which item, and how many of its eight steps have run.
struct NavigationFade {
    int item = 0;
    int step = 0;
};

class NavigationBar {
  public:
    NavigationBar() = default;
    NavigationBar(const NavigationBar&) = delete;
    NavigationBar& operator=(const NavigationBar&) = delete;
    ~NavigationBar();

    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void SetClickHandler(std::function<void(int item)> handler);
    void SetSecondaryClickHandler(std::function<void(int item)> handler);
    // Full render at the next paint.
    void Refresh();
    // Takes over `window`: resets the bar, records its client area and subclasses it.
    void Attach(HWND window, int itemWidth, int itemHeight,
                std::optional<COLORREF> textColour = std::nullopt,
                std::optional<COLORREF> backColour = std::nullopt,
                std::optional<bool> tabMode = std::nullopt,
                std::optional<bool> vertical = std::nullopt);
    void AddItem(const NavigationItemArguments& arguments);
    void AddSeparator(int item);
    bool RemoveItem(int item);
    void Relayout();
    // Follows the bar's window to a monitor of another scale: item sizes, gaps and the font are
    // made again from the pixels they had at the old scale.
    void ApplyScale(const DisplayScale& scale);
    void SetFont(std::optional<std::wstring> face = std::nullopt,
                 std::optional<int> size = std::nullopt,
                 std::optional<COLORREF> captionColour = std::nullopt,
                 std::optional<COLORREF> outlineColour = std::nullopt, bool outlined = false);
    // Draws one item. With `intoBufferOnly` it draws with `graphics` into the back buffer as part
    // of a full render; otherwise it restores the item's place, draws it on a graphics of its own
    // and copies it to `target` or the bar's client DC.
    void DrawItem(int item, Gdiplus::Graphics* graphics, bool intoBufferOnly,
                  std::optional<bool> hot = std::nullopt,
                  std::optional<bool> pressed = std::nullopt,
                  std::optional<int> alpha = std::nullopt,
                  std::optional<HDC> target = std::nullopt);
    void DrawSeparators(Gdiplus::Graphics& graphics);
    // The item under a packed mouse position (client coordinates), 0 for none.
    int ItemAt(LPARAM position) const;
    void TrackHot(LPARAM position);
    void Click(LPARAM position);
    void RedrawItem(int item, std::optional<bool> hot = std::nullopt);
    // Copies the back buffer over the client area through a client DC of its own; `area`, when
    // given, receives the client rectangle.
    void PaintFromBuffer(HDC paintDc, RECT* area = nullptr);
    bool SelectItem(int item, bool selected);
    bool IsSelected(int item) const;
    void Render(std::optional<HDC> target = std::nullopt);
    void LayoutPages();
    // {left, top, right, bottom}; all 0 for a bad index.
    RECT GetItemRect(int item) const;
    void Reset();
    void SetContrastText(std::optional<bool> value = std::nullopt);

    // Where the picture and caption of an item of this bar go.
    NavigationItemGeometry ItemGeometry(int item) const;

    // What the bar shows, for its owner and for tests.
    HWND Handle() const { return handle_; }
    int ItemCount() const { return static_cast<int>(items_.size()); }
    const NavigationItem& Item(int item) const { return items_.at(item - 1); }
    int FontSize() const { return fontSize_; }  // pixels, at the bar's scale
    int HotItem() const { return hotItem_; }
    int SelectedItem() const { return selectedItem_; }
    int ShownItem() const { return shownItem_; }
    NavigationFade FadeIn() const { return fadeIn_; }
    NavigationFade FadeOut() const { return fadeOut_; }
    bool Dirty() const { return dirty_; }
    bool MouseInside() const { return mouseInside_; }
    bool FadeTimerRunning() const { return fadeTimerOn_; }
    HDC BackBuffer() const { return backBuffer_.Get(); }

  private:
    bool ValidItem(int item) const { return item >= 1 && item <= ItemCount(); }
    Gdiplus::RectF ItemRectF(int item) const { return itemRects_[item - 1]; }
    Gdiplus::RectF NextItemRect(int width, int height) const;
    void ShowPage(int item, bool show);
    void DockPage(HWND page);
    void OnTimer();
    bool Fading(const NavigationFade& fade) const;
    void StartFadeTimer();
    void StopFadeTimer();
    void OnMouseLeave();
    void DrawCaption(Gdiplus::Graphics& graphics, const NavigationItem& item,
                     const Gdiplus::RectF& box);

    HWND handle_ = nullptr;
    WindowHook hook_;
    DisplayScale scale_;  // of the bar's monitor
    int itemWidth_ = 0;
    int itemHeight_ = 0;
    int barWidth_ = 0;
    int barHeight_ = 0;
    COLORREF textColour_ = 0;
    bool contrastText_ = false;
    COLORREF backColour_ = 0;  // 0: none, the window's skin shows
    std::vector<NavigationItem> items_;
    std::vector<int> separators_;
    int hotItem_ = 0;
    std::vector<Gdiplus::RectF> itemRects_;
    int lastHotItem_ = 0;
    std::function<void(int)> onClick_;
    std::function<void(int)> onSecondaryClick_;
    int barLeft_ = 0;
    int barTop_ = 0;
    int secondaryAreaWidth_ = 13;
    bool dirty_ = false;
    bool tabMode_ = false;
    int selectedItem_ = 0;
    int shownItem_ = 0;
    BackgroundSnapshot backBuffer_;  // a snapshot of the skin
    imaging::Tooltip tooltip_;
    bool outlineText_ = false;
    bool fontSet_ = false;
    COLORREF captionColour_ = 0;
    COLORREF outlineColour_ = RGB(255, 255, 255);
    std::wstring fontFace_ = L"宋体";
    int fontSize_ = 12;
    bool vertical_ = false;
    NavigationFade fadeIn_;
    NavigationFade fadeOut_;
    bool mouseInside_ = false;
    bool mouseDown_ = false;
    bool fadeTimerOn_ = false;
};

}  // namespace qinghe::skin
