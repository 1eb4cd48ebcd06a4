/*
 * Only in debug builds, formats a failed Win32 call, its error code and its source file and line
 * into one wide line and writes it to the debugger's output.
 */
#include "util/win/win32_check.h"

#ifndef NDEBUG

#include <cstring>
#include <string>

namespace qinghe {

namespace {

// Call names and our source paths are ASCII.
std::wstring FromAscii(const char* text) {
    return std::wstring(text, text + std::strlen(text));
}

}  // namespace

void TraceWin32Failure(const char* call, DWORD error, const std::source_location& where) {
    const std::wstring line = L"qinghe: " + FromAscii(call) + L" failed, error " +
                              std::to_wstring(error) + L" at " + FromAscii(where.file_name()) +
                              L":" + std::to_wstring(where.line()) + L"\n";
    OutputDebugStringW(line.c_str());
}

}  // namespace qinghe

#endif  // NDEBUG
