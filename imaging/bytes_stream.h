// A read-only IStream over bytes the image owns, for GDI+ to decode from. Ours rather than the
// platform's memory streams: reading at or past the end gives no bytes (Wine's stream over an
// HGLOBAL copies from past its block when a damaged picture makes the decoder seek beyond the
// end), and the bytes go with the image even where a decoder keeps a reference to the stream
// (Wine's GDI+ never releases a stream from shlwapi, which kept every picture's bytes).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "imaging/gdiplus.h"

namespace qinghe::imaging {

class BytesStream;

// Owns the bytes and one reference to the stream over them; on destruction the stream is left
// empty, so a reference kept elsewhere can no longer reach the bytes.
class OwnedBytesStream {
  public:
    OwnedBytesStream() = default;
    OwnedBytesStream(const OwnedBytesStream&) = delete;
    OwnedBytesStream& operator=(const OwnedBytesStream&) = delete;
    ~OwnedBytesStream() { Close(); }

    // Copies `bytes` and opens a stream on them (owned by this object), closing the one before.
    IStream* Open(std::span<const std::uint8_t> bytes);
    void Close();

  private:
    std::vector<std::uint8_t> bytes_;
    BytesStream* stream_ = nullptr;
};

}  // namespace qinghe::imaging
