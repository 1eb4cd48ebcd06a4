// What the account pages show of a snapshot answer, and the client's side of the queue join and
// the withdrawal: the done rule, the summary lines, the withdrawal checks' messages.
#include <gtest/gtest.h>

#include "account/account_actions.h"
#include "account/account_protocol.h"
#include "account/account_snapshot.h"
#include "util/gbk.h"

namespace qinghe {
namespace {

using Row = std::vector<std::string>;

// A member with a settled and an unsettled order (its flag in lower case), a paid and an unpaid
// withdrawal, and three places of which one has been paid out.
const std::string kAnswer = Utf8ToGbk(
    "[kt]35.5[kt][yt]100.00[yt][st]12.00[st][sph]10[sph]"
    "[bii][item_title]连衣裙[item_title][real_pay_fee]88.50[real_pay_fee][item_num]2[item_num]"
    "[ucommission]8.85[ucommission][jf]88[jf][pay_time]2026-12-01 10:00:00[pay_time]"
    "[trade_id]T1001[trade_id][yn]True[yn][bii]"
    "[bii][item_title]零食[item_title][real_pay_fee]20[real_pay_fee][item_num]1.9[item_num]"
    "[ucommission]1.255[ucommission][jf]0[jf][pay_time]2026-12-02[pay_time]"
    "[trade_id]T1002[trade_id][yn]true[yn][bii]"
    "[aii][tj]100[tj][ttime1]2026-12-03[ttime1][ttime2]2026-12-04[ttime2][zfb]me@pay.cn[zfb]"
    "[code]7F3K[code][yn]True[yn][aii]"
    "[aii][tj]12[tj][ttime1]2026-12-05[ttime1][ttime2][ttime2][zfb]张三丰[zfb]"
    "[code]Q9ZZ[code][yn]False[yn][aii]"
    "[cii][starttime]2026-12-01 09:00[starttime][ph]1[ph][hc]已成功翻钱[hc][cii]"
    "[cii][starttime]2026-12-02 09:00[starttime][ph]5[ph][hc]排队中[hc][cii]"
    "[cii][starttime]2026-12-02 09:01[starttime][ph]6[ph][hc]排队中[hc][cii]");

// Amounts are read into fen ([kt] 35.5 gives 3550, [yt] gives 10000, [st] gives 1200), while [sph]
// is kept as its text.
TEST(AccountSnapshot, ReadsEverySectionOfACompleteAnswer) {
    AccountSnapshot snapshot = ReadAccountSnapshot(kAnswer);
    ASSERT_TRUE(snapshot.amounts);
    EXPECT_EQ(snapshot.amounts->available, 3550);
    EXPECT_EQ(snapshot.amounts->withdrawn, 10000);
    EXPECT_EQ(snapshot.amounts->pending, 1200);
    EXPECT_EQ(snapshot.queueTotal, "10");

    ASSERT_EQ(snapshot.orders.size(), 2u);
    // A row starts with its 1-based number, shows money with two decimals and 元, and gives a
    // settled status only for the exact flag "True".
    EXPECT_EQ(OrderRow(1, snapshot.orders[0]), (Row{"1", "连衣裙", "88.50元", "2", "8.85元", "88",
                                                    "2026-12-01 10:00:00", "已结算", "T1001"}));
    // "true" in lower case is not "True"; 1.9 pieces are truncated; an amount finer than a fen
    // is rounded to one as it is shown, and counted so.
    EXPECT_EQ(OrderRow(2, snapshot.orders[1]),
              (Row{"2", "零食", "20.00元", "1", "1.26元", "0", "2026-12-02", "未结算", "T1002"}));
    // Settled and unsettled sum the commissions of their orders (8.85 gives 885, and 1.255 rounded
    // gives 126). The ordered total 8850 + 2000 = 10850 adds each order's pay fee once, without
    // multiplying by the item count.
    OrderTotals totals = SumOrders(snapshot.orders);
    EXPECT_EQ(totals.settled, 885);
    EXPECT_EQ(totals.unsettled, 126);
    EXPECT_EQ(totals.ordered, 10850);

    ASSERT_EQ(snapshot.withdrawals.size(), 2u);
    // The code is shown with a leading "A", the paid flag "True" gives 已提现, and an empty [ttime2]
    // gives an empty cell.
    EXPECT_EQ(WithdrawalRow(1, snapshot.withdrawals[0]),
              (Row{"1", "2026-12-03", "100.00元", "2026-12-04", "me@pay.cn", "A7F3K", "已提现"}));
    EXPECT_EQ(WithdrawalRow(2, snapshot.withdrawals[1]),
              (Row{"2", "2026-12-05", "12.00元", "", "张三丰", "AQ9ZZ", "未提现"}));

    // Every queue row shows 20.00元, whatever its place number.
    ASSERT_EQ(snapshot.queue.size(), 3u);
    EXPECT_EQ(QueueRow(1, snapshot.queue[0]),
              (Row{"1", "2026-12-01 09:00", "1", "20.00元", "已成功翻钱"}));
    EXPECT_EQ(QueueRow(3, snapshot.queue[2]),
              (Row{"3", "2026-12-02 09:01", "6", "20.00元", "排队中"}));
    // The available text is passed in as given. For the three places the line shows 30 spent, 20
    // received for the single place marked 已成功翻钱, and 60 in all, which matches 10 spent and 20
    // returned per place.
    EXPECT_EQ(QueueSummaryLine("12.50 元", snapshot.queue),
              "可用金额：12.50 元，排队共支出：30元，翻钱已收入：20元，共可收入：60元。");
}

// The amounts appear only when [st] is present, while the queue total comes from [sph] alone.
// Withdrawal records need a [ttime1] somewhere in the answer and queue records need an [hc], or
// the section stays empty.
TEST(AccountSnapshot, SectionsAreReadOnlyWhenTheAnswerAnnouncesThem) {
    struct Case {
        const char* name;
        std::string answer;
        bool amounts, orders, withdrawals, queue, total;
    } cases[] = {
        {"empty answer (service unreachable)", "", false, false, false, false, false},
        {"no [st]: amounts keep their values", "[kt]50[kt][yt]1[yt][sph]4[sph]", false, false,
         false, false, true},
        {"withdrawal records without [ttime1] anywhere",
         "[st]0[st][aii][tj]12[tj][code]X[code][aii]", true, false, false, false, false},
        {"queue records without [hc] anywhere", "[st]0[st][cii][ph]1[ph][cii]", true, false, false,
         false, false},
        {"[st] at the very end still marks a complete answer", "[kt]3[kt][st]", true, false, false,
         false, false},
        {"everything", kAnswer, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        AccountSnapshot snapshot = ReadAccountSnapshot(c.answer);
        EXPECT_EQ(snapshot.amounts.has_value(), c.amounts) << c.name;
        EXPECT_EQ(!snapshot.orders.empty(), c.orders) << c.name;
        EXPECT_EQ(!snapshot.withdrawals.empty(), c.withdrawals) << c.name;
        EXPECT_EQ(!snapshot.queue.empty(), c.queue) << c.name;
        EXPECT_EQ(snapshot.queueTotal.has_value(), c.total) << c.name;
    }
    // Unlike an asked amount, a snapshot amount accepts a sign and an exponent ("1e2" gives 10000)
    // and rounds finer values ("1.005" gives 101), while unreadable text gives 0.
    struct Amount {
        const char* text;
        Fen fen;
    } amounts[] = {{"3", 300}, {"-0.05", -5},  {"12.50", 1250}, {"1e2", 10000},
                   {"abc", 0}, {"1.005", 101}, {"--1", 0}};
    // Each amount is wrapped as [kt]…[kt][st], so [st] is present and amounts holds a value before
    // it is dereferenced.
    for (const Amount& a : amounts)
        EXPECT_EQ(ReadAccountSnapshot("[kt]" + std::string(a.text) + "[kt][st]").amounts->available,
                  a.fen)
            << a.text;
}

// The cases map 10 to 3, 4 to 1, and both 3 and 0 to 0. All four agree with (total − 1) ÷ 3 with
// its fraction dropped and floored at 0.
TEST(AccountSnapshot, DoneCountIsOneInThreeNeverNegative) {
    struct Case {
        const char* total;
        long long done;
        const char* line;
    } cases[] = {
        {"10", 3, "截止当前共有 10 个排号，其中有 3 个排号已经成功得到翻钱。"},
        {"3", 0, "截止当前共有 3 个排号，其中有 0 个排号已经成功得到翻钱。"},
        {"0", 0, "截止当前共有 0 个排号，其中有 0 个排号已经成功得到翻钱。"},
        {"4", 1, "截止当前共有 4 个排号，其中有 1 个排号已经成功得到翻钱。"},
    };
    for (const Case& c : cases) {
        // The count is taken from the parsed number, while the line takes the total's text as it
        // is.
        EXPECT_EQ(QueueDoneCount(std::stod(c.total)), c.done) << c.total;
        EXPECT_EQ(QueueTotalLine(c.total), c.line);
    }
}

// The same order of checks as CheckWithdrawal, but here the amount and available are both texts
// and each failure comes as its message; "9.9999" fails on the minimum before its decimals are
// checked.
TEST(WithdrawalInput, ChecksAmountThenMinimumThenDecimalsThenAccountWithTheirMessages) {
    constexpr const char* kTooMuch = "待提现金额有误！请检查！";
    constexpr const char* kFinerThanFen = "待提现金额最多只能有两位小数！请检查！";
    constexpr const char* kTooLittle = "最少要10元才可以提现！";
    constexpr const char* kNoAccount = "支付宝帐号还未填写，是不是不要钱了呀？！";
    struct Case {
        const char* name;
        const char* amount;
        const char* available;
        const char* account;
        const char* error;  // null: accepted
    } cases[] = {
        {"all of it", "12.34", "12.34", "me@pay.cn", nullptr},
        {"a fen too much", "12.35", "12.34", "me@pay.cn", kTooMuch},
        {"below ten", "9.9999", "20.00", "me@pay.cn", kTooLittle},
        {"just below ten is below ten", "9.99999999", "20.00", "me@pay.cn", kTooLittle},
        {"below a fen over available", "12.341", "12.34", "me@pay.cn", kTooMuch},
        {"three decimals", "10.123", "20.00", "me@pay.cn", kFinerThanFen},
        {"two decimals", "10.12", "20.00", "me@pay.cn", nullptr},
        {"a trailing point", "10.", "20.00", "me@pay.cn", nullptr},
        {"decimals before the account", "10.001", "20.00", "", kFinerThanFen},
        {"not a number counts as 0", "abc", "20.00", "me@pay.cn", kTooLittle},
        {"4 ASCII characters", "10", "20.00", "abcd", kNoAccount},
        {"2 Chinese characters are 4 bytes", "10", "20.00", "张三", kNoAccount},
        {"3 Chinese characters are 6 bytes", "10", "20.00", "张三丰", nullptr},
        {"empty account", "10", "20.00", "", kNoAccount},
        {"the amount is checked first", "12.35", "12.34", "", kTooMuch},
        {"the minimum before the account", "5", "20.00", "", kTooLittle},
    };
    for (const Case& c : cases) {
        auto error = WithdrawalInputError(c.amount, c.available, c.account);
        // A null expected message means no error. The streamed *error is evaluated only when
        // EXPECT_FALSE fails, and then error holds a text.
        if (c.error)
            EXPECT_EQ(error, c.error) << c.name;
        else
            EXPECT_FALSE(error) << c.name << ": " << *error;
    }
}

// The code is the text before the first "ok", kept untrimmed. An "ok" alone gives an empty code,
// which differs from no code at all when "ok" is missing.
TEST(WithdrawalAnswer, TheCodeIsTheTextBeforeOk) {
    EXPECT_EQ(WithdrawalCode("8K2Fok"), "8K2F");
    EXPECT_EQ(WithdrawalCode("ok"), "");
    EXPECT_EQ(WithdrawalCode(" 7F3K ok ok"), " 7F3K ");
    EXPECT_FALSE(WithdrawalCode(""));
    EXPECT_FALSE(WithdrawalCode("refused"));
    // "o" and "k" as the halves of double-byte characters are no "ok".
    EXPECT_FALSE(WithdrawalCode("\xB0o\xB0k"));
    EXPECT_TRUE(IsAccepted("ok"));
    EXPECT_FALSE(IsAccepted(""));

    // The accepted text repeats the code with its leading "A" and names the member and both
    // service numbers.
    EXPECT_EQ(
        WithdrawalAcceptedText(
            "8K2F", {.memberId = "123456789", .serviceQq = "800012345", .serviceQq2 = "800067890"}),
        "申请成功！请把验证码：A8K2F用QQ号：123456789发送给800012345或800067890进行验证");
}

}  // namespace
}  // namespace qinghe
