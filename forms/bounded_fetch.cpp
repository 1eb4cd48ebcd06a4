#include "forms/bounded_fetch.h"

#include <atomic>
#include <memory>
#include <thread>

#include "forms/message_loop.h"

namespace qinghe::forms {

namespace {

// What the helper thread hands back; shared, since a thread that outlives the bound still writes
// it.
struct PendingRead {
    std::atomic<bool> finished = false;
    std::optional<std::string> body;
};

}  // namespace

std::optional<std::string> FetchWhileMessagesRun(std::wstring_view address,
                                                 const FetchBounds& bounds) {
    auto pending = std::make_shared<PendingRead>();
    const DWORD waiter = GetCurrentThreadId();
    std::thread reader([pending, address = std::wstring(address), steps = bounds.steps, waiter] {
        pending->body = HttpGet(address, steps);
        pending->finished.store(true, std::memory_order_release);
        PostThreadMessageW(waiter, WM_NULL, 0, 0);  // wakes the waiting message loop
    });

    const ULONGLONG deadline = GetTickCount64() + bounds.wholeMs;
    // A thread timer wakes the loop when the bound passes with no message arriving.
    UINT_PTR boundTimer = SetTimer(nullptr, 0, bounds.wholeMs, nullptr);
    RunMessagesUntil([&] {
        return pending->finished.load(std::memory_order_acquire) || GetTickCount64() >= deadline;
    });
    KillTimer(nullptr, boundTimer);

    if (!pending->finished.load(std::memory_order_acquire)) {
        // Too slow: the answer no longer counts. The thread ends on WinHTTP's own time-outs.
        reader.detach();
        return std::nullopt;
    }
    reader.join();
    return std::move(pending->body);
}

}  // namespace qinghe::forms
