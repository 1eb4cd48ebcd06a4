// A picture kept as its file bytes together with its decoded image. Windows repaint their pictures
// on every paint, and decoding costs far more than drawing: the first paint that needs the image
// decodes it, later paints draw the same image until the bytes are replaced. Copies share the
// decoded image (the painters only read it). The image is a GDI+ object: whoever keeps a
// PictureBytes releases it before GDI+ ends.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "imaging/gdiplus.h"
#include "imaging/image.h"

namespace qinghe::imaging {

class PictureBytes {
  public:
    PictureBytes() = default;
    // Implicit, so that bytes can be given wherever a picture is kept.
    PictureBytes(Bytes bytes) : bytes_(std::move(bytes)) {}
    PictureBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}

    const Bytes& Data() const { return bytes_; }
    operator const Bytes&() const { return bytes_; }
    operator std::span<const std::uint8_t>() const { return bytes_; }
    bool operator==(const PictureBytes& other) const { return bytes_ == other.bytes_; }
    bool operator==(const Bytes& other) const { return bytes_ == other; }
    bool empty() const { return bytes_.empty(); }
    std::size_t size() const { return bytes_.size(); }

    // The decoded picture; an empty image (null Native()) when the bytes do not decode.
    const Image& Decoded() const;

  private:
    Bytes bytes_;
    mutable std::shared_ptr<const Image> decoded_;
};

}  // namespace qinghe::imaging
