/*
 * Finds where a skinned control belongs by reading the indexes SubclassControl stored on it, and
 * walks the parent chain for the owning skinned window or the nearest panel host.
 */
#include "skin/control_lists.h"
#include "skin/window_properties.h"

namespace qinghe::skin {

ControlOwner OwnerOf(HWND control, const wchar_t* indexProperty, const wchar_t* ownerProperty) {
    ControlOwner owner;
    owner.engine = SkinEngine::Instance();
    if (!owner.engine) return owner;
    owner.windowIndex = static_cast<int>(GetIntProperty(control, ownerProperty));
    owner.index = static_cast<int>(GetIntProperty(control, indexProperty));
    owner.window = owner.engine->Record(owner.windowIndex);
    return owner;
}

int OwningWindowIndex(SkinEngine& engine, HWND window) {
    for (HWND w = window; w; w = GetParent(w)) {
        // FindByHandle's answer doubles as the test: 0 means not in the table, and the walk goes
        // on upward.
        if (int index = engine.FindByHandle(w)) return index;
    }
    return 0;
}

HWND NearestPanelHost(HWND window) {
    // Starting at the parent means a panel host is never its own host.
    for (HWND w = GetParent(window); w; w = GetParent(w)) {
        if (GetIntProperty(w, kPanelHostProperty) == 1) return w;
    }
    return nullptr;
}

}  // namespace qinghe::skin
