// A fixed set of threads that run posted work in the order it was posted, so that work which may
// wait (on the database, on a password check) never holds a thread that serves the network.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qinghe::service {

class WorkerPool {
  public:
    // At least one thread, so that posted work always runs.
    explicit WorkerPool(int threads);
    // Runs what was posted, then ends the threads.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void Post(std::function<void()> work);

  private:
    void Serve();

    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> work_;
    bool ending_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace qinghe::service
