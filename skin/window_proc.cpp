// The window procedure of skinned windows, the render pass with its caches, the caption-button
// hover animation and the working-set trimming on deactivation.
#include <windows.h>

#include <commctrl.h>

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "skin/control_colours.h"
#include "skin/control_painters.h"
#include "skin/engine_internal.h"
#include "skin/hover_tracking.h"
#include "skin/list_controls.h"
#include "skin/repaint_notices.h"
#include "skin/skin_engine.h"
#include "skin/window_properties.h"
#include "util/win/handles.h"
#include "util/win/window_subclass.h"

namespace qinghe::skin {

namespace {

constexpr int kRegionCorner = 5;

int TaskbarHeight() {
    HWND taskbar = FindWindowW(L"Shell_TrayWnd", nullptr);
    RECT rect{};
    if (!taskbar || !GetWindowRect(taskbar, &rect)) return 0;
    return rect.bottom - rect.top;
}

// Gives the pages of memory the process is not using back to the system, on a short thread of
// its own so that deactivating the window is not held up.
DWORD WINAPI TrimWorkingSet(void*) {
    SetProcessWorkingSetSize(GetCurrentProcess(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
    return 0;
}

void StartWorkingSetTrim() {
    UniqueKernelHandle thread(CreateThread(nullptr, 0, TrimWorkingSet, nullptr, 0, nullptr));
}

// A window's DC that reaches under its controls, whatever WS_CLIPCHILDREN says.
class DcUnderControls {
  public:
    explicit DcUnderControls(HWND window)
        : window_(window), dc_(GetDCEx(window, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS)) {}
    DcUnderControls(const DcUnderControls&) = delete;
    DcUnderControls& operator=(const DcUnderControls&) = delete;
    ~DcUnderControls() {
        if (dc_) ReleaseDC(window_, dc_);
    }
    HDC Get() const { return dc_; }

  private:
    HWND window_;
    HDC dc_;
};

}  // namespace

LRESULT SkinEngine::HandleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const int index = IndexOf(window);
    auto passOn = [&] { return CallNextHook(window, message, wParam, lParam); };
    if (!index) return passOn();
    SkinWindowRecord& r = *Record(index);

    switch (message) {
        case WM_SIZE:
            r.LitButton = 0;
            // However the size changed (caption button, system command, tray, frame sizing), the
            // state follows what the system says it is now.
            r.Minimized = wParam == SIZE_MINIMIZED;
            if (wParam == SIZE_MAXIMIZED) r.Maximized = true;
            // A window sized to fill the screen counts as maximised too (OnWindowPosChanged).
            if (wParam == SIZE_RESTORED && !FillsScreen(window)) r.Maximized = false;
            LayoutDockedChildren(index);
            // The program's first size comes before anything was drawn and draws nothing; a
            // window already drawn must follow even that one.
            if (std::exchange(settings_.FirstSizePending, false) && !r.BackDC) {
                r.NeedsRender = false;
            } else if (r.Minimized) {
                r.NeedsRender = true;
            } else {
                FollowNewSize(r);
                // The window's own code lays its controls out for the new size first; the frame
                // is then drawn once, whole, instead of the old one showing while they move.
                const LRESULT result = passOn();
                if (IsWindowVisible(window)) {
                    RenderWindow(index, true);
                    // The controls paint in the same pass as the frame. Left to the message loop,
                    // they would each wait for a turn of their own while the system shows the
                    // new frame around what the controls showed before the change.
                    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
                }
                return result;
            }
            break;
        case WM_DISPLAYCHANGE:
            OnDisplayChange(index);
            break;
        case WM_DPICHANGED:
            // The window's own code takes the new place; the size change then redraws the frame.
            OnDpiChanged(index, HIWORD(wParam));
            break;
        case WM_NCLBUTTONDOWN:
            // The strip of a minimised window: a click brings the window back (without a taskbar
            // nothing else would).
            if (IsIconic(window)) {
                ShowWindow(window, SW_RESTORE);
                return 0;
            }
            break;
        case WM_SETTEXT:
            if (r.ShowTitle && r.CaptionActive && lParam) {
                PaintTitle(index, nullptr, std::wstring(reinterpret_cast<const wchar_t*>(lParam)));
            }
            break;
        case WM_PAINT: {
            PaintDc paint(window);
            if (!r.Minimized) {
                if (r.NeedsRender) {
                    RenderWindow(index, true);
                    r.NeedsRender = false;  // also when the back buffer could not be made
                } else {
                    PresentWindow(index, paint.Get());
                }
            }
            return 0;
        }
        case WM_ERASEBKGND:
            SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
            return 1;
        case WM_SHOWWINDOW:
            if (wParam) {
                if (r.Minimized) {
                    r.Minimized = false;
                } else {
                    PaintDc paint(window);
                    RenderWindow(index, true);
                }
            }
            break;
        case WM_QUERYOPEN:
            r.Minimized = false;
            break;
        case WM_ACTIVATEAPP:
            if (!wParam) StartWorkingSetTrim();
            break;
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMinTrackSize = {r.MinTrackWidth, r.MinTrackHeight};
            if (r.Maximized) {
                info->ptMaxTrackSize = {GetSystemMetrics(SM_CXSCREEN),
                                        GetSystemMetrics(SM_CYSCREEN) - TaskbarHeight()};
            } else {
                info->ptMaxTrackSize = {r.MaxTrackWidth, r.MaxTrackHeight};
            }
            break;
        }
        case WM_DRAWITEM:
            if (lParam) {
                const DRAWITEMSTRUCT item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
                DrawOwnerButton(*this, index, item);
            }
            break;
        case WM_WINDOWPOSCHANGED:
            OnWindowPosChanged(index);
            if (lParam && (reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_SHOWWINDOW)) {
                PresentUnderControls(index);
            }
            break;
        case WM_NOTIFY:
            if (auto answer = AnswerListCustomDraw(lParam)) return *answer;
            RepaintAfterTreeNotice(lParam);
            break;
        case WM_NCDESTROY:
            RemoveWindow(window);
            return passOn();
        case WM_COMMAND:
            RepaintAfterCommandNotice(*this, wParam, lParam);
            break;
        case WM_SYSCOMMAND:
            switch (wParam & 0xFFF0) {
                case SC_MAXIMIZE:
                    r.Maximized = true;
                    r.NeedsRender = true;
                    break;
                case SC_RESTORE:
                    r.NeedsRender = true;
                    r.Minimized = false;
                    break;
                case SC_MINIMIZE:
                    r.NeedsRender = true;
                    r.Minimized = true;
                    break;
            }
            break;
        case WM_TIMER:
            if (wParam == reinterpret_cast<UINT_PTR>(window)) OnFadeTimer(index);
            break;
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORSTATIC:
            if (auto result = AnswerControlColour(*this, message, wParam, lParam)) return *result;
            break;
        case WM_MOUSEMOVE:
            OnMouseMove(index, lParam);
            break;
        case WM_LBUTTONDOWN: {
            r.FadeIn.button = 0;
            if (!r.CaptionActive) break;
            const POINT pointer = PointerFrom(lParam);
            if (!r.Maximized && !r.Minimized) {
                RECT client{};
                GetClientRect(window, &client);
                BeginFrameDrag(index, pointer, client);  // may run the system's move loop
                if (IndexOf(window) != index) return 0;
            }
            hotButton_ = HitTestCaptionButtons(index, pointer.x, pointer.y);
            if (hotButton_ >= 1) PaintCaptionButton(index, hotButton_, nullptr, true, 0);
            break;
        }
        case WM_LBUTTONUP:
            if (hotButton_ >= 1 && hotButton_ <= static_cast<int>(r.CaptionButtons.size()) &&
                r.CaptionActive) {
                ButtonActionThunk(index, hotButton_);
                if (!IsWindow(window)) return 0;  // the close button destroyed it
            }
            break;
        case WM_LBUTTONDBLCLK:
            if (PointerFrom(lParam).y <= r.CaptionHeight && r.Sizable) {
                if (const int maximize = FindMaximizeButton(index)) {
                    PressCaptionButton(index, maximize);
                }
            }
            break;
        case WM_MOUSEHOVER:
            r.MouseInside = true;
            KeepTrackingLeave(window);
            break;
        case WM_MOUSELEAVE:
            r.MouseInside = false;
            OnMouseLeave(index);
            break;
    }
    return passOn();
}

bool SkinEngine::FillsScreen(HWND window) {
    const SIZE client = ClientSize(window);
    return client.cx >= GetSystemMetrics(SM_CXSCREEN) &&
           client.cy >= GetSystemMetrics(SM_CYSCREEN) - TaskbarHeight();
}

void SkinEngine::FollowNewSize(SkinWindowRecord& record) {
    // The old shape would clip away everything the window has grown by: nothing of it would be
    // painted or take a click. The shape follows at once; the back buffer on the next paint.
    const SIZE client = ClientSize(record.Handle);
    const int corner = record.Scale.Scale(kRegionCorner);
    UniqueRegion shape(CreateRoundRectRgn(0, 0, client.cx + 1, client.cy + 1, corner, corner));
    if (shape && SetWindowRgn(record.Handle, shape.Get(), FALSE)) shape.Release();
    record.NeedsRender = true;
    InvalidateRect(record.Handle, nullptr, FALSE);
}

void SkinEngine::OnDisplayChange(int windowIndex) {
    SkinWindowRecord* r = Record(windowIndex);
    if (!r) return;
    r->MaxTrackWidth = GetSystemMetrics(SM_CXSCREEN);
    r->MaxTrackHeight = GetSystemMetrics(SM_CYSCREEN);
    if (IsZoomed(r->Handle)) {
        // A maximised window fills the new display, as it filled the old one.
        SetWindowPos(r->Handle, nullptr, 0, 0, r->MaxTrackWidth,
                     r->MaxTrackHeight - TaskbarHeight(), SWP_NOZORDER | SWP_NOACTIVATE);
        r = Record(windowIndex);
        if (!r) return;
    }
    FollowNewSize(*r);
}

void SkinEngine::OnDpiChanged(int windowIndex, int dpi) {
    SkinWindowRecord* r = Record(windowIndex);
    if (!r) return;
    ApplyScale(*r, DisplayScale(dpi));
    LayoutCaptionButtons(windowIndex);
    if (r->StatusHeight > 0) LayoutStatusBand(windowIndex);
    r->NeedsRender = true;
}

void SkinEngine::OnWindowPosChanged(int windowIndex) {
    SkinWindowRecord* r = Record(windowIndex);
    if (!r) return;
    const SIZE client = ClientSize(r->Handle);
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    if (r->HasMaximize && client.cx == screenWidth && client.cy == screenHeight) {
        r->Maximized = true;
        const RECT target{0, 0, screenWidth, screenHeight - TaskbarHeight()};
        RECT current{};
        GetWindowRect(r->Handle, &current);
        // Without a taskbar the target is the current rectangle; moving there again would only
        // bring this message back.
        if (!EqualRect(&current, &target)) {
            SetWindowPos(r->Handle, nullptr, target.left, target.top, target.right, target.bottom,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            r = Record(windowIndex);
            if (!r) return;
        }
    }
    LayoutCaptionButtons(windowIndex);
    if (r->StatusHeight > 0) LayoutStatusBand(windowIndex);
}

void SkinEngine::RebuildCache(SkinWindowRecord& record, MemoryCanvas& cache, const Rect& area) {
    cache.Release();
    if (!cache.Resize(area.width, area.height)) return;
    BitBlt(cache.Dc(), 0, 0, area.width, area.height, record.BackDC.Dc(), area.x, area.y, SRCCOPY);
}

void SkinEngine::RenderWindow(int windowIndex, bool present) {
    SkinWindowRecord* r = Record(windowIndex);
    if (!r) return;
    const HWND window = r->Handle;
    const SIZE client = ClientSize(window);

    SetWindowRgn(window, nullptr, FALSE);
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const int corner = r->Scale.Scale(kRegionCorner);
    UniqueRegion shape(CreateRoundRectRgn(0, 0, client.cx + 1, client.cy + 1, corner, corner));
    if (shape && SetWindowRgn(window, shape.Get(), TRUE)) shape.Release();  // the system owns it

    r = Record(windowIndex);  // SetWindowPos ran our handlers
    if (!r || !r->BackDC.Resize(client.cx, client.cy)) return;
    SetIntProperty(window, kFirstBackBitmapProperty,
                   reinterpret_cast<std::intptr_t>(r->BackDC.FirstBitmap()));
    SetIntProperty(window, kBackBitmapProperty,
                   reinterpret_cast<std::intptr_t>(r->BackDC.Bitmap()));

    {
        Gdiplus::Graphics graphics(r->BackDC.Dc());
        PaintBackground(graphics, windowIndex);
        if (r->CaptionActive) {
            PaintBorder(windowIndex, graphics);
            graphics.Flush(Gdiplus::FlushIntentionSync);
            RebuildCache(*r, r->CaptionCache, {0, 0, client.cx, r->CaptionHeight});
        }
        graphics.Flush(Gdiplus::FlushIntentionSync);
        RebuildCache(*r, r->StatusCache, r->StatusRect);
        if (r->CaptionActive) {
            if (r->ShowTitle) PaintTitle(windowIndex, &graphics);
            for (int i = 1; i <= static_cast<int>(r->CaptionButtons.size()); ++i) {
                PaintCaptionButton(windowIndex, i, &graphics, false, 0);
            }
        }
        if (r->StatusHeight > 0) {
            for (int i = 1; i <= static_cast<int>(r->StatusItems.size()); ++i) {
                PaintStatusItem(windowIndex, &graphics, i);
            }
        }
    }

    r->NeedsRender = false;

    if (present) {
        {
            WindowDc screen(window);
            if (screen.Get()) {
                ExcludeChildWindows(screen.Get(), window);
                BitBlt(screen.Get(), 0, 0, client.cx, client.cy, r->BackDC.Dc(), 0, 0, SRCCOPY);
            }
        }
        if (!settings_.FirstSizePending) InvalidateSkinnedControls(*r);
    }
}

void SkinEngine::InvalidateSkinnedControls(SkinWindowRecord& record) {
    auto invalidate = [&record](const auto& list, bool erase) {
        for (const auto& control : list) {
            if (control.Handle && GetParent(control.Handle) == record.Handle) {
                InvalidateRect(control.Handle, nullptr, erase);
            }
        }
    };
    for (const auto& list : record.ListControls) {
        if (!list.Handle || GetParent(list.Handle) != record.Handle) continue;
        InvalidateRect(list.Handle, nullptr, TRUE);
        InvalidateVisibleChildren(list.Handle);
    }
    invalidate(record.ComboBoxes, true);
    invalidate(record.Edits, true);
    invalidate(record.Buttons, false);
    invalidate(record.Trackbars, false);
    invalidate(record.ProgressBars, false);
    invalidate(record.UpDowns, false);
}

void SkinEngine::PresentUnderControls(int windowIndex) {
    SkinWindowRecord* r = Record(windowIndex);
    if (!r || !r->BackDC || r->WholeWindowBuffer) return;
    // A buffer of another size holds the frame of the old size: the size change draws the new one.
    const SIZE client = ClientSize(r->Handle);
    if (r->BackDC.Width() != client.cx || r->BackDC.Height() != client.cy) return;
    DcUnderControls screen(r->Handle);
    if (!screen.Get()) return;
    BitBlt(screen.Get(), 0, 0, r->BackDC.Width(), r->BackDC.Height(), r->BackDC.Dc(), 0, 0,
           SRCCOPY);
}

void SkinEngine::PresentWindow(int windowIndex, HDC target) {
    SkinWindowRecord* r = Record(windowIndex);
    if (!r || !r->BackDC || !target) return;
    RECT bounds{};
    GetWindowRect(r->Handle, &bounds);
    ExcludeChildWindows(target, r->Handle);
    BitBlt(target, 0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top, r->BackDC.Dc(), 0,
           0, SRCCOPY);
}

void SkinEngine::OnMouseMove(int windowIndex, LPARAM lParam) {
    SkinWindowRecord& r = *Record(windowIndex);
    if (!r.MouseInside) RequestMouseHoverAndLeave(r.Handle);
    if (!r.CaptionActive) return;
    const POINT p = PointerFrom(lParam);
    hotButton_ = HitTestCaptionButtons(windowIndex, p.x, p.y);
    if (r.LitButton >= 1 && r.LitButton != hotButton_) {
        if (r.FadeOut.step < kFadeSteps) {
            PaintCaptionButton(windowIndex, r.FadeOut.button, nullptr, false, 0);
        }
        r.FadeOut = {r.LitButton, 0};
        StartFadeTimer(r);
    }
    if (hotButton_ >= 1 && hotButton_ != r.LitButton) {
        r.FadeIn = {hotButton_, 0};
        StartFadeTimer(r);
    }
    r.LitButton = hotButton_;
    if (!r.Maximized) {
        RECT client{};
        GetClientRect(r.Handle, &client);
        UpdateFrameCursor(windowIndex, p, client);
    }
}

void SkinEngine::OnFadeTimer(int windowIndex) {
    SkinWindowRecord& r = *Record(windowIndex);
    if (r.FadeIn.button >= 1 && r.FadeIn.step < kFadeSteps) {
        ++r.FadeIn.step;
        PaintCaptionButton(windowIndex, r.FadeIn.button, nullptr, false,
                           kFadeAlphaStep * r.FadeIn.step);
    }
    if (r.FadeOut.button >= 1 && r.FadeOut.step < kFadeSteps) {
        ++r.FadeOut.step;
        PaintCaptionButton(windowIndex, r.FadeOut.button, nullptr, false,
                           kFadeAlphaStep * (kFadeSteps - r.FadeOut.step));
    }
    // A finished fade leaves nothing to draw: the timer stops, so that a pointer resting on a
    // button costs no time at all.
    if (!Fading(r.FadeIn) && !Fading(r.FadeOut)) {
        StopFadeTimer(r);
        if (!r.MouseInside) {
            r.LitButton = 0;
            r.FadeIn = {};
            r.FadeOut = {};
        }
    }
}

bool SkinEngine::Fading(const FadeState& fade) {
    return fade.button >= 1 && fade.step < kFadeSteps;
}

void SkinEngine::StartFadeTimer(SkinWindowRecord& record) {
    if (record.FadeTimerOn) return;
    record.FadeTimerOn = SetTimer(record.Handle, reinterpret_cast<UINT_PTR>(record.Handle),
                                  kFadeTimerPeriod, nullptr) != 0;
}

void SkinEngine::StopFadeTimer(SkinWindowRecord& record) {
    if (!record.FadeTimerOn) return;
    KillTimer(record.Handle, reinterpret_cast<UINT_PTR>(record.Handle));
    record.FadeTimerOn = false;
}

void SkinEngine::OnMouseLeave(int windowIndex) {
    SkinWindowRecord& r = *Record(windowIndex);
    if (r.LitButton <= 0 || !r.CaptionActive) return;
    if (r.FadeOut.step < kFadeSteps && r.FadeIn.step < kFadeSteps) {
        PaintCaptionButton(windowIndex, r.FadeOut.button, nullptr, false, 0);
        r.FadeIn = {};
    }
    r.FadeOut = {r.LitButton, 0};
    r.LitButton = 0;
    StartFadeTimer(r);
}

}  // namespace qinghe::skin
