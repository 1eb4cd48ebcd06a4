// The retry rule for a change that collided with another transaction, for both engines: each
// engine says which of its failures are collisions (it throws `Collision` for them), and
// `RunWrite` runs the change again, a bounded number of times, after a short and growing wait.
#pragma once

#include <chrono>
#include <functional>

#include "service/account_store.h"

namespace qinghe::service {

// A change that failed only because another transaction got in its way (a deadlock, a key
// another process took first, a database another process held past the wait): running it again
// from the start gives the answer it would have given had it come second.
class Collision : public StoreError {
  public:
    using StoreError::StoreError;
};

struct RetryLimits {
    int attempts = 12;  // runs at most, the first one included
    std::chrono::milliseconds firstWait{1};
    std::chrono::milliseconds longestWait{200};  // the waits double up to this
    // No run starts this long after the first one did: a request waits about as long as SQLite's
    // busy timeout at most, which a single run may already have spent waiting for another process.
    std::chrono::milliseconds giveUpAfter{10000};
};

// Runs `attempt` until it returns; runs it again after a Collision until `limits.attempts` runs
// were made or `limits.giveUpAfter` has passed, and then lets the last Collision through. Any
// other failure goes through at once.
void RunWrite(const std::function<void()>& attempt, const RetryLimits& limits = {});

}  // namespace qinghe::service
