// The vendor's command-line operations, run as the command line runs them, on a real database.
#include "service/admin.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

#include "service/account_answers.h"
#include "tests/service/service_fixture.h"
#include "util/gbk.h"

namespace qinghe::service::testing {
namespace {

// Outcome of one admin command. status is what RunAdminCommand returned: these tests treat 0 as
// done, 1 as refused by the account rules and 2 as a command line that could not be read. out and
// err hold the text written to each stream.
struct AdminRun {
    int status;
    std::string out, err;
};

// Each test gets a fresh database for the engine given by GetParam. Commands run in-process
// against the same AccountRules the test also calls directly, so direct calls and command output
// share one state.
class AdminCommands : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // For a skipped engine nothing is opened and the members stay null, so the test body must
        // not use them.
        if (IsSkipped()) return;
        database_ = std::make_unique<TestDatabase>(GetParam());
        store_ = database_->Open();
        // rules_ is built from *store_. Members are destroyed in reverse order of declaration, so
        // rules_ goes before store_, and store_ before database_.
        rules_ = std::make_unique<AccountRules>(*store_);
    }

    // Captures both streams in memory so the tests can search the printed text and the error text
    // separately.
    AdminRun Run(const std::vector<std::string>& arguments) {
        std::ostringstream out, err;
        int status = RunAdminCommand(*rules_, arguments, out, err);
        return {status, out.str(), err.str()};
    }

    std::unique_ptr<TestDatabase> database_;
    std::unique_ptr<AccountStore> store_;
    std::unique_ptr<AccountRules> rules_;
};
// Each test runs once per engine that EveryEngine yields, named by EngineName.
INSTANTIATE_TEST_SUITE_P(Engines, AdminCommands, EveryEngine(), EngineName);

TEST_P(AdminCommands, AddSettleAndPayPrintWhatTheyDid) {
    AdminRun added =
        Run({"add-order", "--member", "123456789", "--title", "临安特产 山核桃 500g", "--fee",
             "59.9", "--commission", "3.20", "--pieces", "2", "--trade-id", "PP1001"});
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_NE(added.out.find("added order PP1001 for member 123456789"), std::string::npos)
        << added.out;
    // The fee 59.9 yields 59 points: the fractional yuan is dropped.
    EXPECT_NE(added.out.find("59 points"), std::string::npos) << "points default to whole yuan";

    AdminRun members = Run({"members"});
    // Before settlement the commission 3.20 shows in the member's row beside an order count of 1,
    // while the first three amounts stay 0.00.
    EXPECT_NE(members.out.find("123456789\t123456789\t0.00\t0.00\t0.00\t3.20\t1\t0\t"),
              std::string::npos)
        << members.out;

    AdminRun settled = Run({"settle", "--trade-id", "PP1001"});
    ASSERT_EQ(settled.status, 0) << settled.err;
    EXPECT_NE(settled.out.find("settled order PP1001"), std::string::npos);
    // Settling moves the 3.20 commission into available.
    EXPECT_NE(settled.out.find("available 3.20, pending 0.00, paid out 0.00"), std::string::npos)
        << settled.out;
    // A second settle of the same trade id is refused with status 1 and an error.
    AdminRun again = Run({"settle", "--trade-id", "PP1001"});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("already settled"), std::string::npos);

    // A withdrawal to pay: enough money for a place and 10 yuan.
    GiveAvailable(*rules_, "123456789", 1680);
    // The settled 3.20 plus the 16.80 given make 20.00. The place takes 10.00, which leaves
    // exactly the 1000 (printed 10.00) asked for next.
    ASSERT_TRUE(std::holds_alternative<QueueJoined>(rules_->JoinQueue("123456789", 1, "k1")));
    auto applied = rules_->ApplyForWithdrawal("123456789", 1000, "alipay@example.com", "k2");
    ASSERT_TRUE(std::holds_alternative<WithdrawalAccepted>(applied));
    AdminRun listed = Run({"withdrawals", "--unpaid"});
    // Unpaid rows are tab-separated: withdrawal id, member, amount, account, then the verification
    // code.
    EXPECT_NE(listed.out.find("1\t123456789\t10.00\talipay@example.com\t" +
                              std::get<WithdrawalAccepted>(applied).code),
              std::string::npos)
        << listed.out;
    const std::string code = std::get<WithdrawalAccepted>(applied).code;
    AdminRun wrong =
        Run({"pay-withdrawal", "--id", "1", "--code", code == "ABCD" ? "ABCE" : "ABCD"});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.err.find("wrong verification code"), std::string::npos) << wrong.err;
    // As the member sends it: lower case, with the "A" the client shows in front.
    std::string typed = "a" + code;
    // The whole typed string is lowered, the prefix included, so a pay with status 0 shows that
    // pay-withdrawal ignores case and drops the leading letter.
    for (char& c : typed)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    AdminRun paid = Run({"pay-withdrawal", "--id", "1", "--code", typed});
    ASSERT_EQ(paid.status, 0) << paid.err;
    EXPECT_NE(paid.out.find("paid withdrawal 1 of member 123456789: 10.00"), std::string::npos)
        << paid.out;
    // After payment the 10.00 leaves pending and is counted as paid out.
    EXPECT_NE(paid.out.find("pending 0.00, paid out 10.00"), std::string::npos) << paid.out;
    // Paying again, even with the exact code, is refused.
    EXPECT_EQ(Run({"pay-withdrawal", "--id", "1", "--code", code}).status, 1);
    EXPECT_NE(Run({"withdrawals", "--unpaid"}).out.find("0 withdrawals"), std::string::npos);
}

TEST_P(AdminCommands, RefusesWhatItCannotDoAndChangesNothing) {
    // PP1 is added first so that the duplicate trade id case has an order to collide with.
    ASSERT_EQ(Run({"add-order", "--member", "123456789", "--title", "x", "--fee", "1",
                   "--commission", "1", "--trade-id", "PP1"})
                  .status,
              0);
    // Status 2 cases fail while the arguments are read: three decimals, a negative amount, both
    // --trade-id and --member, a non-numeric id. Status 1 cases are read fine and then refused by
    // the rules, such as a marker in the title or a member number that is too short.
    struct Case {
        std::string name;
        std::vector<std::string> arguments;
        int status;
    } cases[] = {
        {"no command", {}, 2},
        {"unknown command", {"frobnicate"}, 2},
        {"missing option", {"add-order", "--member", "123456789", "--title", "x"}, 2},
        {"three decimals",
         {"add-order", "--member", "123456789", "--title", "x", "--fee", "1.005", "--commission",
          "1"},
         2},
        {"negative amount",
         {"add-order", "--member", "123456789", "--title", "x", "--fee", "-1", "--commission", "1"},
         2},
        {"unknown option", {"members", "--all"}, 2},
        {"settle both ways", {"settle", "--trade-id", "PP1", "--member", "123456789"}, 2},
        {"withdrawal id not a number", {"pay-withdrawal", "--id", "one", "--code", "ABCD"}, 2},
        {"payment without the code", {"pay-withdrawal", "--id", "1"}, 2},
        {"title with a marker",
         {"add-order", "--member", "123456789", "--title", "x[bii]y", "--fee", "1", "--commission",
          "1"},
         1},
        {"duplicate trade id",
         {"add-order", "--member", "123456789", "--title", "x", "--fee", "1", "--commission", "1",
          "--trade-id", "PP1"},
         1},
        {"member number too short",
         {"add-order", "--member", "1234", "--title", "x", "--fee", "1", "--commission", "1"},
         1},
        {"unknown trade id", {"settle", "--trade-id", "PP2"}, 1},
        {"unknown member", {"settle", "--member", "999999999"}, 1},
        {"unknown withdrawal", {"pay-withdrawal", "--id", "7", "--code", "ABCD"}, 1},
        {"unknown withdrawal to reject", {"reject-withdrawal", "--id", "7"}, 1},
        {"unknown order to reverse", {"reverse-order", "--trade-id", "PP2"}, 1},
    };
    // One members listing taken before any case. Every case is compared against it, so a refused
    // command that still wrote something shows up under that case's name.
    const std::string before = Run({"members"}).out;
    for (const Case& c : cases) {
        AdminRun run = Run(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
        // Every refusal must say why on err, never fail silently.
        EXPECT_FALSE(run.err.empty()) << c.name;
        EXPECT_EQ(Run({"members"}).out, before) << c.name;
    }
}

TEST_P(AdminCommands, RejectGivesThePendingAmountBackOnce) {
    // 5000 given, then one place joined, then 2550 asked for. The later 40.00 available equals
    // 50.00 minus the 10.00 the place took, so the whole 25.50 comes back.
    GiveAvailable(*rules_, "123456789", 5000);
    ASSERT_TRUE(std::holds_alternative<QueueJoined>(rules_->JoinQueue("123456789", 1, "k1")));
    auto applied = rules_->ApplyForWithdrawal("123456789", 2550, "alipay@example.com", "k2");
    ASSERT_TRUE(std::holds_alternative<WithdrawalAccepted>(applied));
    const std::string code = std::get<WithdrawalAccepted>(applied).code;

    AdminRun rejected = Run({"reject-withdrawal", "--id", "1"});
    ASSERT_EQ(rejected.status, 0) << rejected.err;
    EXPECT_NE(rejected.out.find("rejected withdrawal 1 of member 123456789: 25.50"),
              std::string::npos)
        << rejected.out;
    EXPECT_NE(rejected.out.find("available 40.00, pending 0.00, paid out 0.00"), std::string::npos)
        << rejected.out;
    // The full list, without --unpaid, still shows the rejected withdrawal, with its state in its
    // own column.
    EXPECT_NE(Run({"withdrawals"}).out.find("\trejected "), std::string::npos);
    // The member sees it unpaid, with the reason where the payment time would stand.
    auto snapshot = rules_->Snapshot("123456789");
    ASSERT_TRUE(std::holds_alternative<AccountSnapshot>(snapshot));
    // The member-facing answer is GBK text, so the expected reason is converted with Utf8ToGbk
    // before comparing; the paid field is the literal "False".
    SnapshotView view = ReadSnapshot(SnapshotAnswer(std::get<AccountSnapshot>(snapshot)));
    ASSERT_EQ(view.withdrawals.size(), 1u);
    EXPECT_EQ(view.withdrawals[0].paid, "False");
    EXPECT_EQ(view.withdrawals[0].paidAt, Utf8ToGbk("已退回"));
    EXPECT_NE(Run({"withdrawals", "--unpaid"}).out.find("0 withdrawals"), std::string::npos);

    // Decided once: neither rejected again nor paid afterwards.
    const std::string before = Run({"members"}).out;
    // A decided withdrawal stays decided: a second reject and a later pay both get status 1, and
    // the members listing is unchanged.
    AdminRun again = Run({"reject-withdrawal", "--id", "1"});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("already rejected"), std::string::npos);
    EXPECT_EQ(Run({"pay-withdrawal", "--id", "1", "--code", code}).status, 1);
    EXPECT_EQ(Run({"members"}).out, before);

    // A paid withdrawal cannot be rejected.
    auto second = rules_->ApplyForWithdrawal("123456789", 1000, "alipay@example.com", "k3");
    ASSERT_TRUE(std::holds_alternative<WithdrawalAccepted>(second));
    // Withdrawal ids count up, so the second application is id 2.
    ASSERT_EQ(
        Run({"pay-withdrawal", "--id", "2", "--code", std::get<WithdrawalAccepted>(second).code})
            .status,
        0);
    AdminRun late = Run({"reject-withdrawal", "--id", "2"});
    EXPECT_EQ(late.status, 1);
    EXPECT_NE(late.err.find("already paid"), std::string::npos);
}

TEST_P(AdminCommands, ReverseTakesBackWhatTheOrderGave) {
    // Two identical orders, each with commission 12.5, which prints as 12.50; only PP1 is settled
    // next.
    for (const char* trade : {"PP1", "PP2"})
        ASSERT_EQ(Run({"add-order", "--member", "123456789", "--title", "x", "--fee", "30",
                       "--commission", "12.5", "--trade-id", trade})
                      .status,
                  0);
    ASSERT_EQ(Run({"settle", "--trade-id", "PP1"}).status, 0);

    AdminRun settled = Run({"reverse-order", "--trade-id", "PP1"});
    ASSERT_EQ(settled.status, 0) << settled.err;
    // Reversing settled PP1 takes its 12.50 out of available, leaving 0.00.
    EXPECT_NE(settled.out.find("reversed order PP1 (x) of member 123456789: commission 12.50 "
                               "taken back; available 0.00"),
              std::string::npos)
        << settled.out;
    // Reversing unsettled PP2 succeeds but takes nothing back, since nothing had reached
    // available.
    AdminRun unsettled = Run({"reverse-order", "--trade-id", "PP2"});
    ASSERT_EQ(unsettled.status, 0) << unsettled.err;
    EXPECT_NE(unsettled.out.find("unsettled, nothing taken back"), std::string::npos);

    // Reversed orders neither settle nor count, and are reversed once.
    EXPECT_EQ(Run({"settle", "--member", "123456789"}).status, 1);
    // The member's row drops back to a 0.00 commission and an order count of 0: reversed orders no
    // longer count.
    EXPECT_NE(Run({"members"}).out.find("123456789\t123456789\t0.00\t0.00\t0.00\t0.00\t0\t"),
              std::string::npos);
    EXPECT_NE(Run({"reverse-order", "--trade-id", "PP1"}).err.find("already reversed"),
              std::string::npos);
    auto snapshot = rules_->Snapshot("123456789");
    ASSERT_TRUE(std::holds_alternative<AccountSnapshot>(snapshot));
    // Reversed orders also vanish from the member's snapshot.
    EXPECT_TRUE(std::get<AccountSnapshot>(snapshot).orders.empty());
}

TEST_P(AdminCommands, SnapshotsCarryTheNewestRecordsUpToTheLimit) {
    // Five more orders than the limit. With limit N and orders PP1 to PP(N+5), the snapshot drops
    // PP1 to PP5 and keeps PP6 to PP(N+5), oldest first.
    const int orders = static_cast<int>(kSnapshotRecordLimit) + 5;
    for (int i = 1; i <= orders; ++i)
        ASSERT_TRUE(std::holds_alternative<RecordedOrder>(
            rules_->AddOrder(OrderDraft{.member = "123456789",
                                        .title = "x",
                                        .paidFee = 100,
                                        .commission = 10,
                                        .tradeId = "PP" + std::to_string(i)})));
    auto snapshot = rules_->Snapshot("123456789");
    ASSERT_TRUE(std::holds_alternative<AccountSnapshot>(snapshot));
    const auto& kept = std::get<AccountSnapshot>(snapshot).orders;
    ASSERT_EQ(kept.size(), static_cast<size_t>(kSnapshotRecordLimit));
    EXPECT_EQ(kept.front().tradeId, "PP6");
    EXPECT_EQ(kept.back().tradeId, "PP" + std::to_string(orders));
    // The vendor still sees them all.
    EXPECT_NE(Run({"members"}).out.find("\t" + std::to_string(orders) + "\t0\t"),
              std::string::npos);
}

TEST_P(AdminCommands, ReverseRefusesACommissionAlreadySpent) {
    ASSERT_EQ(Run({"add-order", "--member", "123456789", "--title", "x", "--fee", "30",
                   "--commission", "10", "--trade-id", "PP1"})
                  .status,
              0);
    ASSERT_EQ(Run({"settle", "--trade-id", "PP1"}).status, 0);
    // Settling PP1 put 10.00 in available, and joining one place spends those 10.00, so nothing is
    // left to take back.
    ASSERT_TRUE(std::holds_alternative<QueueJoined>(rules_->JoinQueue("123456789", 1, "k1")));
    const std::string before = Run({"members"}).out;
    AdminRun refused = Run({"reverse-order", "--trade-id", "PP1"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("not enough available"), std::string::npos) << refused.err;
    // The refused reversal leaves the members listing exactly as it was.
    EXPECT_EQ(Run({"members"}).out, before);
}

}  // namespace
}  // namespace qinghe::service::testing
