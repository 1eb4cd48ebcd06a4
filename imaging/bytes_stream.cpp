/*
 * A read-only COM stream over bytes it does not own, and an owner that copies the bytes and holds
 * one reference to the stream over them. OwnedBytesStream::Open copies into its vector and points
 * a new BytesStream at that vector. Close first empties the stream's view with Forget and then
 * drops the owner's reference, so a reference a decoder keeps afterwards reads no bytes instead of
 * freed memory. Writing, resizing, locking and cloning are refused, while Commit and Revert
 * succeed without effect.
 */
#include "imaging/bytes_stream.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace qinghe::imaging {

class BytesStream final : public IStream {
  public:
    explicit BytesStream(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // Leaves the view empty: every later Read and CopyTo copies nothing, and Stat reports a size
    // of zero.
    void Forget() { bytes_ = {}; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (!object) return E_POINTER;
        if (id == IID_IUnknown || id == IID_ISequentialStream || id == IID_IStream) {
            *object = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    // Copies only what lies between the position and the end, so a position at or past the end
    // gives zero bytes, and a short read returns S_FALSE. Example: with 10 bytes at position 8, a
    // count of 4 copies 2 and returns S_FALSE.
    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG count, ULONG* read) override {
        ULONG got = 0;
        if (position_ < bytes_.size()) {
            got = static_cast<ULONG>(std::min<ULONGLONG>(count, bytes_.size() - position_));
            std::memcpy(buffer, bytes_.data() + position_, got);
            position_ += got;
        }
        if (read) *read = got;
        return got == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG* written) override {
        if (written) *written = 0;
        return STG_E_ACCESSDENIED;
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin,
                                   ULARGE_INTEGER* newPosition) override {
        LONGLONG base = 0;
        if (origin == STREAM_SEEK_CUR)
            base = static_cast<LONGLONG>(position_);
        else if (origin == STREAM_SEEK_END)
            base = static_cast<LONGLONG>(bytes_.size());
        else if (origin != STREAM_SEEK_SET)
            return STG_E_INVALIDFUNCTION;
        // Refuses a result below zero, such as END with -11 on 10 bytes. Moving past the end is
        // allowed, and reads there copy nothing.
        if (move.QuadPart < -base) return STG_E_INVALIDFUNCTION;
        position_ = static_cast<ULONGLONG>(base + move.QuadPart);
        if (newPosition) newPosition->QuadPart = position_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                                     ULARGE_INTEGER* written) override {
        ULONGLONG available = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
        // Clamped to the bytes left and to what a single ULONG Write can take.
        const auto length = static_cast<ULONG>(
            std::min<ULONGLONG>({count.QuadPart, available, static_cast<ULONGLONG>(0xFFFFFFFF)}));
        ULONG put = 0;
        HRESULT result = length ? target->Write(bytes_.data() + position_, length, &put) : S_OK;
        position_ += length;
        if (read) read->QuadPart = length;
        if (written) written->QuadPart = put;
        return result;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
        if (!stat) return STG_E_INVALIDPOINTER;
        *stat = STATSTG{};
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = bytes_.size();
        stat->grfMode = STGM_READ;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IStream** clone) override {
        if (clone) *clone = nullptr;
        return E_NOTIMPL;
    }

  private:
    // Starts at one: the reference OwnedBytesStream holds and gives up in Close.
    std::atomic<ULONG> references_{1};
    std::span<const std::uint8_t> bytes_;
    ULONGLONG position_ = 0;
};

// Closing first empties and releases the previous stream before the vector is reassigned, so that
// stream never looks at bytes being replaced.
IStream* OwnedBytesStream::Open(std::span<const std::uint8_t> bytes) {
    Close();
    bytes_.assign(bytes.begin(), bytes.end());
    stream_ = new BytesStream(bytes_);
    return stream_;
}

void OwnedBytesStream::Close() {
    if (stream_) {
        stream_->Forget();
        stream_->Release();
        stream_ = nullptr;
    }
    bytes_.clear();
    bytes_.shrink_to_fit();
}

}  // namespace qinghe::imaging
