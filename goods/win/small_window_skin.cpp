#include "goods/win/small_window_skin.h"

#include "skin/skin_engine.h"

namespace qinghe {

void SkinSmallWindow(HWND window) {
    skin::SkinEngine* skin = skin::SkinEngine::Instance();
    if (!skin) return;
    skin->SkinWindow(window, {.captionHeight = 111,
                              .captionActive = true,
                              .sizable = false,
                              .wantHelpButton = false,
                              .wantMenuButton = false,
                              .showTitle = true,
                              .captionGloss = false,
                              .statusHeight = 30,
                              .ownPicture = {},
                              .ownMode = skin::ImageMode::MirroredTiling});
}

}  // namespace qinghe
