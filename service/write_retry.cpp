/*
 * Runs `attempt` and reruns it after each Collision, sleeping between runs for a base wait plus a
 * random extra of up to that wait. The base wait starts at firstWait and doubles up to
 * longestWait. With defaults, the base waits go 1, 2, 4 … 128, then 200 ms.
 */
#include "service/write_retry.h"

#include <algorithm>
#include <random>
#include <thread>

namespace qinghe::service {

void RunWrite(const std::function<void()>& attempt, const RetryLimits& limits) {
    const auto giveUpAt = std::chrono::steady_clock::now() + limits.giveUpAfter;
    auto wait = limits.firstWait;
    for (int run = 1;; ++run) {
        try {
            attempt();
            return;
        } catch (const Collision&) {
            // The deadline check uses the base wait alone; the random extra can still carry a
            // sleep past giveUpAt.
            if (run >= limits.attempts || std::chrono::steady_clock::now() + wait >= giveUpAt)
                throw;
        }
        // A random part keeps the colliding processes from meeting again at the same moment.
        thread_local std::mt19937 random(std::random_device{}());
        std::uniform_int_distribution<long> spread(0, wait.count());
        std::this_thread::sleep_for(wait + std::chrono::milliseconds(spread(random)));
        wait = std::min(wait * 2, limits.longestWait);
    }
}

}  // namespace qinghe::service
