// An IStream over a global memory block that the stream does not free: the companion of every
// image loaded from bytes (GDI+ decodes lazily, so stream and block must outlive the image) and
// the target of saving an image to bytes.
#pragma once

#include <cstdint>
#include <span>

#include "imaging/gdiplus.h"

namespace qinghe::imaging {

class MemoryStream {
  public:
    MemoryStream() = default;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;
    ~MemoryStream() { Close(); }

    // Copies `bytes` into a fresh movable, zero-initialised block and opens a stream on it, closing
    // whatever this object held before. Returns the stream (owned by this object), or null.
    IStream* Open(std::span<const std::uint8_t> bytes);
    // Releases the stream and frees the block.
    void Close();
    IStream* Stream() const { return stream_; }
    // A copy of everything written to the stream.
    Bytes ToBytes() const;

  private:
    HGLOBAL block_ = nullptr;
    IStream* stream_ = nullptr;
};

}  // namespace qinghe::imaging
