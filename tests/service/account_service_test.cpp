// The account endpoints over loopback: every answer read back with the client's MarkerValue and
// MarkerRecords, the whole life of a rebate (order, settling, queue places and their payout,
// withdrawal and payment), repeated fetches of one request, refused input and the request log.
#include <gtest/gtest.h>

#include <ctime>
#include <regex>

#include "account/account_protocol.h"
#include "service/account_answers.h"
#include "tests/service/service_fixture.h"
#include "util/gbk.h"
#include "util/money.h"
#include "util/vendor_config.h"

namespace qinghe::service::testing {
namespace {

// Nine-byte member numbers, between the four- and sixteen-byte ones BadInput expects to be
// refused.
const std::string kMember = "123456789";
const std::string kOtherMember = "987654321";

// A body without the [st] marker fails the test but is still parsed, so the checks that follow
// show what is missing.
SnapshotView Snapshot(RunningService& service, const std::string& memberId) {
    Reply reply = service.Get(SnapshotPath(Utf8ToGbk(memberId)));
    EXPECT_EQ(reply.status, 200);
    EXPECT_NE(reply.body.find("[st]"), std::string::npos) << "not a complete snapshot";
    return ReadSnapshot(reply.body);
}

// A withdrawal answer puts its code before "ok", so the body is searched instead of compared
// whole.
bool HasOk(const Reply& reply) {
    return reply.body.find("ok") != std::string::npos;
}

// Each suite runs once per engine given by EveryEngine, with EngineName naming the instances; each
// test builds its database from that engine.
class SnapshotEndpoint : public EngineTest {};
INSTANTIATE_TEST_SUITE_P(Engines, SnapshotEndpoint, EveryEngine(), EngineName);

class AccountFlow : public EngineTest {};
INSTANTIATE_TEST_SUITE_P(Engines, AccountFlow, EveryEngine(), EngineName);

class BadInput : public EngineTest {};
INSTANTIATE_TEST_SUITE_P(Engines, BadInput, EveryEngine(), EngineName);

class RequestLog : public EngineTest {};
INSTANTIATE_TEST_SUITE_P(Engines, RequestLog, EveryEngine(), EngineName);

// Not parameterised: it reads no account data, only needs a database file in a temporary
// directory.
TEST(TimeEndpoint, AnswersTheServersLocalDateTime) {
    TemporaryDirectory dir;
    RunningService service(dir.Path() / "accounts.db");
    Reply reply = service.Get(std::string(kTimeRequest));
    ASSERT_EQ(reply.status, 200);
    ASSERT_TRUE(std::regex_match(reply.body, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")))
        << reply.body;
    std::tm parts{};
    strptime(reply.body.c_str(), "%Y-%m-%d %H:%M:%S", &parts);
    // A tm_isdst of -1 lets mktime decide whether daylight saving applies, so the parsed time is
    // not shifted by an hour.
    parts.tm_isdst = -1;
    // Five seconds leave room for the time the request itself takes.
    EXPECT_LE(std::abs(std::difftime(std::mktime(&parts), std::time(nullptr))), 5.0);
}

TEST_P(SnapshotEndpoint, FirstValidRequestCreatesTheMemberWithAnEmptyAccount) {
    TestDatabase db(GetParam());
    RunningService service(db);
    // A made-up sign must get no snapshot and must not create the member.
    Reply forged = service.Get("/newxzb/user.asp?u=" + kMember + "&sign=1");
    EXPECT_EQ(forged.body.find("[st]"), std::string::npos);
    EXPECT_TRUE(service.Rules().ListMembers().empty()) << "a refused request created a member";

    // The first correctly signed request creates the member with every amount at zero and every
    // list empty.
    Reply reply = service.Get(SnapshotPath(kMember));
    SnapshotView view = ReadSnapshot(reply.body);
    EXPECT_EQ(view.available, "0.00");
    EXPECT_EQ(view.paidOut, "0.00");
    EXPECT_EQ(view.pending, "0.00");
    EXPECT_EQ(view.queueLength, "0");
    EXPECT_TRUE(view.orders.empty());
    EXPECT_TRUE(view.withdrawals.empty());
    EXPECT_TRUE(view.places.empty());
    EXPECT_EQ(reply.contentType, "text/html; charset=GBK");

    // A second snapshot finds the member the first one created instead of adding another.
    Snapshot(service, kMember);
    ASSERT_EQ(service.Rules().ListMembers().size(), 1u);
    EXPECT_EQ(service.Rules().ListMembers()[0].member.memberId, kMember);
}

TEST_P(AccountFlow, SettledRebatesBuyPlacesThatPayOutAndWithdrawalsGetPaid) {
    TestDatabase db(GetParam());
    RunningService service(db);
    AccountRules& rules = service.Rules();
    const std::string waiting = Utf8ToGbk("排队中");
    const std::string paidOut = Utf8ToGbk("已成功翻钱");

    // An order arrives unsettled, every field as stored.
    ASSERT_TRUE(std::holds_alternative<RecordedOrder>(
        rules.AddOrder(OrderDraft{.member = kMember,
                                  .title = "韩版修身连衣裙 女装",
                                  .paidFee = 12990,
                                  .pieces = 2,
                                  .commission = 4550,
                                  .points = 129,
                                  .payTime = "2024-03-09 14:05:07",
                                  .tradeId = "PP0001"})));
    // Amounts are stored in fen and shown in yuan with two decimals: 12990 reads back as 129.90
    // and 4550 as 45.50.
    SnapshotView view = Snapshot(service, kMember);
    ASSERT_EQ(view.orders.size(), 1u);
    const OrderRecord& order = view.orders[0];
    EXPECT_EQ(order.title, Utf8ToGbk("韩版修身连衣裙 女装"));
    EXPECT_EQ(order.fee, "129.90");
    EXPECT_EQ(order.pieces, "2");
    EXPECT_EQ(order.commission, "45.50");
    EXPECT_EQ(order.points, "129");
    EXPECT_EQ(order.payTime, "2024-03-09 14:05:07");
    EXPECT_EQ(order.tradeId, "PP0001");
    EXPECT_EQ(order.settled, "False");
    EXPECT_EQ(view.available, "0.00");

    // Settling makes the rebate available.
    ASSERT_TRUE(std::holds_alternative<SettledOrders>(rules.SettleOrder("PP0001")));
    view = Snapshot(service, kMember);
    EXPECT_EQ(view.orders[0].settled, "True");
    // Settling makes the whole commission, 45.50, available.
    EXPECT_EQ(view.available, "45.50");

    // Three places at 10 yuan each.
    EXPECT_EQ(service.Get(QueuePath(kMember, "3", 5)).body, "ok");
    view = Snapshot(service, kMember);
    EXPECT_EQ(view.available, "15.50");
    EXPECT_EQ(view.queueLength, "3");
    ASSERT_EQ(view.places.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(view.places[i].position, std::to_string(i + 1));
        EXPECT_EQ(view.places[i].state, waiting);
        EXPECT_FALSE(view.places[i].boughtAt.empty());
    }

    // Another member's place is the fourth: place 1 is paid out, 20 yuan to its owner.
    GiveAvailable(rules, kOtherMember, 1000);
    EXPECT_EQ(service.Get(QueuePath(kOtherMember, "1", 6)).body, "ok");
    view = Snapshot(service, kMember);
    // 15.50 plus the 20-yuan payout of place 1; the other member spent its 10 yuan on place 4.
    EXPECT_EQ(view.available, "35.50");
    EXPECT_EQ(view.queueLength, "4");
    EXPECT_EQ(view.places[0].state, paidOut);
    EXPECT_EQ(view.places[1].state, waiting);
    SnapshotView other = Snapshot(service, kOtherMember);
    EXPECT_EQ(other.available, "0.00");
    ASSERT_EQ(other.places.size(), 1u);
    EXPECT_EQ(other.places[0].position, "4");

    // A withdrawal: the answer is the verification code followed by "ok".
    Reply applied = service.Get(WithdrawalPath(kMember, "alipay@example.com", "20.5", 7));
    // The four leading capitals or digits are the code the snapshot and the payment must show.
    ASSERT_TRUE(std::regex_match(applied.body, std::regex("[A-Z0-9]{4}ok"))) << applied.body;
    std::string code = applied.body.substr(0, 4);
    view = Snapshot(service, kMember);
    // The 20.50 leaves the available amount (35.50 − 20.50 = 15.00) and is pending until paid.
    EXPECT_EQ(view.available, "15.00");
    EXPECT_EQ(view.pending, "20.50");
    EXPECT_EQ(view.paidOut, "0.00");
    ASSERT_EQ(view.withdrawals.size(), 1u);
    EXPECT_EQ(view.withdrawals[0].amount, "20.50");
    EXPECT_EQ(view.withdrawals[0].alipay, "a****************m");
    EXPECT_EQ(view.withdrawals[0].code, code);
    EXPECT_EQ(view.withdrawals[0].paid, "False");
    EXPECT_EQ(view.withdrawals[0].paidAt, "");
    EXPECT_FALSE(view.withdrawals[0].appliedAt.empty());

    // The vendor pays it.
    auto unpaid = rules.ListWithdrawals(true);
    ASSERT_EQ(unpaid.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<DecidedWithdrawal>(
        rules.MarkWithdrawalPaid(unpaid[0].withdrawal.key, code)));
    view = Snapshot(service, kMember);
    // Payment moves the 20.50 from pending to paid out and leaves the available amount as it was.
    EXPECT_EQ(view.pending, "0.00");
    EXPECT_EQ(view.paidOut, "20.50");
    EXPECT_EQ(view.available, "15.00");
    EXPECT_EQ(view.withdrawals[0].paid, "True");
    EXPECT_FALSE(view.withdrawals[0].paidAt.empty());

    // Seven places in all: place 2 is paid out as well, place 3 still waits.
    GiveAvailable(rules, kOtherMember, 3000);
    EXPECT_EQ(service.Get(QueuePath(kOtherMember, "3", 8)).body, "ok");
    view = Snapshot(service, kMember);
    EXPECT_EQ(view.queueLength, "7");
    EXPECT_EQ(view.available, "35.00");
    EXPECT_EQ(view.places[1].state, paidOut);
    EXPECT_EQ(view.places[2].state, waiting);
}

TEST_P(AccountFlow, RepeatedFetchOfOneRequestActsOnce) {
    // The client reads a queue join or withdrawal answer by fetching the same address again.
    TestDatabase db(GetParam());
    TestClock clock;
    RunningService service(db, clock.AsClock());
    // 10000 fen is 100 yuan; the test clock lets the repeat window be crossed without waiting.
    GiveAvailable(service.Rules(), kMember, 10000);
    Snapshot(service, kMember);

    std::string join = QueuePath(kMember, "2", 9);
    // All three fetches answer ok, but only the first acts: two places and 100 − 2 × 10 = 80.00.
    for (int fetch = 0; fetch < 3; ++fetch)
        EXPECT_EQ(service.Get(join).body, "ok");
    EXPECT_EQ(Snapshot(service, kMember).places.size(), 2u);
    EXPECT_EQ(Snapshot(service, kMember).available, "80.00");

    std::string withdraw = WithdrawalPath(kMember, "alipay@example.com", "10", 9);
    Reply first = service.Get(withdraw);
    // The second fetch returns the first answer, code included, instead of making a second
    // withdrawal.
    Reply second = service.Get(withdraw);
    ASSERT_TRUE(HasOk(first));
    EXPECT_EQ(second.body, first.body) << "the second fetch must show the same code";
    SnapshotView view = Snapshot(service, kMember);
    EXPECT_EQ(view.withdrawals.size(), 1u);
    // 80.00 minus the one 10-yuan withdrawal.
    EXPECT_EQ(view.available, "70.00");

    // The same request second a minute later is a new request.
    clock.Advance(std::chrono::seconds(60));
    // Sixty seconds on, the same path buys two more places and makes a second withdrawal.
    EXPECT_EQ(service.Get(join).body, "ok");
    EXPECT_TRUE(HasOk(service.Get(withdraw)));
    view = Snapshot(service, kMember);
    EXPECT_EQ(view.places.size(), 4u);
    EXPECT_EQ(view.withdrawals.size(), 2u);
    EXPECT_EQ(view.available, "60.00");  // 100 − 4 × 10 − 2 × 10 + 20 for place 1 (of four)
}

TEST_P(AccountFlow, ARefusedRequestStaysRefusedWithinTheRepeatWindow) {
    TestDatabase db(GetParam());
    TestClock clock;
    RunningService service(db, clock.AsClock());
    // 1500 fen: the one place costs 10 yuan and leaves 5.00.
    GiveAvailable(service.Rules(), kMember, 1500);
    ASSERT_EQ(service.Get(QueuePath(kMember, "1", 9)).body, "ok");

    // Refused for want of money; the vendor settles more before the client fetches again.
    const std::string join = QueuePath(kMember, "9", 10);
    const std::string withdraw = WithdrawalPath(kMember, "alipay@example.com", "50", 10);
    Reply refusedJoin = service.Get(join);
    Reply refusedWithdrawal = service.Get(withdraw);
    ASSERT_EQ(refusedJoin.status, 409);
    ASSERT_EQ(refusedWithdrawal.status, 409);
    // 200 yuan more makes 205.00, enough for both, but 40 seconds is still inside the repeat
    // window.
    GiveAvailable(service.Rules(), kMember, 20000);
    clock.Advance(std::chrono::seconds(40));
    // The stored refusals come back unchanged and nothing happens: one place, no withdrawal,
    // 205.00.
    EXPECT_EQ(service.Get(join).body, refusedJoin.body);
    EXPECT_EQ(service.Get(withdraw).body, refusedWithdrawal.body);
    SnapshotView view = Snapshot(service, kMember);
    EXPECT_EQ(view.places.size(), 1u);
    EXPECT_TRUE(view.withdrawals.empty());
    EXPECT_EQ(view.available, "205.00");

    // A minute later the same address is a new request, decided on the money there is now.
    clock.Advance(std::chrono::seconds(20));
    // Sixty seconds after the refusals, both are decided afresh and succeed.
    EXPECT_EQ(service.Get(join).body, "ok");
    EXPECT_TRUE(HasOk(service.Get(withdraw)));
    view = Snapshot(service, kMember);
    EXPECT_EQ(view.places.size(), 10u);
    EXPECT_EQ(view.available, "125.00");  // 205 − 90 + 3 × 20 for places 1 to 3 − 50
}

TEST(Answers, MaskAlipayAccountsKeepingTheFirstAndLastCharacters) {
    // Masking counts characters, not bytes: 张三丰 keeps its first and last with one asterisk
    // between, and a two-character account is masked whole.
    struct Case {
        std::string account, masked;
    } cases[] = {
        {"alipay@example.com", "a****************m"},
        {"13912345678", "1*********8"},
        {"张三丰", "张*丰"},
        {"ab", "**"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MaskedAccount(c.account), c.masked) << c.account;
}

TEST_P(BadInput, IsRefusedWithoutMarkerOrOkAndChangesNothing) {
    TestDatabase db(GetParam());
    RunningService service(db);
    AccountRules& rules = service.Rules();
    const std::string noPlaceMember = "555666777";
    // The member: 30 yuan available, one place, 10 yuan pending. Another with money, no place.
    GiveAvailable(rules, kMember, 5000);
    ASSERT_EQ(service.Get(QueuePath(kMember, "1", 1)).body, "ok");
    // Written with a trailing point, as the client lets a member type it.
    ASSERT_TRUE(HasOk(service.Get(WithdrawalPath(kMember, "alipay@example.com", "10.", 1))));
    GiveAvailable(rules, noPlaceMember, 5000);
    // 50 − 10 for the place − 10 for the withdrawal.
    ASSERT_EQ(Snapshot(service, kMember).available, "30.00");

    // Snapshots and withdrawals are signed with the account multiplier, queue joins with the queue
    // one; the crossed-sign cases test something only if the two signs differ.
    const std::string accountSign = AccountSign(kMember, Vendor().signMultiplierAccount);
    const std::string queueSign = AccountSign(kMember, Vendor().signMultiplierQueue);
    ASSERT_NE(accountSign, queueSign);
    // The signs are numbers, so adding one gives a well-formed but wrong sign.
    const std::string wrongSign = std::to_string(std::stoi(accountSign) + 1);
    // 0xFF is never a GBK lead byte, so these bytes are no GBK text.
    const std::string bytesNotGbk = "\xFF\xFF\xFF\xFF\xFF";
    auto withdraw = [&](const std::string& account, const std::string& amount) {
        return WithdrawalPath(kMember, account, amount, 2);
    };
    // With 30.00 available the money limits sit just outside: four places cost 40, 30.01 is one
    // fen too much and 9.99 one fen below the 10-yuan minimum; the others break the form, signing
    // or encoding of the request.
    struct Case {
        std::string name, path;
    } cases[] = {
        {"snapshot with a wrong sign", "/newxzb/user.asp?u=" + kMember + "&sign=" + wrongSign},
        {"snapshot signed with the queue multiplier", SnapshotRequest(kMember, queueSign)},
        {"snapshot without sign", "/newxzb/user.asp?u=" + kMember},
        {"snapshot naming two members",
         "/newxzb/user.asp?u=" + kMember + "&u=" + kOtherMember + "&sign=" + accountSign},
        {"snapshot of a 4-byte member number", SnapshotPath("1234")},
        {"snapshot of a 16-byte member number", SnapshotPath("1234567890123456")},
        {"snapshot of a member number that is not GBK", SnapshotPath(bytesNotGbk)},
        {"snapshot of a member number with a line break", SnapshotPath("12345\n6789")},
        {"queue signed with the account multiplier", QueueRequest(kMember, accountSign, "1", 3)},
        {"queue of an unknown member", QueuePath("111222333", "1", 3)},
        {"queue of letters", QueuePath(kMember, "abc", 3)},
        {"queue of a negative number", QueuePath(kMember, "-1", 3)},
        {"queue of no places", QueuePath(kMember, "0", 3)},
        {"queue of a fraction", QueuePath(kMember, "1.5", 3)},
        {"queue of NaN", QueuePath(kMember, "NaN", 3)},
        {"queue of a huge number", QueuePath(kMember, "99999999999999999999", 3)},
        {"queue of more places than the money buys", QueuePath(kMember, "4", 3)},
        {"queue with its places given twice alike", QueuePath(kMember, "1", 3) + "&sl=1"},
        {"queue with its places given twice differently", QueuePath(kMember, "1", 3) + "&sl=2"},
        {"withdrawal with its amount given twice alike",
         withdraw("alipay@example.com", "10") + "&tj=10"},
        {"withdrawal with an unread key given twice",
         withdraw("alipay@example.com", "10") + "&q=1&q=1"},
        {"queue without places",
         "/newxzb/ph.asp?u=" + kMember + "&sign=" + queueSign + "&xx=yuqiao3"},
        {"withdrawal signed with the queue multiplier",
         WithdrawalRequest(kMember, queueSign, "alipay@example.com", "10", 2)},
        {"withdrawal of an unknown member",
         WithdrawalPath("111222333", "alipay@example.com", "10", 2)},
        {"withdrawal without a queue place",
         WithdrawalPath(noPlaceMember, "alipay@example.com", "10", 2)},
        {"withdrawal of letters", withdraw("alipay@example.com", "abc")},
        {"withdrawal of a negative amount", withdraw("alipay@example.com", "-10")},
        {"withdrawal of NaN", withdraw("alipay@example.com", "NaN")},
        {"withdrawal of infinity", withdraw("alipay@example.com", "inf")},
        {"withdrawal with an exponent", withdraw("alipay@example.com", "1e1")},
        {"withdrawal with three decimals", withdraw("alipay@example.com", "10.001")},
        {"withdrawal of a huge amount", withdraw("alipay@example.com", "99999999999999")},
        {"withdrawal with a blank", withdraw("alipay@example.com", " 10")},
        {"withdrawal of an empty amount", withdraw("alipay@example.com", "")},
        {"withdrawal below 10 yuan", withdraw("alipay@example.com", "9.99")},
        {"withdrawal above the available amount", withdraw("alipay@example.com", "30.01")},
        {"withdrawal to a 4-byte account", withdraw("abcd", "10")},
        {"withdrawal to two Chinese characters", withdraw(Utf8ToGbk("张三"), "10")},
        {"withdrawal to an over-long account", withdraw(std::string(65, 'a'), "10")},
        {"withdrawal to an account that is not GBK", withdraw(bytesNotGbk, "10")},
        {"withdrawal to an account with markers", withdraw("x[kt]999.00[kt]@example.com", "10")},
        // 0x81 0x5B is one GBK character whose second byte is "[".
        {"withdrawal to an account with a GBK \"[\" byte", withdraw("abc\x81\x5B"
                                                                    "def@x.com",
                                                                    "10")},
        {"withdrawal to an account with a line break", withdraw("alipay\n@example.com", "10")},
        {"over-long request", SnapshotPath(kMember) + "&pad=" + std::string(9000, 'a')},
    };

    // Both members' snapshots and the member count, so any change of balance, list or membership
    // gives a different string.
    auto state = [&] {
        return service.Get(SnapshotPath(kMember)).body + "|" +
               service.Get(SnapshotPath(noPlaceMember)).body + "|" +
               std::to_string(rules.ListMembers().size());
    };
    const std::string before = state();
    for (const Case& c : cases) {
        Reply reply = service.Get(c.path);
        // No refusal may carry "ok" or a bracket, so no marker such as [st] can be read from it.
        EXPECT_GE(reply.status, 400) << c.name;
        EXPECT_EQ(reply.body.find("ok"), std::string::npos) << c.name << ": " << reply.body;
        EXPECT_EQ(reply.body.find('['), std::string::npos) << c.name << ": " << reply.body;
        // State is compared after each case, so the failure names the case that changed something.
        EXPECT_EQ(state(), before) << c.name << " changed the accounts";
    }
}

TEST_P(RequestLog, WritesOneLinePerRequestAndNoSecret) {
    TestDatabase db(GetParam());
    RunningService service(db);
    GiveAvailable(service.Rules(), kMember, 5000);
    // The paths include a member number carrying an encoded line feed and a fake log entry, an
    // unknown page, and a search path with the access token in its query.
    const std::string paths[] = {
        SnapshotPath(kMember),
        QueuePath(kMember, "1", 4),
        WithdrawalPath(kMember, "alipay@example.com", "10", 4),
        std::string(kTimeRequest),
        "/newxzb/user.asp?u=12345%0A2030-01-01%2000:00:00%20GET%20/forged&sign=1",
        "/no/such/page",
        "/cps/cpsCommSearch.xhtml?accessToken=" + Vendor().paipaiAccessToken.Reveal(),
    };
    for (const std::string& path : paths)
        service.Get(path);

    // The line is written after the answer has gone out.
    std::vector<std::string> lines;
    // Polls for up to 200 × 5 ms = 1 s, since a line may appear only after its answer was read.
    for (int wait = 0; wait < 200 && lines.size() < std::size(paths); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        lines = service.LogLines();
    }
    ASSERT_EQ(lines.size(), std::size(paths));
    // Lines come in the order the requests finished, which is not always the order they began.
    auto lineWith = [&](const std::string& text) {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos) return line;
        return std::string();
    };
    // A line gives method, path without query, member, status and outcome, and ends with the time
    // taken in milliseconds to two decimals.
    std::string snapshotLine = lineWith("GET /newxzb/user.asp member=123456789 200 snapshot");
    EXPECT_TRUE(std::regex_search(snapshotLine, std::regex(R"( \d+\.\d\d ms$)"))) << snapshotLine;
    EXPECT_NE(lineWith("GET /newxzb/tj.asp member=123456789 200 withdrawal accepted"), "");
    // The line feed is logged as the four characters \x0A, so the forged text stays inside one
    // line instead of starting a new entry.
    EXPECT_NE(lineWith("member=12345\\x0A2030-01-01 00:00:00 GET /forged 400"), "");
    // A request naming no member logs the member as -.
    EXPECT_NE(lineWith("GET /no/such/page member=- 404"), "");
    // No line may hold a line break, a sign, a query string or either vendor secret.
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        EXPECT_EQ(line.find("sign"), std::string::npos) << line;
        EXPECT_EQ(line.find('?'), std::string::npos) << line;
        EXPECT_EQ(line.find(Vendor().paipaiAccessToken.Reveal()), std::string::npos) << line;
        EXPECT_EQ(line.find(Vendor().paipaiAppKey.Reveal()), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace qinghe::service::testing
