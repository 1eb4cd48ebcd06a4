// How the program's windows are skinned, in one place. Every caption band is 111 pixels high and
// shows the title; the large windows (registration, main) stretch their picture under the green
// accent and can be resized, the small ones (withdrawal, purchase link, rebate calculator) keep
// their size, show only the close button and tile the picture mirrored above a 30-pixel status
// band.
#pragma once

#include <windows.h>

#include "skin/skin_engine.h"

namespace qinghe::skin {

inline constexpr COLORREF kProgramAccentColour = RGB(81, 174, 81);
inline constexpr int kProgramCaptionHeight = 111;
inline constexpr int kProgramStatusHeight = 30;

// SetSkinImage's arguments for a large window's picture.
inline SkinImageArguments LargeWindowImage(const Bytes& picture) {
    return {.picture = picture, .accentColour = kProgramAccentColour, .mode = ImageMode::Stretched};
}

// SkinWindow's arguments for a large window without menu button or status band (the main window
// adds its own).
inline SkinWindowArguments LargeWindowSetup() {
    return {.captionHeight = kProgramCaptionHeight,
            .captionActive = true,
            .sizable = true,
            .wantHelpButton = false,
            .wantMenuButton = false,
            .showTitle = true,
            .captionGloss = false,
            .statusHeight = 0,
            .ownPicture = {},
            .ownMode = ImageMode::Stretched};
}

// SkinWindow's arguments for a small window; the withdrawal window's caption has the gloss.
inline SkinWindowArguments SmallWindowSetup(bool captionGloss) {
    return {.captionHeight = kProgramCaptionHeight,
            .captionActive = true,
            .sizable = false,
            .wantHelpButton = false,
            .wantMenuButton = false,
            .showTitle = true,
            .captionGloss = captionGloss,
            .statusHeight = kProgramStatusHeight,
            .ownPicture = {},
            .ownMode = ImageMode::MirroredTiling};
}

}  // namespace qinghe::skin
