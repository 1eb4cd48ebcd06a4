// The tile that gives a list view alternating row colours: a picture one pixel wide and two rows
// high, the upper row in the stripe colour and the lower one in the background colour, as the
// bytes of an uncompressed 24-bit BMP file that a list view can tile as its background image.
#pragma once

#include <cstdint>
#include <vector>

namespace qinghe::skin {

// Colours as 0x00BBGGRR, as the list view takes them.
inline constexpr std::uint32_t kDefaultStripeColour = 0xFFFFF0;
inline constexpr std::uint32_t kDefaultStripeBackground = 0xFFFFFF;

// `rowHeight` rows of `stripe` over `rowHeight` rows of `background`; empty for a height below 1.
std::vector<std::uint8_t> StripeTileBitmap(int rowHeight, std::uint32_t stripe,
                                           std::uint32_t background);

}  // namespace qinghe::skin
