/*
 * Builds a GDI+ font from a face name, returning null when either the family or the font reports a
 * failed status.
 */
#include "imaging/fonts.h"

#include <string>

#include "imaging/status.h"

namespace qinghe::imaging {

std::unique_ptr<Gdiplus::Font> CreateFontByName(std::wstring_view face, float size, int style,
                                                Gdiplus::Unit unit) {
    const std::wstring name(face);
    Gdiplus::FontFamily family(name.c_str());  // from the system collection
    if (!Track(family.GetLastStatus())) return nullptr;
    auto font = std::make_unique<Gdiplus::Font>(&family, size, style, unit);
    if (!Track(font->GetLastStatus())) return nullptr;
    return font;
}

}  // namespace qinghe::imaging
