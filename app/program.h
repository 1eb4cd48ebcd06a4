// The start sequence of the client: the program-wide objects, the exit routine, the module
// initialisers, the hidden startup window (which opens the registration or the main window), and
// the message loop that runs until the last window is gone.
#pragma once

#include <windows.h>

#include <string>

namespace qinghe {

// The whole program: starts with the files in this machine's data directory and runs until the
// last window is gone. Returns the exit code.
int RunProgram(HINSTANCE instance);

// Everything of the start but the message loop, with the files in `dataDirectory` (trailing
// backslash); the tests drive the windows from here and end with ReleaseProgramObjects().
void StartProgram(HINSTANCE instance, const std::wstring& dataDirectory);

}  // namespace qinghe
