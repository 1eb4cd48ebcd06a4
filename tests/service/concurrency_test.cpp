// Many requests at once against one account: no interleaving may overdraw an account, pay a
// queue place twice, lose a place or create a member twice.
#include <gtest/gtest.h>

#include <latch>
#include <map>
#include <set>

#include "service/sandbox/catalogue.h"
#include "tests/service/service_fixture.h"
#include "util/gbk.h"

namespace qinghe::service::testing {
namespace {

// Runs `work(i)` for i in [0, count) on as many threads, all released at the same moment.
template <typename Work>
void RunTogether(int count, Work work) {
    std::latch start(count);
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            work(i);
        });
    for (std::thread& thread : threads)
        thread.join();
}

TEST(Concurrency, ParallelWithdrawalsNeverTakeMoreThanIsAvailable) {
    TemporaryDirectory dir;
    RunningService service(dir.Path() / "accounts.db");
    const std::string member = "123456789";
    GiveAvailable(service.Rules(), member, 11000);
    ASSERT_EQ(service.Get(QueuePath(member, "1", 1)).body, "ok");  // 100 yuan left

    constexpr int kRequests = 100;
    std::vector<Fen> amounts(kRequests);
    std::vector<Reply> replies(kRequests);
    for (int i = 0; i < kRequests; ++i)
        amounts[i] = 1000 + (i % 5) * 137;
    RunTogether(kRequests, [&](int i) {
        replies[i] = service.Get(WithdrawalPath(
            member, "alipay" + std::to_string(i) + "@example.com", YuanText(amounts[i]), i % 60));
    });

    Fen accepted = 0;
    int acceptedCount = 0;
    for (int i = 0; i < kRequests; ++i)
        if (replies[i].body.ends_with("ok")) {
            accepted += amounts[i];
            ++acceptedCount;
        }
    EXPECT_GT(acceptedCount, 0);
    EXPECT_LE(accepted, 10000);

    SnapshotView view = ReadSnapshot(service.Get(SnapshotPath(member)).body);
    EXPECT_EQ(view.pending, YuanText(accepted));
    EXPECT_EQ(view.available, YuanText(10000 - accepted));
    EXPECT_EQ(view.withdrawals.size(), static_cast<size_t>(acceptedCount));
    // The available amount only shrank, so every refusal was for want of money, not a failure.
    for (int i = 0; i < kRequests; ++i)
        if (!replies[i].body.ends_with("ok")) {
            EXPECT_EQ(replies[i].status, 409) << i << ": " << replies[i].body;
            EXPECT_GT(amounts[i], 10000 - accepted) << i;
        }
}

TEST(Concurrency, ParallelQueueJoinsNumberAndPayEveryPlaceOnce) {
    TemporaryDirectory dir;
    RunningService service(dir.Path() / "accounts.db");
    constexpr int kMembers = 30;
    auto memberId = [](int i) { return std::to_string(100000000 + i); };
    auto places = [](int i) { return 1 + i % 3; };
    for (int i = 0; i < kMembers; ++i)
        GiveAvailable(service.Rules(), memberId(i), 3000);

    std::vector<Reply> replies(kMembers);
    RunTogether(kMembers, [&](int i) {
        replies[i] = service.Get(QueuePath(memberId(i), std::to_string(places(i)), 30));
    });

    int total = 0;
    for (int i = 0; i < kMembers; ++i) {
        EXPECT_EQ(replies[i].body, "ok") << i;
        total += places(i);
    }
    const int paidPlaces = (total - 1) / 3;
    const std::string paidState = Utf8ToGbk("已成功翻钱");
    std::multiset<int> positions;
    for (int i = 0; i < kMembers; ++i) {
        SnapshotView view = ReadSnapshot(service.Get(SnapshotPath(memberId(i))).body);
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
        EXPECT_EQ(view.available, YuanText(3000 - places(i) * 1000 + paid * 2000)) << i;
    }
    std::multiset<int> expected;
    for (int p = 1; p <= total; ++p)
        expected.insert(p);
    EXPECT_EQ(positions, expected) << "every position exactly once";
}

TEST(Concurrency, ParallelPurchasesLoseNoOrder) {
    TemporaryDirectory dir;
    RunningService service(dir.Path() / "accounts.db");
    constexpr int kPurchases = 40;
    std::vector<Reply> replies(kPurchases);
    RunTogether(kPurchases, [&](int i) {
        replies[i] = service.Post(
            "/cps/buy.xhtml?commId=" + std::to_string(100001 + i) + "&outInfo=123456789",
            "pieces=1");
    });
    for (const Reply& reply : replies)
        EXPECT_EQ(reply.status, 200) << reply.body;
    SnapshotView view = ReadSnapshot(service.Get(SnapshotPath("123456789")).body);
    ASSERT_EQ(view.orders.size(), static_cast<size_t>(kPurchases));
    std::set<std::string> tradeIds, titles;
    for (const OrderRecord& order : view.orders) {
        tradeIds.insert(order.tradeId);
        titles.insert(order.title);
    }
    EXPECT_EQ(tradeIds.size(), static_cast<size_t>(kPurchases)) << "order numbers are unique";
    for (int i = 0; i < kPurchases; ++i)
        EXPECT_TRUE(titles.contains(Utf8ToGbk(FindGoods(100001 + i)->title))) << i;
}

TEST(Concurrency, ParallelFirstSnapshotsCreateOneMember) {
    TemporaryDirectory dir;
    RunningService service(dir.Path() / "accounts.db");
    std::vector<Reply> replies(20);
    RunTogether(20, [&](int i) { replies[i] = service.Get(SnapshotPath("24681357")); });
    for (const Reply& reply : replies)
        EXPECT_NE(reply.body.find("[st]"), std::string::npos) << reply.status << reply.body;
    EXPECT_EQ(service.Rules().ListMembers().size(), 1u);
}

}  // namespace
}  // namespace qinghe::service::testing
