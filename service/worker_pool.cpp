/*
 * Runs posted work on threads that each loop in Serve, taking items from the shared deque under
 * mutex_ and running them unlocked. Post appends an item and wakes one thread. The destructor sets
 * ending_ and wakes all threads. Threads leave only once the queue is empty, so queued work still
 * runs before the joins return.
 */
#include "service/worker_pool.h"

#include <algorithm>

namespace qinghe::service {

WorkerPool::WorkerPool(int threads) {
    for (int i = 0; i < std::max(1, threads); ++i)
        threads_.emplace_back([this] { Serve(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    posted_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void WorkerPool::Post(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        work_.push_back(std::move(work));
    }
    posted_.notify_one();
}

void WorkerPool::Serve() {
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            posted_.wait(lock, [this] { return ending_ || !work_.empty(); });
            // Reached empty only when ending_ is set, since the wait returns otherwise only with
            // work queued.
            if (work_.empty()) return;
            work = std::move(work_.front());
            work_.pop_front();
        }
        work();
    }
}

}  // namespace qinghe::service
