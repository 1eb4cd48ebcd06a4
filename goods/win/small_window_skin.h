// The skin every small dialog of the goods page wears: a caption band of the main window's height
// without buttons of its own but the close button, a status band, and the program's picture laid
// along the top.
#pragma once

#include <windows.h>

namespace qinghe {

void SkinSmallWindow(HWND window);

}  // namespace qinghe
