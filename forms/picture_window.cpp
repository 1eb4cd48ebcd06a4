/*
 * Registers a window class whose PictureState lives in GWLP_USERDATA: it is made at WM_NCCREATE
 * from the fit passed at creation and freed at WM_NCDESTROY. SetPictureBytes replaces the picture
 * and asks for a repaint. Paint then either fills white and stretches the picture over the client
 * area, or draws it at PictureSize from the top-left and leaves the rest unpainted.
 */
#include "forms/picture_window.h"

#include <memory>

#include "forms/control_class.h"
#include "forms/mouse_notify.h"
#include "forms/picture.h"
#include "forms/transparent_label.h"
#include "util/display_scale.h"
#include "util/win/window_scale.h"

namespace qinghe::forms {

namespace {

constexpr wchar_t kClassName[] = L"QinghePictureWindow";

struct PictureState {
    PictureFit fit = PictureFit::StretchOnWhite;
    std::unique_ptr<Picture> picture;
};

PictureState* StateOf(HWND window) {
    return reinterpret_cast<PictureState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void Paint(HWND window, HDC dc) {
    PictureState* state = StateOf(window);
    RECT client{};
    GetClientRect(window, &client);
    // A canvas paints every pixel of its client area, so it needs no background from its parent.
    if (state->fit == PictureFit::StretchOnWhite) {
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        if (state->picture) state->picture->Draw(dc, client);
    } else if (state->picture) {
        // The scaled size may differ from the client area: what falls outside is clipped, and what
        // it leaves uncovered keeps the parent's pixels.
        const SIZE shown = PictureSize(window);
        state->picture->Draw(dc, {0, 0, shown.cx, shown.cy});
    }
}

LRESULT CALLBACK PictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE: {
            auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
            auto* state = new PictureState;
            // lpCreateParams points at CreatePictureWindow's `fit` argument, which is read only
            // here during creation, so a pointer to that local is enough.
            state->fit = *static_cast<const PictureFit*>(create->lpCreateParams);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
            break;
        }
        case WM_NCDESTROY:
            delete StateOf(window);
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            break;
        case WM_ERASEBKGND:
            return 1;  // the paint covers what it owns; the rest is the parent's
        case WM_PAINT:
        case WM_PRINTCLIENT:
            return AnswerPaint(window, message, wParam, Paint);
        case WM_LBUTTONDOWN:
            NotifyParent(window, kNotifyLeftPress);
            return 0;
        case WM_LBUTTONUP:
            NotifyParent(window, kNotifyLeftRelease);
            return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

HWND CreatePictureWindow(HWND parent, int id, const Bounds& bounds, PictureFit fit) {
    RegisterWindowClassOnce<PictureProc>(kClassName);
    // WS_EX_TRANSPARENT lets the window behind a picture box paint first, as with transparent
    // labels.
    DWORD exStyle = fit == PictureFit::NaturalOnParent ? WS_EX_TRANSPARENT : 0;
    return CreateChildWindow(kClassName, L"", WS_VISIBLE, exStyle, bounds, parent, id, &fit);
}

void SetPictureBytes(HWND window, std::string_view bytes) {
    PictureState* state = StateOf(window);
    if (!state) return;
    state->picture = Picture::FromBytes(bytes);
    // A picture box draws over its parent's pixels, so the area under it is repainted from the
    // top-level window down; a canvas covers itself and only needs its own client invalidated,
    // without an erase.
    if (state->fit == PictureFit::NaturalOnParent)
        RepaintFromBehind(window);
    else
        InvalidateRect(window, nullptr, FALSE);
}

// A picture's pixels count as 96-DPI pixels: on a finer display it is enlarged (Picture draws
// with high-quality bicubic filtering), as large to the eye as at 96 DPI.
SIZE PictureSize(HWND window) {
    PictureState* state = StateOf(window);
    if (!state || !state->picture) return {0, 0};
    const DisplayScale scale = WindowScale(window);
    return {scale.Scale(state->picture->Width()), scale.Scale(state->picture->Height())};
}

bool HasPicture(HWND window) {
    PictureState* state = StateOf(window);
    return state && state->picture;
}

}  // namespace qinghe::forms
