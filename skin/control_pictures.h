// The built-in pictures of the skinned controls (32-bit PNG with transparency, drawn by
// assets/make_control_pictures.sh and carried in the program). All are drawn at their own size.
#pragma once

#include <cstdint>
#include <span>

#include "imaging/picture_bytes.h"

namespace qinghe::skin {

std::span<const std::uint8_t> CheckBoxFrame();       // 13 × 13, an empty box
std::span<const std::uint8_t> CheckBoxTick();        // 13 × 13, the box with a tick
std::span<const std::uint8_t> ArrowDown();           // 7 × 4
std::span<const std::uint8_t> ArrowUp();             // 7 × 4
std::span<const std::uint8_t> ArrowLeft();           // 4 × 7
std::span<const std::uint8_t> ArrowRight();          // 4 × 7
std::span<const std::uint8_t> SecondaryArrow();      // 7 × 5, a navigation item's drop arrow
std::span<const std::uint8_t> DialogClosePicture();  // 38 × 18, a thin grey cross

// The pictures the control painters draw on every paint, each decoded by the first paint that
// needs it. The skin engine keeps the set and releases it with itself, before GDI+ ends.
struct ControlPictureSet {
    imaging::PictureBytes checkBoxFrame{CheckBoxFrame()};
    imaging::PictureBytes checkBoxTick{CheckBoxTick()};
    imaging::PictureBytes arrowDown{ArrowDown()};
    imaging::PictureBytes arrowUp{ArrowUp()};
    imaging::PictureBytes arrowLeft{ArrowLeft()};
    imaging::PictureBytes arrowRight{ArrowRight()};
    imaging::PictureBytes secondaryArrow{SecondaryArrow()};
};

}  // namespace qinghe::skin
