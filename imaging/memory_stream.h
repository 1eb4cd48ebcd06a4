// An IStream over a global memory block that the stream does not free: the target of saving an
// image to bytes. (Pictures are decoded from a stream of our own, bytes_stream.h.)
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
