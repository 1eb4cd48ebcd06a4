// The skinned message box and the skinned dialog frame: the hook that catches the system's
// message-box dialog, installing it in the window table, its window procedure, its painting with
// the drawn close button, and the fade-in.
#include "skin/message_box.h"

#include <windowsx.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "imaging/image.h"
#include "skin/control_painters.h"
#include "skin/control_pictures.h"
#include "skin/drawing.h"
#include "skin/engine_internal.h"
#include "skin/skin_engine.h"
#include "skin/window_class.h"
#include "skin/window_properties.h"
#include "util/win/handles.h"
#include "util/win/window_scale.h"
#include "util/win/window_subclass.h"

namespace qinghe::skin {

namespace {

// The system's class name for dialog windows, the message box's among them; the hook skins only
// windows of this class.
constexpr wchar_t kDialogClass[] = L"#32770";
constexpr int kDialogCaptionHeight = 25;
constexpr int kDialogCorner = 5;
constexpr int kCloseBoxWidth = 36;
constexpr int kCloseBoxHeight = 22;
constexpr int kDialogCloseWidth = 38;
constexpr int kDialogCloseHeight = 18;
constexpr int kBoxFadeSteps = 5;
// With an opacity of 250 and five steps, each step is 50: the fade-in sets 50, 100, 150, 200 and
// 250, one step every 40 ms. The focus fade subtracts the same 50 from 255.
constexpr int kFadeInAlphaStep = kMessageBoxOpacity / kBoxFadeSteps;
constexpr std::chrono::milliseconds kFadeInPause{40};
constexpr DWORD kFocusFadePause = 30;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kRed = 0x0000FF;

// The CBT hook set by SkinnedMessageBox. It is null once removed, whether by the box's activation
// or after the box has returned, so it is unhooked only once.
HHOOK MessageBoxHook = nullptr;
// Shared by all skinned dialogs. The first paint that starts a fade-in sets it, and the
// destruction of a skinned dialog clears it.
bool fadeStarted = false;

constexpr int kCaptionBandHeight = 26;
constexpr int kCaptionFadeHeight = 30;  // where the caption band's gradient ends
constexpr int kTitleLeft = 25;
constexpr int kIconInset = 5;
constexpr int kTitleFontSize = 11;
constexpr int kTextGapUnderCaptionBand = 9;  // between the caption band and the message

// The region is one pixel larger than the window because a round-rect region leaves out its right
// and bottom edges. If SetWindowRgn fails, the region stays owned here and is deleted on return.
void ShapeDialog(HWND dialog, const DisplayScale& scale) {
    const SIZE size = WindowSize(dialog);
    const int corner = scale.Scale(kDialogCorner);
    UniqueRegion shape(CreateRoundRectRgn(0, 0, size.cx + 1, size.cy + 1, corner, corner));
    if (shape && SetWindowRgn(dialog, shape.Get(), TRUE)) shape.Release();  // the system owns it
}

// The system lays the box out under its own caption, which does not grow with the display's
// scale as the skin's band does: the content moves down, and the box grows, until the design's
// gap lies between the band and the text again.
void KeepGapUnderCaptionBand(HWND dialog, int captionHeight, const DisplayScale& scale) {
    RECT window{};
    GetWindowRect(dialog, &window);
    // The search starts at the window's bottom, so a dialog with no children keeps that value, and
    // the check below then returns without moving anything.
    int top = window.bottom;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r{};
        GetWindowRect(child, &r);
        top = std::min<int>(top, r.top);
    }
    // Example at scale 1: the caption band is 25 and the topmost child is 20 px below the window's
    // top. The gap is 20 - 25 = -5, so 9 - (-5) = 14 pixels are missing. Every child then moves
    // down 14 and the window grows by 14.
    const int missing = scale.Scale(kTextGapUnderCaptionBand) - (top - window.top - captionHeight);
    if (missing <= 0 || top == window.bottom) return;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r{};
        GetWindowRect(child, &r);
        // Children are positioned in the dialog's client coordinates, so each screen rectangle is
        // mapped there before the move.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        SetWindowPos(child, nullptr, r.left, r.top + missing, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left,
                 window.bottom - window.top + missing, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Places each caption button at the window's right edge, 36 by 22 design pixels, from the top.
// ButtonRowX is also the left edge that HitTest uses for the close area.
void LayoutCloseButton(SkinWindowRecord& record) {
    const SIZE size = WindowSize(record.Handle);
    const DisplayScale& scale = record.Scale;
    record.ButtonRowX = size.cx - scale.Scale(kCloseBoxWidth);
    for (auto& button : record.CaptionButtons) {
        button.bounds = Gdiplus::RectF(static_cast<float>(record.ButtonRowX), 0,
                                       static_cast<float>(scale.Scale(kCloseBoxWidth)),
                                       static_cast<float>(scale.Scale(kCloseBoxHeight)));
    }
}

// Leaves the visible children out of a whole-window DC's clip (window coordinates), so that
// copying the back buffer does not paint over them.
void ExcludeChildrenFromWindowDc(HDC dc, HWND window) {
    RECT bounds{};
    GetWindowRect(window, &bounds);
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        RECT rect{};
        GetWindowRect(child, &rect);
        // Screen rectangles are made relative to the window's top-left corner, because that
        // corner, not the client area, is this DC's origin.
        ExcludeClipRect(dc, rect.left - bounds.left, rect.top - bounds.top,
                        rect.right - bounds.left, rect.bottom - bounds.top);
    }
}

// `area` is in window coordinates. The back buffer is the window's size, so the same rectangle is
// read from the buffer and written to the window. Without a DC nothing is copied.
void CopyToWindow(const SkinWindowRecord& record, const RECT& area) {
    WindowDc screen(record.Handle, true);
    if (!screen.Get()) return;
    ExcludeChildrenFromWindowDc(screen.Get(), record.Handle);
    BitBlt(screen.Get(), area.left, area.top, area.right - area.left, area.bottom - area.top,
           record.BackDC.Dc(), area.left, area.top, SRCCOPY);
}

// The caption band's gradient: white at the top fading to a faint shadow.
void FillCaptionBand(Gdiplus::Graphics& graphics, int width, int height,
                     const DisplayScale& scale) {
    Gdiplus::LinearGradientBrush band(Gdiplus::Point(0, 0),
                                      Gdiplus::Point(0, scale.Scale(kCaptionFadeHeight)),
                                      Argb(kWhite, 100), Argb(kBlack, 20));
    graphics.FillRectangle(&band, 0, 0, width, height);
}

// Base colour, the engine-wide picture at its own size (enlarged smoothly on a finer display),
// and the veil over both.
void PaintDialogGround(Gdiplus::Graphics& graphics, const SkinSettings& settings, SIZE size,
                       const DisplayScale& scale) {
    // Clear fills with the opaque base colour first, so the picture's transparent parts, or a
    // missing picture, show the base colour.
    graphics.Clear(Argb(settings.BaseColour));
    if (!settings.SkinImage.empty()) {
        DrawImageAtScale(graphics, settings.SkinImage.Decoded().Native(), 0, 0, scale);
    }
    // The base colour again at alpha 220, then white at 100, lie over the picture and mute it to a
    // light tint of the base colour.
    Gdiplus::SolidBrush base(Argb(settings.BaseColour, 220));
    graphics.FillRectangle(&base, 0, 0, size.cx, size.cy);
    Gdiplus::SolidBrush veil(Argb(kWhite, 100));
    graphics.FillRectangle(&veil, 0, 0, size.cx, size.cy);
}

// The fade-in of one dialog on a short thread of its own. The thread changes nothing but the
// dialog's layered alpha, and only while holding the lock; Stop takes the lock, so once it has
// returned the thread can no longer touch the window, and it is joined before the dialog is gone.
class DialogFade {
  public:
    explicit DialogFade(HWND dialog) : dialog_(dialog), thread_([this] { Run(); }) {}
    DialogFade(const DialogFade&) = delete;
    DialogFade& operator=(const DialogFade&) = delete;
    // Setting stopped_ under the lock and notifying wakes Run out of its wait at once. join then
    // waits until Run has returned, so destroying a DialogFade never leaves its thread running.
    ~DialogFade() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

  private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (int step = 1; step <= kBoxFadeSteps; ++step) {
            // wait_for releases the lock while it waits and returns true as soon as stopped_ is
            // set, which ends the fade early. After 40 ms with no stop it returns false, and the
            // next alpha is applied with the lock held again.
            if (wake_.wait_for(lock, kFadeInPause, [this] { return stopped_; })) return;
            // Step 1 sets 50 and step 5 sets 250, the final opacity.
            SetLayeredWindowAttributes(dialog_, 0, static_cast<BYTE>(kFadeInAlphaStep * step),
                                       LWA_ALPHA);
        }
    }

    HWND dialog_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    std::thread thread_;  // last: starts once the rest is ready
};

// The running fades by dialog; touched on the GUI thread only.
std::map<HWND, std::unique_ptr<DialogFade>>& Fades() {
    static std::map<HWND, std::unique_ptr<DialogFade>> fades;
    return fades;
}

void StartFade(HWND dialog) {
    // emplace does not replace an existing key, so the running fade is erased first. Its
    // destructor stops and joins its thread before the new one starts, so two threads never set
    // the alpha together.
    Fades().erase(dialog);
    Fades().emplace(dialog, std::make_unique<DialogFade>(dialog));
}

void StopFade(HWND dialog) {
    Fades().erase(dialog);
}

// The dialog fades from 205 down to 5 while it takes the focus. Once its fade-in has run, the
// fade-in follows again: otherwise a box that gets the focus back would stay all but invisible.
void FadeOnFocus(HWND dialog) {
    // The running fade-in is stopped and joined first, so its thread cannot raise the alpha while
    // this loop lowers it.
    StopFade(dialog);
    for (int step = 1; step <= kBoxFadeSteps; ++step) {
        SetLayeredWindowAttributes(dialog, 0, static_cast<BYTE>(255 - kFadeInAlphaStep * step),
                                   LWA_ALPHA);
        // Sleeps on the GUI thread, about 150 ms in all, during which the dialog handles no other
        // messages.
        Sleep(kFocusFadePause);
    }
    // Before the first paint has started a fade, fadeStarted is false and nothing restarts here;
    // that first WM_PAINT starts it instead.
    if (fadeStarted) StartFade(dialog);
}

// Example at scale 1 with a 300 px wide dialog: ButtonRowX is 264, so points 265 to 294 px right
// of the window's left and 4 to 20 px below its top are the close button. Other points above the
// caption height return HTCAPTION, so the system drags the box from there; the rest is client.
LRESULT HitTest(const SkinWindowRecord& record, LPARAM lParam) {
    RECT bounds{};
    GetWindowRect(record.Handle, &bounds);
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    const DisplayScale& scale = record.Scale;
    if (x > bounds.left + record.ButtonRowX && x < bounds.right - scale.Scale(5) &&
        y > bounds.top + scale.Scale(3) && y <= bounds.top + scale.Scale(20)) {
        return HTCLOSE;
    }
    return y > bounds.top + record.CaptionHeight ? HTCLIENT : HTCAPTION;
}

// wParam is WM_NCMOUSEMOVE's hit-test code, HTCLOSE when HitTest placed the pointer on the close
// area. Each button, numbered from 1, is redrawn without a graphics, so it is repainted lit or
// plain and copied to the window at once.
void OnNonClientMouseMove(int index, SkinWindowRecord& record, WPARAM hit) {
    const bool overClose = hit == HTCLOSE;
    if (overClose == record.CloseHot) return;  // lit once on the way in, plain once on the way out
    record.CloseHot = overClose;
    for (int i = 1; i <= static_cast<int>(record.CaptionButtons.size()); ++i) {
        PaintDialogCloseButton(index, i, nullptr, overClose);
    }
}

}  // namespace

bool DialogFadeStarted() {
    return fadeStarted;
}

int SkinnedMessageBox(HWND owner, std::wstring_view text, UINT type,
                      std::optional<std::wstring_view> caption) {
    // The hook covers only this thread and is set just before the call, so it sees the box's
    // dialog when the system activates it.
    MessageBoxHook = SetWindowsHookExW(WH_CBT, DialogHookProc, nullptr, GetCurrentThreadId());
    const std::wstring message(text);
    const std::optional<std::wstring> title =
        caption ? std::optional<std::wstring>(std::wstring(*caption)) : std::nullopt;
    // The system answers IDOK 1 through IDNO 7. Subtracting 1 below gives the 0-based codes the
    // header lists; IDYES 6, for example, becomes 5.
    const int answer =
        MessageBoxExW(owner, message.c_str(), title ? title->c_str() : nullptr, type, 0);
    // The box's activation removes the hook. When no box came up it would stay and skin the next
    // system dialog of this thread (an open-file dialog, say), so it goes here.
    if (MessageBoxHook) {
        UnhookWindowsHookEx(MessageBoxHook);
        MessageBoxHook = nullptr;
    }
    // The system reports a box it could not show as 0 (Windows) or -1 (Wine's dialog failure).
    return answer > 0 ? answer - 1 : -1;
}

LRESULT CALLBACK DialogHookProc(int code, WPARAM wParam, LPARAM lParam) {
    // HCBT_ACTIVATE carries the window being activated in wParam. The HasHook check keeps a dialog
    // that is activated again from being skinned twice.
    if (code == HCBT_ACTIVATE) {
        const auto window = reinterpret_cast<HWND>(wParam);
        if (IsClass(window, kDialogClass) && !HasHook(window, &HandleDialogMessage)) {
            SkinDialog(window);
        }
    }
    // The event is always passed on, so the activation itself goes ahead after the dialog has been
    // skinned.
    return CallNextHookEx(MessageBoxHook, code, wParam, lParam);
}

bool SkinDialog(HWND dialog) {
    SkinEngine* engine = SkinEngine::Instance();
    // Returns false when there is no engine, the window is dead, or the dialog is already in the
    // table.
    if (!engine || !IsWindow(dialog) || engine->FindByHandle(dialog)) return false;

    auto record = std::make_unique<SkinWindowRecord>();
    // r stays valid after the record is moved into the engine, since only the unique_ptr moves,
    // not the record it points to.
    SkinWindowRecord& r = *record;
    r.Handle = dialog;
    r.Scale = WindowScale(dialog);
    r.CaptionHeight = r.Scale.Scale(kDialogCaptionHeight);
    r.HasClose = true;
    r.Sizable = false;
    r.TitleFontSize = 13;
    r.TitleBold = false;
    r.WholeWindowBuffer = true;
    CaptionButton close;
    close.width = r.Scale.Scale(kDialogCloseWidth);
    close.height = r.Scale.Scale(kDialogCloseHeight);
    close.picture = DialogClosePicture();
    close.kind = CaptionButtonKind::Close;
    close.tipText = L"关闭";
    r.CaptionButtons.push_back(std::move(close));
    r.ButtonRowWidth = kDialogCloseWidth + 0 + 3;
    r.ButtonRowHeight = kCloseBoxHeight;
    r.ButtonRowX = WindowSize(dialog).cx - 4 - r.ButtonRowWidth - 2;

    // WS_SYSMENU is added. The layered style with alpha 0 keeps the box invisible until the
    // fade-in raises the alpha.
    SetWindowLongPtrW(dialog, GWL_STYLE, GetWindowLongPtrW(dialog, GWL_STYLE) | WS_SYSMENU);
    SetWindowLongPtrW(dialog, GWL_EXSTYLE, GetWindowLongPtrW(dialog, GWL_EXSTYLE) | WS_EX_LAYERED);
    SetLayeredWindowAttributes(dialog, 0, 0, LWA_ALPHA);

    // The gap is fixed before the controls are skinned and before the window is shaped, because
    // fixing it moves the children and grows the window.
    KeepGapUnderCaptionBand(dialog, r.CaptionHeight, r.Scale);
    // The returned index is the key later found by IndexOf, stored as the index property, and
    // passed to the button painter.
    const int index = engine->AddRecord(std::move(record));
    RunDialogControlInstallers(*engine, index, dialog);
    // Shaped once the text and the gap above it have their room.
    ShapeDialog(dialog, r.Scale);
    LayoutCloseButton(r);
    r.Installed = true;
    r.NeedsRender = true;

    // The property and the hook come last, so HandleDialogMessage only ever sees a complete
    // record.
    SetIntProperty(dialog, kIndexProperty, index);
    AddHook(dialog, &HandleDialogMessage);
    return true;
}

LRESULT CALLBACK HandleDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    SkinEngine* engine = SkinEngine::Instance();
    // Index 0 means the dialog is not, or no longer, in the engine's table; its messages then pass
    // through untouched.
    const int index = engine ? engine->IndexOf(dialog) : 0;
    if (!index) return CallNextHook(dialog, message, wParam, lParam);
    SkinWindowRecord& r = *engine->Record(index);

    switch (message) {
        case WM_SIZE:
            // A resized window needs a new region and the close button at its new right edge.
            ShapeDialog(dialog, r.Scale);
            LayoutCloseButton(r);
            break;
        case WM_ACTIVATE:
            // Removing the hook once the box is active keeps later system dialogs of this thread
            // unskinned. Clearing the handle stops SkinnedMessageBox from unhooking it a second
            // time.
            if (MessageBoxHook) {
                UnhookWindowsHookEx(MessageBoxHook);
                MessageBoxHook = nullptr;
            }
            break;
        case WM_SETFOCUS:
            FadeOnFocus(dialog);
            break;
        case WM_PAINT: {
            {
                PaintDc paint(dialog);
                PaintDialog(dialog);
            }
            // The fade-in starts on the first paint, so the box becomes visible only once its skin
            // is in the back buffer and on screen.
            if (!fadeStarted) {
                fadeStarted = true;
                StartFade(dialog);
            }
            return DefWindowProcW(dialog, message, wParam, lParam);
        }
        case WM_DRAWITEM:
            if (lParam) {
                // The draw-item structure is copied before the owner-drawn button is drawn from
                // it.
                const DRAWITEMSTRUCT item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
                DrawOwnerButton(*engine, index, item);
            }
            break;
        case WM_NCDESTROY: {
            // The next procedure runs first. The fade thread is then joined and the record
            // removed, and fadeStarted is cleared so that the next box fades in again.
            const LRESULT result = CallNextHook(dialog, message, wParam, lParam);
            fadeStarted = false;
            StopFade(dialog);
            engine->RemoveWindow(dialog);
            return result;
        }
        case WM_NCHITTEST:
            return HitTest(r, lParam);
        // The system's frame is never drawn. Returning 1 for WM_NCACTIVATE lets the activation
        // change without the default frame redraw.
        case WM_NCPAINT:
            return 0;
        case WM_NCACTIVATE:
            return 1;
        case WM_NCMOUSEMOVE:
            OnNonClientMouseMove(index, r, wParam);
            // Moves over the close area and presses on it are swallowed, so the default procedure
            // does not act on them. Releasing the button sends WM_CLOSE, which closes the box.
            if (wParam == HTCLOSE) return 0;
            break;
        case WM_NCLBUTTONDOWN:
            if (wParam == HTCLOSE) return 0;
            break;
        case WM_NCLBUTTONUP:
            if (wParam == HTCLOSE) {
                SendMessageW(dialog, WM_CLOSE, 0, 0);
                return 0;
            }
            break;
        case WM_CHANGEUISTATE:
            if (LOWORD(wParam) == UIS_INITIALIZE) return 0;
            break;
    }
    return CallNextHook(dialog, message, wParam, lParam);
}

void PaintDialog(HWND dialog) {
    SkinEngine* engine = SkinEngine::Instance();
    const int index = engine ? engine->IndexOf(dialog) : 0;
    if (!index) return;
    SkinWindowRecord& r = *engine->Record(index);
    const SkinSettings& settings = engine->Settings();
    const SIZE size = WindowSize(dialog);
    // The back buffer covers the whole window, non-client area included. If it cannot be sized,
    // nothing is drawn.
    if (!r.BackDC.Resize(size.cx, size.cy)) return;
    // The buffer's bitmap handles are stored as window properties again on every paint, after the
    // resize.
    SetIntProperty(dialog, kFirstBackBitmapProperty,
                   reinterpret_cast<std::intptr_t>(r.BackDC.FirstBitmap()));
    SetIntProperty(dialog, kBackBitmapProperty, reinterpret_cast<std::intptr_t>(r.BackDC.Bitmap()));

    {
        Gdiplus::Graphics graphics(r.BackDC.Dc());
        const DisplayScale& scale = r.Scale;
        PaintDialogGround(graphics, settings, size, scale);
        FillCaptionBand(graphics, size.cx, scale.Scale(kCaptionBandHeight), scale);

        graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        // The rim follows the window's outline and a second outline 1 px inside it, with corners
        // rounded by 5 design pixels.
        DrawTwoToneRim(graphics,
                       {0, 0, static_cast<float>(size.cx - 1), static_cast<float>(size.cy - 1)},
                       {1, 1, static_cast<float>(size.cx - 3), static_cast<float>(size.cy - 3)},
                       scale.Scale(5), Argb(kBlack, 120), Argb(kWhite, 180), scale.Scale(3));

        // GDI+ output is flushed before DrawIconEx draws on the same DC through GDI, so the icon
        // lands on top of the finished ground.
        graphics.Flush(Gdiplus::FlushIntentionSync);
        if (settings.AppIcon) {
            const int inset = scale.Scale(kIconInset);
            const int icon = scale.Scale(kAppIconSize);
            DrawIconEx(r.BackDC.Dc(), inset, inset, settings.AppIcon, icon, icon, 0, nullptr,
                       DI_NORMAL);
        }

        const int length = GetWindowTextLengthW(dialog);
        // The buffer leaves room for the terminator. Resizing it to GetWindowTextW's count trims
        // the terminator, or empties the title when no text is copied.
        std::wstring title(static_cast<size_t>(length) + 1, L'\0');
        title.resize(GetWindowTextW(dialog, title.data(), length + 1));
        DrawHaloText(graphics, title,
                     Gdiplus::RectF(static_cast<float>(scale.Scale(kTitleLeft)), 0,
                                    static_cast<float>(size.cx),
                                    static_cast<float>(scale.Scale(kCaptionFadeHeight))),
                     {.textColour = kBlack,
                      .haloColour = kWhite,
                      .blurFactor = 4,
                      .face = L"黑体",
                      .fontStyle = Gdiplus::FontStyleRegular,
                      .size = static_cast<float>(scale.Scale(kTitleFontSize))});

        // Only the button pictures are drawn here; their lit look comes later, from
        // OnNonClientMouseMove.
        for (int i = 1; i <= static_cast<int>(r.CaptionButtons.size()); ++i) {
            PaintDialogCloseButton(index, i, &graphics, false);
        }
    }
    // The Graphics has been destroyed by this point, so all of its drawing is in the buffer before
    // the copy.
    CopyToWindow(r, {0, 0, size.cx, size.cy});
}

void PaintDialogCloseButton(int windowIndex, int buttonIndex, Gdiplus::Graphics* graphics,
                            bool lit) {
    SkinEngine* engine = SkinEngine::Instance();
    SkinWindowRecord* r = engine ? engine->Record(windowIndex) : nullptr;
    // Buttons are numbered from 1. An unknown window, a window without a back buffer, or an index
    // out of range draws nothing.
    if (!r || !r->BackDC || buttonIndex < 1 ||
        buttonIndex > static_cast<int>(r->CaptionButtons.size())) {
        return;
    }
    const CaptionButton& button = r->CaptionButtons[buttonIndex - 1];
    const float x = button.bounds.X;
    const float y = button.bounds.Y;
    const float w = button.bounds.Width;
    const float h = button.bounds.Height;
    const imaging::Image& picture = button.picture.Decoded();

    const DisplayScale& scale = r->Scale;
    const auto s = [&scale](float designUnits) { return scale.Scale(designUnits); };
    if (graphics) {
        // During a full paint only the picture is drawn, 3 design px lower, into the graphics that
        // the caller copies to the screen afterwards.
        DrawImageAtScale(*graphics, picture.Native(), x, y + s(3), scale);
        return;
    }
    {
        Gdiplus::Graphics own(r->BackDC.Dc());
        // The clip keeps both the lit frame and the repainted ground inside the button's
        // rectangle, from 2 design px below its top to 2 design px short of its right edge.
        own.SetClip(Gdiplus::RectF(x, y + s(2), w - s(2), h));
        // Lit: a rounded rectangle filled from nearly clear white down to red, with a dark rim and
        // a white inner highlight.
        if (lit) {
            own.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
            Gdiplus::GraphicsPath shape;
            AddRoundRect(shape, x + s(6), y + s(2), w - s(12), h - s(4), scale.Scale(5));
            Gdiplus::LinearGradientBrush fill(Gdiplus::PointF(x + s(3), y + s(2)),
                                              Gdiplus::PointF(x + s(3), y + s(2) + h - s(4)),
                                              Argb(kWhite, 10), Argb(kRed, 200));
            own.FillPath(&fill, &shape);
            Gdiplus::Pen rim(Argb(kBlack, 100), 1);
            own.DrawPath(&rim, &shape);
            Gdiplus::GraphicsPath highlight;
            AddRoundRect(highlight, x + s(7), y + s(3), w - s(14), h - s(6), scale.Scale(3));
            Gdiplus::Pen shine(Argb(kWhite, 130), 1);
            own.DrawPath(&shine, &highlight);
        } else {
            // Plain: the ground and caption band are painted again inside the clip, wiping out the
            // lit look before the picture is drawn again.
            const SIZE size = WindowSize(r->Handle);
            PaintDialogGround(own, engine->Settings(), size, scale);
            FillCaptionBand(own, size.cx, scale.Scale(kCaptionFadeHeight), scale);
        }
        DrawImageAtScale(own, picture.Native(), x, y + s(3), scale);
    }
    // Only the button's rectangle is copied, truncated to whole pixels.
    CopyToWindow(*r, {static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + w),
                      static_cast<LONG>(y + h)});
}

}  // namespace qinghe::skin
