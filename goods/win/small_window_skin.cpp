/*
 * Gives a window the small-window skin, with caption gloss off, through the skin engine's
 * instance; when there is no engine, nothing happens.
 */
#include "goods/win/small_window_skin.h"

#include "skin/skin_engine.h"
#include "skin/window_setups.h"

namespace qinghe {

void SkinSmallWindow(HWND window) {
    skin::SkinEngine* skin = skin::SkinEngine::Instance();
    if (!skin) return;
    skin->SkinWindow(window, skin::SmallWindowSetup(/*captionGloss=*/false));
}

}  // namespace qinghe
