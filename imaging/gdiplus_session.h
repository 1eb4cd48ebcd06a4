// GDI+ started for as long as this object lives: version 1, no background thread of our own, the
// token handed back on destruction. The skin engine holds the program's one session.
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
