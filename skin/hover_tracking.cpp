/*
 * Thin wrappers that fill a TRACKMOUSEEVENT and hand it to TrackMouseEvent; they differ only in
 * the flags and the hover time.
 */
#include "skin/hover_tracking.h"

namespace qinghe::skin {

void RequestMouseLeave(HWND control) {
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, control, 0};
    TrackMouseEvent(&track);
}

void RequestMouseHoverAndLeave(HWND window) {
    TRACKMOUSEEVENT track{sizeof track, TME_HOVER | TME_LEAVE, window, 1};
    TrackMouseEvent(&track);
}

void KeepTrackingLeave(HWND window) {
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window, HOVER_DEFAULT};
    TrackMouseEvent(&track);
}

}  // namespace qinghe::skin
