// Pictures from bytes (JPEG, PNG, GIF, BMP) for the canvases and picture boxes, decoded by the
// imaging layer and drawn into a private copy so that nothing keeps pointing at the bytes or a
// stream over them. They reach
// a window through GDI: a picture is scaled once into a bitmap of the size asked for and blended
// from there, because GDI+ drawing straight into a window's DC under Wine fills the whole box
// around the update region and would paint over the window's children.
#pragma once

#include <windows.h>

#include <memory>
#include <string_view>

#include "util/win/handles.h"

namespace Gdiplus {
class Bitmap;
}

namespace qinghe::forms {

class Picture {
  public:
    // Nothing when the bytes are empty or not a picture GDI+ can read.
    static std::unique_ptr<Picture> FromBytes(std::string_view bytes);
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Draws the picture into `target` of `dc`, scaled to it, blended over what is there.
    void Draw(HDC dc, const RECT& target) const;

    // The picture scaled to width × height as a 32-bit top-down DIB with premultiplied alpha.
    UniqueBitmap Render(int width, int height) const;

  private:
    Picture(std::unique_ptr<Gdiplus::Bitmap> bitmap, int width, int height);
    std::unique_ptr<Gdiplus::Bitmap> bitmap_;  // 32-bit premultiplied ARGB
    int width_;
    int height_;
    // The last rendering, kept while the window asks for the same size.
    mutable UniqueBitmap rendered_;
    mutable SIZE renderedSize_{};
};

}  // namespace qinghe::forms
