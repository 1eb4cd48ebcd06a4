// Canvases and picture boxes: child windows that show a picture given as bytes. A canvas is an
// opaque white surface whose background picture is stretched over it (the goods thumbnail, the
// logo panel); a picture box shows its picture at natural size from the top-left corner and is
// otherwise transparent like a label (the navigation bar's host). Both report a left press and a
// left release to their parent (mouse_notify.h).
#pragma once

#include <windows.h>

#include "forms/form_definition.h"

#include <string_view>

namespace qinghe::forms {

enum class PictureFit { StretchOnWhite, NaturalOnParent };

HWND CreatePictureWindow(HWND parent, int id, const Bounds& bounds, PictureFit fit);

// Shows the picture in `bytes`; bytes that are empty or no picture leave the window without one.
void SetPictureBytes(HWND window, std::string_view bytes);
bool HasPicture(HWND window);
// The size the picture is shown at: its own pixels at the window's display scale (0 × 0 without
// one).
SIZE PictureSize(HWND window);

}  // namespace qinghe::forms
