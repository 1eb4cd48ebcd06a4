// The list stripe tile: a 1 × 2h BMP whose upper h rows carry the stripe colour.
#include "skin/stripe_tile.h"

#include <gtest/gtest.h>

namespace qinghe::skin {
namespace {

std::uint32_t Read(const std::vector<std::uint8_t>& bytes, size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | bytes.at(at + i);
    return value;
}

// The colour (0x00BBGGRR) of tile row `row`, counted from the top.
std::uint32_t RowColour(const std::vector<std::uint8_t>& bytes, int row) {
    const auto height = static_cast<int>(Read(bytes, 22, 4));
    const size_t at = Read(bytes, 10, 4) + static_cast<size_t>(height - 1 - row) * 4;
    return bytes.at(at + 2) | (bytes.at(at + 1) << 8) | (bytes.at(at) << 16);
}

TEST(StripeTile, RowsOfEighteenGiveEighteenStripeRowsOverEighteenBackgroundRows) {
    const auto tile = StripeTileBitmap(18, kDefaultStripeColour, kDefaultStripeBackground);
    ASSERT_EQ(tile.size(), 54u + 36 * 4);
    EXPECT_EQ(tile[0], 'B');
    EXPECT_EQ(tile[1], 'M');
    EXPECT_EQ(Read(tile, 2, 4), tile.size());
    EXPECT_EQ(Read(tile, 18, 4), 1u);   // width
    EXPECT_EQ(Read(tile, 22, 4), 36u);  // height
    EXPECT_EQ(Read(tile, 28, 2), 24u);  // bits per pixel
    for (int row = 0; row < 36; ++row) {
        EXPECT_EQ(RowColour(tile, row), row < 18 ? 0xFFFFF0u : 0xFFFFFFu) << row;
    }
}

TEST(StripeTile, ColoursKeepTheirChannelsAndNoHeightGivesNoTile) {
    const auto tile = StripeTileBitmap(1, 0x112233, 0x445566);
    EXPECT_EQ(RowColour(tile, 0), 0x112233u);
    EXPECT_EQ(RowColour(tile, 1), 0x445566u);
    EXPECT_TRUE(StripeTileBitmap(0, 1, 2).empty());
    EXPECT_TRUE(StripeTileBitmap(-3, 1, 2).empty());
}

}  // namespace
}  // namespace qinghe::skin
