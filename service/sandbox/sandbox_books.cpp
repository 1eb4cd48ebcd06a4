/*
 * Keeps the sandbox marketplace's orders in a map keyed by trade id, behind one mutex, so
 * purchases, state changes and reports from concurrent requests see consistent books. A purchase
 * is booked as paid and stamped with the second it changed; ChangeState moves an order forward and
 * restamps it; Report lists each order whose stamp is at or after a given second, in its current
 * state.
 */
#include "service/sandbox/sandbox_books.h"

#include <random>

#include "service/order_report.h"

namespace qinghe::service {

namespace {

// Forward only: paid → settled → refunded, or paid → refunded.
bool CanMove(ReportedState from, ReportedState to) {
    if (to == ReportedState::Settled) return from == ReportedState::Paid;
    if (to == ReportedState::Refunded) return from != ReportedState::Refunded;
    return false;
}

std::string RandomDigits(int count) {
    // One generator per thread, seeded once, so concurrent purchases never share its state.
    static thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> digit(0, 9);
    std::string digits;
    for (int i = 0; i < count; ++i)
        digits += static_cast<char>('0' + digit(generator));
    return digits;
}

}  // namespace

SandboxBooks::SandboxBooks(Clock clock) : clock_(std::move(clock)) {}

std::int64_t SandboxBooks::Now() const {
    return std::chrono::duration_cast<std::chrono::seconds>(clock_().time_since_epoch()).count();
}

ReportedOrder SandboxBooks::RecordPurchase(const Goods& goods, std::string_view memberCode,
                                           std::int64_t pieces) {
    auto now = clock_();
    ReportedOrder order{.memberCode = std::string(memberCode),
                        .title = goods.title,
                        .pieces = pieces,
                        .paidFee = goods.price * pieces,
                        .commission = goods.rebate * pieces,
                        .state = ReportedState::Paid,
                        .payTime = LocalDateTimeText(now)};
    std::lock_guard lock(mutex_);
    // Random digits after the time, as a marketplace's numbers look; unique in the books.
    do {
        // Only the random part changes between tries, because `now` stays fixed for the whole
        // loop.
        order.tradeId = "PP" + LocalDateTimeDigits(now) + RandomDigits(6);
    } while (orders_.contains(order.tradeId));
    // The stamp is the purchase second, so a report since any earlier second includes the new
    // order.
    orders_.emplace(order.tradeId, Booked{order, Now()});
    return order;
}

std::optional<ReportedOrder> SandboxBooks::ChangeState(std::string_view tradeId,
                                                       ReportedState state) {
    std::lock_guard lock(mutex_);
    auto found = orders_.find(tradeId);
    if (found == orders_.end() || !CanMove(found->second.order.state, state)) return std::nullopt;
    found->second.order.state = state;
    // Restamping makes the order show up again, in its new state, in the next report since a
    // second at or before now.
    found->second.changedAt = Now();
    return found->second.order;
}

std::string SandboxBooks::Report(std::int64_t since) const {
    std::string report = std::string(kOrderReportHeader) + "\n";
    std::lock_guard lock(mutex_);
    // One line per order, in ascending trade-id order, carrying only the order's latest state.
    for (const auto& [tradeId, booked] : orders_)
        if (booked.changedAt >= since) report += OrderReportLine(booked.order, booked.changedAt);
    return report;
}

}  // namespace qinghe::service
