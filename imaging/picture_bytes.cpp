/*
 * Decodes on first request and keeps that image, even an empty one.
 */
#include "imaging/picture_bytes.h"

namespace qinghe::imaging {

const Image& PictureBytes::Decoded() const {
    if (!decoded_) decoded_ = std::make_shared<const Image>(bytes_);
    return *decoded_;
}

}  // namespace qinghe::imaging
