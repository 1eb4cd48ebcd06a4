// The GUI thread's message loops: the program's main loop, the loop of a modal window, and the
// wait that keeps window messages running (the program's waits of a few milliseconds between
// switching windows and between account reads). A WM_QUIT that arrives inside a nested loop is
// posted again so that the outer loop sees it too.
#pragma once

#include <windows.h>

#include <functional>

namespace qinghe::forms {

// Runs window messages until `done` returns true (checked before each wait and after each
// message) or WM_QUIT arrives. Returns false on WM_QUIT, which is posted again.
bool RunMessagesUntil(const std::function<bool()>& done);

// Runs window messages for `milliseconds`, and at least once over the messages already waiting
// (so a wait of 0 lets pending messages run). Returns early on WM_QUIT, which is posted again.
void WaitWhileMessagesRun(DWORD milliseconds);

}  // namespace qinghe::forms
