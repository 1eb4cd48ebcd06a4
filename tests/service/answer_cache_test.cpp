// Kept snapshot answers: a member's snapshot asked again is answered from memory, yet a change
// made anywhere (through another service process on the same database, by an admin command, by
// another member's queue join) is in the very next snapshot; and the memory kept answers take
// stays within its bound whatever the number of members.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "service/account_answers.h"
#include "service/answer_cache.h"
#include "tests/service/service_fixture.h"
#include "util/gbk.h"

namespace qinghe::service::testing {
namespace {

using namespace std::chrono_literals;

const std::string kMember = "123456789";

// The answer the member's snapshot must give now: made straight from the database.
std::string AnswerFromTheDatabase(AccountRules& rules, const std::string& memberId) {
    auto snapshot = rules.Snapshot(memberId);
    EXPECT_TRUE(std::holds_alternative<AccountSnapshot>(snapshot));
    return SnapshotAnswer(std::get<AccountSnapshot>(snapshot));
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

std::string FileText(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A log line is written once its answer has gone out, so the test waits a bounded time for it.
bool LogGetsTo(const std::function<size_t()>& count, size_t wanted) {
    for (auto until = std::chrono::steady_clock::now() + 5s;
         std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(5ms))
        if (count() >= wanted) return true;
    return count() >= wanted;
}

class KeptSnapshots : public EngineTest {};
INSTANTIATE_TEST_SUITE_P(Engines, KeptSnapshots, EveryEngine(), EngineName);

TEST_P(KeptSnapshots, AChangeMadeElsewhereIsInTheNextSnapshotOfAProcessThatKeptTheAnswer) {
    TestDatabase database(GetParam());
    ServiceProcess writer(database.Location(), FreeLoopbackPort(),
                          database.Folder() / "writer.log");
    const auto readerLog = database.Folder() / "reader.log";
    ServiceProcess reader(database.Location(), FreeLoopbackPort(), readerLog);
    auto store = database.Open();
    AccountRules rules(*store);
    GiveAvailable(rules, kMember, 10000);

    struct Case {
        const char* name;
        std::function<void()> change;
    } cases[] = {{"a withdrawal through the other process",
                  [&] {
                      ASSERT_EQ(writer.Get(QueuePath(kMember, "1", 1)).body, "ok");
                      EXPECT_TRUE(writer.Get(WithdrawalPath(kMember, "alipay@example.com", "20", 1))
                                      .body.ends_with("ok"));
                  }},
                 {"a queue join through the other process",
                  [&] { ASSERT_EQ(writer.Get(QueuePath(kMember, "2", 2)).body, "ok"); }},
                 {"an order added by an admin command",
                  [&] {
                      Admin(database.Location(), "add-order --member " + kMember +
                                                     " --title T --fee 9.00 --commission 1.50"
                                                     " --trade-id KEPT1");
                  }},
                 {"the order settled by an admin command",
                  [&] { Admin(database.Location(), "settle --trade-id KEPT1"); }},
                 {"a withdrawal paid by an admin command", [&] {
                      auto unpaid = rules.ListWithdrawals(true);
                      ASSERT_EQ(unpaid.size(), 1u);
                      Admin(database.Location(), "pay-withdrawal --id " +
                                                     std::to_string(unpaid[0].withdrawal.key) +
                                                     " --code " + unpaid[0].withdrawal.code);
                  }}};

    size_t keptBefore = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Asked twice, the second answer is the kept one.
        std::string before = reader.Get(SnapshotPath(kMember)).body;
        EXPECT_EQ(reader.Get(SnapshotPath(kMember)).body, before);
        auto kept = [&] { return Occurrences(FileText(readerLog), " orders, kept"); };
        EXPECT_TRUE(LogGetsTo(kept, keptBefore + 1)) << "the repeated snapshot was made afresh";
        keptBefore = kept();

        c.change();
        Reply after = reader.Get(SnapshotPath(kMember));
        EXPECT_EQ(after.body, AnswerFromTheDatabase(rules, kMember));
        EXPECT_NE(after.body, before) << "the change changed nothing the snapshot shows";
    }
}

TEST_P(KeptSnapshots, AQueueJoinIsInTheNextSnapshotOfEveryMember) {
    TestDatabase database(GetParam());
    RunningService service(database);
    const std::string joiner = "111111111", placeHolder = "222222222", bystander = "333333333";
    GiveAvailable(service.Rules(), joiner, 3000);
    GiveAvailable(service.Rules(), placeHolder, 1000);
    ASSERT_EQ(service.Get(QueuePath(placeHolder, "1", 1)).body, "ok");
    for (const std::string& member : {placeHolder, bystander})
        for (int ask = 0; ask < 2; ++ask)
            service.Get(SnapshotPath(member));

    // Three more places make four: the first place is paid out.
    ASSERT_EQ(service.Get(QueuePath(joiner, "3", 2)).body, "ok");
    SnapshotView holder = ReadSnapshot(service.Get(SnapshotPath(placeHolder)).body);
    EXPECT_EQ(holder.queueLength, "4");
    ASSERT_EQ(holder.places.size(), 1u);
    EXPECT_EQ(holder.places[0].state, Utf8ToGbk("已成功翻钱"));
    EXPECT_EQ(holder.available, "20.00");
    EXPECT_EQ(ReadSnapshot(service.Get(SnapshotPath(bystander)).body).queueLength, "4");

    auto lines = service.LogLines();
    EXPECT_GE(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find(" orders, kept") != std::string::npos;
                            }),
              2)
        << "the repeated snapshots were made afresh";
}

// A kept answer of `bytes` bytes.
KeptAnswer AnswerOf(size_t bytes, std::int64_t version = 1) {
    return KeptAnswer{
        .version = {.memberChanges = version},
        .reply = MakeReply(200, "text/html; charset=GBK", std::string(bytes, 'x'), "snapshot")};
}

TEST(AnswerCache, StaysWithinItsCapacityWhateverTheNumberOfMembers) {
    const size_t answer = 1000;
    const size_t capacity = 20 * (answer + AnswerCache::kEntryCharge);
    AnswerCache cache(capacity);
    for (int member = 0; member < 5000; ++member) {
        cache.Keep(std::to_string(member), AnswerOf(answer));
        ASSERT_LE(cache.Bytes(), capacity) << member;
    }
    EXPECT_GE(cache.Count(), 15u) << "the cache keeps far less than it may";
    EXPECT_NE(cache.Find("4999"), nullptr);
    EXPECT_EQ(cache.Find("0"), nullptr);

    // A member's new answer takes the place of the old one.
    size_t bytes = cache.Bytes();
    cache.Keep("4999", AnswerOf(answer, 2));
    EXPECT_EQ(cache.Bytes(), bytes);
    EXPECT_EQ(cache.Find("4999")->version.memberChanges, 2);

    // An answer larger than the whole capacity is not kept, and the member's old one goes.
    cache.Keep("4999", AnswerOf(capacity));
    EXPECT_EQ(cache.Find("4999"), nullptr);
    EXPECT_LE(cache.Bytes(), capacity);
}

TEST(AnswerCache, MakesRoomByDroppingTheAnswerUsedLeastRecently) {
    const size_t answer = 1000;
    // Room for three such answers with their names and headers, not for four.
    AnswerCache cache(3 * (answer + AnswerCache::kEntryCharge + 100));
    for (const char* member : {"first", "second", "third"})
        cache.Keep(member, AnswerOf(answer));
    ASSERT_NE(cache.Find("first"), nullptr);  // now used more recently than the second
    cache.Keep("fourth", AnswerOf(answer));
    EXPECT_EQ(cache.Find("second"), nullptr);
    for (const char* member : {"first", "third", "fourth"})
        EXPECT_NE(cache.Find(member), nullptr) << member;
}

}  // namespace
}  // namespace qinghe::service::testing
