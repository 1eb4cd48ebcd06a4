/*
 * Runs database work on two lanes, read and write, each with its own threads, mutex, condition and
 * queue, so a backlog of writes never delays a read.
 */
#include "service/database_workers.h"

#include <algorithm>

namespace qinghe::service {

// std::max starts one thread per lane even when perLane is zero or less.
DatabaseWorkers::DatabaseWorkers(int perLane) {
    for (Lane* lane : {&read_, &write_})
        for (int i = 0; i < std::max(1, perLane); ++i)
            lane->threads.emplace_back([lane] { Serve(*lane); });
}

// Every lane is told to end before any lane is joined. Each thread returns only once its lane's
// queue is empty, so queued work still runs.
DatabaseWorkers::~DatabaseWorkers() {
    for (Lane* lane : {&read_, &write_}) {
        {
            std::lock_guard lock(lane->mutex);
            lane->ending = true;
        }
        lane->queued.notify_all();
    }
    for (Lane* lane : {&read_, &write_})
        for (std::thread& thread : lane->threads)
            thread.join();
}

void DatabaseWorkers::Post(DatabaseLane lane, std::function<void()> work) {
    Lane& chosen = lane == DatabaseLane::Read ? read_ : write_;
    {
        std::lock_guard lock(chosen.mutex);
        chosen.work.push_back(std::move(work));
    }
    chosen.queued.notify_one();
}

void DatabaseWorkers::Serve(Lane& lane) {
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(lane.mutex);
            lane.queued.wait(lock, [&] { return lane.ending || !lane.work.empty(); });
            if (lane.work.empty()) return;
            work = std::move(lane.work.front());
            lane.work.pop_front();
        }
        work();
    }
}

}  // namespace qinghe::service
