// The threads the service's database work and the console's pages run on: every posted piece of
// work runs, side by side on as many threads as asked for, and a change held up in the database's
// write lane never keeps a reading waiting.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "service/database_workers.h"
#include "service/worker_pool.h"

namespace qinghe::service::testing {
namespace {

constexpr auto kBound = std::chrono::seconds(20);

// A count that work raises and a test waits on, with a bound.
class Count {
  public:
    void Raise() {
        {
            std::lock_guard lock(mutex_);
            ++count_;
        }
        changed_.notify_all();
    }
    bool WaitFor(int reached) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kBound, [&] { return count_ >= reached; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

TEST(WorkerPool, RunsAllPostedWorkBeforeItEnds) {
    std::atomic<int> ran = 0;
    {
        WorkerPool pool(2);
        for (int i = 0; i < 200; ++i)
            pool.Post([&] { ++ran; });
    }
    EXPECT_EQ(ran, 200);
}

TEST(WorkerPool, ItsThreadsWorkSideBySide) {
    Count started;
    std::atomic<int> metTheOther = 0;
    {
        WorkerPool pool(3);
        for (int i = 0; i < 3; ++i)
            pool.Post([&] {
                started.Raise();
                metTheOther += started.WaitFor(3);
            });
    }
    EXPECT_EQ(metTheOther, 3) << "three pieces of work waiting for each other all ran at once";
}

TEST(WorkerPool, AskedForNoThreadsItStillRunsWork) {
    Count ran;
    WorkerPool pool(0);
    pool.Post([&] { ran.Raise(); });
    EXPECT_TRUE(ran.WaitFor(1)) << "posted work never ran";
}

TEST(DatabaseWorkers, AChangeHeldUpNeverKeepsAReadingWaiting) {
    Count writing, read;
    std::mutex lock;
    std::unique_lock held(lock);  // the database lock another process holds
    DatabaseWorkers workers(1);
    workers.Post(DatabaseLane::Write, [&] {
        writing.Raise();
        std::lock_guard wait(lock);
    });
    workers.Post(DatabaseLane::Write, [] {});  // queued behind the held change
    EXPECT_TRUE(writing.WaitFor(1));
    workers.Post(DatabaseLane::Read, [&] { read.Raise(); });
    EXPECT_TRUE(read.WaitFor(1)) << "the reading waited for the change";
    held.unlock();
}

}  // namespace
}  // namespace qinghe::service::testing
