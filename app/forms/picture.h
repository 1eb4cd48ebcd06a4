// Pictures from bytes (JPEG, PNG, GIF, BMP) for the canvases and picture boxes, decoded with GDI+
// into a private copy so that nothing keeps pointing at the bytes or a stream over them.
#pragma once

#include <windows.h>

#include <memory>
#include <string_view>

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
    // Draws the picture into `target` of `dc`, scaled to it.
    void Draw(HDC dc, const RECT& target) const;

  private:
    Picture(void* bitmap, int width, int height)
        : bitmap_(bitmap), width_(width), height_(height) {}
    void* bitmap_;  // GpBitmap*
    int width_;
    int height_;
};

}  // namespace qinghe::forms
