/*
 * Sizes the thumbnail by shrinking it to fit within min(200, area side) on each axis, never
 * enlarging it, then places it at the pressed x and 24 pixels below the press. If the box does not
 * fit below, it goes above instead. Example: a 400×300 picture in an 800×600 area gives scale 0.5
 * and a 200×150 box. A press at (700, 500) gives left 600, and top 500-24-150 = 326 because 524 +
 * 150 overflows the area.
 */
#include "goods/thumbnail_placement.h"

#include <algorithm>

namespace qinghe {

ThumbnailBox PlaceThumbnail(int pressX, int pressY, int pictureWidth, int pictureHeight,
                            int areaWidth, int areaHeight) {
    ThumbnailBox box;
    // Any side that is zero or negative gives the all-zero box.
    if (pictureWidth <= 0 || pictureHeight <= 0 || areaWidth <= 0 || areaHeight <= 0) return box;
    const int largestWidth = std::min(kThumbnailLargestSide, areaWidth);
    const int largestHeight = std::min(kThumbnailLargestSide, areaHeight);
    // Shrunk by the tighter of the two limits, so the picture keeps its shape.
    const double scale = std::min({1.0, static_cast<double>(largestWidth) / pictureWidth,
                                   static_cast<double>(largestHeight) / pictureHeight});
    // Truncates, and keeps at least one pixel for a very thin picture.
    box.width = std::max(1, static_cast<int>(pictureWidth * scale));
    box.height = std::max(1, static_cast<int>(pictureHeight * scale));

    // The upper bound never goes below 0, because the box is never wider than the area.
    box.left = std::clamp(pressX, 0, areaWidth - box.width);
    box.top = pressY + kThumbnailGapFromPress;
    if (box.top + box.height > areaHeight) box.top = pressY - kThumbnailGapFromPress - box.height;
    // Clamped again for an area too short for the box either above or below the press.
    box.top = std::clamp(box.top, 0, areaHeight - box.height);
    return box;
}

}  // namespace qinghe
