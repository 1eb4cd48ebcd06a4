// Where the goods thumbnail shows after a click in the list: at the picture's own size (a larger
// picture is shrunk to the largest side allowed, keeping its shape; a smaller one is never blown
// up), just below the pressed point, or above it when there is no room below, and always wholly
// inside the area that holds it.
#pragma once

namespace qinghe {

struct ThumbnailBox {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ThumbnailBox&) const = default;
};

inline constexpr int kThumbnailLargestSide = 200;
inline constexpr int kThumbnailGapFromPress = 24;  // clears the pressed row

// `pressX`/`pressY` in the area's coordinates; the area is `areaWidth` × `areaHeight`.
ThumbnailBox PlaceThumbnail(int pressX, int pressY, int pictureWidth, int pictureHeight,
                            int areaWidth, int areaHeight);

}  // namespace qinghe
