// The console's database work runs here, never on its network thread: a page that waits on a
// slow query or an Argon2id check holds a worker, and the network thread keeps reading and
// writing every other connection.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qinghe::service {

class ConsoleWorkers {
  public:
    explicit ConsoleWorkers(int threads);
    // Finishes the jobs already handed over, then joins the threads.
    ~ConsoleWorkers();
    ConsoleWorkers(const ConsoleWorkers&) = delete;
    ConsoleWorkers& operator=(const ConsoleWorkers&) = delete;

    void Post(std::function<void()> job);

  private:
    void Work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace qinghe::service
