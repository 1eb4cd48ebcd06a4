// Checking the Win32 calls whose failure changes what the program does next. The caller still
// decides what a failure means (skip the step, take a fallback); Win32Checked only passes the
// result through and, in a debug build, writes the failed call, GetLastError's code and where it
// was made to the debugger's output. Release builds compile the trace out, and no build shows the
// user anything: the screen stays as the program would have left it anyway.
//
//   if (!Win32Checked(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0),
//   "SystemParametersInfoW"))
//       work = PrimaryScreenArea();
#pragma once

#include <windows.h>

#include <source_location>

namespace qinghe {

#ifndef NDEBUG
// Writes "qinghe: <call> failed, error <code> at <file>:<line>" to the debugger's output.
void TraceWin32Failure(const char* call, DWORD error, const std::source_location& where);
#endif

// `result` unchanged; a false or null result is traced first in a debug build.
template <typename Result>
Result Win32Checked(Result result, const char* call,
                    const std::source_location& where = std::source_location::current()) {
#ifndef NDEBUG
    if (!result) TraceWin32Failure(call, GetLastError(), where);
#else
    (void)call;
    (void)where;
#endif
    return result;
}

}  // namespace qinghe
