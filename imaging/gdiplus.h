// The one way into GDI+ for the whole client: the SDK's C++ classes (Graphics, GraphicsPath, Pen,
// brushes, Font, StringFormat, Image, Bitmap …) are our object layer, each owning one native
// handle. Include this header instead of <gdiplus.h> so the prerequisites come first.
#pragma once

#include <objidl.h>  // IStream, before gdiplus.h
#include <windows.h>

#include <gdiplus.h>

#include <cstdint>
#include <vector>

namespace qinghe::imaging {

// Picture files held in memory (PNG, JPEG, BMP, GIF).
using Bytes = std::vector<std::uint8_t>;

}  // namespace qinghe::imaging
