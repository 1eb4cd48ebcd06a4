/*
 * Starts GDI+ on construction and shuts it down on destruction, keeping the token only when
 * startup succeeded.
 */
#include "imaging/gdiplus_session.h"

#include "imaging/status.h"

namespace qinghe::imaging {

GdiplusSession::GdiplusSession() {
    Gdiplus::GdiplusStartupInput input;  // version 1, everything else zero
    ULONG_PTR token = 0;
    if (Track(Gdiplus::GdiplusStartup(&token, &input, nullptr))) token_ = token;
}

GdiplusSession::~GdiplusSession() {
    if (token_) Gdiplus::GdiplusShutdown(token_);
}

}  // namespace qinghe::imaging
