/*
 * Reads the snapshot answer into an AccountSnapshot and turns its records into list rows and
 * summary lines. Each section is split into records by MarkerRecords. Each record's fields are
 * read with MarkerValue through the Record helper, which converts texts to UTF-8, amounts to fen
 * and counts to integers. The totals and lines then work only on the records read and on the queue
 * total text.
 */
#include "account/account_snapshot.h"

#include <cmath>

#include "account/account_protocol.h"
#include "account/account_rules.h"
#include "util/gbk.h"
#include "util/money.h"

namespace qinghe {

namespace {

constexpr std::string_view kTrue = "True";
constexpr std::string_view kPaidOutState = "已成功翻钱";
// The fraction above which a real counts as the next integer.
constexpr double kAlmostWhole = 0.999999999999;

// Amounts as the service writes them (a minus sign before a negative one) are read exactly; any
// other number as the screens have always shown it, rounded to the fen; no number as 0.
Fen AmountOf(std::string_view text) {
    const bool negative = text.starts_with('-');
    // For "-12.50" the sign is taken off, the rest is read exactly and negated; text that
    // ParseYuanText refuses goes through ReadNumber and FenOfYuan instead.
    if (auto fen = ParseYuanText(negative ? text.substr(1) : text)) return negative ? -*fen : *fen;
    return FenOfYuan(ReadNumber(text));
}

// Views bytes it does not own; ReadSection builds one over each string of a vector that lives
// through the whole loop.
struct Record {
    std::string_view gbk;
    std::string Text(std::string_view marker) const { return GbkToUtf8(MarkerValue(gbk, marker)); }
    Fen Amount(std::string_view marker) const { return AmountOf(MarkerValue(gbk, marker)); }
    long long Count(std::string_view marker) const {
        return TruncateCount(ReadNumber(MarkerValue(gbk, marker)));
    }
    bool IsTrue(std::string_view marker) const { return MarkerValue(gbk, marker) == kTrue; }
};

OrderRecord ReadOrder(Record r) {
    return {.title = r.Text("[item_title]"),
            .fee = r.Amount("[real_pay_fee]"),
            .pieces = r.Count("[item_num]"),
            .rebate = r.Amount("[ucommission]"),
            .points = r.Count("[jf]"),
            .payTime = r.Text("[pay_time]"),
            .tradeId = r.Text("[trade_id]"),
            .settled = r.IsTrue("[yn]")};
}

WithdrawalRecord ReadWithdrawal(Record r) {
    return {.appliedTime = r.Text("[ttime1]"),
            .amount = r.Amount("[tj]"),
            .paidTime = r.Text("[ttime2]"),
            .alipayAccount = r.Text("[zfb]"),
            .code = r.Text("[code]"),
            .paid = r.IsTrue("[yn]")};
}

QueueRecord ReadQueuePlace(Record r) {
    std::string state = r.Text("[hc]");
    // Computed before state is moved into the record below.
    bool paidOut = state == kPaidOutState;
    return {.startTime = r.Text("[starttime]"),
            .position = r.Count("[ph]"),
            .state = std::move(state),
            .paidOut = paidOut};
}

// The records of a section, each read by `read`, when the answer announces the section.
template <typename Read>
auto ReadSection(std::string_view answer, std::string_view presence, std::string_view marker,
                 Read read) {
    // The element type is whatever `read` returns, so one template serves orders, withdrawals and
    // queue places.
    std::vector<decltype(read(Record{}))> records;
    if (!ContainsMarker(answer, presence)) return records;
    for (const std::string& record : MarkerRecords(answer, marker))
        records.push_back(read(Record{record}));
    return records;
}

}  // namespace

AccountSnapshot ReadAccountSnapshot(std::string_view answerGbk) {
    AccountSnapshot snapshot;
    Record answer{answerGbk};
    // Amounts are read between the first and second occurrence of their markers in the whole
    // answer, and only when "[st]" appears.
    if (ContainsMarker(answerGbk, "[st]"))
        snapshot.amounts = AccountAmounts{.available = answer.Amount("[kt]"),
                                          .withdrawn = answer.Amount("[yt]"),
                                          .pending = answer.Amount("[st]")};
    snapshot.orders = ReadSection(answerGbk, "[bii]", "[bii]", ReadOrder);
    // Withdrawals are announced by their first field's marker rather than their record marker, and
    // the queue by "[hc]".
    snapshot.withdrawals = ReadSection(answerGbk, "[ttime1]", "[aii]", ReadWithdrawal);
    snapshot.queue = ReadSection(answerGbk, "[hc]", "[cii]", ReadQueuePlace);
    if (ContainsMarker(answerGbk, "[sph]")) snapshot.queueTotal = answer.Text("[sph]");
    return snapshot;
}

long long IntegerPart(double value) {
    if (!std::isfinite(value)) return 0;
    double whole = std::floor(value);
    // For 2.9999999999995 the floor 2 leaves a fraction above kAlmostWhole, giving 3; NaN and
    // infinities give 0.
    if (value - whole > kAlmostWhole) whole += 1;
    return static_cast<long long>(whole);
}

OrderTotals SumOrders(const std::vector<OrderRecord>& orders) {
    OrderTotals totals;
    // Each rebate goes to one of the two totals by its settled flag, while every fee counts toward
    // the ordered total.
    for (const OrderRecord& order : orders) {
        (order.settled ? totals.settled : totals.unsettled) += order.rebate;
        totals.ordered += order.fee;
    }
    return totals;
}

std::vector<std::string> OrderRow(int number, const OrderRecord& order) {
    return {
        std::to_string(number), order.title,
        YuanCell(order.fee),    std::to_string(order.pieces),
        YuanCell(order.rebate), std::to_string(order.points),
        order.payTime,          order.settled ? "已结算" : "未结算",
        order.tradeId,
    };
}

std::vector<std::string> WithdrawalRow(int number, const WithdrawalRecord& withdrawal) {
    // The code cell carries the letter A, as in the accepted-withdrawal message.
    return {std::to_string(number),
            withdrawal.appliedTime,
            YuanCell(withdrawal.amount),
            withdrawal.paidTime,
            withdrawal.alipayAccount,
            "A" + withdrawal.code,
            withdrawal.paid ? "已提现" : "未提现"};
}

std::vector<std::string> QueueRow(int number, const QueueRecord& place) {
    // Every place shows the same payout, kQueuePlacePayout, whatever its state.
    return {std::to_string(number), place.startTime, std::to_string(place.position),
            YuanCell(kQueuePlacePayout), place.state};
}

std::string QueueSummaryLine(std::string_view availableLabel,
                             const std::vector<QueueRecord>& queue) {
    long long count = static_cast<long long>(queue.size());
    long long paidOut = 0;
    // Adds one for each place whose state was the paid-out text.
    for (const QueueRecord& place : queue)
        paidOut += place.paidOut;
    // Whole yuan, as the line has always counted them.
    auto yuan = [](long long places, Fen each) {
        // Integer division of whole-yuan prices: 3 places with 2 paid out give 30 spent, 40
        // received and 60 to receive.
        return std::to_string(places * each / kFenPerYuan);
    };
    return "可用金额：" + std::string(availableLabel) + "，排队共支出：" +
           yuan(count, kQueuePlacePrice) + "元，翻钱已收入：" + yuan(paidOut, kQueuePlacePayout) +
           "元，共可收入：" + yuan(count, kQueuePlacePayout) + "元。";
}

long long QueueDoneCount(double total) {
    // Total 9 gives 2.9, so 2; total 10 gives 3.23…, so 3; total 0 gives -0.1, floored to -1 and
    // raised to 0.
    long long done = IntegerPart(total / 3 - 0.1);
    return done > 0 ? done : 0;
}

std::string QueueTotalLine(std::string_view total) {
    return "截止当前共有 " + std::string(total) + " 个排号，其中有 " +
           std::to_string(QueueDoneCount(ReadNumber(total))) + " 个排号已经成功得到翻钱。";
}

}  // namespace qinghe
