// Fonts by face name from the installed fonts. Unlike Gdiplus::Font's own constructor, which
// quietly falls back to a default family, a face the system does not have gives no font.
#pragma once

#include <memory>
#include <string_view>

#include "imaging/gdiplus.h"

namespace qinghe::imaging {

// `style` is GDI+ FontStyle bits (1 bold, 2 italic, 4 underline, 8 strikeout). Null when the face
// is missing or GDI+ fails; LastStatus tells which.
std::unique_ptr<Gdiplus::Font> CreateFontByName(std::wstring_view face, float size, int style,
                                                Gdiplus::Unit unit = Gdiplus::UnitWorld);

}  // namespace qinghe::imaging
