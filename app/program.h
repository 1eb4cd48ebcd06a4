// The start sequence of the client: program-wide objects, exit routine, module initialisers, the
// startup window, and the message loop that runs until the last window is gone.
#pragma once

#include <windows.h>

namespace qinghe {

int RunProgram(HINSTANCE instance);

}  // namespace qinghe
