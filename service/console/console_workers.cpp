/*
 * Runs posted jobs on a fixed set of threads that share one deque under one mutex. Post wakes one
 * thread, and the destructor sets stopping_ and wakes them all.
 */
#include "service/console/console_workers.h"

namespace qinghe::service {

ConsoleWorkers::ConsoleWorkers(int threads) {
    for (int i = 0; i < threads; ++i)
        threads_.emplace_back([this] { Work(); });
}

ConsoleWorkers::~ConsoleWorkers() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void ConsoleWorkers::Post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

// A thread returns only when stopping_ is set and the deque is empty, so jobs posted before
// destruction still run.
void ConsoleWorkers::Work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

}  // namespace qinghe::service
