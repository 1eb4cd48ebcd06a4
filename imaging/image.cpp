/*
 * Loads a picture in three steps: a size check, a copy into the owned stream, and a decode into a
 * Bitmap. A failure at any step leaves both the stream and the bitmap empty.
 */
#include "imaging/image.h"

#include "imaging/picture_size.h"
#include "imaging/status.h"

namespace qinghe::imaging {

bool Image::LoadFromBytes(std::span<const std::uint8_t> bytes, bool useColourManagement) {
    Dispose();
    if (!HasPlausibleSize(bytes)) return Track(Gdiplus::ValueOverflow);
    IStream* stream = stream_.Open(bytes);
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(stream, useColourManagement ? TRUE : FALSE);
    // A bitmap with Ok status but zero width also counts as failure; it is recorded as
    // InvalidParameter unless a failed status was already tracked.
    if (!Track(bitmap->GetLastStatus()) || !bitmap->GetWidth()) {
        if (LastStatus() == Gdiplus::Ok) Track(Gdiplus::InvalidParameter);
        stream_.Close();
        return false;
    }
    bitmap_ = std::move(bitmap);
    return true;
}

void Image::Dispose() {
    bitmap_.reset();
    stream_.Close();
}

int Image::Width() const {
    return bitmap_ ? static_cast<int>(bitmap_->GetWidth()) : 0;
}
int Image::Height() const {
    return bitmap_ ? static_cast<int>(bitmap_->GetHeight()) : 0;
}

}  // namespace qinghe::imaging
