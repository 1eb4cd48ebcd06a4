// The member's account as the snapshot answer holds it, and the texts the three account pages show
// of it: the rows of the orders, withdrawals and queue lists, the order totals, the place choices,
// the queue summary and the queue total line. Reading follows the answer's presence tests: a
// section the answer does not announce is left empty, and the amounts are read only from a
// complete answer ("[st]"). Texts here are UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/money.h"

namespace qinghe {

struct AccountAmounts {
    Fen available = 0;  // "[kt]"
    Fen withdrawn = 0;  // "[yt]"
    Fen pending = 0;    // "[st]"
};

struct OrderRecord {
    std::string title;
    Fen fee = 0;
    long long pieces = 0;
    Fen rebate = 0;
    long long points = 0;
    std::string payTime;
    std::string tradeId;
    bool settled = false;
};

struct WithdrawalRecord {
    std::string appliedTime;
    Fen amount = 0;
    std::string paidTime;
    std::string alipayAccount;
    std::string code;  // without its letter
    bool paid = false;
};

struct QueueRecord {
    std::string startTime;
    long long position = 0;
    std::string state;
    bool paidOut = false;  // "已成功翻钱"
};

struct AccountSnapshot {
    std::optional<AccountAmounts> amounts;  // only from a complete answer
    std::vector<OrderRecord> orders;
    std::vector<WithdrawalRecord> withdrawals;
    std::vector<QueueRecord> queue;
    std::optional<std::string> queueTotal;  // places of all members, as the service wrote it
};

AccountSnapshot ReadAccountSnapshot(std::string_view answerGbk);

// The real rounded down, a fraction above 0.999999999999 counting as the next integer.
long long IntegerPart(double value);

struct OrderTotals {
    Fen settled = 0;
    Fen unsettled = 0;
    Fen ordered = 0;
};
OrderTotals SumOrders(const std::vector<OrderRecord>& orders);

// The cells of one list row; `number` counts from 1.
std::vector<std::string> OrderRow(int number, const OrderRecord& order);
std::vector<std::string> WithdrawalRow(int number, const WithdrawalRecord& withdrawal);
std::vector<std::string> QueueRow(int number, const QueueRecord& place);

// "可用金额：… 元，排队共支出：…元，翻钱已收入：…元，共可收入：…元。" of the member's places;
// `availableLabel` is the text the available amount's label shows.
std::string QueueSummaryLine(std::string_view availableLabel,
                             const std::vector<QueueRecord>& queue);

// How many of `total` places have been paid out: one in three, never below 0.
long long QueueDoneCount(double total);
std::string QueueTotalLine(std::string_view total);

}  // namespace qinghe
