// A picture decoded from bytes held in memory. The bytes are copied into the image's own read-only
// stream (bytes_stream.h), which lives exactly as long as the decoded image, because GDI+ keeps
// reading the stream after the load. The picture is a Gdiplus::Bitmap so that pixels can be read as
// well.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "imaging/bytes_stream.h"
#include "imaging/gdiplus.h"

namespace qinghe::imaging {

class Image {
  public:
    Image() = default;
    // Convenience: an image loaded at once (empty when the bytes do not decode).
    explicit Image(std::span<const std::uint8_t> bytes) { LoadFromBytes(bytes); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Decodes `bytes`; false (and an empty image) when they are not a picture GDI+ reads, or
    // declare a size no decoder should be given (picture_size.h).
    bool LoadFromBytes(std::span<const std::uint8_t> bytes, bool useColourManagement = false);
    void Dispose();

    // Null while empty; drawing code skips a null picture.
    Gdiplus::Bitmap* Native() const { return bitmap_.get(); }
    explicit operator bool() const { return bitmap_ != nullptr; }
    int Width() const;
    int Height() const;

  private:
    OwnedBytesStream stream_;  // declared first: destroyed after the bitmap that reads it
    std::unique_ptr<Gdiplus::Bitmap> bitmap_;
};

}  // namespace qinghe::imaging
