// The built-in caption-button pictures (32-bit PNG with transparency, drawn by
// assets/make_caption_buttons.sh and carried in the program).
#pragma once

#include <cstdint>
#include <span>

namespace qinghe::skin {

std::span<const std::uint8_t> HelpButtonPicture();      // 26 × 18, a speech bubble
std::span<const std::uint8_t> MenuButtonPicture();      // 26 × 18, a framed menu symbol
std::span<const std::uint8_t> MinimizeButtonPicture();  // 26 × 18, a bar
std::span<const std::uint8_t> MaximizeButtonPicture();  // 26 × 18, a window
std::span<const std::uint8_t> RestoreButtonPicture();   // 26 × 18, two overlapping windows
std::span<const std::uint8_t> CloseButtonPicture();     // 38 × 18, a cross in a dark box

}  // namespace qinghe::skin
