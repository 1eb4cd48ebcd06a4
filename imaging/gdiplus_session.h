// GDI+ started for as long as this object lives: version 1, no background thread of our own, the
// token handed back on destruction. The program holds its one session from before its first
// window to after its last program-wide object, so no picture, font or brush outlives GDI+; the
// layers above take GDI+ as started and fail softly (no picture) when it is not.
#pragma once

#include "imaging/gdiplus.h"

namespace qinghe::imaging {

class GdiplusSession {
  public:
    GdiplusSession();
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;
    ~GdiplusSession();

    bool Started() const { return token_ != 0; }

  private:
    ULONG_PTR token_ = 0;
};

}  // namespace qinghe::imaging
