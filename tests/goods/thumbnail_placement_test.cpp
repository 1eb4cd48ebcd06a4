// Where the goods thumbnail goes: its own size or smaller, never blown up, and always wholly
// inside the page, however close to an edge the press was.
#include "goods/thumbnail_placement.h"

#include <gtest/gtest.h>

namespace qinghe {
namespace {

// The expected box is left, top, width and height. A default box, all zero, means nothing is
// shown.
struct Case {
    const char* what;
    int pressX, pressY, pictureWidth, pictureHeight, areaWidth, areaHeight;
    ThumbnailBox expected;
};

// Traced: a picture is placed 24 below the press (100 gives 124), or 24 above it when it won't fit
// below (330 − 96 − 24 = 210). A large picture's longer side ends at 200, keeping its shape, e.g.
// 400×300 → 200×150. An area of 80×60 caps a 96×96 picture at its shorter side, 60.
TEST(ThumbnailPlacement, KeepsThePicturesSizeAndStaysInsideTheArea) {
    const Case cases[] = {
        {"a small picture keeps its size below the press",
         100,
         100,
         96,
         96,
         768,
         350,
         {100, 124, 96, 96}},
        {"a large picture shrinks, keeping its shape",
         100,
         50,
         400,
         300,
         768,
         350,
         {100, 74, 200, 150}},
        {"a tall picture shrinks by its height", 100, 50, 100, 400, 768, 350, {100, 74, 50, 200}},
        {"a press near the right edge moves it left",
         760,
         100,
         96,
         96,
         768,
         350,
         {672, 124, 96, 96}},
        {"a press near the bottom puts it above", 100, 330, 96, 96, 768, 350, {100, 210, 96, 96}},
        {"no room above or below: clamped to the area", 10, 60, 96, 96, 300, 120, {10, 0, 96, 96}},
        {"an area smaller than the picture shrinks it to the area",
         0,
         0,
         96,
         96,
         80,
         60,
         {0, 0, 60, 60}},
        {"a press left of the area", -20, 100, 96, 96, 768, 350, {0, 124, 96, 96}},
        {"no picture: nothing to show", 100, 100, 0, 0, 768, 350, {}},
    };
    for (const Case& c : cases) {
        const ThumbnailBox box = PlaceThumbnail(c.pressX, c.pressY, c.pictureWidth, c.pictureHeight,
                                                c.areaWidth, c.areaHeight);
        EXPECT_EQ(box, c.expected) << c.what << ": got " << box.left << "," << box.top << " "
                                   << box.width << "x" << box.height;
        // Containment is checked only for a shown picture, since the empty box for no picture has
        // no extent to check.
        if (box.width > 0) {
            EXPECT_GE(box.left, 0) << c.what;
            EXPECT_GE(box.top, 0) << c.what;
            EXPECT_LE(box.left + box.width, c.areaWidth) << c.what;
            EXPECT_LE(box.top + box.height, c.areaHeight) << c.what;
        }
    }
}

}  // namespace
}  // namespace qinghe
