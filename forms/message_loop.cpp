/*
 * Each message goes first to Form::TranslateFormKey, and only those it leaves go through
 * TranslateMessage and DispatchMessageW. RunMessagesUntil blocks in GetMessageW between checks of
 * `done`. WaitWhileMessagesRun drains the queue, sleeps until input arrives or its deadline
 * passes, and repeats.
 */
#include "forms/message_loop.h"

#include "forms/form.h"

namespace qinghe::forms {

namespace {

// Dispatches every waiting message; false when WM_QUIT was among them (it is posted again).
bool DispatchWaiting() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        if (Form::TranslateFormKey(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return true;
}

}  // namespace

bool RunMessagesUntil(const std::function<bool()>& done) {
    while (!done()) {
        MSG message;
        // GetMessageW gives 0 for WM_QUIT and -1 on failure; a failure ends the loop without
        // posting a quit.
        BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        if (got < 0) return false;
        if (Form::TranslateFormKey(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return true;
}

void WaitWhileMessagesRun(DWORD milliseconds) {
    ULONGLONG end = GetTickCount64() + milliseconds;
    for (;;) {
        if (!DispatchWaiting()) return;
        ULONGLONG now = GetTickCount64();
        if (now >= end) return;
        // MWMO_INPUTAVAILABLE also wakes for input that was already in the queue, and the timeout
        // is only what is left: a 30 ms wait checked 12 ms in sleeps at most 18 ms.
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(end - now), QS_ALLINPUT,
                                    MWMO_INPUTAVAILABLE);
    }
}

}  // namespace qinghe::forms
