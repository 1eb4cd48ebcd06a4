/*
 * Keeps a global memory block and a stream on it that does not free the block, so Close releases
 * the stream before freeing the block itself. ToBytes copies out as many bytes as the stream
 * reports.
 */
#include "imaging/memory_stream.h"

#include <cstring>

namespace qinghe::imaging {

IStream* MemoryStream::Open(std::span<const std::uint8_t> bytes) {
    Close();
    block_ = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size());
    if (!block_) return nullptr;
    if (!bytes.empty()) {
        void* data = GlobalLock(block_);
        if (!data) {
            Close();
            return nullptr;
        }
        std::memcpy(data, bytes.data(), bytes.size());
        GlobalUnlock(block_);
    }
    if (FAILED(CreateStreamOnHGlobal(block_, FALSE, &stream_))) {
        // Cleared before Close so that Close does not release a stream that was never made; Close
        // then frees the block.
        stream_ = nullptr;
        Close();
    }
    return stream_;
}

void MemoryStream::Close() {
    if (stream_) stream_->Release();
    stream_ = nullptr;
    // The stream may have reallocated the block while growing; the handle stays the same.
    if (block_) GlobalFree(block_);
    block_ = nullptr;
}

Bytes MemoryStream::ToBytes() const {
    if (!stream_) return {};
    STATSTG stat{};
    if (FAILED(stream_->Stat(&stat, STATFLAG_NONAME))) return {};
    HGLOBAL block = nullptr;
    if (FAILED(GetHGlobalFromStream(stream_, &block)) || !block) return {};
    const auto size = static_cast<size_t>(stat.cbSize.QuadPart);
    // The stream's size, not the block's, decides the copy, since the block may be larger; a size
    // beyond the block returns nothing.
    if (size > GlobalSize(block)) return {};
    Bytes copy(size);
    if (size) {
        const void* data = GlobalLock(block);
        if (!data) return {};
        std::memcpy(copy.data(), data, size);
        GlobalUnlock(block);
    }
    return copy;
}

}  // namespace qinghe::imaging
