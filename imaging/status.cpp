#include "imaging/status.h"

#include <atomic>

namespace qinghe::imaging {

namespace {
// Atomic only so that a panel's animation thread may report too; nothing orders the two.
std::atomic<Gdiplus::Status> lastStatus{Gdiplus::Ok};
}  // namespace

Gdiplus::Status LastStatus() {
    return lastStatus.load(std::memory_order_relaxed);
}

bool Track(Gdiplus::Status status) {
    lastStatus.store(status, std::memory_order_relaxed);
    return status == Gdiplus::Ok;
}

}  // namespace qinghe::imaging
