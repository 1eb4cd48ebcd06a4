// Design units to a display's pixels and back: MulDiv's rounding at the usual scales, and a
// saved length that survives the trip to another scale and back.
#include "util/display_scale.h"

#include <gtest/gtest.h>

namespace qinghe {
namespace {

struct ScaleCase {
    int dpi;
    int design;
    int pixels;
};

TEST(DisplayScale, ScalesLikeMulDivRoundingHalvesAwayFromZero) {
    const ScaleCase cases[] = {
        {96, 0, 0},  {96, 25, 25},  {96, -7, -7},    {144, 25, 38},    {144, 111, 167},
        {144, 1, 2}, {144, -1, -2}, {144, -25, -38}, {192, 111, 222},  {120, 5, 6},
        {120, 2, 3}, {120, -2, -3}, {168, 7, 12},    {144, 780, 1170}, {192, 560, 1120},
    };
    for (const ScaleCase& c : cases) {
        EXPECT_EQ(DisplayScale(c.dpi).Scale(c.design), c.pixels) << c.design << " at " << c.dpi;
    }
}

TEST(DisplayScale, SavedLengthsReadBackAtAnyScale) {
    for (int dpi : {96, 120, 144, 168, 192, 240, 288}) {
        const DisplayScale scale(dpi);
        for (int design = 0; design <= 2000; ++design)
            ASSERT_EQ(scale.Unscale(scale.Scale(design)), design) << design << " at " << dpi;
    }
}

TEST(DisplayScale, MovingBetweenMonitorsRescalesFromTheCurrentPixels) {
    EXPECT_EQ(DisplayScale(144).Rescale(167, DisplayScale(192)), 223);
    EXPECT_EQ(DisplayScale(192).Rescale(222, DisplayScale(96)), 111);
    EXPECT_EQ(DisplayScale(96).Rescale(25, DisplayScale(96)), 25);
}

TEST(DisplayScale, AMissingDpiMeansTheDesignScale) {
    EXPECT_EQ(DisplayScale(0).Dpi(), 96);
    EXPECT_TRUE(DisplayScale(-1).IsDesignScale());
    EXPECT_FALSE(DisplayScale(144).IsDesignScale());
}

}  // namespace
}  // namespace qinghe
