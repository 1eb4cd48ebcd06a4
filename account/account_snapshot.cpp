#include "account/account_snapshot.h"

#include <cmath>

#include "account/account_protocol.h"
#include "util/gbk.h"
#include "util/money.h"

namespace qinghe {

namespace {

constexpr std::string_view kTrue = "True";
constexpr std::string_view kPaidOutState = "已成功翻钱";
// The fraction above which a real counts as the next integer.
constexpr double kAlmostWhole = 0.999999999999;

struct Record {
    std::string_view gbk;
    std::string Text(std::string_view marker) const { return GbkToUtf8(MarkerValue(gbk, marker)); }
    double Number(std::string_view marker) const { return ReadNumber(MarkerValue(gbk, marker)); }
    long long Count(std::string_view marker) const { return TruncateCount(Number(marker)); }
    bool IsTrue(std::string_view marker) const { return MarkerValue(gbk, marker) == kTrue; }
};

OrderRecord ReadOrder(Record r) {
    return {.title = r.Text("[item_title]"),
            .fee = r.Number("[real_pay_fee]"),
            .pieces = r.Count("[item_num]"),
            .rebate = r.Number("[ucommission]"),
            .points = r.Count("[jf]"),
            .payTime = r.Text("[pay_time]"),
            .tradeId = r.Text("[trade_id]"),
            .settled = r.IsTrue("[yn]")};
}

WithdrawalRecord ReadWithdrawal(Record r) {
    return {.appliedTime = r.Text("[ttime1]"),
            .amount = r.Number("[tj]"),
            .paidTime = r.Text("[ttime2]"),
            .alipayAccount = r.Text("[zfb]"),
            .code = r.Text("[code]"),
            .paid = r.IsTrue("[yn]")};
}

QueueRecord ReadQueuePlace(Record r) {
    std::string state = r.Text("[hc]");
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
    if (ContainsMarker(answerGbk, "[st]"))
        snapshot.amounts = AccountAmounts{.available = answer.Number("[kt]"),
                                          .withdrawn = answer.Number("[yt]"),
                                          .pending = answer.Number("[st]")};
    snapshot.orders = ReadSection(answerGbk, "[bii]", "[bii]", ReadOrder);
    snapshot.withdrawals = ReadSection(answerGbk, "[ttime1]", "[aii]", ReadWithdrawal);
    snapshot.queue = ReadSection(answerGbk, "[hc]", "[cii]", ReadQueuePlace);
    if (ContainsMarker(answerGbk, "[sph]")) snapshot.queueTotal = answer.Text("[sph]");
    return snapshot;
}

long long IntegerPart(double value) {
    if (!std::isfinite(value)) return 0;
    double whole = std::floor(value);
    if (value - whole > kAlmostWhole) whole += 1;
    return static_cast<long long>(whole);
}

int PlaceChoiceCount(double available) {
    long long count = IntegerPart(available / kPlacePrice);
    return count < 1 ? 0 : static_cast<int>(count);
}

OrderTotals SumOrders(const std::vector<OrderRecord>& orders) {
    OrderTotals totals;
    for (const OrderRecord& order : orders) {
        (order.settled ? totals.settled : totals.unsettled) += order.rebate;
        totals.ordered += order.fee;
    }
    return totals;
}

std::vector<std::string> OrderRow(int number, const OrderRecord& order) {
    return {std::to_string(number),
            order.title,
            MoneyCell(order.fee),
            std::to_string(order.pieces),
            MoneyCell(order.rebate),
            std::to_string(order.points),
            order.payTime,
            order.settled ? "已结算" : "未结算",
            order.tradeId};
}

std::vector<std::string> WithdrawalRow(int number, const WithdrawalRecord& withdrawal) {
    return {std::to_string(number),
            withdrawal.appliedTime,
            MoneyCell(withdrawal.amount),
            withdrawal.paidTime,
            withdrawal.alipayAccount,
            "A" + withdrawal.code,
            withdrawal.paid ? "已提现" : "未提现"};
}

std::vector<std::string> QueueRow(int number, const QueueRecord& place) {
    return {std::to_string(number), place.startTime, std::to_string(place.position),
            MoneyCell(kPlacePayout), place.state};
}

std::string QueueSummaryLine(std::string_view availableLabel,
                             const std::vector<QueueRecord>& queue) {
    long long count = static_cast<long long>(queue.size());
    long long income = 0;
    for (const QueueRecord& place : queue)
        if (place.paidOut) income += kPlacePayout;
    return "可用金额：" + std::string(availableLabel) + "，排队共支出：" +
           std::to_string(count * kPlacePrice) + "元，翻钱已收入：" + std::to_string(income) +
           "元，共可收入：" + std::to_string(count * kPlacePayout) + "元。";
}

long long QueueDoneCount(double total) {
    long long done = IntegerPart(total / 3 - 0.1);
    return done > 0 ? done : 0;
}

std::string QueueTotalLine(std::string_view total) {
    return "截止当前共有 " + std::string(total) + " 个排号，其中有 " +
           std::to_string(QueueDoneCount(ReadNumber(total))) + " 个排号已经成功得到翻钱。";
}

}  // namespace qinghe
