#include "account/win/account_requests.h"

#include <atomic>
#include <memory>
#include <thread>

#include "forms/message_loop.h"
#include "util/gbk.h"
#include "util/http_get.h"
#include "util/vendor_config.h"

namespace qinghe {

namespace {

// Every step of the read gives up well within the GUI thread's bound, so the helper thread ends
// soon after the window stops waiting for it.
constexpr HttpTimeouts kAccountTimeouts{
    .resolve = 2'000, .connect = 2'000, .send = 2'000, .receive = 4'000};

// What the helper thread hands back; shared, since a thread that outlives the bound still writes
// it.
struct PendingRead {
    std::atomic<bool> finished = false;
    std::string body;
};

}  // namespace

std::wstring AccountAddress(std::string_view pathAndQuery) {
    return Utf8ToWide(Vendor().accountHost) + Utf8ToWide(pathAndQuery);
}

int RequestSecond() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return now.wSecond;
}

std::string FetchWhileMessagesRun(std::wstring_view address) {
    auto pending = std::make_shared<PendingRead>();
    const DWORD waiter = GetCurrentThreadId();
    std::thread reader([pending, address = std::wstring(address), waiter] {
        pending->body = HttpGet(address, kAccountTimeouts);
        pending->finished.store(true, std::memory_order_release);
        PostThreadMessageW(waiter, WM_NULL, 0, 0);  // wakes the waiting message loop
    });

    const ULONGLONG deadline = GetTickCount64() + kAccountRequestBoundMs;
    // A thread timer wakes the loop when the bound passes with no message arriving.
    UINT_PTR boundTimer = SetTimer(nullptr, 0, kAccountRequestBoundMs, nullptr);
    forms::RunMessagesUntil([&] {
        return pending->finished.load(std::memory_order_acquire) || GetTickCount64() >= deadline;
    });
    KillTimer(nullptr, boundTimer);

    if (!pending->finished.load(std::memory_order_acquire)) {
        // Too slow: the answer no longer counts. The thread ends on WinHTTP's own time-outs.
        reader.detach();
        return {};
    }
    reader.join();
    return std::move(pending->body);
}

}  // namespace qinghe
