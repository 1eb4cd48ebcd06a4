// libFuzzer target for the measure of a picture's declared size, which reads the headers of
// pictures from the network before any decoder sees them: any bytes give a size or nothing, never
// a crash or a read past the bytes, and a size that passes the limits is within them.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "imaging/picture_size.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qinghe::imaging;
    std::span<const std::uint8_t> bytes(data, size);
    std::optional<PictureSize> declared = DeclaredPictureSize(bytes);
    if (HasPlausibleSize(bytes) && declared &&
        (declared->width > kMaxPictureSide || declared->height > kMaxPictureSide))
        std::abort();
    return 0;
}
