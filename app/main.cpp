// Entry point of qinghe.exe: runs the start sequence and the message loop.
#include <windows.h>

#include "app/program.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    return qinghe::RunProgram(instance);
}
