// The threads that run the service's database work, apart from the threads that do its
// networking: a request that waits for the database (another process holding SQLite's write
// lock, a PostgreSQL change waiting to run again after a collision) holds one of these, never a
// thread that reads and answers other clients. Readings and changes have lanes of their own, so
// that changes queued behind a lock never keep a reading waiting.
#pragma once

#include <functional>
#include <utility>

#include "service/worker_pool.h"

namespace qinghe::service {

enum class DatabaseLane { Read, Write };

class DatabaseWorkers {
  public:
    // `perLane` threads for each lane: as many as the database has connections to give them.
    explicit DatabaseWorkers(int perLane) : read_(perLane), write_(perLane) {}

    void Post(DatabaseLane lane, std::function<void()> work) {
        (lane == DatabaseLane::Read ? read_ : write_).Post(std::move(work));
    }

  private:
    WorkerPool read_;
    WorkerPool write_;
};

}  // namespace qinghe::service
