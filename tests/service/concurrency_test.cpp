// Many requests at once against one account: no interleaving may overdraw an account, pay a
// queue place twice, lose a place or create a member twice — within one service, and with the
// requests spread over several service processes on one PostgreSQL database.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "service/order_report.h"
#include "service/sandbox/catalogue.h"
#include "tests/service/service_fixture.h"
#include "util/gbk.h"

namespace qinghe::service::testing {
namespace {

// Where the requests go: the server inside the test (no processes), or `processes` service
// processes on one database, request i to process i mod n.
struct Deployment {
    Engine engine;
    int processes;
};

// Each test gets a fresh database; the in-process mode fills service_ and leaves processes_,
// store_ and rules_ empty, the process mode does the reverse, and Get, Post and Rules use
// whichever is set.
class Concurrency : public ::testing::TestWithParam<Deployment> {
  protected:
    void SetUp() override {
        const Deployment& deployment = GetParam();
        if (deployment.engine == Engine::Postgres && !TestDatabase::PostgresServer())
            GTEST_SKIP() << "no PostgreSQL server: run through scripts/with-postgres.sh";
        database_ = std::make_unique<TestDatabase>(deployment.engine);
        // With zero processes there is one in-process server, and the early return leaves store_
        // and rules_ null because Rules() then goes through that server.
        if (deployment.processes == 0) {
            service_ = std::make_unique<RunningService>(*database_);
            return;
        }
        // Started together, so that they also meet in bringing the new database's schema up.
        processes_.resize(static_cast<size_t>(deployment.processes));
        RunTogether(deployment.processes, [&](int i) {
            processes_[i] = std::make_unique<ServiceProcess>(
                database_->Location(), FreeLoopbackPort(),
                database_->Folder() / ("service" + std::to_string(i) + ".log"));
        });
        // This is the test's own connection to the database, beside the processes, so Rules() can
        // seed and read accounts without sending a request.
        store_ = database_->Open();
        rules_ = std::make_unique<AccountRules>(*store_);
    }

    // With processes, request i goes to process i mod n: with three processes, requests 0, 3 and 6
    // share process 0. The in-process server ignores i.
    Reply Get(int i, const std::string& path) {
        return service_ ? service_->Get(path) : processes_[i % processes_.size()]->Get(path);
    }
    Reply Post(int i, const std::string& path, const std::string& body) {
        return service_ ? service_->Post(path, body)
                        : processes_[i % processes_.size()]->Post(path, body);
    }
    AccountRules& Rules() { return service_ ? service_->Rules() : *rules_; }

  private:
    std::unique_ptr<TestDatabase> database_;
    std::unique_ptr<RunningService> service_;
    std::vector<std::unique_ptr<ServiceProcess>> processes_;
    std::unique_ptr<AccountStore> store_;
    std::unique_ptr<AccountRules> rules_;
};

INSTANTIATE_TEST_SUITE_P(Deployments, Concurrency,
                         ::testing::Values(Deployment{Engine::Sqlite, 0},
                                           Deployment{Engine::Postgres, 0},
                                           Deployment{Engine::Postgres, 3}),
                         [](const ::testing::TestParamInfo<Deployment>& info) {
                             std::string name =
                                 info.param.engine == Engine::Sqlite ? "SQLite" : "PostgreSQL";
                             if (info.param.processes > 0)
                                 name +=
                                     "With" + std::to_string(info.param.processes) + "Processes";
                             return name;
                         });

TEST_P(Concurrency, ParallelWithdrawalsNeverTakeMoreThanIsAvailable) {
    const std::string member = "123456789";
    GiveAvailable(Rules(), member, 11000);
    ASSERT_EQ(Get(0, QueuePath(member, "1", 1)).body, "ok");  // 100 yuan left

    constexpr int kRequests = 100;
    std::vector<Fen> amounts(kRequests);
    std::vector<Reply> replies(kRequests);
    for (int i = 0; i < kRequests; ++i)
        amounts[i] = 1000 + (i % 5) * 137;
    RunTogether(kRequests, [&](int i) {
        replies[i] = Get(i, WithdrawalPath(member, "alipay" + std::to_string(i) + "@example.com",
                                           YuanText(amounts[i]), i % 60));
    });

    Fen accepted = 0;
    int acceptedCount = 0;
    for (int i = 0; i < kRequests; ++i)
        if (replies[i].body.ends_with("ok")) {
            accepted += amounts[i];
            ++acceptedCount;
        }
    // At least one acceptance is required, so the bound below cannot pass with every request
    // refused.
    EXPECT_GT(acceptedCount, 0);
    EXPECT_LE(accepted, 10000);

    SnapshotView view = ReadSnapshot(Get(0, SnapshotPath(member)).body);
    // Every accepted fen must have moved from available to pending, and no more than that.
    EXPECT_EQ(view.pending, YuanText(accepted));
    EXPECT_EQ(view.available, YuanText(10000 - accepted));
    EXPECT_EQ(view.withdrawals.size(), static_cast<size_t>(acceptedCount));
    // The available amount only shrank, so every refusal was for want of money, not a failure.
    for (int i = 0; i < kRequests; ++i)
        if (!replies[i].body.ends_with("ok")) {
            EXPECT_EQ(replies[i].status, 409) << i << ": " << replies[i].body;
            // A refusal means the amount exceeded what was available at that moment, which is at
            // least the final remainder, so the amount must exceed the final remainder too.
            EXPECT_GT(amounts[i], 10000 - accepted) << i;
        }
}

TEST_P(Concurrency, ParallelQueueJoinsNumberAndPayEveryPlaceOnce) {
    constexpr int kMembers = 30;
    auto memberId = [](int i) { return std::to_string(100000000 + i); };
    // Members take 1, 2, 3, 1, 2, 3, … places. At 1000 fen a place, 3000 fen covers the largest
    // join.
    auto places = [](int i) { return 1 + i % 3; };
    for (int i = 0; i < kMembers; ++i)
        GiveAvailable(Rules(), memberId(i), 3000);

    std::vector<Reply> replies(kMembers);
    RunTogether(kMembers, [&](int i) {
        replies[i] = Get(i, QueuePath(memberId(i), std::to_string(places(i)), 30));
    });

    int total = 0;
    for (int i = 0; i < kMembers; ++i) {
        EXPECT_EQ(replies[i].body, "ok") << i;
        total += places(i);
    }
    // Thirty members taking 1 to 3 places give total = 60, so paidPlaces = (60 - 1) / 3 = 19:
    // positions 1 to 19 are paid and positions 20 to 60 wait.
    const int paidPlaces = (total - 1) / 3;
    // This is the paid state in the GBK encoding the snapshot carries.
    const std::string paidState = Utf8ToGbk("已成功翻钱");
    std::multiset<int> positions;
    for (int i = 0; i < kMembers; ++i) {
        SnapshotView view = ReadSnapshot(Get(i, SnapshotPath(memberId(i))).body);
        EXPECT_EQ(view.queueLength, std::to_string(total));
        ASSERT_EQ(view.places.size(), static_cast<size_t>(places(i)));
        int paid = 0;
        for (const QueueRecord& place : view.places) {
            int position = std::stoi(place.position);
            positions.insert(position);
            bool isPaid = place.state == paidState;
            EXPECT_EQ(isPaid, position <= paidPlaces) << "place " << position;
            paid += isPaid;
        }
        // Each place costs 1000 fen and each paid place returns 2000 fen: three places with one
        // paid leave 3000 - 3000 + 2000 = 2000.
        EXPECT_EQ(view.available, YuanText(3000 - places(i) * 1000 + paid * 2000)) << i;
    }
    std::multiset<int> expected;
    for (int p = 1; p <= total; ++p)
        expected.insert(p);
    // The positions must be exactly 1 to total, so no place was numbered twice or lost.
    EXPECT_EQ(positions, expected) << "every position exactly once";
}

// The scheduled import and a vendor's own run of the same report may meet: every order is still
// recorded and settled exactly once.
TEST_P(Concurrency, ParallelImportsOfOneReportApplyEachOrderOnce) {
    const std::string member = "123456789";
    // The first snapshot creates the member, so the report's orders have an account to land on.
    Get(0, SnapshotPath(member));
    constexpr int kOrders = 40;
    constexpr int kImports = 8;
    std::string report = std::string(kOrderReportHeader) + "\n";
    Fen settled = 0;
    for (int i = 0; i < kOrders; ++i) {
        // Orders with odd i are settled, with commissions 101, 103, … 139 summing to 2400 fen.
        // Orders with even i are only paid and add nothing to available.
        ReportedOrder order{.tradeId = "PP" + std::to_string(1000 + i),
                            .memberCode = member,
                            .title = FindGoods(100001 + i)->title,
                            .pieces = 1,
                            .paidFee = 5000,
                            .commission = 100 + i,
                            .state = i % 2 ? ReportedState::Settled : ReportedState::Paid,
                            .payTime = "2026-12-14 10:00:00"};
        if (order.state == ReportedState::Settled) settled += order.commission;
        report += OrderReportLine(order, 0);
    }
    std::vector<ImportSummary> summaries(kImports);
    // All eight imports run through Rules() directly on the store, not over HTTP, and all use the
    // same report text.
    RunTogether(kImports, [&](int i) { summaries[i] = ImportOrderReport(Rules(), report); });
    size_t added = 0;
    for (const ImportSummary& summary : summaries) {
        EXPECT_EQ(summary.refused, 0u);
        EXPECT_EQ(summary.added + summary.unchanged, static_cast<size_t>(kOrders));
        added += summary.added;
    }
    // Together with the per-import check, this means each order was added by exactly one import
    // and found unchanged by the other seven.
    EXPECT_EQ(added, static_cast<size_t>(kOrders)) << "each order recorded by one import";
    SnapshotView view = ReadSnapshot(Get(0, SnapshotPath(member)).body);
    EXPECT_EQ(view.orders.size(), static_cast<size_t>(kOrders));
    // Only the settled commissions reach available, so 2400 fen here shows that no settlement was
    // applied twice.
    EXPECT_EQ(view.available, YuanText(settled)) << "each commission settled once";
}

TEST_P(Concurrency, ParallelFirstSnapshotsCreateOneMember) {
    std::vector<Reply> replies(20);
    // Twenty simultaneous first requests go out for one unseen member. Each must get a snapshot,
    // and the fresh database must end up holding exactly one member.
    RunTogether(20, [&](int i) { replies[i] = Get(i, SnapshotPath("24681357")); });
    for (const Reply& reply : replies)
        EXPECT_NE(reply.body.find("[st]"), std::string::npos) << reply.status << reply.body;
    EXPECT_EQ(Rules().ListMembers().size(), 1u);
}

}  // namespace
}  // namespace qinghe::service::testing
