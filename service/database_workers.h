// The threads that run the service's database work, apart from the threads that do its
// networking: a request that waits for the database (another process holding SQLite's write
// lock, a PostgreSQL change waiting to run again after a collision) holds one of these, never a
// thread that reads and answers other clients. Readings and changes have lanes of their own, so
// that changes queued behind a lock never keep a reading waiting.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qinghe::service {

enum class DatabaseLane { Read, Write };

class DatabaseWorkers {
  public:
    // `perLane` threads for each lane: as many as the database has connections to give them.
    explicit DatabaseWorkers(int perLane);
    // Runs what was queued, then ends the threads.
    ~DatabaseWorkers();
    DatabaseWorkers(const DatabaseWorkers&) = delete;
    DatabaseWorkers& operator=(const DatabaseWorkers&) = delete;

    void Post(DatabaseLane lane, std::function<void()> work);

  private:
    struct Lane {
        std::mutex mutex;
        std::condition_variable queued;
        std::deque<std::function<void()>> work;
        bool ending = false;
        std::vector<std::thread> threads;
    };

    static void Serve(Lane& lane);

    Lane read_;
    Lane write_;
};

}  // namespace qinghe::service
