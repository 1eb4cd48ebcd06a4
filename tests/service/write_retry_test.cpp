// The retry rule both stores share: a collision runs the change again, up to the limits of runs
// and time, and any other failure ends it at once.
#include "service/write_retry.h"

#include <gtest/gtest.h>

namespace qinghe::service::testing {
namespace {

constexpr RetryLimits kQuick{.attempts = 4,
                             .firstWait = std::chrono::milliseconds(1),
                             .longestWait = std::chrono::milliseconds(2)};

struct RetryCase {
    const char* name;
    int collisions;  // runs that collide before the change goes through
    bool failsOtherwise;
    int runs;            // runs made
    const char* thrown;  // what comes out: "", "collision" or "failure"
    std::chrono::milliseconds giveUpAfter{60000};
};

constexpr RetryCase kRetryCases[] = {
    {"NoCollisionRunsOnce", 0, false, 1, ""},
    {"CollisionsBelowTheLimitAreRunAgain", 3, false, 4, ""},
    {"TheLastCollisionGoesThroughAtTheLimit", 4, false, 4, "collision"},
    {"AnotherFailureIsNotRunAgain", 0, true, 1, "failure"},
    // A run that already waited as long as a request may (SQLite's busy timeout) is not repeated.
    {"NoRunStartsAfterTheTimeLimit", 3, false, 1, "collision", std::chrono::milliseconds(0)},
};

class WriteRetry : public ::testing::TestWithParam<RetryCase> {};
std::string CaseName(const ::testing::TestParamInfo<RetryCase>& info) {
    return info.param.name;
}
INSTANTIATE_TEST_SUITE_P(Cases, WriteRetry, ::testing::ValuesIn(kRetryCases), CaseName);

TEST_P(WriteRetry, RunsTheChangeAgainOnlyAfterACollisionAndWithinTheLimit) {
    const RetryCase& c = GetParam();
    int runs = 0;
    std::string thrown;
    try {
        RetryLimits limits = kQuick;
        limits.giveUpAfter = c.giveUpAfter;
        RunWrite(
            [&] {
                ++runs;
                if (runs <= c.collisions) throw Collision("deadlock detected");
                if (c.failsOtherwise) throw StoreError("no such member");
            },
            limits);
    } catch (const Collision&) {
        thrown = "collision";
    } catch (const StoreError&) {
        thrown = "failure";
    }
    EXPECT_EQ(runs, c.runs);
    EXPECT_EQ(thrown, c.thrown);
}

}  // namespace
}  // namespace qinghe::service::testing
